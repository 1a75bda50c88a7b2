// The message box, the plain picture, the sign and the player picker in the gump tree: which
// clicks the large and small boxes take, Enter as the button, the keyboard focus given back
// (also to nothing when that field closed meanwhile), the busy cursor; a sign closed by a
// right click, a picture never hit; the picker's double click, its target and the name
// request (0x98) at the test shard.
#include "app/CApp.h"
#include "app/UiHooksSetup.h"
#include "core/AppState.h"
#include "platform/Window.h"
#include "support/ShardClient.h"
#include "support/testshard/TestShard.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CDumbGump.h"
#include "ui/CSignGump.h"
#include "ui/CWaitingGump.h"
#include "ui/ContainerArt.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CUnicodeInputControlGump.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::ControlOwner;
using kvtest::linked;
using kvtest::TestGump;

class MessageBox : public ::testing::Test {
protected:
    void SetUp() override { AppState::inWorld = true; }
    void TearDown() override { AppState::inWorld = false; }
    kvtest::InputDriver input;
    kvtest::ControlData data;
    // A text field at (10, 10) in `window`.
    static CInputControlGump* fieldIn(CGump* window) {
        auto* field = new CInputControlGump(10, 10, 200, 20, CInputControlGump::TEXT, 40, 1, 0, 1, 0, 0, "");
        CGump::Link(field, window);
        return field;
    }

    // The box's button, centred near its bottom.
    static CButtonGump* button(CGump* box) { return static_cast<CButtonGump*>(box->firstChild); }
    void clickButton(CGump* box) {
        CGump* b = button(box);
        int32_t sx = 5, sy = 5;
        CGump::GumpToScreenCoords(b, &sx, &sy);
        input.click(sx + 15, sy + 10);
    }
};

TEST_F(MessageBox, SizeAndPlaceFollowTheLayout) {
    // Art 2600 is 20 x 36 here, the button art 1150 40 x 20.
    constexpr int32_t FW = 20, FH = 36;
    CGump* small = CGumpManager::OpenWaitingGump("Password incorrect!", nullptr, 0, 0);
    EXPECT_EQ(small->width, 2 * FW + 115);
    EXPECT_EQ(small->height, 2 * FH + 33);
    EXPECT_EQ(small->x, 320 - small->width / 2);
    EXPECT_EQ(small->y, 240 - small->height / 2);
    EXPECT_EQ(CGumpManager::modalGump, small);
    EXPECT_EQ(CGumpManager::topGump, small);
    EXPECT_EQ(CGumpManager::focusGump, small);
    EXPECT_EQ(button(small)->gumpArt, 1153);
    EXPECT_EQ(button(small)->x, (small->width - 40) / 2);
    EXPECT_EQ(button(small)->y, small->height - 2 * 20);
    small->Destroy(1);
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    CGump* large = CGumpManager::OpenWaitingGump(u"Wide text", nullptr, 1, 0);
    EXPECT_EQ(large->width, 2 * FW + 268);
    EXPECT_EQ(large->height, 2 * FH + 124);
    // The text is printed into frame 0 only.
    const FrameBitmap& face = *large->frames[0];
    const FrameBitmap& back = *large->frames[1];
    EXPECT_NE(face.pixels, back.pixels);
}

TEST_F(MessageBox, WhichClicksTheBoxesTake) {
    auto* below = linked<TestGump>(nullptr, 0, 0, 640, 480, 0x1111);
    // Large: every point, and no drag.
    auto* large = new CWaitingGump(-1, -1, "Connecting...", nullptr, 1, 1, 0);
    CGump::Link(large, nullptr);
    input.click(5, 5);
    EXPECT_EQ(below->count("ldown"), 0);
    input.press(large->x + 5, large->y + 5);
    input.move(large->x + 60, large->y + 45);
    input.run(40);
    input.release(large->x + 60, large->y + 45);
    EXPECT_EQ(large->x, 320 - large->width / 2);
    large->Destroy(1);
    // Small and not modal: outside its pixels the click reaches below; it drags.
    auto* small = new CWaitingGump(-1, -1, "Notice", nullptr, 0, 0, 0);
    CGump::Link(small, nullptr);
    input.click(5, 5);
    EXPECT_EQ(below->count("ldown"), 1);
    const int32_t x0 = small->x;
    input.press(small->x + 5, small->y + 5);
    input.move(small->x + 25, small->y + 5);
    input.run(40);
    input.release(small->x + 25, small->y + 5);
    EXPECT_EQ(small->x, x0 + 20);
    small->Destroy(1);
    // Small and modal: nothing outside it can be hit.
    CGumpManager::OpenWaitingGump("Modal", nullptr, 0, 0);
    input.click(5, 5);
    EXPECT_EQ(below->count("ldown"), 1);
}

