// From a server message's arrival on a connection to its handler, through the real main
// loop: the loop idles between frames (50 ms apart) while a shard on 127.0.0.1 sends one
// small message at a random moment of the frame, waits until the handler has run, and sends
// the next. The time from just before the send to the handler's call is the arrival-to-
// handler time (median_us, p99_us, max_us over the messages).
#include "app/CApp.h"
#include "app/multcli.h"
#include "core/KVReport.h"
#include "net/CClientSock.h"
#include "net/PacketManager.h"
#include "net/ShardConnection.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "support/testshard/TestShard.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int MESSAGES = 200;

std::atomic<int64_t> g_handledAt{0}; // steady-clock nanoseconds of the last handler call
std::atomic<int> g_handled{0};

int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

void onMessage(const uint8_t*, int32_t) {
    g_handledAt = nowNs();
    ++g_handled;
}

void BM_ArrivalToHandler(benchmark::State& state) {
    KVReport::setSink([](const char*, const char*) {});
    kvtest::TestShard shard;
    CClientSock* sock = ShardConnections::Create();
    if (!shard.listening() || !sock->Connect(shard.address(), shard.port()) || !shard.accept() || !shard.readSeed()) {
        state.SkipWithError("no connection to the shard");
        ShardConnections::DeleteAll();
        return;
    }
    ShardConnections::Add(sock, nullptr);
    g_currentSocket = sock;
    PacketManager::SetHandler(0x20, onMessage);
    const kvtest::Bytes message = kvtest::fixedMessage(0x20, kvtest::Bytes(18, 0));

    for (auto _ : state) {
        std::vector<double> us;
        g_handled = 0;
        std::thread server([&] {
            std::mt19937 rng(55);
            for (int i = 0; i < MESSAGES; ++i) {
                // Anywhere in the frame's wait.
                std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 45000));
                const int64_t sent = nowNs();
                if (!shard.sendRaw(message)) break;
                const Clock::time_point give = Clock::now() + std::chrono::seconds(2);
                while (g_handled.load() <= i && Clock::now() < give) std::this_thread::sleep_for(std::chrono::microseconds(20));
                if (g_handled.load() <= i) break;
                us.push_back(double(g_handledAt.load() - sent) / 1e3);
            }
            plat::postQuitMessage(0);
        });
        RunMainLoop(plat::getTickCount(), [](int32_t) {});
        server.join();
        if (us.size() != size_t(MESSAGES)) {
            state.SkipWithError("a message was not handled within 2 s");
            break;
        }
        std::sort(us.begin(), us.end());
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[us.size() * 99 / 100];
        state.counters["max_us"] = us.back();
    }
    PacketManager::ResetHandlers();
    ShardConnections::DeleteAll();
    g_currentSocket = nullptr;
}
BENCHMARK(BM_ArrivalToHandler)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
