// The chat widget family: border strips of tiled art (clipped last copy, missing art), the
// scroll bar (arrows and held track presses reported to the owner, thumb drags), mouse
// events handed to the parent, the focus notice; the chat text box as a log (bottom
// alignment, the line limit, following the bottom, scroll steps), as an input line (the
// 1023-character limit, "$", the caret kept inside a shorter line, no line at all), as a
// pick list, with a missing background art; and the translation callback's line.
#include "core/Settings.h"
#include "render/UnicodeFont.h"
#include "support/render/BlockFonts.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CThumbGump.h"
#include "ui/ChatTextBox.h"
#include "ui/ChatWidget.h"
#include "ui/MouseManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::linked;

constexpr int32_t STRIP_ART = 9100; // 30 x 8

std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out += *s < 0x80 ? char(*s) : '?';
    return out;
}

// A window of the family that records what its parts tell it.
class ChatOwner : public kvtest::ControlOwner {
public:
    using ControlOwner::ControlOwner;
    void OnScrollArrow(int32_t direction, CGump*) override { bar.push_back("arrow " + std::to_string(direction)); }
    void OnThumbMoved(int32_t position, int32_t range, CGump*) override {
        bar.push_back("thumb " + std::to_string(position) + "/" + std::to_string(range));
    }
    void OnTextScrolled(int32_t offset, int32_t maxOffset, int32_t id) override {
        scrolled = std::to_string(offset) + "/" + std::to_string(maxOffset) + "#" + std::to_string(id);
    }
    void OnChildPicked(const char16_t* value, CGump*) override { events.push_back("picked " + narrow(value)); }
    int32_t OnTextEntered(const char16_t* text, CGump*) override {
        events.push_back("entered " + narrow(text));
        return answer;
    }
    int32_t IsChatWidget() override { return 1; }
    std::vector<std::string> bar; // what the scroll bars told
    std::string scrolled;
    int32_t answer = 1;
};

class ChatWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        fonts.use();
        ChatFontNumber = 1;
        ChatSpaceWidth = 4;
        ChatAntiAlias = 0;
    }
    // A log box of 100 x 100 at (10, 10) of the owner.
    ChatTextBox* box(bool wrap = false, bool pick = false, int32_t limit = 100, int32_t background = 0) {
        auto* b = new ChatTextBox(owner, wrap, pick, limit, 5, background);
        b->SetRect(10, 10, 100, 100);
        return b;
    }
    void lines(ChatTextBox* b, int n, const char* prefix = "line ") {
        for (int i = 0; i < n; ++i) {
            std::u16string t;
            for (const char* p = prefix; *p; ++p) t += char16_t(*p);
            t += char16_t('0' + i % 10);
            b->AddLine(t.c_str(), 0x7FFF, 0x7C00, -1, -1, nullptr);
        }
    }

    kvtest::InputDriver input;
    kvtest::ControlData data{[](kvtest::GumpArtWriter& w) { w.addReadable(STRIP_ART, 30, 8); }};
    kvtest::BlockFonts fonts{5, 5, 5};
    ChatOwner* owner = linked<ChatOwner>(nullptr, 0, 0, 400, 300);
};

TEST_F(ChatWidgets, BorderStripsTileTheirArt) {
    auto* strip = new ChatBorder(owner);
    strip->Resize(false, STRIP_ART, 5, 6, 100);
    EXPECT_EQ(strip->x, 5);
    EXPECT_EQ(strip->width, 100);
    EXPECT_EQ(strip->height, 8);
    // Copies at 0, 30, 60 and one at 90 cut to 10 pixels.
    for (int32_t at : {0, 30, 60, 90})
        EXPECT_EQ(strip->frames[0]->at(at + 3, 4), data.artPixel(STRIP_ART, 3, 4)) << at;
    EXPECT_EQ(strip->frames[0]->at(99, 4), data.artPixel(STRIP_ART, 9, 4));
    strip->Resize(true, STRIP_ART, 0, 0, 20);
    EXPECT_EQ(strip->width, 30);
    EXPECT_EQ(strip->height, 20);
    EXPECT_EQ(strip->frames[0]->at(3, 12), data.artPixel(STRIP_ART, 3, 4));
    // An art the data lacks: a strip of no thickness; tiling stops at once.
    strip->Resize(false, 9999, 0, 0, 100);
    EXPECT_EQ(strip->width, 100);
    EXPECT_EQ(strip->height, 0);
    FrameBitmap bitmap(40, 8, 40);
    ChatBorder::TileHorizontal(bitmap, 9999, 0, 0, 40);
    ChatBorder::TileVertical(bitmap, STRIP_ART, 0, 0, -5);
    EXPECT_EQ(bitmap.at(3, 3), 0);
}

