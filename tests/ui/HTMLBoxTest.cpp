// The HTML text box: its geometry with frame and scroll bar, new text at the top, the keys
// of read-only and editable boxes, the single-line limit, cut and paste between boxes,
// dragging to move and resize, scrolling, and links: the browser gets one well-formed
// address as one argument, and nothing else is ever started.
#include "app/UiHooksSetup.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "render/UnicodeFont.h"
#include "support/HookScope.h"
#include "support/ReportLog.h"
#include "support/Subprocess.h"
#include "support/TempDir.h"
#include "support/render/BlockFonts.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CGumpManager.h"
#include "ui/CThumbGump.h"
#include "ui/HTMLBox.h"
#include "ui/UiHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using kvtest::ControlOwner;
using kvtest::linked;

constexpr int32_t ADV = 6; // block font 5 wide
constexpr int32_t KEY_LEFT = 0xE025, KEY_RIGHT = 0xE027, KEY_HOME = 0xE024, KEY_END = 0xE023, KEY_UP = 0xE026,
                  KEY_DELETE = 0xE02E, KEY_INSERT = 0xE02D;

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c == '\n' ? '|' : c < 0x80 ? char(c) : '?';
    return out;
}

class HTMLBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        fonts.use();
        HTMLBoxClipboard::Clear();
        VisitedLinkList::Clear();
    }
    void TearDown() override {
        plat::setKeyDown(plat::VK_SHIFT, false);
        HTMLBoxClipboard::Clear();
        VisitedLinkList::Clear();
    }
    // An editable plain-text box of 200 x 100 (frame 3500, scroll bar) with a text.
    HTMLBox* editable(const char16_t* text, uint32_t flags = HTMLFlags::PLAIN_TEXT) {
        auto* box = new HTMLBox(owner, 7, flags, 0, true);
        box->Resize(10, 10, 200, 100);
        box->SetText(text, 0x7FFF);
        box->placeholder = 0;
        return box;
    }
    void keys(HTMLBox* box, std::initializer_list<int32_t> codes) {
        for (int32_t k : codes) box->OnKey(k);
    }
    void type(HTMLBox* box, const char* text) {
        for (const char* p = text; *p; ++p) box->OnKey(uint8_t(*p));
    }

    kvtest::InputDriver input;
    kvtest::ControlData data{[](kvtest::GumpArtWriter& w) { w.addNinePiece(3500, {16, 32}); }};
    kvtest::BlockFonts fonts{5, 5, 5};
    ControlOwner* owner = linked<ControlOwner>(nullptr, 0, 0, 400, 300);
};

TEST_F(HTMLBoxes, GeometryFrameAndScrollBar) {
    auto* box = new HTMLBox(owner, 1, 0, 0, true);
    box->Resize(10, 20, 200, 100);
    // Inset by the left piece's width and the top piece's height; the scroll bar (art 252,
    // 16 wide) takes the right side and the full height.
    EXPECT_EQ(box->textRect.left, 16);
    EXPECT_EQ(box->textRect.top, 16);
    EXPECT_EQ(box->textRect.right, 200 - 16 - 16);
    EXPECT_EQ(box->textRect.bottom, 100 - 16);
    ASSERT_NE(box->ScrollBar(), nullptr);
    EXPECT_EQ(box->ScrollBar()->x, 184);
    EXPECT_EQ(box->ScrollBar()->height, 100);
    EXPECT_EQ(box->frameArts[0], 3500);
    // The frame: top-left corner at 0, 0, the top-right corner ends at the scroll bar.
    const FrameBitmap& f = *box->frames[0];
    EXPECT_EQ(f.at(1, 1), data.artPixel(3500, 1, 1));
    EXPECT_EQ(f.at(184 - 16 + 1, 1), data.artPixel(3502, 1, 1));
    EXPECT_EQ(f.at(1, 100 - 16 + 1), data.artPixel(3506, 1, 1));
    EXPECT_EQ(f.at(20, 20), data.artPixel(3504, 4, 4));
    // Single-line boxes take the small frame; borderless ones use the whole box.
    HTMLBox* single = new HTMLBox(owner, 2, HTMLFlags::SINGLE_LINE | HTMLFlags::NO_SCROLLBAR, 0, true);
    EXPECT_EQ(single->frameArts[8], 3008);
    EXPECT_EQ(single->ScrollBar(), nullptr);
    HTMLBox* bare = new HTMLBox(owner, 3, HTMLFlags::BORDERLESS | HTMLFlags::NO_SCROLLBAR, 0, true);
    bare->Resize(0, 0, 50, 40);
    EXPECT_EQ(bare->textRect.right, 50);
    EXPECT_EQ(bare->textRect.bottom, 40);
    // Sizes and places from outside stay bounded; nothing below 1.
    const struct {
        int32_t x, y, w, h, ex, ey, ew, eh;
    } sizes[] = {{0, 0, 0, -5, 0, 0, 1, 1},
                 {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, -HTMLBox::MAX_COORD, HTMLBox::MAX_COORD,
                  HTMLBox::MAX_SIZE, HTMLBox::MAX_SIZE}};
    for (const auto& s : sizes) {
        box->Resize(s.x, s.y, s.w, s.h);
        EXPECT_EQ(box->x, s.ex);
        EXPECT_EQ(box->y, s.ey);
        EXPECT_EQ(box->width, s.ew);
        EXPECT_EQ(box->height, s.eh);
        EXPECT_EQ(box->frames[0]->pixels.size(), size_t(s.ew) * size_t(s.eh));
    }
}

