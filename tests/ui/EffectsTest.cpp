// Effects in the world: flights to points and mobiles tick by tick, fixed effects and their
// frame runs, explosions, animated art, the sequences that chain effects, actions and
// sounds, and the effect messages' decoding. Ticks are the gump update pass, driven by the
// test; nothing waits on real time.
#include "core/AppState.h"
#include "app/ServerMessages.h"
#include "net/ObjectMessages.h"
#include "render/BackBuffer.h"
#include "support/HookScope.h"
#include "support/Wiring.h"
#include "support/ReportLog.h"
#include "support/datagen/RenderData.h"
#include "support/render/TestArt.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/WorldMessages.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"
#include "ui/CMissileGump.h"
#include "ui/CSequence.h"
#include "ui/EffectMessages.h"
#include "ui/UiHooks.h"
#include "world/ObjectWorld.h"
#include "world/WorldHooks.h"
#include "world/animedit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t ARROW = 3900;    // 10 x 4 art
constexpr int32_t FLAME = 3910;    // quality 5: frames 3910 .. 3914
constexpr int32_t SPARK = 3920;    // quality 0
constexpr int32_t ONE = 3930;      // quality 1
constexpr int32_t WHIRL = 3940;    // animated: 3 frames, interval 2, start delay 1
constexpr int32_t BOLT = 3950;
constexpr EffectPoint HOME{100, 100, 0};

std::vector<int32_t> g_sounds;
std::vector<std::vector<int32_t>> g_soundsAt; // sound, x, y, z
std::vector<int32_t> g_ambient;

class Effects : public ::testing::Test {
protected:
    kvtest::HookScope<UiHooks> uiScope{uiHooks};
    kvtest::HookScope<WorldHooks> worldScope{worldHooks};
    kvtest::ObjectWorld world;
    kvtest::ArtStore art;

    void SetUp() override {
        kvtest::resetGumps();
        CSequence::ResetRecording();
        animCrap::Reset();
        ViewOffset = {0, 0};
        g_sounds.clear();
        g_soundsAt.clear();
        g_ambient.clear();
        world.tiles.item(FLAME).layer = 5;
        world.tiles.item(ONE).layer = 1;
        world.tiles.item(WHIRL).layer = 7;
        world.reload();
        for (int32_t g = 3900; g < 3960; ++g)
            art.put(g + 0x4000, kvtest::makeArtImage(10, 4, std::vector<uint16_t>(40, uint16_t(0x7c00 + g % 31 + 1))));
        for (int32_t g : {14001, 14027}) art.put(g + 0x4000, kvtest::makeArtImage(8, 8, std::vector<uint16_t>(64, 0x03e0)));
        animCrap::Entry* whirl = animCrap::GetEntry(WHIRL);
        whirl->frameCount = 3;
        whirl->interval = 2;
        whirl->startDelay = 1;
        whirl->offsets[0] = 0;
        whirl->offsets[1] = 2;
        whirl->offsets[2] = 5;
        worldHooks.forgetMobile = [](CDynamicObj* m) {
            if (m && m->IsMobile()) CMissileGump::ForgetMobile(static_cast<CMobile*>(m));
        };
        uiHooks.playSoundAt = [](int32_t sound, int32_t x, int32_t y, int32_t z) {
            g_sounds.push_back(sound);
            g_soundsAt.push_back({sound, x, y, z});
        };
        uiHooks.setAmbient = [](int32_t sound) { g_ambient.push_back(sound); };
    }
    void TearDown() override {
        CSequence::ResetRecording();
        kvtest::resetGumps();
        animCrap::Reset();
    }

    // The effects of the gump tree, top first.
    static std::vector<CMissileGump*> effects() {
        std::vector<CMissileGump*> out;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (g->IsAlive() && g->IsMissileGump()) out.push_back(static_cast<CMissileGump*>(g));
        return out;
    }
    static std::vector<int32_t> arts() {
        std::vector<int32_t> out;
        for (CMissileGump* e : effects()) out.push_back(e->firstArt);
        return out;
    }
    static void tick() { CGumpManager::Update(); }
    // Ticks until no effect of the graphic is left; the number of ticks (or -1 past `limit`).
    static int32_t ticksUntilGone(int32_t graphic, int32_t limit = 400) {
        for (int32_t n = 1; n <= limit; ++n) {
            tick();
            bool left = false;
            for (CMissileGump* e : effects()) left |= e->firstArt == graphic;
            if (!left) return n;
        }
        return -1;
    }
    static EffectArgs moving(const EffectPoint& from, const EffectPoint& to, int32_t speed, CMobile* source = nullptr,
                             CMobile* target = nullptr, int32_t graphic = ARROW) {
        EffectArgs a;
        a.type = 0;
        a.graphic = graphic;
        a.from = from;
        a.to = to;
        a.speed = speed;
        a.source = source;
        a.target = target;
        return a;
    }
    static EffectArgs fixedAt(const EffectPoint& at, int32_t graphic, int32_t duration, int32_t speed = 10) {
        EffectArgs a;
        a.type = 2;
        a.graphic = graphic;
        a.from = at;
        a.speed = speed;
        a.duration = duration;
        return a;
    }
};

