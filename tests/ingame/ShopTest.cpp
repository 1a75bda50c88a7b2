// The shop window and its bill in the real gump tree: the purchase list from the vendor's
// two containers, quantities and their caps, the repeating step, the signature and the
// orders at the test shard (0x3B, 0x9F), the purchase result, the gold, the vendor's items
// changing under the bill, and the two windows closing together whichever goes first.
#include "ingame/CShopGump.h"
#include "ingame/CTradeGump.h"
#include "ingame/CContainerGump.h"
#include "ui/CThumbGump.h"
#include "ui/CToggleControlGump.h"
#include "ingame/OpenGump.h"
#include "ingame/PlayerWindows.h"
#include "ingame/ServerWindows.h"
#include "ingame/StatusMessages.h"
#include "ingame/WindowMessages.h"
#include "core/Settings.h"
#include "net/ObjectMessageHooks.h"
#include "net/ObjectMessages.h"
#include "net/ShardConnection.h"
#include "support/testshard/WorldMessages.h"
#include "support/HookScope.h"
#include "support/MessageDelivery.h"
#include "support/ShardClient.h"
#include "support/WorldScene.h"
#include "support/testshard/TestShard.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/PlayerWindowData.h"
#include "support/ui/PlayerWorld.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/GumpRef.h"
#include "world/MapManager.h"
#include "world/TileData.h"
#include "world/WorldHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace PW = kvtest::PW;

// Holds the system messages shown during a test. A function-local static can be reached from the
// hook in SetUp, whose lambda captures nothing. It outlives each test, so SetUp must clear it
// before the counts of lines mean anything.
std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}

// A vendor with two equipped containers beside a test player, and helpers to stock them, open the
// shop and sign its bill. Member order matters: C++ destroys members in reverse, so the world goes
// while the hook scopes, the control data and the input driver declared before it still stand.
class Shop : public ::testing::Test {
protected:
    kvtest::InputDriver input{800, 600};
    kvtest::ControlData data{kvtest::addShopArts, kvtest::addPlayerWindowItems};
    kvtest::HookScope<PlayerWindowHooks> playerScope{playerWindowHooks};
    kvtest::HookScope<ServerWindowHooks> serverScope{serverWindows};
    kvtest::HookScope<WindowMessageHooks> windowScope{windowMessages};
    kvtest::HookScope<WorldHooks> worldScope{worldHooks};
    kvtest::PlayerWorld world;
    kvtest::TestPlayer* player = nullptr;
    CMobile* vendor = nullptr;
    CContainerObj* stock = nullptr;  // layer 26
    CContainerObj* resale = nullptr; // layer 27
    // Counts up once for each container and offer. SetUp's two containers take 0x40000100 and
    // 0x40000101, so the first offer of a test gets 0x40000102. Serials written out in the tests
    // start at 0x40000501 and so never meet these.
    uint32_t nextSerial = 0x40000100;

    // The containers must be on the vendor before any test calls offer(), which puts its item in
    // by the container's serial.
    void SetUp() override {
        player = world.player;
        lines().clear();
        serverWindows.showSystemMessage = [](int32_t, int32_t, const char* t) { lines().push_back(t); };
        InstallShopHooks();
        vendor = new CMobile(0x2000, 400, 0);
        vendor->PlaceAt(101, 101, 0);
        stock = container(26);
        resale = container(27);
    }
    // Makes a bag and equips it on the vendor at the given layer. The static_cast is unchecked and
    // rests on PW::BAG being made as a CContainerObj, so a different graphic here needs a second
    // look at the cast.
    CContainerObj* container(int32_t layer) {
        CDynamicObj* o = CObjectManager::MakeObject(nextSerial++, PW::BAG, 0);
        EXPECT_TRUE(CMobile::Equip(o, vendor, layer));
        return static_cast<CContainerObj*>(o);
    }
    // Puts an item into the container by serial, then finds the object made for it and writes
    // price and text straight into its fields, with no offer message involved. The text must come
    // from strdup because the field is released with free; the old one is freed first, which does
    // no harm when it is null.
    CDynamicObj* offer(CContainerObj* c, uint16_t amount, uint32_t price, const char* name, uint16_t hue = 0) {
        const uint32_t serial = nextSerial++;
        CObjectManager::AddItemToContainer(serial, PW::LOAF, 0, amount, 10, 10, c->serial, hue);
        CDynamicObj* item = CObjectManager::FindObject(serial);
        item->shopPrice = price;
        std::free(item->shopText);
        item->shopText = strdup(name);
        return item;
    }
    // Opens gump 48 on the vendor, the same number the container message carries in the tests that
    // go through the handler. The cast is unchecked; callers that may get nothing assert on the
    // pointer before they use it.
    CShopGump* openShop() {
        return static_cast<CShopGump*>(CGumpManager::OpenGump(vendor, 48, nullptr, 0, 0));
    }
    // Gives 0 for an item without a row, so a 0 here does not tell a missing row from an empty
    // one. Tests that care about the difference look at billRows as well.
    static int quantityOf(CShopGump* s, uint32_t serial) {
        const BillRow* r = s->FindRow(serial);
        return r ? r->quantity : 0;
    }
    // Signs the bill: update ticks until the signature is written.
    static void sign(CShopGump* s) {
        // The callback starts the signature and each Update carries it on. The limit of 40 ticks
        // makes a signature that never ends show up as a failed expectation later instead of a
        // test that hangs.
        BillSignCallback(s->bill);
        for (int i = 0; i < 40 && s->bill->signing; ++i) s->bill->Update();
    }
};

