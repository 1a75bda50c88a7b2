/*
 * Runs the path search and its two users, the server's pathfinding request and following a mobile,
 * on a small piece of walking ground. Each test builds a PathWorld, which writes and loads the
 * ground, centres the player on it and records the texts shown. Walls placed round a cell make a
 * goal that no path reaches. The searches share global state, namely the node lists, `pathfinding`
 * and the walk state, so PathWorld resets all three on the way in or out, and the tests count live
 * nodes to see that a failed search gives its memory back.
 */
#include "support/HookScope.h"
#include "support/ReportLog.h"
#include "support/WorldScene.h"
#include "support/datagen/WalkingFixture.h"

#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/PathManager.h"
#include "world/TileData.h"
#include "world/Walking.h"
#include "world/WorldHooks.h"

#include "app/ServerMessages.h"
#include "support/MessageDelivery.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::WalkingFixture;

// Global because the hook functions capture nothing; PathWorld empties it for each test.
std::vector<std::string> g_texts;

// The walking ground around the player at its centre; what is said over the player and in
// the system line is recorded.
struct PathWorld : kvtest::WorldScene {
    WalkingFixture fixture;
    kvtest::HookScope<WorldHooks> hookScope{worldHooks};
    kvtest::TestPlayer* player = nullptr;
    uint32_t nextSerial = 0x40001000;

    PathWorld() {
        g_texts.clear();
        worldHooks.makeBark = [](CObj*, const char* text, int32_t, int32_t, CGump*, int32_t, BarkJournal) -> COverheadText* {
            g_texts.push_back(text);
            return nullptr;
        };
        worldHooks.showSystemText = [](int32_t, int32_t, const char* text) { g_texts.push_back(std::string("system: ") + text); };
        worldHooks.hasConnection = [] { return true; };
        // The files have to be on disk before openData and LoadFile read them.
        fixture.write(dir().path());
        openData();
        TileData::LoadFile(dir().file("tiledata.mul").c_str());
        player = makePlayer(WalkingFixture::CX, WalkingFixture::CY, 0);
        player->direction = 2;
        MapManager::SetCenter(MapCell(WalkingFixture::CX, WalkingFixture::CY), 0, 0);
        ResetWalkState();
        PathManager::startup();
        ResetPathfindingRequests();
    }
    ~PathWorld() {
        // The nodes go first, and `pathfinding` is cleared right after, because its start and
        // current pointers lead into them.
        PathManager::FreeLists();
        pathfinding = PathfindingState{};
        ResetWalkState();
        CObjectManager::RemoveAllButPlayer();
    }
    void wall(int32_t x, int32_t y) {
        // Each wall takes a serial of its own, so that none stands in for another in the registry.
        CDynamicObj* o = CObjectManager::MakeObject(nextSerial++, kvtest::WalkGraphic::WALL, 0);
        o->PlaceAt(x, y, 0);
    }
    // Walls on the eight cells around (x, y).
    void ring(int32_t x, int32_t y) {
        // The middle cell stays free, so a search fails because the goal cannot be reached, not
        // because it is blocked.
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (dx || dy) wall(x + dx, y + dy);
    }
};

// FindPath returns the goal node; LinkPathNodes turns that into a list from the start onwards. It
// must run before FreeLists, which frees these nodes.
std::vector<std::pair<int32_t, int32_t>> cells(PathNode* goal) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (PathNode* n = PathManager::LinkPathNodes(goal); n; n = n->next) out.push_back({n->x, n->y});
    return out;
}