// Flights to a point: n = distance / (2 * speed + 10) steps, and n + 1 ticks (in 8 bits).
TEST_F(Effects, FlightsToAPointEndOnTheirTick) {
    struct {
        const char* name;
        EffectPoint to;
        int32_t speed, endsOn;
    } cases[] = {
        {"100 px at speed 0", {100, 100, -25}, 0, 11},
        {"3000 px at speed 0 (301 steps in 8 bits)", {168, 168, -2}, 0, 45},
        {"under one step", {100, 100, -1}, 0, 1},
        {"100 px at speed 20", {100, 100, -25}, 20, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMissileGump* e = CreateEffect(moving(HOME, c.to, c.speed));
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->drawPart && e->drawPart->inList);
        EXPECT_EQ(ticksUntilGone(ARROW), c.endsOn);
        EXPECT_TRUE(effects().empty());
    }
    // Ten steps of 10 px reach the target view position on the tenth tick.
    CMissileGump* e = CreateEffect(moving(HOME, {100, 100, -25}, 0));
    for (int i = 0; i < 10; ++i) tick();
    ASSERT_EQ(effects().size(), 1u);
    EXPECT_EQ(e->y, e->targetViewY);
    EXPECT_EQ(e->drawPart->z, -25);
    // An explosion follows, at the target point.
    kvtest::resetGumps();
    EffectArgs boom = moving(HOME, {100, 100, -1}, 0);
    boom.explode = 1;
    CreateEffect(boom);
    tick();
    CGumpManager::FreeClosedGumps();
    ASSERT_EQ(arts(), (std::vector<int32_t>{14001}));
    CMissileGump* x = effects()[0];
    EXPECT_EQ(x->firstArt, 14001);
    EXPECT_TRUE(x->fixed);
    EXPECT_EQ(x->stepsLeft, 13);
    EXPECT_EQ(x->drawPart->z, -1);
}

// The angle follows the flight: along +x of the view (south-east on the map) the art turns
// by -128 from the arctangent's 0.
TEST_F(Effects, FlightAnglesAndFixedDirection) {
    CMissileGump* east = CreateEffect(moving(HOME, {110, 90, 0}, 0)); // view x only
    EXPECT_EQ(east->angle, 128);
    CMissileGump* down = CreateEffect(moving(HOME, {100, 100, -50}, 0)); // view y only
    EXPECT_EQ(down->angle, uint8_t(64 - 128));
    EffectArgs fixedDir = moving(HOME, {110, 90, 0}, 0);
    fixedDir.fixedDirection = 1;
    CMissileGump* straight = CreateEffect(fixedDir);
    EXPECT_EQ(straight->angle, 0);
    EXPECT_FALSE(straight->followDirection);
    // A turned effect's bounds are the turned box of its art.
    ScreenRect r = east->drawPart->screenRect;
    EXPECT_EQ(r.right - r.left, 10);
    ScreenRect d = down->drawPart->screenRect;
    EXPECT_EQ(d.right - d.left, 4);
    EXPECT_EQ(d.bottom - d.top, 10);
}

// Effect art faces -x: turned by the direction of flight less a half turn, its head leads
// in every direction the view shows.
TEST_F(Effects, TheHeadOfAFlightLeads) {
    constexpr uint16_t HEAD = 0x7c00, SHAFT = 0x03e0, GROUND = 0x0421;
    // 16 x 3: the head in the two left columns, the shaft to the right.
    std::vector<uint16_t> px(16 * 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 16; ++x) px[size_t(y * 16 + x)] = x < 2 ? HEAD : SHAFT;
    art.put(BOLT + 0x4000, kvtest::makeArtImage(16, 3, px));
    ViewOffset = {22 * (100 - 100 + 6144) - 320, 22 * 200 - 240};
    struct Case {
        EffectPoint to;
        int dx, dy; // the view direction of the flight
    } cases[] = {
        {{110, 90, 0}, 1, 0}, {{90, 110, 0}, -1, 0}, {{100, 100, -50}, 0, 1}, {{100, 100, 50}, 0, -1},
        {{110, 100, 0}, 1, 1}, {{90, 100, 0}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y << "," << c.to.z);
        kvtest::resetGumps();
        EffectArgs a = moving(HOME, c.to, 0, nullptr, nullptr, BOLT);
        a.from.z = 20; // off the ground, clear of the land of the cells in front
        ASSERT_NE(CreateEffect(a), nullptr);
        world.fill(GROUND);
        world.drawAll();
        // The head's centre lies ahead of the shaft's along the flight.
        double hx = 0, hy = 0, sx = 0, sy = 0;
        int heads = 0, shafts = 0;
        for (int32_t y = 0; y < world.height(); ++y)
            for (int32_t x = 0; x < world.width(); ++x) {
                const uint16_t p = world.pixel(x, y);
                if (p == HEAD) hx += x, hy += y, ++heads;
                if (p == SHAFT) sx += x, sy += y, ++shafts;
            }
        ASSERT_GT(heads, 0);
        ASSERT_GT(shafts, 0);
        const double ahead = (hx / heads - sx / shafts) * c.dx + (hy / heads - sy / shafts) * c.dy;
        EXPECT_GT(ahead, 3.0);
    }
    ViewOffset = {0, 0};
}

