/*
 * Feeds object messages to the object manager and checks which objects exist afterwards, where
 * they stand, and what the recorded world hooks were asked to show or send. Each case builds an
 * ObjectWorld, which loads tile data and centres the map at (100, 100); its destructor empties the
 * registry, so a later case may use the same serials again. Objects enter through HandleMove,
 * AddItemToContainer or MakeObject and are looked up again by serial, because a message may
 * release or replace the object an earlier pointer named. Plain functions for ground height, tile
 * names and arrow angles are checked from tables of inputs.
 */
#include "ObjectWorld.h"

#include "platform/Clock.h"
#include "support/ReportCapture.h"
#include "support/datagen/MapFiles.h"
#include "world/CMultiCompObj.h"
#include "world/obj_mem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace kvtest;

namespace {

// Walks the whole list instead of stopping at the first hit, so an object linked twice gives 2.
int32_t worldListCount(CObj* obj) {
    int32_t n = 0;
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext) n += o == obj;
    return n;
}

// Passes 0 for the graphic increment, which the class test below needs and therefore calls
// HandleMove itself.
void move(uint32_t serial, int32_t graphic, int32_t x, int32_t y, int32_t z = 0, uint8_t dir = 0, uint8_t status = 0,
          int32_t amount = 1) {
    CObjectManager::HandleMove(serial, graphic, 0, amount, MapCell(x, y), z, dir, 0, status);
}

// A coordinate is moved by a whole map, 5120 columns or 4096 rows, when that brings it next to the
// centre: with the centre at x 10, 5115 becomes 5115 - 5120 = -5, and with it at 5110, 5 becomes
// 5125. Centre 5120 already lies east of the wrapping part, so 5110 stays 5110.
TEST(HandleMove, WrapsAcrossTheSeamOfTheMainPart) {
    struct Case {
        int32_t centreX, centreY, x, y, placedX, placedY;
    } cases[] = {
        {10, 100, 5115, 100, -5, 100}, {5110, 100, 5, 100, 5125, 100}, {5120, 100, 5110, 100, 5110, 100},
        {100, 10, 100, 4090, 100, -6}, {100, 4080, 100, 1, 100, 4097},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centreX << "," << c.centreY << " " << c.x << "," << c.y);
        ObjectWorld w;
        // Has to come before the move: the placed coordinates depend on the centre at the time of
        // the message, and ObjectWorld has set it to (100, 100).
        MapManager::SetCenter(MapCell(c.centreX, c.centreY), 0, 0);
        move(0x40001000, G::LOAF, c.x, c.y);
        CDynamicObj* o = CObjectManager::FindObject(0x40001000);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->x, c.placedX);
        EXPECT_EQ(o->y, c.placedY);
    }
}

TEST(HandleMove, MakesTheClassTheSerialAndTileFlagsCallFor) {
    ObjectWorld w;
    // The class test reads the graphic without its increment: 4154 + 1 is no container.
    w.tiles.item(4154).flags = TileFlag::CONTAINER;
    // Changing `tiles` alters only the writer; the flag reaches TileData when the bytes are loaded
    // again.
    w.reload();
    // The serial decides first: 0x1105 lacks the 0x40000000 of the item serials and gives a
    // mobile, which also answers as a container. Graphic 8198 gives a corpse, again a container,
    // although no container flag is set for it here.
    struct Case {
        uint32_t serial;
        int32_t graphic, increment;
        bool container, map, corpse, mobile;
    } cases[] = {
        {0x40001100, G::BAG, 0, true, false, false, false},   {0x40001101, G::MAP, 0, false, true, false, false},
        {0x40001102, 8198, 0, true, false, true, false},      {0x40001103, G::LOAF, 0, false, false, false, false},
        {0x40001104, 4154, 1, true, false, false, false},     {0x00001105, 400, 0, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        CObjectManager::HandleMove(c.serial, c.graphic, c.increment, 1, MapCell(101, 101), 0, 0, 0, 0);
        CDynamicObj* o = CObjectManager::FindObject(c.serial);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->IsContainer(), c.container);
        EXPECT_EQ(o->IsMapItem(), c.map);
        EXPECT_EQ(o->IsCorpse(), c.corpse);
        EXPECT_EQ(o->IsMobile(), c.mobile);
        EXPECT_FALSE(o->notInWorld);
    }
}

