// The object help popup in the real gump tree: its frame, scroll bar and text box, what the
// server's 0xB7 does with an open popup (kept or replaced) and where a popup opens (at the
// pointer, or where the last one was dragged with PopupHelpSticky on).
#include "core/Settings.h"
#include "app/ServerMessages.h"
#include "ingame/CObjectHelpGump.h"
#include "ingame/GumpMessages.h"
#include "ingame/IngameHooks.h"
#include "ingame/ServerWindows.h"
#include "net/PacketManager.h"
#include "support/HookScope.h"
#include "support/datagen/ReaderFiles.h"
#include "support/testshard/GumpMessages.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CGumpManager.h"
#include "ui/ChatTextBox.h"
#include "ui/MouseManager.h"
#include "world/ObjectWorld.h"

#include <gtest/gtest.h>

namespace {

using kvtest::Bytes;

// The serial that SetUp gives its item and that help() puts in each 0xB7.
constexpr uint32_t ITEM = 0x40000100;

// ControlData is given one function for the gump arts here, so the three sets the popup is built
// with are joined in it.
void addHelpArts(kvtest::GumpArtWriter& w) {
    kvtest::addReaderArts(w);
    kvtest::addControlArts(w);
    kvtest::addChatArts(w);
}

class ObjectHelp : public ::testing::Test {
protected:
    kvtest::InputDriver input;
    kvtest::ControlData data{addHelpArts};
    kvtest::HookScope<IngameHooks> hooks{ingameHooks};
    kvtest::HookScope<ServerWindowHooks> windows{serverWindows};
    // The settings and the last place are globals that outlive a popup, so each test starts from
    // the same state: help enabled, popups persistent, not sticky, and no last place left over
    // from an earlier test's drag.
    void SetUp() override {
        ingameHooks.languageName = [] { return "english"; };
        InstallObjectHelpHooks();
        ServerMessages::Install();
        CObjectManager::MakeObject(ITEM, 3701, 0)->PlaceAt(100, 100, 0);
        ResetHelpPopupFlag();
        PopupHelpEnabledConfigured = 1;
        PopupHelpEnabled = 1;
        PopupHelpPersistant = 1;
        PopupHelpSticky = 0;
        CObjectHelpGump::lastPlaceKnown = false;
    }
    // The gumps go before the objects, so no popup is still open when the item it was opened for
    // is removed.
    void TearDown() override {
        kvtest::resetGumps();
        CObjectManager::RemoveAllButPlayer();
        ResetHelpPopupFlag();
        PopupHelpEnabledConfigured = 0;
        PopupHelpPersistant = 1;
        PopupHelpSticky = 0;
    }
    // Hands the message straight to the 0xB7 handler and returns whatever popup is then
    // registered: null when none opened, or the earlier popup when the message left it in place.
    // Tests tell kept from replaced by comparing these pointers. The pointer must be placed first,
    // because a popup that is not sticky takes its position from it.
    CObjectHelpGump* help(const std::u16string& text, int32_t px = 300, int32_t py = 200) {
        MouseManager::SetPosition(px, py);
        const Bytes m = kvtest::shardmsg::objectHelp(ITEM, text);
        PacketManager::GetHandler(0xB7)(m.data(), int32_t(m.size()));
        return static_cast<CObjectHelpGump*>(CGumpManager::helpTextGump);
    }
};

TEST_F(ObjectHelp, AFramedTextAtThePointer) {
    CObjectHelpGump* p = help(u"A sturdy bag.");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(kvtest::isTopLevel(p));
    // The popup is 160 by 100 and centred on the pointer, so (300, 200) gives (220, 150).
    EXPECT_EQ(p->x, 300 - 80);
    EXPECT_EQ(p->y, 200 - 50);
    EXPECT_EQ(p->width, 160);
    EXPECT_EQ(p->height, 100);
    // The expected layout is worked out from the loaded arts: h is the frame's height at top and
    // bottom, w its width at each side and s the scroll bar's width. The text box gets what is
    // left of 160 by 100.
    const int32_t h = GumpArtHeight(2700), w = GumpArtWidth(2701), s = GumpArtWidth(252);
    EXPECT_EQ(p->borders[0]->y, 0);
    EXPECT_EQ(p->borders[1]->y, 100 - h);
    EXPECT_EQ(p->borders[3]->x, 160 - w);
    EXPECT_EQ(p->scrollBar->x, w);
    EXPECT_EQ(p->textBox->x, w + s);
    EXPECT_EQ(p->textBox->width, 160 - 2 * w - s);
    EXPECT_EQ(p->textBox->height, 100 - 2 * h);
    ASSERT_NE(p->textBox->newestLine, nullptr);
    EXPECT_EQ(p->textBox->newestLine->text, u"A sturdy bag.");
    EXPECT_EQ(p->textBox->newestLine->colour, PopupHelpTextColor);
    // Hit where its parts are; the right button does nothing to it.
    EXPECT_EQ(p->HitTest(1, 1), 1);
    // Hit points are the popup's own, so x 200 lies past its width of 160.
    EXPECT_EQ(p->HitTest(200, 1), 0);
    p->OnRButtonUp(5, 5);
    EXPECT_TRUE(kvtest::isTopLevel(p));
    // Closed, the gump manager forgets it.
    p->Destroy(1);
    EXPECT_EQ(CGumpManager::helpTextGump, nullptr);
}

TEST_F(ObjectHelp, AnOpenPopupIsKeptOrReplaced) {
    // In the English cases a popup needs both configured and enabled to be 1, while the German
    // ones open with both at 0. Once one is open, persistent alone decides: 1 keeps it, 0 replaces
    // it.
    const struct {
        const char* language;
        int configured, enabled, persistent;
        const char* expected; // none, new, kept, replaced
    } cases[] = {
        {"english", 0, 1, 1, "none"},     {"deutsch", 0, 0, 1, "kept"},    {"english", 1, 1, 1, "kept"},
        {"english", 1, 0, 1, "none"},     {"english", 1, 1, 0, "replaced"}, {"deutsch", 0, 0, 0, "replaced"},
    };
    for (const auto& c : cases) {
        kvtest::resetGumps();
        ResetHelpPopupFlag();
        // Static, so that the hook's lambda can read it without a capture. It is assigned on its
        // own line because a static's initialiser would run for the first case only.
        static const char* language;
        language = c.language;
        ingameHooks.languageName = [] { return language; };
        PopupHelpEnabledConfigured = uint8_t(c.configured);
        PopupHelpEnabled = uint8_t(c.enabled);
        PopupHelpPersistant = uint8_t(c.persistent);
        CObjectHelpGump* first = help(u"first");
        CObjectHelpGump* second = help(u"second");
        std::string got = "none";
        if (first && second == first) got = "kept";
        else if (first && second) got = kvtest::isTopLevel(first) ? "both" : "replaced";
        EXPECT_EQ(got, c.expected) << c.language << " " << c.configured << c.enabled << c.persistent;
    }
}

TEST_F(ObjectHelp, AStickyPopupOpensWhereTheLastWasDragged) {
    // With persistence on, the later help() calls would return this first popup instead of opening
    // new ones.
    PopupHelpPersistant = 0;
    CObjectHelpGump* p = help(u"drag me");
    ASSERT_NE(p, nullptr);
    // Pressed at (2, 2), dragged by (100, 60) (drag points are the popup's own).
    p->OnLButtonDown(2, 2);
    p->OnMouseDrag(2 + 100, 2 + 60);
    // The popup has moved along with the pointer, so the release is at (2, 2) in its own points
    // again.
    p->OnLButtonUp(2, 2);
    EXPECT_EQ(p->x, 220 + 100);
    EXPECT_EQ(p->y, 150 + 60);
    EXPECT_EQ(p->dragging, 0);
    // Not sticky: the next popup is at the pointer again.
    CObjectHelpGump* q = help(u"again", 100, 100);
    ASSERT_NE(q, nullptr);
    // The pointer at 100 gives x 20, although the last popup was dragged to 320.
    EXPECT_EQ(q->x, 100 - 80);
    // Sticky: at the last place, kept on the screen.
    PopupHelpSticky = 1;
    // Only the coordinates are written here; lastPlaceKnown, cleared in SetUp, stays as the steps
    // above left it.
    CObjectHelpGump::lastX = 320;
    CObjectHelpGump::lastY = 210;
    CObjectHelpGump* r = help(u"sticky", 50, 50);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->x, 320);
    EXPECT_EQ(r->y, 210);
    CObjectHelpGump::lastX = 5000;
    CObjectHelpGump::lastY = -300;
    CObjectHelpGump* s = help(u"far", 50, 50);
    ASSERT_NE(s, nullptr);
    // 5000 is pulled back to 480, where the right edge meets the 640 wide screen, and -300 is
    // raised to 0.
    EXPECT_EQ(s->x, 640 - 160);
    EXPECT_EQ(s->y, 0);
}

TEST_F(ObjectHelp, ALongTextScrollsThroughTheBar) {
    std::u16string text;
    for (int i = 0; i < 40; ++i) text += u"word ";
    CObjectHelpGump* p = help(text);
    ASSERT_NE(p, nullptr);
    ChatTextBox* box = p->textBox;
    EXPECT_EQ(box->scrollOffset, 0);
    // With nothing to scroll, both thumb checks below would compare 0 with 0 and prove nothing.
    ASSERT_GT(box->maxOffset, 0);
    p->OnScrollArrow(1, p->scrollBar);
    EXPECT_GT(box->scrollOffset, 0);
    // The thumb's place is given as a position out of a range: 0 of 10 is the top of the text, 10
    // of 10 the box's largest offset.
    p->OnThumbMoved(0, 10, p->scrollBar);
    EXPECT_EQ(box->scrollOffset, 0);
    p->OnThumbMoved(10, 10, p->scrollBar);
    EXPECT_EQ(box->scrollOffset, box->maxOffset);
}

} // namespace
