// HTML text: the parser as a table of documents and the runs and links they give
// (malformed and unterminated tags, quotes, backslashes, the head's colours and margins,
// the bounds of runs, links and nesting); painting into a memory bitmap with block fonts
// whose positions are exact (alignment, underline, selection, caret, link rectangles,
// wrapping, the "..." cut); the hit tests; the visited links.
#include "render/UnicodeFont.h"
#include "support/render/BlockFonts.h"
#include "ui/HTMLDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Big (font 0) blocks are 7 wide, normal (font 1) 5, small (font 2) 3: advances 8, 6, 4.
constexpr int32_t ADV = 6, BLANK = 4;

class HTMLText : public ::testing::Test {
protected:
    void SetUp() override {
        UnicodeSetShade(false);
        VisitedLinkList::Clear();
    }
    void TearDown() override { VisitedLinkList::Clear(); }
    kvtest::BlockFonts fonts{7, 5, 3, BLANK};
};

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c == '\n' ? '|' : c < 0x80 ? char(c) : '?';
    return out;
}

// The runs as "text/style" (hex), with "@link" and "#colour" and "+indent" when set.
std::string describe(const HTMLDocument& d) {
    std::string out;
    for (const auto& r : d.runs) {
        if (!out.empty()) out += ' ';
        char buf[64];
        std::snprintf(buf, sizeof buf, "/%x", r->style);
        out.append("[").append(narrow(r->text)).append("]").append(buf);
        if (r->link >= 0) out.append("@").append(std::to_string(r->link));
        if (r->colour >= 0) out.append("#").append(std::to_string(r->colour));
        if (r->indent) out.append("+").append(std::to_string(r->indent));
    }
    return out;
}

TEST_F(HTMLText, ParsesDocumentsIntoRuns) {
    const struct {
        const char16_t* text;
        uint32_t flags;
        const char* runs;
    } cases[] = {
        {u"<b>bold</b> plain", 0, "[]/0 [bold]/10 [ plain]/0"},
        // A closing tag with no element open ends the document; inside B it is skipped.
        {u"a</x>b", 0, "[a]/0"},
        {u"<b>a</x>b</b>c", 0, "[]/0 [a]/10 [b]/10 [c]/0"},
        {u"a<BR>b", 0, "[a]/0 [|b]/0"},
        {u"<CENTER>title</CENTER>rest", 0, "[]/0 [|title|]/8000 [rest]/0"},
        {u"\"<b>x</b>\" y", 0, "[\"<b>x</b>\" y]/0"},
        {u"\\<b>x", 0, "[\\<b>x]/0"},
        {u"ab\\", 0, "[ab\\]/0"},
        // Unterminated and cut-off tags end the text without reading past it.
        {u"a<b", 0, "[a]/0"},
        {u"ab<", 0, "[ab]/0"},
        {u"x<zog attr=\"1\">y", 0, "[x]/0 [y]/0"},
        // Names are prefixes: "bogus" opens a B element.
        {u"x<bogus>y", 0, "[x]/0 [y]/10"},
        {u"<b>x</big>y", 0, "[]/0 [x]/10 [y]/0"},
        {u"<h1>T</h1><H3>t</H3>", 0, "[]/0 [T]/100 []/0 [t]/400 []/0"},
        {u"<strong>s<em>e</em></strong>", 0, "[]/0 [s]/80 [e]/40 []/80 []/0"},
        {u"<small>s</small><big>b</big>", 0, "[]/0 [s]/2 []/0 [b]/4 []/0"},
        {u"<bq>q</bq>z", 0, "[]/0 [|q|]/0#480+20 [z]/0"},
        {u"<div align=right>r</div><p ALIGN=\"center\">c</p>", 0, "[]/0 [|r|]/4000 []/0 [|c|]/8000 []/0"},
        {u"<b>a<basefont size=1 color=red>c</b>d", 0, "[]/0 [a]/10 [c]/12#31744 [d]/0"},
        {u"<basefont size=big>x", 0, "[]/0 [x]/4"},
        {u"<a href=\"http://x.org/\">l</a>m", 0, "[]/0 [l]/10000@0 [m]/0"},
        {u"<a name=\"n\">l</a>", 0, "[]/0 [l]/0@0 []/0"},
        // Links off: the tag is unknown, so its closing tag ends the document.
        {u"<a href=\"u\">x</a>y", HTMLFlags::LINKS_OFF, "[]/0 [x]/0"},
        {u"<b>x</b>", HTMLFlags::PLAIN_TEXT, "[<b>x</b>]/0"},
        {u"<i>x</i>", HTMLFlags::ALL_BOLD, "[]/10 [x]/18 []/10"},
        {u"x", HTMLFlags::ALL_ITALIC, "[x]/8"},
        {u"<TITLE>Hi</TITLE><BODY TEXT=RED>x</BODY>tail", 0, "[x]/0"},
        {u"", 0, "[]/0"},
    };
    for (const auto& c : cases) {
        HTMLDocument d(c.text, c.flags, 0x1234);
        EXPECT_EQ(describe(d), c.runs) << narrow(c.text);
    }
}