TEST(HandleMove, MultisStandForTheirNumberAndAreListedOnce) {
    ObjectWorld w;
    // Graphics from 0x4000 up name multis, and the object keeps the number without that offset:
    // 0x4001 - 0x4000 = 1.
    move(0x40001200, 0x4001, 101, 101);
    CDynamicObj* multi = CObjectManager::FindObject(0x40001200);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->graphic, 1);
    // One repeat without a change and one with a new cell: both must reuse the listed object, and
    // the second must still move it.
    move(0x40001200, 0x4001, 101, 101);
    move(0x40001200, 0x4001, 102, 103);
    EXPECT_EQ(worldListCount(multi), 1);
    EXPECT_EQ(multi->x, 102);
    EXPECT_EQ(multi->y, 103);
}

// A known mobile does not jump to a new cell; the move waits in a queue while x and y keep the old
// position. Up to four moves wait. A fifth different one empties the queue and puts the mobile
// straight at the newest state.
TEST(HandleMove, QueuesMobileMovesAndJumpsOnTheFifth) {
    ObjectWorld w;
    move(0x1300, 400, 101, 101);
    CMobile* m = static_cast<CMobile*>(CObjectManager::FindObject(0x1300));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->queuedCount, 0); // the first message places it
    move(0x1300, 400, 101, 101);
    EXPECT_EQ(m->queuedCount, 0); // the same state is not queued
    move(0x1300, 400, 102, 101, 0, 2);
    move(0x1300, 400, 102, 101, 0, 2);
    EXPECT_EQ(m->queuedCount, 1); // identical to the newest queued move
    move(0x1300, 400, 103, 101, 0, 2);
    // The 0x80 bit travels in the same byte as the direction. It is not part of the stored
    // direction, as the last move shows: 4 | 0x80 ends as direction 4.
    move(0x1300, 400, 104, 101, 0, 2 | 0x80);
    move(0x1300, 400, 105, 101, 0, 2);
    EXPECT_EQ(m->queuedCount, 4);
    int32_t nx, ny, nz;
    m->GetNewestPosition(nx, ny, nz);
    EXPECT_EQ(nx, 105);
    // Nothing here runs the queue, so the mobile still stands on its first cell while its newest
    // position is already 105.
    EXPECT_EQ(m->x, 101);
    move(0x1300, 400, 110, 104, 5, 4 | 0x80);
    EXPECT_EQ(m->queuedCount, 0);
    EXPECT_EQ(m->x, 110);
    EXPECT_EQ(m->y, 104);
    EXPECT_EQ(m->z, 5);
    EXPECT_EQ(m->direction, 4);
    EXPECT_EQ(m->stepFramesLeft, 1);
    // The jump must leave the mobile in the world list; being placed anew may not lose or double
    // the entry.
    EXPECT_EQ(m->inList, 1);
}

// The limit is 18 cells from the centre at (100, 100): x 119 is 19 away and refused, x 118 is
// kept, and y 81 shows the same limit for a mobile on the other axis.
TEST(HandleMove, ReleasesWhatIsOutOfRangeButMultiComponents) {
    ObjectWorld w;
    const int32_t live = ObjMem::dynamicPool.live;
    move(0x40001400, G::LOAF, 119, 100);
    EXPECT_EQ(CObjectManager::FindObject(0x40001400), nullptr);
    // An unchanged pool count shows that the refused object is not left allocated, which a failed
    // lookup alone would not tell.
    EXPECT_EQ(ObjMem::dynamicPool.live, live);
    move(0x1401, 400, 100, 81);
    EXPECT_EQ(CObjectManager::FindObject(0x1401), nullptr);
    move(0x40001402, G::LOAF, 118, 100);
    CDynamicObj* kept = CObjectManager::FindObject(0x40001402);
    ASSERT_NE(kept, nullptr);
    kept->SetMultiComponent();
    // 30 cells away, far past the limit, yet the same object must survive and take the new
    // position, because it is marked as part of a multi.
    move(0x40001402, G::LOAF, 130, 100);
    EXPECT_EQ(CObjectManager::FindObject(0x40001402), kept);
    EXPECT_EQ(kept->x, 130);
}

