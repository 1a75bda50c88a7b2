// Text, number and password fields through the window procedure: a table of keys and typed
// text (navigation at the ends and inside, Backspace and Delete, Tab/Enter/Escape, the
// name and alphanumeric refusals, a full field, the 183-character text, wide characters),
// number limits in 64 bits, the undo of an over-long insertion, double clicks against the
// 500 ms double-click time, and the caret in the composed face.
#include "core/AppState.h"
#include "platform/Window.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kvtest::ControlOwner;
using kvtest::FONT_W;
using kvtest::linked;

constexpr int32_t OX = 100, OY = 100, FX = 10, FY = 10; // owner and field places

class Fields : public ::testing::Test {
protected:
    void SetUp() override { AppState::inWorld = true; }
    void TearDown() override {
        AppState::inWorld = false;
        plat::setWideChars(false);
    }
    kvtest::InputDriver input;
    kvtest::ControlData data;

    ControlOwner* owner = linked<ControlOwner>(nullptr, OX, OY, 300, 100);

    CInputControlGump* field(const char* text, int32_t mode = CInputControlGump::TEXT, int32_t maximum = 40,
                             int32_t width = 250) {
        auto* f = new CInputControlGump(FX, FY, width, 20, mode, maximum, 1, 0, 1, 0, 0, text);
        CGump::Link(f, owner);
        return f;
    }
    // Clicks the field at its local x (the caret goes there).
    void clickAt(CInputControlGump* f, int32_t lx) { input.click(OX + f->x + lx, OY + f->y + 5); }

    // One step of a script: "home", "end", "left", "right", "up", "down", "bs", "del",
    // "tab", "enter", "esc", or "t:" and text to type.
    void step(const std::string& s) {
        if (s.rfind("t:", 0) == 0) return input.text(s.c_str() + 2);
        const struct {
            const char* name;
            uint32_t vk;
        } keys[] = {{"home", plat::VK_HOME}, {"end", plat::VK_END},      {"left", plat::VK_LEFT},
                    {"right", plat::VK_RIGHT}, {"up", plat::VK_UP},      {"down", plat::VK_DOWN},
                    {"bs", plat::VK_BACK},   {"del", plat::VK_DELETE}, {"tab", plat::VK_TAB},
                    {"enter", plat::VK_RETURN}, {"esc", plat::VK_ESCAPE}};
        for (const auto& k : keys)
            if (s == k.name) return input.key(k.vk);
        FAIL() << "unknown step " << s;
    }
    void script(const std::string& steps) {
        std::istringstream in(steps);
        for (std::string s; in >> s;) step(s);
    }
};

