// The real client left alone, as a player leaves it: started on the demo install (as the
// demo writes it, default desktop and all) against the demo shard (served here, on
// 127.0.0.1, as the demo shard serves it: the town with its townsfolk, the weather changing,
// the messenger beside it), first at the main menu, then logged in through its control
// channel (demo / demo, the shard, the first character) for the character's first login and
// standing in the demo town. For each: the processor time per wall-clock second of every
// thread of the client but the sound thread (cpu_percent, of one core; the sound thread,
// which plays the town's song, is reported on its own), read from the kernel's scheduler
// statistics over KV_IDLE_SECONDS (10 by default), and the frame bytes the client handed to
// the display per second (from its control channel). With DISPLAY set the client shows its
// window there (under Xvfb, say) and plays its sound through SDL's own choice of driver;
// without it the client runs on SDL's dummy video and audio drivers. KV_IDLE_CLIENT runs
// another build of the client.
#include "support/ClientControl.h"
#include "support/DemoMessenger.h"
#include "support/DemoPing.h"
#include "support/InstallFolder.h"
#include "support/BuildPaths.h"
#include "support/Subprocess.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DemoMap.h"
#include "support/datagen/DemoWorld.h"
#include "support/datagen/DesktopFiles.h"
#include "support/testshard/DemoPlay.h"
#include "support/testshard/LoginShard.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t VK_TAB = 9, VK_RETURN = 13;

// Nanoseconds the threads of a process have run on a processor so far, the sound thread's
// (SDL's audio thread, which mixes and synthesises the music) apart; false when it is gone.
struct CpuTimes {
    int64_t other = 0;
    int64_t sound = 0;
};
bool cpuNanoseconds(int pid, CpuTimes& out) {
    out = CpuTimes{};
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return false;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = tasks + "/" + e->d_name;
        std::ifstream stat(task + "/schedstat"), comm(task + "/comm");
        long long running = -1;
        std::string name;
        if (!(stat >> running)) continue; // a thread that ended meanwhile
        std::getline(comm, name);
        (name.rfind("SDLAudio", 0) == 0 ? out.sound : out.other) += running;
    }
    closedir(dir);
    return true;
}

// The frame bytes the client handed to its display so far and the frames it presented;
// false when it did not say.
bool uploaded(kvtest::ClientControl& control, double& bytes, double& frames) {
    std::string answer;
    unsigned long long b = 0, r = 0, f = 0;
    if (!control.ask("uploads", answer) || std::sscanf(answer.c_str(), "uploads %llu %llu %llu", &b, &r, &f) != 3)
        return false;
    bytes = double(b);
    frames = double(f);
    return true;
}

int idleSeconds() {
    const char* s = std::getenv("KV_IDLE_SECONDS");
    const int v = s ? std::atoi(s) : 10;
    return v > 0 && v <= 600 ? v : 10;
}

struct Idle {
    double cpu = -1;   // percent of one core, all threads but the sound thread
    double sound = -1; // the sound thread's
    double bytesPerSecond = -1;
    double framesPerSecond = -1;
};

// What the client takes over the next `seconds`; cpu negative when it ended.
Idle idleOver(const kvtest::Subprocess& client, kvtest::ClientControl& control, int seconds) {
    using Clock = std::chrono::steady_clock;
    Idle r;
    CpuTimes c0, c1;
    double b0 = 0, f0 = 0, b1 = 0, f1 = 0;
    const bool told0 = uploaded(control, b0, f0);
    const bool ok0 = cpuNanoseconds(client.pid(), c0);
    const Clock::time_point t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const bool ok1 = cpuNanoseconds(client.pid(), c1);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const bool told1 = uploaded(control, b1, f1);
    if (!ok0 || !ok1 || wall <= 0) return r;
    r.cpu = 100.0 * double(c1.other - c0.other) / 1e9 / wall;
    r.sound = 100.0 * double(c1.sound - c0.sound) / 1e9 / wall;
    if (told0 && told1) {
        r.bytesPerSecond = (b1 - b0) / wall;
        r.framesPerSecond = (f1 - f0) / wall;
    }
    return r;
}