// Covers where the bill opens, how the pair is stacked, the caps on quantities and the growing
// step of the repeat.
TEST_F(Shop, QuantitiesStayWithinWhatIsAvailableAndNineHundredNinetyNine) {
    CDynamicObj* bread = offer(stock, 5, 3, "bread");
    CDynamicObj* lots = offer(stock, 2000, 1, "nails");
    CDynamicObj* none = offer(stock, 0, 1, "nothing");
    CDynamicObj* unique = offer(resale, 7, 100, "old sword");
    CShopGump* s = openShop();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->bill, nullptr);
    EXPECT_EQ(s->bill->x, 150 + 170);
    EXPECT_EQ(s->bill->y, 5 + 214);
    // Under another window and raised again, the shop takes its bill along, above it.
    CGump* other = kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, 10, 10, uint16_t(0x7fff));
    EXPECT_EQ(CGumpManager::topGump, other);
    CGump::BringToFront(s, 0);
    EXPECT_EQ(CGumpManager::topGump, s->bill);
    // nextSibling leads downwards from topGump, so this says the bill lies directly above its shop
    // after the raise.
    EXPECT_EQ(s->bill->nextSibling, s);
    // The item with amount 0 is counted too: it has a row in the list though none of it can be
    // bought.
    EXPECT_EQ(s->RowTotal(), 4);
    // The first item of the layer-26 container starts selected.
    ASSERT_EQ(s->Offers().front().layer, 26);
    EXPECT_EQ(s->selectedSerial, s->Offers().front().item->serial);
    EXPECT_EQ(s->Offers().back().item, unique);
    // The cases run in order and each starts from the quantity the last one left. Bread goes
    // 0+3=3, then 13 is cut to the 5 in stock, then 4, then 0, and a further -3 stays at 0. Nails
    // reach 998, and 1008 is cut to 999 although 2000 are there. The layer-27 item stops at 1
    // although its amount is 7. Reordering the cases changes the expected numbers.
    struct Case {
        CDynamicObj* item;
        uint8_t layer;
        int32_t delta;
        int expected;
    } cases[] = {
        {bread, 26, 3, 3},   {bread, 26, 10, 5},   {bread, 26, -1, 4},  {bread, 26, -4, 0},
        {bread, 26, 0, 0},   {bread, 26, -3, 0},   {lots, 26, 998, 998}, {lots, 26, 10, 999},
        {none, 26, 1, 0},    {unique, 27, 1, 1},   {unique, 27, 1, 1},  {unique, 27, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item->shopText) + " " + std::to_string(c.delta));
        s->ChangeBuyQuantity(c.layer, c.item->serial, c.delta);
        EXPECT_EQ(quantityOf(s, c.item->serial), c.expected);
    }
    // Bread and the sword ended at 0 and have left the bill, so the nails remain: 999 at a price
    // of 1.
    EXPECT_EQ(s->billRows.size(), 1u);
    EXPECT_EQ(s->bill->total, 999);
    // Sixty repeats of a double click on one row: 1 x 9 + 2 x 10 + 5 x 30 + 10 x 11.
    BillClearCallback(s->bill);
    EXPECT_TRUE(s->billRows.empty());
    EXPECT_EQ(s->bill->total, 0);
    // The repeat acts on the selected row, so selection and layer are set by hand, and buttonHeld
    // goes back to 0 so that the steps begin at 1. The 9, 10, 30 and 11 calls add 9 + 20 + 150 +
    // 110 = 289, well under 999, so the cap does not hide a wrong step.
    s->selectedSerial = lots->serial;
    s->selectedLayer = 26;
    s->buttonHeld = 0;
    for (int i = 0; i < 60; ++i) ShopRepeatIncreaseCallback(s);
    EXPECT_EQ(quantityOf(s, lots->serial), 289);
}