TEST(AddItemToContainer, FilesNewItemsAndDropsHostileSerials) {
    ObjectWorld w;
    // Has to exist before the calls whose reports it collects.
    ReportCapture reports;
    CPlayerMobile* player = w.makePlayer(100, 100, 0);
    CMobile* wearer = w.mobile(0x1500);
    CDynamicObj* pack = CObjectManager::MakeObject(0x40001500, G::BAG, 0);
    // Worn by a mobile, the pack has a holder of its own, so the serials tried at the end can name
    // the container as well as the one who wears it.
    ASSERT_TRUE(CMobile::Equip(pack, wearer, 21));
    CContainerObj* bag = w.container(0x40001501);

    CObjectManager::AddItemToContainer(0x40001502, G::LOAF, 0, 3, 10, 20, 0x40001500, 0);
    CDynamicObj* loaf = CObjectManager::FindObject(0x40001502);
    ASSERT_NE(loaf, nullptr);
    EXPECT_EQ(loaf->parent, pack);
    EXPECT_EQ(loaf->amount, 3);
    // The same serial again replaces it.
    CObjectManager::AddItemToContainer(0x40001502, G::LOAF, 0, 4, 10, 20, 0x40001501, 0);
    // Looked up afresh: the repeated serial replaced the first loaf, so `loaf` may no longer be
    // used.
    EXPECT_EQ(CObjectManager::FindObject(0x40001502)->parent, bag);
    // Items into the player's contents.
    CObjectManager::AddItemToContainer(0x40001503, G::LOAF, 0, 1, 0, 0, player->serial, 0);
    EXPECT_EQ(CObjectManager::FindObject(0x40001503)->parent, player);
    // No container: nothing.
    CObjectManager::AddItemToContainer(0x40001504, G::LOAF, 0, 1, 0, 0, 0x40009999, 0);
    EXPECT_EQ(CObjectManager::FindObject(0x40001504), nullptr);

    // Item serials naming the container, the player, the pack's wearer: dropped, nothing freed.
    const uint32_t hostile[] = {0x40001500, player->serial, 0x1500};
    // An item message replaces whatever has its serial, so taking one of these would mean
    // releasing an object that is still needed. After each serial all of them are checked, along
    // with the link from pack to wearer.
    for (uint32_t serial : hostile) {
        SCOPED_TRACE(serial);
        CObjectManager::AddItemToContainer(serial, G::LOAF, 0, 1, 0, 0, 0x40001500, 0);
        EXPECT_EQ(CObjectManager::FindObject(0x40001500), pack);
        EXPECT_EQ(pack->parent, wearer);
        EXPECT_EQ(CObjectManager::FindObject(0x1500), wearer);
        EXPECT_EQ(CObjectManager::GetPlayer(), player);
    }
    EXPECT_TRUE(reports.sawPart("AddItemToContainer"));
}

// An object holds three texts, linked from the newest to the oldest. When a fourth comes, the
// oldest text that is not persistent goes: "middle" is dropped while "oldest", older but
// persistent, stays.
TEST(OverheadTexts, TrimmingKeepsPersistentBarks) {
    ObjectWorld w;
    CDynamicObj* o = w.item(0x40001600, G::LOAF);
    o->AddOverheadText("oldest", 0, 3, nullptr, 7); // persistent
    o->AddOverheadText("middle", 0, 3, nullptr, 0);
    o->AddOverheadText("newest", 0, 3, nullptr, 0);
    o->AddOverheadText("new", 0, 3, nullptr, 0);
    std::vector<std::string> texts;
    for (COverheadText* t = o->overheadTexts; t; t = t->older()) texts.push_back(t->text());
    EXPECT_EQ(texts, (std::vector<std::string>{"new", "newest", "oldest"}));
    // Clearing spares persistent texts as well; only Release takes them.
    o->ClearOverheadTexts();
    ASSERT_EQ(o->CountOverheadTexts(), 1);
    EXPECT_EQ(o->overheadTexts->text(), "oldest");
    o->Release(); // destroys the persistent one too
}

