/*
 * Checks how numbered messages are found in language files and how arguments are put into their
 * texts. The fixture writes a small set of English and German files into a temporary install
 * folder; a test then starts the language manager, which takes the user's language from LC_ALL. A
 * lookup goes from number to file and string, falls back to English where the user's language has
 * no such message, and yields an error text instead of failing. Formatting works on the text found
 * and reports bad tokens the same way. Language manager, file manager and environment are global,
 * so they are reset around each test.
 */
#include "Iff.h"
#include "LanguageSection.h"
#include "core/FileManager.h"
#include "app/LanguageManager.h"

#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/TempDir.h"
#include "support/datagen/LanguageFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using U16 = std::u16string;

// Widens byte by byte, which is right for ASCII alone; it is used here on decimal digits.
U16 w(const std::string& s) { return U16(s.begin(), s.end()); }

class MessageTest : public ::testing::Test {
protected:
    kvtest::TempDir hd;
    void SetUp() override {
        // Structural errors are made non-fatal for the length of a test; TearDown turns this back
        // on.
        Iff::setStructuralErrorsFatal(false);
        ::setenv("LC_ALL", "en_US", 1);
        // Drops whatever an earlier test had loaded. The tests call startup themselves, so that
        // one of them can change LC_ALL first.
        LanguageManager::shutdown();
        kvtest::useInstallFolder(hd.path());
        kvtest::writeLanguageFile(hd.path(), "langcode.iff", kvtest::languageCodesIff(kvtest::standardLanguageCodes()));
        // Messages 1000003 and 1000004 lie on either side of the length limit: 1023 units are
        // accepted and 1024 are not.
        kvtest::writeNumberedMessages(hd.path(), "enu",
                                      {{500000, u"first of cliloc-1"},
                                       {500007, u"Hello ~1_NAME~, you have ~2_AMOUNT~ gold"},
                                       {1000000, u"message 1000000"},
                                       {1000001, u"in ~1~ and ~#1000000~"},
                                       {1000002, u"a\\~b"},
                                       {1000003, U16(1023, u'x')},
                                       {1000004, U16(1024, u'y')},
                                       {1000005, u"only english"},
                                       {1005003, u"string 3 of cliloc05"}});
        // German has a single message, so other numbers exercise both kinds of fallback: a string
        // absent from a file, and a file that is absent altogether.
        kvtest::writeNumberedMessages(hd.path(), "deu", {{1000000, u"Nachricht 1000000"}});
    }
    void TearDown() override {
        LanguageManager::shutdown();
        FileManager::shutdown();
        Iff::setStructuralErrorsFatal(true);
        ::unsetenv("LC_ALL");
    }
    // Maps a null text to a visible marker, because building a string from a null pointer is
    // undefined.
    U16 message(int32_t n) {
        CUnicodeString s = LanguageManager::getMessage(n);
        return s.GetText() ? U16(s.GetText()) : U16(u"<null>");
    }
    // The number is passed to formatMessage as well, where it ends up at the end of an error text.
    U16 format(int32_t n, const char16_t* args) {
        CUnicodeString s = LanguageManager::getMessage(n);
        LanguageManager::formatMessage(s, args, n);
        return U16(s.GetText());
    }
};

TEST_F(MessageTest, NumbersMapToFilesAndStrings) {
    LanguageManager::startup();
    // 1005003 is 5003 past 1000000: file 05, string 3.
    EXPECT_EQ(kvtest::numberedMessageBase(1005003), "cliloc05");
    // Numbers below 500000 get the "less than zero" text even when they are positive, as 499999
    // shows. Gaps and numbers beyond the files give the null string text. The smallest int is
    // written as a subtraction because 2147483648 does not fit an int literal.
    struct Case {
        int32_t n;
        U16 text;
    } cases[] = {
        {500000, u"first of cliloc-1"},
        {499999, u"Error (TID): Line number less than zero : 499999"},
        {-2147483647 - 1, u"Error (TID): Line number less than zero : -2147483648"},
        {1005003, u"string 3 of cliloc05"},
        {1000003, U16(1023, u'x')},
        {1000004, u"Error (TID): String too Long : 1000004"},
        {500001, u"Error (TID): Null string : 500001"},
        {1999999, u"Error (TID): Null string : 1999999"},
        {2147483647, u"Error (TID): Null string : 2147483647"},
    };
    for (auto& c : cases) EXPECT_EQ(message(c.n), c.text) << c.n;
    // The file is read once and then taken from the cache.
    LanguageSection* a = LanguageManager::findSection("cliloc00", LanguageManager::getUserLanguageCode(), "cliloc00");
    ASSERT_NE(a, nullptr);
    message(1000000);
    // The same pointer after another lookup shows that the section was kept and not loaded again.
    EXPECT_EQ(LanguageManager::findSection("cliloc00", LanguageManager::getUserLanguageCode(), "cliloc00"), a);
}

