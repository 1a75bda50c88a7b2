// Multis: the component lists read from multi records, placed and moved with their multi,
// replaced, released and kept through a server switch.
#include "ObjectWorld.h"

#include "support/datagen/MultiFiles.h"
#include "world/Movement.h"
#include "world/MultiComponents.h"
#include "world/obj_mem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kvtest;

constexpr int32_t HOUSE = 3;
constexpr int32_t TOWER = 7;
constexpr int32_t ONLY_FIRST = 9;
constexpr int32_t EMPTY = 11;
constexpr int32_t MISSING = 40;
constexpr int32_t PILE = 13; // a component above the multi, in its own cell

const std::vector<MultiEntry> kHouse = {
    {1, 0, 0, 0, 0},      // the multi's own graphic
    {G::WALL, -2, -2, 0, 1}, {G::WALL, 2, -2, 0, 1}, {G::CRATE, 0, 0, 0, 0}, // an entry with flags 0
    {G::WALL, -2, 2, 0, 1},  {G::WALL, 2, 2, 5, 1},  {G::BOARD, 1, 0, 0, 2}, // flags 2: skipped
    {G::LOAF, 0, 3, 20, 1},
};
const std::vector<MultiEntry> kTower = {{G::CRATE, 0, 0, 0, 1}, {G::WALL, 0, -4, 0, 1}};
const std::vector<MultiEntry> kPile = {{G::CRATE, 0, 0, 0, 1}, {G::WALL, 0, 0, 5, 1}};

struct MultiWorld : ObjectWorld {
    int32_t staticsBefore = ObjMem::staticPool.live;
    MultiWorld() {
        EXPECT_TRUE(writeMultiFiles(dir().path(), {{HOUSE, kHouse}, {TOWER, kTower}, {ONLY_FIRST, {{G::BAG, 0, 0, 0, 1}}},
                                                   {EMPTY, {}}, {PILE, kPile}}));
        openData();
    }
    CDynamicObj* multi(uint32_t serial, int32_t id, int32_t x, int32_t y, int32_t z = 0) {
        CObjectManager::HandleMove(serial, 0x4000 + id, 0, 1, MapCell(x, y), z, 0, 0, 0);
        return CObjectManager::FindObject(serial);
    }
};

int32_t multiCompListLength() {
    int32_t n = 0;
    for (CObj* o = CObjectManager::multiCompList.head; o; o = o->multiCompNext) ++n;
    return n;
}

TEST(Multis, RecordsBecomeComponentsAtTheirOffsets) {
    struct Case {
        int32_t id;
        uint16_t graphic;                // of the multi object
        std::vector<MultiEntry> components; // graphic and offsets of each, in order
        int32_t largest;
    };
    const Case cases[] = {
        {HOUSE, 1, {kHouse[1], kHouse[2], kHouse[4], kHouse[5], kHouse[7]}, 3},
        {TOWER, G::CRATE, {kTower[1]}, 4},
        {ONLY_FIRST, G::BAG, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MultiWorld w;
        CDynamicObj* m = w.multi(0x40003000, c.id, 104, 102, 5);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->graphic, c.graphic);
        EXPECT_FALSE(m->notInWorld);
        EXPECT_EQ(m->x, 104);
        ASSERT_NE(m->multiComponents, nullptr);
        EXPECT_EQ(m->multiComponents->multiId, c.id);
        EXPECT_EQ(m->multiComponents->placed, 1);
        EXPECT_EQ(MzodoDanager::LargestComponentDistance(m->multiComponents), c.largest);
        ASSERT_EQ(m->multiComponents->Count(), int32_t(c.components.size()));
        size_t i = 0;
        for (CMultiCompNode* n = m->multiComponents->first; n; n = n->next, ++i) {
            const MultiEntry& e = c.components[i];
            CObj* o = n->obj;
            EXPECT_EQ(o->graphic, e.graphic);
            EXPECT_TRUE(o->IsMultiComponent());
            EXPECT_FALSE(o->IsDynamic());
            EXPECT_FALSE(o->notInWorld);
            EXPECT_EQ(o->x, 104 + e.x);
            EXPECT_EQ(o->y, 102 + e.y);
            EXPECT_EQ(o->z, 5 + e.z);
        }
        EXPECT_EQ(multiCompListLength(), int32_t(c.components.size()));
        EXPECT_EQ(ObjMem::staticPool.live, w.staticsBefore + int32_t(c.components.size()));
    }
}

TEST(Multis, AMissingOrEmptyRecordLeavesASingleItem) {
    for (int32_t id : {MISSING, EMPTY, 5000}) {
        SCOPED_TRACE(id);
        MultiWorld w;
        CDynamicObj* m = w.multi(0x40003001, id, 101, 101);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->multiComponents, nullptr);
        EXPECT_EQ(m->graphic, 1);
        EXPECT_FALSE(m->notInWorld);
        w.multi(0x40003001, id, 103, 101);
        EXPECT_EQ(m->x, 103);
        EXPECT_EQ(CObjectManager::multiCompList.head, nullptr);
    }
}

