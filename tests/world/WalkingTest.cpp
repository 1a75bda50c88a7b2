#include "support/HookScope.h"
#include "support/ui/TestGumps.h"
#include "support/ReportLog.h"
#include "support/WorldScene.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/WalkingFixture.h"

#include "core/AppState.h"
#include "core/Settings.h"
#include "ingame/CMapGump.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/PathManager.h"
#include "platform/Window.h"
#include "render/FontManager.h"
#include "support/datagen/FontFiles.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "platform/System.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/StepHeights.h"
#include "world/StepTest.h"
#include "world/TileData.h"
#include "world/Walking.h"
#include "world/Movement.h"
#include "world/PlayerView.h"
#include "net/WalkMessages.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/PlacementMessages.h"
#include "support/MessageDelivery.h"
#include "app/ServerMessages.h"
#include "platform/Clock.h"
#include "world/WorldHooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using kvtest::WalkingFixture;
namespace WG = kvtest::WalkGraphic;

struct SentStep {
    uint8_t direction, sequence;
    uint32_t key;
};

std::vector<SentStep> g_sent;
int g_resyncs = 0;
int g_facet = 0;
bool g_nearCenter = true;

// The walking ground loaded around the player at (32, 32, 0), facing north, with a
// connection whose walk messages are recorded.
struct WalkWorld : kvtest::WorldScene {
    WalkingFixture fixture;
    kvtest::HookScope<WorldHooks> hookScope{worldHooks};
    kvtest::TestPlayer* player = nullptr;

    explicit WalkWorld(const std::vector<std::pair<int, std::pair<int8_t, int8_t>>>& animInfo = {}) {
        g_sent.clear();
        g_resyncs = 0;
        g_facet = 0;
        g_nearCenter = true;
        worldHooks.hasConnection = [] { return true; };
        worldHooks.sendWalkRequest = [](uint8_t d, uint8_t s, uint32_t k) { g_sent.push_back({d, s, k}); };
        worldHooks.sendWalkResync = [] { ++g_resyncs; };
        worldHooks.mapFacet = [] { return int32_t(g_facet); };
        worldHooks.cursorNearCenter = [] { return g_nearCenter; };
        fixture.write(dir().path());
        kvtest::WriteFileBytes(dir().file("animinfo.mul"), toString(kvtest::makeAnimInfo(animInfo)));
        openData();
        GraphicManager::startup();
        TileData::LoadFile(dir().file("tiledata.mul").c_str());
        player = makePlayer(WalkingFixture::CX, WalkingFixture::CY, 0);
        player->direction = 0;
        player->stamina = 5;
        player->maxStamina = 10;
        MapManager::SetCenter(MapCell(WalkingFixture::CX, WalkingFixture::CY), 0, 0);
        ResetWalkState();
        ClearWalkResyncSent();
    }
    ~WalkWorld() {
        ResetWalkState();
        CObjectManager::RemoveAllButPlayer();
    }
    static std::string toString(const kvtest::Bytes& b) { return std::string(b.begin(), b.end()); }

    // The centre and the player at a cell.
    void place(int32_t x, int32_t y, int32_t z) {
        player->RemoveFromDrawList();
        player->x = int16_t(x);
        player->y = int16_t(y);
        player->z = int16_t(z);
        player->AddToDrawList();
        MapManager::SetCenter(MapCell(x, y), z, 0);
    }
    // Walks world ticks until the queue has been walked (at most `limit`); the ticks used.
    int walkAll(int limit = 64) {
        int ticks = 0;
        while (GetWalkState().position < GetWalkState().length && ticks < limit) {
            UpdateWalking();
            ++ticks;
        }
        return ticks;
    }
};

// ---- the step test --------------------------------------------------------------------

TEST(StepTest, DecidesEachKindOfCellOfTheWalkingGround) {
    using F = WalkingFixture;
    struct Case {
        const char* what;
        int32_t x, y, z, direction; // the target cell, the height and direction coming in
        int32_t body;
        bool movableItem; // a movable wall-like item stands on the target
        bool possible;
        int32_t newZ;
    } cases[] = {
        {"flat land", F::CX + 1, F::CY, 0, 2, 400, false, true, 0},
        {"a wall", F::WALL_X, F::WALL_Y, 0, 4, 400, false, false, 0},
        {"a table from the land", F::TABLE_X, F::TABLE_Y, 0, 6, 400, false, false, 0},
        {"a table from a table", F::TABLE_X - 1, F::TABLE_Y, 6, 6, 400, false, true, 6},
        {"stairs from their bottom", F::STAIRS_X, F::STAIRS_Y, 0, 0, 400, false, true, 5},
        {"impassable land", F::ROCK_X, F::ROCK_Y, 0, 2, 400, false, false, 0},
        {"the void", F::VOID_X, F::VOID_Y, 0, 6, 400, false, false, 0},
        {"a post, walking", F::POST_X, F::POST_Y, 0, 2, 400, false, false, 0},
        {"a post, as a ghost", F::POST_X, F::POST_Y, 0, 2, 402, false, true, 0},
        {"a movable item, walking", F::CX - 2, F::CY + 2, 0, 4, 400, true, false, 0},
        {"a movable item, as a ghost", F::CX - 2, F::CY + 2, 0, 4, 403, true, true, 0},
        {"under a floor 22 up", F::LEDGE22_X, F::LEDGE22_Y, 0, 2, 400, false, true, 0},
        {"down from a ledge of 22", F::LEDGE22_X + 1, F::LEDGE22_Y, 22, 2, 400, false, true, 0},
    };
    for (const Case& c : cases) {
        WalkWorld w;
        w.player->graphic = uint16_t(c.body);
        if (c.movableItem) {
            CDynamicObj* o = CObjectManager::MakeObject(0x40000100, WG::WALL, 0);
            o->statusFlags = 0x20; // movable
            o->PlaceAt(c.x, c.y, 0);
        }
        // The player stands where the step comes from.
        int32_t z = -1;
        EXPECT_EQ(TestStep(c.x, c.y, c.z, c.direction, z), c.possible) << c.what;
        if (c.possible) {
            EXPECT_EQ(z, c.newZ) << c.what;
        }
    }
}