// Flights to a mobile: every speed arrives (two wrap to 0 in 8 bits and fly at 2), a moving
// target is followed, a still one is not re-aimed, and a mobile aiming at itself ends at once.
TEST_F(Effects, FlightsToAMobile) {
    CMobile* m = world.mobile(0x500, 400, 110, 100);
    struct {
        int32_t speed;
        uint8_t perTick;
    } speeds[] = {{0, 6}, {50, 106}, {125, 2}, {253, 2}, {122, 250}};
    for (const auto& s : speeds) {
        SCOPED_TRACE(s.speed);
        CMissileGump* e = CreateEffect(moving(HOME, {}, s.speed, nullptr, m));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->speed, s.perTick);
        const double dist = std::hypot(e->targetViewX - e->posX, e->targetViewY - e->posY);
        const int32_t n = ticksUntilGone(ARROW);
        EXPECT_GT(n, 0);
        EXPECT_LE(n, int32_t(dist / s.perTick) + 2);
    }
    // A still target keeps the step; a moved one is followed.
    EffectArgs a = moving(HOME, {}, 0, nullptr, m);
    a.explode = 1;
    CMissileGump* e = CreateEffect(a);
    const double sx = e->stepX, sy = e->stepY;
    tick();
    tick();
    EXPECT_EQ(e->stepX, sx);
    EXPECT_EQ(e->stepY, sy);
    m->RemoveFromDrawList();
    m->y = 80;
    m->AddToDrawList();
    tick();
    EXPECT_EQ(e->targetPoint.y, 80);
    EXPECT_NE(e->stepY, sy);
    EXPECT_NE(ticksUntilGone(ARROW), -1);
    CGumpManager::FreeClosedGumps();
    ASSERT_EQ(arts(), (std::vector<int32_t>{14027}));
    EXPECT_EQ(effects()[0]->drawPart->z, m->z + 1);
    kvtest::resetGumps();
    // From the mobile to itself: no distance, no step, the first tick ends it.
    CMissileGump* self = CreateEffect(moving(HOME, {}, 3, m, m));
    EXPECT_EQ(self->stepX, 0);
    EXPECT_EQ(self->stepY, 0);
    EXPECT_EQ(ticksUntilGone(ARROW), 1);
}

TEST_F(Effects, FixedEffectFrameRuns) {
    struct {
        const char* name;
        int32_t graphic, reverse, pingPong;
        std::vector<int32_t> frames; // offsets from the graphic after each tick
    } cases[] = {
        {"quality 5", FLAME, 0, 0, {1, 2, 3, 4, 0, 1}},
        {"quality 5, ping-pong", FLAME, 0, 1, {1, 2, 3, 4, 3, 2, 1, 0, 1}},
        {"quality 5, reverse", FLAME, 1, 0, {4, 3, 2, 1, 0, 4}},
        {"quality 0", SPARK, 0, 1, {0, 0, 0}},
        {"quality 1", ONE, 0, 1, {0, 0, 0}},
        {"quality 1, reverse", ONE, 1, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EffectArgs a = fixedAt(HOME, c.graphic, 50);
        a.reverse = c.reverse;
        a.pingPong = c.pingPong;
        CMissileGump* e = CreateEffect(a);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->currentArt, c.graphic);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            tick();
            EXPECT_EQ(e->currentArt, c.graphic + c.frames[i]) << i;
        }
        kvtest::resetGumps();
    }
    // The speed sets the frame delay: 11 changes every tick, 12 wraps to 255.
    EXPECT_EQ(CreateEffect(fixedAt(HOME, FLAME, 5, 11))->frameDelay, 0);
    EXPECT_EQ(CreateEffect(fixedAt(HOME, FLAME, 5, 12))->frameDelay, 255);
    // The duration is its life in ticks.
    kvtest::resetGumps();
    CreateEffect(fixedAt(HOME, FLAME, 7));
    EXPECT_EQ(ticksUntilGone(FLAME), 7);
}

TEST_F(Effects, AnimatedArtEffectsAndLightning) {
    CMissileGump* e = CreateEffect(fixedAt(HOME, WHIRL, 50));
    EXPECT_TRUE(e->animated);
    EXPECT_EQ(e->frameDelay, 1);
    std::vector<int32_t> seen;
    for (int i = 0; i < 7; ++i) {
        tick();
        seen.push_back(e->currentArt - WHIRL);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 2, 5, 5, 0, 0, 2}));

    CMobile* m = world.mobile(0x501, 400, 104, 100);
    EffectArgs l;
    l.type = 1;
    l.source = m;
    CMissileGump* bolt = CreateEffect(l);
    ASSERT_NE(bolt, nullptr);
    EXPECT_TRUE(bolt->lightning);
    EXPECT_GE(bolt->currentArt, 20000);
    EXPECT_LE(bolt->currentArt, 20009);
    EXPECT_EQ(bolt->drawPart->x, 104);
    EXPECT_EQ(ticksUntilGone(20000), 6);
    // Without a source mobile, types 1 and 3 make nothing; type 4 is no effect at all.
    l.source = nullptr;
    EXPECT_EQ(CreateEffect(l), nullptr);
    l.type = 3;
    EXPECT_EQ(CreateEffect(l), nullptr);
    l.type = 4;
    l.source = m;
    EXPECT_EQ(CreateEffect(l), nullptr);
}

TEST_F(Effects, EffectsOnAMobile) {
    CMobile* m = world.mobile(0x502, 400, 103, 100);
    EffectArgs a = fixedAt(HOME, FLAME, 3);
    a.type = 3;
    a.source = m;
    a.hue = 33; // the plain family drops the hue
    CMissileGump* e = CreateEffect(a);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->drawPart, nullptr);
    EXPECT_EQ(m->attachedEffects, &e->attachment);
    EXPECT_EQ(e->attachment.hue, 0);
    EXPECT_EQ(CreateHuedEffect(a)->attachment.hue, 33);
    tick();
    EXPECT_EQ(m->attachedEffects->art, FLAME + 1);
    EXPECT_NE(ticksUntilGone(FLAME), -1);
    EXPECT_EQ(m->attachedEffects, nullptr);
    EXPECT_TRUE(m->inList);
    // A mobile that goes takes its effects and the flights at it along.
    CreateEffect(a);
    CreateEffect(moving(HOME, {}, 0, nullptr, m));
    CreateEffect(moving(HOME, {105, 105, 0}, 0, m, nullptr));
    EXPECT_EQ(effects().size(), 3u);
    m->Release();
    EXPECT_EQ(arts(), (std::vector<int32_t>{ARROW}));
    tick();
}

