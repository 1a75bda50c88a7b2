/*
 * Checks the UTF-16 text helpers and the CUnicodeString class against tables of inputs and
 * expected results. The free functions come first: folding, line breaks, number parsing and
 * printing, comparing, copying and searching. The search is also compared on random texts with a
 * plain reference search that folds through UnicodeToLower. The class tests then follow one buffer
 * through appends and assignments, reading its capacity and address, and keep a null text apart
 * from an empty one. Each test builds its own strings, so they can run in any order.
 */
#include "core/CUnicodeString.h"
#include "core/UnicodeStr.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using U16 = std::u16string;

// Units 0x80 to 0x9A go through a table with gaps, so 0x86 maps to itself. Above it the rule is by
// range: 0xC0 to 0xDD gain 0x20, which also turns 0xD7 into 0xF7, while 0xDE stays. From 0x100 an
// even unit takes the next odd one, but from 0x179 the pairs start on odd units, and 0x178 between
// them is left alone.
TEST(UnicodeToLower, TableAndRanges) {
    struct Case {
        char16_t in, out;
    } cases[] = {
        {0x80, 0xE7}, {0x81, 0xFC}, {0x82, 0xE9}, {0x83, 0xE3}, {0x84, 0xE4}, {0x85, 0xE0}, {0x87, 0xE7},
        {0x88, 0xEA}, {0x89, 0xEB}, {0x8A, 0xE8}, {0x8B, 0xEF}, {0x8C, 0xEE}, {0x8E, 0xE4}, {0x90, 0xEB},
        {0x93, 0xF4}, {0x94, 0xF6}, {0x96, 0xFB}, {0x97, 0xF9}, {0x99, 0xF6}, {0x9A, 0xFC}, {0x86, 0x86},
        {0x8D, 0x8D}, {0x8F, 0x8F}, {0x9B, 0x9B}, {u'A', u'a'}, {u'Z', u'z'}, {u'a', u'a'}, {u'[', u'['},
        {0xC0, 0xE0}, {0xD7, 0xF7}, {0xDD, 0xFD}, {0xDE, 0xDE}, {0xDF, 0xDF}, {0x100, 0x101}, {0x101, 0x101},
        {0x176, 0x177}, {0x177, 0x177}, {0x178, 0x178}, {0x179, 0x17A}, {0x17A, 0x17A}, {0x17B, 0x17C},
        {0x17C, 0x17C}, {0x17D, 0x17E}, {0x17E, 0x17E}, {0x391, 0x391},
    };
    for (auto& c : cases) EXPECT_EQ(UnicodeToLower(c.in), c.out) << std::hex << int(c.in);
}

// One wide neighbour is enough to allow a break, even beside a Latin letter or a zero unit, unless
// punctuation forbids it: no break before 0x3001 or a full stop, and none after 0x300C or an
// opening bracket. The pairs around 0x2FFF, 0x3000, 0xFAFF and 0xFB00 pin the edges of the wide
// ranges.
TEST(UnicodeCanBreakBetween, Cases) {
    struct Case {
        char16_t p, q;
        bool can;
    } cases[] = {
        {u'a', u'b', false},      {0x4E00, 0x3001, false}, {0x300C, 0x4E00, false}, {0x4E00, 0x4E01, true},
        {0x4E00, u'a', true},     {u'a', 0x4E00, true},    {0x4E00, 0, true},       {0, 0x4E00, true},
        {0, u'a', false},         {u'(', 0x4E00, false},   {0x4E00, u'.', false},   {0x4E00, 0x309C, false},
        {0x4E00, 0xFF64, false},  {0xAC00, 0xD7A3, true},  {0xF900, 0xFAFF, true},  {0xFAFF, 0xFB00, true},
        {0xFB00, 0xFB01, false},  {0x2FFF, 0x2FFF, false}, {0x3000, 0x3000, true},
    };
    for (auto& c : cases) EXPECT_EQ(UnicodeCanBreakBetween(c.p, c.q), c.can) << std::hex << int(c.p) << " " << int(c.q);
}

