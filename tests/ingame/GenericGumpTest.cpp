// The server-described gump: layouts as tables of commands and the elements they make
// (every kind, pages, groups, malformed and hostile commands), the exact 0xB1 bytes of its
// replies, and the gump in the real gump tree driven through the window procedure, its
// replies read at the test shard.
#include "app/AppHooks.h"
#include "ingame/IngameWiring.h"
#include "core/Settings.h"
#include "ingame/GenericGump.h"
#include "ingame/IngameHooks.h"
#include "support/HookScope.h"
#include "ui/HTMLBox.h"
#include "net/CClientSock.h"
#include "net/ShardConnection.h"
#include "render/UnicodeFont.h"
#include "support/ReportCapture.h"
#include "support/ShardClient.h"
#include "support/datagen/FontFiles.h"
#include "support/testshard/GumpMessages.h"
#include "support/testshard/TestShard.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;

constexpr int32_t UP = 1150, DOWN = 1151; // 40 x 20
constexpr int32_t OFF = 2151, ON = 2152;  // 20 x 20
constexpr int32_t FRAME = 2600;           // nine pieces
// All eight bytes across the two values differ, so a reply that swaps the fields or their byte
// order cannot match header() by accident.
constexpr uint32_t SERIAL = 0x01020304, GUMP_ID = 0x0A0B0C0D;

// Measures with the same call the fonts answer to in this run, so the expected widths follow the
// fonts in use instead of a fixed number.
int32_t textWidth(const std::u16string& t) {
    int32_t w = 0, h = 0, third = 0;
    UnicodeCalcInfo(t.c_str(), &w, &h, &third);
    return w;
}

// Every test builds its gump through make() or the constructor and ends it with Destroy(1) or by
// closing it through input. The helpers hand out plain pointers, so nothing here cleans up a gump
// that a failed ASSERT leaves behind.
class GenericGumpTest : public ::testing::Test {
protected:
    kvtest::InputDriver input;
    kvtest::ControlData data;
    kvtest::DemoUnicodeFontsInUse fonts;

    void SetUp() override { InstallIngameWiring(); }

    // Passes the string's own size, so a zero byte inside the layout reaches the parser. Callers
    // mostly give temporaries for the layout and texts, which die at the end of the statement, so
    // the gump has to copy whatever it needs later.
    GenericGump* make(const std::string& layout, const std::vector<std::u16string>& texts = {}, uint32_t serial = SERIAL,
                      int32_t x = 100, int32_t y = 100) {
        return new GenericGump(x, y, layout.data(), layout.size(), texts, serial, GUMP_ID);
    }
    // A flat list in the order the layout made the elements, groups included, whatever their
    // nesting. The gump owns them: the pointers are good only until it is destroyed.
    static std::vector<const GenericGumpElement*> elements(const GenericGump* g) {
        std::vector<const GenericGumpElement*> out;
        for (const auto& e : g->AllElements()) out.push_back(e.get());
        return out;
    }
    // A refused reply fails the test here without stopping it, and the caller then compares
    // whatever bytes were written.
    static Bytes reply(const GenericGump* g, int32_t button) {
        std::vector<uint8_t> out;
        EXPECT_TRUE(g->BuildReply(button, out));
        return out;
    }
};

// --- the layout -------------------------------------------------------------------------