TEST_F(HTMLBoxes, NewTextStartsAtTheTopAndScrollsByLines) {
    HTMLBox* box = editable(u"1\n2\n3\n4\n5\n6\n7\n8\n9");
    // Nine lines (162) in a text rectangle 68 high.
    EXPECT_EQ(box->scrollMax, 9 * 18 - 68);
    box->OnScrollArrow(1, box->ScrollBar());
    EXPECT_EQ(box->scrollOffset, 18);
    box->OnScrollArrow(0, box->ScrollBar());
    box->OnScrollArrow(0, box->ScrollBar());
    EXPECT_EQ(box->scrollOffset, 0);
    box->OnThumbMoved(50, 100, box->ScrollBar());
    EXPECT_EQ(box->scrollOffset, box->scrollMax / 2);
    box->OnThumbMoved(500, 100, box->ScrollBar());
    EXPECT_EQ(box->scrollOffset, box->scrollMax);
    box->OnThumbMoved(5, 0, box->ScrollBar()); // no range: nothing
    EXPECT_EQ(box->scrollOffset, box->scrollMax);
    box->SetText(u"new", 0x7FFF);
    EXPECT_EQ(box->scrollOffset, 0);
    EXPECT_EQ(box->ScrollBar()->thumb->y, box->ScrollBar()->thumb->minY);
    // The caret and selection of the old text stay inside the new one.
    box->caret = 2;
    box->selectionEnd = 3;
    box->SetText(u"a", 0x7FFF);
    EXPECT_EQ(box->caret, 1);
    EXPECT_EQ(box->selectionEnd, 1);
    box->OnKey('b');
    EXPECT_EQ(narrow(box->Text()), "ab");
}