// Checks both the stored total and the one ComputeTotal works out afresh.
TEST_F(Shop, ATotalPastThirtyTwoBitsDoesNotWrap) {
    CDynamicObj* dear = offer(stock, 999, 0xFFFFFFFFu, "crown jewels");
    CDynamicObj* bread = offer(stock, 5, 3, "bread");
    CShopGump* s = openShop();
    ASSERT_NE(s, nullptr);
    s->ChangeBuyQuantity(26, dear->serial, 999);
    s->ChangeBuyQuantity(26, bread->serial, 2);
    // The cast makes the product 64-bit: 999 x 4294967295 + 6 = 4290672327711. Without it the
    // expected value would itself wrap at 32 bits and the test would compare against the wrong
    // number.
    EXPECT_EQ(s->bill->total, int64_t(999) * 0xFFFFFFFFu + 6);
    EXPECT_EQ(s->bill->ComputeTotal(), int64_t(999) * 0xFFFFFFFFu + 6);
}

// Follows one order through its whole life: signing, sent, refused by result 1 and live again,
// then accepted by result 0.
TEST_F(Shop, SigningSendsTheExactOrderAndTheResultClearsTheSentFlag) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    // PlayerName is a global, so the end of the test empties it again; otherwise later tests would
    // run with this name.
    std::strcpy(PlayerName, "Ann");
    CDynamicObj* bread = offer(stock, 5, 3, "bread");
    CDynamicObj* unique = offer(resale, 1, 0x80000000u, "crown");
    CShopGump* s = openShop();
    s->ChangeBuyQuantity(26, bread->serial, 2);
    s->ChangeBuyQuantity(27, unique->serial, 1);
    // Prices are 32-bit: the total does not wrap.
    s->ChangeBuyQuantity(26, bread->serial, 0);
    // 2147483648 + 2 x 3 = 2147483654, just past the largest signed 32-bit value. The change by 0
    // before it leaves the bread at 2.
    EXPECT_EQ(s->bill->ComputeTotal(), int64_t(0x80000000u) + 6);
    serverWindows.setShopMoney(70000);
    EXPECT_EQ(s->playerGold, 70000u);
    // Half signed: nothing sent yet, the arrows and quantity buttons wait.
    BillSignCallback(s->bill);
    // A single tick leaves the signature unfinished, which is the state the next checks need: sent
    // is still 0, and the repeat callback must leave the bread at 2 although 5 are in stock.
    s->bill->Update();
    EXPECT_EQ(s->bill->signing, 1);
    EXPECT_EQ(s->sent, 0);
    s->selectedSerial = bread->serial;
    ShopRepeatIncreaseCallback(s);
    EXPECT_EQ(quantityOf(s, bread->serial), 2);
    for (int i = 0; i < 40 && s->bill->signing; ++i) s->bill->Update();
    EXPECT_EQ(s->sent, 1);
    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m, 1000));
    // The length 0x16 is 22: a head of 8 bytes (id, length, vendor 0x2000, one byte 0x02) and 7
    // bytes for each of the two rows (layer, serial, quantity), high byte first. The rows go out
    // in the order they were put on the bill.
    const uint32_t b = bread->serial, u = unique->serial;
    const Bytes expected{0x3B, 0x00, 0x16, 0x00, 0x00, 0x20, 0x00, 0x02,
                         26,   uint8_t(b >> 24), uint8_t(b >> 16), uint8_t(b >> 8), uint8_t(b), 0x00, 0x02,
                         27,   uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u), 0x00, 0x01};
    EXPECT_EQ(m, expected);
    // While the order is out, the vendor's items leave the bill alone.
    bread->amount = 1;
    // The stock is now 1, below the 2 ordered. With sent at 1 the row keeps its 2 and no line is
    // shown; the same call after result 1 cuts the row to 1 and reports it.
    worldHooks.buyListItemChanged(vendor, bread);
    EXPECT_EQ(quantityOf(s, bread->serial), 2);
    EXPECT_TRUE(lines().empty());
    // Result 1: the bill is live again.
    Bytes result{0x3B, 0x00, 0x08, 0x00, 0x00, 0x20, 0x00, 0x01};
    PacketManager::HandleBuyResult(result.data(), int32_t(result.size()));
    EXPECT_EQ(s->sent, 0);
    worldHooks.buyListItemChanged(vendor, bread);
    EXPECT_EQ(quantityOf(s, bread->serial), 1);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0], "bread dropped to quantity (1).");
    // Result 0: both windows close.
    CBillGump* bill = s->bill;
    // Byte 7 of the message is the result, so the same buffer serves for both answers.
    result[7] = 0;
    PacketManager::HandleBuyResult(result.data(), int32_t(result.size()));
    // Closed windows are still readable here because they are freed later, by FreeClosedGumps. The
    // bill's pointer was taken before the close so that it need not be read through the shop.
    EXPECT_FALSE(s->IsAlive());
    EXPECT_FALSE(bill->IsAlive());
    kvtest::disconnectClient(shard);
    PlayerName[0] = 0;
}

