/*
 * Exercises a growable string and three kinds of text helper: searching, cutting a name before a
 * parenthesis, and comparing without regard to case. The string tests watch the buffer's address
 * and capacity to tell an edit in place from a reallocation. The search runs on fixed cases first,
 * then against a slow reference search on pseudo-random texts.
 */
#include "core/GrowString.h"
#include "core/TextUtil.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

int32_t naiveSearch(const std::string& pattern, const std::string& text) {
    // The unsigned char parameter keeps bytes above 127 positive, and just A to Z are folded, so
    // \xC4 and \xE4 stay different.
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (pattern.size() > text.size()) return pattern.empty() ? 0 : -1;
    for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < pattern.size() && fold(text[i + k]) == fold(pattern[k])) ++k;
        if (k == pattern.size()) return static_cast<int32_t>(i);
    }
    return -1;
}

TEST(GrowString, GrowsBySixtyFourBytes) {
    GrowString s;
    EXPECT_EQ(s.GetText(), nullptr);
    const char* appended = s.Append("0123456789");
    EXPECT_EQ(appended, s.GetText());
    EXPECT_EQ(s.GetCapacity(), 74);
    const char* before = s.GetText();
    s.Append(std::string(60, 'x').c_str()); // 71 bytes needed: fits in place
    EXPECT_EQ(s.GetText(), before);
    EXPECT_EQ(s.GetLength(), 70);
    s.Append("y"); // 72 bytes still fit; 75 do not
    s.Append("zzz");
    // The 74 characters need 75 bytes with the terminator, one more than the buffer holds, so it
    // grows by 64 to 138.
    EXPECT_EQ(s.GetCapacity(), 74 + 64);
    EXPECT_EQ(s.GetLength(), 74);
    EXPECT_EQ(std::string(s.GetText()), "0123456789" + std::string(60, 'x') + "yzzz");

    GrowString t("ab");
    EXPECT_EQ(t.GetCapacity(), 66);
    t.Add("c").AddNumber(-42).Add(nullptr).Add("");
    EXPECT_STREQ(t.GetText(), "abc-42");
    // Source and destination share one buffer: the first byte written lands on the old terminator,
    // so the source's length has to be known before the copy.
    t.Append(t.GetText()); // its own text
    EXPECT_STREQ(t.GetText(), "abc-42abc-42");
}

TEST(GrowString, SetKeepsOrReplacesTheBuffer) {
    GrowString never;
    never.Set(nullptr);
    EXPECT_EQ(never.GetText(), nullptr);
    GrowString s("hello");
    const char* buffer = s.GetText();
    s.Set(nullptr);
    ASSERT_NE(s.GetText(), nullptr);
    EXPECT_STREQ(s.GetText(), "");
    EXPECT_EQ(s.GetLength(), 0);
    // The buffer made for "hello" holds 5 + 64 = 69 bytes, so this text fits and the address
    // stays.
    s.Set("short");
    EXPECT_EQ(s.GetText(), buffer);
    s.Set(std::string(80, 'l').c_str());
    EXPECT_EQ(s.GetCapacity(), 144);
    EXPECT_EQ(s.GetLength(), 80);
    // The source is the tail of the string's own buffer, which must not be cleared or freed before
    // those five characters have moved to its front.
    s.Set(s.GetText() + 75);
    EXPECT_STREQ(s.GetText(), "lllll");
    GrowString copy(s);
    copy.Add("!");
    EXPECT_STREQ(s.GetText(), "lllll");
    EXPECT_STREQ(copy.GetText(), "lllll!");
}

TEST(BoyerMooreSearch, Cases) {
    struct Case {
        const char* pattern;
        const char* text;
        int32_t index;
    } cases[] = {
        {"BAAA", "abaaa", 1}, {"x", "", -1},          {"", "abc", 0},           {"", "", 0},
        {"Guard", "a GUARD b", 2}, {"abc", "ab", -1}, {"ABCABD", "abcabcabd", 3}, {"\xC4", "\xE4\xC4", 1},
        {"aab", "aaab", 1}, {"abab", "abaabab", 3},  {"ZZ", "zZ", 0},
    };
    for (auto& c : cases) EXPECT_EQ(BoyerMooreSearch(c.pattern, c.text), c.index) << c.pattern << " in " << c.text;
    EXPECT_EQ(BoyerMooreSearch(nullptr, "abc"), -1);
}

TEST(BoyerMooreSearch, LongPatternsAndRandomTextsAgreeWithAPlainSearch) {
    std::string longPattern(250, 'a');
    longPattern[100] = 'b';
    std::string text = "x" + std::string(300, 'A') + longPattern + "tail";
    // The text's only b is at 1 + 300 + 100 = 401 and the pattern's is at 100, so 301 is the one
    // possible match.
    EXPECT_EQ(BoyerMooreSearch(longPattern.c_str(), text.c_str()), 301);
    EXPECT_EQ(BoyerMooreSearch((longPattern + "q").c_str(), text.c_str()), -1);

    std::mt19937 rng(1234);
    const char alphabet[] = "abAB";
    for (int round = 0; round < 20000; ++round) {
        std::string p(rng() % (round % 50 == 0 ? 140 : 7), ' '), t(rng() % 40, ' ');
        for (char& c : p) c = alphabet[rng() % 4];
        for (char& c : t) c = alphabet[rng() % 4];
        // Random texts seldom contain the longer patterns, so about one round in three tries to
        // plant the pattern at a random place where it fits.
        if (rng() % 3 == 0 && !p.empty() && p.size() <= t.size()) t.replace(rng() % (t.size() - p.size() + 1), p.size(), p);
        ASSERT_EQ(BoyerMooreSearch(p.c_str(), t.c_str()), naiveSearch(p, t)) << "'" << p << "' in '" << t << "'";
    }
}

TEST(NameBeforeParen, Cases) {
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"Reactive Armor (Sanct Flam)", "Reactive Armor"},
        {"Clumsy (Uus Jux)", "Clumsy"},
        {"Clumsy", "Clumsy"},   // no parenthesis: unchanged
        {"(In Mani)", ""},      // nothing before it
        {" (x)", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (auto& c : cases) EXPECT_STREQ(NameBeforeParen(c.text), c.name) << (c.text ? c.text : "null");
    std::string longName(120, 'n');
    EXPECT_EQ(std::string(NameBeforeParen(longName.c_str())), std::string(79, 'n'));
    // The parenthesis lies beyond the 79 characters kept, so the length limit decides the result,
    // not the cut.
    EXPECT_EQ(std::string(NameBeforeParen((longName + " (x)").c_str())), std::string(79, 'n'));
}

} // namespace

TEST(StrICmp, FoldsOnlyAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"KV.cfg", "kv.CFG", 0}, {"", "", 0},       {"abc", "abd", -1},
        {"abc", "ab", 1},        {"[", "{", -1}, // '[' and '{' are not letters: no folding between them
        {"\xC4", "\xE4", -1},    // bytes above 127 compare exactly
    };
    for (const Case& c : cases) {
        int r = StrICmp(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
    // The first 11 characters match; the twelfth compares '=' with the terminator, so the next
    // check must differ.
    EXPECT_EQ(StrNICmp("LoginServer=1", "loginserver", 11), 0);
    EXPECT_NE(StrNICmp("LoginServer=1", "loginserver", 12), 0);
}