TEST_F(GenericGumpTest, EveryCommandMakesItsElement) {
    // Layouts name these by index from 0. The third is 300 units long so that it goes past the 239
    // an entry may hold.
    const std::vector<std::u16string> texts = {u"Hello", u"Second", std::u16string(300, u'e')};
    struct Expect {
        const char* layout;
        int32_t type, x, y, w, h, art, second, id, flags, parameter, state;
        std::u16string text;
    };
    // Text elements come out two pixels larger than what they hold: the measured width plus 2 for
    // text, and 50 x 18 becomes 52 x 20 for cropped text and entries.
    const int32_t hello = textWidth(u"Hello");
    // The last three numbers of a button are its kind, its page and its id: "1 0 7" is a reply
    // button with id 7, "0 2 3" turns to page 2 and has id 3. For check boxes and radios the last
    // two are the starting state and the id, so "1 5" is ticked with id 5, and the starting state
    // is kept in parameter as well.
    const Expect cases[] = {
        {"{gumppic 10 20 1150}", GENERIC_GUMPPIC, 10, 20, 40, 20, UP, 0, 0, 0, 0, 0, u""},
        {"  {  GumpPic   5 6 1150   }  ", GENERIC_GUMPPIC, 5, 6, 40, 20, UP, 0, 0, 0, 0, 0, u""},
        {"{tilepic 1 2 5}", GENERIC_TILEPIC, 1, 2, 0, 0, 5, 0, 0, 0, 0, 0, u""}, // no item art: 0 x 0
        {"{resizepic 3 4 2600 300 200}", GENERIC_RESIZEPIC, 3, 4, 300, 200, FRAME, 0, 0, 0, 0, 0, u""},
        {"{text 5 6 33 0}", GENERIC_TEXT, 5, 6, hello + 2, 20, 33, 0, 0, 0, 0, 0, u"Hello"},
        {"{croppedtext 1 2 50 18 34 1}", GENERIC_CROPPEDTEXT, 1, 2, 52, 20, 34, 0, 0, 0, 0, 0, u"Second"},
        {"{textentry 1 2 100 18 35 9 0}", GENERIC_TEXTENTRY, 1, 2, 102, 20, 35, 0, 9, 0, 0, 0, u"Hello"},
        {"{button 1 2 1150 1151 1 0 7}", GENERIC_BUTTON, 1, 2, 40, 20, UP, DOWN, 7, GENERIC_BUTTON_REPLY, 0, 0, u""},
        {"{button 1 2 1150 1151 0 2 3}", GENERIC_BUTTON, 1, 2, 40, 20, UP, DOWN, 3, GENERIC_BUTTON_PAGE, 2, 0, u""},
        {"{button 1 2 1150 1151 1 2 3}", GENERIC_BUTTON, 1, 2, 40, 20, UP, DOWN, 3, GENERIC_BUTTON_REPLY, 2, 0, u""},
        {"{checkbox 1 2 2151 2152 1 5}", GENERIC_CHECKBOX, 1, 2, 20, 20, OFF, ON, 5, 0, 1, 1, u""},
        {"{radio 1 2 2151 2152 0 6}", GENERIC_RADIO, 1, 2, 20, 20, OFF, ON, 6, 0, 0, 0, u""},
        // Missing numbers read as 0; words that are not numbers too.
        {"{button 1 2 1150}", GENERIC_BUTTON, 1, 2, 40, 20, UP, 0, 0, 0, 0, 0, u""},
        {"{checkbox x 2 2151 2152 y 5}", GENERIC_CHECKBOX, 0, 2, 20, 20, OFF, ON, 5, 0, 0, 0, u""},
        // Coordinates and sizes are clamped.
        {"{gumppic -5 99999999999 1150}", GENERIC_GUMPPIC, 0, GENERIC_MAX_COORD, 40, 20, UP, 0, 0, 0, 0, 0, u""},
        {"{resizepic 0 0 2600 2147483647 -9}", GENERIC_RESIZEPIC, 0, 0, GENERIC_MAX_COORD, 0, FRAME, 0, 0, 0, 0, 0,
         u""},
        // A text index outside the list is an empty text; an entry's text is cut to 239.
        {"{text 0 0 1 99}", GENERIC_TEXT, 0, 0, 2, 20, 1, 0, 0, 0, 0, 0, u""},
        {"{text 0 0 1 -1}", GENERIC_TEXT, 0, 0, 2, 20, 1, 0, 0, 0, 0, 0, u""},
        {"{textentry 0 0 10 10 1 4 2}", GENERIC_TEXTENTRY, 0, 0, 12, 12, 1, 0, 4, 0, 0, 0, std::u16string(239, u'e')},
        // A command without its closing brace runs to the end.
        {"{gumppic 7 8 1150", GENERIC_GUMPPIC, 7, 8, 40, 20, UP, 0, 0, 0, 0, 0, u""},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.layout);
        GenericGump* g = make(c.layout, texts);
        const auto all = elements(g);
        // Fatal, because the next line reads the first element.
        ASSERT_EQ(all.size(), 1u);
        const GenericGumpElement& e = *all[0];
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.x, c.x);
        EXPECT_EQ(e.y, c.y);
        EXPECT_EQ(e.width, c.w);
        EXPECT_EQ(e.height, c.h);
        EXPECT_EQ(e.art, c.art);
        EXPECT_EQ(e.secondArt, c.second);
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(e.buttonFlags, c.flags);
        EXPECT_EQ(e.parameter, c.parameter);
        EXPECT_EQ(e.state, c.state);
        EXPECT_EQ(e.text, c.text);
        // None of these layouts has a page or group command, so each element stays on page 0 at
        // the top of the tree.
        EXPECT_EQ(e.page, 0);
        EXPECT_EQ(e.parent, nullptr);
        g->Destroy(1);
    }
}

