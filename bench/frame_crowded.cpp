// A crowded frame through the real frame path: the client's own start-up on the demo install,
// the scene built from the server's messages handed to their handlers, then the world tick
// of CApp::Update with drawing (walking, movement, animation, weather, the draw pass in dirty
// rectangles, the light pass, the gump pass with save-under, present to an off-screen
// target), frame after frame on a driven clock. In the demo town at night: 100 mobiles (50
// walking, 20 seated), 300 items, 50 lamps, rain, 10 moving effects, 50 speech texts over
// heads, 10 open windows (paperdoll, two status bars, three containers, journal, radar, a
// server gump with an HTML box, a spellbook) and the player walking back and forth, so the
// view scrolls at each step. Reported as the time of a frame beside a memcpy of one frame
// in the same run (ratio_to_memcpy), with the player walking and with every pixel dirty
// (a full redraw each frame). The scene's randomness is seeded.
#include "app/AppHooks.h"
#include "app/CApp.h"
#include "app/StartGumps.h"
#include "app/multcli.h"
#include "core/AppState.h"
#include "ingame/CMapGump.h"
#include "ingame/OpenGump.h"
#include "net/LoginHandshake.h"
#include "net/MessageTable.h"
#include "net/PacketCodec.h"
#include "net/PacketManager.h"
#include "platform/Clock.h"
#include "platform/PresentTarget.h"
#include "platform/Random.h"
#include "render/BackBuffer.h"
#include "render/CircleTrans.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "support/Bmp16.h"
#include "support/InstallFolder.h"
#include "support/RunFolder.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DemoMap.h"
#include "support/datagen/DemoMobiles.h"
#include "support/datagen/DemoWorld.h"
#include "support/testshard/GumpMessages.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"
#include "ui/CGumpManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/Walking.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kvtest::shardmsg;
using kvtest::Bytes;

constexpr uint32_t PLAYER = 1;
constexpr int PX = 64, PY = 64; // the town
constexpr uint32_t MOBILES = 0x1000, ITEMS = 0x40100000, WORN = 0x40200000, SEATS = 0x40300000;
constexpr uint32_t CHEST_BASE = 0x40400000, STATUS_SERIAL = 0x1000;
constexpr int MOBILE_COUNT = 100, WALKERS = 50, SEATED = 20, ITEM_COUNT = 300, LAMPS = 50, TEXTS = 50, EFFECTS = 10;

// Where a frame's time goes: the world and light passes (and their rectangles) and the gump
// pass with the present, summed over the timed frames.
struct Split {
    double worldNs = 0, lightNs = 0, gumpsNs = 0;
    int64_t rects = 0;
    int64_t pixels = 0;
    void (*drawWorld)(const Surface&, int32_t, int32_t) = nullptr;
    void (*lightPass)(const Surface&, int32_t, int32_t, bool) = nullptr;
    void (*drawGumps)(const ScreenRect&) = nullptr;
} g_split;