TEST_F(Effects, MapCentreAndScroll) {
    CMissileGump* e = CreateEffect(moving(HOME, {110, 100, 0}, 0));
    const int32_t x = e->x, tx = e->targetViewX;
    CMissileGump::ScrollAll(-44, 0);
    EXPECT_EQ(e->x, x - 44);
    EXPECT_EQ(e->targetViewX, tx - 44);
    CreateEffect(fixedAt(HOME, FLAME, 9));
    CMissileGump::DeleteAll();
    EXPECT_TRUE(effects().empty());
}

// ---- sequences ----

struct SequenceCase : Effects {
    static void start() { CSequence::HandleCount(0); }
    static void close(uint8_t n) { CSequence::HandleCount(n); }
};

TEST_F(SequenceCase, TwoEffectsTwiceThenGone) {
    const int32_t live = CSequence::LiveCount();
    start();
    EXPECT_EQ(CreateEffect(fixedAt(HOME, FLAME, 2)), nullptr); // recorded, not made
    EXPECT_EQ(CreateEffect(fixedAt(HOME, ONE, 2)), nullptr);
    EXPECT_TRUE(effects().empty());
    close(2);
    std::vector<int32_t> shown;
    for (int i = 0; i < 9; ++i) {
        const std::vector<int32_t> a = arts();
        shown.push_back(a.empty() ? 0 : a[0]);
        tick();
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{FLAME, FLAME, ONE, ONE, FLAME, FLAME, ONE, ONE, 0}));
    EXPECT_EQ(CSequence::LiveCount(), live);
    // Nothing between start and close: nothing plays, nothing is left.
    start();
    close(1);
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(CSequence::LiveCount(), live);
}

TEST_F(SequenceCase, SoundsMissingMobilesAndEarlyEnds) {
    const int32_t live = CSequence::LiveCount();
    CMobile* gone = world.mobile(0x600, 400, 102, 100);
    start();
    CreateEffect(fixedAt(HOME, FLAME, 2));
    EXPECT_TRUE(CSequence::RecordSound(77, 100, 100, 0));
    EffectArgs onGone = fixedAt(HOME, ONE, 5);
    onGone.type = 3;
    onGone.source = gone;
    CreateEffect(onGone);
    CreateEffect(fixedAt(HOME, SPARK, 2));
    close(1);
    gone->Release();
    EXPECT_EQ(arts(), (std::vector<int32_t>{FLAME}));
    EXPECT_TRUE(g_sounds.empty());
    tick();
    tick();
    // The sound plays when the first effect ends; the effect on the mobile that left is
    // stepped over.
    EXPECT_EQ(g_sounds, (std::vector<int32_t>{77}));
    EXPECT_EQ(arts(), (std::vector<int32_t>{SPARK}));
    // Ended early, the effect lets the sequence go on at once (here: to its end).
    CMissileGump::DeleteAll();
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(CSequence::LiveCount(), live);

    // DeleteAll mid-sequence: the next effect is linked above the walk and survives it.
    start();
    CreateEffect(fixedAt(HOME, FLAME, 9));
    CreateEffect(fixedAt(HOME, ONE, 9));
    close(1);
    CMissileGump::DeleteAll();
    EXPECT_EQ(arts(), (std::vector<int32_t>{ONE}));
    kvtest::resetGumps();
    EXPECT_EQ(CSequence::LiveCount(), live);
}

TEST_F(SequenceCase, MobileDestroyedWhileItsEffectPlays) {
    const int32_t live = CSequence::LiveCount();
    CMobile* m = world.mobile(0x601, 400, 102, 100);
    start();
    EffectArgs on = fixedAt(HOME, FLAME, 20);
    on.type = 3;
    on.source = m;
    CreateEffect(on);
    CreateEffect(moving(HOME, {}, 0, nullptr, m)); // flies at the mobile: skipped once it is gone
    CreateEffect(fixedAt(HOME, ONE, 2));
    close(1);
    ASSERT_EQ(arts(), (std::vector<int32_t>{FLAME}));
    m->Release();
    EXPECT_EQ(arts(), (std::vector<int32_t>{ONE}));
    EXPECT_EQ(ticksUntilGone(ONE), 2);
    EXPECT_EQ(CSequence::LiveCount(), live);
}

TEST_F(SequenceCase, TextsCapAndShutdown) {
    kvtest::ReportLog log;
    start();
    start();
    EXPECT_TRUE(log.sawPart("already sequencing!"));
    CSequence::ResetRecording();
    log.clear();
    close(3);
    EXPECT_TRUE(log.sawPart("not sequencing!"));
    EXPECT_FALSE(log.sawPart("already sequencing!"));

    // A start never closed stops recording at the cap, with one warning.
    start();
    for (int i = 0; i < CSequence::MAX_EVENTS + 50; ++i) CSequence::RecordSound(i, 0, 0, 0);
    int capWarnings = 0;
    for (const std::string& t : log.texts()) capWarnings += t.find("later events are dropped") != std::string::npos;
    EXPECT_EQ(capWarnings, 1);
    close(1);
    EXPECT_EQ(g_sounds.size(), size_t(CSequence::MAX_EVENTS));

    // At exit an ending effect deletes its sequence instead of playing on.
    const int32_t live = CSequence::LiveCount();
    start();
    CreateEffect(fixedAt(HOME, FLAME, 9));
    CreateEffect(fixedAt(HOME, ONE, 9));
    close(5);
    shutdownSequenceStarted = true;
    kvtest::resetGumps();
    shutdownSequenceStarted = false;
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(CSequence::LiveCount(), live);
}

