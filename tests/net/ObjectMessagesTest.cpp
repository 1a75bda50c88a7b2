/*
 * Drives the object-message handlers with raw message bytes and checks what they leave in the
 * world. A test builds a MessageWorld, sets up objects, makes a message with the msg builders,
 * possibly cuts or miscounts it, and passes it to send, which looks the handler up by the first
 * byte. Results are read back from CObjectManager and the objects themselves, from the hook calls
 * kept in the recorder, and from the captured report log. Much of the state is static and outlives
 * a test, so the fixture's destructor or the test itself must put it back.
 */
#include "world/ObjectWorld.h"

#include "core/AppState.h"
#include "core/Settings.h"
#include "net/ObjectMessages.h"
#include "net/PacketManager.h"
#include "net/ShardConnection.h"
#include "render/GraphicManager.h"
#include "support/ObjectMessageRecorder.h"
#include "support/ReportCapture.h"
#include "support/testshard/WorldMessages.h"
#include "world/MobileDraw.h"
#include "world/Movement.h"
#include "world/obj_mem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kvtest;
namespace msg = kvtest::shardmsg;

namespace {

// Serial 1 is also used as a plain code in some messages, so a 1 in a message argument is not
// necessarily the player.
constexpr uint32_t PLAYER = 1;

// The object scene with the player at (100, 100) and the handlers' hooks recorded.
struct MessageWorld : ObjectWorld {
    // Keeps what the handlers asked of the interface, such as gumps closed or bars updated, in
    // call order; it also answers their questions from sets a test fills, such as partyMembers and
    // statusBarsOpen.
    ObjectMessageRecorder calls;
    TestPlayer* player;
    MessageWorld() {
        player = makePlayer(100, 100, 0);
        // Handlers tell the player from other mobiles by serial, so this must be set before a
        // message is sent.
        CObjectManager::SetPlayerSerial(PLAYER);
    }
    ~MessageWorld() {
        // The drag memory, the holding flag and the fade counter are static; left as they are, a
        // refused pick-up or a death screen would leak into the next test.
        CObjectManager::pickup = {};
        CObjectManager::holding = false;
        GraphicManager::setDeathFadeCounter(0);
    }
    // Through the dispatch table, as the receive path calls it.
    void send(const Bytes& m) {
        // The first byte of a message is its type and selects the handler, so m must not be empty.
        PacketHandler h = PacketManager::GetHandler(m[0]);
        // A fatal assertion in a void helper returns from send alone; the calling test carries on
        // and fails at its later checks too.
        ASSERT_NE(h, nullptr) << std::hex << int(m[0]);
        // The handler gets the true byte count, which is what lets it notice a message shorter
        // than its fields need.
        h(m.data(), int32_t(m.size()));
    }
};

// Counts links instead of stopping at the first, so a result of 1 proves the object is in the
// world list exactly once, 0 that it was unlinked, and 2 would expose a double insertion.
int32_t worldListCount(CObj* obj) {
    int32_t n = 0;
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext) n += o == obj;
    return n;
}

// A variable-length message cut by `bytes`, its length field fixed.
Bytes cut(Bytes m, size_t bytes) {
    // The message must be longer than `bytes` and keep at least its three header bytes; otherwise
    // the size wraps around or the length writes run past the end.
    m.resize(m.size() - bytes);
    // The length is stored high byte first: 300 bytes is 0x012C, written as 0x01 then 0x2C.
    // Keeping it equal to the real size makes the missing field the one thing wrong with the
    // message.
    m[1] = uint8_t(m.size() >> 8);
    m[2] = uint8_t(m.size());
    return m;
}