// The processor time of this thread, in nanoseconds: on a machine busy with other work a
// frame's wall time counts the time the thread waited for a processor.
double cpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}
double nsSince(double t0) { return cpuNs() - t0; }
// The split's clock: the thread's processor time is a system call, and the hooks run a few
// hundred times a frame; the monotonic clock is read without one.
double splitNs() {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void timeTheHooks() {
    g_split.drawWorld = renderHooks.drawWorld;
    g_split.lightPass = renderHooks.lightPass;
    g_split.drawGumps = renderHooks.drawGumps;
    renderHooks.drawWorld = [](const Surface& t, int32_t x, int32_t y) {
        const double t0 = splitNs();
        g_split.drawWorld(t, x, y);
        g_split.worldNs += splitNs() - t0;
        ++g_split.rects;
        g_split.pixels += int64_t(t.clip.right - t.clip.left) * (t.clip.bottom - t.clip.top);
    };
    renderHooks.lightPass = [](const Surface& t, int32_t x, int32_t y, bool c) {
        const double t0 = splitNs();
        g_split.lightPass(t, x, y, c);
        g_split.lightNs += splitNs() - t0;
    };
    renderHooks.drawGumps = [](const ScreenRect& r) {
        const double t0 = splitNs();
        g_split.drawGumps(r);
        g_split.gumpsNs += splitNs() - t0;
    };
}

// Hands a message to the handler of its id as the dispatcher does.
void deliver(const Bytes& message) {
    if (message.empty()) return;
    std::vector<uint8_t> buffer(message.begin(), message.end());
    if (MessageIsVariable(message[0]) && buffer.size() >= 3) PacketSetHostLength(buffer.data(), uint16_t(buffer.size()));
    if (PacketHandler handler = PacketManager::GetHandler(message[0])) handler(buffer.data(), int32_t(buffer.size()));
}

// The scene; made once for the process (the client's state is global).
class Crowd {
public:
    Crowd(int32_t w, int32_t h) : m_w(w), m_h(h), m_rng(20261224) {
        plat::seedRandom(20261224);
        plat::setFakeClock(true, 1000000);
        plat::setFakeSeconds(true, 1800000000u);
        kvtest::writeDemoInstall(m_install.path());
        // The demo's settings with the game-play window of the asked size, music and sound off.
        std::vector<std::string> config = kvtest::demoConfigLines();
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        for (std::string& line : config) {
            if (line.rfind("FullScreenRes=", 0) == 0) line = "FullScreenRes=" + size;
            if (line.rfind("GamePlayWindowSize=", 0) == 0) line = "GamePlayWindowSize=" + size;
            if (line == "Sound=on") line = "Sound=off";
            if (line == "Music=on") line = "Music=off";
        }
        kvtest::writeConfigFile(m_install.file("kv.cfg"), config);
        AppHooks::install();
        kvtest::useInstallFolder(m_install.path());
        RunStartupSteps(StartupScope::Program, nullptr);
        // The off-screen target, the view of the asked size.
        Display::SetPresentTarget(&m_target);
        StartGumps::create();
        // The connection is what the frame asks about; the scene has none.
        renderHooks.hasClientConnection = [] { return true; };
        Placement p;
        p.serial = PLAYER;
        p.x = PX;
        p.y = PY;
        deliver(loginConfirm(p));
        AppState::inWorld = true;
        if (CGump* menu = StartGumps::mainMenu()) menu->Destroy(1);
        LoginHandshake::FinishLogin();
        GraphicManager::setGameplayWindowPixelWidthAndHeight(w, h);
        BackBuffer.width = w;
        BackBuffer.height = h;
        RecreateBackBuffer();
        CircleTrans::Init(w, h);
        CircleTrans::SetCenter(w / 2, h / 2 - 5);
        populate();
        openWindows();
        deliver(globalLight(26));
        deliver(weather(0, 70, 10));
        RedrawAll();
        for (int i = 0; i < 40; ++i) frame(); // the scene settles: texts and effects up
        timeTheHooks();
    }

    // One world tick of the frame path, after the crowd's next moves, speech and effects.
    void frame() {
        ++m_frame;
        script();
        plat::advanceFakeClock(CApp::WORLD_TICK_MS); // every call a world tick with its frame
        CApp::Update(0);
    }

    // The scene's frame count (the settling frames included): the same number is the same
    // state in every run of the process and every build.
    int64_t frameNumber() const { return m_frame; }

    // A digest of the last presented frame (FNV-1a over its pixels).
    uint64_t digest() const {
        uint64_t h = 1469598103934665603ull;
        for (uint16_t px : m_target.frame()) h = (h ^ px) * 1099511628211ull;
        return h;
    }

    // The last presented frame as a BMP (for a person to look at).
    void save(const std::string& path) const {
        kvtest::writeBmp16(path, m_target.frame().data(), m_target.width(), m_target.height(), m_target.width(),
                           m_target.format() == plat::Pixel16::RGB565);
    }

    size_t frameBytes() const { return size_t(m_w) * size_t(m_h) * 2; }
    int32_t width() const { return m_w; }
    int32_t height() const { return m_h; }
    int windows() const { return m_windows; }

private:
    int32_t m_w, m_h;
    std::mt19937 m_rng;
    kvtest::InstallFolder m_install;
    plat::MemoryPresentTarget m_target;
    int64_t m_frame = 0;
    int m_playerStep = 0;
    int m_windows = 0;
    struct Walker {
        uint32_t serial;
        uint16_t x, y;
        int dir;
    };
    std::vector<Walker> m_walkers;
    std::vector<uint32_t> m_speakers;

    uint16_t around(int span) { return uint16_t(int(m_rng() % uint32_t(2 * span + 1)) - span); }

    void populate() {
        using namespace kvtest::DemoMobile;
        deliver(incomingMobile(Mobile{PLAYER, 400, PX, PY, 0, 4}, {{WORN, HAIR, 11}, {WORN + 1, SHIRT, 5, true, 38},
                                                                    {WORN + 2, PANTS, 4, true, 90}}));
        uint32_t worn = WORN + 16;
        for (int i = 0; i < MOBILE_COUNT; ++i) {
            Mobile m;
            m.serial = MOBILES + uint32_t(i);
            m.body = i % 5 == 4 ? HUMAN_FEMALE : HUMAN;
            m.x = uint16_t(PX + int16_t(around(9)));
            m.y = uint16_t(PY + int16_t(around(9)));
            m.direction = uint8_t(m_rng() % 8);
            std::vector<Equipment> eq{{worn++, HAIR, 11}, {worn++, SHIRT, 5, true, uint16_t(30 + i % 20)},
                                      {worn++, PANTS, 4, true, uint16_t(80 + i % 20)}};
            if (i % 3 == 0) eq.push_back({worn++, ROBE, 22, true, uint16_t(0x21 + i % 8)});
            if (i % 4 == 1) eq.push_back({worn++, TORCH, 2});
            if (i % 4 == 2) eq.push_back({worn++, AXE, 1});
            if (i >= WALKERS + SEATED && i % 3 == 1) eq.push_back({worn++, HORSE, 25});
            if (i >= WALKERS && i < WALKERS + SEATED) {
                // Seated: a chair under the mobile, facing east as the chair does.
                WorldItem seat;
                seat.serial = SEATS + uint32_t(i);
                seat.graphic = CHAIR;
                seat.x = m.x;
                seat.y = m.y;
                deliver(worldItem(seat));
                m.direction = 2;
            }
            deliver(incomingMobile(m, eq));
            if (i < WALKERS) m_walkers.push_back({m.serial, m.x, m.y, int(m_rng() % 8)});
            if (int(m_speakers.size()) < TEXTS) m_speakers.push_back(m.serial);
        }
        using namespace kvtest::DemoGraphic;
        const uint16_t things[] = {ITEM_CRATE, ITEM_COINS, ITEM_SHIRT, ITEM_BOOK, BUSH, ITEM_CHEST};
        for (int i = 0; i < ITEM_COUNT; ++i) {
            WorldItem it;
            it.serial = ITEMS + uint32_t(i);
            it.graphic = i < LAMPS ? uint16_t(LAMP) : things[i % 6];
            it.x = uint16_t(PX + int16_t(around(12)));
            it.y = uint16_t(PY + int16_t(around(12)));
            if (i % 7 == 0) {
                it.hasHue = true;
                it.hue = uint16_t(2 + i % 40);
            }
            deliver(worldItem(it));
        }
    }

    void openWindows() {
        using namespace kvtest::DemoGraphic;
        CObj* player = CObjectManager::GetPlayer();
        CGumpManager::OpenGump(player, 10, nullptr, 0, 0);
        CGumpManager::OpenGump(player, 8, nullptr, 0, 0);
        CGumpManager::OpenGump(CObjectManager::FindObject(STATUS_SERIAL), 8, nullptr, 0, 0);
        CGumpManager::OpenGump(CObjectManager::FindObject(STATUS_SERIAL + 1), 10, nullptr, 0, 0);
        for (int c = 0; c < 3; ++c) {
            const uint32_t chest = CHEST_BASE + uint32_t(c) * 0x100;
            WorldItem it;
            it.serial = chest;
            it.graphic = ITEM_CHEST;
            it.x = uint16_t(PX + 1 + c);
            it.y = uint16_t(PY - 1);
            deliver(worldItem(it));
            std::vector<ContainerItem> inside;
            for (int k = 0; k < 8; ++k)
                inside.push_back({chest + 1 + uint32_t(k), k % 2 ? uint16_t(ITEM_COINS) : uint16_t(ITEM_SHIRT), 0, 1,
                                  uint16_t(20 + 12 * k), uint16_t(30 + 6 * k), chest, 0});
            deliver(containerContents(inside));
            deliver(openContainer(chest, 0x3C));
        }
        CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0);
        CGumpManager::OpenGump(nullptr, 5010, nullptr, 0, 0);
        deliver(genericGump(0x5000, 77, 300, 40,
                            "{resizepic 0 0 5054 260 180}{htmlgump 10 10 240 160 0 1 1}{button 200 150 4005 4007 1 0 1}",
                            {u"<b>Notice</b><br>The market opens at dawn. <i>Bring your own crates</i>, and mind the "
                             u"rain: the roads are muddy this week. <u>Town crier</u>"}));
        // Laid out over the view as a player might leave them, the paperdoll and the journal
        // largest; a window that would not fit stays where it opened.
        static const int SPOTS[][2] = {{8, 8}, {560, 8}, {560, 330}, {250, 380}, {40, 300}, {300, 250},
                                       {470, 200}, {20, 170}, {600, 420}, {330, 10}, {150, 60}, {420, 120}};
        size_t spot = 0;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
            if (g->IsMapGump() || g->IsGameAreaEdge() || g->IsInputGump() || g->IsPointerGump()) continue;
            if (spot >= sizeof SPOTS / sizeof SPOTS[0]) break;
            const int x = std::min(SPOTS[spot][0], m_w - g->width), y = std::min(SPOTS[spot][1], m_h - g->height);
            ++spot;
            if (std::getenv("KV_FRAME_LIST")) std::fprintf(stderr, "window %s %dx%d at %d,%d\n", g->label, g->width, g->height, x, y);
            CGump::MoveBy(g, std::max(x, 0) - g->x, std::max(y, 0) - g->y, 1);
        }
        m_windows = int(spot);
    }

    // The crowd's moves, speech and effects, and the player's steps: five steps east, five west.
    void script() {
        const int64_t f = m_frame;
        for (size_t i = 0; i < m_walkers.size(); ++i) {
            Walker& w = m_walkers[i];
            if ((f + int64_t(i)) % 8 != 0) continue;
            if (m_rng() % 4 == 0) w.dir = int(m_rng() % 8);
            static const int DX[8] = {0, 1, 1, 1, 0, -1, -1, -1}, DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
            int nx = w.x + DX[w.dir], ny = w.y + DY[w.dir];
            if (std::abs(nx - PX) > 10 || std::abs(ny - PY) > 10) {
                w.dir = (w.dir + 4) & 7;
                nx = w.x + DX[w.dir];
                ny = w.y + DY[w.dir];
            }
            w.x = uint16_t(nx);
            w.y = uint16_t(ny);
            deliver(mobileMoving(Mobile{w.serial, uint16_t(i % 5 == 4 ? 401 : 400), w.x, w.y, 0, uint8_t(w.dir)}));
        }
        if (f % 2 == 0) {
            static const char* lines[] = {"Fresh bread!", "Hail, traveller.", "Mind the rain.", "Anyone seen my cat?",
                                          "Fine weather for ducks", "To the market!"};
            SpeechFields s;
            s.serial = m_speakers[size_t(f / 2) % m_speakers.size()];
            s.graphic = 400;
            s.hue = uint16_t(0x34 + f % 20);
            s.name = "Townsfolk";
            deliver(asciiSpeech(s, lines[size_t(f / 2) % 6]));
        }
        if (f % 3 == 0) {
            Effect e;
            e.type = 0;
            e.graphic = kvtest::DemoGraphic::FIREBALL;
            e.fromX = int16_t(PX - 8 + int(m_rng() % 4));
            e.fromY = int16_t(PY - 8 + int(m_rng() % 16));
            e.toX = int16_t(PX + 8);
            e.toY = int16_t(PY - 8 + int(m_rng() % 16));
            e.fromZ = e.toZ = 10;
            e.speed = 4;
            e.duration = 30;
            deliver(graphicEffect(e));
        }
        if (GetWalkState().length == 0) {
            ForceStep((m_playerStep / 5) % 2 == 0 ? 2 : 6);
            ++m_playerStep;
        }
    }
};