TEST(OverheadTexts, ADeletedObjectGetsItsSpeechBackWithinFourSeconds) {
    // Set before any object exists, so that the creation tick of the text comes from the fake
    // clock.
    plat::setFakeClock(true, 5000);
    ObjectWorld w;
    move(0x40001700, G::LOAF, 101, 101);
    CDynamicObj* o = CObjectManager::FindObject(0x40001700);
    o->AddOverheadText("hello", 33, 3, nullptr, 0);
    // Copied now, because the object and its text are gone by the time the restored one is
    // compared.
    const uint32_t created = o->overheadTexts->createdTick;
    o->overheadTexts->displayTime = 4000;
    // Saving must precede Release, which destroys the texts along with the object.
    CObjectManager::SaveOverheadTexts(o);
    o->Release();
    // Four agings are the most a saved text survives; the fifth, tried below, drops it.
    for (int i = 0; i < 4; ++i) CObjectManager::AgeSavedOverheadTexts();
    // 3000 of the 4000 display time has passed. The restored text keeps its first creation tick,
    // so it shows only for the remaining 1000 and does not start over.
    plat::advanceFakeClock(3000);
    // Leaves only the bark made by the restoring move to be counted.
    w.hooks.barks.clear();
    move(0x40001700, G::LOAF, 101, 101);
    o = CObjectManager::FindObject(0x40001700);
    ASSERT_NE(o->overheadTexts, nullptr);
    EXPECT_EQ(o->overheadTexts->text(), "hello");
    EXPECT_EQ(o->overheadTexts->hue(), 33);
    EXPECT_EQ(o->overheadTexts->createdTick, created);
    EXPECT_EQ(o->overheadTexts->displayTime, 4000u);
    ASSERT_EQ(w.hooks.barks.size(), 1u);
    EXPECT_EQ(w.hooks.barks[0].journal, BarkJournal::NotRecorded);
    // Restoring takes the entry out of the store, so the same speech cannot come back a second
    // time.
    EXPECT_EQ(CObjectManager::SavedTextCount(), 0);

    // Five agings: gone.
    CObjectManager::SaveOverheadTexts(o);
    o->Release();
    for (int i = 0; i < 5; ++i) CObjectManager::AgeSavedOverheadTexts();
    EXPECT_EQ(CObjectManager::SavedTextCount(), 0);
    move(0x40001700, G::LOAF, 101, 101);
    EXPECT_EQ(CObjectManager::FindObject(0x40001700)->overheadTexts, nullptr);
    // The clock is shared by the whole program; later tests need the real one again.
    plat::setFakeClock(false);
}

TEST(RemoveAllButPlayer, KeepsOnlyThePlayerAndItsUpperLayers) {
    ObjectWorld w;
    CPlayerMobile* player = w.makePlayer(100, 100, 0);
    CDynamicObj* ring = CObjectManager::MakeObject(0x40001800, G::SHIRT, 0);
    CDynamicObj* bank = CObjectManager::MakeObject(0x40001801, G::BAG, 0);
    // Equip files the item under the layer it is given, not the one in the tile data: the shirt's
    // tile says 5, and it goes to 3.
    ASSERT_TRUE(CMobile::Equip(ring, player, 3));
    ASSERT_TRUE(CMobile::Equip(bank, player, 29));
    // The contents of a kept layer have to survive too, so the loaf in the bank must still be
    // found afterwards.
    CObjectManager::AddItemToContainer(0x40001802, G::LOAF, 0, 1, 0, 0, 0x40001801, 0);
    w.item(0x40001803, G::BAG);
    w.mobile(0x1804);
    // A hidden party member out of the world, and an object never placed.
    CMobile* member = w.mobile(0x1805);
    member->RemoveFromWorld();
    member->shown = 0;
    CObjectManager::MakeObject(0x40001806, G::LOAF, 0);
    // A static object has no serial to ask for; the empty world list below shows that it went.
    NewStaticObj(G::WALL)->PlaceAt(100, 101, 0);

    CObjectManager::RemoveAllButPlayer();
    EXPECT_EQ(player->notInWorld, 1);
    EXPECT_EQ(player->layers[3], nullptr);
    EXPECT_EQ(player->layers[29], bank);
    EXPECT_NE(CObjectManager::FindObject(0x40001802), nullptr);
    // Covers a worn item, a placed item, a mobile, a mobile outside the world and an item never
    // placed. The last two are in no world list, so walking that list alone would miss them.
    for (uint32_t gone : {0x40001800u, 0x40001803u, 0x1804u, 0x1805u, 0x40001806u})
        EXPECT_EQ(CObjectManager::FindObject(gone), nullptr) << gone;
    EXPECT_EQ(CObjectManager::worldList.head, nullptr);
    EXPECT_EQ(CObjectManager::mobileList.head, player);
    EXPECT_EQ(player->mobileNext, nullptr);
}