TEST(StepTest, AMobileBlocksOnlyOnTheFirstFacetWhileThePlayerIsTired) {
    struct Case {
        const char* what;
        int32_t facet, body, stamina;
        int32_t mobileBody;
        bool possible;
    } cases[] = {
        {"tired, facet 0", 0, 400, 5, 400, false},
        {"rested", 0, 400, 10, 400, true},
        {"another facet", 1, 400, 5, 400, true},
        {"as a ghost", 0, 402, 5, 400, true},
        {"a ghost mobile", 0, 400, 5, 402, true},
    };
    for (const Case& c : cases) {
        WalkWorld w;
        g_facet = c.facet;
        w.player->graphic = uint16_t(c.body);
        w.player->stamina = c.stamina;
        CMobile* m = new CMobile(0x777, c.mobileBody, 0);
        m->PlaceAt(WalkingFixture::CX + 1, WalkingFixture::CY, 0);
        int32_t z = 0;
        EXPECT_EQ(TestStep(WalkingFixture::CX + 1, WalkingFixture::CY, 0, 2, z), c.possible) << c.what;
    }
}

TEST(StepTest, ManyMobilesInOneCellStayWithinTheList) {
    WalkWorld w;
    for (int i = 0; i < 300; ++i) {
        CMobile* m = new CMobile(0x1000 + uint32_t(i), 400, 0);
        m->PlaceAt(WalkingFixture::CX + 1, WalkingFixture::CY, int32_t(i % 100) - 50);
    }
    StepSurface list[StepTest::MAX_SURFACES];
    const int32_t n = StepTest::CollectSurfaces(list, WalkingFixture::CX + 1, WalkingFixture::CY, 0);
    EXPECT_LE(n, StepTest::MAX_SURFACES - 1);
    int32_t z = 0;
    EXPECT_FALSE(TestStep(WalkingFixture::CX + 1, WalkingFixture::CY, 0, 2, z));
}

TEST(ResolveStep, DiagonalsTurnAsideFromBlockedNeighbours) {
    using F = WalkingFixture;
    // From (x, y) facing `direction` already: the step asked for, and what is sent.
    struct Case {
        const char* what;
        int32_t x, y, direction;
        bool result;
        int32_t resolved;
    } cases[] = {
        {"a free diagonal", F::CX, F::CY, 3, true, 3},
        // The wall lies south of (WALL_X, WALL_Y - 1): south-east's clockwise neighbour.
        {"clockwise neighbour blocked", F::WALL_X, F::WALL_Y - 1, 3, true, 2},
        // South-west: the wall south is its counter-clockwise neighbour.
        {"counter-clockwise neighbour blocked", F::WALL_X, F::WALL_Y - 1, 5, true, 6},
        // North-east onto the rock: both neighbours free, the clockwise one is taken.
        {"the diagonal blocked", F::ROCK_X - 1, F::ROCK_Y + 1, 1, true, 2},
    };
    for (const Case& c : cases) {
        WalkWorld w;
        w.place(c.x, c.y, 0);
        w.player->direction = uint8_t(c.direction);
        int32_t d = c.direction, z = 99;
        EXPECT_EQ(ResolveStep(d, z, 1), c.result) << c.what;
        EXPECT_EQ(d, c.resolved) << c.what;
    }
}

TEST(ResolveStep, BothNeighboursBlockedOnlyTurns) {
    WalkWorld w;
    // A dynamic wall east and south of the centre: south-east is walled off.
    for (auto [x, y] : {std::pair{WalkingFixture::CX + 1, WalkingFixture::CY}, {WalkingFixture::CX, WalkingFixture::CY + 1}}) {
        CDynamicObj* o = CObjectManager::MakeObject(0x40000200 + uint32_t(x * 64 + y), WG::WALL, 0);
        o->PlaceAt(x, y, 0);
    }
    int32_t d = 3, z = 0;
    w.player->direction = 3;
    EXPECT_FALSE(ResolveStep(d, z, 1)); // facing it already: nothing to send
    w.player->direction = 0;
    d = 3;
    EXPECT_TRUE(ResolveStep(d, z, 1)); // a turn
    EXPECT_EQ(d, 3);
}

TEST(ResolveStep, TargetsWrapAtTheMapsWesternEdge) {
    WalkWorld w;
    // At x 0 the step west goes to x 5119, which this 64-cell map has no record of: its land
    // reads as empty land (graphic 0) at 0; the player stands at the wrapped cell.
    w.place(0, WalkingFixture::CY, 0);
    w.player->direction = 6;
    int32_t d = 6, z = 5;
    EXPECT_TRUE(ResolveStep(d, z, 1));
    EXPECT_EQ(z, 0);
    int32_t tx = 0, ty = 0, tz = 0;
    SendWalkRequest(7, 0, 1);
    w.walkAll();
    WalkTargetPosition(tx, ty, tz);
    EXPECT_EQ(tx, -1); // the centre moves only with the confirmation
    HandleWalkAck(g_sent.back().sequence);
    EXPECT_EQ(MapManager::GetCenterX(), 5119);
}