TEST(WorldItemMessage, ReadsTheFieldsItsFlagsAnnounce) {
    // One row sets no optional field, others set them singly, some combine two, and the last sets
    // all five, so a field read at the wrong offset shifts a later value and shows up.
    struct Case {
        bool increment, amount, direction, hue, status;
    } cases[] = {
        {false, false, false, false, false}, {true, false, false, false, false}, {false, true, false, false, false},
        {true, true, false, false, false},   {false, false, true, false, false}, {false, false, false, true, false},
        {false, false, false, false, true},  {false, false, false, true, true},  {true, true, true, true, true},
    };
    // A new world for each row, since the object left by one row would hide a failed creation in
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.increment << c.amount << c.direction << c.hue << c.status);
        MessageWorld w;
        msg::WorldItem i;
        i.serial = 0x40000100;
        i.graphic = G::LOAF;
        i.hasIncrement = c.increment;
        // Negative values here and in z check that these bytes are read as signed; read unsigned,
        // -1 would come back as 255.
        i.increment = -1;
        i.hasAmount = c.amount;
        i.amount = 12;
        i.x = 103;
        i.y = 98;
        i.hasDirection = c.direction;
        i.direction = 5;
        i.z = -7;
        i.hasHue = c.hue;
        i.hue = 0x0123;
        i.hasStatus = c.status;
        i.status = 0x20;
        const Bytes m = msg::worldItem(i);
        {
            // Any field announced but missing drops the whole message.
            ReportLog log;
            // With one byte gone the last field is incomplete, even in the row without optional
            // fields. The handler must find this out before it creates the object.
            w.send(cut(m, 1));
            EXPECT_EQ(CObjectManager::FindObject(0x40000100), nullptr);
            EXPECT_TRUE(log.sawPart("HandleWorldItem"));
        }
        // The whole message goes to the same world, so it also shows that the dropped one left
        // nothing behind that blocks the serial.
        w.send(m);
        CDynamicObj* o = CObjectManager::FindObject(0x40000100);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->graphic, G::LOAF);
        EXPECT_EQ(o->graphicIncrement, c.increment ? -1 : 0);
        // An absent amount means one item, while the other absent fields fall back to 0. The
        // second row, for example, gives increment -1, amount 1 and direction 0.
        EXPECT_EQ(o->amount, c.amount ? 12 : 1);
        EXPECT_EQ(o->x, 103);
        EXPECT_EQ(o->y, 98);
        EXPECT_EQ(o->z, -7);
        EXPECT_EQ(o->direction, c.direction ? 5 : 0);
        EXPECT_EQ(o->hue, c.hue ? 0x0123 : 0);
        EXPECT_EQ(o->statusFlags, c.status ? 0x20 : 0);
        EXPECT_EQ(worldListCount(o), 1);
    }
}

// The message would turn the player into a loaf at x 90; both position and graphic must stay as
// makePlayer set them.
TEST(WorldItemMessage, IsIgnoredForThePlayer) {
    MessageWorld w;
    msg::WorldItem i;
    i.serial = PLAYER;
    i.graphic = G::LOAF;
    i.x = 90;
    w.send(msg::worldItem(i));
    EXPECT_EQ(w.player->x, 100);
    EXPECT_EQ(w.player->graphic, 400);
}

TEST(DeleteMessage, HidesPartyMembersAndAMoveShowsThemAgain) {
    MessageWorld w;
    msg::Mobile m;
    m.serial = 0x101;
    m.x = 102;
    w.send(msg::incomingMobile(m, {}));
    CDynamicObj* member = CObjectManager::FindObject(0x101);
    ASSERT_NE(member, nullptr);
    // Membership is answered from this set at the time of the delete, so the entry has to be in
    // place before the message goes out.
    w.calls.partyMembers.insert(0x101);
    w.send(msg::deleteObject(0x101));
    // The same pointer must come back: the member is taken out of the world list and marked not
    // shown, but the object lives on.
    EXPECT_EQ(CObjectManager::FindObject(0x101), member);
    EXPECT_EQ(member->shown, 0);
    EXPECT_EQ(worldListCount(member), 0);
    EXPECT_EQ(w.calls.targetCloses, std::vector<uint32_t>{0x101});
    m.x = 103;
    // A move for a hidden member must link it into the world list again, once, and clear the flags
    // that hid it, without making a second object.
    w.send(msg::mobileMoving(m));
    EXPECT_EQ(member->shown, 1);
    EXPECT_EQ(member->notInWorld, 0);
    EXPECT_EQ(worldListCount(member), 1);
    EXPECT_EQ(member->inList, 1);
    // Anyone else is deleted; unknown serials and the player are left alone.
    w.calls.partyMembers.clear();
    w.send(msg::deleteObject(0x40009999));
    w.send(msg::deleteObject(PLAYER));
    w.send(msg::deleteObject(0x101));
    EXPECT_EQ(CObjectManager::FindObject(0x101), nullptr);
    EXPECT_EQ(CObjectManager::GetPlayer(), w.player);
}

TEST(EquipMessage, AnotherMobileKeepsTheGraphicThePlayerTakesTheNewOne) {
    MessageWorld w;
    CMobile* other = w.mobile(0x101);
    // The shirt starts on layer 5 of one mobile so that the message has to empty the old slot as
    // well as fill the new one.
    CDynamicObj* shirt = NewDynamicObj(0x40000200, G::SHIRT, 0);
    ASSERT_TRUE(CMobile::Equip(shirt, other, 5));
    // Moved to another mobile: the old graphic stays.
    CMobile* second = w.mobile(0x102, 400, 102, 102);
    // The message names a torch, yet on a mobile other than the player an existing item keeps its
    // shirt graphic; the hue 0x0022 is taken all the same.
    w.send(msg::equipItem(0x40000200, G::TORCH, 0, 5, 0x102, 0x0022));
    EXPECT_EQ(second->layers[5], shirt);
    EXPECT_EQ(other->layers[5], nullptr);
    EXPECT_EQ(shirt->graphic, G::SHIRT);
    EXPECT_EQ(shirt->hue, 0x0022);
    // Onto the player: the new graphic.
    w.send(msg::equipItem(0x40000200, G::TORCH, 1, 2, PLAYER, 0));
    EXPECT_EQ(w.player->layers[2], shirt);
    EXPECT_EQ(shirt->graphic, G::TORCH);
    EXPECT_EQ(shirt->graphicIncrement, 1);
    // A new container item is a container.
    w.send(msg::equipItem(0x40000201, G::BAG, 0, 21, PLAYER, 0));
    ASSERT_NE(w.player->layers[21], nullptr);
    EXPECT_TRUE(w.player->layers[21]->IsContainer());
}