TEST(UnicodeNumbers, AtoiHexAtoiItoa) {
    // Each minus flips the sign wherever it stands, so two cancel out and "1-2" reads as 12
    // negated. Parsing ends at the first other unit that is no digit, which is why a leading space
    // gives 0.
    EXPECT_EQ(UnicodeAtoi(u"-12a3"), -12);
    EXPECT_EQ(UnicodeAtoi(u"--5"), 5);
    EXPECT_EQ(UnicodeAtoi(u"+7"), 7);
    EXPECT_EQ(UnicodeAtoi(u"1-2"), -12);
    EXPECT_EQ(UnicodeAtoi(u" 5"), 0);
    EXPECT_EQ(UnicodeAtoi(u""), 0);
    // The low 32 bits of 99999999999 are 1215752191, which is the value expected here.
    EXPECT_EQ(UnicodeAtoi(u"99999999999"), static_cast<int32_t>(99999999999LL & 0xFFFFFFFF)); // wraps, no overflow
    EXPECT_EQ(UnicodeHexAtoi(u"1F"), 31);
    EXPECT_EQ(UnicodeHexAtoi(u"-ff"), -255);
    EXPECT_EQ(UnicodeHexAtoi(u"7g"), 7);
    // INT32_MIN is listed because its magnitude does not fit an int32_t, so negating it in that
    // type would overflow. In base 2, 1024 needs eleven digits; the leading 1 is lost and ten
    // zeros remain.
    struct Case {
        int32_t value, base;
        const char16_t* text;
    } cases[] = {
        {-305, 10, u"-305"}, {0, 10, u"0"}, {2147483647, 10, u"2147483647"}, {INT32_MIN, 10, u"-2147483648"},
        {255, 16, u"ff"},    {22, 36, u"m"}, {23, 36, u"o"}, {24, 36, u"n"}, {25, 36, u"p"}, // the digit string's own order {5, 2, u"101"},
        {1023, 2, u"1111111111"}, {1024, 2, u"0000000000"}, // at most 10 digits: the lowest are kept
    };
    for (auto& c : cases) {
        char16_t buf[16];
        // Both sides are wrapped in U16 so that the texts are compared and not the pointers. The
        // 16 units of the buffer hold the longest result here, a sign, ten digits and the
        // terminator.
        EXPECT_EQ(U16(UnicodeItoa(c.value, buf, c.base)), U16(c.text)) << c.value << " base " << c.base;
    }
}

TEST(UnicodeStrFunctions, CompareCopyAndWiden) {
    EXPECT_EQ(UnicodeStrLen(u""), 0);
    EXPECT_EQ(UnicodeStrLen(u"abc"), 3);
    EXPECT_EQ(UnicodeStrCmp(u"abc", u"abc"), 0);
    EXPECT_EQ(UnicodeStrCmp(u"ab", u"abc"), -1);
    EXPECT_EQ(UnicodeStrCmp(u"\xFFFF", u"a"), 1); // unsigned
    EXPECT_EQ(UnicodeStrICmp(u"HeLLo", u"hello"), 0);
    // This comparison folds less than UnicodeToLower, which also maps accented units such as 0xC0
    // to 0xE0.
    EXPECT_EQ(UnicodeStrICmp(u"\xC4", u"\xE4"), -1); // only A-Z fold
    EXPECT_EQ(UnicodeStrNICmp(u"ABCx", u"abcy", 3), 0);
    EXPECT_EQ(UnicodeStrNICmp(u"ABCx", u"abcy", 4), -1);
    EXPECT_EQ(UnicodeStrNICmp(u"a", u"b", 0), 0);

    char16_t buf[16];
    UnicodeStrCpy(buf, u"ab");
    UnicodeStrCat(buf, u"cd");
    EXPECT_EQ(U16(buf), u"abcd");
    // The copy ends with a terminator after two units; without it the old "cd" would still follow.
    UnicodeStrNCpy(buf, u"xyz", 2);
    EXPECT_EQ(U16(buf), u"xy");
    EXPECT_EQ(UnicodeStrNCpy(nullptr, u"a", 1), nullptr);
    // Appending sign-extends a byte of 128 or more, so 0xE9 becomes 0xFFE9. UnicodeFromAscii
    // widens the same byte to 0x00E9, and UnicodeFromAsciiSigned extends the sign again.
    UnicodeStrCatAscii(buf, "\xE9!");
    EXPECT_EQ(U16(buf), U16(u"xy\xFFE9!"));
    UnicodeFromAscii(buf, "\xE9!");
    EXPECT_EQ(U16(buf), U16(u"\xE9!"));
    UnicodeFromAsciiSigned(buf, "\x80");
    EXPECT_EQ(U16(buf), U16(u"\xFF80"));
    char narrow[16];
    // Narrowing keeps the low byte, so 0x1234 becomes 0x34. The stripping form drops both 0x1234
    // and 0xE9 instead.
    EXPECT_STREQ(UnicodeToAscii(narrow, u"a\x1234\xE9"), "a\x34\xE9");
    EXPECT_STREQ(UnicodeToAsciiStrip(narrow, u"a\x1234\xE9z"), "az");
    char16_t* dup = UnicodeStrDup(u"dup");
    EXPECT_EQ(U16(dup), u"dup");
    // The duplicate belongs to the caller and was allocated as an array.
    delete[] dup;
    EXPECT_EQ(UnicodeStrDup(nullptr), nullptr);
    EXPECT_TRUE(UnicodeIsSpace(32));
    EXPECT_FALSE(UnicodeIsSpace(9));
    EXPECT_TRUE(UnicodeIsDigit(u'0'));
    EXPECT_FALSE(UnicodeIsDigit(0xFF10));
}