// ---- heights -----------------------------------------------------------------------------

TEST(GetZVal, InterpolatesFromTheCentreToTheEdge) {
    kvtest::ReportLog log;
    struct Case {
        int8_t c[4];
        int32_t offset, direction, expected;
    } cases[] = {
        {{3, 3, 3, 3}, 0, 2, 3}, {{3, 3, 3, 3}, 1, 5, 3}, {{3, 3, 3, 3}, 2, 7, 3},
        {{0, 4, 8, 4}, 0, 2, 4}, {{0, 4, 8, 4}, 1, 2, 5}, {{0, 4, 8, 4}, 2, 2, 6},
        {{0, 4, 8, 4}, 2, 1, 4}, {{0, 4, 8, 4}, 2, 3, 8}, {{0, 4, 8, 4}, 2, 0, 2}, {{0, 4, 8, 4}, 2, 7, 0},
        {{-8, 4, 8, 4}, 2, 6, -2}, // arithmetic shifts: (4 + -8) >> 1
    };
    for (const Case& c : cases) {
        const bool split02 = std::abs(c.c[0] - c.c[2]) <= std::abs(c.c[1] - c.c[3]);
        EXPECT_EQ(GetZVal(c.c, split02, c.offset, c.direction), c.expected) << c.offset << " " << c.direction;
    }
    EXPECT_TRUE(log.boxes().empty());
    const int8_t slope[4] = {0, 4, 8, 4};
    EXPECT_EQ(GetZVal(slope, false, 3, 2), 4);
    EXPECT_EQ(GetZVal(slope, false, 3, 2), 4);
    EXPECT_EQ(GetZVal(slope, false, 1, 8), 4);
    EXPECT_EQ(GetZVal(slope, false, 1, 8), 4);
    // The offset box only the first time in the process, the direction box each time.
    int offsets = 0, directions = 0;
    for (const auto& b : log.boxes()) {
        if (b.caption != "Bugger") continue;
        offsets += b.text == "Someone tried to call GetZVal with theOffset not between 0 and 2";
        directions += b.text == "Someone tried to call GetZVal with theDir not between 0 and 7";
    }
    EXPECT_LE(offsets, 1);
    EXPECT_EQ(directions, 2);
}