// Opens a sale list twice for the same vendor and signs the one that is left.
TEST_F(Shop, ASaleSendsItsRowsAndItsWindowReplacesTheOpenOne) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    std::vector<SellListEntry> items(2);
    // The fields are serial, graphic, hue, amount, price and name: 3 loaves at 10 and 50 coins at
    // 2.
    items[0] = {0x40000501, uint16_t(PW::LOAF), 5, 3, 10, "loaf"};
    items[1] = {0x40000502, uint16_t(PW::COIN), 3001, 50, 2, "coins"};
    windowMessages.openSellList(vendor, items);
    items[1].hue = 60001;
    windowMessages.openSellList(vendor, items);
    int shops = 0;
    CShopGump* s = nullptr;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsShopGump()) ++shops, s = static_cast<CShopGump*>(g);
    ASSERT_EQ(shops, 1);
    EXPECT_EQ(s->sellMode, 1);
    s->sellSelected = 1;
    // Sale rows are addressed by their index in the list, not by serial as purchases are. The 60
    // is cut to the 50 coins offered, and index 2 lies past the two records and must change
    // nothing.
    s->ChangeSellQuantity(1, 60);
    s->ChangeSellQuantity(0, 1);
    s->ChangeSellQuantity(2, 1); // no such record
    EXPECT_EQ(quantityOf(s, 0x40000502), 50);
    EXPECT_EQ(s->bill->ComputeTotal(), 50 * 2 + 10);
    sign(s);
    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m, 1000));
    // The length 0x15 is 21: 9 bytes of head, ending in the row count 2, and 6 bytes a row
    // (serial, quantity) with no layer. The coins come first because they were put on the bill
    // first, though they are second in the list.
    const Bytes expected{0x9F, 0x00, 0x15, 0x00, 0x00, 0x20, 0x00, 0x00, 0x02, 0x40, 0x00, 0x05, 0x02,
                         0x00, 0x32, 0x40, 0x00, 0x05, 0x01, 0x00, 0x01};
    EXPECT_EQ(m, expected);
    kvtest::disconnectClient(shard);
}

