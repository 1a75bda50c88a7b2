// Rain and snow: particles made, grown, moved, reborn, scrolled and removed; storms heard
// and seen; gusts of snow wind; the weather fading by itself; particles closed by others.
// The random numbers are scripted.
#include "core/Settings.h"
#include "ingame/IngameHooks.h"
#include "ingame/WeatherManager.h"
#include "support/DataCache.h"
#include "support/HookScope.h"
#include "support/ReportLog.h"
#include "support/ScriptedRandom.h"
#include "support/TempDir.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"
#include "net/ObjectMessageHooks.h"
#include "world/WorldHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kvtest;

// Drives the weather system one tick at a time with scripted random numbers and checks what falls,
// what is heard and when it stops. A fixture opens a small data folder, swaps the sound and
// lightning hooks for recorders that append to one shared list, and starts the manager; tests then
// send weather messages, run ticks and compare the results. Particles are counted in three ways,
// by the manager's own count, its slots and the linked gumps, because the three must agree. Rolls
// have to be pushed just before the call or tick that uses them, since whatever rolls next takes
// them.
struct Heard {
    std::string what; // "sound", "at", "lightning"
    int32_t id;
    int32_t x;
    int32_t y;
    bool operator==(const Heard&) const = default;
};
// Shared at namespace level so that the hook lambdas, which capture nothing, can reach it. The
// fixture's constructor empties it, so one case never sees another's sounds.
std::vector<Heard> g_heard;

// Member order matters: members are destroyed in reverse after the destructor body, so the folder,
// declared first, outlives the open data files and everything else here.
struct Weather {
    TempDir dir;
    HookScope<IngameHooks> hooks{ingameHooks};
    std::unique_ptr<ScriptedRandom> random;
    ReportLog log;

    // The fallback is the roll a test gets when it has pushed none. With 7, a reborn particle is
    // expected at x 7, y 7; with 50, the rain's sky stays quiet.
    explicit Weather(bool snowArt = true, uint32_t fallback = 7) {
        resetRenderState(640, 480);
        resetGumps();
        GumpArtWriter art(6100);
        if (snowArt) {
            art.addReadable(6000, 8, 8);
            art.addReadable(6001, 3, 3);
        }
        EXPECT_TRUE(art.write(dir.path()));
        openDataFolder(dir.path());
        g_heard.clear();
        ingameHooks.playSound = [](int32_t id) { g_heard.push_back({"sound", id, 0, 0}); };
        ingameHooks.playSoundAt = [](int32_t id, int32_t x, int32_t y, int32_t) { g_heard.push_back({"at", id, x, y}); };
        ingameHooks.lightningAt = [](int32_t x, int32_t y, int32_t) { g_heard.push_back({"lightning", 0, x, y}); };
        random = std::make_unique<ScriptedRandom>(fallback);
        WeatherManager::startup();
    }
    // The weather stops before the gumps it links are reset, and the data folder closes while its
    // directory still exists. Resetting the settings undoes a test's FilterWeather, which would
    // otherwise silence the tests that follow.
    ~Weather() {
        WeatherManager::shutdown();
        resetGumps();
        closeDataFolder();
        ResetSettingsToStartValues();
    }
    void ticks(int32_t n) {
        for (int32_t i = 0; i < n; ++i) WeatherManager::Update();
    }
};

int32_t occupiedSlots() {
    int32_t n = 0;
    for (int32_t i = 0; i < WeatherManager::MAX_PARTICLES; ++i) n += WeatherManager::Slot(i) != nullptr;
    return n;
}

// Walks only the top-level siblings and matches by label, so other gumps in the same list are not
// counted.
int32_t linkedParticles() {
    int32_t n = 0;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) n += std::string(g->label) == "weather particle";
    return n;
}