// 800 x 600, or 640 x 480 with KV_FRAME_VIEW=640x480 (one view a process: the client's
// state is global).
Crowd& crowd() {
    static Crowd c = [] {
        const char* v = std::getenv("KV_FRAME_VIEW");
        const bool small = v && std::strcmp(v, "640x480") == 0;
        return Crowd(small ? 640 : 800, small ? 480 : 600);
    }();
    return c;
}

void BM_FrameMemcpy(benchmark::State& state) {
    const size_t bytes = crowd().frameBytes();
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Times frames (the scene's script and the frame path) against a memcpy of one frame measured
// in the same run just before, both in processor time of the thread.
void runFrames(benchmark::State& state, bool fullRedraw) {
    Crowd& c = crowd();
    std::vector<uint8_t> a(c.frameBytes(), 1), b(c.frameBytes());
    // The memcpy: the fastest of ten batches.
    constexpr int COPIES = 50;
    double memcpyNs = 0;
    for (int batch = 0; batch < 10; ++batch) {
        const double m0 = cpuNs();
        for (int i = 0; i < COPIES; ++i) {
            std::memcpy(b.data(), a.data(), a.size());
            benchmark::DoNotOptimize(b.data());
            benchmark::ClobberMemory();
        }
        const double each = nsSince(m0) / COPIES;
        if (batch == 0 || each < memcpyNs) memcpyNs = each;
    }
    double total = 0;
    int64_t frames = 0;
    g_split = Split{0, 0, 0, 0, 0, g_split.drawWorld, g_split.lightPass, g_split.drawGumps};
    // KV_FRAME_BMP names a file for the scene's frame numbered KV_FRAME_AT (the run's last
    // without it); KV_FRAME_SUMS a file that gets each frame's number and digest. The same
    // frame of two builds shows whether they draw alike (run one benchmark alone: frames
    // compare while their numbers are the same state).
    const char* out = std::getenv("KV_FRAME_BMP");
    const char* at = std::getenv("KV_FRAME_AT");
    const int64_t saveAt = at ? std::atoll(at) : -1;
    const char* sumsName = std::getenv("KV_FRAME_SUMS");
    static FILE* sums = sumsName ? std::fopen(kvtest::fromStartFolder(sumsName).c_str(), "w") : nullptr;
    for (auto _ : state) {
        if (fullRedraw) RedrawAll();
        const double t0 = cpuNs();
        c.frame();
        total += nsSince(t0);
        ++frames;
        if (out && c.frameNumber() == saveAt) c.save(kvtest::fromStartFolder(out));
        if (sums) std::fprintf(sums, "%lld %016llx\n", (long long)c.frameNumber(), (unsigned long long)c.digest());
    }
    if (sums) std::fflush(sums);
    const double frameNs = frames ? total / double(frames) : 0;
    state.counters["frame_ms"] = frameNs / 1e6;
    state.counters["memcpy_us"] = memcpyNs / 1e3;
    state.counters["ratio_to_memcpy"] = memcpyNs > 0 ? frameNs / memcpyNs : 0;
    state.counters["windows"] = c.windows();
    if (frames) {
        state.counters["world_ms"] = g_split.worldNs / double(frames) / 1e6;
        state.counters["light_ms"] = g_split.lightNs / double(frames) / 1e6;
        state.counters["gumps_ms"] = g_split.gumpsNs / double(frames) / 1e6;
        state.counters["rects"] = double(g_split.rects) / double(frames);
        state.counters["world_px"] = double(g_split.pixels) / double(frames);
    }
    if (out && saveAt < 0) c.save(kvtest::fromStartFolder(out));
}

void BM_CrowdedFrameWalking(benchmark::State& state) { runFrames(state, false); }
void BM_CrowdedFrameFullRedraw(benchmark::State& state) { runFrames(state, true); }

// KV_FRAME_COUNT=n times exactly n frames a benchmark (for counting instructions under a
// simulator, where a second of processor time takes hours).
void timedFrames(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond);
    const char* count = std::getenv("KV_FRAME_COUNT");
    if (count && std::atoi(count) > 0) b->Iterations(std::atoi(count));
    else b->MinTime(1.0);
}

} // namespace

BENCHMARK(BM_FrameMemcpy);
BENCHMARK(BM_CrowdedFrameWalking)->Apply(timedFrames);
BENCHMARK(BM_CrowdedFrameFullRedraw)->Apply(timedFrames);