TEST_F(HTMLBoxes, EditingKeys) {
    HTMLBox* box = editable(u"");
    box->BeginEdit();
    EXPECT_EQ(CGumpManager::focusGump, box);
    type(box, "hello");
    EXPECT_EQ(narrow(box->Text()), "hello");
    EXPECT_EQ(box->caret, 5);
    keys(box, {KEY_LEFT, KEY_LEFT, 8});
    EXPECT_EQ(narrow(box->Text()), "helo");
    EXPECT_EQ(box->caret, 2);
    keys(box, {KEY_DELETE});
    EXPECT_EQ(narrow(box->Text()), "heo");
    keys(box, {KEY_HOME});
    EXPECT_EQ(box->caret, 0);
    keys(box, {8, KEY_LEFT}); // nothing before the start
    EXPECT_EQ(narrow(box->Text()), "heo");
    EXPECT_EQ(box->caret, 0);
    keys(box, {KEY_END, 13, 'x', 9});
    EXPECT_EQ(narrow(box->Text()), "heo|x    ");
    // Up goes to the line above, at the same place.
    keys(box, {KEY_HOME, KEY_RIGHT});
    EXPECT_EQ(box->caret, 1);
    keys(box, {KEY_END});
    box->caret = box->selectionEnd = 5; // "x" of the second line
    keys(box, {KEY_UP});
    EXPECT_EQ(box->caret, 1);
    // Shift extends the selection; typing replaces it.
    plat::setKeyDown(plat::VK_SHIFT, true);
    keys(box, {KEY_RIGHT, KEY_RIGHT});
    plat::setKeyDown(plat::VK_SHIFT, false);
    EXPECT_EQ(box->selectionEnd, 3);
    type(box, "Z");
    EXPECT_EQ(narrow(box->Text()), "hZ|x    ");
    // Escape lets go of the focus and the caret.
    keys(box, {27});
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
    EXPECT_EQ(box->caret, -1);
    // Without a caret nothing is typed.
    type(box, "q");
    EXPECT_EQ(narrow(box->Text()), "hZ|x    ");
    // Typing past the bottom scrolls the caret's line into view, Home scrolls back.
    box->BeginEdit();
    keys(box, {KEY_END});
    for (int i = 0; i < 6; ++i) keys(box, {13, 'n'});
    EXPECT_EQ(box->scrollOffset, 8 * 18 - 68);
    EXPECT_EQ(box->scrollOffset, box->scrollMax);
    keys(box, {KEY_HOME});
    EXPECT_EQ(box->scrollOffset, 0);
    // Tab goes to the parent when the box says so.
    box->tabToParent = 1;
    box->BeginEdit();
    keys(box, {9});
    EXPECT_EQ(owner->count("tab"), 1);
}

TEST_F(HTMLBoxes, ReadOnlyBoxesChangeNothing) {
    HTMLBox* box = editable(u"fixed", HTMLFlags::PLAIN_TEXT | HTMLFlags::READ_ONLY);
    CGumpManager::SetFocusGump(box);
    box->caret = box->selectionEnd = 2;
    keys(box, {KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_UP, 8, KEY_DELETE, 13, 9, 'a', 'b'});
    EXPECT_EQ(narrow(box->Text()), "fixed");
    EXPECT_EQ(box->caret, 2);
    // A click places no caret in a read-only box.
    box->caret = box->selectionEnd = -1;
    box->OnLButtonDown(30, 30);
    EXPECT_EQ(box->caret, -1);
    keys(box, {27});
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
}

TEST_F(HTMLBoxes, SingleLineLimitAndEnter) {
    HTMLBox* box = editable(u"", HTMLFlags::PLAIN_TEXT | HTMLFlags::SINGLE_LINE);
    box->BeginEdit();
    for (int i = 0; i < 150; ++i) box->OnKey('a' + i % 26);
    EXPECT_EQ(box->TextLength(), HTMLBox::MAX_SINGLE_LINE + 1);
    keys(box, {13});
    EXPECT_EQ(box->TextLength(), HTMLBox::MAX_SINGLE_LINE + 1);
    // A paste cannot take a box past its limit either.
    HTMLBoxClipboard::Set(std::u16string(40000, u'p'));
    HTMLBox* big = editable(u"");
    big->BeginEdit();
    plat::setKeyDown(plat::VK_SHIFT, true);
    keys(big, {KEY_INSERT});
    keys(big, {KEY_INSERT});
    plat::setKeyDown(plat::VK_SHIFT, false);
    EXPECT_EQ(big->TextLength(), HTMLBox::MAX_TEXT + 1);
}

TEST_F(HTMLBoxes, CutInOneBoxPasteInAnother) {
    HTMLBox* a = editable(u"hello world");
    HTMLBox* b = editable(u"");
    a->BeginEdit();
    a->caret = 0;
    a->selectionEnd = 5;
    plat::setKeyDown(plat::VK_SHIFT, true);
    keys(a, {KEY_DELETE});
    EXPECT_EQ(narrow(a->Text()), " world");
    EXPECT_EQ(narrow(HTMLBoxClipboard::Text()), "hello");
    b->BeginEdit();
    keys(b, {KEY_INSERT});
    plat::setKeyDown(plat::VK_SHIFT, false);
    EXPECT_EQ(narrow(b->Text()), "hello");
    EXPECT_EQ(b->caret, 5);
    // Delete without Shift deletes the selection without copying it.
    b->caret = 1;
    b->selectionEnd = 4;
    keys(b, {KEY_DELETE});
    EXPECT_EQ(narrow(b->Text()), "ho");
    EXPECT_EQ(narrow(HTMLBoxClipboard::Text()), "hello");
}

