/*
 * Runs LanguageManager and LanguageSection against real files in temporary install folders, and
 * against byte strings for malformed sections. A test writes its language list, configuration and
 * section files first, then calls startup, which picks the user language from locale, setting and
 * list. After that, sections are fetched by name and language and read by string number, key or
 * frame. The manager and the file layer keep static state between calls, so the fixture shuts them
 * down around each test, and a test that changes the list or the locale must shut down and start
 * up again. ReportLog supplies the messages that tell a fallback from a normal result.
 */
#include "Iff.h"
#include "LanguageSection.h"
#include "core/FileManager.h"
#include "app/LanguageManager.h"

#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/TempDir.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DemoWorld.h"
#include "support/datagen/IffWriter.h"
#include "support/datagen/LanguageFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using kvtest::ReportLog;
using kvtest::SectionData;
using U16 = std::u16string;

// The configured language, written into the install folder's kv.cfg (null: none).
void configureLanguage(const std::string& folder, const char* code) {
    // The name is appended directly, so folder must end with a path separator. A null code still
    // writes the file, without entries, which removes a setting left by an earlier case in the
    // same folder.
    kvtest::writeConfigFile(folder + "kv.cfg", code ? std::vector<std::string>{std::string("UserLanguageCodeString=") + code}
                                                    : std::vector<std::string>{});
}

// A null string or null text becomes "<null>", so a failed lookup shows up as a readable mismatch
// instead of a crash in the comparison.
U16 textOf(const CUnicodeString* s) { return s && s->GetText() ? U16(s->GetText()) : U16(u"<null>"); }

// Fills in the name, language and strings. Tests that need times, positions, keys or one-byte
// characters set those members on the result before writing it.
SectionData section(const char* name, const char* language, std::vector<U16> strings) {
    SectionData s;
    s.sectionName = name;
    s.language = language;
    s.strings = std::move(strings);
    return s;
}

// An install folder with the standard language codes; the system locale and the
// configured language are set per test.
class LanguageTest : public ::testing::Test {
protected:
    // The folder belongs to the fixture object, so files of one test are not seen by the next.
    kvtest::TempDir hd;
    void SetUp() override {
        Iff::setStructuralErrorsFatal(false);
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
        // Drops what an earlier user of the manager left loaded before the install folder changes.
        // Startup is left to the tests, because they must write their files first.
        LanguageManager::shutdown();
        kvtest::useInstallFolder(hd.path());
    }
    void TearDown() override {
        LanguageManager::shutdown();
        // The manager goes down before the file layer, the reverse of the order in which they are
        // needed.
        FileManager::shutdown();
        Iff::setStructuralErrorsFatal(true);
        ::unsetenv("LC_ALL");
    }
    // Writes the list into the language folder. The root of the install folder is a second place,
    // which LanguageCodeList uses on purpose.
    void writeCodes(std::vector<kvtest::LanguageCodeEntry> codes) {
        kvtest::writeLanguageFile(hd.path(), "langcode.iff", kvtest::languageCodesIff(codes));
    }
    // With inLanguageFolder false the file goes into the root of the install folder.
    void writeSection(const std::string& file, const SectionData& s, bool inLanguageFolder = true) {
        std::string bytes = kvtest::sectionIff(s);
        if (inLanguageFolder) kvtest::writeLanguageFile(hd.path(), file, bytes);
        else hd.write(file, bytes);
    }
};

