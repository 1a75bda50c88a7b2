/*
 * Checks what holding objects costs and guarantees: the order of a container's contents, who may
 * hold whom, a corpse's equipment and draw cell, map pins, and the pairing of a dying mobile with
 * its corpse. Each test builds its own ObjectWorld and reads results back from the objects, from
 * shared state such as the object pool, the draw table and the death table, or from the calls its
 * hooks recorded. Steps within a test build on each other, so their order matters.
 */
#include "ObjectWorld.h"

#include "support/ReportCapture.h"
#include "world/obj_mem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kvtest;

namespace {

// Walks the chain from firstContent through worldNext, so it shows the real link order. The cast
// requires that everything in the container is a CDynamicObj.
std::vector<uint32_t> contentSerials(CContainerObj* c) {
    std::vector<uint32_t> out;
    for (CObj* o = c->firstContent; o; o = o->worldNext) out.push_back(static_cast<CDynamicObj*>(o)->serial);
    return out;
}

TEST(Containers, ContentsFollowTheContainersOrder) {
    struct Item {
        uint32_t serial;
        int16_t x, y;
        uint16_t amount;
    };
    // Here order holds bare numbers; the loop adds the 0x40000000 bit to both sides. In the first
    // case item 1 (x 30) is followed by 2 (x 10) ahead of it, 3 (x 20) between them, and 4 (x 20)
    // ahead of 3, giving 2, 4, 3, 1.
    struct Case {
        int32_t graphic;
        std::vector<Item> added;
        std::vector<uint32_t> order;
    } cases[] = {
        // By x; a new item goes before the equal ones.
        {11000, {{1, 30, 0, 1}, {2, 10, 0, 1}, {3, 20, 0, 1}, {4, 20, 0, 1}}, {2, 4, 3, 1}},
        // By y, down.
        {4006, {{1, 0, 5, 1}, {2, 0, 20, 1}, {3, 0, 10, 1}, {4, 0, 10, 1}}, {2, 4, 3, 1}},
        // By amount.
        {3834, {{1, 0, 0, 5}, {2, 0, 0, 1}, {3, 0, 0, 3}, {4, 0, 0, 3}}, {2, 4, 3, 1}},
        {3643, {{1, 0, 0, 500}, {2, 0, 0, 2}}, {2, 1}},
        // Anything else: at the head.
        {G::BAG, {{1, 30, 0, 1}, {2, 10, 0, 9}, {3, 20, 0, 5}}, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graphic);
        // A new world for each case lets the box reuse its serial.
        ObjectWorld w;
        CContainerObj* box = w.container(0x40000100, c.graphic);
        for (const Item& i : c.added) {
            CDynamicObj* o = NewDynamicObj(0x40000000 | i.serial, G::LOAF, 0);
            o->amount = i.amount;
            ASSERT_TRUE(CContainerObj::AddContent(o, box, i.x, i.y, 0));
            EXPECT_EQ(o->parent, box);
        }
        std::vector<uint32_t> expected;
        for (uint32_t s : c.order) expected.push_back(0x40000000 | s);
        EXPECT_EQ(contentSerials(box), expected);
        // Releasing the first moves the first-content pointer on; releasing the container
        // releases the rest.
        const int32_t live = ObjMem::dynamicPool.live;
        // The pool count covers the items but not the box: with four items, this release takes off
        // 1 and the box's release the other 3.
        box->firstContent->Release();
        expected.erase(expected.begin());
        EXPECT_EQ(contentSerials(box), expected);
        box->Release();
        EXPECT_EQ(ObjMem::dynamicPool.live, live - 1 - int32_t(expected.size()));
    }
}

TEST(Containers, OpenGumpsReactToNewContents) {
    ObjectWorld w;
    CGump* gump = reinterpret_cast<CGump*>(0x1000); // never touched by the world
    CContainerObj* board = w.container(0x40000200, G::BOARD);
    board->containerGump.set(gump);
    // The hook answers what kind of gump the made-up pointer is, and that answer alone decides how
    // the board reacts to a new item.
    w.hooks.gumpKind = WorldGumpKind::BulletinBoard;
    CDynamicObj* post = NewDynamicObj(0x40000201, G::LOAF, 0);
    ASSERT_TRUE(CContainerObj::AddContent(post, board, 0, 0, 0));
    // An ASSERT, because the lines below index the first request.
    ASSERT_EQ(w.hooks.boardRequests.size(), 1u);
    EXPECT_EQ(w.hooks.boardRequests[0].subcommand, 4);
    EXPECT_EQ(w.hooks.boardRequests[0].board, 0x40000200u);
    EXPECT_EQ(w.hooks.boardRequests[0].item, 0x40000201u);

    w.hooks.gumpKind = WorldGumpKind::Container;
    CDynamicObj* other = NewDynamicObj(0x40000202, G::LOAF, 0);
    CContainerObj::AddContent(other, board, 0, 0, 0);
    // Exactly one redraw, and it is for the second item: the post added under the bulletin board
    // kind sent a request and redrew nothing.
    ASSERT_EQ(w.hooks.redrawnItems.size(), 1u);
    EXPECT_EQ(w.hooks.redrawnItems[0].second, other);
    // The gump goes with the container.
    board->Release();
    ASSERT_EQ(w.hooks.closedGumps.size(), 1u);
    EXPECT_EQ(w.hooks.closedGumps[0], gump);
}

// No object becomes its own holder, however the server names it.
TEST(Containers, RefusesToHoldItselfThePlayerOrAHolder) {
    ObjectWorld w;
    ReportCapture reports;
    CPlayerMobile* player = w.makePlayer(100, 100, 0);
    CContainerObj* outer = w.container(0x40000300);
    CContainerObj* inner = static_cast<CContainerObj*>(CObjectManager::MakeObject(0x40000301, G::BAG, 0));
    ASSERT_TRUE(CContainerObj::AddContent(inner, outer, 0, 0, 0));
    // Three refusals: an object in itself, a holder in its own content (outer in inner would close
    // a loop, since inner is already in outer), and the player.
    EXPECT_FALSE(CContainerObj::AddContent(outer, outer, 0, 0, 0));
    EXPECT_FALSE(CContainerObj::AddContent(outer, inner, 0, 0, 0));
    EXPECT_FALSE(CContainerObj::AddContent(player, outer, 0, 0, 0));
    // A refused call must leave the existing links as they were, so the parents are checked after
    // all three.
    EXPECT_EQ(inner->parent, outer);
    EXPECT_EQ(outer->parent, nullptr);
    // The question runs from the content to its holder: inner is inside outer, not the other way
    // round.
    EXPECT_FALSE(outer->IsInside(inner));
    EXPECT_TRUE(inner->IsInside(outer));
    EXPECT_EQ(player->parent, nullptr);
}

TEST(Corpses, HoldEquipmentOfLayersOneToTwentySixOnly) {
    ObjectWorld w;
    // Declared after the world, so it is destroyed before it.
    CCorpse corpse(0x40000400, 8198);
    struct Case {
        int32_t layer;
        bool stored;
    } cases[] = {{0, false}, {1, true}, {26, true}, {27, false}, {40, false}, {-1, false}};
    for (const Case& c : cases) {
        // The + 1 gives even layer -1 a nonzero serial, 0x40000500, so a refused layer that reads
        // back as 0 cannot be mistaken for a stored one.
        EXPECT_EQ(corpse.SetEquipment(c.layer, 0x40000500u + uint32_t(c.layer + 1)), c.stored) << c.layer;
        EXPECT_EQ(corpse.Equipment(c.layer), c.stored ? 0x40000500u + uint32_t(c.layer + 1) : 0u) << c.layer;
    }
}

TEST(Corpses, AreListedInTheirShiftedCellAndLeaveIt) {
    ObjectWorld w;
    CCorpse* corpse = static_cast<CCorpse*>(w.item(0x40000401, 8198, 100, 100, 0));
    ASSERT_TRUE(corpse->IsCorpse());
    EXPECT_EQ(corpse->inList, 1);
    EXPECT_EQ(corpse->drawKey, 1);
    corpse->cellShift = 2;
    // The corpse is already listed; adding it again with shift 2 must put it in the new cell. One
    // index goes down and the other up: 98 & 63 = 34 and 102 & 63 = 38.
    corpse->AddToDrawList();
    EXPECT_EQ(DrawMapThingie::table[(100 - 2) & 63][(100 + 2) & 63], corpse);
    // The shift changes; the corpse still leaves the cell it is in.
    corpse->cellShift = 0;
    // Working the cell out again from shift 0 would give [36][36] and leave a stale pointer in
    // [34][38].
    corpse->RemoveFromDrawList();
    EXPECT_EQ(DrawMapThingie::table[98 & 63][102 & 63], nullptr);
    corpse->Release();
}

TEST(MapItems, EditPinsWithinTheListOnly) {
    ObjectWorld w;
    CMapItem map(0x40000600, G::MAP, 0, true);
    auto pins = [&] {
        std::vector<int> xs;
        for (const MapPin* p = map.FirstPin(); p; p = p->next) xs.push_back(p->x);
        return xs;
    };
    // Op 1 appends whatever the index, 2 inserts before the index, 3 changes a pin, 4 removes one
    // and 5 clears the list. Insert accepts an index equal to the count (3 with three pins
    // appends), while change and remove refuse it. A refused index or the unknown op 9 changes
    // nothing and still returns the current count.
    struct Step {
        int32_t op, index, x;
        int32_t count;
        std::vector<int> xs;
    } steps[] = {
        {1, 0, 10, 1, {10}},         {1, 0, 20, 2, {10, 20}},   {2, 0, 5, 3, {5, 10, 20}},
        {2, 3, 30, 4, {5, 10, 20, 30}}, {2, 5, 99, 4, {5, 10, 20, 30}}, {3, 1, 11, 4, {5, 11, 20, 30}},
        {3, 4, 99, 4, {5, 11, 20, 30}}, {4, 0, 0, 3, {11, 20, 30}},     {4, 3, 0, 3, {11, 20, 30}},
        {4, -1, 0, 3, {11, 20, 30}},    {9, 0, 0, 3, {11, 20, 30}},     {5, 0, 0, 0, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "op " << s.op << " index " << s.index);
        // Every step edits the same map, so each expected list starts from the one before.
        EXPECT_EQ(map.EditPins(s.op, s.index, s.x, 7), s.count);
        EXPECT_EQ(pins(), s.xs);
        EXPECT_EQ(map.PinCount(), s.count);
    }
}

TEST(DeathTable, PairsOneCorpseWithItsMobileAndEndsTheDeath) {
    ObjectWorld w;
    CCorpse* corpse = static_cast<CCorpse*>(w.item(0x40000700, 8198));
    CMobile* dying = w.mobile(0x00000700);
    dying->direction = 3;
    CMobile::StartDeath(dying, corpse->serial, 0);
    // Dying sets the top bit of the serial, 0x700 becoming 0x80000700; the death table and later
    // lookups use the new number.
    EXPECT_EQ(dying->serial, 0x80000700u);
    EXPECT_EQ(dying->anim.action, 22 | 0x80); // a human, flag 0
    EXPECT_EQ(DeathTable::FindDeathCorpse(0x80000700u), corpse);
    // A second entry for the corpse is ignored.
    DeathTable::AddDeathEntry(corpse->serial, 0x12345, 5, 1);
    EXPECT_EQ(DeathTable::Count(), 1);
    // With 0 for the corpse, the mobile's serial alone finds the entry.
    EXPECT_TRUE(DeathTable::IsInDeathTable(0, 0x80000700u));

    // Counted after the death has started, so the difference below belongs to its end alone.
    const int32_t mobiles = CMobile::liveCount;
    DeathTable::EndDeathAnimation(0, 0x80000700u, false);
    EXPECT_EQ(DeathTable::Count(), 0);
    EXPECT_EQ(corpse->direction, 3 | 0x80); // turned, bit 7 for flag 0
    EXPECT_EQ(CMobile::liveCount, mobiles - 1);
    EXPECT_EQ(CObjectManager::FindObject(0x80000700u), nullptr);

    // Keep 0 releases the mobile even when nothing matched.
    CMobile* other = w.mobile(0x00000701);
    // The table is empty by now, so neither serial can match an entry.
    DeathTable::EndDeathAnimation(0x40009999, 0x00000701, false);
    EXPECT_EQ(CObjectManager::FindObject(0x00000701), nullptr);
    (void)other;
    corpse->Release();
}

} // namespace