TEST(EquipMessage, DropsBadLayersAndLoopsLeavingTheItemAlone) {
    MessageWorld w;
    CMobile* other = w.mobile(0x101);
    CDynamicObj* bag = w.container(0x40000300);
    ReportLog log;
    // Rows in order: a layer just past the slots, the largest layer byte, the player as the item,
    // a mobile equipped on itself, which would make a parent loop, and a wearer that does not
    // exist.
    struct Case {
        uint32_t item;
        uint8_t layer;
        uint32_t mobile;
    } cases[] = {
        {0x40000300, 30, 0x101}, {0x40000300, 255, PLAYER}, {PLAYER, 5, 0x101}, {0x101, 5, 0x101}, {0x40000300, 5, 0x7777},
    };
    // All rows go into one world, so the checks below hold only if none of the messages changed
    // anything.
    for (const Case& c : cases) w.send(msg::equipItem(c.item, G::SHIRT, 0, c.layer, c.mobile, 0));
    EXPECT_EQ(bag->parent, nullptr);
    // The bag must still be linked in the world. A handler that detached the item before it had
    // checked layer and wearer would leave it nowhere.
    EXPECT_EQ(bag->notInWorld, 0);
    EXPECT_EQ(worldListCount(bag), 1);
    EXPECT_EQ(bag->graphic, G::BAG);
    EXPECT_EQ(w.player->parent, nullptr);
    for (CDynamicObj* slot : other->layers) EXPECT_EQ(slot, nullptr);
    // An unknown wearer must not be created just because a message mentions it.
    EXPECT_EQ(CObjectManager::FindObject(0x7777), nullptr);
    EXPECT_TRUE(log.sawPart("layer 30"));
}