TEST_F(ChatWidgets, ScrollBarReportsArrowsHeldTrackAndThumb) {
    auto* bar = new ChatScrollBar(owner);
    bar->SetGeometry(100, 0, 200);
    EXPECT_EQ(bar->width, 16);
    EXPECT_EQ(bar->height, 200);
    EXPECT_EQ(bar->frames[0]->at(8, 12 + 5), data.artPixel(256, 8, 5)); // art 256 over the length
    EXPECT_EQ(bar->downButton->y, 200 - 16);
    ASSERT_NE(bar->thumb, nullptr);
    EXPECT_EQ(bar->thumb->minY, 16);
    SetScrollBarPosition(bar, 0, 1);
    // Held below the thumb: at once, five ticks later and then every tick.
    input.press(108, 150);
    for (int32_t t = 0; t < 8; ++t) input.run(33);
    input.release(108, 150);
    EXPECT_EQ(owner->bar, std::vector<std::string>(4, "arrow 1"));
    owner->bar.clear();
    input.click(108, 4); // the up arrow
    EXPECT_EQ(owner->bar, std::vector<std::string>{"arrow 0"});
    owner->bar.clear();
    bar->OnScrollThumbMoved(30, 90, bar->thumb);
    EXPECT_EQ(owner->bar, std::vector<std::string>{"thumb 30/90"});
    // A right release on the bar reaches the window at the same screen point.
    owner->events.clear();
    bar->OnRButtonUp(3, 7);
    EXPECT_EQ(owner->count("rup"), 1);
}

TEST_F(ChatWidgets, PartsHandTheirMouseToTheParentAndOrphansIgnoreIt) {
    auto* strip = new ChatBorder(owner);
    strip->Resize(false, STRIP_ART, 40, 50, 60);
    strip->OnLButtonDown(2, 3);
    strip->OnMouseDrag(4, 5);
    strip->OnRButtonUp(1, 1);
    EXPECT_EQ(owner->count("ldown 42,53"), 1);
    EXPECT_EQ(owner->count("drag"), 1);
    EXPECT_EQ(owner->count("rup"), 1);
    ChatBorder orphan(nullptr);
    orphan.OnLButtonDown(1, 1);
    orphan.OnChildPicked(u"x", nullptr);
    orphan.OnHoverTick();
    // A text box that has the focus drops its caret when another gump takes it.
    ChatTextBox* b = box();
    lines(b, 1);
    CGumpManager::SetFocusGump(b);
    b->BeginEdit();
    EXPECT_EQ(b->caret, 6);
    CGumpManager::SetFocusGump(owner);
    EXPECT_EQ(b->caret, -1);
}

