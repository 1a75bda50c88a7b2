// The placement preview: component lists from multi records and object lists, ghosts made
// at the pointer's cell on the ground of their own cells, removed again, and none once the
// placement is clicked or cancelled.
#include "ObjectWorld.h"

#include "net/ClientMessages.h"
#include "support/datagen/MapFiles.h"
#include "support/datagen/MultiFiles.h"
#include "world/CMultiCompObj.h"
#include "world/MultiPreview.h"

#include "ui/MouseManager.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

using namespace kvtest;

constexpr int32_t BIG = 12;
constexpr int32_t SMALL = 13;

// 100 entries on a 10 x 10 square of cells, every third with flags 0, z all over the place.
std::vector<MultiEntry> bigMulti() {
    // Entry i goes to column i % 10 - 5 and row i / 10 - 5, so both offsets run from -5 to 4 and
    // no two entries share a cell; entry 37 lands at (2, -2).
    std::vector<MultiEntry> e;
    for (int i = 0; i < 100; ++i)
        e.push_back({uint16_t(G::CRATE + i % 4), int16_t(i % 10 - 5), int16_t(i / 10 - 5), int16_t((i * 37) % 90 - 30),
                     uint32_t(i % 3 == 0 ? 0 : 1)});
    return e;
}

// The map and multi files have to be on disk before openData, and the preview is created once the
// data is open. On the way out the ghosts go before Shutdown, and both before the base class is
// torn down, since a derived destructor runs first.
struct PreviewWorld : ObjectWorld {
    PreviewWorld() {
        MapWriter map(8, 3, 0);
        // Heights run from -5 to 19 and change from cell to cell, so a ghost given the wrong
        // cell's ground is noticed: (30, 30) gets 300 % 25 - 5 = -5, (31, 30) gets -2.
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 50; ++x) map.setCell(x, y, 3, int8_t((x * 3 + y * 7) % 25 - 5));
        EXPECT_TRUE(map.write(dir().file("map0.mul")));
        EXPECT_TRUE(writeMultiFiles(dir().path(), {{BIG, bigMulti()}, {SMALL, {{G::WALL, 1, 2, 3, 1}, {G::BAG, 0, 0, 0, 0}}}}));
        openData();
        MultiPreview::Create();
    }
    ~PreviewWorld() {
        MultiPreview::RemoveGhosts();
        MultiPreview::Shutdown();
    }
};

// The ghosts by cell.
std::map<std::pair<int, int>, CMultiCompObj*> ghosts() {
    // Two ghosts in one cell would leave a single map entry, so the size of the map also shows
    // whether each has its own cell.
    std::map<std::pair<int, int>, CMultiCompObj*> out;
    for (CMultiCompObj* g = CObjectManager::ghostList.head; g; g = g->ghostNext) out[{g->x, g->y}] = g;
    return out;
}

int32_t ghostCount() {
    int32_t n = 0;
    for (CMultiCompObj* g = CObjectManager::ghostList.head; g; g = g->ghostNext) ++n;
    return n;
}

TEST(MultiPreview, EveryEntryBecomesAGhostOnTheGroundOfItsCell) {
    PreviewWorld w;
    ASSERT_EQ(MultiPreview::LoadMulti(BIG, 0, 0, 0), 1);
    EXPECT_TRUE(MultiPreview::HasComponentList());
    EXPECT_EQ(MultiPreview::IsPlacing(), 1);
    ASSERT_EQ(MultiPreview::ComponentCount(), 100);
    for (const auto& [cx, cy] : {std::pair{30, 30}, std::pair{22, 35}}) {
        SCOPED_TRACE(cx);
        std::map<std::pair<int, int>, int32_t> ground;
        // The ground is read before any ghost is placed, over the same -5 to 4 offsets the entries
        // cover.
        for (int dy = -5; dy < 5; ++dy)
            for (int dx = -5; dx < 5; ++dx) ground[{cx + dx, cy + dy}] = GetGroundZ(FrameCell(cx + dx, cy + dy));
        // The component list survives RemoveGhosts, so one LoadMulti serves both pointer cells.
        MultiPreview::Place(FrameCell(cx, cy));
        const auto placed = ghosts();
        ASSERT_EQ(ghostCount(), 100);
        ASSERT_EQ(placed.size(), 100u);
        const std::vector<MultiEntry> entries = bigMulti();
        for (const MultiEntry& e : entries) {
            CMultiCompObj* g = placed.at({cx + e.x, cy + e.y});
            EXPECT_EQ(g->graphic, e.graphic);
            // The z of the record plays no part: entry 0 has z -30, yet its ghost stands on the
            // ground of its cell. Entries with flags 0 get a ghost too.
            EXPECT_EQ(g->z, ground.at({cx + e.x, cy + e.y})) << e.x << "," << e.y;
            EXPECT_EQ(g->inList, 1);
            EXPECT_FALSE(g->IsDynamic());
        }
        MultiPreview::RemoveGhosts();
        EXPECT_EQ(CObjectManager::ghostList.head, nullptr);
        EXPECT_EQ(CObjectManager::worldList.head, nullptr);
    }
}

