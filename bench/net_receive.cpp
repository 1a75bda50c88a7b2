// Receive-path speed: Huffman decoding in MB/s beside a memcpy of the same bytes, and
// messages framed and dispatched per second.
#include "core/KVReport.h"
#include "net/ShardConnection.h"
#include "net/CClientSock.h"
#include "net/Huffman.h"
#include "net/PacketManager.h"
#include "support/testshard/TestShard.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Server output of a typical mix: speech texts, object and movement records.
std::vector<uint8_t> sampleMessages(size_t total) {
    // The fixed seed gives the same bytes in every run, so that results can be compared.
    std::mt19937 rng(42);
    const char* words[] = {"the ", "guard ", "says ", "hail ", "traveller ", "gold ", "sword ", "north ", "of ", "town "};
    std::vector<uint8_t> out;
    // The size is tested only between messages, so the output ends on a whole message and may run
    // a little past total.
    while (out.size() < total) {
        kvtest::Bytes body;
        if (rng() % 2) {
            for (int i = 0; i < 12; ++i) {
                const char* w = words[rng() % 10];
                body.insert(body.end(), w, w + std::strlen(w));
            }
            kvtest::Bytes m = kvtest::variableMessage(0x1C, body);
            out.insert(out.end(), m.begin(), m.end());
        } else {
            // About three bytes in four are zero, which suits the compression as real records do.
            // These 18 bytes and the id make the 19 that Compressed counts on.
            for (int i = 0; i < 18; ++i) body.push_back(static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 0));
            kvtest::Bytes m = kvtest::fixedMessage(0x20, body);
            out.insert(out.end(), m.begin(), m.end());
        }
    }
    return out;
}

// The same messages twice: plain as they are, and wire with each one compressed by itself.
struct Compressed {
    std::vector<uint8_t> plain;
    std::vector<uint8_t> wire;
    Compressed() {
        plain = sampleMessages(1 << 20);
        // One message per end symbol, as servers send them.
        size_t pos = 0;
        while (pos < plain.size()) {
            // A 0x1C message carries its whole length, high byte first, in bytes 1 and 2: 0x00
            // 0x7B gives 123. The others are 19 bytes long. A wrong length here would put every
            // later cut in the middle of a message.
            size_t len = plain[pos] == 0x1C ? (size_t(plain[pos + 1]) << 8 | plain[pos + 2]) : 19;
            kvtest::Bytes e = kvtest::huffmanCompress(kvtest::Bytes(plain.begin() + pos, plain.begin() + pos + len));
            wire.insert(wire.end(), e.begin(), e.end());
            pos += len;
        }
    }
};

const Compressed& data() {
    // Built at the first call and kept, so the benchmarks work on one sample; they call this
    // before their timed loops.
    static Compressed c;
    return c;
}

void BM_HuffmanDecode(benchmark::State& state) {
    const Compressed& c = data();
    BuildHuffmanTree();
    std::vector<uint8_t> out(65536);
    for (auto _ : state) {
        int pos = 0;
        int bit = 0;
        size_t produced = 0;
        while (pos < static_cast<int>(c.wire.size())) {
            int len = 0;
            // The return value is the input used up, which moves pos on to the next call's start,
            // while len receives the bytes written. Each call writes from the start of out again,
            // so only the count adds up.
            pos += HuffmanDecode(c.wire.data() + pos, static_cast<int>(c.wire.size()) - pos, bit, out.data(), len, 65536);
            produced += static_cast<size_t>(len);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(produced);
    }
    // Counted in decoded bytes, not compressed ones, so the rate stands directly beside the
    // memcpy's.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.plain.size()));
}
BENCHMARK(BM_HuffmanDecode);

void BM_MemcpySameBytes(benchmark::State& state) {
    const Compressed& c = data();
    std::vector<uint8_t> out(65536);
    for (auto _ : state) {
        // Copied in 64 KB pieces into a buffer as large as the decoder's; the last piece may be
        // shorter.
        for (size_t pos = 0; pos < c.plain.size(); pos += 65536) {
            size_t n = std::min<size_t>(65536, c.plain.size() - pos);
            std::memcpy(out.data(), c.plain.data() + pos, n);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.plain.size()));
}
BENCHMARK(BM_MemcpySameBytes);

int64_t g_dispatched = 0;
void countHandler(const uint8_t*, int32_t) { ++g_dispatched; }

// gamePhase picks the input and the socket's mode together, and the two must agree: wire is
// compressed, plain is not.
void frameAndDispatch(benchmark::State& state, bool gamePhase) {
    KVReport::setSink([](const char*, const char*) {});
    const Compressed& c = data();
    const std::vector<uint8_t>& input = gamePhase ? c.wire : c.plain;
    PacketManager::SetHandler(0x1C, countHandler);
    PacketManager::SetHandler(0x20, countHandler);
    CClientSock* sock = ShardConnections::Create();
    g_currentSocket = sock;
    ShardConnections::Add(sock, nullptr);
    sock->SetGamePhase(gamePhase);
    g_dispatched = 0;
    for (auto _ : state) {
        size_t pos = 0;
        while (pos < input.size() || sock->RawLength() > 0) {
            // No more is put in than the raw buffer has room for, since ProcessInput may leave
            // part of a message behind.
            int room = CClientSock::BUFFER_SIZE - sock->RawLength();
            size_t n = std::min<size_t>(static_cast<size_t>(room), input.size() - pos);
            n = std::min<size_t>(n, 8192); // receives of a realistic size
            sock->PutRawInput(input.data() + pos, static_cast<int>(n));
            pos += n;
            sock->ProcessInput();
            // Once the input has run out and a last ProcessInput has been made, leftover bytes can
            // never be completed; without this the loop would not end.
            if (n == 0 && pos >= input.size()) break;
        }
    }
    // g_dispatched was set to zero before the loop and grows over all iterations, so it is already
    // the total.
    state.SetItemsProcessed(g_dispatched);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.plain.size()));
    ShardConnections::DeleteAll();
    g_currentSocket = nullptr;
    PacketManager::ResetHandlers();
}

void BM_FrameAndDispatchLogin(benchmark::State& state) { frameAndDispatch(state, false); }
void BM_DecodeFrameAndDispatchGame(benchmark::State& state) { frameAndDispatch(state, true); }
BENCHMARK(BM_FrameAndDispatchLogin);
BENCHMARK(BM_DecodeFrameAndDispatchGame);

} // namespace