TEST_F(HTMLText, HeadTitleColoursAndMargins) {
    HTMLDocument d(u"<TITLE>My page</TITLE><BODY BGCOLOR=#FF0000 TEXT=RED LINK=\"lime\" VLINK=7 "
                   u"TOPMARGIN=99999999 LEFTMARGIN=5 RIGHTMARGIN=-3>x</BODY>",
                   0, 0x1234);
    EXPECT_EQ(narrow(d.title), "My page");
    EXPECT_EQ(d.backgroundColour, 0x7C00);
    EXPECT_EQ(d.textColour, 0x7C00);
    EXPECT_EQ(d.linkColour, 0x03E0);
    EXPECT_EQ(d.visitedColour, 7);
    EXPECT_EQ(d.topMargin, HTMLDocument::MAX_MARGIN);
    EXPECT_EQ(d.leftMargin, 5);
    EXPECT_EQ(d.rightMargin, 3); // the sign is passed over like the "="
    // Colours outside 15 bits and text that is no colour leave the defaults.
    HTMLDocument bad(u"<BODY TEXT=nocolour LINK BGCOLOR>y", 0, 0x1234);
    EXPECT_EQ(bad.textColour, 0x1234);
    EXPECT_EQ(bad.linkColour, 0x001F);
    EXPECT_EQ(bad.backgroundColour, 0);
    EXPECT_EQ(narrow(bad.title), "KELVARN ONLINE");
    // The head is not read for plain text, and a trailing backslash or an open BODY tag
    // ends every scan at the terminator.
    HTMLDocument plain(u"<BODY TEXT=RED>z", HTMLFlags::PLAIN_TEXT, 5);
    EXPECT_EQ(plain.textColour, 5);
    for (const char16_t* t : {u"<BODY TEXT=\\", u"<TITLE", u"<TITLE>abc\\", u"<BODY TOPMARGIN=12"}) {
        HTMLDocument cut(t, 0, 1);
        EXPECT_LE(cut.RunCount(), 2) << narrow(t);
    }
}

TEST_F(HTMLText, LinksTakeQuotedNamesAndTargets) {
    const std::u16string text = u"<a int href=\"a\\\"b\" name=\"top\">x</a><a href=\"" + std::u16string(400, u'q') +
                                u"\">y</a><a href=\"unterminated";
    HTMLDocument d(text.c_str(), 0, 0);
    ASSERT_EQ(d.LinkCount(), 3);
    EXPECT_EQ(narrow(d.links[0]->target), "a\"b");
    EXPECT_EQ(narrow(d.links[0]->name), "top");
    EXPECT_EQ(d.links[0]->internal, 1);
    // A target too long to keep is dropped (the link is not followed cut short).
    EXPECT_TRUE(d.links[1]->target.empty());
    EXPECT_EQ(d.runs[3]->style, 0u);
    EXPECT_EQ(narrow(d.links[2]->target), "unterminated");
    // No link inside a link: the inner A tag is skipped.
    HTMLDocument nested(u"<a href=\"o\">1<a href=\"i\">2</a>3", 0, 0);
    EXPECT_EQ(nested.LinkCount(), 1);
}

