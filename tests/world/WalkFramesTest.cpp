// The view follows the player's step in the demo town: frames drawn at every tick of a step
// east show the land moving by the step's pixel offset and, once the step is done, by one
// cell. The frames are kept as BMP files in the test's folder (and, when KV_SHOTS names a
// folder, copied there for a person to look at).
#include "support/HookScope.h"
#include "support/WorldScene.h"
#include "support/datagen/DemoMap.h"

#include "core/Settings.h"
#include "render/BackBuffer.h"
#include "render/CircleTrans.h"
#include "render/DrawManager.h"
#include "render/RenderHooks.h"
#include "world/CObjectManager.h"
#include "world/DrawPass.h"
#include "world/CMobile.h"
#include "world/MapManager.h"
#include "world/TileData.h"
#include "world/Walking.h"
#include "world/WorldHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> g_sequences;

struct TownWalk : kvtest::WorldScene {
    kvtest::HookScope<WorldHooks> hookScope{worldHooks};
    kvtest::TestPlayer* player = nullptr;
    TownWalk() {
        g_sequences.clear();
        worldHooks.hasConnection = [] { return true; };
        worldHooks.sendWalkRequest = [](uint8_t, uint8_t s, uint32_t) { g_sequences.push_back(s); };
        kvtest::writeWorldDemoFiles(dir().path());
        openData();
        TileData::LoadFile(dir().file("tiledata.mul").c_str());
        player = makePlayer(64, 64, 0);
        player->direction = 2;
        MapManager::SetCenter(MapCell(64, 64), 0, 0);
        ResetWalkState();
        player->UpdateStepPosition();
    }
    ~TownWalk() { ResetWalkState(); }
    // The whole view drawn afresh, kept under `name`.
    std::vector<uint16_t> frame(const std::string& name) {
        ResetBackBufferStart();
        fill(0);
        drawAll();
        const std::string path = dir().file(name);
        saveBmp(path);
        if (const char* shots = std::getenv("KV_SHOTS"))
            std::filesystem::copy_file(path, std::string(shots) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        return pixels();
    }
};

// How many pixels of the middle of the view moved by (dx, dy) between two frames.
int moved(const std::vector<uint16_t>& before, const std::vector<uint16_t>& after, int w, int dx, int dy) {
    int same = 0;
    for (int y = 140; y < 340; y += 3)
        for (int x = 160; x < 480; x += 3)
            same += before[size_t(y) * w + x] == after[size_t(y - dy) * w + (x - dx)];
    return same;
}

TEST(WalkFrames, AStepEastMovesTheDrawnLandOneCell) {
    TownWalk t;
    const int w = t.width();
    const std::vector<uint16_t> start = t.frame("walk-0.bmp");
    ASSERT_TRUE(SendWalkRequest(3, 0, 1));
    HandleWalkAck(g_sequences.at(0));
    EXPECT_EQ(MapManager::GetCenterX(), 65);
    std::vector<std::vector<uint16_t>> frames;
    for (int tick = 1; GetWalkState().length > 0; ++tick) {
        ASSERT_LT(tick, 10);
        UpdateWalking();
        frames.push_back(t.frame("walk-" + std::to_string(tick) + ".bmp"));
    }
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(t.player->x, 65);
    const int samples = (200 / 3 + 1) * (320 / 3 + 1);
    // Mid-step the land has moved by the step's pixel offset (22 t / 4 each way), at the end
    // by one cell: 22 pixels left and up.
    const int offsets[4] = {5, 11, 16, 22};
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(moved(start, frames[size_t(i)], w, offsets[i], offsets[i]), samples * 9 / 10) << i;
        // (A whole cell maps the land's pattern onto itself: only the part steps differ.)
        if (i < 3) {
            EXPECT_LT(moved(start, frames[size_t(i)], w, 0, 0), samples * 9 / 10) << i;
        }
    }
}

