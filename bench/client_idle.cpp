// The real client left alone, as a player leaves it: started on the demo install against the
// demo shard (served here, on 127.0.0.1), first at the main menu, then logged in through its
// control channel (demo / demo, the shard, the first character) and standing in the demo
// town. For each: the processor time the process took per wall-clock second (cpu_percent, of
// one core), read from the kernel's scheduler statistics over KV_IDLE_SECONDS (10 by
// default). With DISPLAY set the client shows its window there (under Xvfb, say) and plays
// its sound through SDL's own choice of driver; without it the client runs on SDL's dummy
// video and audio drivers.
#include "support/ClientControl.h"
#include "support/InstallFolder.h"
#include "support/BuildPaths.h"
#include "support/Subprocess.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DemoMap.h"
#include "support/datagen/DemoWorld.h"
#include "support/testshard/DemoPlay.h"
#include "support/testshard/LoginShard.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t VK_TAB = 9, VK_RETURN = 13;

// Nanoseconds the process has run on a processor so far; -1 when it is gone.
int64_t cpuNanoseconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long running = -1;
    if (!(in >> running)) return -1;
    return running;
}

int idleSeconds() {
    const char* s = std::getenv("KV_IDLE_SECONDS");
    const int v = s ? std::atoi(s) : 10;
    return v > 0 && v <= 600 ? v : 10;
}

// The share of one core the client takes over the next `seconds`; negative when it ended.
double cpuPercentOver(const kvtest::Subprocess& client, int seconds) {
    using Clock = std::chrono::steady_clock;
    const int64_t cpu0 = cpuNanoseconds(client.pid());
    const Clock::time_point t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const int64_t cpu1 = cpuNanoseconds(client.pid());
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    if (cpu0 < 0 || cpu1 < 0 || wall <= 0) return -1;
    return 100.0 * double(cpu1 - cpu0) / 1e9 / wall;
}

void BM_IdleClient(benchmark::State& state) {
    kvtest::InstallFolder install;
    kvtest::LoginShard shard;
    if (!kvtest::writeDemoInstall(install.path()) || !shard.listening()) {
        state.SkipWithError("the demo install or the shard could not be made");
        return;
    }
    // The demo's settings without the saved account (it is typed), the shard's login port.
    std::vector<std::string> lines;
    for (const std::string& line : kvtest::demoConfigLines())
        if (line.rfind("AcctID=", 0) != 0) lines.push_back(line);
    kvtest::writeConfigFile(install.file("kv.cfg"), lines);
    kvtest::writeConfigFile(install.file("login.cfg"), {"LoginServer=127.0.0.1," + std::to_string(shard.login().port())});

    kvtest::DemoPlayer player;
    kvtest::LoginWorld world = kvtest::demoLoginWorld(shard, "auto", kvtest::DEMO_SPOTS[0], player);
    std::atomic<bool> inWorld{false}, done{false};
    std::thread server([&] {
        kvtest::LoginTranscript t;
        if (!shard.serveOne(world, t, 120000)) return;
        kvtest::sendDemoWorld(shard.gameConnection(), world.placement);
        inWorld = true;
        while (!done && kvtest::serveDemoWorld(shard.gameConnection(), player, 1000) == false) {
        }
    });

    kvtest::ClientControl control;
    std::vector<std::string> env{"XDG_RUNTIME_DIR=" + install.path() + "run", control.environment()};
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        // The sound as a player's would be: SDL's own choice unless SDL_AUDIODRIVER is set.
        env.insert(env.end(), {std::string("DISPLAY=") + display, "KV_HEADLESS=0", "SDL_VIDEODRIVER=x11"});
    } else {
        env.insert(env.end(), {"KV_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    }
    for (auto _ : state) {
        kvtest::Subprocess client(KV_CLIENT_EXE, install.path(), env);
        const bool up = client.started() && control.accept(60000) && control.frames(20, 60000);
        const double menu = up ? cpuPercentOver(client, idleSeconds()) : -1;
        // The account panel (the focus starts on the password field), the shard list, the
        // character list.
        bool ok = menu >= 0 && control.key(VK_TAB) && control.text("demo") && control.key(VK_TAB) &&
                  control.text("demo") && control.key(VK_RETURN) && control.frames(20, 60000) &&
                  control.key(VK_RETURN) && control.frames(20, 60000) && control.key(VK_RETURN);
        for (int i = 0; ok && !inWorld && i < 600; ++i) ok = control.frames(1, 60000);
        ok = ok && inWorld && control.frames(40, 60000);
        const double town = ok ? cpuPercentOver(client, idleSeconds()) : -1;
        client.terminate();
        client.wait(20000);
        if (menu < 0 || town < 0) {
            state.SkipWithError(menu < 0 ? "the client did not reach its main menu" : "the client did not reach the world");
            break;
        }
        state.counters["menu_cpu_percent"] = menu;
        state.counters["world_cpu_percent"] = town;
    }
    done = true;
    server.join();
}
BENCHMARK(BM_IdleClient)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