TEST(StairsZ, FollowsTheOrientationAndTheStepFraction) {
    struct Case {
        uint32_t orientation;
        int32_t facing, o, expected;
    } cases[] = {
        {0, 0, 1, 8},          {0, 0, 2, 10},         {0, 0, 0, 5},          {0, 1, 1, 8},         {0, 7, 2, 10},
        {0, 2, 1, 5},          {0, 6, 2, 5},          {0, 4, 1, 2},          {0, 4, 2, 0},         {0, 3, 3, 5},
        {0x40000000u, 2, 2, 10}, {0x40000000u, 0, 2, 5}, {0x80000000u, 6, 1, 8}, {0xC0000000u, 4, 2, 10},
        {0xC0000000u, 0, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StairsZ(0, 10, 0x200 | 0x400 | c.orientation, c.facing, c.o), c.expected)
            << std::hex << c.orientation << std::dec << " " << c.facing << " " << c.o;
}

TEST(FallZ, FallsAfterTwoTicksAndLandsWhenTheStepIsShort) {
    const int32_t expected[8] = {20, 20, 20, 17, 14, 10, 7, 4};
    for (int32_t t = 0; t < 8; ++t) EXPECT_EQ(FallZ(20, 0, t, 8), expected[t]) << t;
    for (int32_t n : {2, 1, 0, -3}) EXPECT_EQ(FallZ(20, 0, 2, n), 0) << n;
}

TEST(StepHeights, AMobilesHighStepFallsToItsCell) {
    WalkWorld w({{401, {2, 1}}});
    CMobile* m = new CMobile(0x900, 400, 0);
    m->PlaceAt(WalkingFixture::CX + 2, WalkingFixture::CY + 6, 0);
    m->previousX = int16_t(m->x - 1);
    m->previousY = m->y;
    m->previousZ = 33;
    m->direction = 2;
    m->highStep = 1;
    m->highStepDrop = 33;
    // 4 + 2 * 3 = 10 frames. The first half stands on the previous cell (no ground at 33
    // there: its z); the second half falls over the cell's land from the third frame on.
    struct Case {
        int32_t framesLeft, expected;
    } cases[] = {{9, 33}, {6, 33}, {5, 33 - 12}, {4, 33 - 16}, {1, 33 - 28}, {0, 0}};
    for (const Case& c : cases) {
        m->stepFramesLeft = c.framesLeft;
        EXPECT_EQ(m->UpdateStepPosition(), c.expected) << c.framesLeft;
    }
    // A high step of two frames lands at its end without dividing by zero.
    m->graphic = 401;
    m->highStepDrop = 5;
    m->stepFramesLeft = 0;
    EXPECT_EQ(m->UpdateStepPosition(), 0);
}

TEST(StepHeights, ThePlayersDrawnHeightFollowsTheSlopeAndPlacesTheView) {
    WalkWorld w;
    // Onto the slope's cell from its west: the player climbs toward corners 1 and 2.
    const int32_t x = WalkingFixture::SLOPE_X, y = WalkingFixture::SLOPE_Y;
    w.place(x - 1, y, 0);
    w.player->direction = 2;
    int32_t newZ = -1;
    ASSERT_TRUE(TestStep(x, y, 0, 2, newZ));
    ASSERT_TRUE(SendWalkRequest(3, 0, 1));
    std::vector<int32_t> heights;
    while (GetWalkState().position < GetWalkState().length) {
        UpdateWalking();
        heights.push_back(w.player->drawnHeight);
        const ViewOffsetXY v = ViewOffset;
        const int32_t hw = GraphicManager::getGameplayWindowPixelHalfWidth();
        const int32_t hh = GraphicManager::getGameplayWindowPixelHalfHeight();
        EXPECT_EQ(v.x, (w.player->x - w.player->y + 6144) * 22 - (hw - 1) + GetWalkState().pixelX);
        EXPECT_EQ(v.y, (w.player->x + w.player->y) * 22 - 4 * w.player->drawnHeight - (hh - 23) + GetWalkState().pixelY);
    }
    // Four ticks: toward the own cell's east edge (corners 0, 0, 4, 0: centre 0, edge 2),
    // then from the slope's west edge (2) toward its centre (4), then standing on it.
    EXPECT_EQ(newZ, 4);
    EXPECT_EQ(heights, (std::vector<int32_t>{1, 2, 3, 4}));
}

// A body whose walking value is 6 or more takes more step frames than the land heights have
// fractions: the heights stay on the slope, rising from one cell to the next, and no error box
// stops the game. The player walks onto the slope from its west with a walking value of 8,
// and so does a mobile, moved by the server's messages.
TEST(StepHeights, ALongStepStaysOnTheLandWithoutAnErrorBox) {
    WalkWorld w({{400, {8, 4}}});
    kvtest::ReportLog log;
    const int32_t x = WalkingFixture::SLOPE_X, y = WalkingFixture::SLOPE_Y;
    w.place(x - 1, y, 0);
    w.player->direction = 2;
    ASSERT_TRUE(SendWalkRequest(3, 0, 1));
    std::vector<int32_t> heights;
    while (GetWalkState().position < GetWalkState().length) {
        UpdateWalking();
        heights.push_back(w.player->drawnHeight);
    }
    // Toward the own cell's east edge (centre 0, edge 2), then from the slope's west edge (2)
    // to its centre (4), where it stays for the rest of the step.
    EXPECT_EQ(heights, (std::vector<int32_t>{1, 2, 3, 4, 4, 4, 4, 4}));

    w.place(WalkingFixture::CX, WalkingFixture::CY, 0);
    CObjectManager::HandleMove(0x900, 400, 0, 0, MapCell(x - 1, y), 0, 2, 0, 0);
    auto* m = static_cast<CMobile*>(CObjectManager::FindObject(0x900));
    ASSERT_NE(m, nullptr);
    CObjectManager::HandleMove(0x900, 400, 0, 0, MapCell(x, y), 4, 2, 0, 0);
    heights.clear();
    for (int i = 0; i < 8; ++i) {
        CObjectManager::UpdateMovement();
        heights.push_back(m->drawnHeight);
    }
    EXPECT_EQ(m->GetFramesPerCell(), 8);
    EXPECT_EQ(m->x, x);
    // Seven frames left: the first half climbs to the previous cell's east edge and holds
    // there, the second half holds at the slope's west edge and then climbs to its centre.
    EXPECT_EQ(heights, (std::vector<int32_t>{1, 2, 2, 2, 2, 2, 3, 4}));
    EXPECT_TRUE(log.boxes().empty()) << log.boxes()[0].text;
}

// ---- the queue ---------------------------------------------------------------------------

TEST(WalkQueue, HoldsFourStepsAndNumbersThemInOrder) {
    WalkWorld w;
    for (int i = 0; i < 5; ++i) SendWalkRequest(3, 0, 1);
    ASSERT_EQ(g_sent.size(), 4u);
    for (uint8_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_sent[i].sequence, i);
        EXPECT_EQ(g_sent[i].direction, 2);
    }
    EXPECT_EQ(GetWalkState().unconfirmed, 4);
    // The first only turns the player; the centre moves with the three moves' confirmations.
    for (const SentStep& s : g_sent) HandleWalkAck(s.sequence);
    EXPECT_EQ(MapManager::GetCenterX(), WalkingFixture::CX + 3);
    EXPECT_EQ(GetWalkState().unconfirmed, 0);
    EXPECT_EQ(g_resyncs, 0);
    w.walkAll();
    EXPECT_EQ(GetWalkState().length, 0);
    EXPECT_EQ(w.player->x, WalkingFixture::CX + 3);
    EXPECT_EQ(w.player->direction, 2);
}