TEST(PathSearch, FindsPathsAndNoneToAWalledOffGoal) {
    using F = WalkingFixture;
    // The start already within `range` of the goal is a path of one cell. The walled-off goal is
    // tried with two limits, since the search can end by reaching the limit of 500 or by running
    // out of cells under 100000. Twelve cells with a limit of 5 fails although the way is open.
    struct Case {
        const char* what;
        int32_t sx, sy, gx, gy, gz, limit, range;
        bool found;
        std::vector<std::pair<int32_t, int32_t>> path; // empty: not checked
    } cases[] = {
        {"a start in range is the path", F::CX, F::CY, F::CX + 1, F::CY - 1, 8, 100, 1, true, {{F::CX, F::CY}}},
        {"a straight line", F::CX, F::CY, F::CX + 3, F::CY, 0, 100, 0, true,
         {{F::CX, F::CY}, {F::CX + 1, F::CY}, {F::CX + 2, F::CY}, {F::CX + 3, F::CY}}},
        // The wall at (WALL_X, WALL_Y) blocks the diagonal past its corner.
        {"round a wall corner", F::WALL_X - 1, F::WALL_Y, F::WALL_X, F::WALL_Y + 1, 0, 100, 0, true,
         {{F::WALL_X - 1, F::WALL_Y}, {F::WALL_X - 1, F::WALL_Y + 1}, {F::WALL_X, F::WALL_Y + 1}}},
        {"walled off, within the step limit", F::CX, F::CY, 20, 22, 0, 500, 0, false, {}},
        {"walled off, every reachable cell seen", F::CX, F::CY, 20, 22, 0, 100000, 0, false, {}},
        {"too far for the limit", F::CX, F::CY, F::CX + 12, F::CY, 0, 5, 0, false, {}},
    };
    for (const Case& c : cases) {
        PathWorld w;
        w.ring(20, 22);
        PathNode* goal = PathManager::FindPath(c.sx, c.sy, 0, c.gx, c.gy, c.gz, c.limit, c.range);
        EXPECT_EQ(goal != nullptr, c.found) << c.what;
        if (goal && !c.path.empty()) {
            EXPECT_EQ(cells(goal), c.path) << c.what;
        }
        // Checked before FreeLists below, which would hide nodes left behind by the failed search.
        if (!goal) {
            EXPECT_EQ(PathManager::LiveNodes(), 0) << c.what;
        }
        PathManager::FreeLists();
        EXPECT_EQ(PathManager::LiveNodes(), 0) << c.what;
    }
}

TEST(PathSearch, AFailedAllocationEndsTheSearchAndFreesItsNodes) {
    PathWorld w;
    kvtest::ReportLog log;
    // The goal is walled off, so the search keeps spreading and is sure to need more than 20
    // nodes.
    PathManager::FailAllocationsAfter(20);
    EXPECT_EQ(PathManager::FindPath(WalkingFixture::CX, WalkingFixture::CY, 0, 20, 22, 0, 500, 0), nullptr);
    // The switch is global; -1 turns it off for later searches.
    PathManager::FailAllocationsAfter(-1);
    EXPECT_EQ(PathManager::LiveNodes(), 0);
    ASSERT_EQ(log.boxes().size(), 1u);
    EXPECT_EQ(log.boxes()[0].caption, "Oops.");
    EXPECT_EQ(log.boxes()[0].text, "Failed to calloc memory.");
}

// Requests are counted and only the nineteenth is served, so 18 calls leave no path and no text.
TEST(ServerPathfinding, OneRequestIn19IsServedFromWhereTheQueuedStepsLead) {
    PathWorld w;
    for (int i = 0; i < 18; ++i) StartPathfinding(WalkingFixture::CX + 4, WalkingFixture::CY, 0);
    EXPECT_FALSE(pathfinding.active);
    EXPECT_TRUE(g_texts.empty());
    // One step east, sent and not confirmed: the search starts from the cell east of the centre.
    ASSERT_TRUE(SendWalkRequest(3, 0, 1));
    StartPathfinding(WalkingFixture::CX + 4, WalkingFixture::CY, 0);
    ASSERT_TRUE(pathfinding.active);
    EXPECT_EQ(pathfinding.start->x, WalkingFixture::CX + 1);
    EXPECT_EQ(pathfinding.current, pathfinding.start);
    EXPECT_EQ(pathfinding.targetX, WalkingFixture::CX + 1);
    EXPECT_EQ(pathfinding.facing, 2);
    int32_t steps = 0;
    for (PathNode* n = pathfinding.start; n->next; n = n->next) ++steps;
    // The centre is x 32, so the search starts at 33 and may stop at 35, next to the target at 36.
    EXPECT_EQ(steps, 2); // to within one cell of the target
    EXPECT_EQ(g_texts, (std::vector<std::string>{"36 32 0", "Pathfinding to 36, 32, 0."}));
    // The counter starts again: the next 18 are ignored.
    StartPathfinding(WalkingFixture::CX, WalkingFixture::CY + 4, 0);
    EXPECT_EQ(g_texts.size(), 2u);
}