TEST(Weather, RainStartsWith23DropsAndGrowsOneATick) {
    struct Case {
        int32_t type, count;
        int32_t first, target;
        const char* message;
    };
    // Plain rain starts with 23 drops whatever its count, so a count of 5 has to shrink
    // afterwards. A storm starts at its full count, with 200 capped to 70.
    const Case cases[] = {
        {0, 70, 23, 70, "It begins to rain."},
        {0, 5, 23, 5, "It begins to rain."},
        {1, 200, 70, 70, "A fierce storm approaches."},
        {1, 30, 30, 30, "A fierce storm approaches."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + std::to_string(c.count));
        Weather w;
        WeatherManager::SetWeather(c.type, c.count, 10);
        EXPECT_TRUE(w.log.sawPart(c.message));
        EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_RAIN);
        EXPECT_EQ(WeatherManager::TargetCount(), c.target);
        EXPECT_EQ(WeatherManager::LiveCount(), c.first);
        EXPECT_EQ(linkedParticles(), c.first);
        // A storm starts with thunder.
        EXPECT_EQ(g_heard.size(), c.type == 1 ? 1u : 0u);
        w.ticks(1);
        // One drop a tick towards the target: 23 of 70 becomes 24, 23 of 5 becomes 22, and 30 of
        // 30 stays.
        const int32_t step = c.first < c.target ? 1 : c.first > c.target ? -1 : 0;
        EXPECT_EQ(WeatherManager::LiveCount(), c.first + step);
        // The widest gap is 70 - 23 = 47, so 70 more ticks reach each target and also show that
        // the count then holds.
        w.ticks(70);
        EXPECT_EQ(WeatherManager::LiveCount(), c.target);
        EXPECT_EQ(occupiedSlots(), c.target);
        EXPECT_EQ(linkedParticles(), c.target);
    }
}

TEST(Weather, ACountAbove70CountsAs70AndTheFilterIgnoresEverything) {
    {
        Weather w;
        WeatherManager::SetWeather(0, 23, 0);
        // A second message during rain adds the difference at once, here 70 - 23 = 47 drops, with
        // no tick in between.
        WeatherManager::SetWeather(0, 200, 0);
        EXPECT_EQ(WeatherManager::TargetCount(), 70);
        EXPECT_EQ(WeatherManager::Strength(), 70);
        EXPECT_EQ(WeatherManager::LiveCount(), 70);
    }
    Weather w;
    FilterWeather = 1;
    for (int32_t type : {0, 1, 2, 3}) WeatherManager::SetWeather(type, 50, 0);
    w.ticks(3);
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_NONE);
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    EXPECT_EQ(CGumpManager::topGump, nullptr);
    // Unfiltered, types 1, 2 and 3 each make a sound on arrival, so an empty list shows that the
    // filter acts before the sounds too.
    EXPECT_TRUE(g_heard.empty());
    EXPECT_FALSE(w.log.sawPart("It begins"));
}

TEST(Weather, RainFadesAfterTwelvePeriods) {
    Weather w;
    WeatherManager::SetWeather(0, 23, 0);
    // This stops at tick 4331, one short of twelve periods of 361. Eleven periods have taken the
    // strength from 23 to 1, and the next tick completes the twelfth.
    w.ticks(12 * 361 - 1);
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_RAIN);
    EXPECT_EQ(WeatherManager::Strength(), 1);
    w.ticks(1);
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_NONE);
    EXPECT_EQ(WeatherManager::Strength(), 0);
    // The kind ends first; the drops still in the air are gone one tick later.
    w.ticks(1);
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    EXPECT_EQ(linkedParticles(), 0);
}

