/*
 * Joins a client socket and a test shard in one thread, so each side has to be driven in turn: the
 * client connects, the shard accepts, then reads the seed. From then on the shard's pump polls the
 * client's connections.
 */
#include "support/ShardClient.h"

#include "net/ShardConnection.h"
#include "net/CClientSock.h"
#include "net/PacketManager.h"
#include "platform/Clock.h"

namespace kvtest {

CClientSock* connectClient(TestShard& shard) {
    plat::setFakeSleep(true);
    if (!shard.listening()) return nullptr;
    CClientSock* sock = ShardConnections::Create();
    ShardConnections::Add(sock, nullptr);
    if (!sock->Connect(shard.address(), shard.port()) || !shard.accept() || !shard.readSeed()) return nullptr;
    g_currentSocket = sock;
    shard.setPump([] { ShardConnections::PollAll(); });
    return sock;
}

CClientSock* connectGameClient(TestShard& shard) {
    CClientSock* sock = connectClient(shard);
    // Both ends must enter the game phase together to agree on the stream.
    if (!sock) return nullptr;
    sock->SetGamePhase(true);
    sock->SetLoginKeystreamSuppressed(true);
    shard.setGamePhase(true);
    return sock;
}

void disconnectClient(TestShard& shard) {
    // Removed first, so the shard no longer polls the list being deleted.
    shard.setPump(nullptr);
    ShardConnections::DeleteAll();
    g_currentSocket = nullptr;
    g_connectionSeed = 0;
    PacketManager::ResetHandlers();
    plat::setFakeSleep(false);
}

} // namespace kvtest