TEST(WalkQueue, SequencesStartAtZeroAfterARefusalAndWrapPastZero) {
    WalkWorld w;
    SendWalkRequest(3, 0, 1);
    SendWalkRequest(3, 0, 1);
    HandleWalkDeny(1, 50, 20, 0);
    EXPECT_EQ(MapManager::GetCenterX(), 50);
    EXPECT_EQ(w.player->x, 50);
    EXPECT_EQ(w.player->y, 20);
    EXPECT_EQ(GetWalkState().length, 0);
    g_sent.clear();
    // Turns only (east, west, east, ...): each is walked in one tick.
    for (int i = 0; i < 258; ++i) {
        ASSERT_TRUE(SendWalkRequest(i % 2 ? 7 : 3, 0, 1)) << i;
        HandleWalkAck(g_sent.back().sequence);
        UpdateWalking();
    }
    ASSERT_EQ(g_sent.size(), 258u);
    EXPECT_EQ(g_sent[0].sequence, 0);
    EXPECT_EQ(g_sent[255].sequence, 255);
    EXPECT_EQ(g_sent[256].sequence, 1);
    EXPECT_EQ(g_sent[257].sequence, 2);
    EXPECT_EQ(g_resyncs, 0);
}

TEST(WalkQueue, ConfirmationsOfWalkedAndUnwalkedSteps) {
    struct Case {
        const char* what;
        bool walkSecond;       // both steps walked before any confirmation
        bool secondFirst;      // the later step confirmed first
        int32_t lengthAfterOne; // queue length after the first confirmation
        int resyncs;
    } cases[] = {
        {"the walked one first", false, false, 1, 0},
        {"the unwalked one first", false, true, 2, 0},
        {"a later walked step before an earlier one", true, true, 0, 1},
    };
    for (const Case& c : cases) {
        WalkWorld w;
        w.player->direction = 2;
        SendWalkRequest(3, 0, 1);
        w.walkAll();
        SendWalkRequest(3, 0, 1);
        if (c.walkSecond) w.walkAll();
        ASSERT_EQ(GetWalkState().length, 2) << c.what;
        HandleWalkAck(g_sent[c.secondFirst ? 1 : 0].sequence);
        EXPECT_EQ(GetWalkState().length, c.lengthAfterOne) << c.what;
        EXPECT_EQ(g_resyncs, c.resyncs) << c.what;
    }
}

TEST(WalkQueue, WhileFollowingAStepIsWalkedOnlyAfterItsConfirmation) {
    WalkWorld w;
    w.player->direction = 2;
    SetWalkFollowMode(true);
    SendWalkRequest(3, 0, 1);
    for (int i = 0; i < 20; ++i) UpdateWalking();
    EXPECT_EQ(GetWalkState().position, 0) << "not walked before the server confirmed it";
    EXPECT_EQ(w.player->x, WalkingFixture::CX);
    HandleWalkAck(g_sent.back().sequence);
    w.walkAll();
    EXPECT_EQ(w.player->x, WalkingFixture::CX + 1);
    // Without following, the next step is walked at once.
    SetWalkFollowMode(false);
    SendWalkRequest(3, 0, 1);
    w.walkAll();
    EXPECT_EQ(w.player->x, WalkingFixture::CX + 2);
    EXPECT_EQ(GetWalkState().unconfirmed, 1);
}

TEST(WalkQueue, TheViewsMoveIsReportedWithThePicture) {
    WalkWorld w;
    static int32_t s_dx = 0, s_dy = 0;
    s_dx = s_dy = 0;
    worldHooks.viewMoved = [](int32_t dx, int32_t dy) { s_dx += dx, s_dy += dy; };
    w.player->direction = 2;
    const ViewOffsetXY start = ViewOffset;
    SendWalkRequest(3, 0, 1);
    HandleWalkAck(g_sent.back().sequence);
    w.walkAll();
    EXPECT_NE(ViewOffset.x, start.x);
    EXPECT_EQ(s_dx, ViewOffset.x - start.x);
    EXPECT_EQ(s_dy, ViewOffset.y - start.y);
}

TEST(WalkQueue, ALostStepResynchronisesOnceUntilThePlayerUpdate) {
    WalkWorld w;
    SendWalkRequest(3, 0, 1);
    HandleWalkAck(77);
    EXPECT_EQ(g_resyncs, 1);
    EXPECT_TRUE(GetWalkState().blocked);
    EXPECT_EQ(GetWalkState().length, 0);
    EXPECT_FALSE(SendWalkRequest(3, 0, 1)); // blocked
    HandleWalkAck(78);
    EXPECT_EQ(g_resyncs, 1);
    // The player update unblocks and allows the next request.
    HandleWalkDeny(-1, -1, -1, -1);
    ClearWalkResyncSent();
    EXPECT_FALSE(GetWalkState().blocked);
    EXPECT_TRUE(SendWalkRequest(3, 0, 1));
    EXPECT_EQ(g_sent.back().sequence, 0);
    HandleWalkAck(79);
    EXPECT_EQ(g_resyncs, 2);
}