TEST_F(HTMLBoxes, ClickPlacesTheCaretAndTypingGoesThroughTheFocus) {
    HTMLBox* box = editable(u"prompt");
    box->placeholder = 1;
    // Screen: owner at 0, 0; box at 10, 10; text from 16, 16 of the box.
    input.click(10 + 16 + 1, 10 + 16 + 5);
    EXPECT_EQ(CGumpManager::focusGump, box);
    EXPECT_EQ(narrow(box->Text()), ""); // the placeholder went
    input.text("hi");
    input.pump();
    EXPECT_EQ(narrow(box->Text()), "hi");
    // A click right of the text puts the caret behind it.
    input.click(10 + 100, 10 + 16 + 5);
    EXPECT_EQ(box->caret, 2);
}

TEST_F(HTMLBoxes, PressAndDragSelectTextAndPressesReportToTheParent) {
    HTMLBox* box = editable(u"abcdefgh");
    // Text from (16, 16) of the box: characters 6 wide.
    box->OnLButtonDown(16 + 2 * ADV + 1, 20);
    EXPECT_EQ(box->caret, 2);
    box->OnMouseDrag(16 + 5 * ADV + 1, 20);
    EXPECT_EQ(box->selectionEnd, 5);
    EXPECT_EQ(box->caret, 2);
    // The selected cells are inverted in the bitmap, the others not.
    const FrameBitmap& f = *box->frames[0];
    EXPECT_EQ(f.at(16 + 3 * ADV + 1, 16 + 5), 1); // white ink inverted
    EXPECT_EQ(f.at(16 + 6 * ADV + 1, 16 + 5), 0x7FFF);
    box->OnLButtonUp(16 + 5 * ADV + 1, 20);
    // With the press flag, a press in the text is the parent's button press; the parent may
    // close itself (and the box) in it.
    HTMLBox* pressing = editable(u"x", HTMLFlags::PLAIN_TEXT | HTMLFlags::PRESS_REPORTS | HTMLFlags::READ_ONLY);
    pressing->id = 42;
    owner->react = [](kvtest::TestGump& g, const std::string& what) {
        if (what == "button 42") g.Destroy(1);
    };
    {
        CGumpManager::DispatchScope step;
        pressing->OnLButtonDown(20, 20);
        EXPECT_FALSE(pressing->IsAlive());
    }
}

TEST_F(HTMLBoxes, DraggingMovesAndResizes) {
    HTMLBox* box = editable(u"x");
    box->movable = 1;
    box->resizable = 1;
    box->OnLButtonDown(50, 50);
    box->OnMouseDrag(60, 45);
    EXPECT_EQ(box->x, 20);
    EXPECT_EQ(box->y, 5);
    box->OnLButtonUp(60, 45);
    EXPECT_EQ(HTMLBoxLastGeometry.x, 20);
    EXPECT_EQ(HTMLBoxLastGeometry.y, 5);
    plat::setKeyDown(plat::VK_SHIFT, true);
    box->OnLButtonDown(50, 50);
    box->OnMouseDrag(80, 60);
    EXPECT_EQ(box->width, 230);
    EXPECT_EQ(box->height, 110);
    EXPECT_EQ(HTMLBoxLastGeometry.width, 230);
    // Below 30 in either direction: unchanged.
    box->OnMouseDrag(80 - 210, 60);
    box->OnMouseDrag(80, 60 - 95);
    EXPECT_EQ(box->width, 230);
    EXPECT_EQ(box->height, 110);
    plat::setKeyDown(plat::VK_SHIFT, false);
    // Shift let go: moving.
    box->OnMouseDrag(90, 60);
    EXPECT_EQ(box->moving, 1);
    EXPECT_EQ(box->x, 30);
    box->OnLButtonUp(90, 60);
    EXPECT_EQ(box->moving, 0);
}

