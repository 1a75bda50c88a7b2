// Random server streams through Huffman decoding, framing, the pause and dispatch to the
// handlers that exist. The first byte picks the phase; the rest is cut into receives by
// the byte values that follow a 0xFF marker.
#include "core/KVReport.h"
#include "net/ShardConnection.h"
#include "net/CClientSock.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        KVReport::setSink([](const char*, const char*) {});
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    // One connection object for all inputs (building one rebuilds the cipher schedules); a
    // connect that cannot succeed resets its input state between inputs. The list owns it;
    // should an input have it dropped, the next input starts with a new one.
    static CClientSock* sock = nullptr;
    if (!sock || !ShardConnections::Owns(sock)) sock = ShardConnections::Create();
    sock->Connect(0x7F000001, 0);
    sock->SetGamePhase(false);
    g_currentSocket = sock;
    ShardConnections::Add(sock, "Fuzz");
    sock->SetGamePhase((data[0] & 1) != 0);
    size_t pos = 1;
    bool alive = true;
    while (pos < size && alive) {
        size_t chunk = size - pos;
        if (data[pos] == 0xFF && pos + 1 < size) {
            chunk = static_cast<size_t>(data[pos + 1]) * 64 + 1;
            pos += 2;
            if (chunk > size - pos) chunk = size - pos;
        }
        if (chunk == 0) break;
        // Whatever does not fit waits, as on a socket.
        int room = CClientSock::BUFFER_SIZE - sock->RawLength();
        int n = static_cast<int>(chunk < static_cast<size_t>(room) ? chunk : static_cast<size_t>(room));
        if (n > 0) sock->PutRawInput(data + pos, n);
        pos += static_cast<size_t>(n);
        ShardConnections::SetActive(ShardConnections::FindBySocket(sock));
        alive = sock->ProcessInput();
        if (n == 0) break; // the input is full and nothing was taken: it stays so
    }
    ShardConnections::SetActive(nullptr);
    // Take the record out (a dropped connection has lost it already), keep the object.
    if (ShardConnection* c = ShardConnections::FindBySocket(sock)) {
        ShardConnections::Remove(c);
        ShardConnections::Free(c);
    }
    g_oldConnection = nullptr;
    g_currentSocket = nullptr;
    ShardConnections::Collect();
    return 0;
}