TEST(WalkQueue, ADesynchronisationMidStepPutsThePlayerBackOnItsCell) {
    kvtest::ReportLog log;
    WalkWorld w;
    // Three ticks into a step from the slope's west onto the slope.
    const int32_t x = WalkingFixture::SLOPE_X, y = WalkingFixture::SLOPE_Y;
    w.place(x - 1, y, 0);
    w.player->direction = 2;
    ASSERT_TRUE(SendWalkRequest(3, 0, 1));
    for (int i = 0; i < 3; ++i) UpdateWalking();
    ASSERT_EQ(GetWalkState().stepTicks, 3);
    ASSERT_NE(GetWalkState().pixelX, 0);
    ASSERT_EQ(w.player->drawnHeight, 3);

    // A confirmation of a step never sent: the step being shown goes with the queue.
    HandleWalkAck(99);
    EXPECT_EQ(g_resyncs, 1);
    EXPECT_EQ(GetWalkState().length, 0);
    EXPECT_EQ(GetWalkState().stepTicks, 0);
    EXPECT_EQ(GetWalkState().pixelX, 0);
    EXPECT_EQ(GetWalkState().pixelY, 0);
    // The drawing and the view see the player standing on its own cell (centre height 0).
    EXPECT_EQ(w.player->stepOffsetX, 0);
    EXPECT_EQ(w.player->stepOffsetY, 0);
    EXPECT_EQ(w.player->playerStepShown, 0);
    EXPECT_EQ(w.player->drawnHeight, 0);
    const ViewOffsetXY standing = PlayerViewOffset(x - 1, y, 0, 0, 0);
    EXPECT_EQ(ViewOffset.x, standing.x);
    EXPECT_EQ(ViewOffset.y, standing.y);
    UpdateWalking();
    EXPECT_EQ(w.player->x, x - 1);

    // The server's player update onto the slope places the player at the slope's centre,
    // with no complaint about the step fraction.
    kvtest::shardmsg::PlayerUpdate update;
    update.serial = w.player->serial;
    update.body = w.player->graphic;
    update.x = uint16_t(x);
    update.y = uint16_t(y);
    update.z = 4;
    update.direction = 2;
    const kvtest::Bytes m = kvtest::shardmsg::playerUpdate(update);
    PacketManager::HandlePlayerUpdate(m.data(), int32_t(m.size()));
    EXPECT_EQ(w.player->x, x);
    EXPECT_EQ(w.player->drawnHeight, 4);
    EXPECT_FALSE(GetWalkState().blocked);
    for (const auto& b : log.boxes()) ADD_FAILURE() << b.caption << ": " << b.text;
}

TEST(WalkQueue, RunningFlagsAndTheForcedStep) {
    {
        WalkWorld w;
        const uint8_t saved = AlwaysRun;
        AlwaysRun = 1;
        SendWalkRequest(3, 0, 1);
        AlwaysRun = saved;
        g_nearCenter = false;
        SendWalkRequest(3, -1, 1);
        g_nearCenter = true;
        SendWalkRequest(3, -1, 1);
        ASSERT_EQ(g_sent.size(), 3u);
        EXPECT_EQ(g_sent[0].direction, 0x82);
        EXPECT_EQ(g_sent[1].direction, 0x82);
        EXPECT_EQ(g_sent[2].direction, 0x02);
    }
    {
        WalkWorld w;
        w.player->direction = 2;
        ForceStep(2);
        EXPECT_TRUE(g_sent.empty());
        EXPECT_EQ(GetWalkState().unconfirmed, 0);
        EXPECT_EQ(MapManager::GetCenterX(), WalkingFixture::CX + 1);
        w.walkAll();
        EXPECT_EQ(w.player->x, WalkingFixture::CX + 1);
        EXPECT_EQ(GetWalkState().length, 0);
        // The next request still carries the first sequence number.
        SendWalkRequest(3, 0, 1);
        EXPECT_EQ(g_sent.back().sequence, 0);
    }
}