TEST_F(MessageTest, OtherLanguagesFallBackToEnglishMessageByMessage) {
    ::setenv("LC_ALL", "de_DE", 1);
    LanguageManager::startup();
    ASSERT_STREQ(LanguageManager::getUserLanguageCodeString(), "deu");
    EXPECT_EQ(message(1000000), u"Nachricht 1000000");
    EXPECT_EQ(message(1000005), u"only english"); // not in the German file
    EXPECT_EQ(message(500000), u"first of cliloc-1"); // no German file at all
}

TEST_F(MessageTest, FormattingSubstitutesArgumentsAndMessages) {
    LanguageManager::startup();
    // Arguments are separated by tabs and tokens count from one; the name after the underscore in
    // a token is not used for the match.
    EXPECT_EQ(format(500007, u"Bob\t50"), u"Hello Bob, you have 50 gold");
    EXPECT_EQ(format(500007, u"Bob\t50\t"), u"Hello Bob, you have 50 gold"); // a trailing tab adds nothing
    EXPECT_EQ(format(500007, u"Bob"), u"Error (TID): Token Out of Range : 2 : 500007");
    EXPECT_EQ(format(500007, u""), u"Hello ~1_NAME~, you have ~2_AMOUNT~ gold"); // no arguments: tokens stay
    // A # inside a token inserts the message with that number instead of an argument.
    EXPECT_EQ(format(1000001, u"x"), u"in x and message 1000000");
    EXPECT_EQ(format(1000002, u"x"), u"a\\~b");

    // The 7 ending the error texts is the number passed to formatMessage below; the figure before
    // it is the token's. The unclosed ~1 at the end of a text is still replaced.
    struct Case {
        U16 text, args, result;
    } cases[] = {
        {u"~#42~", u"x", u"Error (TID): Token Out of Range : 42 : 7"},
        {u"~#2000000~", u"x", u"Error (TID): Token Out of Range : 2000000 : 7"},
        {u"~0~", u"x", u"Error (TID): Token Out of Range : 0 : 7"},
        {u"[~2~]", u"a\t\tc", u"[]"},          // a tab followed by a tab starts an empty argument
        {u"[~3~]", u"a\t\tc", u"[c]"},
        {u"~1~ unclosed ~1", u"q", u"q unclosed q"},
        {u"~1~~1~", u"ab", u"abab"},
    };
    for (auto& c : cases) {
        CUnicodeString s(c.text.c_str());
        LanguageManager::formatMessage(s, c.args.c_str(), 7);
        EXPECT_EQ(U16(s.GetText()), c.result) << std::string(c.text.begin(), c.text.end());
    }
}

TEST_F(MessageTest, FormattingIsBounded) {
    LanguageManager::startup();
    // A long argument is cut at the output bound.
    U16 longArg(5000, u'a');
    CUnicodeString s(u"<~1~>");
    LanguageManager::formatMessage(s, longArg.c_str(), 1);
    EXPECT_EQ(s.GetLength(), LanguageManager::MAX_FORMATTED_LENGTH);
    // The whole result would have 5002 units. The cut leaves the opening bracket and fills the
    // rest with a's, so the closing bracket is lost.
    EXPECT_EQ(U16(s.GetText()), U16(u"<").append(LanguageManager::MAX_FORMATTED_LENGTH - 1, u'a'));
    // Only the first 511 units of a text are walked; at most 64 arguments are taken.
    U16 text = U16(600, u'z') + u"~1~";
    CUnicodeString t(text.c_str());
    LanguageManager::formatMessage(t, u"x", 1);
    EXPECT_EQ(U16(t.GetText()), U16(511, u'z'));
    U16 many;
    // The arguments are the numbers 0 to 69, so token 64 yields "63". Token 65 is out of range
    // although 70 arguments were supplied.
    for (int i = 0; i < 70; ++i) many += w(std::to_string(i)) + u"\t";
    CUnicodeString a(u"~64~"), b(u"~65~");
    LanguageManager::formatMessage(a, many.c_str(), 1);
    LanguageManager::formatMessage(b, many.c_str(), 1);
    EXPECT_EQ(U16(a.GetText()), u"63");
    EXPECT_EQ(U16(b.GetText()), u"Error (TID): Token Out of Range : 65 : 1");
}

} // namespace
