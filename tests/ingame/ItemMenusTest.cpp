// The item menus (0x7C) and the text query (0xAB) in the real gump tree, driven through the
// window procedure: which window a menu makes, the pictures' strip and its arrows, the
// radio choices, the query's field and buttons, and the answers 0x7D and 0xAC read at the
// test shard.
#include "ingame/IngameWiring.h"
#include "app/ServerMessages.h"
#include "ingame/ItemMenus.h"
#include "ingame/ServerWindows.h"
#include "ingame/WindowMessages.h"
#include "net/CClientSock.h"
#include "render/hue.h"
#include "support/MessageDelivery.h"
#include "support/datagen/RenderData.h"
#include "support/ReportLog.h"
#include "support/ShardClient.h"
#include "support/testshard/GumpMessages.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/ShardMessages.h"
#include "support/ui/BookWindowData.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CToggleControlGump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;

constexpr uint32_t MENU = 0x40000077;
constexpr uint16_t MENU_ID = 0x0102;
using kvtest::BW::AXE, kvtest::BW::BOW, kvtest::BW::CAP; // item pictures 30, 20 and 50 wide
using kvtest::BW::NAIL, kvtest::BW::PIN;                   // 8 and 9 wide

// 0x7C: the question and the entries (graphic, hue, text); `declared` replaces the count.
Bytes itemMenu(const std::string& question, const std::vector<MenuEntry>& entries, int declared = -1) {
    std::vector<sm::MenuItem> items;
    for (const MenuEntry& e : entries) items.push_back({e.graphic, e.hue, e.name});
    return sm::itemMenu(MENU, MENU_ID, question, items, declared);
}

Bytes choice(uint16_t entry, uint16_t graphic, uint16_t hue) {
    return Bytes{0x7D, 0x40, 0, 0, 0x77, 0x01, 0x02, uint8_t(entry >> 8), uint8_t(entry), uint8_t(graphic >> 8),
                 uint8_t(graphic), uint8_t(hue >> 8), uint8_t(hue)};
}

class ItemMenus : public ::testing::Test {
protected:
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addMenuArts, kvtest::addMenuItems};
    kvtest::ReportLog log;
    kvtest::TestShard shard;
    void SetUp() override {
        ASSERT_NE(kvtest::connectClient(shard), nullptr);
        ServerMessages::Install();
        InstallIngameWiring();
    }
    void TearDown() override {
        kvtest::resetGumps();
        kvtest::disconnectClient(shard);
    }
    Bytes next() {
        Bytes m;
        EXPECT_TRUE(shard.receiveMessage(m));
        return m;
    }
    template <class G> G* top() { return static_cast<G*>(CGumpManager::topGump); }
    void doubleClick(int32_t x, int32_t y) {
        input.click(x, y);
        input.click(x, y);
    }
};

TEST_F(ItemMenus, TheFirstEntryDecidesTheKindOfMenu) {
    kvtest::deliverToHandler(itemMenu("Which?", {{AXE, 0, "axe"}, {0, 0, "none"}}));
    ASSERT_NE(CGumpManager::topGump, nullptr);
    EXPECT_STREQ(CGumpManager::topGump->label, "objpicker gump");
    EXPECT_EQ(CGumpManager::topGump->x, 0);
    EXPECT_EQ(CGumpManager::topGump->y, 0);
    kvtest::resetGumps();

    // A first entry without a graphic makes a text menu even when later ones have graphics.
    kvtest::deliverToHandler(itemMenu("Which?", {{0, 0, "one"}, {AXE, 0, "two"}}));
    auto* text = top<CStringPickerGump>();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->label, "stringpicker gump");
    EXPECT_EQ(CurrentStringPicker, text);
    EXPECT_EQ(CGumpManager::modalGump, text);
    EXPECT_EQ(text->toggles.size(), 2u);
    kvtest::resetGumps();

    // Entries past the message: nothing opens.
    for (const Bytes& bad : {itemMenu("Q", {{AXE, 0, "a"}, {BOW, 0, "b"}}, 10), itemMenu("Q", {}, 1)}) {
        kvtest::deliverToHandler(bad);
        EXPECT_EQ(CGumpManager::topGump, nullptr);
    }
    EXPECT_TRUE(log.sawPrefix("PacketManager::HandleItemMenu: a message of"));
}