// An action that another sequence's event started is taken over: that sequence would wait
// for ever, so it is deleted with a warning.
TEST_F(SequenceCase, ActionsAndTheOrphan) {
    CMobile* m = world.mobile(0x602, 400, 102, 100);
    const int32_t live = CSequence::LiveCount();
    start();
    EXPECT_TRUE(CSequence::RecordAction(m, 9, 7, 1, 1, 0, 0));
    close(1);
    EXPECT_EQ(m->anim.action, 9);
    void* first = m->anim.sequence;
    ASSERT_NE(first, nullptr);
    kvtest::ReportLog log;
    start();
    CSequence::RecordAction(m, 12, 5, 0, 1, 0, 0);
    close(1);
    EXPECT_EQ(m->anim.action, 12);
    EXPECT_NE(m->anim.sequence, first);
    EXPECT_TRUE(log.sawPart("belonged to another sequence"));
    EXPECT_EQ(CSequence::LiveCount(), live + 1);
    // The action's end lets the sequence go on (to its end here).
    CSequence* owner = static_cast<CSequence*>(m->anim.sequence);
    m->anim.sequence = nullptr;
    CSequence::OwnerEnded(owner);
    EXPECT_EQ(CSequence::LiveCount(), live);
    // Not recording: nothing is taken.
    EXPECT_FALSE(CSequence::RecordAction(m, 1, 1, 1, 1, 0, 0));
    EXPECT_FALSE(CSequence::RecordSound(1, 0, 0, 0));
}

// The world goes: an open recording, a sequence waiting for its effect, one waiting for a
// mobile's action and one whose owner the reset cannot reach all end unplayed. What they
// wait for may still end afterwards; no next event starts then.
TEST_F(SequenceCase, EndAllLetsNothingPlayOn) {
    CMobile* m = world.mobile(0x603, 400, 102, 100);
    CMobile* other = world.mobile(0x604, 400, 103, 100);
    const int32_t live = CSequence::LiveCount();
    // Waiting for an effect, then a second one would follow.
    start();
    CreateEffect(fixedAt(HOME, FLAME, 50));
    CreateEffect(fixedAt(HOME, ONE, 50));
    close(2);
    // Waiting for an action, then an effect would follow.
    start();
    CSequence::RecordAction(m, 9, 7, 1, 1, 0, 0);
    CreateEffect(fixedAt(HOME, ONE, 50));
    close(1);
    // Held where the reset does not look (taken off its mobile), an effect to follow.
    start();
    CSequence::RecordAction(other, 9, 7, 1, 1, 0, 0);
    CreateEffect(fixedAt(HOME, ONE, 50));
    close(1);
    CSequence* elsewhere = static_cast<CSequence*>(other->anim.sequence);
    other->anim.sequence = nullptr;
    // And a recording left open.
    start();
    ASSERT_TRUE(CSequence::Recording());
    ASSERT_EQ(CSequence::LiveCount(), live + 4);
    ASSERT_EQ(arts(), (std::vector<int32_t>{FLAME}));

    CSequence::EndAll();
    EXPECT_FALSE(CSequence::Recording());
    EXPECT_EQ(m->anim.sequence, nullptr);
    EXPECT_EQ(CSequence::LiveCount(), live + 1);
    // The effect it waited for ends, and so does the held one's owner: nothing follows.
    CMissileGump::DeleteAll();
    CSequence::OwnerEnded(elsewhere);
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(CSequence::LiveCount(), live);
    // Effects are made again at once, not recorded.
    EXPECT_NE(CreateEffect(fixedAt(HOME, FLAME, 2)), nullptr);
}

// ---- the messages ----

using kvtest::shardmsg::Effect;

Effect effect(uint8_t type, uint32_t source, uint32_t target, uint16_t graphic, EffectPoint from, EffectPoint to,
              uint8_t speed, uint8_t duration, int32_t hue = 0, int32_t mode = 0) {
    Effect e;
    e.type = type;
    e.source = source;
    e.target = target;
    e.graphic = graphic;
    e.fromX = from.x, e.fromY = from.y, e.fromZ = int8_t(from.z);
    e.toX = to.x, e.toY = to.y, e.toZ = int8_t(to.z);
    e.speed = speed;
    e.duration = duration;
    e.hue = hue;
    e.renderMode = mode;
    return e;
}