TEST_F(ChatWidgets, LogBoxAlignsFollowsAndScrolls) {
    ChatTextBox* b = box();
    lines(b, 5);
    // Five lines of 18 in a box of 100: bottom-aligned with 10 empty pixels at the top.
    EXPECT_EQ(b->maxOffset, -10);
    EXPECT_EQ(b->scrollOffset, -10);
    EXPECT_EQ(owner->scrolled, "-10/-10#5");
    const FrameBitmap& f = *b->frames[0];
    EXPECT_EQ(f.at(2, 10 + 2), 0x7FFF);  // the oldest line's first glyph
    EXPECT_EQ(f.at(2, 9), 0);
    lines(b, 5);
    EXPECT_EQ(b->maxOffset, 80);
    EXPECT_EQ(b->scrollOffset, 80); // followed the bottom
    b->ScrollStep(false);
    EXPECT_EQ(b->scrollOffset, 62);
    lines(b, 1);
    EXPECT_EQ(b->scrollOffset, 62); // scrolled up: the view stays
    EXPECT_EQ(b->maxOffset, 98);
    const struct {
        int32_t from;
        bool down;
        int32_t to;
    } steps[] = {{10, false, 0}, {93, true, 98}, {0, false, 0}, {98, true, 98}};
    for (const auto& s : steps) {
        b->scrollOffset = s.from;
        owner->scrolled.clear();
        b->ScrollStep(s.down);
        EXPECT_EQ(b->scrollOffset, s.to) << s.from;
        EXPECT_EQ(owner->scrolled.empty(), s.from == s.to) << s.from; // nothing sent at an end
    }
    b->ScrollToFraction(1, 2);
    EXPECT_EQ(b->scrollOffset, 49);
    // A limit of one line keeps only the last one.
    ChatTextBox* one = box(false, false, 1);
    lines(one, 3);
    EXPECT_EQ(one->lineCount, 1);
    EXPECT_EQ(narrow(one->LastLineText()), "line 2");
    EXPECT_EQ(one->maxOffset, 18 - 100);
    one->RemoveLine(u"line 2");
    EXPECT_EQ(one->lineCount, 0);
    EXPECT_EQ(one->maxOffset, -100);
    EXPECT_EQ(narrow(one->LastLineText()), "");
    // Wrapped lines are as high as their rows.
    ChatTextBox* w = box(true);
    w->AddLine(u"aaaa bbbb cccc dddd eeee", 0x7FFF, 0, -1, -1, "deu!");
    EXPECT_EQ(w->newestLine->height, 36);
    EXPECT_STREQ(w->newestLine->languageTag, "deu");
    b->Clear();
    EXPECT_EQ(b->lineCount, 0);
    EXPECT_EQ(b->maxOffset, -100);
}

TEST_F(ChatWidgets, InputLineEditsTheNewestLine) {
    ChatTextBox* b = box();
    b->AddLine(u"", 0x7FFF, 0, -1, -1, nullptr);
    b->BeginEdit();
    for (char c : std::string("hello")) b->OnKey(c);
    EXPECT_EQ(narrow(b->LastLineText()), "hello");
    b->OnKey(0xE025);
    b->OnKey(8);
    EXPECT_EQ(narrow(b->LastLineText()), "helo");
    b->OnKey(0xE024);
    b->OnKey(8); // nothing before the start
    EXPECT_EQ(b->caret, 0);
    b->OnKey(0xE02E);
    EXPECT_EQ(narrow(b->LastLineText()), "elo");
    // Enter hands the line on and opens a new one below it.
    b->OnKey(13);
    EXPECT_EQ(owner->events.back(), "entered elo");
    EXPECT_EQ(b->lineCount, 2);
    EXPECT_EQ(narrow(b->LastLineText()), "");
    owner->answer = 0;
    b->OnKey(13);
    EXPECT_EQ(b->lineCount, 2);
    // 1023 characters: typing does nothing more.
    b->SetLastLine(std::u16string(ChatTextBox::MAX_EDIT, u'x').c_str());
    b->caret = 5;
    b->OnKey('y');
    EXPECT_EQ(std::u16string(b->LastLineText()).size(), size_t(ChatTextBox::MAX_EDIT));
    // A shorter line keeps the caret inside it; a key then goes at its end.
    b->caret = 1000;
    b->SetLastLine(u"ab");
    EXPECT_EQ(b->caret, 2);
    b->OnKey('c');
    EXPECT_EQ(narrow(b->LastLineText()), "abc");
    b->AppendToLastLine(u"de");
    EXPECT_EQ(narrow(b->LastLineText()), "abcde");
    // "$" sends the line at once, without the "$".
    owner->answer = 1;
    b->SetLastLine(u"go$");
    EXPECT_EQ(owner->events.back(), "entered go");
    EXPECT_EQ(narrow(b->LastLineText()), "");
    // Escape lets go of the focus.
    CGumpManager::SetFocusGump(b);
    b->OnKey(27);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
}