TEST_F(LanguageTest, TheUserLanguageFollowsLocaleSettingAndCodeList) {
    // The locale supplies the language unless a setting is present. user is the code string
    // expected after startup, and warned tells whether the unsupported-language report must
    // appear.
    struct Case {
        const char* locale;
        const char* configured;
        bool withDeuFra;
        const char* user;
        bool warned;
    } cases[] = {
        {"de_DE.UTF-8", nullptr, false, "enu", true}, // no deu entry
        {"de_DE.UTF-8", nullptr, true, "deu", false},
        {"C", nullptr, false, "enu", false},
        {"sw_KE", nullptr, true, "enu", true},        // a language without files
        {"en_GB", nullptr, false, "enu", true},       // eng is not in this list
        {"de_DE", "FRA", true, "FRA", false},         // the setting wins, as written
        {"de_DE", "fr", true, "enu", true},
    };
    // With "de_DE.UTF-8" the wanted code is deu. Without that entry the result is enu and a
    // warning; with it the result is "deu", although the list spells it "DEU". The setting "FRA"
    // matches the entry "fra" but keeps its capitals. "fr" matches no entry, so it falls back to
    // enu with a warning.
    for (auto& c : cases) {
        std::vector<kvtest::LanguageCodeEntry> codes = {{"enu", 101, "English", "United States"}};
        if (c.withDeuFra) {
            codes.push_back({"DEU", 103, "German", "Germany"});
            codes.push_back({"fra", 104, "French", "France"});
        }
        writeCodes(codes);
        ::setenv("LC_ALL", c.locale, 1);
        configureLanguage(hd.path(), c.configured);
        // The list, locale and setting are taken in at startup, so each case has to start from a
        // shut-down manager.
        LanguageManager::shutdown();
        // Created after the shutdown and new for each case, so a warning from one case cannot
        // satisfy the next.
        ReportLog log;
        LanguageManager::startup();
        EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), c.user) << c.locale;
        ASSERT_NE(LanguageManager::getUserLanguageCode(), nullptr);
        EXPECT_EQ(log.sawPart("Your O.S. is currently running in a language not supported"), c.warned) << c.locale;
    }
    // The last case was the unknown setting "fr", so the language in force here is the fallback.
    EXPECT_STREQ(LanguageManager::getUserLanguageCode()->code, "enu");
}

TEST_F(LanguageTest, LanguageCodeList) {
    // 1100 bytes make the CODE chunk too large to be accepted. It must be skipped without losing
    // the good entry after it.
    std::string big = std::string(1100, 'x');
    // The good entries stand before and after an oversized chunk and an unknown one, so both must
    // load if skipping works. The id 0x13F is stored as the bytes 3F 01 00 00; the first is '?',
    // and the id comes out as 0, not 319.
    std::string file = kvtest::iff::form(
        "DATA", kvtest::iff::form("LANG", kvtest::iff::form("WIN3", kvtest::iff::chunk("CODE", kvtest::iff::cstr("JPN") + kvtest::iff::int32le(0x13F) + kvtest::iff::cstr("Japanese") + kvtest::iff::cstr("Japan")) +
                                                                     kvtest::iff::chunk("CODE", big) +
                                                                     kvtest::iff::chunk("ODDS", "x") +
                                                                     kvtest::iff::chunk("CODE", kvtest::iff::cstr("deu") + kvtest::iff::int32le(103) + kvtest::iff::cstr("German") + kvtest::iff::cstr("Germany")))));
    hd.write("langcode.iff", file); // the root of the install folder is the second place looked at
    ::setenv("LC_ALL", "ja_JP", 1);
    ReportLog log;
    LanguageManager::startup();
    EXPECT_TRUE(log.sawPart("Ignoring Unusually large CHUNK CODE."));
    EXPECT_TRUE(log.sawPart("Ignoring Unexpected FORM or CHUNK."));
    EXPECT_TRUE(log.saw("LanguageManager::loadLanguageCodes: loaded language codes.\n"));
    LanguageCode* list = LanguageManager::getLanguageCodes();
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->code, "deu"); // newest first
    ASSERT_NE(list->next, nullptr);
    EXPECT_STREQ(list->next->code, "jpn");
    EXPECT_EQ(list->next->id, 0); // an id byte of '?' is kept as 0
    // The list ends in the built-in default entry, compared here by address, even though the file
    // has no enu entry.
    EXPECT_EQ(list->next->next, LanguageManager::getDefaultLanguageCode());
    EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "jpn");
    EXPECT_STREQ(LanguageManager::getLanguageName(), "Japanese");
    EXPECT_EQ(LanguageManager::getLanguageId(nullptr), 0);
    // The lookup ignores case, as the entry was written "deu". An unknown code gives 101, an id
    // that no entry in the file has.
    EXPECT_EQ(LanguageManager::getLanguageId("DEU"), 103);
    EXPECT_EQ(LanguageManager::getLanguageId("xyz"), 101);
    EXPECT_STREQ(LanguageManager::getDefaultFileExtension(), "enu");

    // The list is read at startup, so the emptied file has no effect until the manager is shut
    // down and started again.
    LanguageManager::shutdown();
    hd.write("langcode.iff", "");
    log.clear();
    LanguageManager::startup();
    EXPECT_TRUE(log.saw(kvtest::kWarning, "LanguageManager::loadLanguageCodes: file 'langcode.iff'. no bytes read.\n"));
    // With nothing read, the default entry is the whole list: the head is that very object.
    EXPECT_EQ(LanguageManager::getLanguageCodes(), LanguageManager::getDefaultLanguageCode());
}