TEST_F(Effects, MessagesDecodeAndDropShortOnes) {
    CMobile* m = world.mobile(0x700, 400, 106, 100);
    CDynamicObj* item = world.item(0x40000701, 3700, 105, 100);
    // From an item: flies from the point; at the mobile: follows it.
    namespace msg_ = kvtest::shardmsg;
    kvtest::Bytes msg = msg_::graphicEffect(effect(0, item->serial, m->serial, ARROW, {90, 90, 0}, {1, 1, 0}, 1, 0));
    PacketManager::HandleGraphicEffect(msg.data(), int32_t(msg.size()));
    ASSERT_EQ(effects().size(), 1u);
    CMissileGump* e = effects()[0];
    EXPECT_EQ(e->targetMobile, m);
    EXPECT_EQ(e->drawPart->x, 90);
    // Hued: the hue and mode come along.
    msg = msg_::huedEffect(effect(2, 0, 0, FLAME, {100, 101, 5}, {}, 10, 4, 1234, 0x10002));
    PacketManager::HandleHuedEffect(msg.data(), int32_t(msg.size()));
    ASSERT_EQ(effects().size(), 2u);
    EXPECT_EQ(effects()[0]->hue, 1234);
    EXPECT_EQ(effects()[0]->renderMode, 0x10002);
    EXPECT_EQ(effects()[0]->drawPart->z, 5);
    // Type 4 does nothing; short messages are dropped with an error.
    kvtest::ReportLog log;
    msg = msg_::graphicEffect(effect(4, m->serial, 0, ARROW, {}, {}, 0, 0));
    PacketManager::HandleGraphicEffect(msg.data(), int32_t(msg.size()));
    msg = msg_::graphicEffect(effect(2, 0, 0, ARROW, HOME, {}, 0, 9));
    PacketManager::HandleGraphicEffect(msg.data(), 27);
    msg = msg_::huedEffect(effect(2, 0, 0, ARROW, HOME, {}, 0, 9, 5, 5));
    PacketManager::HandleHuedEffect(msg.data(), 35);
    EXPECT_EQ(effects().size(), 2u);
    EXPECT_EQ(log.count("KVReport::error: "), 2);
    // 0x6E: a mobile starts its action; an item or nothing changes nothing.
    const kvtest::Bytes anim = msg_::mobileAnimation(0x700, 12, 5, 2, 1, 0, 3);
    ASSERT_EQ(anim.size(), 14u);
    PacketManager::HandleMobileAnimation(anim.data(), 14);
    EXPECT_EQ(m->anim.action, 12);
    EXPECT_EQ(m->anim.frameCount, 5);
    EXPECT_EQ(m->anim.repeatCount, 2);
    EXPECT_EQ(m->anim.delay, 3);
    EXPECT_TRUE(m->anim.backward);
    m->anim.action = 0;
    const kvtest::Bytes itemAnim = msg_::mobileAnimation(item->serial, 12, 5, 2, 1, 0, 3);
    PacketManager::HandleMobileAnimation(itemAnim.data(), 14);
    PacketManager::HandleMobileAnimation(msg_::mobileAnimation(0x7777, 12, 5, 2, 1, 0, 3).data(), 14);
    PacketManager::HandleMobileAnimation(anim.data(), 13);
    EXPECT_EQ(m->anim.action, 0);
    EXPECT_EQ(log.count("KVReport::error: "), 3);
    // 0x7B: start and close with its count.
    const kvtest::Bytes seqStart = msg_::effectSequence(0), seqClose = msg_::effectSequence(2);
    PacketManager::HandleSequence(seqStart.data(), 2);
    EXPECT_TRUE(CSequence::Recording());
    PacketManager::HandleSequence(seqClose.data(), 1);
    EXPECT_TRUE(CSequence::Recording());
    PacketManager::HandleSequence(seqClose.data(), 2);
    EXPECT_FALSE(CSequence::Recording());
}

// 0x23: the dragged item flies as a moving effect of graphic + increment, from the source
// mobile or point to the target mobile or point, fixed in direction, without an explosion;
// a sequence being recorded does not take it in.
TEST_F(Effects, DraggedItemsFlyBetweenPlacesAndMobiles) {
    // (The client's own wiring, which the test main installed.)
    namespace msg_ = kvtest::shardmsg;
    CMobile* m = world.mobile(0x710, 400, 106, 100);
    CDynamicObj* item = world.item(0x40000711, 3700, 105, 100);
    CSequence::HandleCount(0);
    ASSERT_TRUE(CSequence::Recording());
    // From an item (not a mobile: its point) to the mobile.
    kvtest::Bytes drag = msg_::dragAnimation(ARROW - 2, 2, item->serial, 90, 91, 3, m->serial, 1, 1, 0);
    PacketManager::HandleDragAnimation(drag.data(), int32_t(drag.size()));
    ASSERT_EQ(arts(), (std::vector<int32_t>{ARROW}));
    CMissileGump* e = effects()[0];
    EXPECT_EQ(e->targetMobile, m);
    EXPECT_EQ(e->drawPart->x, 90);
    EXPECT_EQ(e->drawPart->y, 91);
    EXPECT_FALSE(e->followDirection); // fixed direction
    EXPECT_FALSE(e->explode);
    // From the mobile to a point; serial 0 is no object.
    drag = msg_::dragAnimation(SPARK, 0, m->serial, 1, 1, 0, 0, 104, 100, 0);
    PacketManager::HandleDragAnimation(drag.data(), int32_t(drag.size()));
    ASSERT_EQ(arts(), (std::vector<int32_t>{SPARK, ARROW}));
    EXPECT_EQ(effects()[0]->targetMobile, nullptr);
    EXPECT_EQ(effects()[0]->targetPoint.x, 104);
    EXPECT_EQ(effects()[0]->drawPart->x, m->x);
    CSequence::ResetRecording();
    // Both reach their targets and end without an explosion.
    EXPECT_NE(ticksUntilGone(ARROW), -1);
    EXPECT_NE(ticksUntilGone(SPARK), -1);
    CGumpManager::FreeClosedGumps();
    EXPECT_TRUE(effects().empty());
}