TEST_F(HTMLText, TablesAndNestingAreBounded) {
    std::u16string many;
    for (int i = 0; i < HTMLDocument::MAX_RUNS + 1; ++i) many += u"a<br>";
    EXPECT_EQ(HTMLDocument(many.c_str(), 0, 0).RunCount(), HTMLDocument::MAX_RUNS);
    std::u16string links;
    for (int i = 0; i < HTMLDocument::MAX_LINKS + 1; ++i) links += u"<a href=\"x\">l</a>";
    HTMLDocument l(links.c_str(), 0, 0);
    EXPECT_EQ(l.LinkCount(), HTMLDocument::MAX_LINKS);
    // The 501st link's text joins the enclosing level.
    EXPECT_EQ(narrow(l.runs.back()->text), "l");
    EXPECT_EQ(l.runs.back()->link, -1);
    // 10,000 nested elements (and as many BASEFONTs) open no more than MAX_DEPTH levels.
    std::u16string deep, fonts;
    for (int i = 0; i < 10000; ++i) deep += u"<b>x";
    for (int i = 0; i < 10000; ++i) fonts += u"<basefont size=1>y";
    HTMLDocument dd(deep.c_str(), 0, 0), df(fonts.c_str(), 0, 0);
    EXPECT_LE(dd.RunCount(), HTMLDocument::MAX_RUNS);
    EXPECT_EQ(dd.runs.back()->style, HTMLStyle::BOLD);
    EXPECT_GE(df.RunCount(), HTMLDocument::MAX_DEPTH);
    // A huge plain text is one run.
    const std::u16string huge(200000, u'z');
    EXPECT_EQ(HTMLDocument(huge.c_str(), 0, 0).runs[0]->text.size(), huge.size());
}

// ---- painting ----