TEST(Weather, StormsAreHeardAndSeen) {
    {
        // Brewing while nothing falls: thunder only, at its point.
        Weather w(true, 0);
        // The roll sets the thunder's x: 22 + 4 = 26.
        w.random->push({4});
        WeatherManager::SetWeather(3, 0, 0);
        EXPECT_EQ(g_heard, (std::vector<Heard>{{"at", 40, 26, 103}}));
        EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_NONE);
        EXPECT_EQ(WeatherManager::LiveCount(), 0);
        EXPECT_TRUE(w.log.sawPart("A storm is brewing."));
    }
    {
        // In rain: lightning only, with its sound at the same point.
        Weather w(true, 0);
        WeatherManager::SetWeather(0, 23, 0);
        // Pushed after the 23 drops are made, or the first of them would use up the roll. It gives
        // x 22 + 29 = 51 for both the lightning and its sound.
        w.random->push({29});
        WeatherManager::SetWeather(3, 0, 0);
        EXPECT_EQ(g_heard, (std::vector<Heard>{{"lightning", 0, 51, 103}, {"at", 41, 51, 103}}));
        EXPECT_EQ(WeatherManager::LiveCount(), 23);
    }
    {
        // Rain's own sky every 91 ticks: below 20 lightning, above 90 thunder.
        Weather w(true, 50);
        WeatherManager::SetWeather(0, 23, 0);
        w.ticks(90);
        EXPECT_TRUE(g_heard.empty());
        // The sky is checked at ticks 91 and 182. Pushing after tick 90, and again after tick 181,
        // puts the roll right before a check, and each run of 91 ticks holds just one.
        w.random->push({5});
        w.ticks(91);
        ASSERT_EQ(g_heard.size(), 2u);
        EXPECT_EQ(g_heard[0].what, "lightning");
        g_heard.clear();
        w.random->push({95});
        w.ticks(91);
        ASSERT_EQ(g_heard.size(), 1u);
        EXPECT_EQ(g_heard[0].id, 40);
    }
    {
        // Snow is silent apart from its start.
        Weather w(true, 50);
        WeatherManager::SetWeather(2, 10, -5);
        EXPECT_EQ(g_heard, (std::vector<Heard>{{"sound", 22, 0, 0}}));
        EXPECT_TRUE(w.log.sawPart("It begins to snow."));
        w.ticks(200);
        EXPECT_EQ(g_heard.size(), 1u);
    }
}

TEST(Weather, TheWalkingThePlayerUpdateAndTheStormReachTheWeather) {
    Weather w;
    HookScope<WorldHooks> world{worldHooks};
    HookScope<ObjectMessageHooks> objects{objectMessageHooks};
    // The fixture only records the lightning: the client's own entries back.
    WeatherManager::InstallHooks();
    WeatherManager::SetWeather(0, 23, 0);
    // Must hold before going on, because the loops below dereference slots 0 to 22 without a null
    // check.
    ASSERT_EQ(WeatherManager::LiveCount(), 23);
    // The view moved (the client's own wiring): every drop moves with the ground.
    std::vector<std::pair<int32_t, int32_t>> before;
    for (int32_t i = 0; i < 23; ++i) before.emplace_back(WeatherManager::Slot(i)->x, WeatherManager::Slot(i)->y);
    worldHooks.viewMoved(22, -11);
    for (int32_t i = 0; i < 23; ++i) {
        EXPECT_EQ(WeatherManager::Slot(i)->x, before[size_t(i)].first - 22);
        EXPECT_EQ(WeatherManager::Slot(i)->y, before[size_t(i)].second + 11);
    }
    // The storm's lightning is an effect in the gump tree.
    ingameHooks.lightningAt(30, 103, 4);
    int32_t effects = 0;
    // Adds up the 0 or 1 that each gump answers, so the sum is the number of effects.
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) effects += g->IsMissileGump();
    EXPECT_EQ(effects, 1);
    // The player update ends the weather at once.
    objectMessageHooks.clearWeather();
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_NONE);
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    EXPECT_EQ(linkedParticles(), 0);
}