TEST_F(ItemMenus, APictureIsChosenByADoubleClickAndTheStripSlides) {
    kvtest::deliverToHandler(itemMenu("Pick", {{AXE, 0, "axe"}, {BOW, 33, ""}, {CAP, 0, "cap"}}));
    auto* menu = top<CObjPickerGump>();
    ASSERT_NE(menu, nullptr);
    // The left arrow at the first picture does nothing.
    input.click(28, 70);
    EXPECT_EQ(menu->scrolling, 0);
    EXPECT_EQ(menu->firstVisible, 0);
    // Hovering a picture names it; the second entry has no name of its own.
    input.move(40 + 30 + 5, 60);
    input.run(100);
    EXPECT_EQ(menu->hoverIndex, 1);
    EXPECT_EQ(std::string(menu->nameField->text), std::string(menu->entries[1].name));
    // The right arrow slides one picture (the axe, 30 wide) out of the strip.
    input.press(265, 70);
    input.release(265, 70);
    EXPECT_EQ(menu->scrolling, 1);
    input.run(1000);
    EXPECT_EQ(menu->scrolling, 0);
    EXPECT_EQ(menu->firstVisible, 1);
    // Twice more: the right arrow at the last picture does nothing.
    input.click(265, 70);
    input.run(1000);
    EXPECT_EQ(menu->firstVisible, 2);
    input.click(265, 70);
    input.run(1000);
    EXPECT_EQ(menu->firstVisible, 2);
    EXPECT_EQ(menu->scrolling, 0);
    // A double click on the cap (now leftmost) answers with its entry, graphic and hue.
    doubleClick(45, 60);
    EXPECT_FALSE(kvtest::isTopLevel(menu));
    EXPECT_EQ(next(), choice(3, CAP, 0));

    // A picture menu closed without a choice answers 0, 0, 0.
    kvtest::deliverToHandler(itemMenu("Pick", {{AXE, 5, "axe"}}));
    input.click(150, 20, true);
    EXPECT_EQ(next(), choice(0, 0, 0));
    kvtest::deliverToHandler(itemMenu("Pick", {{AXE, 5, "axe"}}));
    doubleClick(45, 60);
    EXPECT_EQ(next(), choice(1, AXE, 5));
    EXPECT_TRUE(shard.quietFor(50));
}

// Pictures of every narrow width slide out and back in with the arrows, and the slide ends:
// the strip takes a double click again afterwards.
TEST_F(ItemMenus, ANarrowPictureSlidesOutAndBack) {
    for (uint16_t narrow : {NAIL, PIN, BOW}) {
        SCOPED_TRACE(narrow);
        kvtest::deliverToHandler(itemMenu("Pick", {{narrow, 0, "narrow"}, {CAP, 0, "cap"}}));
        auto* menu = top<CObjPickerGump>();
        ASSERT_NE(menu, nullptr);
        input.click(265, 70);
        input.run(1000);
        EXPECT_EQ(menu->scrolling, 0);
        EXPECT_EQ(menu->firstVisible, 1);
        input.click(28, 70);
        input.run(1000);
        EXPECT_EQ(menu->scrolling, 0);
        EXPECT_EQ(menu->firstVisible, 0);
        doubleClick(42, 60);
        EXPECT_FALSE(kvtest::isTopLevel(menu));
        EXPECT_EQ(next(), choice(1, narrow, 0));
        kvtest::resetGumps();
    }
}

TEST_F(ItemMenus, APicturesHueNumberIsTheHueTablesEntryBelowIt) {
    // Hue numbers count from 1, as everywhere the world's items are drawn: hue 33 is entry
    // 32. The neighbouring entries are ramps of other colours.
    kvtest::HuesFile hues;
    hues.setRamp(31, kvtest::rgb555(0, 0, 31));
    hues.setRamp(32, kvtest::rgb555(31, 0, 0));
    hues.setRamp(33, kvtest::rgb555(0, 31, 0));
    const Bytes h = hues.bytes();
    HueManager::LoadFromBytes(h.data(), h.size());
    kvtest::deliverToHandler(itemMenu("Pick", {{AXE, 0, "axe"}, {BOW, 33, "bow"}}));
    auto* menu = top<CObjPickerGump>();
    ASSERT_NE(menu, nullptr);
    const uint16_t grey = 0x4210; // the bow's pixels
    const uint16_t expected = HueManager::GetHueEntry(32).colors[(grey >> 10) & 31];
    EXPECT_EQ(menu->frames[0]->at(40 + 30 + 10, 47 + 20), expected);
    EXPECT_EQ(menu->frames[0]->at(40 + 10, 47 + 20), 0x1234); // the unhued axe
}