struct Bitmap {
    int32_t w, h;
    std::vector<uint16_t> px;
    Bitmap(int32_t width, int32_t height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}
    uint16_t at(int32_t x, int32_t y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    int32_t paint(HTMLDocument& d, ScreenRect clip, int32_t scroll = 0, int32_t caret = -1, int32_t sel = -1,
                  bool fill = false) {
        return d.Paint(px.data(), w, h, clip, scroll, caret, sel, fill);
    }
    // The first and last column of row y that is not empty (-1, -1 for none).
    std::pair<int32_t, int32_t> inkSpan(int32_t y) const {
        int32_t a = -1, b = -1;
        for (int32_t x = 0; x < w; ++x)
            if (at(x, y) != 0) {
                if (a < 0) a = x;
                b = x;
            }
        return {a, b};
    }
};

TEST_F(HTMLText, PaintPlacesLinesAndAlignment) {
    const struct {
        const char16_t* text;
        int32_t row;   // a row through the glyphs of the line checked
        int32_t first; // first inked column
        int32_t last;
        int32_t height; // content height
    } cases[] = {
        {u"ab", 5, 0, 10, 18},
        {u"a<br>b", 18 + 5, 0, 4, 36},
        {u"\nab", 5, 0, 10, 18}, // a newline as the very first character adds no line
        // Centred: (100 - 12 - 1) / 2 = 43; right: 100 - 12 - 1 = 87.
        {u"<CENTER>ab</CENTER>", 5, 43, 53, 36},
        {u"<div align=right>ab</div>", 5, 87, 97, 36},
        {u"<bq>ab</bq>", 5, 20, 30, 36}, // in its own colour
        {u"<BODY LEFTMARGIN=7 TOPMARGIN=3 BOTTOMMARGIN=4>ab", 5 + 3, 7, 17, 18 + 7},
        // Wrapping at the blank: "aaaa" (24) + blank (4) + "bbbbbbbbbbbbbb" does not fit 100.
        {u"aaaa bbbbbbbbbbbbbbbb", 18 + 5, 0, 16 * ADV - 2, 36},
    };
    for (const auto& c : cases) {
        HTMLDocument d(c.text, 0, 0x7FFF);
        Bitmap b(100, 60);
        EXPECT_EQ(b.paint(d, {0, 0, 100, 60}), c.height) << narrow(c.text);
        EXPECT_EQ(b.inkSpan(c.row), std::make_pair(c.first, c.last)) << narrow(c.text);
    }
    // Without wrapping the long word stays on the first line, clipped at the edge.
    HTMLDocument nowrap(u"aaaa bbbbbbbbbbbbbbbb", HTMLFlags::NO_WRAP, 0x7FFF);
    Bitmap b(100, 60);
    EXPECT_EQ(b.paint(nowrap, {0, 0, 100, 60}), 18);
    EXPECT_EQ(b.inkSpan(5).second, 98);
}

TEST_F(HTMLText, PaintStylesSelectionAndCaret) {
    // Underline on row 14 across the advances; bold sets the pixel to the right.
    HTMLDocument u(u"<u>ab</u>", 0, 0x7FFF);
    Bitmap bu(60, 20);
    bu.paint(u, {0, 0, 60, 20});
    EXPECT_EQ(bu.inkSpan(14), std::make_pair(0, 2 * ADV - 1));
    HTMLDocument bold(u"<b>a</b>", 0, 0x7FFF);
    Bitmap bb(60, 20);
    bb.paint(bold, {0, 0, 60, 20});
    EXPECT_EQ(bb.inkSpan(5), std::make_pair(0, 5));
    // The "..." cut: before "e" the next three need 18 more pixels than the 40 of the line.
    HTMLDocument cut(u"abcdefghij", HTMLFlags::SINGLE_LINE | HTMLFlags::ELLIPSIS, 0x7FFF);
    Bitmap bc(60, 20);
    bc.paint(cut, {0, 0, 40, 20});
    EXPECT_EQ(bc.inkSpan(5), std::make_pair(0, 39));
    EXPECT_EQ(bc.at(4 * ADV + 5, 5), 0);  // the gap after the first dot
    EXPECT_EQ(bc.at(40, 5), 0);           // clipped
    // Selection 0..2 inverts the cells of "a" and "b": ink becomes its complement (white
    // becomes 1, never the transparent 0) and an empty pixel white; the caret at 1 inverts
    // one column.
    HTMLDocument s(u"abc", 0, 0x1234);
    Bitmap bs(60, 20);
    bs.paint(s, {0, 0, 60, 20}, 0, 0, 2);
    EXPECT_EQ(bs.at(0, 5), uint16_t(~0x1234 & 0x7FFF));
    EXPECT_EQ(bs.at(5, 0), 0x7FFF);
    EXPECT_EQ(bs.at(2 * ADV, 5), 0x1234); // "c" not selected
    Bitmap bk(60, 20);
    bk.paint(s, {0, 0, 60, 20}, 0, 1, 1);
    EXPECT_EQ(bk.at(ADV, 0), 0x7FFF);
    EXPECT_EQ(bk.at(ADV, 5), uint16_t(~0x1234 & 0x7FFF));
    EXPECT_EQ(bk.at(ADV + 1, 5), 0x1234);
    // Caret at the end of the text: behind the last character.
    Bitmap be(60, 20);
    be.paint(s, {0, 0, 60, 20}, 0, 3, 3);
    EXPECT_EQ(be.at(3 * ADV, 0), 0x7FFF);
    EXPECT_EQ(HTMLInvertPixel(0x7FFF), 1);
    // A borderless fill takes the BODY colour; scrolled text moves up.
    HTMLDocument red(u"<BODY BGCOLOR=#FF0000>x", HTMLFlags::BORDERLESS, 0x7FFF);
    Bitmap br(20, 40);
    br.paint(red, {0, 0, 20, 40}, 0, -1, -1, true);
    EXPECT_EQ(br.at(19, 39), 0x7C00);
    Bitmap sc(20, 40);
    HTMLDocument two(u"a<br>b", 0, 0x7FFF);
    sc.paint(two, {0, 0, 20, 40}, 18);
    EXPECT_EQ(sc.inkSpan(5), std::make_pair(0, 4));
    EXPECT_EQ(sc.inkSpan(18 + 5).first, -1);
}

TEST_F(HTMLText, LinksAreHitTheirAnchorsFoundAndVisitedShown) {
    HTMLDocument d(u"go <a href=\"http://x.org/\">link</a> <a href=\"#Top\">up</a> <a name=\"top\">t</a>", 0,
                   0x7FFF);
    Bitmap b(200, 40);
    b.paint(d, {0, 0, 200, 40});
    // "go " is 16 wide: the link's rectangle runs over "link".
    ASSERT_EQ(d.links[0]->rects.size(), 1u);
    const ScreenRect r = d.links[0]->rects[0];
    EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom}), std::vector<int32_t>({16, 0, 16 + 4 * ADV, 18}));
    EXPECT_EQ(b.at(16, 5), 0x001F);                  // link colour
    EXPECT_EQ(b.at(16, UNICODE_UNDERLINE_ROW), 0x001F); // underlined
    std::u16string target;
    EXPECT_EQ(d.LinkAt(5, 5, &target), -1);
    EXPECT_EQ(d.LinkAt(20, 5, &target), 0);
    EXPECT_EQ(narrow(target), "http://x.org/");
    EXPECT_TRUE(VisitedLinkList::Contains(u"HTTP://X.ORG/"));
    // "#Top" finds the anchor named "top" (case ignored): its y of the last paint.
    const ScreenRect up = d.links[1]->rects[0];
    EXPECT_EQ(d.LinkAt(up.left, 5, &target), d.links[2]->anchorY);
    EXPECT_TRUE(target.empty());
    // A visited target shows in the visited colour, also in another document.
    HTMLDocument other(u"<a href=\"http://x.org/\">same</a>", 0, 0x7FFF);
    Bitmap bo(100, 20);
    bo.paint(other, {0, 0, 100, 20});
    EXPECT_EQ(bo.at(0, 5), 0x7C00);
    // A link across lines gets a rectangle per line.
    HTMLDocument wrapped(u"<a href=\"http://y/\">aaaa bbbb cccc</a>", 0, 0x7FFF);
    Bitmap bw(40, 60);
    bw.paint(wrapped, {0, 0, 40, 60});
    EXPECT_EQ(wrapped.links[0]->rects.size(), 3u);
}