// 0x54: mode 0 sets the ambient sound; other modes play the sound at its point, or a
// sequence being recorded takes it in and plays it on replay; ids above 654 do nothing.
TEST_F(Effects, SoundMessage) {
    namespace msg_ = kvtest::shardmsg;
    auto send = [](const kvtest::Bytes& m, int32_t length = -1) {
        PacketManager::HandlePlaySound(m.data(), length < 0 ? int32_t(m.size()) : length);
    };
    struct Case {
        uint8_t mode;
        uint16_t sound;
        std::vector<std::vector<int32_t>> played;
        std::vector<int32_t> ambient;
    } cases[] = {
        {1, 77, {{77, 1500, 1400, -5}}, {}},
        {2, 654, {{654, 1500, 1400, -5}}, {}},
        {1, 655, {}, {}},
        {0, 21, {}, {21}},
        {0, 900, {}, {900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.sound);
        g_soundsAt.clear();
        g_ambient.clear();
        send(msg_::playSound(c.mode, c.sound, 1500, 1400, -5));
        EXPECT_EQ(g_soundsAt, c.played);
        EXPECT_EQ(g_ambient, c.ambient);
    }
    // A short message is dropped with an error.
    g_soundsAt.clear();
    g_ambient.clear();
    kvtest::ReportLog log;
    send(msg_::playSound(1, 77, 1, 1, 1), 11);
    EXPECT_TRUE(g_soundsAt.empty());
    EXPECT_EQ(log.count("KVReport::error: "), 1);
    // Recorded between two effects: silent now, played when the first effect ends; an
    // ambient sound is never recorded.
    CSequence::HandleCount(0);
    CreateEffect(fixedAt(HOME, FLAME, 2));
    send(msg_::playSound(1, 88, 101, 102, 3));
    send(msg_::playSound(0, 22, 0, 0, 0));
    CreateEffect(fixedAt(HOME, ONE, 2));
    CSequence::HandleCount(1);
    EXPECT_TRUE(g_soundsAt.empty());
    EXPECT_EQ(g_ambient, (std::vector<int32_t>{22}));
    tick();
    tick();
    EXPECT_EQ(g_soundsAt, (std::vector<std::vector<int32_t>>{{88, 101, 102, 3}}));
    EXPECT_EQ(arts(), (std::vector<int32_t>{ONE}));
}

// ---- animated art in the world ----

TEST_F(Effects, AnimatedArtTicks) {
    animCrap::Entry* e = animCrap::GetEntry(WHIRL);
    e->offsets[0] = 10;
    e->offsets[1] = 11;
    e->offsets[2] = 12;
    world.tiles.item(WHIRL).flags = TileFlag::ANIMATED;
    world.reload();
    world.makePlayer(100, 100, 0); // without a player every object counts as hidden
    CDynamicObj* a = world.item(0x40000800, WHIRL, 101, 100);
    CDynamicObj* b = world.item(0x40000801, WHIRL, 102, 100);
    std::vector<int32_t> seen;
    for (int t = 1; t <= 6; ++t) {
        animCrap::Update();
        seen.push_back(a->graphicIncrement);
        EXPECT_EQ(a->graphicIncrement, b->graphicIncrement) << t; // one shared frame
    }
    // Odd ticks change the frame: 1, 2, 0 of the table.
    EXPECT_EQ(seen, (std::vector<int32_t>{11, 11, 12, 12, 10, 10}));
    EXPECT_EQ(animCrap::GetEntry(16384), nullptr);
    EXPECT_EQ(animCrap::GetEntry(-1), nullptr);
    // A frame count of 0 wraps straight to frame 0.
    e->frameCount = 0;
    e->offsets[0] = 3;
    animCrap::Update();
    animCrap::Update();
    EXPECT_EQ(a->graphicIncrement, 3);
    // A hidden object is skipped.
    a->RemoveFromDrawList();
    e->offsets[0] = 4;
    animCrap::Update();
    animCrap::Update();
    EXPECT_EQ(a->graphicIncrement, 3);
    EXPECT_EQ(b->graphicIncrement, 4);
}

} // namespace

// ---- through a real connection ----

#include "net/CClientSock.h"
#include "net/ShardConnection.h"
#include "support/ShardClient.h"