TEST_F(GenericGumpTest, TextOutsideBracesAndUnknownCommandsMakeNothing) {
    // The stray braces in "}{{" open commands without a name, and "{gumppic1 2 3}" shows that a
    // command's name is compared as a whole word, not as a prefix.
    for (const char* layout : {"", "gumppic 1 2 1150", "{}", "{   }", "{picture 1 2 1150}", "}{{", "{gumppic1 2 3}"}) {
        SCOPED_TRACE(layout);
        GenericGump* g = make(layout);
        EXPECT_TRUE(g->AllElements().empty());
        // An empty layout gives a 1 x 1 gump.
        EXPECT_EQ(g->width, 1);
        EXPECT_EQ(g->height, 1);
        g->Destroy(1);
    }
}

TEST_F(GenericGumpTest, TheLayoutEndsAtItsZeroAndItsLength) {
    // The length is given because a string built from the bare literal would stop at the first
    // zero. 38 is two commands of 18 characters, the zero between them and the literal's closing
    // zero, so the second command is in the buffer but must not be read.
    const std::string layout = std::string("{gumppic 1 1 1150}\0{gumppic 2 2 1150}", 38);
    GenericGump* g = make(layout);
    EXPECT_EQ(g->AllElements().size(), 1u);
    g->Destroy(1);
    // Only the field's bytes are read: a layout cut inside a command takes what is there.
    const std::string full = "{gumppic 1 1 1150}{gumppic 2 2 1150}";
    // make() would pass the whole length. 26 is the first command's 18 characters plus the 8 of
    // "{gumppic", which cuts the second one just before its numbers.
    g = new GenericGump(0, 0, full.data(), 26, {}, SERIAL, GUMP_ID);
    ASSERT_EQ(g->AllElements().size(), 2u);
    EXPECT_EQ(g->AllElements()[1]->y, 0); // "{gumppic" ends at the field's end: no numbers
    g->Destroy(1);
}

TEST_F(GenericGumpTest, FlagsPagesAndGroups) {
    // Command names are matched without regard to case. The three flag commands and the page
    // commands make no elements, which leaves one picture, three groups, two radios and a check
    // box: seven.
    GenericGump* g = make("{nodispose}{NOMOVE}{noclose}"
                          "{gumppic 0 0 1150}"
                          "{page 1}{group 1}{radio 0 0 2151 2152 1 10}"
                          "{group 2}{radio 0 30 2151 2152 0 11}"
                          "{page 2}{group 3}{checkbox 0 60 2151 2152 0 12}");
    EXPECT_EQ(g->disposable, 0);
    EXPECT_EQ(g->IsClosable(), 0);
    EXPECT_EQ(g->movable, 0);
    EXPECT_EQ(g->closable, 0);
    const auto all = elements(g);
    ASSERT_EQ(all.size(), 7u);
    const GenericGumpElement *pic = all[0], *g1 = all[1], *r10 = all[2], *g2 = all[3], *r11 = all[4], *g3 = all[5],
                             *c12 = all[6];
    // Elements() is the head of the top-level chain, linked through next; what lies inside a group
    // is reached only through its firstChild.
    EXPECT_EQ(g->Elements(), pic);
    EXPECT_EQ(pic->next, g1);
    EXPECT_EQ(g1->next, nullptr);
    // A group declared while another is current goes inside it; elements into their group.
    EXPECT_EQ(g1->firstChild, r10);
    // Group 2 stands in group 1's child chain, after the radio declared before it.
    EXPECT_EQ(r10->next, g2);
    EXPECT_EQ(g2->parent, g1);
    EXPECT_EQ(g2->firstChild, r11);
    // A page command does not end the current group: group 3 is declared on page 2 and still goes
    // inside group 2 of page 1.
    EXPECT_EQ(g3->parent, g2);
    EXPECT_EQ(c12->parent, g3);
    EXPECT_EQ(pic->page, 0);
    EXPECT_EQ(g1->page, 1);
    EXPECT_EQ(r11->page, 1);
    EXPECT_EQ(g3->page, 2);
    EXPECT_EQ(g1->ownPage, 1);
    // The gump opens on page 1, not on page 0.
    EXPECT_EQ(g->currentPage, 1);
    g->Destroy(1);
}