// An order carries at most 2000 rows: the bill refuses the next one and says so, so that
// what the player signs is what goes out.
TEST_F(Shop, ABillRefusesARowPastWhatAnOrderCarriesAndSaysSo) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    const int32_t max = int32_t(CShopGump::MAX_ORDER_ROWS);
    // One record more than an order holds, so the last index, max, is the row to be refused.
    std::vector<SellListEntry> items(size_t(max) + 1);
    for (int32_t i = 0; i <= max; ++i) items[size_t(i)] = {0x40010000u + uint32_t(i), uint16_t(PW::LOAF), 0, 1, 1, "loaf"};
    windowMessages.openSellList(vendor, items);
    CShopGump* s = nullptr;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsShopGump()) s = static_cast<CShopGump*>(g);
    ASSERT_NE(s, nullptr);
    for (int32_t i = 0; i < max; ++i) s->ChangeSellQuantity(i, 1);
    EXPECT_TRUE(lines().empty());
    s->ChangeSellQuantity(max, 1);
    EXPECT_EQ(s->billRows.size(), size_t(max));
    EXPECT_EQ(quantityOf(s, 0x40010000u + uint32_t(max)), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"Your shopping list is full."});
    // A row already on the bill still changes.
    s->ChangeSellQuantity(0, -1);
    // Taking row 0 back to 0 removed it and freed a place, so the row refused before now fits and
    // no second message appears.
    s->ChangeSellQuantity(max, 1);
    EXPECT_EQ(quantityOf(s, 0x40010000u + uint32_t(max)), 1);
    EXPECT_EQ(lines().size(), 1u);
    sign(s);
    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m, 5000));
    // With 2000 rows this is 9 + 6 x 2000 = 12009 bytes, which still fits the 16-bit length field.
    // Bytes 7 and 8 hold the row count, high byte first.
    ASSERT_EQ(m.size(), size_t(9 + 6 * max));
    EXPECT_EQ((m[7] << 8) | m[8], max);
    kvtest::disconnectClient(shard);
}

// An item can be released while the bill still has a row for it. What happens then depends on
// whether the order has gone out, so both cases are run on one bill.
TEST_F(Shop, ItemsLeavingTheVendorLeaveTheBillSafe) {
    CDynamicObj* bread = offer(stock, 5, 3, "bread");
    CDynamicObj* milk = offer(stock, 5, 4, "milk", 3001);
    offer(stock, 5, 4, "cheese", 60001);
    CShopGump* s = openShop();
    s->ChangeBuyQuantity(26, bread->serial, 2);
    s->ChangeBuyQuantity(26, milk->serial, 1);
    // Removed while the bill is live: the row goes with a message.
    bread->Release();
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0], "Item removed from shopping list.");
    EXPECT_EQ(s->billRows.size(), 1u);
    // Removed after signing: nobody is told, the row draws empty and adds nothing.
    sign(s);
    ASSERT_EQ(s->sent, 1);
    milk->Release();
    // The milk's row stays in billRows without its item. Both draw calls must cope with that, and
    // the row counts 0 instead of its 4.
    EXPECT_EQ(s->billRows.size(), 1u);
    s->bill->DrawRows();
    s->DrawList();
    EXPECT_EQ(s->bill->total, 0);
    // The vendor released: its windows close.
    CBillGump* bill = s->bill;
    // Calls the hook directly and leaves the vendor itself in place, so what is tested is the hook
    // closing the windows.
    worldHooks.forgetObject(vendor);
    EXPECT_FALSE(s->IsAlive());
    EXPECT_FALSE(bill->IsAlive());
}

// Three rounds close the pair by way of the shop, the bill and close-all. Each round opens a fresh
// shop on the same vendor.
TEST_F(Shop, EitherWindowClosesBoth) {
    offer(stock, 5, 3, "bread");
    for (int first = 0; first < 3; ++first) {
        SCOPED_TRACE(first);
        CShopGump* s = openShop();
        ASSERT_NE(s, nullptr);
        CBillGump* bill = s->bill;
        if (first == 0) s->Destroy(1);
        else if (first == 1) bill->Destroy(1);
        else CGumpManager::CloseAllGumps();
        // (Close-all frees at once: only the pointers are compared.)
        EXPECT_FALSE(kvtest::isTopLevel(s));
        EXPECT_FALSE(kvtest::isTopLevel(bill));
        CGumpManager::FreeClosedGumps();
        // Read again from the vendor's layer, so the next round does not rest on the old pointer
        // having outlived the close. The list is empty by now, which is why bread is offered again
        // below.
        stock = static_cast<CContainerObj*>(vendor->layers[26]);
        ASSERT_NE(stock, nullptr);
        // Closing the shop empties the vendor's containers.
        EXPECT_EQ(stock->firstContent, nullptr);
        offer(stock, 5, 3, "bread");
    }
}