// Asked again after each change of the registry: the answer follows the newest object of
// the serial, whichever way objects come and go, and the player's serial.
TEST(FindObject, AnswersTheNewestRegisteredObjectAfterEveryChange) {
    ObjectWorld w;
    CPlayerMobile* player = w.makePlayer(100, 100, 0);
    constexpr uint32_t S = 0x40001a00, M = 0x1a01;
    // Asking before the object exists matters: a "not found" may not be repeated once the serial
    // is registered.
    EXPECT_EQ(CObjectManager::FindObject(S), nullptr);
    CDynamicObj* older = CObjectManager::MakeObject(S, G::LOAF, 0);
    EXPECT_EQ(CObjectManager::FindObject(S), older);
    // MakeObject does not replace an object of the same serial. Both stay registered, the newer
    // hides the older, and releasing the newer uncovers the older again.
    CDynamicObj* newer = CObjectManager::MakeObject(S, G::BAG, 0);
    EXPECT_EQ(CObjectManager::FindObject(S), newer);
    newer->Release();
    EXPECT_EQ(CObjectManager::FindObject(S), older);
    older->Release();
    EXPECT_EQ(CObjectManager::FindObject(S), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(M), nullptr);
    CMobile* mobile = w.mobile(M);
    EXPECT_EQ(CObjectManager::FindObject(M), mobile);
    // Saved first, since the next call changes the serial inside the player object itself.
    const uint32_t first = player->serial;
    EXPECT_EQ(CObjectManager::FindObject(first), player);
    CObjectManager::SetPlayerSerial(0x1a02);
    EXPECT_EQ(CObjectManager::FindObject(0x1a02), player);
    EXPECT_EQ(CObjectManager::FindObject(first), nullptr);
}

// Distances are measured from the player at (100, 100). For a mobile the newest queued position
// counts, so x 110 with a move to 111 waiting is 11 cells away. For an item the outermost holder's
// position counts.
TEST(RangeAndReach, UseTheNewestMoveAndTheTopHolder) {
    ObjectWorld w;
    w.makePlayer(100, 100, 0);
    CMobile* m = w.mobile(0x1900, 400, 110, 100);
    EXPECT_TRUE(m->IsInRange(10));
    move(0x1900, 400, 111, 100, 0, 2);
    EXPECT_EQ(m->x, 110);
    EXPECT_FALSE(m->IsInRange(10)); // the queued move counts
    EXPECT_TRUE(m->IsInRange(11));

    // An item in a worn backpack stands where its wearer stands.
    CMobile* near = w.mobile(0x1901, 400, 102, 100);
    CDynamicObj* pack = CObjectManager::MakeObject(0x40001901, G::BAG, 0);
    ASSERT_TRUE(CMobile::Equip(pack, near, 21));
    // 150, 150 is the place inside the container, not a map cell; used as one it would put the
    // loaf 50 cells away.
    CObjectManager::AddItemToContainer(0x40001902, G::LOAF, 0, 1, 150, 150, 0x40001901, 0);
    CDynamicObj* loaf = CObjectManager::FindObject(0x40001902);
    int32_t tx, ty, tz;
    loaf->GetTestPosition(tx, ty, tz);
    EXPECT_EQ(tx, 102);
    EXPECT_EQ(ty, 100);
    EXPECT_TRUE(loaf->IsInRange(2));
    EXPECT_FALSE(loaf->IsInRange(1));
    EXPECT_TRUE(loaf->CanReach());

    // A wall between blocks the reach, not the range.
    NewStaticObj(G::WALL)->PlaceAt(101, 100, 0);
    // The wall at x 101 stands between the player at 100 and the wearer at 102.
    EXPECT_TRUE(loaf->IsInRange(3));
    EXPECT_FALSE(loaf->CanReach());
}