TEST_F(GenericGumpTest, HostileLayoutsStayBounded) {
    struct Case {
        const char* what;
        std::string layout;
        size_t maxElements;
    };
    std::string deep, many, longCommand;
    // Each round nests one group deeper and puts one check box in it, so every level allowed
    // brings two elements. That is where the limit of twice the group depth comes from.
    for (int i = 1; i <= 5000; ++i) deep += "{group " + std::to_string(i) + "}{checkbox 0 0 2151 2152 1 " + std::to_string(i) + "}";
    // Position and size are the extreme 32-bit values, so adding x and width before clamping would
    // overflow.
    for (int i = 0; i < 10000; ++i) many += "{resizepic 2147483647 -2147483648 2600 2147483647 2147483647}";
    // A number of 5,000 digits stands where the art belongs, followed by an ordinary command. Two
    // elements are the most this may make; whether the long one is kept is left open.
    longCommand = "{gumppic 1 2 " + std::string(5000, '7') + "}{gumppic 3 4 1150}";
    const Case cases[] = {
        {"5,000 nested groups", deep, size_t(2 * GENERIC_MAX_GROUP_DEPTH)},
        {"10,000 huge frames", many, size_t(GENERIC_MAX_ELEMENTS)},
        {"a command of 5,000 characters", longCommand, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::ReportCapture log;
        GenericGump* g = make(c.layout, {u"x"});
        EXPECT_LE(g->AllElements().size(), c.maxElements);
        EXPECT_LE(g->width, GENERIC_MAX_BITMAP);
        EXPECT_LE(g->height, GENERIC_MAX_BITMAP);
        int32_t deepest = 0;
        // Depth is checked apart from the count, since it decides how far any walk into children
        // has to descend.
        for (const auto& e : g->AllElements()) deepest = std::max(deepest, e->depth);
        EXPECT_LE(deepest, GENERIC_MAX_GROUP_DEPTH);
        // The walks over the tree run: the reply, a hit test, the redraw.
        std::vector<uint8_t> out;
        // What the three walks return matters little here; they must come back on a tree at its
        // limits, and the reply must still be built.
        EXPECT_TRUE(g->BuildReply(0, out));
        g->HitTest(1, 1);
        g->Redraw();
        g->Destroy(1);
    }
}

TEST_F(GenericGumpTest, HtmlBoxesAreChildrenThatFollowTheirPage) {
    kvtest::HookScope<IngameHooks> scope{ingameHooks};
    // Only 1042 gives the expected text, so a wrongly read message number shows up as "?" in the
    // comparison below.
    ingameHooks.numberedMessage = [](int32_t number, const char16_t*) {
        return CUnicodeString(number == 1042 ? u"<b>numbered</b>" : u"?");
    };
    // The last two numbers choose background and scroll bar: "1 1" gives a framed box, "0 0" a
    // borderless one without a bar, and "0 1" a borderless one that keeps it. The number before
    // them is a text index for htmlgump and a message number for xmfhtmlgump.
    GenericGump* g = make("{htmlgump 10 20 200 100 0 1 1}"
                          "{page 1}{htmlgump 0 0 50 40 1 0 0}{button 0 0 1150 1151 0 2 0}"
                          "{page 2}{xmfhtmlgump 5 5 60 30 1042 0 1}",
                          {u"plain <i>text</i>", u"second"});
    std::vector<HTMLBox*> boxes;
    // The casts hold only because the element's type is checked first. Boxes are gathered in
    // layout order, which the table below relies on.
    for (const auto& e : g->AllElements())
        if (e->type == GENERIC_HTML) boxes.push_back(static_cast<HTMLBox*>(static_cast<GenericGumpHTMLElement*>(e.get())->box));
    ASSERT_EQ(boxes.size(), 3u);
    const struct {
        uint32_t flags;
        int32_t colour, x, y, w, h;
        std::u16string text;
    } expected[] = {
        {GENERIC_HTML_FRAMED, 1, 10, 20, 200, 100, u"plain text"},
        {GENERIC_HTML_BORDERLESS | GENERIC_HTML_NO_SCROLLBAR, 1, 0, 0, 50, 40, u"second"},
        {GENERIC_HTML_BORDERLESS, 0x7BDE, 5, 5, 60, 30, u"numbered"},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        HTMLBox* b = boxes[i];
        ASSERT_NE(b, nullptr);
        // Each box is a gump of its own under the generic gump, while the layout element only
        // points to it.
        EXPECT_EQ(b->parent, g);
        EXPECT_EQ(b->flags, expected[i].flags);
        EXPECT_EQ(b->Document()->textColour, expected[i].colour);
        EXPECT_EQ(b->x, expected[i].x);
        EXPECT_EQ(b->y, expected[i].y);
        EXPECT_EQ(b->width, expected[i].w);
        EXPECT_EQ(b->height, expected[i].h);
        std::u16string shown;
        // Markup splits a text into runs, so they are joined again: "plain " and the italic "text"
        // make "plain text".
        for (const auto& run : b->Document()->runs) shown += run->text;
        EXPECT_EQ(shown, expected[i].text);
    }
    // Page 1 shows the boxes of pages 0 and 1; the page button shows page 2's.
    EXPECT_EQ(boxes[0]->visible, 1);
    EXPECT_EQ(boxes[1]->visible, 1);
    EXPECT_EQ(boxes[2]->visible, 0);
    // HTML boxes take no room in the frame: only the button does.
    EXPECT_EQ(g->width, 40);
    EXPECT_EQ(g->height, 20);
    // The page is set directly, without the button's handling, so Redraw has to carry it over to
    // the visible flags of the child boxes.
    g->currentPage = 2;
    g->Redraw();
    EXPECT_EQ(boxes[0]->visible, 1);
    EXPECT_EQ(boxes[1]->visible, 0);
    EXPECT_EQ(boxes[2]->visible, 1);
    // The boxes close with the gump.
    g->Destroy(1);
    // The pointers are used after the gump is destroyed, so Destroy must mark the boxes dead and
    // leave their memory in place for now.
    for (HTMLBox* b : boxes) EXPECT_FALSE(b->IsAlive());
}

TEST_F(GenericGumpTest, HtmlBoxesOfALayoutAreBounded) {
    std::string layout;
    for (int i = 0; i < 1000; ++i) layout += "{htmlgump 0 0 2048 2048 0 1 1}";
    kvtest::ReportCapture log;
    GenericGump* g = make(layout, {u"x"});
    int32_t children = 0;
    // Counts the child gumps really made rather than the layout elements, because the boxes are
    // what the limit is for.
    for (CGump* c = g->firstChild; c; c = c->nextSibling) ++children;
    EXPECT_LE(children, GENERIC_MAX_HTML_BOXES);
    // Going over the limit drops the surplus, not the whole layout, and the drop is reported.
    EXPECT_GT(children, 0);
    EXPECT_TRUE(log.sawPart("HTML boxes"));
    g->Destroy(1);
}

// --- the reply --------------------------------------------------------------------------

Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
// The fixed part of a reply is 15 bytes: the id, a 16-bit length that counts the whole message,
// then serial, gump id and button. The smallest reply adds two empty 32-bit counts, for switches
// and entries, which makes 23.
Bytes header(uint16_t length, uint32_t button) {
    Bytes b{0xB1, uint8_t(length >> 8), uint8_t(length)};
    for (uint32_t v : {SERIAL, GUMP_ID, button}) {
        const Bytes f = be32(v);
        b.insert(b.end(), f.begin(), f.end());
    }
    return b;
}
// The left side is taken by value and appended to, so the messages below can be written as a chain
// of pieces.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(GenericGumpTest, ReplyBytes) {
    // The lengths add up by hand. Four switches: 15 + 4 + 16 + 4 = 39, with radio 8 missing
    // because it is off. Two entries: 15 + 4 + 4 + 8 + 4 = 35, where id 65539 is 0x10003 and only
    // its low 16 bits, 3, are sent. An empty text keeps its entry, with a count of 0.
    const struct {
        const char* layout;
        int32_t button;
        Bytes expected;
    } cases[] = {
        {"{resizepic 0 0 2600 100 100}{button 10 10 1150 1151 1 0 7}", 7, header(23, 7) + be32(0) + be32(0)},
        // Switches in tree order, each element after its children; cleared ones left out.
        {"{checkbox 0 0 2151 2152 1 5}{group 1}{radio 0 0 2151 2152 1 6}{radio 0 0 2151 2152 0 8}"
         "{group 2}{checkbox 0 0 2151 2152 1 9}{group 0}{checkbox 0 0 2151 2152 1 4}",
         0, header(39, 0) + be32(4) + be32(5) + be32(6) + be32(9) + be32(4) + be32(0)},
        // Entries: id (16 bits), character count, big-endian units.
        {"{textentry 0 0 50 18 1 3 0}{textentry 0 0 50 18 1 65539 1}", 2,
         header(35, 2) + be32(0) + be32(2) + Bytes{0, 3, 0, 2, 0, 'h', 0x01, 0x42} + Bytes{0, 3, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        GenericGump* g = make(c.layout, {u"h\u0142", u""});
        // BuildReply writes the button it is given without looking for it in the layout: the
        // second and third cases have no button at all.
        EXPECT_EQ(reply(g, c.button), c.expected);
        g->Destroy(1);
    }
    // No serial, no reply.
    GenericGump* g = make("{checkbox 0 0 2151 2152 1 5}", {}, 0);
    std::vector<uint8_t> out;
    EXPECT_FALSE(g->BuildReply(1, out));
    g->Destroy(1);
}

TEST_F(GenericGumpTest, AReplyOfManyFullEntriesFitsItsLength) {
    std::string layout;
    // A full entry takes 4 + 2 x 239 = 482 bytes, so 300 of them need 144,600, far more than the
    // 16-bit length can state. After the header, both counts and 100 switches, 65,112 bytes are
    // left, room for at most 135 entries.
    for (int i = 0; i < 300; ++i) layout += "{textentry 0 0 50 18 1 " + std::to_string(i) + " 0}";
    for (int i = 0; i < 100; ++i) layout += "{checkbox 0 0 2151 2152 1 " + std::to_string(i) + "}";
    kvtest::ReportCapture log;
    GenericGump* g = make(layout, {std::u16string(400, u'z')});
    const Bytes out = reply(g, 1);
    EXPECT_LE(out.size(), 0xFFFFu);
    const sm::GumpReply r = sm::readGumpReply(out);
    ASSERT_TRUE(r.ok);
    // The switches are written first and all stay; only entries give way.
    EXPECT_EQ(r.switches.size(), 100u);
    ASSERT_FALSE(r.entries.empty());
    EXPECT_LT(r.entries.size(), 300u); // the rest did not fit, and the count says so
    // Entries are dropped whole: each one sent still has its full 239 characters, cut from the 400
    // given.
    for (const auto& [id, text] : r.entries) EXPECT_EQ(text, std::u16string(239, u'z'));
    EXPECT_TRUE(log.sawPart("text entries cut"));
    g->Destroy(1);
}

// --- in the gump tree, with the test shard ----------------------------------------------

class GenericGumpWire : public GenericGumpTest {
protected:
    kvtest::TestShard shard;
    CClientSock* sock = nullptr;
    void SetUp() override {
        // This override replaces the base SetUp, so it has to call it, or the in-game wiring would
        // not be installed before the client connects.
        GenericGumpTest::SetUp();
        sock = kvtest::connectGameClient(shard);
        // A fatal failure here makes the framework skip the test body, which is why the tests use
        // the connection without checking it again. TearDown still runs.
        ASSERT_NE(sock, nullptr);
    }
    void TearDown() override {
        kvtest::disconnectClient(shard);
        // The handlers back as the composition root installs them.
        AppHooks::install();
    }
    // The next reply the shard receives.
    sm::GumpReply next() {
        // Takes one message off the shard's queue, so each reply a test causes must be read in
        // turn, or a later call returns the older one.
        Bytes m;
        EXPECT_TRUE(shard.receiveMessage(m));
        const sm::GumpReply r = sm::readGumpReply(m);
        EXPECT_TRUE(r.ok);
        return r;
    }
    // Screen point of a gump point.
    static void at(const GenericGump* g, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
        *sx = g->x + x;
        *sy = g->y + y;
    }
    // Takes gump coordinates and reads the gump's position before the click, since the click may
    // close the gump.
    void click(const GenericGump* g, int32_t x, int32_t y, bool right = false) {
        int32_t sx = 0, sy = 0;
        at(g, x, y, &sx, &sy);
        input.click(sx, sy, right);
    }
};

TEST_F(GenericGumpWire, AReplyButtonSendsItsIdAndClosesOnlyWhenReleasedOnIt) {
    GenericGump* g = make("{resizepic 0 0 2600 200 100}{button 10 10 1150 1151 1 0 7}");
    // Released outside: only the button comes up again.
    input.press(g->x + 15, g->y + 15);
    // Index 0 is the frame, index 1 the button. It covers 10 to 49 across and 10 to 29 down, so
    // the press at 15, 15 is on it, while the release at 150, 80 is off it but still inside the
    // frame.
    EXPECT_EQ(g->AllElements()[1]->state, 1);
    input.release(g->x + 150, g->y + 80);
    EXPECT_EQ(g->AllElements()[1]->state, 0);
    EXPECT_TRUE(kvtest::isTopLevel(g));
    // Waiting for silence proves that the press alone sent nothing; without it the later reply
    // could hide an extra one.
    EXPECT_TRUE(shard.quietFor(50));
    click(g, 15, 15);
    EXPECT_FALSE(kvtest::isTopLevel(g));
    const sm::GumpReply r = next();
    EXPECT_EQ(r.serial, SERIAL);
    EXPECT_EQ(r.gumpId, GUMP_ID);
    EXPECT_EQ(r.button, 7u);
    EXPECT_TRUE(r.switches.empty());
    EXPECT_TRUE(r.entries.empty());
}

TEST_F(GenericGumpWire, PageButtonsSwitchesAndTyping) {
    // Group 5 keeps its radio apart from radios 20 and 21. The page 0 command does not end that
    // group, so the entry and the reply button are declared inside it, and the test uses them only
    // once page 2 shows.
    GenericGump* g = make("{resizepic 0 0 2600 300 200}"
                          "{page 1}{button 0 0 1150 1151 0 2 0}{checkbox 50 0 2151 2152 0 1}"
                          "{page 2}{radio 0 40 2151 2152 1 20}{radio 30 40 2151 2152 0 21}"
                          "{group 5}{radio 0 80 2151 2152 1 30}"
                          "{page 0}{textentry 100 150 100 18 1 77 0}{button 250 170 1150 1151 1 0 9}",
                          {u"ab"});
    EXPECT_TRUE(g->AllElements()[1]->HitTest(5, 5)); // page 1 shows
    click(g, 55, 5);                                 // the check box ticks
    click(g, 5, 5);                                  // to page 2
    EXPECT_EQ(g->currentPage, 2);
    EXPECT_FALSE(g->ShowsTopLevel(*g->AllElements()[2]));
    EXPECT_TRUE(g->ShowsTopLevel(*g->AllElements()[3]));
    click(g, 35, 45); // radio 21 selects, 20 clears; the radio of group 5 is left alone
    click(g, 110, 155);
    EXPECT_EQ(CGumpManager::focusGump, g);
    // The typing goes "ab" to "abcd", back to "abc", then "abcx". Return ends the typing and
    // leaves the gump open for the button click.
    input.text("cd");
    input.key(plat::VK_BACK);
    input.text("x");
    input.key(plat::VK_RETURN);
    EXPECT_EQ(g->focusedEntry, nullptr);
    click(g, 255, 175);
    const sm::GumpReply r = next();
    EXPECT_EQ(r.button, 9u);
    // Switch 1 was ticked on page 1, which is hidden by now: a reply covers every page, not just
    // the one on show.
    EXPECT_EQ(r.switches, (std::vector<uint32_t>{1, 21, 30}));
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].first, 77);
    EXPECT_EQ(r.entries[0].second, u"abcx");
}