void BM_IdleClient(benchmark::State& state) {
    kvtest::InstallFolder install;
    kvtest::LoginShard shard;
    kvtest::DemoMessenger messenger(0, install.file("messenger-mail.txt"));
    kvtest::DemoPing pings;
    // The demo install: the character's first login reads its default desktop.
    if (!kvtest::writeDemoInstall(install.path()) || !kvtest::writeDemoDesktop(install.path()) ||
        !kvtest::writeDemoCharacterFiles(install.path(), 0x1234) || !shard.listening() || !messenger.listening() ||
        !pings.ok()) {
        state.SkipWithError("the demo install or the shard could not be made");
        return;
    }
    // The demo's settings without the saved account (it is typed), the shard's login port and
    // the messenger beside it.
    std::vector<std::string> lines;
    // KV_IDLE_MUSIC=off: without the music (what it costs the main thread to open the songs
    // shows as the difference).
    const char* music = std::getenv("KV_IDLE_MUSIC");
    for (const std::string& line : kvtest::demoConfigLines())
        if (line.rfind("AcctID=", 0) != 0)
            lines.push_back(line == "Music=on" && music && std::string(music) == "off" ? "Music=off" : line);
    lines.insert(lines.end(), {"MessengerServer=127.0.0.1:" + std::to_string(messenger.port()),
                               "MessengerMailDomain=kelvarn.demo", "MessengerUserNumber=4"});
    kvtest::writeConfigFile(install.file("kv.cfg"), lines);
    kvtest::writeConfigFile(install.file("login.cfg"), {"LoginServer=127.0.0.1," + std::to_string(shard.login().port())});

    kvtest::DemoPlayer player;
    const kvtest::DemoSpot& spot = kvtest::DEMO_SPOTS[0];
    kvtest::LoginWorld world = kvtest::demoLoginWorld(shard, "auto", spot, player);
    world.server.address = kvtest::DemoPing::address(0);
    world.moreServers = {{0x0002, "Silent Shard", 80, 0, kvtest::DemoPing::address(2)},
                         {0x0003, "Far Shard", 40, 0, kvtest::DemoPing::address(1)}};
    std::atomic<bool> inWorld{false}, done{false};
    std::thread server([&] {
        kvtest::LoginTranscript t;
        if (!shard.serveOne(world, t, 120000)) return;
        kvtest::TestShard& game = shard.gameConnection();
        kvtest::sendDemoWorld(game, world.placement);
        messenger.setUser(t.account);
        player.town = kvtest::DemoTown();
        player.town.placeAt(spot.x, spot.y);
        game.sendMessage(kvtest::shardmsg::mobileStatus(player.status));
        inWorld = true;
        // The weather changes every 90 seconds, as the demo shard has it.
        while (!done && !kvtest::serveDemoWorld(game, player, 1000, 90 * 1000)) {
        }
    });

    kvtest::ClientControl control;
    std::vector<std::string> env{"XDG_RUNTIME_DIR=" + install.path() + "run", control.environment(),
                                 "KV_PING_PORT=" + std::to_string(pings.port())};
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        // The sound as a player's would be: SDL's own choice unless SDL_AUDIODRIVER is set.
        env.insert(env.end(), {std::string("DISPLAY=") + display, "KV_HEADLESS=0", "SDL_VIDEODRIVER=x11"});
    } else {
        env.insert(env.end(), {"KV_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    }
    for (auto _ : state) {
        // KV_IDLE_CLIENT: another build of the client (to set two builds side by side), run from
        // the install folder (its own folder is its install folder).
        std::string exe = KV_CLIENT_EXE;
        if (const char* other = std::getenv("KV_IDLE_CLIENT"); other && *other) {
            exe = install.file("kvclient-other");
            std::error_code failed;
            std::filesystem::copy_file(other, exe, std::filesystem::copy_options::overwrite_existing, failed);
        }
        kvtest::Subprocess client(exe, install.path(), env);
        const bool up = client.started() && control.accept(60000) && control.frames(20, 60000);
        const Idle menu = up ? idleOver(client, control, idleSeconds()) : Idle{};
        // The account panel (the focus starts on the password field), the shard list, the
        // character list.
        bool ok = menu.cpu >= 0 && control.key(VK_TAB) && control.text("demo") && control.key(VK_TAB) &&
                  control.text("demo") && control.key(VK_RETURN) && control.frames(20, 60000) &&
                  control.key(VK_RETURN) && control.frames(20, 60000) && control.key(VK_RETURN);
        for (int i = 0; ok && !inWorld && i < 600; ++i) ok = control.frames(1, 60000);
        // The town settles (the desktop opens, the townsfolk arrive).
        ok = ok && inWorld && control.frames(100, 60000);
        const Idle town = ok ? idleOver(client, control, idleSeconds()) : Idle{};
        client.terminate();
        client.wait(20000);
        // How the frames went to the screen, as the client logged it.
        const std::string log = client.stderrText();
        if (const size_t at = log.find("PresentTarget: "); at != std::string::npos)
            state.SetLabel(log.substr(at, log.find('\n', at) - at));
        if (menu.cpu < 0 || town.cpu < 0) {
            state.SkipWithError(menu.cpu < 0 ? "the client did not reach its main menu" : "the client did not reach the world");
            break;
        }
        state.counters["menu_cpu_percent"] = menu.cpu;
        state.counters["menu_bytes_per_second"] = menu.bytesPerSecond;
        state.counters["menu_frames_per_second"] = menu.framesPerSecond;
        state.counters["town_cpu_percent"] = town.cpu;
        state.counters["town_sound_cpu_percent"] = town.sound;
        state.counters["town_bytes_per_second"] = town.bytesPerSecond;
        state.counters["town_frames_per_second"] = town.framesPerSecond;
    }
    done = true;
    server.join();
}
BENCHMARK(BM_IdleClient)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