TEST_F(HTMLBoxes, LinksReachTheBrowserOnlyAsWellFormedAddresses) {
    // What the box hands on, recorded.
    kvtest::HookScope<UiHooks> hooks(uiHooks);
    static std::vector<std::string> opened;
    static std::vector<std::string> commands;
    opened.clear();
    commands.clear();
    uiHooks.openWebLink = [](const char* url) {
        opened.push_back(url);
        return true;
    };
    uiHooks.sendMessengerCommand = [](int32_t command, const char16_t* text) {
        commands.push_back(std::to_string(command) + " " + narrow(text));
    };
    const struct {
        const char16_t* html;
        const char* handed; // what reaches the hook, or "" for nothing
    } cases[] = {
        {u"<a href=\"http://example.com/a?b=1\">l</a>", "http://example.com/a?b=1"},
        {u"<a href=\"http://ex\u00e4mple.com/\">l</a>", ""},  // not narrowed: refused
        {u"<a href=\"http://example.com/ x\">l</a>", ""},     // a blank in the address
        {u"<a href=\"\">l</a>", ""},
        {u"<a int href=\"open 5\">l</a>", ""},                // internal: the messenger
    };
    for (const auto& c : cases) {
        opened.clear();
        auto* box = new HTMLBox(owner, 1, HTMLFlags::READ_ONLY | HTMLFlags::BORDERLESS | HTMLFlags::NO_SCROLLBAR, 0, true);
        box->Resize(0, 0, 200, 40);
        box->SetText(c.html, 0x7FFF);
        box->OnLButtonDown(2, 5);
        box->OnLButtonUp(2, 5);
        EXPECT_EQ(opened.size(), *c.handed ? 1u : 0u) << narrow(c.html);
        if (!opened.empty()) {
            EXPECT_EQ(opened[0], c.handed);
        }
        box->Destroy(1);
    }
    EXPECT_EQ(commands, std::vector<std::string>{"1 open 5"});
    // Links are not followed in plain-text or links-off boxes.
    auto* plain = new HTMLBox(owner, 1, HTMLFlags::LINKS_OFF | HTMLFlags::BORDERLESS | HTMLFlags::NO_SCROLLBAR, 0, true);
    plain->Resize(0, 0, 200, 40);
    plain->SetText(u"<a href=\"http://example.com/\">l</a>", 0x7FFF);
    opened.clear();
    plain->OnLButtonUp(2, 5);
    EXPECT_TRUE(opened.empty());
}

TEST_F(HTMLBoxes, TheBrowserGetsOneArgumentAndRefusedTargetsStartNothing) {
    kvtest::HookScope<UiHooks> hooks(uiHooks);
    InstallUiHooks();
    kvtest::TempDir dir;
    const std::string browser =
        dir.write("browser.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"${0%/*}/args.txt\"\n");
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    plat::regSetString("SOFTWARE\\Classes\\.html", "", "kvtestpage");
    plat::regSetString("SOFTWARE\\Classes\\kvtestpage\\shell\\open\\command", "", "\"" + browser + "\" \"%1\"");
    kvtest::ReportLog log;
    const std::u16string longTarget = u"http://example.com/" + std::u16string(3000, u'a');
    const std::u16string refused[] = {u"javascript:alert(1)", u"file:///etc/passwd", u"-x", u"http://\u00e9.com/",
                                      longTarget};
    const auto click = [&](const std::u16string& target) {
        auto* box = new HTMLBox(owner, 1, HTMLFlags::READ_ONLY | HTMLFlags::BORDERLESS | HTMLFlags::NO_SCROLLBAR, 0, true);
        box->Resize(0, 0, 200, 40);
        box->SetText((u"<a href=\"" + target + u"\">link</a>").c_str(), 0x7FFF);
        box->OnLButtonUp(2, 5);
        box->Destroy(1);
    };
    for (const auto& t : refused) click(t);
    click(u"http://example.com/page?x=1&y=2");
    EXPECT_TRUE(kvtest::waitForFileText(dir.file("args.txt"), "http://example.com/page?x=1&y=2\n", 10000));
    EXPECT_EQ(dir.read("args.txt"), "http://example.com/page?x=1&y=2\n");
    EXPECT_TRUE(log.sawPart("refused to open the link target"));
    plat::regDeleteValue("SOFTWARE\\Classes\\.html", "");
    plat::regDeleteValue("SOFTWARE\\Classes\\kvtestpage\\shell\\open\\command", "");
}

} // namespace