// The server's forced step (0x97) counts as a walk request for what waits on one: the
// containers out of reach close, and the automatic facing waits its three seconds.
TEST(WalkQueue, AForcedStepClosesFarContainersAndHoldsTheFacing) {
    WalkWorld w;
    ServerMessages::Install();
    plat::setFakeSeconds(true, 7000);
    static int closes;
    closes = 0;
    worldHooks.closeContainersAfterStep = [] { ++closes; };
    w.player->direction = 2;
    kvtest::deliverToHandler(kvtest::shardmsg::forcedStep(2));
    EXPECT_EQ(MapManager::GetCenterX(), WalkingFixture::CX + 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(GetWalkState().lastRequestSecond, 7000u);
    EXPECT_TRUE(g_sent.empty());
    plat::setFakeSeconds(false);
}

TEST(WalkQueue, NothingIsSentWithoutAConnectionOrAPlayer) {
    WalkWorld w;
    worldHooks.hasConnection = [] { return false; };
    EXPECT_FALSE(SendWalkRequest(3, 0, 1));
    EXPECT_EQ(GetWalkState().length, 0);
    worldHooks.hasConnection = [] { return true; };
    CObjectManager::SetPlayer(nullptr);
    EXPECT_FALSE(SendWalkRequest(3, 0, 1));
    UpdateWalking();
    HandleWalkAck(0);
    HandleWalkDeny(0, 10, 10, 0);
    EXPECT_TRUE(g_sent.empty());
    CObjectManager::SetPlayer(w.player);
}

TEST(WalkQueue, StepTicksFollowTheBodysTimingMountAndFall) {
    // Bodies: 400 walks in 4 (run 2), 401 in 1, 410 in 0, 411 in -3 (a bad entry).
    const std::vector<std::pair<int, std::pair<int8_t, int8_t>>> info = {
        {401, {1, 1}}, {410, {0, 0}}, {411, {-3, -3}}};
    struct Case {
        int32_t body;
        bool mounted;
        int32_t ticks;
    } cases[] = {{400, false, 4}, {400, true, 2}, {401, true, 1}, {410, false, 1}, {411, false, 1}, {401, false, 1}};
    for (const Case& c : cases) {
        WalkWorld w(info);
        w.player->graphic = uint16_t(c.body);
        w.player->direction = 2;
        if (c.mounted) {
            CDynamicObj* mount = CObjectManager::MakeObject(0x40000500, 0x3EA2, 0);
            CMobile::Equip(mount, w.player, CMobile::MOUNT_LAYER);
        }
        ASSERT_TRUE(SendWalkRequest(3, 0, 1));
        EXPECT_EQ(w.walkAll(), c.ticks) << c.body << (c.mounted ? " mounted" : "");
        EXPECT_EQ(w.player->x, WalkingFixture::CX + 1);
    }
}

TEST(WalkQueue, AFallOf22OrMoreSaysOuch) {
    struct Case {
        int32_t ledgeX, ledgeY, z;
        bool ouch;
    } cases[] = {{WalkingFixture::LEDGE22_X, WalkingFixture::LEDGE22_Y, 22, true},
                 {WalkingFixture::LEDGE33_X, WalkingFixture::LEDGE33_Y, 33, true}};
    for (const Case& c : cases) {
        WalkWorld w;
        std::vector<int32_t> sounds;
        static std::vector<int32_t>* s_sounds;
        s_sounds = &sounds;
        worldHooks.playSound = [](const WorldSound& s) { s_sounds->push_back(s.id); };
        const uint8_t savedSound = Sound;
        Sound = 1;
        static std::vector<std::string>* s_texts;
        std::vector<std::string> texts;
        s_texts = &texts;
        worldHooks.makeBark = [](CObj*, const char* text, int32_t, int32_t, CGump*, int32_t, BarkJournal) -> COverheadText* {
            s_texts->push_back(text);
            return nullptr;
        };
        w.place(c.ledgeX, c.ledgeY, c.z);
        w.player->direction = 2;
        ASSERT_TRUE(SendWalkRequest(3, 0, 1));
        EXPECT_EQ(GetWalkState().steps[0].highDrop, 1);
        std::vector<int32_t> heights;
        while (GetWalkState().position < GetWalkState().length) {
            UpdateWalking();
            heights.push_back(w.player->drawnHeight);
        }
        Sound = savedSound;
        // Walking 4 ticks plus 2 for every 11 fallen.
        EXPECT_EQ(int32_t(heights.size()), 4 + c.z / 11 * 2);
        EXPECT_EQ(heights.front(), c.z);
        EXPECT_EQ(heights.back(), 0);
        EXPECT_EQ(w.player->z, 0);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_GE(sounds[0], 340);
        EXPECT_LE(sounds[0], 344);
        EXPECT_EQ(texts, std::vector<std::string>{"ouch!"});
    }
}

TEST(WalkQueue, TheNavigationKeysOfTheInputLineWalk) {
    struct Case {
        const char* what;
        uint32_t key;
        bool inWorld;
        const char* typed;
        int32_t handled;
        int sent;            // requests on the wire
        uint8_t direction;   // of the first
    } cases[] = {
        // The keys name screen directions: right is north-east, Home (up-left) west, Page Down
        // (down-right) east.
        {"right", plat::VK_RIGHT, true, "", 1, 1, 1},
        {"home", plat::VK_HOME, true, "", 1, 1, 6},
        {"page down", plat::VK_NEXT, true, "", 1, 1, 2},
        {"a letter", 'A', true, "", 0, 0, 0},
        {"outside the world", plat::VK_UP, false, "", 1, 0, 0},
        {"while a line is typed", plat::VK_UP, true, "hi", 1, 0, 0},
    };
    // The line takes what is typed in a font that has the characters; it is not shown.
    kvtest::HookScope<InputWindowHooks> lineHooks{inputWindowHooks};
    inputWindowHooks.showLine = InputWindowHooks{}.showLine;
    const kvtest::Bytes fonts = kvtest::demoFontsFile().bytes();
    FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
    for (const Case& c : cases) {
        WalkWorld w;
        const bool savedInWorld = AppState::inWorld;
        AppState::inWorld = true;
        CInputWindow line;
        for (const char* t = c.typed; *t; ++t) line.OnChar(uint8_t(*t));
        AppState::inWorld = c.inWorld;
        EXPECT_EQ(line.OnKeyDown(c.key, 0), c.handled) << c.what;
        AppState::inWorld = savedInWorld;
        ASSERT_EQ(int(g_sent.size()), c.sent) << c.what;
        if (c.sent) {
            EXPECT_EQ(g_sent[0].direction, c.direction) << c.what;
        }
    }
    // A held key (the repeat flag) asks for the next step only once the last one was walked.
    WalkWorld w;
    w.player->direction = 2;
    AppState::inWorld = true;
    CInputWindow line;
    line.OnKeyDown(plat::VK_RIGHT, 0);
    line.OnKeyDown(plat::VK_RIGHT, 0x40000000);
    EXPECT_EQ(g_sent.size(), 1u);
    w.walkAll();
    line.OnKeyDown(plat::VK_RIGHT, 0x40000000);
    EXPECT_EQ(g_sent.size(), 2u);
    // Without the flag each press asks at once.
    line.OnKeyDown(plat::VK_RIGHT, 0);
    EXPECT_EQ(g_sent.size(), 3u);
    AppState::inWorld = false;
    FontManager::FreeFonts();
}

TEST(WalkKeys, SlotsFillAndEmptyLowestFirst) {
    CPlayerMobile p(5, 400, 0);
    for (uint32_t k = 1; k <= 6; ++k) p.AddWalkKey(k * 11);
    EXPECT_EQ(p.walkKeys[4], 55u); // the sixth was dropped
    p.SetWalkKey(99, 5);
    p.SetWalkKey(98, -1);
    p.SetWalkKey(7, 2);
    const uint32_t expected[] = {11, 22, 7, 44, 55, 0, 0};
    for (uint32_t e : expected) EXPECT_EQ(p.TakeWalkKey(), e);
    p.SetWalkKey(3, 4);
    p.AddWalkKey(1);
    EXPECT_EQ(p.walkKeys[0], 1u);
}

} // namespace