// While the player walks, the view is scrolled and only the uncovered strips and what moved
// are redrawn: after every tick the picture must be the one a full redraw of the same state
// gives, in every direction of step (the diagonals scroll both ways), with an item moving
// beside the player and the ring buffer's start wrapping.
TEST(WalkFrames, EveryScrolledFrameIsTheFullRedrawOfItsState) {
    TownWalk t;
    kvtest::HookScope<RenderHooks> renderScope{renderHooks};
    renderHooks.drawWorld = DrawManager::DrawRect;
    renderHooks.lightPass = [](const Surface&, int32_t, int32_t, bool) {};
    renderHooks.beforeWorldPasses = renderHooks.afterWorldPasses = [] {};
    CDynamicObj* crate = CObjectManager::MakeObject(0x40000500, kvtest::DemoGraphic::ITEM_CRATE, 0);
    crate->PlaceAt(66, 64, 0);
    RedrawAll();
    RenderDirtyAreas();
    std::vector<uint16_t> full(t.pixels().size());
    const Surface fresh = WholeSurface(full.data(), t.width(), t.width(), t.height());
    const int32_t path[] = {2, 2, 3, 3, 4, 5, 6, 6, 7, 7, 0, 1, 2, 1, 0, 7, 6, 5, 4, 3};
    int32_t ticks = 0;
    for (const int32_t d : path) {
        ASSERT_TRUE(SendWalkRequest(d + 1, 0, 1));
        HandleWalkAck(g_sequences.back());
        for (int guard = 0; GetWalkState().length > 0; ++guard) {
            ASSERT_LT(guard, 10);
            UpdateWalking();
            // The crate walks around the player's cell.
            crate->MoveTo(t.player->x + 2 - (ticks / 3) % 5, t.player->y + (ticks % 2), 0);
            RenderDirtyAreas();
            ++ticks;
            std::fill(full.begin(), full.end(), 0);
            DrawManager::DrawRect(fresh, 0, 0);
            const RingView ring = BackBufferRing();
            int32_t differ = 0, firstX = -1, firstY = -1;
            for (int32_t y = 0; y < t.height(); ++y)
                for (int32_t x = 0; x < t.width(); ++x) {
                    const int64_t at = (int64_t(y) * ring.width + x + ring.start) % ring.pixelCount();
                    if (ring.bits[at] == full[size_t(y) * size_t(t.width()) + size_t(x)]) continue;
                    if (differ++ == 0) firstX = x, firstY = y;
                }
            ASSERT_EQ(differ, 0) << "tick " << ticks << " (step " << d << "): first at " << firstX << "," << firstY;
        }
    }
    EXPECT_GT(ticks, 40);
    crate->Release();
}

// Each tick of a step dirties what the player carries that lights, and with the circle of
// transparency on, the circle's box, so that the see-through area follows the player.
TEST(WalkFrames, AStepDirtiesTheCircleOfTransparency) {
    for (const uint8_t circle : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(circle));
        TownWalk t;
        ASSERT_TRUE(t.player->inList);
        UseCircleTrans = circle;
        CircleTrans::Init(t.width(), t.height());
        const ScreenRect box = CircleTrans::Get().box;
        ASSERT_TRUE(SendWalkRequest(3, 0, 1));
        HandleWalkAck(g_sequences.at(0));
        SetFullRedrawPending(false);
        DirtyRectList.count = 0;
        UpdateWalking();
        // The box (moved on with the view's scroll in the same tick) is among the dirty
        // rectangles.
        const int32_t bw = box.right - box.left, bh = box.bottom - box.top;
        bool boxed = false;
        for (int32_t i = 0; i < DirtyRectList.count; ++i) {
            const ScreenRect& r = DirtyRectList.rects[i];
            boxed |= r.right - r.left == bw && r.bottom - r.top == bh && std::abs(r.left - box.left) <= 22 &&
                     std::abs(r.top - box.top) <= 22;
        }
        EXPECT_EQ(boxed, circle != 0);
        UseCircleTrans = 0;
    }
}

} // namespace