TEST_F(MessageBox, EnterActsAsTheButtonAndTheHiddenGumpComesBack) {
    auto* hidden = linked<TestGump>(nullptr, 0, 0, 50, 50, 0x1111);
    hidden->SetVisible(false);
    CGump* box = CGumpManager::OpenWaitingGump("Enter", hidden, 0, 0);
    CGumpManager::waitingGump = box;
    input.key(plat::VK_RETURN);
    EXPECT_FALSE(kvtest::isTopLevel(box));
    EXPECT_EQ(hidden->visible, 1);
    EXPECT_EQ(CGumpManager::waitingGump, nullptr);
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    // With returnToMenu the button asks for the main menu instead.
    static int s_menu = 0;
    uiHooks.returnToMainMenu = [] { ++s_menu; };
    box = CGumpManager::OpenWaitingGump("Connection lost", nullptr, 0, 1);
    clickButton(box);
    EXPECT_EQ(s_menu, 1);
    EXPECT_TRUE(kvtest::isTopLevel(box));
}

TEST_F(MessageBox, FocusGoesBackToTheFieldOrToNothing) {
    auto* owner = linked<ControlOwner>(nullptr, 0, 0, 300, 60);
    // Either kind of field shows its caret again when the box closes.
    CGump* const fields[] = {
        new CInputControlGump(10, 10, 200, 20, CInputControlGump::TEXT, 40, 1, 0, 1, 0, 0, "abc"),
        new CUnicodeInputControlGump(10, 10, 200, 20, CUnicodeInputControlGump::TEXT, 40, 1, 0, 1, 0, 0),
    };
    for (CGump* f : fields) {
        SCOPED_TRACE(f->label);
        CGump::Link(f, owner);
        input.click(15, 15);
        ASSERT_EQ(CGumpManager::focusGump, f);
        const FrameBitmap& face = *f->frames[0];
        const std::vector<uint16_t> withCaret = face.pixels;
        auto caretShown = [&] { return face.pixels == withCaret; };
        CGump* box = CGumpManager::OpenWaitingGump("Wait", nullptr, 0, 0);
        EXPECT_EQ(CGumpManager::focusGump, box);
        EXPECT_FALSE(caretShown());
        clickButton(box);
        EXPECT_FALSE(kvtest::isTopLevel(box));
        EXPECT_EQ(CGumpManager::focusGump, f);
        EXPECT_TRUE(caretShown()); // (the next field is linked over this one)
    }
    // The field closes while a box is open: the box forgets it, the focus goes to nothing.
    CGump* box = CGumpManager::OpenWaitingGump("Wait", nullptr, 0, 0);
    owner->Destroy(1);
    input.pump(); // the owner and its field are freed
    clickButton(box);
    EXPECT_FALSE(kvtest::isTopLevel(box));
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
}

// A window hidden while one of its fields has the keys gives them up: typed text and Enter
// reach nothing hidden. Shown again, it gives them back to that field, unless another window
// took them meanwhile. A message box opened over the hidden window (as the front end opens
// its notices) gives them back to the field when its button shows the window again, and to
// nothing when the box closes with the window still hidden. A focus put straight on a field
// of a hidden window takes no key either.
TEST_F(MessageBox, AHiddenWindowTakesNoKeysAndGetsThemBackWhenShown) {
    auto* window = linked<ControlOwner>(nullptr, 0, 0, 300, 60);
    auto* field = fieldIn(window);
    auto* otherField = fieldIn(linked<ControlOwner>(nullptr, 0, 100, 300, 60));
    input.click(15, 15);
    ASSERT_EQ(CGumpManager::focusGump, field);
    input.text("ab");
    window->SetVisible(false);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
    input.text("cd");
    input.key(plat::VK_RETURN);
    EXPECT_STREQ(field->text, "ab");
    EXPECT_EQ(window->count("enter"), 0);
    window->SetVisible(true);
    EXPECT_EQ(CGumpManager::focusGump, field);
    input.text("e");
    EXPECT_STREQ(field->text, "abe");

    window->SetVisible(false);
    input.click(15, 115);
    ASSERT_EQ(CGumpManager::focusGump, otherField);
    window->SetVisible(true);
    EXPECT_EQ(CGumpManager::focusGump, otherField);

    input.click(200, 15); // (after the text)
    window->SetVisible(false);
    CGump* box = CGumpManager::OpenWaitingGump("Too short", window, 0, 0);
    EXPECT_EQ(CGumpManager::focusGump, box);
    clickButton(box);
    EXPECT_EQ(window->visible, 1);
    EXPECT_EQ(CGumpManager::focusGump, field);
    input.text("f");
    EXPECT_STREQ(field->text, "abef");

    window->SetVisible(false);
    box = CGumpManager::OpenWaitingGump("Closed by the connection", window, 0, 0);
    box->Destroy(1);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);

    CGumpManager::SetFocusGump(field);
    input.text("g");
    input.key(plat::VK_RETURN);
    EXPECT_STREQ(field->text, "abef");
    EXPECT_EQ(window->count("enter"), 0);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
}