TEST_F(ItemMenus, TextMenusAreRadioChoicesThatMustBeChosen) {
    kvtest::deliverToHandler(itemMenu("Which one?", {{0, 0, "first"}, {0x77, 0, "second"}, {0, 0, "third"}}));
    auto* menu = top<CStringPickerGump>();
    ASSERT_NE(menu, nullptr);
    const int32_t ox = menu->x, oy = menu->y;
    // Choose with nothing on: the message, and the menu stays.
    input.click(ox + 170, oy + menu->height - 40);
    EXPECT_TRUE(kvtest::isTopLevel(menu));
    ASSERT_NE(CGumpManager::topGump, menu);
    EXPECT_TRUE(CGumpManager::topGump->IsWaitingGump());
    CGumpManager::topGump->Destroy(1);
    // The toggles are radio buttons: a second one turns the first off; clicking it again
    // keeps it on.
    CToggleControlGump* t0 = menu->toggles[0];
    CToggleControlGump* t1 = menu->toggles[1];
    auto clickToggle = [&](CToggleControlGump* t) { input.click(ox + t->x + 5, oy + t->y + 5); };
    clickToggle(t0);
    EXPECT_EQ(t0->isOn, 1);
    clickToggle(t1);
    EXPECT_EQ(t0->isOn, 0);
    EXPECT_EQ(t1->isOn, 1);
    clickToggle(t1);
    EXPECT_EQ(t1->isOn, 1);
    input.click(ox + 170, oy + menu->height - 40);
    EXPECT_FALSE(kvtest::isTopLevel(menu));
    EXPECT_EQ(next(), choice(2, 0x77, 0));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    EXPECT_EQ(CurrentStringPicker, nullptr);

    // Cancel and a right click answer 0; a close-all deletes the menu without an answer.
    kvtest::deliverToHandler(itemMenu("Q", {{0, 0, "a"}}));
    input.click(top<CGump>()->x + 50, top<CGump>()->y + top<CGump>()->height - 40);
    EXPECT_EQ(next(), choice(0, 0, 0));
    kvtest::deliverToHandler(itemMenu("Q", {{0, 0, "a"}}));
    input.click(top<CGump>()->x + 10, top<CGump>()->y + 10, true);
    EXPECT_EQ(next(), choice(0, 0, 0));
    kvtest::deliverToHandler(itemMenu("Q", {{0, 0, "a"}}));
    CGumpManager::CloseAllGumps();
    EXPECT_TRUE(shard.quietFor(50));
}

TEST_F(ItemMenus, CloseAllAnswersAPictureMenuAndLeavesAQueryOpen) {
    kvtest::deliverToHandler(itemMenu("Pick", {{AXE, 0, "axe"}}));
    kvtest::deliverToHandler(sm::textEntry(0x55, 3, "Name?", 1, 1, 20, "up to 20"));
    ASSERT_NE(CGumpManager::topGump, nullptr);
    CGump* query = CGumpManager::topGump;
    EXPECT_STREQ(query->label, "stringquery gump");
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(next(), choice(0, 0, 0));
    EXPECT_TRUE(kvtest::isTopLevel(query));
}

Bytes entryReply(uint8_t ok, const std::string& text) {
    Bytes b{0xAC, 0, uint8_t(13 + text.size()), 0, 0, 0, 0x55, 0, 3, ok, 0, uint8_t(text.size() + 1)};
    b.reserve(b.size() + text.size() + 1);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}

TEST_F(ItemMenus, QueriesAnswerWithTheirTextOrNumber) {
    // A number query: 15 typed, Enter.
    kvtest::deliverToHandler(sm::textEntry(0x55, 3, "How many?", 1, 2, 100, "0 to 100"));
    auto* query = top<CStringQueryGump>();
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->x, 121);
    EXPECT_EQ(query->y, 102);
    EXPECT_EQ(CGumpManager::modalGump, query);
    ASSERT_NE(query->field, nullptr);
    EXPECT_EQ(CGumpManager::focusGump, query->field);
    input.text("15");
    input.text("\r");
    EXPECT_EQ(next(), entryReply(1, "15"));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);

    // A text query with Cancel: Escape cancels with the text typed.
    kvtest::deliverToHandler(sm::textEntry(0x55, 3, "Name?", 1, 1, 20, ""));
    input.text("Bo");
    input.text("\x1b");
    EXPECT_EQ(next(), entryReply(0, "Bo"));

    // Without Cancel there is one button, Escape does nothing and a right click neither.
    kvtest::deliverToHandler(sm::textEntry(0x55, 3, "Name?", 0, 1, 20, ""));
    query = top<CStringQueryGump>();
    int32_t buttons = 0;
    for (CGump* c = query->firstChild; c; c = c->nextSibling) buttons += c->IsButton();
    EXPECT_EQ(buttons, 1);
    input.text("x\x1b");
    input.click(121 + 10, 102 + 10, true);
    EXPECT_TRUE(kvtest::isTopLevel(query));
    input.click(121 + 161 + 5, 102 + 190 + 5);
    EXPECT_EQ(next(), entryReply(1, "x"));

    // Another style makes no field: OK sends an empty text.
    kvtest::deliverToHandler(sm::textEntry(0x55, 3, "Sure?", 1, 0, 0, ""));
    query = top<CStringQueryGump>();
    EXPECT_EQ(query->field, nullptr);
    input.click(121 + 117 + 5, 102 + 190 + 5);
    EXPECT_EQ(next(), entryReply(1, ""));
    EXPECT_TRUE(shard.quietFor(50));
}

} // namespace