TEST_F(Fields, KeyTable) {
    const struct {
        const char* text;
        const char* steps;
        int32_t flags; // 1 name characters only, 2 alphanumeric only
        int32_t maximum;
        const char* expected;
        int32_t caret;
        const char* events; // the owner's notifications after the click's "clicked"
    } cases[] = {
        {"abc", "end bs", 0, 40, "ab", 2, "changed"},
        {"abc", "home bs", 0, 40, "abc", 0, "changed"}, // nothing to remove, still told
        {"abc", "home del", 0, 40, "bc", 0, "changed"},
        {"abc", "end del", 0, 40, "abc", 3, "changed"},
        {"abc", "home right del", 0, 40, "ac", 1, "changed"},
        {"abc", "end left bs", 0, 40, "ac", 1, "changed"},
        {"abc", "end left left home", 0, 40, "abc", 0, ""},
        {"abc", "home right right right right", 0, 40, "abc", 3, ""},
        {"abc", "home left up down", 0, 40, "abc", 0, ""},
        {"abc", "home t:X", 0, 40, "Xabc", 1, "changed"},
        {"abc", "home right t:-", 0, 40, "a-bc", 2, "changed"},
        {"", "t:a!b", 1, 40, "ab", 2, "changed changed"},
        {"", "t:O'Neil_Jr.", 1, 40, "O'NeilJr.", 9, "changed changed changed changed changed changed changed changed changed"},
        {"", "t:a_b-c", 2, 40, "abc", 3, "changed changed changed"},
        {"abc", "end t:d", 0, 3, "abc", 3, ""},
        {"abc", "tab enter esc", 0, 40, "abc", 0, "tab enter escape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" " << c.steps);
        CInputControlGump* f = field(c.text, CInputControlGump::TEXT, c.maximum);
        f->nameCharsOnly = c.flags & 1;
        f->alphanumericOnly = (c.flags & 2) != 0;
        clickAt(f, 1);
        ASSERT_EQ(CGumpManager::focusGump, f);
        owner->events.clear();
        script(c.steps);
        EXPECT_STREQ(f->text, c.expected);
        EXPECT_EQ(f->caret, c.caret);
        std::string events;
        for (const std::string& e : owner->events) events += (events.empty() ? "" : " ") + e;
        EXPECT_EQ(events, c.events);
        f->Destroy(1);
    }
}

TEST_F(Fields, TextStopsAt183Characters) {
    const std::string long300(300, 'q');
    CInputControlGump* f = field(long300.c_str(), CInputControlGump::TEXT, INT32_MAX);
    EXPECT_EQ(f->TextLength(), CInputControlGump::TEXT_SIZE - 1);
    f->SetText("");
    clickAt(f, 1);
    input.text(std::string(200, 'w').c_str());
    EXPECT_EQ(f->TextLength(), 183);
    EXPECT_EQ(f->caret, 183);
    EXPECT_EQ(owner->count("changed"), 183);
    f->SetText(long300.c_str());
    EXPECT_EQ(std::strlen(f->text), 183u);
    EXPECT_LE(f->caret, 183);
}

TEST_F(Fields, WideCharactersAreRefused) {
    CInputControlGump* f = field("ab");
    clickAt(f, 100);
    plat::setWideChars(true);
    input.text("\xc4\x81\xe2\x82\xac"); // U+0101 and U+20AC (the euro sign is 0x80 only in 8 bits)
    EXPECT_STREQ(f->text, "ab");
    EXPECT_EQ(f->OnKey(0x100), 0);
    input.text("\xc3\xa9"); // U+00E9 has a glyph in the font
    EXPECT_STREQ(f->text, "ab\xe9");
}

TEST_F(Fields, NumbersStayWithinTheirMaximum) {
    const struct {
        int32_t maximum;
        const char* typed;
        int32_t value;
        int32_t caret; // after the last digit shown
    } cases[] = {
        {100, "10", 10, 2},          {100, "101", 10, 2},         {100, "100", 100, 3},
        {100, "1000", 100, 3},       {INT32_MAX, "2147483647", INT32_MAX, 10},
        {INT32_MAX, "21474836470", INT32_MAX, 10}, {INT32_MAX, "99999999999", 999999999, 9},
        {0, "5", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " up to " << c.maximum);
        CInputControlGump* f = field("", CInputControlGump::NUMBER, c.maximum);
        EXPECT_EQ(f->caret, 1); // after the "0"
        clickAt(f, 1);
        f->caret = 1;
        input.text(c.typed);
        EXPECT_EQ(f->value, c.value);
        EXPECT_EQ(f->caret, c.caret);
        f->Destroy(1);
    }
    CInputControlGump* f = field("", CInputControlGump::NUMBER, 1000);
    clickAt(f, 1);
    input.text("123");
    script("bs");
    EXPECT_EQ(f->value, 12);
    script("del bs bs");
    EXPECT_EQ(f->value, 0);
    EXPECT_EQ(f->caret, 1);
}

TEST_F(Fields, OverlongInsertionIsUndoneWithoutNotice) {
    // 40 wide: "abcd_" is 30 < 34 pixels, "abcde_" is 36.
    CInputControlGump* f = field("", CInputControlGump::TEXT, 40, 40);
    f->fitToWidth = 1;
    clickAt(f, 1);
    input.text("abcdef");
    EXPECT_STREQ(f->text, "abcd");
    EXPECT_EQ(f->caret, 4);
    EXPECT_EQ(owner->count("changed"), 4);
}

TEST_F(Fields, ClicksPlaceTheCaretAndCountDoubleClicks) {
    CInputControlGump* f = field("abcdef");
    const struct {
        int32_t x, caret;
    } places[] = {{1, 0}, {FONT_W * 2 + 1, 1}, {FONT_W * 2 + 2, 2}, {200, 6}};
    for (const auto& p : places) {
        clickAt(f, p.x);
        input.run(600);
        EXPECT_EQ(f->caret, p.caret) << p.x;
    }
    EXPECT_EQ(owner->count("double"), 0);
    EXPECT_EQ(owner->count("clicked"), 4);
    clickAt(f, 1);
    input.run(400);
    clickAt(f, 1);
    EXPECT_EQ(owner->count("double"), 1);
    input.run(600);
    clickAt(f, 1);
    input.run(600); // later than the double-click time: a new sequence
    clickAt(f, 1);
    EXPECT_EQ(owner->count("double"), 1);
}

TEST_F(Fields, CaretAndPasswordStarsInTheFace) {
    CInputControlGump* f = field("abc");
    f->password = 1;
    f->Redraw();
    const FrameBitmap& face = *f->frames[0];
    const int32_t baseline = 2 + (kvtest::FONT_H - 1); // top margin + the font's baseline
    auto inkAt = [&](int32_t x) { return face.at(x, baseline - 1); };
    const uint16_t caretColour = kvtest::controlHueColor(902 - 1);
    for (int32_t i = 0; i < 3 * FONT_W; ++i) EXPECT_EQ(inkAt(3 + i), kvtest::FONT_INK) << i; // "***"
    EXPECT_EQ(face.at(3 + 3 * FONT_W + 1, baseline + 2), 0); // no caret without the focus
    clickAt(f, 1 + FONT_W * 2 + 2);
    EXPECT_EQ(f->caret, 2); // placed by the stars' widths
    script("end");
    // The caret "_" (a block in this font) after the three stars, with its baseline 2 lower.
    for (int32_t i = 0; i < FONT_W; ++i) EXPECT_EQ(face.at(3 + 3 * FONT_W + i, baseline + 2), caretColour) << i;
    EXPECT_EQ(face.at(3 + 4 * FONT_W, baseline + 2), 0);
    // The same face reaches the screen.
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1);
    EXPECT_EQ(input.target().frameAt(OX + FX + 3 + 3 * FONT_W, OY + FY + baseline + 2), caretColour);
    // The focus moves away: the caret goes.
    CGumpManager::ReleaseFocusGump();
    EXPECT_EQ(face.at(3 + 3 * FONT_W, baseline + 2), 0);
}

TEST_F(Fields, ReadOnlyFieldsIgnoreKeysAndClicks) {
    CInputControlGump* f = field("abc");
    f->readOnly = 1;
    clickAt(f, 1);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
    EXPECT_EQ(f->OnKey('x'), 0);
    EXPECT_STREQ(f->text, "abc");
    CInputControlGump* pick = field("choice", CInputControlGump::PICK);
    pick->y = 40;
    pick->editable = 0;
    clickAt(pick, 1);
    EXPECT_EQ(owner->count("pick"), 1);
}

} // namespace