// Opening a purchase closes every shop window, however they lie: here two purchases lie
// one above the other, each window above its bill, so the walk's next gump after the upper
// shop is that shop's own bill, which closes with it.
TEST_F(Shop, OpeningAPurchaseClosesEveryOtherShop) {
    kvtest::HookScope<ObjectMessageHooks> restore(objectMessageHooks);
    offer(stock, 5, 3, "bread");
    CMobile* second = new CMobile(0x2001, 400, 0);
    second->PlaceAt(102, 101, 0);
    CMobile* third = new CMobile(0x2002, 400, 0);
    third->PlaceAt(103, 101, 0);
    // Goes through the message handler, so this purchase runs the walk that closes other shops;
    // calling openShop() would leave the handler out.
    kvtest::deliverToHandler(kvtest::shardmsg::openContainer(vendor->serial, 48));
    auto* lower = dynamic_cast<CShopGump*>(CGumpManager::topGump);
    ASSERT_NE(lower, nullptr);
    // The second window as the purchase opens it, without the closing walk.
    CGump* upper = playerWindowHooks.makeShopGump(second);
    CGump::Link(upper, nullptr);
    // The stacking is the point of the test, so it is asserted first: upper shop, its bill, lower
    // shop. Closing the upper shop takes the very gump the walk would step to next.
    ASSERT_EQ(upper->nextSibling, static_cast<CShopGump*>(upper)->bill);
    ASSERT_EQ(upper->nextSibling->nextSibling, lower);

    kvtest::deliverToHandler(kvtest::shardmsg::openContainer(third->serial, 48));
    // The closed windows may be freed by now and the new one made at one of their
    // addresses: what is compared is whose windows are left, never the old pointers.
    int shops = 0, bills = 0;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (g->IsShopGump()) {
            ++shops;
            EXPECT_EQ(g->owner, third);
        }
        bills += g->IsBillGump();
    }
    EXPECT_EQ(shops, 1);
    EXPECT_EQ(bills, 1);
    // The two earlier vendors must no longer refer to any window, while the third refers to its
    // new one.
    EXPECT_EQ(vendor->attachedGump.get(), nullptr);
    EXPECT_EQ(second->attachedGump.get(), nullptr);
    EXPECT_NE(third->attachedGump.get(), nullptr);
}

// A shop list shows the items in the vendor's containers, so when the server sends new contents
// for one of them the open shop and bill must go.
TEST_F(Shop, NewContentsOfTheVendorsContainerCloseItsShopList) {
    kvtest::HookScope<ObjectMessageHooks> restore(objectMessageHooks);
    InstallShopHooks();
    offer(stock, 5, 3, "bread");
    CShopGump* s = openShop();
    ASSERT_NE(s, nullptr);
    CBillGump* bill = s->bill;
    ASSERT_EQ(vendor->attachedGump.get(), s);
    kvtest::shardmsg::ContainerItem fresh;
    fresh.serial = 0x40000900;
    fresh.container = stock->serial;
    const Bytes m = kvtest::shardmsg::containerContents({fresh});
    PacketManager::HandleContainerContents(m.data(), int32_t(m.size()));
    EXPECT_FALSE(kvtest::isTopLevel(s));
    EXPECT_FALSE(kvtest::isTopLevel(bill));
    EXPECT_EQ(vendor->attachedGump.get(), nullptr);
    ASSERT_NE(CObjectManager::FindObject(0x40000900), nullptr);
    // The new item hangs under the same container object as before: the contents were renewed and
    // the container kept.
    EXPECT_EQ(CObjectManager::FindObject(0x40000900)->parent, stock);
}

// This vendor wears neither container, so nothing is listed and nothing is selected. The scroll,
// arrow, repeat and mouse paths below are then run with no row to stand on; they must return
// without adding to the bill.
TEST_F(Shop, AVendorWithoutStockShowsAnEmptyList) {
    CMobile* bare = new CMobile(0x2001, 400, 0);
    bare->PlaceAt(102, 101, 0);
    auto* s = static_cast<CShopGump*>(CGumpManager::OpenGump(bare, 48, nullptr, 0, 0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->RowTotal(), 0);
    EXPECT_EQ(s->selectedSerial, 0u);
    s->OnScrollThumbMoved(10, 0, s->thumb);
    ShopListDownCallback(s);
    ShopListUpCallback(s);
    ShopRepeatIncreaseCallback(s);
    EXPECT_TRUE(s->billRows.empty());
    s->OnLButtonDown(100, 100);
    s->OnLButtonUp(100, 100);
    input.run(20);
}

} // namespace