TEST(IncomingMobileMessage, ReadsEquipmentWithAndWithoutHueAndEnd) {
    struct Case {
        const char* name;
        std::vector<msg::Equipment> equipment;
        bool terminator;
        // Bytes taken off the end after building; 0 leaves the message whole.
        size_t cutBytes;
        // The slots expected to be filled, with no others. A broken entry costs that entry, not
        // those before it: cutting one byte from the hued torch still leaves the shirt worn.
        std::vector<std::pair<int, uint16_t>> worn; // layer, hue
        // Whether a complaint is expected. A missing or cut end marker is reported even when the
        // entries before it were all read.
        bool logged;
    } cases[] = {
        {"plain", {{0x40000401, G::SHIRT, 5}, {0x40000402, G::TORCH, 2}}, true, 0, {{5, 0}, {2, 0}}, false},
        {"hued", {{0x40000401, G::SHIRT, 5, true, 0x0044}, {0x40000402, G::TORCH, 2}}, true, 0, {{5, 0x44}, {2, 0}}, false},
        {"no end", {{0x40000401, G::SHIRT, 5, true, 0x0044}, {0x40000402, G::TORCH, 2}}, false, 0, {{5, 0x44}, {2, 0}}, true},
        {"cut in an entry", {{0x40000401, G::SHIRT, 5}, {0x40000402, G::TORCH, 2, true, 7}}, false, 1, {{5, 0}}, true},
        {"cut in a serial", {{0x40000401, G::SHIRT, 5}}, true, 2, {{5, 0}}, true},
        {"layer 30", {{0x40000401, G::SHIRT, 30}, {0x40000402, G::TORCH, 2}}, true, 0, {{2, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageWorld w;
        ReportLog log;
        msg::Mobile m;
        m.serial = 0x101;
        m.x = 101;
        // Holds two values: 0x83 is the running bit 0x80 plus direction 3, which the handler must
        // split into running 1 and direction 3.
        m.direction = 0x83;
        m.notoriety = 3;
        w.send(cut(msg::incomingMobile(m, c.equipment, c.terminator), c.cutBytes));
        CDynamicObj* found = CObjectManager::FindObject(0x101);
        ASSERT_NE(found, nullptr);
        ASSERT_TRUE(found->IsMobile());
        CMobile* mobile = static_cast<CMobile*>(found);
        EXPECT_EQ(mobile->notoriety, 3);
        EXPECT_EQ(mobile->direction, 3);
        EXPECT_EQ(mobile->running, 1);
        EXPECT_EQ(mobile->inList, 1);
        int32_t worn = 0;
        // Counting filled slots catches an item put on a layer the row does not list; the loop
        // below looks just at the listed ones.
        for (CDynamicObj* slot : mobile->layers) worn += slot != nullptr;
        EXPECT_EQ(worn, int32_t(c.worn.size()));
        for (const auto& [layer, hue] : c.worn) {
            ASSERT_NE(mobile->layers[layer], nullptr) << layer;
            EXPECT_EQ(mobile->layers[layer]->hue, hue);
        }
        // Either report counts, because the bad layer row ends properly and so gives a different
        // complaint from the cut rows.
        EXPECT_EQ(log.sawPart("terminator") || log.sawPart("layer 30"), c.logged);
    }
}

TEST(IncomingMobileMessage, AsksForNamesAndStatusAsTheSettingsSay) {
    MessageWorld w;
    // The setting is global; it is saved here and restored at the end so that other tests see the
    // value they expect.
    const uint8_t savedNames = ShowIncomingNames;
    ShowIncomingNames = 1;
    msg::Mobile m;
    m.serial = 0x101;
    w.send(msg::incomingMobile(m, {}));
    m.serial = 0x102;
    m.status = 0x80; // hidden
    w.send(msg::incomingMobile(m, {}));
    m.serial = 0x103;
    // The hidden status is cleared again so that body 0 is the one reason left for not asking for
    // this mobile's name.
    m.status = 0;
    m.body = 0;
    w.send(msg::incomingMobile(m, {}));
    m.serial = PLAYER;
    // The body is valid again, which leaves the player's serial as the reason that no name is
    // requested.
    m.body = 400;
    w.send(msg::incomingMobile(m, {}));
    // Known already: no second request, but an open status bar asks for the status.
    m.serial = 0x101;
    w.calls.statusBarsOpen.insert(CObjectManager::FindObject(0x101));
    w.send(msg::incomingMobile(m, {}));
    // Five messages give one click, for 0x101 when it first appeared. The hidden mobile, the one
    // without a body, the player and the repeat add none.
    EXPECT_EQ(w.calls.singleClicks, std::vector<uint32_t>{0x101});
    EXPECT_EQ(w.calls.statusQueries, std::vector<uint32_t>{0x101});
    ShowIncomingNames = savedNames;
}

TEST(CorpseEquipmentMessage, StoresAtMostFortyEntriesOfTheCorpseLayers) {
    MessageWorld w;
    CDynamicObj* corpse = w.item(0x40000500, 8198);
    ASSERT_TRUE(corpse->IsCorpse());
    std::vector<msg::CorpseEntry> entries;
    // Forty entries for the same layer fill the limit; each overwrites the one before, so layer 1
    // ends with the last serial, 0x40000600 + 39 = 0x40000627.
    for (uint32_t i = 0; i < 40; ++i) entries.push_back({1, 0x40000600 + i});
    // Entry forty-one has a layer of its own, so that reading one entry too many would be visible
    // as a value on layer 2.
    entries.push_back({2, 0x40000700});
    w.send(msg::corpseEquipment(0x40000500, entries, false));
    // The downcast relies on the IsCorpse assertion above.
    auto* c = static_cast<CCorpse*>(corpse);
    EXPECT_EQ(c->Equipment(1), 0x40000600u + 39);
    EXPECT_EQ(c->Equipment(2), 0u);
    // A layer byte 0 ends the list; layers past 26 are ignored; a cut entry is not read.
    w.send(cut(msg::corpseEquipment(0x40000500, {{3, 0x40000801}, {27, 0x40000802}, {0, 0}, {4, 0x40000803}}, false), 0));
    EXPECT_EQ(c->Equipment(3), 0x40000801u);
    EXPECT_EQ(c->Equipment(4), 0u);
    w.send(cut(msg::corpseEquipment(0x40000500, {{5, 0x40000901}}, false), 1));
    EXPECT_EQ(c->Equipment(5), 0u);
    // Not a corpse: nothing stored anywhere, nothing broken.
    w.send(msg::corpseEquipment(0x40007777, entries));
}

TEST(ContainerContentsMessage, ReplacesTheContentsAndClosesAVendorsShopList) {
    MessageWorld w;
    CMobile* vendor = w.mobile(0x101);
    CDynamicObj* stock = CObjectManager::MakeObject(0x40000010, G::BAG, 0);
    // Layer 26 is the vendor's stock here; refilling a container worn there must close the shop
    // list of its wearer, so the vendor, not the bag, is expected in shopCloses.
    ASSERT_TRUE(CMobile::Equip(stock, vendor, 26));
    auto* container = static_cast<CContainerObj*>(stock);
    // Old content that the new list does not name; it has to be gone afterwards, since the message
    // replaces the contents instead of adding to them.
    CObjectManager::AddItemToContainer(0x40000011, G::LOAF, 0, 1, 5, 5, 0x40000010, 0);
    std::vector<msg::ContainerItem> items;
    for (uint32_t i = 0; i < 3; ++i) {
        msg::ContainerItem item;
        item.serial = 0x40000020 + i;
        item.graphic = G::COIN;
        // Amount and x differ per item, so mixed-up entries show: the third has amount 7 and x 20.
        item.amount = uint16_t(5 + i);
        item.x = uint16_t(10 * i);
        item.y = 7;
        item.container = 0x40000010;
        item.hue = 0x0033;
        items.push_back(item);
    }
    // Not a real gump, just a unique address to recognise in containerRedraws. Nothing may
    // dereference it.
    CGump* gump = reinterpret_cast<CGump*>(&items);
    container->containerGump.set(gump);
    w.send(msg::containerContents(items));
    EXPECT_EQ(CObjectManager::FindObject(0x40000011), nullptr);
    for (uint32_t i = 0; i < 3; ++i) {
        CDynamicObj* o = CObjectManager::FindObject(0x40000020 + i);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->parent, stock);
        EXPECT_EQ(o->amount, 5 + i);
        EXPECT_EQ(o->x, int32_t(10 * i));
        EXPECT_EQ(o->hue, 0x0033);
    }
    EXPECT_EQ(w.calls.shopCloses, std::vector<CDynamicObj*>{vendor});
    EXPECT_EQ(w.calls.containerRedraws, std::vector<CGump*>{gump});
    // The flag marks a refill in progress and must be down again once the handler returns.
    EXPECT_FALSE(PacketManager::containerBulkUpdate);
    // The address points at `items`, which is destroyed before the world is, so the container must
    // let go of it first.
    container->containerGump.set(nullptr);
}

TEST(ContainerContentsMessage, ACountPastTheMessageIsDroppedBeforeAnythingGoes) {
    MessageWorld w;
    CContainerObj* bag = w.container(0x40000010);
    CObjectManager::AddItemToContainer(0x40000011, G::LOAF, 0, 1, 5, 5, 0x40000010, 0);
    msg::ContainerItem item;
    item.serial = 0x40000020;
    item.container = 0x40000010;
    ReportLog log;
    // One entry is present while the count claims more. The count has to be checked against the
    // message size before the old contents are released, or the loaf would be lost with nothing to
    // replace it.
    for (int count : {2, 200, 65535}) w.send(msg::containerContents({item}, count));
    w.send(cut(msg::containerContents({item}), 1));
    // An empty list names no container, so nothing is emptied by it.
    w.send(msg::containerContents({}, 0));
    EXPECT_NE(CObjectManager::FindObject(0x40000011), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000020), nullptr);
    EXPECT_EQ(bag->firstContent, CObjectManager::FindObject(0x40000011));
    EXPECT_TRUE(log.sawPart("HandleContainerContents"));
}

TEST(PickUpRefusal, PutsTheItemBackAndSaysWhy) {
    // Indexed by the reason byte; reasons 5 and 6 put the item back without a word.
    const char* texts[] = {"You can not pick that up.", "That is too far away.", "That is out of sight.",
                           "That item does not belong to you.  You'll have to steal it.",
                           "You are already holding an item.", nullptr, nullptr};
    for (uint8_t reason = 0; reason <= 6; ++reason) {
        SCOPED_TRACE(int(reason));
        MessageWorld w;
        CDynamicObj* pack = CObjectManager::MakeObject(0x40000010, G::BAG, 0);
        ASSERT_TRUE(CMobile::Equip(pack, w.player, 21));
        // The drag is set up by hand: the item exists in this memory alone, so the handler has to
        // build it anew from these fields. The reset also zeroes wearerSerial, which leaves the
        // container as the place to return to.
        CObjectManager::pickup = {};
        CObjectManager::PickupMemory& p = CObjectManager::pickup;
        p.serial = 0x40000011;
        p.graphic = G::LOAF;
        p.increment = 0;
        p.hue = 0x0055;
        p.amount = 7;
        p.x = 33;
        p.y = 44;
        p.containerSerial = 0x40000010;
        CObjectManager::holding = true;
        w.send(msg::pickUpRefused(reason));
        CDynamicObj* back = CObjectManager::FindObject(0x40000011);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->parent, pack);
        EXPECT_EQ(back->x, 33);
        EXPECT_EQ(back->y, 44);
        EXPECT_EQ(back->hue, 0x0055);
        EXPECT_EQ(back->amount, 7);
        EXPECT_FALSE(CObjectManager::holding);
        EXPECT_EQ(w.calls.count("closeDragGump"), 1);
        if (texts[reason]) {
            ASSERT_EQ(w.calls.systemLines.size(), 1u);
            EXPECT_EQ(w.calls.systemLines[0].text, texts[reason]);
            EXPECT_EQ(w.calls.systemLines[0].hue, 0);
            EXPECT_EQ(w.calls.systemLines[0].font, 3);
        } else {
            EXPECT_TRUE(w.calls.systemLines.empty());
        }
        // A second answer has nothing to rebuild.
        w.send(msg::pickUpRefused(reason));
        // Comparing pointers shows that the first rebuilt object was kept, not deleted and made
        // again.
        EXPECT_EQ(CObjectManager::FindObject(0x40000011), back);
    }
}

