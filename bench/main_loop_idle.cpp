// The real client idle in its main loop, headless, on the demo install: processor time per
// wall-clock second (cpu_percent, of one core) beside the frames drawn per second
// (frames_per_second, which the 50 ms frame clock keeps at 20). The client runs a fixed
// number of frames from the moment it enters its main loop; its processor time is read
// from the kernel's scheduler statistics of the process.
#include "support/InstallFolder.h"
#include "support/Subprocess.h"
#include "support/datagen/DemoWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr int kFrames = 60; // three seconds at 20 frames a second

// Nanoseconds the process has run on a processor so far; -1 when it is gone.
int64_t cpuNanoseconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long running = -1;
    if (!(in >> running)) return -1;
    return running;
}

void BM_IdleMainLoop(benchmark::State& state) {
    kvtest::InstallFolder install;
    if (!kvtest::writeDemoInstall(install.path())) {
        state.SkipWithError("the demo install cannot be written");
        return;
    }
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        kvtest::Subprocess client(KV_CLIENT_EXE, install.path(),
                                  {"KV_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                   "KV_QUIT_AFTER_FRAMES=" + std::to_string(kFrames),
                                   // locks apart from the report lock this program holds itself
                                   "XDG_RUNTIME_DIR=" + install.path() + "run"});
        if (!kvtest::waitForFileText(install.file("KVReport0.log"), "just before main program loop", 30000)) {
            state.SkipWithError("the client did not reach its main loop");
            return;
        }
        const Clock::time_point start = Clock::now();
        const int64_t cpuStart = cpuNanoseconds(client.pid());
        int64_t cpuLast = cpuStart;
        Clock::time_point lastSample = start;
        while (client.running()) {
            if (int64_t cpu = cpuNanoseconds(client.pid()); cpu >= 0) {
                cpuLast = cpu;
                lastSample = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double sampled = std::chrono::duration<double>(lastSample - start).count();
        if (cpuStart < 0 || sampled <= 0 || client.exitCode() != 0) {
            state.SkipWithError("the client ended early or its processor time could not be read");
            return;
        }
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * double(cpuLast - cpuStart) / 1e9 / sampled;
        state.counters["frames_per_second"] = kFrames / wall;
    }
}
BENCHMARK(BM_IdleMainLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