// A minimised window draws only its small form's buttons: its field gives up the keys as a
// hidden one does, and has them back when the window is restored.
TEST_F(MessageBox, AMinimisedWindowTakesNoKeysAndGetsThemBackWhenRestored) {
    auto* window = linked<ControlOwner>(nullptr, 0, 0, 300, 60);
    auto* field = fieldIn(window);
    input.click(15, 15);
    ASSERT_EQ(CGumpManager::focusGump, field);
    input.text("ab");
    CGump::Minimize(window);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
    input.text("cd");
    input.key(plat::VK_RETURN);
    EXPECT_STREQ(field->text, "ab");
    EXPECT_EQ(window->count("enter"), 0);
    CGump::Restore(window);
    EXPECT_EQ(CGumpManager::focusGump, field);
    input.text("e");
    EXPECT_STREQ(field->text, "abe");

    // A focus given to a field of a minimised window reaches no key.
    CGump::Minimize(window);
    CGumpManager::SetFocusGump(field);
    input.text("g");
    EXPECT_STREQ(field->text, "abe");
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
}

TEST_F(MessageBox, BusyCursorLastsAsLongAsTheProgressBox) {
    const int32_t before = MouseManager::BusyCount();
    auto* progress = new CWaitingGump(-1, -1, "Connecting...", nullptr, 1, 1, 0);
    CGump::Link(progress, nullptr);
    EXPECT_EQ(MouseManager::BusyCount(), before + 1);
    EXPECT_EQ(button(progress)->gumpArt, 1150);
    EXPECT_EQ(button(progress)->hoverArt, 1151);
    auto* notice = new CWaitingGump(-1, -1, "Small progress", nullptr, 1, 0, 0);
    CGump::Link(notice, nullptr);
    EXPECT_EQ(MouseManager::BusyCount(), before + 1);
    progress->Destroy(1);
    notice->Destroy(1);
    EXPECT_EQ(MouseManager::BusyCount(), before);
}

TEST_F(MessageBox, SignsCloseOnARightClickAndPicturesAreNeverHit) {
    auto* below = linked<TestGump>(nullptr, 0, 0, 640, 480, 0x1111);
    std::vector<uint16_t> px(40 * 30, 0x2222);
    auto* picture = linked<CDumbGump>(nullptr, 10, 10, 40, 30, 0, px.data(), -1);
    input.click(20, 20);
    EXPECT_EQ(below->count("ldown"), 1);
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1);
    EXPECT_EQ(input.target().frameAt(20, 20), 0x2222);
    picture->Destroy(1);
    auto* sign = linked<CSignGump>(nullptr, 100, 100, 1150, "A sign", nullptr);
    EXPECT_EQ(sign->width, 40);
    input.click(110, 110);
    EXPECT_TRUE(kvtest::isTopLevel(sign));
    EXPECT_EQ(below->count("ldown"), 1);
    input.click(110, 110, true);
    EXPECT_FALSE(kvtest::isTopLevel(sign));
    ScreenRect area;
    GetContainerItemArea(9, &area);
    EXPECT_EQ(area.left, 20);
    EXPECT_EQ(area.bottom, 196);
    GetContainerItemArea(12345, &area);
    EXPECT_EQ(area.right, 200);
}