TEST(Weather, RemovalStopsAtEmptySlots) {
    Weather w;
    WeatherManager::SetWeather(0, 5, 0);
    // 23 - 18 = 5 drops remain, yet the strength stays at 23. The two differ on purpose, so that
    // the next message asks for more removals than there are particles.
    w.ticks(18);
    ASSERT_EQ(WeatherManager::LiveCount(), 5);
    EXPECT_EQ(WeatherManager::Strength(), 23);
    // Lower to 0: 23 removals asked for, 5 particles there.
    WeatherManager::SetWeather(0, 0, 0);
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    EXPECT_EQ(WeatherManager::Strength(), 0);
    EXPECT_EQ(linkedParticles(), 0);
    // Type 255 removes everything at once and ends the weather.
    WeatherManager::SetWeather(0, 40, 0);
    EXPECT_EQ(WeatherManager::LiveCount(), 40);
    WeatherManager::SetWeather(255, 0, 0);
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_NONE);
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    EXPECT_EQ(occupiedSlots(), 0);
    CGumpManager::FreeClosedGumps();
    EXPECT_EQ(CGumpManager::PendingFreeCount(), 0);
}

TEST(Weather, SnowNeedsItsArt) {
    Weather w(false);
    WeatherManager::SetWeather(2, 10, -5);
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_SNOW);
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    // Covers the growth on each tick as well as the start: neither may make a flake without art.
    w.ticks(5);
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    EXPECT_EQ(CGumpManager::topGump, nullptr);
}

TEST(Weather, ParticlesLeavingTheViewAreReborn) {
    // Type 0 is sent as a storm below, because plain rain would start with 23 drops and this test
    // follows a single one.
    for (int32_t type : {0, 2}) {
        SCOPED_TRACE(type);
        Weather w(true, 7);
        // A storm of one drop, or one snowflake.
        WeatherManager::SetWeather(type == 0 ? 1 : 2, 1, 0);
        ASSERT_EQ(WeatherManager::LiveCount(), 1);
        WeatherParticle* p = WeatherManager::Slot(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->UsesAreaOffset(), 1);
        EXPECT_EQ(p->HitTest(1, 1), 0);
        EXPECT_EQ(p->width, 3);
        if (type == 2) {
            EXPECT_EQ(p->driftX, 5);
            EXPECT_EQ(p->life, 47);
            EXPECT_EQ(p->frames[0]->at(1, 1), 0x7fff);
        } else {
            EXPECT_EQ(p->driftX, 16);
            EXPECT_EQ(p->life, 17);
            EXPECT_EQ(p->frames[0]->at(0, 0), 0x01a5);
        }
        // The view is 640 by 480, so these points lie past the right edge, above the top and at
        // the bottom edge.
        for (auto [x, y] : {std::pair{700, 100}, std::pair{100, -20}, std::pair{100, 480}}) {
            p->x = x;
            p->y = y;
            // Ample life, so that only the position can cause the rebirth. The same object is
            // reused, which keeps p valid throughout.
            p->life = 30;
            w.ticks(1);
            EXPECT_EQ(p->x, 7);
            EXPECT_EQ(p->y, 7);
            EXPECT_EQ(p->life, type == 2 ? 47 : 17);
        }
        // A life that ran out: reborn too; a snowflake takes the look of art 6000.
        p->x = p->y = 300;
        // The particle now sits well inside the view, so only its life can cause the rebirth.
        p->life = 1;
        w.ticks(1);
        EXPECT_EQ(p->x, 7);
        if (type == 2) {
            const std::vector<uint16_t> art = readableGumpPixels(6000, 8, 8);
            EXPECT_EQ(p->frames[0]->at(0, 0), art[0]);
            // The art is 8 pixels wide, so column 2 of row 1 is index 8 + 2 = 10.
            EXPECT_EQ(p->frames[0]->at(2, 1), art[8 + 2]);
        }
        // Scrolling moves every particle with the picture.
        WeatherManager::Scroll(10, -3);
        // Scroll adds its arguments, 7 + 10 and 7 - 3, while viewMoved takes the view's own move
        // and shifts particles the opposite way.
        EXPECT_EQ(p->x, 17);
        EXPECT_EQ(p->y, 4);
    }
}