namespace {

class EffectsOnTheWire : public Effects {
protected:
    kvtest::TestShard shard;
    CClientSock* sock = nullptr;
    void SetUp() override {
        Effects::SetUp();
        sock = kvtest::connectClient(shard);
        ASSERT_NE(sock, nullptr);
        sock->SetGamePhase(true);
        sock->SetLoginKeystreamSuppressed(true);
        shard.setGamePhase(true);
        ServerMessages::Install();
    }
    void TearDown() override {
        kvtest::disconnectClient(shard);
        Effects::TearDown();
    }
    // Sends the message and polls the connection until `done` holds (false after a while).
    template <class Done>
    bool deliver(const kvtest::Bytes& message, Done done) {
        if (!shard.sendMessage(message)) return false;
        for (int i = 0; i < 300; ++i) {
            ShardConnections::PollAll();
            if (done()) return true;
            shard.quietFor(5);
        }
        return false;
    }
};

TEST_F(EffectsOnTheWire, TheFiveMessages) {
    namespace msg = kvtest::shardmsg;
    CMobile* m = world.mobile(0x900, 400, 106, 100);
    CDynamicObj* item = world.item(0x40000901, 3700, 105, 100);
    // 0x6E for an item changes nothing; for the mobile it starts the action.
    ASSERT_TRUE(deliver(msg::mobileAnimation(item->serial, 9, 5, 1, 0, 0, 0), [] { return true; }));
    ASSERT_TRUE(deliver(msg::mobileAnimation(m->serial, 11, 5, 1, 0, 0, 0), [m] { return m->anim.action == 11; }));
    // 0x70 from an item flies from the point, at a mobile it follows the mobile.
    ASSERT_TRUE(deliver(msg::graphicEffect(effect(0, item->serial, m->serial, ARROW, {95, 95, 0}, {}, 0, 0)),
                        [] { return !effects().empty(); }));
    EXPECT_EQ(effects()[0]->targetMobile, m);
    EXPECT_EQ(effects()[0]->drawPart->x, 95);
    // 0x54 plays at its point.
    ASSERT_TRUE(deliver(msg::playSound(1, 50, 103, 104, 2), [] { return !g_soundsAt.empty(); }));
    EXPECT_EQ(g_soundsAt, (std::vector<std::vector<int32_t>>{{50, 103, 104, 2}}));
    // Type 4 makes nothing, and neither does a sequence being recorded until it is closed.
    kvtest::resetGumps();
    ASSERT_TRUE(deliver(msg::graphicEffect(effect(4, m->serial, m->serial, ARROW, {}, {}, 0, 0)), [] { return true; }));
    ASSERT_TRUE(deliver(msg::effectSequence(0), [] { return CSequence::Recording(); }));
    ASSERT_TRUE(deliver(msg::graphicEffect(effect(2, 0, 0, FLAME, HOME, {}, 10, 3)), [] { return true; }));
    shard.quietFor(20);
    ShardConnections::PollAll();
    EXPECT_TRUE(effects().empty());
    ASSERT_TRUE(deliver(msg::effectSequence(1), [] { return !effects().empty(); }));
    EXPECT_EQ(arts(), (std::vector<int32_t>{FLAME}));
}

// A teleport far away clears every cell of the draw lists while a volley flies at a mobile
// nearby: releasing the mobile ends the effects flying at it, whose draw parts lie in the
// mobile's own cell behind it, and the clear goes on without touching them.
TEST_F(EffectsOnTheWire, ATeleportFarAwayWhileAVolleyFliesAtAMobile) {
    namespace msg = kvtest::shardmsg;
    kvtest::restoreProductionWiring(worldHooks); // the game's own forgetting of a mobile
    world.makePlayer(100, 100, 0);
    CObjectManager::SetPlayerSerial(1);
    MapManager::SetCenter(MapCell(100, 100), 0, 0);
    CMobile* m = world.mobile(0x910, 400, 103, 100);
    CDynamicObj* bystander = world.item(0x40000911, 3700, 103, 100, 0);
    // Each flight starts high above the mobile, so that its draw part is listed after it.
    for (int8_t z = 10; z <= 40; z = int8_t(z + 10)) {
        const Effect flight = effect(0, 0, m->serial, ARROW, {103, 100, z}, {}, 1, 0, 33, 0);
        const size_t before = effects().size();
        ASSERT_TRUE(deliver(z % 20 ? msg::graphicEffect(flight) : msg::huedEffect(flight),
                            [before] { return effects().size() == before + 1; }));
    }
    int32_t listedAfter = 0;
    for (CDrawItem* e = m->nextDraw; e; e = e->nextDraw) listedAfter += e->IsMissile();
    ASSERT_EQ(listedAfter, 4);
    const uint32_t mobileSerial = m->serial, itemSerial = bystander->serial;

    msg::PlayerUpdate far;
    far.serial = 1;
    far.x = 1000;
    far.y = 1000;
    ASSERT_TRUE(deliver(msg::playerUpdate(far), [] { return MapManager::GetCenterX() == 1000; }));
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(CObjectManager::FindObject(mobileSerial), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(itemSerial), nullptr);
    EXPECT_EQ(CObjectManager::GetPlayer()->inList, 1);
}

// A hued effect of hue 0 and mode 0 is drawn exactly as the plain one.
TEST_F(EffectsOnTheWire, UnhuedHuedEffectDrawsAsThePlainOne) {
    namespace msg = kvtest::shardmsg;
    // A picture that shows a turn: an arrow along +x.
    std::vector<uint16_t> px(12 * 5, 0);
    for (int x = 0; x < 12; ++x) px[size_t(2 * 12 + x)] = 0x7fff;
    for (int d = 1; d < 3; ++d) px[size_t((2 - d) * 12 + 11 - d)] = px[size_t((2 + d) * 12 + 11 - d)] = 0x7c00;
    art.put(BOLT + 0x4000, kvtest::makeArtImage(12, 5, px));
    ViewOffset = {22 * (100 - 100 + 6144) - 320, 22 * 200 - 240};
    const Effect flight = effect(0, 0, 0, BOLT, HOME, {104, 98, 0}, 0, 0);
    std::vector<std::vector<uint16_t>> frames;
    for (int hued = 0; hued < 2; ++hued) {
        kvtest::resetGumps();
        const kvtest::Bytes message = hued ? msg::huedEffect(flight) : msg::graphicEffect(flight);
        ASSERT_TRUE(deliver(message, [] { return !effects().empty(); }));
        EXPECT_NE(effects()[0]->angle, 0);
        world.fill(0x0421);
        world.drawAll();
        frames.push_back(world.pixels());
    }
    EXPECT_EQ(frames[0], frames[1]);
    size_t drawn = 0;
    for (uint16_t p : frames[0]) drawn += p != 0x0421;
    EXPECT_GT(drawn, 10u);
    ViewOffset = {0, 0};
}

} // namespace