// The land height of a cell is the mean of its neighbours east and south, in whole numbers: (10 +
// 5) / 2 = 7. An object counts with its top, so the wall at z 3 with height 20 gives 3 + 20 = 23,
// which wins over 7.
TEST(GroundZ, StartsFromTheMeanOfTwoLandCorners) {
    ObjectWorld w;
    MapWriter map(8, 3, 0);
    map.setCell(21, 20, 3, 10);
    map.setCell(20, 21, 3, 5);
    map.write(w.dir().file("map0.mul"));
    // The map file must be written before the data is opened, or the heights set above are not
    // seen.
    w.openData();
    w.makePlayer(25, 25, 0); // without a player every object counts as hidden
    EXPECT_EQ(GetGroundZ(FrameCell(20, 20)), 7);
    CObj* wall = NewStaticObj(G::WALL);
    wall->PlaceAt(20, 20, 3);
    EXPECT_EQ(GetGroundZ(FrameCell(20, 20)), 23);
    // A ghost component stands on that ground.
    CMultiCompObj* ghost = new CMultiCompObj(G::LOAF, 20, 20);
    EXPECT_EQ(ghost->z, 23);
    EXPECT_EQ(CObjectManager::ghostList.head, ghost);
    ghost->Release();
    EXPECT_EQ(CObjectManager::ghostList.head, nullptr);
    wall->Release();
}

TEST(UseAndPickUp, RequestsPromptsAndStackGumps) {
    ObjectWorld w;
    w.makePlayer(100, 100, 0);
    CContainerObj* bag = w.container(0x40002000);
    CObjectManager::AddItemToContainer(0x40002001, G::LOAF, 0, 5, 0, 0, 0x40002000, 0);
    CDynamicObj* stack = CObjectManager::FindObject(0x40002001);

    // No amount: the stack gump, nothing sent.
    CObjectManager::GetObject(stack, 0);
    ASSERT_EQ(w.hooks.stackGumps.size(), 1u);
    EXPECT_TRUE(w.hooks.pickUps.empty());
    EXPECT_FALSE(CObjectManager::holding);
    // Amount 2: asked for at once, remembered by the container's serial.
    CObjectManager::GetObject(stack, 2);
    ASSERT_EQ(w.hooks.pickUps.size(), 1u);
    EXPECT_EQ(w.hooks.pickUps[0], std::make_pair(0x40002001u, uint16_t(2)));
    EXPECT_TRUE(CObjectManager::holding);
    EXPECT_EQ(CObjectManager::pickup.containerSerial, 0x40002000u);
    EXPECT_EQ(CObjectManager::pickup.amount, 2);
    // Picking up removes the item at once, without waiting for an answer. That is why `pickup`
    // keeps the container's serial and the amount by value.
    EXPECT_EQ(CObjectManager::FindObject(0x40002001), nullptr);
    EXPECT_EQ(w.hooks.drags, 1);
    EXPECT_EQ(bag->firstContent, nullptr);

    // Scrolls start prompts; a dying mobile's use request has no bit 31.
    CDynamicObj* scroll = w.item(0x40002002, 3829);
    CObjectManager::UseObject(scroll);
    ASSERT_EQ(w.hooks.prompts.size(), 1u);
    EXPECT_EQ(w.hooks.prompts[0].name, "scroll");
    EXPECT_EQ(w.hooks.prompts[0].type, 0);
    // The prompt carries the scroll's serial as its number, so the answer can be matched to the
    // item; no use request goes out yet.
    EXPECT_EQ(w.hooks.prompts[0].number, int32_t(0x40002002));
    EXPECT_TRUE(w.hooks.uses.empty());
    CMobile* dying = w.mobile(0x2003);
    CMobile::StartDeath(dying, 0, 0);
    CObjectManager::UseObject(dying);
    ASSERT_EQ(w.hooks.uses.size(), 1u);
    EXPECT_EQ(w.hooks.uses[0], 0x2003u);
    // StartDeath has set bit 31 in the mobile's serial. The remembered serial keeps it, while the
    // request is sent without it: 0x80002003 becomes 0x2003.
    EXPECT_EQ(CObjectManager::lastUsedSerial, 0x80002003u);
    // A map item with its gump open brings the gump up.
    CMapItem* map = static_cast<CMapItem*>(w.item(0x40002004, G::MAP));
    // Any pointer that is not null counts as an open gump; this one points to no object and must
    // not be followed.
    map->mapGump.set(reinterpret_cast<CGump*>(0x3000));
    CObjectManager::UseObject(map);
    EXPECT_EQ(w.hooks.broughtToFront.size(), 1u);
    // Still the one request of the dying mobile: the open map sends none.
    EXPECT_EQ(w.hooks.uses.size(), 1u);
    // Taken out before the world's destructor releases the map item.
    map->mapGump.set(nullptr);
}