// ---- the game view's walking ----------------------------------------------------------

namespace {

CDrawItem* g_goal = nullptr;

// The walking ground with the game view over it; the pointer's place decides walking or
// running as the mouse manager reads it.
struct ViewWalk : WalkWorld {
    kvtest::HookScope<MapGumpHooks> mapScope{mapGumpHooks};
    kvtest::HookScope<UiHooks> uiScope{uiHooks};
    CMapGump* view = nullptr;
    CObj goal;
    ViewWalk() {
        kvtest::resetGumps();
        worldHooks.cursorNearCenter = MouseManager::IsCursorNearCenter;
        g_goal = &goal;
        mapGumpHooks.pick = [](int32_t, int32_t, bool) { return g_goal; };
        view = new CMapGump();
        AllowPathfind = 1;
    }
    ~ViewWalk() {
        pathfinding.active = false;
        PathManager::FreeLists();
        kvtest::resetGumps();
        g_goal = nullptr;
    }
    void pointAt(int32_t dx, int32_t dy) {
        MouseManager::SetPosition(GraphicManager::getGameplayWindowPixelWidth() / 2 + dx,
                                  GraphicManager::getGameplayWindowPixelHeight() / 2 + dy);
    }
};

} // namespace

TEST(ViewWalking, TheHeldRightButtonWalksNearTheCentreAndRunsFarFromItOneStepAtATime) {
    ViewWalk w;
    w.player->direction = 2;
    w.pointAt(60, 30); // down-right on the screen (east), inside the ellipse
    w.view->OnRButtonDown(380, 240);
    w.view->OnHoverTick();
    w.view->OnHoverTick();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].direction, 2);
    // The next step goes out only once the last one has been walked.
    w.walkAll();
    w.pointAt(300, 150); // far: running
    w.view->OnHoverTick();
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[1].direction, 0x80 | 2);
    // Released: no more steps.
    w.view->OnRButtonUp(380, 240);
    w.walkAll();
    w.view->OnHoverTick();
    EXPECT_EQ(g_sent.size(), 2u);
}

TEST(ViewWalking, ARightDoubleClickFindsAPathFromWhereTheQueuedStepsLeadAndWalksIt) {
    ViewWalk w;
    w.player->direction = 2;
    // One step east already queued: the path starts one cell east.
    ASSERT_TRUE(SendWalkRequest(3, 0, 1));
    g_sent.clear();
    w.walkAll();
    w.goal.x = WalkingFixture::CX + 3, w.goal.y = WalkingFixture::CY, w.goal.z = 0;
    w.view->OnRButtonDown(10, 10);
    w.view->OnRButtonUp(10, 10);
    w.view->OnRButtonDown(10, 10);
    w.view->OnRButtonUp(10, 10);
    ASSERT_TRUE(pathfinding.active);
    EXPECT_EQ(pathfinding.start->x, WalkingFixture::CX + 1);
    // Each world tick one step: the player faces east already, so every step moves.
    for (int i = 0; i < 8 && pathfinding.active; ++i) {
        CMapGump::StepAlongPath();
        w.walkAll();
    }
    EXPECT_FALSE(pathfinding.active);
    ASSERT_EQ(g_sent.size(), 2u);
    for (const SentStep& s : g_sent) EXPECT_EQ(s.direction & 0x7f, 2);
}

TEST(ViewWalking, APathIsOnlySoughtWhenAllowedAndReportsAnUnreachableGoal) {
    ViewWalk w;
    std::vector<std::string> said;
    static std::vector<std::string>* s_said = nullptr;
    s_said = &said;
    worldHooks.makeBark = [](CObj*, const char* text, int32_t, int32_t, CGump*, int32_t, BarkJournal) -> COverheadText* {
        s_said->push_back(text);
        return nullptr;
    };
    w.goal.x = 4000, w.goal.y = 4000;
    AllowPathfind = 0;
    w.view->PathfindToPoint(10, 10);
    EXPECT_TRUE(said.empty());
    AllowPathfind = 1;
    w.view->PathfindToPoint(10, 10);
    EXPECT_FALSE(pathfinding.active);
    EXPECT_EQ(said, (std::vector<std::string>{"Can't get there"}));
    EXPECT_EQ(PathManager::LiveNodes(), 0);
    // A turn costs a step: facing north, a path east first turns, then walks.
    w.goal.x = WalkingFixture::CX + 1, w.goal.y = WalkingFixture::CY;
    w.view->PathfindToPoint(10, 10);
    ASSERT_TRUE(pathfinding.active);
    CMapGump::StepAlongPath();
    w.walkAll();
    CMapGump::StepAlongPath();
    w.walkAll();
    CMapGump::StepAlongPath();
    EXPECT_FALSE(pathfinding.active);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(w.player->x, WalkingFixture::CX + 1);
    s_said = nullptr;
}