TEST(MultiPreview, NoGhostsOffTheMapAfterTheClickOrACancel) {
    PreviewWorld w;
    ASSERT_EQ(MultiPreview::LoadMulti(SMALL, 0, 0, 0), 1);
    // No land under the pointer: no cell to place them at.
    FrameCell cell;
    EXPECT_FALSE(MouseManager::GetMapPointAt(5, 5, cell));
    MultiPreview::Place(FrameCell(20, 20));
    EXPECT_EQ(ghostCount(), 2);
    MultiPreview::RemoveGhosts();
    // The placing click clears the list: no ghosts in the next frames.
    MultiPreview::Clear();
    // Clear drops the component list and SetPlacing the placing state, so the click needs both
    // calls; SendTargetCancel below does both by itself.
    MultiPreview::SetPlacing(0);
    EXPECT_FALSE(MultiPreview::HasComponentList());
    MultiPreview::Place(FrameCell(20, 20));
    EXPECT_EQ(ghostCount(), 0);
    // Cancelling the target clears it too.
    ASSERT_EQ(MultiPreview::LoadMulti(SMALL, 0, 0, 0), 1);
    SendTargetCancel();
    EXPECT_FALSE(MultiPreview::HasComponentList());
    EXPECT_EQ(MultiPreview::IsPlacing(), 0);
    MultiPreview::Place(FrameCell(20, 20));
    EXPECT_EQ(ghostCount(), 0);
}

TEST(MultiPreview, AMissingRecordKeepsTheOldListAndObjectListsTakeTheirOffsets) {
    PreviewWorld w;
    // The three numbers after the record are an origin taken off the offsets: the wall at (1, 2,
    // 3) becomes (0, 1, 3), and the bag's dx 0 becomes -1.
    ASSERT_EQ(MultiPreview::LoadMulti(SMALL, 1, 1, 0), 1);
    EXPECT_EQ(MultiPreview::LoadMulti(77, 0, 0, 0), 0);
    EXPECT_EQ(MultiPreview::LoadMulti(-3, 0, 0, 0), 0);
    ASSERT_EQ(MultiPreview::ComponentCount(), 2);
    EXPECT_EQ(MultiPreview::Components()[0].dx, 0);
    EXPECT_EQ(MultiPreview::Components()[0].dy, 1);
    EXPECT_EQ(MultiPreview::Components()[0].dz, 3);
    EXPECT_EQ(MultiPreview::Components()[1].dx, -1);

    // Records of five 32-bit values; only their low 16 bits count.
    const MultiPreview::ObjListEntry records[] = {
        {G::BAG, 0x12345, 102, 200, 7}, {0x10000u + G::LOAF, 9, 100, 198, 0}, {G::WALL, 0, 0x10000 + 101, 201, -4}};
    // The origin (100, 200, 2) is subtracted after the cut to 16 bits: 0x10000 + 101 becomes 101
    // and gives dx 1, while z -4 keeps its sign and gives -4 - 2 = -6.
    ASSERT_EQ(MultiPreview::LoadObjList(3, records, 100, 200, 2), 1);
    EXPECT_EQ(MultiPreview::IsPlacing(), 1);
    ASSERT_EQ(MultiPreview::ComponentCount(), 3);
    const MultiPreview::Component* c = MultiPreview::Components();
    EXPECT_EQ(c[0].dx, 2);
    EXPECT_EQ(c[0].dy, 0);
    EXPECT_EQ(c[0].dz, 5);
    EXPECT_EQ(c[0].extra, 0x2345);
    EXPECT_EQ(c[1].art, G::LOAF);
    EXPECT_EQ(c[1].dy, -2);
    EXPECT_EQ(c[2].dx, 1);
    EXPECT_EQ(c[2].dz, -6);
    MultiPreview::Place(FrameCell(30, 30));
    const auto placed = ghosts();
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed.at({32, 30})->graphic, G::BAG);
    EXPECT_EQ(placed.at({30, 28})->graphic, G::LOAF);
    EXPECT_EQ(placed.at({31, 31})->graphic, G::WALL);
    MultiPreview::RemoveGhosts();
    // A negative count: an empty list.
    ASSERT_EQ(MultiPreview::LoadObjList(-5, records, 0, 0, 0), 1);
    // The call still succeeds and replaces the three components loaded before.
    EXPECT_EQ(MultiPreview::ComponentCount(), 0);
}

} // namespace