TEST_F(LanguageTest, SectionsCarryEveryChunkKind) {
    SectionData s = section("intro", "enu", {u"first", u"second \x263A", u"third"});
    s.value1 = 7;
    s.value2 = -3;
    // The first two ranges overlap from 5 to 10 and nothing covers 21 to 29. The frame lookups
    // below use both properties.
    s.times = {{0, 10}, {5, 20}, {30, 40}};
    s.positions = {{1, 2}, {3, 4}, {5, 6}};
    s.colours = {0xFF8000, 0x00FF00, 0x123456};
    s.fonts = {0, 1, 2};
    writeSection("intro.enu", s);
    SectionData narrow = section("skilname", "enu", {u"Alchemy", u"Caf\xE9"});
    // One byte per character in the file. The byte E9 must widen to U+00E9; treated as a signed
    // char it would become FFE9.
    narrow.characterSize = 1;
    writeSection("skilname.enu", narrow);
    LanguageManager::startup();

    LanguageSection* intro = LanguageManager::loadSection("intro", LanguageManager::getUserLanguageCode(), "intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->getCount(), 3);
    EXPECT_EQ(intro->getCharacterSize(), 2);
    EXPECT_EQ(intro->getValue1(), 7);
    EXPECT_EQ(intro->getValue2(), -3);
    EXPECT_EQ(textOf(intro->getStr(1)), U16(u"second \x263A"));
    EXPECT_EQ(intro->getPosX(2), 5);
    EXPECT_EQ(intro->getPosY(2), 6);
    EXPECT_EQ(intro->getColour(0), 0xFF8000);
    EXPECT_EQ(intro->getColour(2), 0x123456);
    EXPECT_EQ(intro->getFont(2), 2);
    // Starts at a value that no lookup returns, so a call that failed to write the index would be
    // noticed.
    int32_t index = 99;
    EXPECT_EQ(textOf(intro->getStrForFrame(7, index)), u"first"); // overlapping ranges: the lower index
    EXPECT_EQ(index, 0);
    // Frame 20 is the last one of the range 5 to 20, so the end of a range is inclusive. Frame 25
    // lies in the gap and gives null and index -1.
    EXPECT_EQ(textOf(intro->getStrForFrame(20, index)), u"second \x263A");
    EXPECT_EQ(intro->getStrForFrame(25, index), nullptr);
    EXPECT_EQ(index, -1);

    LanguageSection* skills = LanguageManager::loadSection("skilname", nullptr, "skilname");
    ASSERT_NE(skills, nullptr);
    EXPECT_EQ(textOf(skills->getStr(1)), U16(u"Caf\xE9")); // bytes widened as 0-255
    ReportLog log;
    // This section was written without times. The lookup gives null and reports the reason, unlike
    // a gap between ranges in a section that has them.
    EXPECT_EQ(skills->getStrForFrame(0, index), nullptr);
    EXPECT_TRUE(log.sawPart("Function:LanguageSection::getStrForFrame: no frame timing information\n"));
}

TEST_F(LanguageTest, GetStrOutOfRangeAndThroughKeys) {
    SectionData keyed = section("chat", "enu", {u"zero", u"one", u"two"});
    // String 0 answers to key 100, string 2 to keys 7 and 9, and string 1 has no key at all.
    keyed.keys = {{0, {100}}, {1, {}}, {2, {7, 9}}};
    writeSection("chat.enu", keyed);
    SectionData broken = section("gt_0000", "enu", {u"a", u"b"});
    // The section has two strings, so the indexes 5 and -1 both point outside them. A lookup must
    // give null and not read past the array.
    broken.keys = {{5, {1}}, {-1, {2}}}; // indexes outside the strings
    writeSection("gt_0000.enu", broken);
    writeSection("gt_1010.enu", section("gt_1010", "enu", {u"a", u"b"}));
    LanguageManager::startup();

    LanguageSection* plain = LanguageManager::loadSection("gt_1010", nullptr, "gt_1010");
    ASSERT_NE(plain, nullptr);
    ReportLog log;
    EXPECT_EQ(plain->getStr(2), nullptr); // one past the last
    // A single bad call makes three error reports: the range check with its limits 0-1, and the
    // null result in two wordings.
    ASSERT_EQ(log.count(kvtest::kError), 3);
    EXPECT_TRUE(log.sawPart("Function:LanguageSection::getStr: given string number (2) out of range (0-1)\n"));
    EXPECT_TRUE(log.sawPart("Function:LanguageSection::getStr: string number (2) is NULL !\n"));
    EXPECT_TRUE(log.saw("LanguageSection::getStr:string number (2) is NULL !\n"));
    log.clear();
    // The second argument true suppresses the reports; the result is still null. The log was
    // cleared just before, so it must stay empty.
    EXPECT_EQ(plain->getStr(-1, true), nullptr);
    EXPECT_EQ(plain->getStr(2, true), nullptr);
    EXPECT_TRUE(log.reports().empty());

    LanguageSection* chat = LanguageManager::loadSection("chat", nullptr, "chat");
    ASSERT_NE(chat, nullptr);
    // With keys present the argument is a key, not an index: 9 and 7 both lead to string 2, and
    // 100 to string 0. No string has the key 3, so that call gives null.
    EXPECT_EQ(textOf(chat->getStr(9)), u"two");
    EXPECT_EQ(textOf(chat->getStr(7)), u"two");
    EXPECT_EQ(textOf(chat->getStr(100)), u"zero");
    EXPECT_EQ(chat->getStr(3), nullptr);
    EXPECT_TRUE(log.saw(kvtest::kError, "LanguageSection::getStr:string number (3) is NULL !\n"));

    LanguageSection* gt = LanguageManager::loadSection("gt_0000", nullptr, "gt_0000");
    ASSERT_NE(gt, nullptr);
    // Key 1 leads to index 5, which does not exist. The string at index 1 is not used in its
    // place.
    EXPECT_EQ(gt->getStr(1, true), nullptr);
    EXPECT_EQ(gt->getStr(2, true), nullptr);
}

TEST_F(LanguageTest, SectionFilesAreTriedInOrderAndFallBack) {
    writeCodes(kvtest::standardLanguageCodes());
    struct File {
        const char* name;
        bool inLanguageFolder;
        const char* language;
    };
    // Each case drops the file that won before, which lays the search order open: the requested
    // deu, then the configured FRA, then enu, each looked for in the root before the language
    // folder. The X.ENU case shows that letter case in file names does not matter.
    struct Case {
        std::vector<File> files;
        const char* expected; // the file the section was read from, by its only string
    } cases[] = {
        {{{"x.deu", false, "deu"}, {"x.deu", true, "deu"}, {"x.fra", false, "fra"}, {"x.enu", false, "enu"}}, "/x.deu"},
        {{{"x.deu", true, "deu"}, {"x.fra", false, "fra"}, {"x.enu", false, "enu"}}, "language/x.deu"},
        {{{"x.fra", false, "fra"}, {"x.fra", true, "fra"}, {"x.enu", false, "enu"}}, "/x.fra"},
        {{{"x.fra", true, "fra"}, {"x.enu", false, "enu"}}, "language/x.fra"},
        {{{"x.enu", false, "enu"}, {"x.enu", true, "enu"}}, "/x.enu"},
        {{{"X.ENU", true, "enu"}}, "language/X.ENU"},
        {{}, "<none>"},
    };
    for (auto& c : cases) {
        // A folder of its own for each case keeps files of earlier cases from being found.
        kvtest::TempDir dir;
        kvtest::useInstallFolder(dir.path());
        dir.write("language/langcode.iff", kvtest::languageCodesIff(kvtest::standardLanguageCodes()));
        for (auto& f : c.files) {
            // The text records where the file was written, with "/" standing for the root. It
            // becomes the section's only string, so reading string 0 tells which file was chosen.
            std::string where = std::string(f.inLanguageFolder ? "language/" : "/") + f.name;
            dir.write(std::string(f.inLanguageFolder ? "language/" : "") + f.name,
                      kvtest::sectionIff(section("x", f.language, {U16(where.begin(), where.end())})));
        }
        configureLanguage(dir.path(), "FRA"); // as written: "x.FRA" finds x.fra
        // Without the shutdown the section "x" cached by the previous case could be returned
        // instead of a file from the new folder.
        LanguageManager::shutdown();
        LanguageManager::startup();
        ReportLog log;
        // The code is looked up after startup, because the restart loads the list again.
        LanguageSection* s = LanguageManager::loadSection("x", LanguageManager::findLanguageCode("deu"), "x");
        std::string expected = c.expected;
        if (expected == "<none>") {
            EXPECT_EQ(s, nullptr);
            EXPECT_TRUE(log.saw(kvtest::kWarning, "LanguageSection::load: cannot load from file 'x'.\n"));
        } else {
            ASSERT_NE(s, nullptr) << expected;
            EXPECT_EQ(textOf(s->getStr(0)), U16(expected.begin(), expected.end()));
            // The section is cached: asked again in any of the languages it stands for.
            EXPECT_EQ(LanguageManager::loadSection("x", LanguageManager::findLanguageCode("deu"), "x"), s);
            // The same pointer must come back for "X", so section names are compared without
            // regard to case.
            EXPECT_EQ(LanguageManager::loadSection("X", LanguageManager::findLanguageCode("deu"), "X"), s);
        }
    }
}

TEST_F(LanguageTest, CacheExactLookupsAndForcedReloads) {
    writeCodes(kvtest::standardLanguageCodes());
    writeSection("chat.enu", section("chat", "enu", {u"english"}));
    writeSection("chat.deu", section("chat", "deu", {u"deutsch"}));
    LanguageManager::startup(); // enu user (LC_ALL en_US)
    LanguageCode* deu = LanguageManager::findLanguageCode("deu");
    // A null language stands for the user language, enu here.
    LanguageSection* en = LanguageManager::loadSection("chat", nullptr, "chat");
    ASSERT_NE(en, nullptr);
    // Not exact: the English section already loaded stands in for German.
    EXPECT_EQ(LanguageManager::loadSection("chat", deu, "chat"), en);
    // The last argument true asks for an exact language match, so the English section no longer
    // stands in and chat.deu is read. Asking the same way again returns the cached object.
    LanguageSection* de = LanguageManager::loadSection("chat", deu, "chat", false, false, true);
    ASSERT_NE(de, nullptr);
    EXPECT_NE(de, en);
    EXPECT_EQ(textOf(de->getStr(0)), u"deutsch");
    EXPECT_EQ(LanguageManager::loadSection("chat", deu, "chat", false, false, true), de);

    // Changing the file does not affect the section already loaded; the forced load below is what
    // brings in the new text.
    writeSection("chat.deu", section("chat", "deu", {u"neu"}));
    ReportLog log;
    // The fourth argument forces a read from the file even though an exact match is cached.
    LanguageSection* fresh = LanguageManager::loadSection("chat", deu, "chat", true, false, true);
    EXPECT_TRUE(log.saw(kvtest::kWarning, "LanguageManager::loadSection: forcing load of section 'chat' from file 'chat'\n"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(textOf(fresh->getStr(0)), u"neu");
    // An exact search must now find the newly read section, not the one cached before it.
    EXPECT_EQ(LanguageManager::findSection("chat", deu, "chat", true), fresh);
}

TEST_F(LanguageTest, MalformedSectionsAreRefused) {
    using namespace kvtest::iff;
    // Builds an INFO chunk in the order in which it is read: language, character size, an integer,
    // section name, another integer, string count. The cases vary one field at a time and leave
    // the two integers at 0.
    auto info = [](const std::string& lang, int32_t charSize, const std::string& name, int32_t count) {
        return chunk("INFO", cstr(lang) + int32le(charSize) + int32le(0) + cstr(name) + int32le(0) + int32le(count));
    };
    auto file = [](const std::string& body) { return form("DATA", form("LANG", body)); };
    // The report member is a part of the expected message, so a case checks the reason for the
    // refusal and not just that there was one.
    struct Case {
        const char* what;
        std::string data;
        const char* report;
    } cases[] = {
        {"no INFO first", file(chunk("TEXT", u16z(u"a")) + info("enu", 2, "x", 1)), "Cannot enter CHUNK 'INFO'"},
        {"stringCount 0", file(info("enu", 2, "x", 0)), "stringCount <= 0."},
        {"character size 3", file(info("enu", 3, "x", 1)), "Illegal character size."},
        {"extra INFO data", file(chunk("INFO", cstr("enu") + int32le(2) + int32le(0) + cstr("x") + int32le(0) +
                                                   int32le(1) + int32le(9))),
         "Extra data in CHUNK INFO."},
        {"too few strings", file(info("enu", 2, "x", 3) + chunk("TEXT", u16z(u"a") + u16z(u"b"))),
         "NOT ENOUGH DATA! Check string count."},
        {"too many strings", file(info("enu", 1, "x", 1) + chunk("TEXT", cstr("a") + cstr("b"))),
         "TOO MUCH DATA! Check string count."},
        {"unterminated 16-bit text", file(info("enu", 2, "x", 1) + chunk("TEXT", std::string("a\0b\0", 4))),
         "NOT ENOUGH DATA! Check string count."},
        {"short TIME", file(info("enu", 2, "x", 2) + chunk("TIME", int32le(1) + int32le(2))), "At end of CHUNK."},
        {"long COLR", file(info("enu", 2, "x", 1) + chunk("COLR", int32le(1) + int32le(2) + int32le(3) + int32le(4))),
         "extra data in CHUNK"},
        {"TKEY count over 1000", file(info("enu", 2, "x", 1) + chunk("TKEY", int32le(0) + int32le(1001) + std::string(4004, '\0'))),
         "Key count out of range in CHUNK TKEY."},
        {"TKEY count past the chunk", file(info("enu", 2, "x", 1) + chunk("TKEY", int32le(0) + int32le(3) + int32le(1))),
         "Key count out of range in CHUNK TKEY."},
        {"negative TKEY count", file(info("enu", 2, "x", 1) + chunk("TKEY", int32le(0) + int32le(-1))),
         "Key count out of range in CHUNK TKEY."},
        {"language code over 511", file(info(std::string(512, 'e'), 2, "x", 1)), "Language code longer than 511"},
        {"section name over 511", file(info("enu", 2, std::string(600, 's'), 1)), "Section name longer than 511"},
        {"huge stringCount", file(info("enu", 2, "x", 0x7FFFFFFF)), "stringCount larger than the file."},
    };
    // The TKEY case with 1001 keys carries 1001 * 4 = 4004 bytes, so the data suffices and the
    // limit of 1000 alone refuses it. The next case claims 3 keys but holds one. In the
    // unterminated text the four bytes are the two characters "a" and "b" with no 16-bit zero
    // after them.
    for (auto& c : cases) {
        ReportLog log;
        // Loads straight from memory, with no manager, cache or file search involved. A new object
        // per case keeps a refusal independent of the one before.
        LanguageSection s;
        EXPECT_FALSE(s.loadFromMemory("x", reinterpret_cast<const uint8_t*>(c.data.data()),
                                      static_cast<int32_t>(c.data.size()), "x.enu"))
            << c.what;
        // A refused load must not leave the section half usable: it has to count as not loaded.
        EXPECT_FALSE(s.isLoaded()) << c.what;
        EXPECT_TRUE(log.sawPart(c.report)) << c.what;
    }
    // Unknown blocks are skipped with a warning; a section of 511-character names loads.
    std::string ok = file(info(std::string(511, 'e'), 2, std::string(511, 's'), 1) + chunk("ZZZZ", "?") +
                          form("SUBF", "") + chunk("TEXT", u16z(u"fine")));
    ReportLog log;
    LanguageSection s;
    EXPECT_TRUE(s.loadFromMemory("x", reinterpret_cast<const uint8_t*>(ok.data()), static_cast<int32_t>(ok.size()), "x.enu"));
    // One warning for the unknown chunk ZZZZ and one for the nested SUBF. The text after them
    // still loads, so both were skipped with their whole contents.
    EXPECT_EQ(log.count(kvtest::kWarning), 2);
    EXPECT_EQ(textOf(s.getStr(0)), u"fine");
}

TEST_F(LanguageTest, TheDemoInstallLoadsAtStartUp) {
    kvtest::TempDir demo;
    ASSERT_TRUE(kvtest::writeDemoInstall(demo.path()));
    kvtest::useInstallFolder(demo.path());
    // Undoes the setting from SetUp, so a structural error in the generated files ends the test
    // program at once. TearDown leaves the switch at true as well.
    Iff::setStructuralErrorsFatal(true); // generated files must be sound
    ReportLog log;
    LanguageManager::startup();
    EXPECT_FALSE(log.sawPart("LanguageSection::load: cannot load")) << "a start-up section is missing";
    EXPECT_FALSE(log.sawPart("no bytes read"));
    EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "enu");
    // findSection does not load anything here: these names must be in the cache from startup
    // alone, in the exact language. The second group goes through loadSection, which may read the
    // file on demand.
    for (const char* name : {"intro", "gt_0000", "gt_1010", "gt_2000", "gt_2310", "gt_2400", "gt_5000", "gt_5400",
                             "skilname", "chat", "options"})
        EXPECT_NE(LanguageManager::findSection(name, nullptr, name, true), nullptr) << name;
    for (const char* name : {"gt_4000", "tooltips", "citytext", "professn"})
        EXPECT_NE(LanguageManager::loadSection(name, nullptr, name), nullptr) << name;
    LanguageSection* intro = LanguageManager::findSection("intro", nullptr, "intro");
    ASSERT_NE(intro, nullptr);
    // Needs no starting value, because getStrForFrame sets it whether or not a range matches.
    int32_t index;
    EXPECT_NE(intro->getStrForFrame(150, index), nullptr);
    EXPECT_EQ(index, 1);
    CUnicodeString welcome = LanguageManager::getMessage(1000000);
    // Works on the string passed in: the name is put into welcome itself, which the next lines
    // then read.
    LanguageManager::formatMessage(welcome, u"Ava", 1000000);
    EXPECT_EQ(U16(welcome.GetText()), u"Welcome, Ava!");
    EXPECT_EQ(textOf(&welcome), u"Welcome, Ava!");
    CUnicodeString first = LanguageManager::getMessage(500000);
    EXPECT_EQ(U16(first.GetText()), u"You can't do that.");
}

TEST_F(LanguageTest, MalformedFilesEndTheProcessAndRequiredSectionsMustExist) {
    // The child process runs this test again from the start, SetUp included, so it has its own
    // install folder and a started manager when it reaches the statement under test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LanguageManager::startup();
    // The fifth argument marks the section as required. The process must end even though SetUp
    // made structural errors non-fatal, since that switch covers malformed data and not a section
    // that cannot be found.
    EXPECT_EXIT(LanguageManager::loadSection("nothing", nullptr, "nothing", false, true),
                ::testing::ExitedWithCode(1),
                "LanguageManager::loadSection: no section <nothing> found for language <enu> in file <nothing>.");
    // A LANG form with nothing in it: the file is found and opened, but the INFO chunk that must
    // come first is not there.
    kvtest::writeLanguageFile(hd.path(), "bad.enu", kvtest::iff::form("DATA", kvtest::iff::form("LANG", "")));
    // The switch is turned on inside the statement, so it takes effect in the child process and
    // the parent keeps the setting from SetUp.
    EXPECT_EXIT(
        {
            Iff::setStructuralErrorsFatal(true);
            LanguageManager::loadSection("bad", nullptr, "bad");
        },
        ::testing::ExitedWithCode(1), "Cannot enter CHUNK 'INFO'");
}

} // namespace