// The player picker against the test shard, with the composition root's hooks.
class Picker : public MessageBox {
protected:
    // A constructed object registers itself: the fixture's mobile leaves the registry at
    // once, or the world's per-tick walk would release (delete) it when the map centre lies
    // far away, and the pick's own link would link it twice.
    Picker() { mobile.UnlinkRegistry(); }
    void SetUp() override {
        MessageBox::SetUp();
        InstallUiHooks();
        static std::vector<std::string>* s_lines = &lines;
        s_lines = &lines;
        uiHooks.showSystemMessage = [](int32_t, int32_t, const char* text) { s_lines->push_back(text); };
        ASSERT_NE(kvtest::connectClient(shard), nullptr);
        mobile.serial = 0x00001234;
        owner = linked<ControlOwner>(nullptr, 0, 0, 300, 60);
        picker = new CInputControlGump(10, 10, 200, 20, CInputControlGump::TEXT, 40, 1, 0, 0, 0, 0, "");
        picker->playerPicker = 1;
        CGump::Link(picker, owner);
    }
    void TearDown() override {
        CApp::targetCallback = nullptr;
        CApp::ClearTargetCursor();
        kvtest::disconnectClient(shard);
        MessageBox::TearDown();
    }
    // The pick of the mobile, found by its serial while it is registered (only then: the
    // world's per-tick walk must not meet an object of the test's own).
    void pickMobile() {
        PickedTarget target;
        target.isWorldObject = true;
        target.serial = mobile.serial;
        mobile.LinkRegistry();
        CApp::targetCallback(&target);
        mobile.UnlinkRegistry();
    }
    void doubleClick() {
        input.click(20, 15);
        input.run(100);
        input.click(20, 15);
    }
    bool receive(kvtest::Bytes& m, int timeoutMs) {
        while (shard.receiveMessage(m, timeoutMs))
            if (!m.empty() && m[0] != 0x73) return true;
        return false;
    }
    kvtest::TestShard shard;
    CMobile mobile;
    ControlOwner* owner = nullptr;
    CInputControlGump* picker = nullptr;
    std::vector<std::string> lines;
};

TEST_F(Picker, DoubleClickTargetsAMobileAndAsksItsName) {
    doubleClick();
    EXPECT_EQ(owner->count("double"), 1);
    ASSERT_EQ(lines, (std::vector<std::string>{"Select a player."}));
    EXPECT_TRUE(CApp::targeting);
    ASSERT_NE(CApp::targetCallback, nullptr);
    doubleClick(); // targeting already: no second request
    EXPECT_EQ(lines.size(), 1u);
    pickMobile();
    EXPECT_STREQ(picker->text, "(mobile)");
    EXPECT_EQ(picker->value, 0x1234);
    EXPECT_EQ(owner->count("changed"), 1);
    EXPECT_FALSE(CApp::targeting);
    input.run(100); // CApp::Update sends what is queued
    kvtest::Bytes m;
    ASSERT_TRUE(receive(m, 3000));
    EXPECT_EQ(m, (kvtest::Bytes{0x98, 0x00, 0x07, 0x00, 0x00, 0x12, 0x34}));
    // The server's reply names the mobile, once, within the text's 183 characters.
    ASSERT_EQ(NameRequestPicker(), picker);
    ApplyNameReply(std::string(300, 'N').c_str());
    EXPECT_EQ(std::string(picker->text), std::string(183, 'N'));
    EXPECT_EQ(NameRequestPicker(), nullptr);
    ApplyNameReply("Other");
    EXPECT_EQ(picker->TextLength(), 183);
}

TEST_F(Picker, AnythingElseIsNotAMobile) {
    doubleClick();
    PickedTarget place;
    place.x = 100;
    CApp::targetCallback(&place);
    EXPECT_EQ(lines.back(), "Not a mobile.");
    EXPECT_STREQ(picker->text, "");
    EXPECT_EQ(owner->count("changed"), 0);
    EXPECT_FALSE(CApp::targeting);
    kvtest::Bytes m;
    input.run(100);
    EXPECT_FALSE(receive(m, 200));
}

TEST_F(Picker, APickerClosedWhilePendingIsForgotten) {
    doubleClick();
    EXPECT_EQ(PendingPlayerPicker(), picker);
    owner->Destroy(1);
    input.pump();
    EXPECT_EQ(PendingPlayerPicker(), nullptr);
    ApplyNameReply("Nobody"); // no picker waits: ignored
    pickMobile();
    EXPECT_EQ(lines.back(), "Not a mobile.");
}

} // namespace