TEST(Weather, AGustStartsClimbsIsClampedAndEnds) {
    Weather w(true, 7);
    WeatherManager::SetWeather(2, 1, -5);
    // Drops the sound that the start of snow makes, leaving only the gust's.
    g_heard.clear();
    // The first roll starts a gust: maximum 3, duration 15000, the wind sound 21 at x 27.
    w.random->push({10, 3, 0, 1, 5});
    w.ticks(1);
    WeatherManager::Wind wind = WeatherManager::CurrentWind();
    EXPECT_EQ(wind.gust, 1);
    EXPECT_EQ(wind.maximum, 3);
    EXPECT_EQ(wind.duration, 15000);
    EXPECT_EQ(wind.count, 1);
    EXPECT_EQ(wind.step, 2);
    EXPECT_EQ(g_heard, (std::vector<Heard>{{"at", 21, 27, 103}}));
    auto run = [&](int32_t untilCount) {
        // Also stops when the gust ends; the count then returns to 0 and the loop would otherwise
        // never reach its goal.
        while (WeatherManager::CurrentWind().gust && WeatherManager::CurrentWind().count < untilCount) {
            // Messages keep the snow from fading.
            if (WeatherManager::FadeTimer() > 300) WeatherManager::SetWeather(2, 1, -5);
            w.ticks(1);
        }
        return WeatherManager::CurrentWind();
    };
    // The strength changes by the step at each hundredth count: 0 + 2 = 2 here.
    EXPECT_EQ(run(100).strength, 2);
    EXPECT_EQ(run(200).strength, 3); // 4, clamped to the maximum
    EXPECT_EQ(run(7500).strength, 3);
    // Just past half of the 15000 duration the step turns negative, and the wind falls from 3 to 1
    // to 0.
    wind = run(7501);
    EXPECT_EQ(wind.step, -2);
    EXPECT_EQ(run(7600).strength, 1);
    EXPECT_EQ(run(7700).strength, 0); // -1, clamped to 0
    // The gust still blows when its count equals the duration; the tick after that ends it and
    // clears its fields.
    run(15000);
    EXPECT_EQ(WeatherManager::CurrentWind().gust, 1);
    w.ticks(1);
    wind = WeatherManager::CurrentWind();
    EXPECT_EQ(wind.gust, 0);
    EXPECT_EQ(wind.count, 0);
    EXPECT_EQ(wind.duration, 0);
    EXPECT_EQ(WeatherManager::LiveCount(), 1);
}

TEST(Weather, ParticlesClosedElsewhereLeaveNoDanglingSlots) {
    Weather w;
    WeatherManager::SetWeather(0, 30, 0);
    ASSERT_EQ(WeatherManager::LiveCount(), 23);
    // Closes the particles behind the weather's back. The rain itself goes on, which is why the
    // next tick adds a drop.
    CGumpManager::CloseTransientGumps();
    CGumpManager::FreeClosedGumps();
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    EXPECT_EQ(occupiedSlots(), 0);
    // New gumps may take the freed memory; the weather never touches them.
    std::vector<TestGump*> others;
    for (int i = 0; i < 30; ++i) others.push_back(linked<TestGump>(nullptr, 1, 1, 3, 3, 0x1234));
    w.ticks(1);
    EXPECT_EQ(WeatherManager::LiveCount(), 1);
    // A slot still pointing at freed memory could move or close one of these gumps, so their
    // position and life are checked.
    for (TestGump* g : others) {
        EXPECT_TRUE(g->IsAlive());
        EXPECT_EQ(g->x, 1);
    }
    // With the earlier tick this makes 41, more than the 30 needed to regrow from nothing at one
    // drop a tick.
    w.ticks(40);
    EXPECT_EQ(WeatherManager::LiveCount(), 30);
    EXPECT_EQ(linkedParticles(), 30);
    WeatherManager::Clear();
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_NONE);
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    EXPECT_EQ(linkedParticles(), 0);
}

} // namespace