TEST(Names, ArticlesAndBracketedPlurals) {
    ObjectWorld w;
    // Both article flags together mean "the".
    w.tiles.item(100) = {TileFlag::ARTICLE_A | TileFlag::ARTICLE_AN, 0, 0, 0, 0, 0, 0, 0, "sun"};
    w.tiles.item(101) = {TileFlag::ARTICLE_AN, 0, 0, 0, 0, 0, 0, 0, "apple%s%"};
    w.tiles.item(102) = {0, 0, 0, 0, 0, 0, 0, 0, "twentycharacterslong"};
    // Between percent signs stands the plural ending, then after a slash the singular one:
    // loa%ves/f% gives "loaves" and "loaf". Without the closing sign the ending runs to the end of
    // the name, so this gives "unclosedes" and "unclosedx".
    w.tiles.item(103) = {TileFlag::ARTICLE_A, 0, 0, 0, 0, 0, 0, 0, "unclosed%es/x"};
    w.reload();
    // Graphics outside the item table, 16384 and -1, must give an empty string and not a null
    // pointer.
    struct Case {
        int32_t graphic;
        bool plural;
        const char* name;
    } cases[] = {
        {G::LOAF, false, "a loaf"},   {G::LOAF, true, "loaves"},  {G::BAG, false, "a bag"},
        {G::BAG, true, "bags"},       {100, false, "the sun"},    {101, false, "an apple"},
        {101, true, "apples"},        {102, false, "twentycharacterslong"}, {103, false, "a unclosedx"},
        {103, true, "unclosedes"},    {16384, false, ""},         {-1, true, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(GetTileName(c.graphic, c.plural), c.name) << c.graphic;

    // A stack names itself in the plural; a static stack gets its amount first.
    CObj* loaves = NewStaticObj(G::LOAF);
    loaves->amount = 4;
    loaves->PlaceAt(101, 100, 0);
    EXPECT_STREQ(loaves->GetName(), "loaves");
    CObjectManager::ShowObjectName(loaves);
    ASSERT_EQ(w.hooks.barks.size(), 1u);
    EXPECT_EQ(w.hooks.barks[0].text, "4 loaves");
    EXPECT_EQ(w.hooks.barks[0].hue, 995);
    EXPECT_EQ(w.hooks.barks[0].journal, BarkJournal::WithoutSpeaker);
    CObjectManager::ShowObjectName(loaves); // already shows a text
    EXPECT_EQ(w.hooks.barks.size(), 1u);
    loaves->Release();
}

// A full turn is 256, so each eighth adds 32. Since y grows to the south, dy -10 is north and
// gives 0, and (10, 10), south-east, gives 96.
TEST(ArrowAngle, ReadsClockwiseFromNorth) {
    struct Case {
        int32_t dx, dy, angle;
    } cases[] = {{0, -10, 0},  {10, -10, 32}, {10, 0, 64},   {10, 10, 96},
                 {0, 10, 128}, {-10, 10, 160}, {-10, 0, 192}, {-10, -10, 224}};
    for (const Case& c : cases) EXPECT_EQ(ArrowAngle(50, 50, 50 + c.dx, 50 + c.dy), c.angle) << c.dx << "," << c.dy;
}

} // namespace