TEST_F(HTMLText, VisitedLinksKeepTheLast500) {
    for (int i = 0; i < VisitedLinkList::SIZE + 1; ++i) VisitedLinkList::Add({u't', char16_t(0x100 + i)});
    EXPECT_EQ(VisitedLinkList::Count(), VisitedLinkList::SIZE);
    EXPECT_FALSE(VisitedLinkList::Contains(u"t\u0100"));
    EXPECT_TRUE(VisitedLinkList::Contains(u"t\u0101"));
    EXPECT_TRUE(VisitedLinkList::Contains(std::u16string(u"t") + char16_t(0x100 + VisitedLinkList::SIZE)));
}

TEST_F(HTMLText, HitTestsFollowTheLines) {
    const ScreenRect text{10, 5, 70, 100};
    HTMLDocument d(u"abcdef ghij\nkl", HTMLFlags::PLAIN_TEXT, 0x7FFF);
    // Line 0 "abcdef" (the blank drops: 36 + 4 + 24 reaches 60), line 1 "ghij", line 2 "kl".
    const struct {
        int32_t x, y, index;
    } hits[] = {{10, 6, 0}, {10 + ADV, 6, 1}, {45, 6, 5}, {69, 6, 6}, {10, 5 + 18, 7},
                {10 + ADV, 5 + 18 + 3, 8}, {69, 5 + 18, 11}, {5, 5 + 36, 12}, {40, 5 + 36, 14},
                {10, 99, 14}, {10, 0, -1}};
    for (const auto& h : hits) EXPECT_EQ(d.CharIndexAt(h.x, h.y, text, 0), h.index) << h.x << "," << h.y;
    const struct {
        int32_t index, x, y;
    } carets[] = {{0, 10, 5}, {2, 10 + 2 * ADV, 5}, {7, 10, 23}, {9, 10 + 2 * ADV, 23}, {12, 10, 41}, {14, 10 + 2 * ADV, 41}};
    for (const auto& c : carets) {
        int32_t x = 0, y = 0;
        ASSERT_TRUE(d.CaretPosition(c.index, &x, &y, text, 0));
        EXPECT_EQ(x, c.x) << c.index;
        EXPECT_EQ(y, c.y) << c.index;
    }
    int32_t x = 0, y = 0;
    EXPECT_TRUE(d.CaretPosition(7, &x, &y, text, 18));
    EXPECT_EQ(y, 5);
    HTMLDocument ro(u"abc", HTMLFlags::READ_ONLY, 0);
    EXPECT_EQ(ro.CharIndexAt(10, 6, text, 0), -1);
    EXPECT_FALSE(ro.CaretPosition(0, &x, &y, text, 0));
}

TEST_F(HTMLText, PaintsNothingWithoutFontsOrRoom) {
    HTMLDocument d(u"ab", 0, 0x7FFF);
    Bitmap b(20, 20);
    EXPECT_EQ(d.Paint(b.px.data(), 0, 20, {0, 0, 20, 20}, 0, -1, -1, false), 0);
    EXPECT_EQ(d.Paint(nullptr, 20, 20, {0, 0, 20, 20}, 0, -1, -1, false), 0);
    // A clip beyond the bitmap is cut to it; a negative scroll counts as 0.
    EXPECT_EQ(b.paint(d, {-50, -50, 5000, 5000}, -40), 18);
    EXPECT_EQ(b.inkSpan(2), std::make_pair(0, 10));
    UnicodeUseFontData(0, nullptr, 0);
    UnicodeUseFontData(1, nullptr, 0);
    UnicodeUseFontData(2, nullptr, 0);
    Bitmap e(20, 20);
    EXPECT_EQ(e.paint(d, {0, 0, 20, 20}), 0);
}

} // namespace