namespace {

// --- secure trade -------------------------------------------------------------------------------

using Trade = Shop;

// Opens a trade through the hook and finds its window by the number of the player's own box. The
// walk starts at the top, so if two windows had the same box the upper one would be returned; null
// means that none has it.
CTradeGump* openTrade(CObj* partner, uint32_t first, uint32_t second, const char* name) {
    windowMessages.openTrade(partner, first, second, name);
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsTradeGump() && static_cast<CTradeGump*>(g)->ownContainer == first) return static_cast<CTradeGump*>(g);
    return nullptr;
}

// Both boxes exist as objects before the trade opens, and that is what gives the window its two
// views.
TEST_F(Trade, TheOwnBoxAsksAndTheServerUpdateSetsBothBoxes) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    InstallTradeHooks();
    CDynamicObj* mine = CObjectManager::MakeObject(0x40000701, PW::BAG, 0);
    mine->PlaceAt(100, 100, 0);
    CDynamicObj* theirs = CObjectManager::MakeObject(0x40000702, PW::BAG, 0);
    theirs->PlaceAt(100, 100, 0);
    CTradeGump* t = openTrade(vendor, 0x40000701, 0x40000702, "Abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x, 0);
    // The 40 characters sent are cut to 31, the 26 letters and 01234.
    EXPECT_STREQ(t->partnerName, "Abcdefghijklmnopqrstuvwxyz01234");
    ASSERT_NE(t->OwnView(), nullptr);
    ASSERT_NE(t->PartnerView(), nullptr);
    EXPECT_EQ(t->OwnView()->x, 46);
    EXPECT_EQ(t->PartnerView()->partnerView, 1);
    EXPECT_EQ(vendor->tradeGump.get(), t);
    // A click on the own box: asked, not shown.
    t->ownAcceptBox->OnLButtonDown(2, 2);
    t->ownAcceptBox->OnLButtonUp(2, 2);
    EXPECT_EQ(t->ownAcceptBox->isOn, 0);
    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m, 1000));
    // 17 bytes: action 2, the own box's serial, then 1 for accept. The box itself stays off until
    // updateTrade brings the server's word, so the window never shows an acceptance the server has
    // not confirmed.
    EXPECT_EQ(m, (Bytes{0x6F, 0x00, 0x11, 0x02, 0x40, 0x00, 0x07, 0x01, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    windowMessages.updateTrade(0x40000701, true, true);
    EXPECT_EQ(t->ownAcceptBox->isOn, 1);
    EXPECT_EQ(t->partnerAcceptBox->isOn, 1);
    // Close-all leaves it; a cancel with the own view asks the server and waits.
    CGumpManager::CloseAllGumps();
    EXPECT_TRUE(t->IsAlive());
    t->OnRButtonUp(5, 5);
    EXPECT_TRUE(t->IsAlive());
    // The right click sent action 1 with the own box's serial. The window is still alive, since
    // the server is the one to end the trade.
    ASSERT_TRUE(shard.receiveMessage(m, 1000));
    EXPECT_EQ(m, (Bytes{0x6F, 0x00, 0x11, 0x01, 0x40, 0x00, 0x07, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The server closes it: views, containers and the mobile's link go.
    windowMessages.closeTrade(0x40000702);
    // The close named the partner's box, 0x40000702, and still found the window, so either box
    // identifies a trade.
    EXPECT_FALSE(t->IsAlive());
    EXPECT_EQ(vendor->tradeGump.get(), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000701), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000702), nullptr);
    kvtest::disconnectClient(shard);
}

// Asking the server makes sense with an own view and a connection. Here each is missing in turn,
// and the window has to close by itself.
TEST_F(Trade, WithoutViewsOrAConnectionACancelClosesAtOnce) {
    InstallTradeHooks();
    CTradeGump* t = openTrade(vendor, 0x40000801, 0x40000802, "Bob");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->OwnView(), nullptr);
    t->OnRButtonUp(5, 5);
    EXPECT_FALSE(t->IsAlive());
    // Frees the first window before t is pointed at the next one; nothing may use the old pointer
    // after this.
    CGumpManager::FreeClosedGumps();
    // An own view but no connection: nobody would ever close it.
    CDynamicObj* mine = CObjectManager::MakeObject(0x40000803, PW::BAG, 0);
    mine->PlaceAt(100, 100, 0);
    t = openTrade(vendor, 0x40000803, 0, "Bob");
    ASSERT_NE(t->OwnView(), nullptr);
    t->OnRButtonUp(5, 5);
    EXPECT_FALSE(t->IsAlive());
    EXPECT_EQ(vendor->tradeGump.get(), nullptr);
}

TEST_F(Trade, ASecondStartReplacesTheWindowAndAGonePartnerClosesIt) {
    InstallTradeHooks();
    CDynamicObj* mine = CObjectManager::MakeObject(0x40000901, PW::BAG, 0);
    mine->PlaceAt(100, 100, 0);
    CTradeGump* first = openTrade(vendor, 0x40000901, 0, "Bob");
    ASSERT_NE(first, nullptr);
    mine = CObjectManager::MakeObject(0x40000901, PW::BAG, 0);
    mine->PlaceAt(100, 100, 0);
    CTradeGump* second = openTrade(vendor, 0x40000901, 0, "Bob");
    // The replaced window is closed but not yet freed, as nothing has called FreeClosedGumps in
    // between, so it can still be asked.
    EXPECT_FALSE(first->IsAlive());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(vendor->tradeGump.get(), second);
    // Releasing the partner must close the trade. The fixture's pointer is dropped right after, so
    // nothing can reach the released mobile through it.
    vendor->Release();
    vendor = nullptr;
    EXPECT_FALSE(second->IsAlive());
}

// The server starts a trade again for the boxes of the open one: the new window shows the
// same boxes with what lies in them, and its right click asks the server to cancel.
TEST_F(Trade, ASecondStartForTheOpenBoxesKeepsThemAndItsCancelGoesToTheServer) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectGameClient(shard), nullptr);
    InstallTradeHooks();
    CDynamicObj* mine = CObjectManager::MakeObject(0x40000A01, PW::BAG, 0);
    mine->PlaceAt(100, 100, 0);
    CDynamicObj* theirs = CObjectManager::MakeObject(0x40000A02, PW::BAG, 0);
    theirs->PlaceAt(100, 100, 0);
    CObjectManager::AddItemToContainer(0x40000A03, PW::LOAF, 0, 1, 20, 20, 0x40000A01, 0);
    // 20 bytes (0x14): action 0, the partner 0x2000, the own box, the partner's box, a 1, and the
    // three letters of the name.
    const Bytes start{0x6F, 0x00, 0x14, 0x00, 0x00, 0x00, 0x20, 0x00, 0x40, 0x00, 0x0A, 0x01,
                      0x40, 0x00, 0x0A, 0x02, 0x01, 'B', 'o', 'b'};
    auto windows = [] {
        std::vector<CTradeGump*> out;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (g->IsTradeGump()) out.push_back(static_cast<CTradeGump*>(g));
        return out;
    };
    ASSERT_TRUE(shard.sendMessage(start));
    ASSERT_TRUE(kvtest::pollUntil([&] { return windows().size() == 1; }, [] { ShardConnections::PollAll(); }));
    // A GumpRef becomes null when its window goes, where a plain pointer would dangle. It also
    // gives the poll below something to wait for: the number of windows is 1 both before and after
    // the replacement, so counting could not show that the second start had arrived.
    GumpRef first(windows()[0]);
    ASSERT_TRUE(shard.sendMessage(start));
    ASSERT_TRUE(kvtest::pollUntil([&] { return !first.get(); }, [] { ShardConnections::PollAll(); }));
    ASSERT_EQ(windows().size(), 1u);
    CTradeGump* t = windows()[0];
    ASSERT_NE(t->OwnView(), nullptr);
    ASSERT_NE(t->PartnerView(), nullptr);
    ASSERT_NE(CObjectManager::FindObject(0x40000A03), nullptr);
    // Replacing the window must not release the boxes, as closeTrade does: the loaf still lies in
    // the own box.
    EXPECT_EQ(CObjectManager::FindObject(0x40000A03)->parent, CObjectManager::FindObject(0x40000A01));
    EXPECT_EQ(vendor->tradeGump.get(), t);
    input.click(t->x + 5, t->y + 5, true);
    input.run(20);
    // The window stays after the right click because it has its own view and a connection; the
    // cancel goes out for box 0x40000A01 instead.
    ASSERT_EQ(windows().size(), 1u);
    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m, 1000));
    EXPECT_EQ(m, (Bytes{0x6F, 0x00, 0x11, 0x01, 0x40, 0x00, 0x0A, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    kvtest::disconnectClient(shard);
}

} // namespace