// A page button ends the typing: the entry of the page left behind takes no more keys, and
// the reply carries it as it was typed.
TEST_F(GenericGumpWire, APageButtonEndsTheTypingInTheEntryItHides) {
    GenericGump* g = make("{resizepic 0 0 2600 300 200}"
                          "{page 1}{textentry 10 10 100 18 1 77 0}{button 0 60 1150 1151 0 2 0}"
                          "{page 0}{button 250 170 1150 1151 1 0 9}");
    click(g, 15, 15);
    // Fatal, since without the focus the keys below would never reach the entry and the test would
    // prove nothing.
    ASSERT_EQ(CGumpManager::focusGump, g);
    input.text("ab");
    click(g, 5, 65); // to page 2
    EXPECT_EQ(g->currentPage, 2);
    EXPECT_NE(CGumpManager::focusGump, g);
    EXPECT_EQ(g->focusedEntry, nullptr);
    // These keys are sent while the gump has no focus; any that still reached the hidden entry
    // would show in the reply as "abzz".
    input.text("zz");
    click(g, 255, 175);
    const sm::GumpReply r = next();
    EXPECT_EQ(r.button, 9u);
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].second, u"ab");
}

TEST_F(GenericGumpWire, AnEntryTakesNoMoreThan239Characters) {
    GenericGump* g = make("{textentry 0 0 100 18 1 5 0}{button 0 40 1150 1151 1 0 1}", {std::u16string(230, u'a')});
    click(g, 5, 5);
    input.text("bbbbbbbbbbbbbbb");
    // 230 characters are there already, so nine more are taken and the rest of the typing is
    // dropped. They go after the old text although the click was near its left end.
    EXPECT_EQ(g->AllElements()[0]->text, std::u16string(230, u'a') + std::u16string(9, u'b'));
    click(g, 5, 45);
    const sm::GumpReply r = next();
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].second.size(), 239u);
}