TEST(PickUpRefusal, RebuildsOnlyIntoAHolderStillThereAndOnWornLayers) {
    struct Case {
        const char* name;
        // Where the item came from: a container serial, else a wearer serial with the layer, else
        // both 0 for the ground at x, y.
        uint32_t container, wearer;
        bool exists; // an object of the serial exists again
        bool rebuilt;
    } cases[] = {
        {"gone container", 0x40000077, 0, false, false},
        {"gone wearer", 0, 0x7777, false, false},
        {"worn", 0, 0x101, false, true},
        {"ground", 0, 0, false, true},
        {"sent again", 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageWorld w;
        CMobile* wearer = w.mobile(0x101);
        // Placed away from the remembered spot; if the server has already sent the item again, the
        // handler must keep that object and not build a second one with the same serial.
        CDynamicObj* again = c.exists ? w.item(0x40000011, G::LOAF, 103, 103) : nullptr;
        CObjectManager::pickup = {};
        CObjectManager::PickupMemory& p = CObjectManager::pickup;
        p.serial = 0x40000011;
        p.graphic = G::SHIRT;
        p.amount = 1;
        p.x = 101;
        p.y = 99;
        p.containerSerial = c.container;
        p.wearerSerial = c.wearer;
        // Set in every row, though it matters just when a wearer is named; the ground row shows
        // that a layer alone does not make the item worn.
        p.layer = 5;
        CObjectManager::holding = true;
        w.send(msg::pickUpRefused(0));
        CDynamicObj* o = CObjectManager::FindObject(0x40000011);
        // The drag ends whether or not the item could be put back; otherwise the player would go
        // on holding something that no longer exists.
        EXPECT_FALSE(CObjectManager::holding);
        EXPECT_EQ(w.calls.count("closeDragGump"), 1);
        if (c.exists) {
            EXPECT_EQ(o, again);
        } else {
            EXPECT_EQ(o != nullptr, c.rebuilt);
        }
        if (c.wearer == 0x101) {
            EXPECT_EQ(wearer->layers[5], o);
        }
        // This picks the ground row, where the rebuilt item must be linked into the world list
        // once.
        if (c.rebuilt && !c.wearer) {
            EXPECT_EQ(worldListCount(o), 1);
        }
    }
}

TEST(StatusMessages, UpdateThePlayerAndTheBars) {
    MessageWorld w;
    CMobile* other = w.mobile(0x101);
    // Pairs of maximum and current for hits, mana and stamina, in that order. All six differ, so a
    // swapped pair cannot pass.
    const uint16_t six[6] = {50, 40, 30, 20, 10, 5};
    w.send(msg::mobileAttributes(PLAYER, six));
    EXPECT_EQ(w.player->maxHits, 50);
    EXPECT_EQ(w.player->hits, 40);
    EXPECT_EQ(w.player->maxMana, 30);
    EXPECT_EQ(w.player->mana, 20);
    EXPECT_EQ(w.player->maxStamina, 10);
    EXPECT_EQ(w.player->stamina, 5);
    // The maximum comes before the current value: 0x101 gets 80 of 90 hits. The next two messages
    // carry mana and stamina.
    w.send(msg::statusValue(0xA1, 0x101, 90, 80));
    w.send(msg::statusValue(0xA2, 0x101, 70, 60));
    w.send(msg::statusValue(0xA3, PLAYER, 12, 11));
    // Unknown serials and items are not mobiles.
    w.item(0x40000005, G::LOAF);
    w.send(msg::statusValue(0xA1, 0x40000005, 1, 1));
    w.send(msg::statusValue(0xA1, 0x7777, 1, 1));
    EXPECT_EQ(w.player->maxStamina, 12);
    EXPECT_EQ(w.player->stamina, 11);
    // Mana and stamina leave the health bars alone.
    ASSERT_EQ(w.calls.healthBars.size(), 2u);
    EXPECT_EQ(w.calls.healthBars[0].serial, PLAYER);
    EXPECT_EQ(w.calls.healthBars[1].serial, 0x101u);
    EXPECT_EQ(w.calls.healthBars[1].current, 80);
    EXPECT_EQ(w.calls.healthBars[1].maximum, 90);
    // One update each for the attributes and the three single values, so index 2 is the mana
    // message with its current value 60.
    ASSERT_EQ(w.calls.statusBars.size(), 4u);
    EXPECT_EQ(w.calls.statusBars[0].kind, 6);
    EXPECT_EQ(w.calls.statusBars[2].kind, int32_t(StatusValue::Mana));
    EXPECT_EQ(w.calls.statusBars[2].current, 60);
    (void)other;
}

TEST(OpenContainerMessage, OpensTheGumpItsNumberCallsFor) {
    MessageWorld w;
    CContainerObj* bag = w.container(0x40000010);
    CMobile* other = w.mobile(0x101);
    // This serial stands for no object: the gump opens by its number alone, with a null obj.
    w.send(msg::openContainer(0xFFFFFFFF, 0x1234));
    w.send(msg::openContainer(0x101, 10));
    w.send(msg::openContainer(0x40000010, 0x3C));
    w.send(msg::openContainer(0x101, 0x3C)); // a mobile is a container too
    // A container gump needs its object, so this unknown serial opens nothing.
    w.send(msg::openContainer(0x40007777, 0x3C));
    // These two numbers go to the radar instead of an ordinary gump: 5010 is passed on as it is,
    // 5011 arrives as 0.
    w.send(msg::openContainer(1, 5010));
    w.send(msg::openContainer(0, 5011));
    w.send(msg::openContainer(0x40000010, 500));
    // Eight messages, less the unknown container and the two radar ones, leave five gumps, and
    // each of these five is also placed.
    ASSERT_EQ(w.calls.opened.size(), 5u);
    EXPECT_EQ(w.calls.opened[0].number, 0x1234);
    EXPECT_EQ(w.calls.opened[0].obj, nullptr);
    EXPECT_EQ(w.calls.opened[1].obj, other);
    EXPECT_FALSE(w.calls.opened[1].asContainer);
    EXPECT_EQ(w.calls.opened[2].obj, bag);
    EXPECT_TRUE(w.calls.opened[2].asContainer);
    EXPECT_EQ(w.calls.opened[4].number, 500);
    EXPECT_FALSE(w.calls.opened[4].asContainer);
    EXPECT_EQ(w.calls.radars, (std::vector<int32_t>{5010, 0}));
    EXPECT_EQ(w.calls.placements.size(), 5u);
    // A spellbook whose gump is open redraws; no second gump.
    w.send(msg::openContainer(0x40000010, 0xFFFF));
    ASSERT_EQ(w.calls.spellbooks.size(), 1u);
    // The world's own address serves as a recognisable gump pointer. It is compared and never read
    // through, and it is cleared again below.
    bag->containerGump.set(reinterpret_cast<CGump*>(&w));
    w.send(msg::openContainer(0x40000010, 0xFFFF));
    EXPECT_EQ(w.calls.spellbooks.size(), 1u);
    EXPECT_EQ(w.hooks.redrawnSpellbooks, std::vector<CGump*>{reinterpret_cast<CGump*>(&w)});
    bag->containerGump.set(nullptr);
}

TEST(DeathScreenMessage, ClosesGumpsFadesAndAsksForPeace) {
    MessageWorld w;
    CMobile* other = w.mobile(0x101);
    other->AddOverheadText("hail", 0, 3, nullptr, 0);
    // With 1 the message closes gumps but starts no fade; the full sequence belongs to 0.
    w.send(msg::deathScreen(1));
    EXPECT_EQ(w.calls.calls, (std::vector<std::string>{"closeAllButPartyChat", "closeModalGump"}));
    EXPECT_EQ(GraphicManager::getDeathFadeCounter(), 0);
    // Drops the calls of the first message so that the exact list below describes the second one
    // alone.
    w.calls.calls.clear();
    w.player->warMode = 1;
    w.send(msg::deathScreen(0));
    EXPECT_EQ(w.calls.calls, (std::vector<std::string>{"closeAllButPartyChat", "closeDragGump", "closeModalGump",
                                                       "clearSystemLines", "requestPeace"}));
    EXPECT_EQ(GraphicManager::getDeathFadeCounter(), 1);
    EXPECT_EQ(other->overheadTexts, nullptr);
    // One song in the whole test, so the first message must not have started any.
    EXPECT_EQ(w.calls.songs, std::vector<int32_t>{42});
}

TEST(GroupMessage, SaysWhatHappenedOverTheRightObject) {
    struct Case {
        // If first is 0, second is a result code and not a serial: 1 is removal and 0 is an
        // illegal group, while 5 is unknown and ignored. Otherwise first must be the player and
        // second a known mobile, which gets the text.
        uint32_t first, second;
        uint32_t over; // 0: no text
        const char* text;
    } cases[] = {
        {PLAYER, 0x101, 0x101, "Now grouped."}, {0, 1, PLAYER, "Removed from group."}, {0, 0, PLAYER, "Illegal group."},
        {0x105, 0x101, 0, nullptr},             {PLAYER, 0x7777, 0, nullptr},           {0, 5, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        MessageWorld w;
        w.mobile(0x101);
        w.send(msg::group(c.first, c.second));
        if (!c.text) {
            EXPECT_TRUE(w.hooks.barks.empty());
            continue;
        }
        ASSERT_EQ(w.hooks.barks.size(), 1u);
        EXPECT_EQ(w.hooks.barks[0].text, c.text);
        EXPECT_EQ(w.hooks.barks[0].speaker, CObjectManager::FindObject(c.over));
        EXPECT_EQ(w.hooks.barks[0].font, 3);
    }
}

TEST(SmallWorldMessages, MarksCombatantMapAndDrag) {
    MessageWorld w;
    CMobile* other = w.mobile(0x101);
    w.item(0x40000040, G::MAP);
    // Marks live in the connection's set, which the mobile drawing asks (the client's own
    // wiring); without a connection nothing is marked.
    EXPECT_FALSE(mobileDrawHooks.isMarked(0x101));
    ShardConnection* connection = ShardConnections::Add(ShardConnections::Create(), "test");
    ShardConnections::SetActive(connection);
    w.send(msg::objectMark(0x101, 1));
    w.send(msg::objectMark(PLAYER, 1));
    w.send(msg::objectMark(0x7777, 1));
    EXPECT_EQ(connection->markedSerials, (std::set<uint32_t>{0x101, PLAYER}));
    EXPECT_TRUE(mobileDrawHooks.isMarked(0x101));
    EXPECT_FALSE(mobileDrawHooks.isMarked(0x7777));
    w.send(msg::objectMark(0x101, 0));
    EXPECT_EQ(connection->markedSerials, (std::set<uint32_t>{PLAYER}));
    EXPECT_FALSE(mobileDrawHooks.isMarked(0x101));
    // This serial with a set flag empties the whole set instead of adding a mark.
    w.send(msg::objectMark(0xFFFFFFFF, 1));
    EXPECT_TRUE(connection->markedSerials.empty());
    EXPECT_FALSE(mobileDrawHooks.isMarked(PLAYER));
    // Deactivated before deletion, so that no active pointer is left to a deleted connection.
    ShardConnections::SetActive(nullptr);
    ShardConnections::DeleteAll();

    w.send(msg::combatant(0x101));
    EXPECT_EQ(CObjectManager::opponentSerial, 0x101u);
    // Static, and not reset by the fixture's destructor, so the test clears it itself.
    CObjectManager::opponentSerial = 0;

    const uint16_t six[6] = {1, 2, 3, 4, 5, 6};
    // A map gump needs both a map item and number 5021: this message has the wrong number, the
    // next one names a mobile, and the third satisfies both.
    w.send(msg::mapDisplay(0x40000040, 5020, six));
    w.send(msg::mapDisplay(0x101, 5021, six));
    EXPECT_EQ(w.calls.mapGumps, 0);
    w.send(msg::mapDisplay(0x40000040, 5021, six));
    EXPECT_EQ(w.calls.mapGumps, 1);

    w.send(msg::dragAnimation(G::LOAF, 2, 0x101, 1, 2, 3, 0x40000040, 4, 5, -6));
    ASSERT_EQ(w.calls.drags.size(), 1u);
    // The increment is added to the graphic before the animation is requested.
    EXPECT_EQ(w.calls.drags[0].graphic, G::LOAF + 2);
    EXPECT_EQ(w.calls.drags[0].source, other);
    EXPECT_EQ(w.calls.drags[0].target, nullptr); // an item: its point is used
    EXPECT_EQ(w.calls.drags[0].tz, -6);

    w.send(msg::mapArea(3));
    EXPECT_TRUE(AppState::inWorld);
    AppState::inWorld = false;
}

TEST(HostileMessages, AreDroppedLeavingTheWorldAsItWas) {
    MessageWorld w;
    // Chest and corpse carry the serials the message script uses, so its messages reach real
    // objects instead of being dropped for an unknown serial.
    CContainerObj* chest = w.container(msg::script::CHEST);
    CObjectManager::AddItemToContainer(0x40000021, G::COIN, 0, 5, 10, 10, msg::script::CHEST, 0);
    CDynamicObj* corpse = w.item(msg::script::CORPSE, 8198);
    ReportLog log;
    // All messages go into the same world in order, so damage from an early one would still be
    // seen by the checks at the end.
    for (const Bytes& m : msg::script::hostile(PLAYER, 100, 100)) w.send(m);
    // The cut world item made nothing; the miscounted contents released nothing.
    EXPECT_EQ(CObjectManager::FindObject(0x40000001), nullptr);
    ASSERT_NE(chest->firstContent, nullptr);
    EXPECT_EQ(chest->firstContent, CObjectManager::FindObject(0x40000021));
    // The mobile with the cut equipment list stands, unequipped; nothing went on the player.
    CDynamicObj* cutMobile = CObjectManager::FindObject(0x199);
    ASSERT_NE(cutMobile, nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000199), nullptr);
    // Empty slots and, below, a null parent show that the player was neither dressed nor worn by
    // anything.
    for (CDynamicObj* slot : w.player->layers) EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(w.player->parent, nullptr);
    EXPECT_EQ(CObjectManager::GetPlayer(), w.player);
    // The corpse took its first layers only, up to 26.
    auto* c = static_cast<CCorpse*>(corpse);
    EXPECT_EQ(c->Equipment(1), 0x40000300u);
    // Serials run on with the layers, so layer 26 holds 0x40000300 + 25 = 0x40000319.
    EXPECT_EQ(c->Equipment(26), 0x40000300u + 25);
    EXPECT_TRUE(w.calls.spellbooks.empty());
    // The log must name the handlers as well: a message dropped in silence would pass the state
    // checks but fail here.
    EXPECT_TRUE(log.sawPart("HandleWorldItem"));
    EXPECT_TRUE(log.sawPart("HandleContainerContents"));
    EXPECT_TRUE(log.sawPart("terminator"));
}

} // namespace
