/*
 * Checks which names CApp::IsInvalidName refuses and how the word and ignore lists travel between
 * memory and their files, kvobscene.lst and ignore.lst. The name cases run from a table without a
 * fixture. The list cases share the object behind CApp::GetWordLists(): a test fills it or writes
 * raw bytes to disk, calls SaveWordLists or LoadWordLists, then compares the other side. The
 * fixture has to redirect the install folder to a temporary one before either call.
 */
#include "core/FileManager.h"
#include "app/WordLists.h"

#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Two separators in a row fail ("Bo..b", "Bo- b") while a single one may even end the name. Some
// reserved words count only as the start of the name, so "Lordan" fails and "A Lord" passes;
// "Guard" counts anywhere, but only as a whole word.
TEST(NameCheck, Rules) {
    struct Case {
        const char* name;
        bool invalid;
    } cases[] = {
        {"Bob", false},         {"bob", false},       {"1Bob", true},      {"", true},
        {"Bo.b", false},        {"Bo..b", true},      {"Bo- b", true},     {"Bob.", false},
        {"Bob!", true},         {"Bob..", true},      {"O'Neil", false},   {"Anna-Lena Smith", false},
        {"Lordan", true},       {"Ulord", false},     {"lady Jane", true}, {"Gmork", true},
        {"Seerstone", true},    {"Counselor", true},  {"A Lord", false},   {"Caf\xE9", true},
        {"a GUARD b", true},    {"Guard", true},      {"Bob Guard", true}, {"Guard-Bob", true},
        {"Guardian", false},    {"Blackguard", false}, {"Bob guards", false},
        {"Sir Bob", true},      {"Tollworks Fan", true},
        // The first occurrence is inside a longer word: a later free one is not looked for.
        {"Guardian Guard", false},
    };
    for (auto& c : cases) EXPECT_EQ(CApp::IsInvalidName(c.name), c.invalid) << c.name;
    EXPECT_TRUE(CApp::IsInvalidName(nullptr));
    EXPECT_TRUE(IsNamePunctuation('\''));
    EXPECT_FALSE(IsNamePunctuation('_'));
    EXPECT_TRUE(IsInvalidNameChar('_'));
    EXPECT_FALSE(IsInvalidNameChar('Z'));
}

class WordListTest : public ::testing::Test {
protected:
    kvtest::TempDir hd;
    void SetUp() override { kvtest::useInstallFolder(hd.path()); }
    // Runs before hd is destroyed, so the file manager lets go while the folder still exists.
    void TearDown() override { FileManager::shutdown(); }
};

TEST_F(WordListTest, ObsceneWordsSurviveASaveAndALoad) {
    CApp::WordLists& lists = CApp::GetWordLists();
    lists.obsceneCount = 3;
    std::u16string words[] = {u"first", u"\x263A\x4E00 wide", std::u16string(29, u'z')};
    for (int i = 0; i < 3; ++i) {
        // std::copy writes no terminator; the zeroed slot supplies it.
        std::memset(lists.obscene[i], 0, sizeof lists.obscene[i]);
        std::copy(words[i].begin(), words[i].end(), lists.obscene[i]);
    }
    CApp::SaveWordLists(0);
    std::string bytes = hd.read("kvobscene.lst");
    // Two bytes per unit, and one line-end unit after each word: 2 x (6 + 8 + 30) = 88.
    EXPECT_EQ(bytes.size(), 2u * (5 + 1 + 7 + 1 + 29 + 1));
    EXPECT_EQ(bytes.find("first"), std::string::npos); // stored shifted
    lists.obsceneCount = 0;
    CApp::LoadWordLists();
    ASSERT_EQ(lists.obsceneCount, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::u16string(lists.obscene[i]), words[i]) << i;
}

TEST_F(WordListTest, ReadingHandlesLineEndsLongWordsAndTheTableSize) {
    // The shifted unit wraps at 16 bits and is stored low byte first. Line ends go through here as
    // well, so they are shifted like the letters.
    auto unit = [](char16_t c) {
        uint16_t v = static_cast<uint16_t>(c + CApp::WORD_LIST_SHIFT);
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    auto line = [&](const std::u16string& s, const std::u16string& end) {
        std::string out;
        for (char16_t c : s + end) out += unit(c);
        return out;
    };
    std::string file = line(u"crlf", u"\r\n") + line(u"lfcr", u"\n\r") + line(u"", u"\n") + line(u"cr", u"\r") +
                       line(u"next", u"\n\n") + line(std::u16string(40, u'L'), u"\n") + line(u"last", u"\n");
    // Six words precede these, so the file offers 96 and "wa" lands in entry 6.
    for (int i = 0; i < 90; ++i) file += line({u'w', static_cast<char16_t>(u'a' + i % 26)}, u"\n");
    hd.write("kvobscene.lst", file);
    CApp::LoadWordLists();
    CApp::WordLists& lists = CApp::GetWordLists();
    ASSERT_EQ(lists.obsceneCount, CApp::MAX_OBSCENE_WORDS); // words beyond the table are dropped
    std::u16string expected[] = {u"crlf", u"lfcr", u"cr", u"next", std::u16string(29, u'L'), u"last", u"wa"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(std::u16string(lists.obscene[i]), expected[i]) << i;

    hd.write("kvobscene.lst", line(u"a", u"\r") + line(u"end", u"")); // the last word has no line end
    CApp::LoadWordLists();
    ASSERT_EQ(lists.obsceneCount, 2);
    EXPECT_EQ(std::u16string(lists.obscene[1]), u"end");
}

TEST_F(WordListTest, IgnoreListRecords) {
    std::string file;
    // A record is 34 bytes: the name padded with zeros to 30, then the serial, low byte first
    // (0x1234 gives 34 12 00 00).
    auto record = [](const std::string& name, uint32_t serial) {
        std::string r(30, '\0');
        std::memcpy(r.data(), name.data(), std::min<size_t>(name.size(), 30));
        for (int i = 0; i < 4; ++i) r += static_cast<char>(serial >> (8 * i));
        return r;
    };
    file = record("Troll", 0x1234) + record(std::string(30, 'N'), 0xABCDEF01); // a name with no room for its terminator
    for (int i = 0; i < 25; ++i) file += record("x", 100u + static_cast<uint32_t>(i));
    file += "partial";
    hd.write("ignore.lst", file);
    CApp::LoadWordLists();
    CApp::WordLists& lists = CApp::GetWordLists();
    ASSERT_EQ(lists.ignoredCount, CApp::MAX_IGNORED);
    EXPECT_STREQ(lists.ignored[0].name, "Troll");
    EXPECT_EQ(std::string(lists.ignored[1].name), std::string(29, 'N'));
    EXPECT_TRUE(CApp::IsIgnored(0xABCDEF01));
    // Two names come first, so serials 100 to 117 fill the remaining 18 slots.
    EXPECT_TRUE(CApp::IsIgnored(117));
    EXPECT_FALSE(CApp::IsIgnored(118)); // the 21st "x" entry was dropped
    EXPECT_FALSE(CApp::IsIgnored(0));

    lists.ignoredCount = 2;
    CApp::SaveWordLists(1);
    std::string saved = hd.read("ignore.lst");
    // Loading cut the second name to 29 letters, so its 30th byte is saved as zero.
    EXPECT_EQ(saved, record("Troll", 0x1234) + record(std::string(29, 'N'), 0xABCDEF01));
    CApp::SaveWordLists(7); // nothing
    EXPECT_EQ(hd.read("ignore.lst"), saved);
}

} // namespace