TEST_F(GenericGumpWire, RightClickAndServerClose) {
    GenericGump* closable = make("{gumppic 0 0 1150}");
    click(closable, 5, 5, true);
    EXPECT_FALSE(kvtest::isTopLevel(closable));
    // Closing by right click answers with button 0, which is how the server tells it from a
    // pressed button.
    EXPECT_EQ(next().button, 0u);

    GenericGump* kept = make("{noclose}{gumppic 0 0 1150}");
    click(kept, 5, 5, true);
    EXPECT_TRUE(kvtest::isTopLevel(kept));
    EXPECT_TRUE(shard.quietFor(50));
    // Another gump id leaves it; its own closes it with the server's button.
    CGumpManager::CloseGenericGumps(int32_t(GUMP_ID + 1), 3);
    EXPECT_TRUE(kvtest::isTopLevel(kept));
    // The noclose flag holds off the player's right click, not the server: a close by gump id
    // still works and sends the button passed in the call.
    CGumpManager::CloseGenericGumps(int32_t(GUMP_ID), 3);
    EXPECT_FALSE(kvtest::isTopLevel(kept));
    EXPECT_EQ(next().button, 3u);

    // Without a serial nothing is sent, but the gump still closes.
    GenericGump* silent = make("{gumppic 0 0 1150}", {}, 0);
    // Closing must not depend on a reply being built, which BuildReply refuses for serial 0.
    click(silent, 5, 5, true);
    EXPECT_FALSE(kvtest::isTopLevel(silent));
    EXPECT_TRUE(shard.quietFor(50));
}

} // namespace