// Reference for the search: it tries each start from the left and returns the first match, 0 for
// an empty pattern and -1 for none. The bound adds to i rather than subtracting sizes, since an
// unsigned difference would wrap when the pattern is longer than the text.
int32_t naiveFoldedSearch(const U16& p, const U16& t) {
    if (p.empty()) return 0;
    for (size_t i = 0; i + p.size() <= t.size(); ++i) {
        size_t k = 0;
        while (k < p.size() && UnicodeToLower(t[i + k]) == UnicodeToLower(p[k])) ++k;
        if (k == p.size()) return static_cast<int32_t>(i);
    }
    return -1;
}

TEST(UnicodeStrSearch, CasesAndRandomTexts) {
    EXPECT_EQ(UnicodeStrSearch(u"BAAA", u"abaaa"), 1);
    EXPECT_EQ(UnicodeStrSearch(u"", u"abc"), 0);
    EXPECT_EQ(UnicodeStrSearch(u"x", u""), -1);
    EXPECT_EQ(UnicodeStrSearch(u"\x8E", u"x\xE4"), 1); // folded through the table
    EXPECT_EQ(UnicodeStrSearch(u"\x17B", u"ab\x17C"), 2);
    // The pattern is longer than 255 units and matches only through folding. Its single b, at 150,
    // can only meet the text's b at 550, so 400 is the only possible start.
    U16 longPattern(300, u'\x100');
    longPattern[150] = u'b';
    U16 text = U16(400, u'\x101') + longPattern;
    EXPECT_EQ(UnicodeStrSearch(longPattern.c_str(), text.c_str()), 400);

    // The fixed seed gives the same texts on each run, so a reported round can be repeated.
    std::mt19937 rng(99);
    // Several of these units fold together, such as 0x80 with 0xE7 and 0x100 with 0x101, so
    // partial matches are frequent.
    const char16_t alphabet[] = {u'a', u'A', u'b', 0x100, 0x101, 0x80, 0xC7, 0xE7};
    for (int round = 0; round < 20000; ++round) {
        // Patterns have 0 to 6 units, but up to 129 in every fiftieth round, while texts stop at
        // 39. Empty patterns and patterns longer than the text therefore both occur.
        U16 p(rng() % (round % 50 == 0 ? 130 : 7), u' '), t(rng() % 40, u' ');
        for (auto& c : p) c = alphabet[rng() % 8];
        for (auto& c : t) c = alphabet[rng() % 8];
        // About a third of the rounds try to plant the pattern so that real matches are common.
        // The size check keeps the unsigned subtraction from wrapping. An earlier match may exist,
        // so the planted position is not taken as the answer.
        if (rng() % 3 == 0 && !p.empty() && p.size() <= t.size()) t.replace(rng() % (t.size() - p.size() + 1), p.size(), p);
        ASSERT_EQ(UnicodeStrSearch(p.c_str(), t.c_str()), naiveFoldedSearch(p, t)) << round;
    }
}