TEST(ServerPathfinding, AnUnreachableTargetLeavesNoPathAndNoNodes) {
    PathWorld w;
    w.ring(20, 22);
    for (int i = 0; i < 19; ++i) StartPathfinding(20, 22, 0);
    EXPECT_FALSE(pathfinding.active);
    EXPECT_EQ(PathManager::LiveNodes(), 0);
    // The coordinates are shown once, for the nineteenth request; the "Pathfinding to" line is
    // missing because no path was found.
    EXPECT_EQ(g_texts, std::vector<std::string>{"20 22 0"});
}

TEST(Following, AFarMobileGetsAPathAndAWalledOffOneAMessage) {
    PathWorld w;
    w.ring(20, 22);
    w.player->followFlag = 1;
    w.player->followSerial = 0x55;
    CMobile* m = new CMobile(0x55, 400, 0);
    m->PlaceAt(WalkingFixture::CX + 2, WalkingFixture::CY, 0);
    EXPECT_TRUE(FollowMobileStep(m)); // within 3 cells: nothing
    EXPECT_FALSE(pathfinding.active);
    m->PlaceAt(WalkingFixture::CX + 6, WalkingFixture::CY + 2, 0);
    EXPECT_TRUE(FollowMobileStep(m));
    EXPECT_TRUE(pathfinding.active);
    EXPECT_EQ(pathfinding.start->x, WalkingFixture::CX);
    // The path from the step before is still active here, so this also checks that a failed search
    // drops the old path and its nodes.
    m->PlaceAt(20, 22, 0);
    EXPECT_FALSE(FollowMobileStep(m));
    EXPECT_FALSE(pathfinding.active);
    EXPECT_EQ(PathManager::LiveNodes(), 0);
    EXPECT_EQ(g_texts, std::vector<std::string>{"system: Can't get there (follow)"});
}

// The server has the player follow a mobile (0x15) that then moves where no path leads: the
// player is told once, and following ends, so that the mobile's next move neither searches
// again nor says it again, and steps are walked at once again.
TEST(Following, AFailedSearchEndsFollowing) {
    PathWorld w;
    w.ring(20, 22);
    ServerMessages::Install();
    namespace sm = kvtest::shardmsg;
    sm::Mobile m;
    m.serial = 0x55;
    m.x = WalkingFixture::CX + 2;
    m.y = WalkingFixture::CY;
    kvtest::deliverToHandler(sm::incomingMobile(m, {}));
    ASSERT_NE(CObjectManager::FindObject(0x55), nullptr);
    kvtest::deliverToHandler(sm::follow(CObjectManager::PlayerSerial(), 0x55));
    ASSERT_EQ(w.player->followFlag, 1);
    ASSERT_TRUE(GetWalkState().followMode);
    // Leaves only what the moves below say, not texts from arriving or from the start of
    // following.
    g_texts.clear();
    m.x = 20;
    m.y = 22;
    // The directions differ so that the second message is a new move and not a repeat of the
    // first; the text must still appear only once.
    for (uint8_t direction : {uint8_t(2), uint8_t(3)}) {
        m.direction = direction;
        kvtest::deliverToHandler(sm::mobileMoving(m));
    }
    EXPECT_EQ(g_texts, std::vector<std::string>{"system: Can't get there (follow)"});
    EXPECT_EQ(w.player->followFlag, 0);
    EXPECT_FALSE(GetWalkState().followMode);
    EXPECT_FALSE(pathfinding.active);
    EXPECT_EQ(PathManager::LiveNodes(), 0);
}

} // namespace