TEST(Multis, MovesReplaceComponentsOnlyWhenThePlaceChanges) {
    MultiWorld w;
    CDynamicObj* m = w.multi(0x40003002, HOUSE, 101, 101);
    ASSERT_NE(m, nullptr);
    CObj* first = m->multiComponents->first->obj;
    // Moved aside by hand: a move to the same place leaves it there.
    first->MoveTo(90, 90, 0);
    w.multi(0x40003002, HOUSE, 101, 101);
    EXPECT_EQ(first->x, 90);
    // A move elsewhere places every component again.
    w.multi(0x40003002, HOUSE, 106, 103, 2);
    EXPECT_EQ(m->x, 106);
    for (CMultiCompNode* n = m->multiComponents->first; n; n = n->next) {
        EXPECT_EQ(n->obj->x, 106 + n->dx);
        EXPECT_EQ(n->obj->y, 103 + n->dy);
        EXPECT_EQ(n->obj->z, 2 + n->dz);
        EXPECT_FALSE(n->obj->notInWorld);
    }
    // An object out of the world is placed again, even at its old position.
    m->RemoveFromWorld();
    w.multi(0x40003002, HOUSE, 106, 103, 2);
    EXPECT_FALSE(m->notInWorld);
}

TEST(Multis, ANewMultiNumberReplacesTheListAndReleasingFreesEverything) {
    MultiWorld w;
    CDynamicObj* m = w.multi(0x40003003, HOUSE, 101, 101);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ObjMem::staticPool.live, w.staticsBefore + 5);
    w.multi(0x40003003, TOWER, 101, 101);
    ASSERT_NE(m->multiComponents, nullptr);
    EXPECT_EQ(m->multiComponents->multiId, TOWER);
    EXPECT_EQ(m->graphic, G::CRATE);
    EXPECT_EQ(m->multiComponents->Count(), 1);
    EXPECT_EQ(multiCompListLength(), 1);
    EXPECT_EQ(ObjMem::staticPool.live, w.staticsBefore + 1);
    // A number without a record: the old list has gone, the object stands alone.
    w.multi(0x40003003, MISSING, 101, 101);
    EXPECT_EQ(m->multiComponents, nullptr);
    EXPECT_EQ(multiCompListLength(), 0);
    EXPECT_EQ(ObjMem::staticPool.live, w.staticsBefore);

    w.multi(0x40003003, HOUSE, 101, 101);
    m->Release();
    EXPECT_EQ(multiCompListLength(), 0);
    EXPECT_EQ(ObjMem::staticPool.live, w.staticsBefore);
    // The released components are reused from the pool.
    CObj* s = NewStaticObj(G::WALL);
    EXPECT_FALSE(s->IsMultiComponent());
    s->Release();
    EXPECT_EQ(ObjMem::staticPool.live, w.staticsBefore);
}

TEST(Multis, NoComponentOutlivesItsMultiThroughAServerSwitch) {
    MultiWorld w;
    // A tower 20 cells east of the map centre: its component 4 cells further north.
    CDynamicObj* m = w.multi(0x40003004, TOWER, 118, 100);
    ASSERT_NE(m, nullptr);
    CObj* far = m->multiComponents->first->obj;
    far->x = 120; // moved by hand beyond the range
    // The per-frame pass takes the far component out of the world; the multi stays (its
    // range grows by its largest component distance).
    CObjectManager::UpdateMovement();
    EXPECT_TRUE(far->notInWorld);
    EXPECT_FALSE(m->notInWorld);
    CObjectManager::RemoveAllButPlayer();
    EXPECT_EQ(CObjectManager::FindObject(0x40003004), nullptr);
    EXPECT_EQ(CObjectManager::worldList.head, nullptr);
    EXPECT_EQ(CObjectManager::multiCompList.head, nullptr);
    EXPECT_EQ(ObjMem::staticPool.live, w.staticsBefore);
    // In the next server's world, walking near shows nothing of it.
    MapManager::SetCenter(MapCell(120, 96), 0, 0);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(CObjectManager::worldList.head, nullptr);
}

// A teleport far away clears the multi's cell: releasing the multi frees its component
// listed behind it in the same cell, and the clear goes on to the item behind that.
TEST(Multis, ClearingTheCellOfAMultiWithAComponentBehindIt) {
    MultiWorld w;
    w.makePlayer(100, 100, 0);
    MapManager::SetCenter(MapCell(100, 100), 0, 0);
    CDynamicObj* m = w.multi(0x40003005, PILE, 103, 100);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->multiComponents, nullptr);
    CObj* wall = m->multiComponents->first->obj;
    CDynamicObj* above = w.item(0x40003006, G::BAG, 103, 100, 30);
    ASSERT_EQ(m->nextDraw, wall);
    ASSERT_EQ(wall->nextDraw, above);
    MapManager::SetCenter(MapCell(1000, 1000), 0, 0);
    EXPECT_EQ(CObjectManager::FindObject(0x40003005), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40003006), nullptr);
    EXPECT_EQ(multiCompListLength(), 0);
    EXPECT_EQ(ObjMem::staticPool.live, w.staticsBefore);
    // The pool hands out its freed objects whole.
    CObj* a = NewStaticObj(G::WALL);
    CObj* b = NewStaticObj(G::CRATE);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->inList, 0);
    EXPECT_EQ(b->inList, 0);
    a->Release();
    b->Release();
}

TEST(Multis, TheNoDeleteFlagKeepsOnlyPlacedComponents) {
    MultiWorld w;
    CDynamicObj* m = w.multi(0x40003005, TOWER, 101, 101);
    ASSERT_NE(m, nullptr);
    CObj* wall = m->multiComponents->first->obj;
    MzodoDanager::SetNoDelete(m->multiComponents, true);
    m->Release();
    // The placed component is still in the world, for the caller's walk to release.
    EXPECT_FALSE(wall->notInWorld);
    EXPECT_EQ(ObjMem::staticPool.live, w.staticsBefore + 1);
    wall->Release();
    EXPECT_EQ(ObjMem::staticPool.live, w.staticsBefore);
    EXPECT_EQ(CObjectManager::multiCompList.head, nullptr);
}

} // namespace
