// Random server streams through Huffman decoding, framing, the pause and dispatch to every
// handler of the client (app/ServerMessages; the login exchange's connects stubbed: nothing
// leaves the machine; the gumps opened close after each input). The first byte picks the
// phase (bit 0: the game phase, whose input is Huffman-decoded), whether the target itself
// compresses each receive as a game server does (bit 1, game phase only: the fuzzer's plain
// messages then reach the framing through the compressed stream), and whether a pause comes
// first (bit 2) and a resume last (bit 3), so that what arrives between them is held and
// then released. The rest is cut into receives by the byte values that follow a 0xFF marker.
#include "app/ServerMessages.h"
#include "app/WorldStateMessages.h"
#include "core/KVReport.h"
#include "ingame/GumpMessages.h"
#include "ingame/WindowMessages.h"
#include "ingame/StatusMessages.h"
#include "messenger/ChatMessages.h"
#include "net/CClientSock.h"
#include "net/LoginHandshake.h"
#include "net/LoginHooks.h"
#include "net/PacketManager.h"
#include "net/ShardConnection.h"
#include "support/FuzzRun.h"
#include "support/InstallFolder.h"
#include "support/datagen/FontFiles.h"
#include "support/testshard/TestShard.h"
#include "support/ui/TestGumps.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CMissileGump.h"
#include "ui/CSequence.h"
#include "ui/EffectMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The handlers that look for files (songs, sounds) look in an install folder of the run's
// own, which holds none: without one, the file manager's start ends the program.
void kvtest::fuzzSetUp(const std::string& runFolder) { useInstallFolder(runFolder + "/"); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        KVReport::setSink([](const char*, const char*) {});
        // A relay in the stream connects nowhere; odd ports count as a success, so that
        // both the attach failure and the new connection are reached.
        LoginHandshake::SetConnector([](CClientSock&, uint32_t, uint16_t port) { return (port & 1) != 0; });
        // Every handler of the client.
        ServerMessages::Install();
        // Server gumps measure their texts in the Unicode fonts.
        static kvtest::DemoUnicodeFontsInUse fonts;
        kvtest::resetGumps();
        // A missing character without the character list ends the program (error code 1):
        // the list counts as open, so that the stream goes on.
        loginHooks.characterListExists = [] { return true; };
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    // A new connection for every input, owned by the list; a connect that cannot succeed
    // starts it as a real one starts.
    CClientSock* sock = ShardConnections::Create();
    sock->Connect(0x7F000001, 0);
    sock->SetGamePhase(false);
    g_currentSocket = sock;
    ShardConnections::Add(sock, "Fuzz");
    const uint8_t mode = data[0];
    const bool gamePhase = (mode & 1) != 0;
    const bool compress = gamePhase && (mode & 2) != 0;
    sock->SetGamePhase(gamePhase);
    // One receive: compressed first when the target compresses; whatever does not fit
    // waits, as on a socket, until the framing has made room. False when the connection
    // went or the input stays full.
    std::vector<uint8_t> packed;
    auto receive = [&](const uint8_t* bytes, size_t count) {
        if (compress) {
            packed = kvtest::huffmanCompress(std::vector<uint8_t>(bytes, bytes + count));
            bytes = packed.data();
            count = packed.size();
        }
        while (count > 0) {
            const size_t room = size_t(CClientSock::BUFFER_SIZE - sock->RawLength());
            const size_t n = count < room ? count : room;
            if (n > 0) sock->PutRawInput(bytes, int(n));
            bytes += n;
            count -= n;
            ShardConnections::SetActive(ShardConnections::FindBySocket(sock));
            if (!sock->ProcessInput() || n == 0) return false;
        }
        return true;
    };
    static const uint8_t PAUSE[2] = {0x33, 1}, RESUME[2] = {0x33, 0};
    bool alive = (mode & 4) == 0 || receive(PAUSE, 2);
    size_t pos = 1;
    while (pos < size && alive) {
        size_t chunk = size - pos;
        if (data[pos] == 0xFF && pos + 1 < size) {
            chunk = static_cast<size_t>(data[pos + 1]) * 64 + 1;
            pos += 2;
            if (chunk > size - pos) chunk = size - pos;
        }
        if (chunk == 0) break;
        alive = receive(data + pos, chunk);
        pos += chunk;
    }
    if (alive && (mode & 8)) receive(RESUME, 2);
    ShardConnections::SetActive(nullptr);
    // Every connection goes with the input, those the handlers made (relays, a failed
    // attach's replacement) included.
    ShardConnections::DeleteAll();
    // The effects and the sequence recording of this input go with it too, and the windows
    // the stream opened.
    CMissileGump::DeleteAll();
    CSequence::ResetRecording();
    {
        CGumpManager::DispatchScope scope;
        while (CGumpManager::topGump) CGumpManager::topGump->Destroy(1);
    }
    CGumpManager::FreeClosedGumps();
    return 0;
}