TEST_F(ChatWidgets, WithoutLinesEditingDoesNothing) {
    ChatTextBox* b = box();
    b->BeginEdit();
    EXPECT_EQ(b->caret, 0);
    for (int32_t k : {int32_t('a'), 8, 0xE02E, 0xE023, 0xE025, 13}) b->OnKey(k);
    b->SetLastLine(u"x$");
    b->AppendToLastLine(u"y");
    EXPECT_EQ(b->lineCount, 0);
    EXPECT_EQ(b->LastLineHeight(), 0);
    EXPECT_EQ(b->LastLineWidth(), 0);
    EXPECT_TRUE(owner->events.empty());
}

TEST_F(ChatWidgets, PickListReportsTheLineUnderThePointer) {
    ChatTextBox* b = box(false, true);
    lines(b, 3, "user ");
    // Lines at box y -10+46 .. : the newest "user 2" is the bottom 18 of the 100.
    input.move(10 + 20, 10 + 100 - 5);
    input.run(33);
    int32_t top = 0;
    ChatLine* line = b->LineAtPointer(&top);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(top, 82);
    EXPECT_EQ(narrow(line->text.c_str()), "user 2");
    b->Render();
    EXPECT_EQ(b->frames[0]->at(50, 90), 0x7FFF); // inverted highlight over the black background
    input.click(10 + 20, 10 + 100 - 5);
    EXPECT_EQ(owner->events.back(), "picked user 2");
    // Above the lines: nothing.
    owner->events.clear();
    input.click(10 + 20, 10 + 5);
    EXPECT_TRUE(owner->events.empty());
    b->SetOrAddLine(u"user 1", 0x1F, 0, -1, -1, nullptr);
    EXPECT_EQ(b->lineCount, 3);
    b->SetOrAddLine(u"user 9", 0x1F, 0, -1, -1, nullptr);
    EXPECT_EQ(b->lineCount, 4);
}

TEST_F(ChatWidgets, BackgroundArtAndColour) {
    ChatTextBox* tiled = box(false, false, 10, -STRIP_ART);
    EXPECT_EQ(tiled->frames[0]->at(33, 4), data.artPixel(STRIP_ART, 3, 4));
    EXPECT_EQ(tiled->frames[0]->at(3, 12), data.artPixel(STRIP_ART, 3, 4));
    ChatTextBox* missing = box(false, false, 10, -9999);
    EXPECT_EQ(missing->background, 0);
    EXPECT_EQ(missing->frames[0]->at(50, 50), 0);
    ChatTextBox* coloured = box(false, false, 10, 0x1234);
    EXPECT_EQ(coloured->frames[0]->at(50, 50), 0x1234);
    // Sizes below 1 become 1.
    coloured->SetRect(0, 0, -4, 0);
    EXPECT_EQ(coloured->width, 1);
    EXPECT_EQ(coloured->height, 1);
}

TEST_F(ChatWidgets, TranslatedLinesNameTheirSpeaker) {
    ChatTextBox* b = box();
    std::snprintf(UserLanguageCodeString, sizeof UserLanguageCodeString, "%s", "fra");
    const std::u16string longName(300, u'n');
    FormatChatLine(b, nullptr, u"Ann", u"bonjour");
    EXPECT_EQ(narrow(b->LastLineText()), "Ann: bonjour");
    EXPECT_STREQ(b->newestLine->languageTag, "fra");
    EXPECT_EQ(b->newestLine->colour, ChatColorText);
    FormatChatLine(b, nullptr, nullptr, u"alone");
    EXPECT_EQ(narrow(b->LastLineText()), "alone");
    FormatChatLine(b, nullptr, longName.c_str(), u"x");
    EXPECT_EQ(std::u16string(b->LastLineText()).size(), longName.size() + 3);
    const int32_t count = b->lineCount;
    FormatChatLine(b, nullptr, nullptr, u"");
    FormatChatLine(nullptr, nullptr, u"a", u"b");
    EXPECT_EQ(b->lineCount, count);
    // A box that closed meanwhile is not written to.
    b->Destroy(1);
    FormatChatLine(b, nullptr, u"late", u"reply");
}

} // namespace