TEST(CUnicodeString, ConstructionAndGrowth) {
    CUnicodeString empty;
    ASSERT_NE(empty.GetText(), nullptr);
    // Capacity counts the terminator, so an empty string has 1 and "abc" has 4.
    EXPECT_EQ(empty.GetCapacity(), 1);
    CUnicodeString nul(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(nul.GetText(), nullptr);
    CUnicodeString copyOfNull(nul);
    EXPECT_EQ(copyOfNull.GetText(), nullptr);
    CUnicodeString wide(u"abc");
    EXPECT_EQ(wide.GetCapacity(), 4);
    CUnicodeString narrow("\xE9t\xE9");
    EXPECT_EQ(U16(narrow.GetText()), U16(u"\xE9t\xE9"));

    CUnicodeString s;
    s.Append(u"ab");
    EXPECT_EQ(s.GetCapacity(), 3);
    s.AppendChar(u'c'); // exactly length + 2 units
    EXPECT_EQ(s.GetCapacity(), 4);
    // The shorter text keeps the four-unit buffer, so the next character needs no growth; the one
    // after it needs 3 + 2 = 5.
    s.SetText(u"ab");
    s.AppendChar(u'c'); // fits
    EXPECT_EQ(s.GetCapacity(), 4);
    s.AppendChar(u'd');
    EXPECT_EQ(s.GetCapacity(), 5);
    s.AppendChar(0);
    s.AppendNumber(-17).AppendString(wide);
    EXPECT_EQ(U16(s.GetText()), u"abcd-17abc");
    EXPECT_EQ(s.GetLength(), 10);
    // The source is the string's own buffer, so growing must not lose the text before it has been
    // copied.
    s.Append(s.GetText());
    EXPECT_EQ(U16(s.GetText()), u"abcd-17abcabcd-17abc");

    nul.Append(u"x"); // a null text takes an appended one
    EXPECT_EQ(U16(nul.GetText()), u"x");
    const char16_t* buffer = wide.GetText();
    // Setting null on an existing buffer empties the text but keeps the buffer, and "12" then fits
    // into it at the same address.
    wide.SetText(nullptr);
    EXPECT_EQ(wide.GetText(), buffer);
    EXPECT_EQ(U16(wide.GetText()), u"");
    wide.SetText(u"12");
    EXPECT_EQ(wide.GetText(), buffer);
    wide.Set(s);
    EXPECT_EQ(U16(wide.GetText()), U16(s.GetText()));
    CUnicodeString assigned;
    assigned = wide;
    EXPECT_NE(assigned.GetText(), wide.GetText());
    EXPECT_TRUE(assigned.EqualsNoCase(wide));
}

TEST(CUnicodeString, QueriesAndParsing) {
    CUnicodeString ab(u"ab"), none(static_cast<const char16_t*>(nullptr)), empty(u"");
    struct Prefix {
        const CUnicodeString* s;
        const char* ascii;
        bool isPrefix, startsWith;
    } prefixes[] = {
        {&ab, "abc", true, false}, {&ab, "a", false, true}, {&ab, "ab", true, true}, {&ab, "", false, true},
        {&empty, "x", true, false}, {&none, "ab", false, false},
    };
    // The two queries run in opposite directions: "ab" is a prefix of "abc", but it starts with
    // "a". An empty text is a prefix of "x", while a null text answers false to both.
    for (auto& p : prefixes) {
        EXPECT_EQ(p.s->IsPrefixOfAscii(p.ascii), p.isPrefix) << p.ascii;
        EXPECT_EQ(p.s->StartsWithAscii(p.ascii), p.startsWith) << p.ascii;
    }
    CUnicodeString high(u"\xE9");
    EXPECT_FALSE(high.IsPrefixOfAscii("\xE9")); // bytes of 128 or more never match
    EXPECT_FALSE(high.StartsWithAscii("\xE9"));

    EXPECT_EQ(*ab.CharAt(1), u'b');
    // An index out of range yields a pointer to a zero unit, never null, so callers may read
    // through it.
    EXPECT_EQ(*ab.CharAt(-1), 0);
    EXPECT_EQ(*ab.CharAt(2), 0);
    EXPECT_EQ(ab.CharAt(-1), ab.CharAt(2));
    EXPECT_EQ(*none.CharAt(0), 0);

    CUnicodeString target(u"old");
    CUnicodeString(u"key=val=ue").GetPartAfter(target, u'=');
    // Only the first separator splits, so the second one stays in the result.
    EXPECT_EQ(U16(target.GetText()), u"val=ue");
    ab.GetPartAfter(target, u'=');
    EXPECT_EQ(U16(target.GetText()), u"");
    // Source and target are the same object here, so the part must survive the overwriting of its
    // own text.
    CUnicodeString self(u"a:b");
    self.GetPartAfter(self, u':');
    EXPECT_EQ(U16(self.GetText()), u"b");

    struct Range {
        const char16_t* text;
        int32_t first, second;
    } ranges[] = {{u"[3-12]", 3, 12}, {u"x[7-8]", 7, 8}, {u"no range", 0, 0}, {u"[5", 5, 0}, {u"[1-2", 1, 2}};
    for (auto& r : ranges) {
        // Starting from -1 shows that both outputs are written even when no range is found. A
        // missing second number gives 0, and the closing bracket is not required.
        int32_t a = -1, b = -1;
        CUnicodeString(r.text).ParseRange(a, b);
        EXPECT_EQ(a, r.first);
        EXPECT_EQ(b, r.second);
    }

    CUnicodeString tail(u"ab,");
    EXPECT_FALSE(tail.RemoveLastChar(u'.'));
    EXPECT_TRUE(tail.RemoveLastChar(u','));
    EXPECT_EQ(U16(tail.GetText()), u"ab");
    // Asking for a zero unit must not match the terminator of an empty text.
    EXPECT_FALSE(empty.RemoveLastChar(0));
    EXPECT_FALSE(none.RemoveLastChar(u'a'));

    EXPECT_TRUE(CUnicodeString(u"GUARD").EqualsNoCase(CUnicodeString(u"guard")));
    EXPECT_TRUE(CUnicodeString(u"\xC4").DiffersNoCase(CUnicodeString(u"\xE4")));
    // A null text equals nothing, not even itself.
    EXPECT_FALSE(none.EqualsNoCase(none));
}

} // namespace
