// The configuration file: line forms, the key table's value forms, the login-server list,
// the per-character copy and its path, and the single-key writers.
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "app/OptionRegistry.h"
#include "core/Settings.h"
#include "app/config.h"
#include "render/CircleTrans.h"
#include "render/GraphicManager.h"
#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/datagen/ConfigFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using kvtest::LineEnd;

namespace {

// Checks the path of a setting from the bytes of kv.cfg to the global variables and back. Bytes
// are split into lines, a line into key and value, and CApp::readConfig applies the value to its
// setting; the single-key writers replace or append one line and keep the rest. AcctID, ServerName
// and PlayerName together decide whether the main file or a per-character copy is used, so a test
// sets them before it reads or saves. The settings are shared globals, which is why the fixture
// resets them around each test.
class Config : public ::testing::Test {
protected:
    kvtest::InstallFolder install;

    void SetUp() override { ResetSettingsToStartValues(); }
    void TearDown() override { ResetSettingsToStartValues(); }

    // Writes kv.cfg and reads it back at once. The second argument 1 selects the ordinary
    // settings, where login-server lines have no effect; the login-server list is read with 0.
    bool readLines(const std::vector<std::string>& lines, LineEnd end = LineEnd::CRLF) {
        kvtest::writeConfigFile(install.file("kv.cfg"), lines, end);
        return CApp::readConfig("kv.cfg", 1);
    }
    // Fills the three names that choose the per-character folder. They are copied into fixed
    // arrays, so test names have to stay short. If one of them is empty, no per-character path
    // exists.
    void setCharacter(const char* account, const char* shard, const char* character) {
        std::strcpy(AcctID, account);
        std::strcpy(ServerName, shard);
        std::strcpy(PlayerName, character);
    }
    // EncodeSavedText changes its argument in place, so the text is copied to a local buffer
    // first. With the terminator it must fit 64 bytes; the longest text used here has 40
    // characters.
    static std::string encoded(const char* plain) {
        char buf[64];
        std::strcpy(buf, plain);
        CApp::EncodeSavedText(buf);
        return buf;
    }
};

// ---------------------------------------------------------------------------------------
// Line forms

TEST(ConfigLines, LineEndsAndLengthLimit) {
    // CR followed by LF, or LF followed by CR, is one line end, while the same character twice is
    // two. So "a\r\n\rb" uses up the pair first, and the CR left over closes an empty line.
    struct Case {
        std::string bytes;
        std::vector<std::string> texts;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\rb\n\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},     // two CR LF pairs: an empty line between
        {"a\n\nb", {"a", "", "b"}},         // the same character twice is two line ends
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\rb", {"a", "", "b"}},       // CR LF, then a lone CR
        {"a\n\r\nb", {"a", "", "b"}},       // LF CR, then a lone LF
        {"last", {"last"}},                 // no line end at the end of the file
        {"", {}},
        {std::string(300, 'x') + "\r\ny", {std::string(255, 'x'), "y"}},
    };
    for (const auto& c : cases) {
        auto lines = ConfigFile::splitLines(c.bytes);
        std::vector<std::string> texts;
        for (auto& l : lines) texts.push_back(l.text);
        EXPECT_EQ(texts, c.texts) << "input: " << ::testing::PrintToString(c.bytes);
        // The lines cover the file without gaps.
        size_t pos = 0;
        // Only the text is cut at 255 characters, not the range: the 45 characters dropped from
        // the long line still lie between some begin and end. Joining the ranges therefore gives
        // back the file byte for byte.
        for (auto& l : lines) {
            EXPECT_EQ(l.begin, pos);
            pos = l.end;
        }
        EXPECT_EQ(pos, c.bytes.size());
    }
}

TEST(ConfigLines, KeyAndValueForms) {
    // Spaces, tabs and equals signs before the key are skipped, and the first of them after it
    // ends it. Exactly one separator is used up there, so "Key = Value" leaves "= Value". The full
    // value runs to the next tab, with leading tabs skipped but leading spaces kept.
    struct Case {
        const char* line;
        const char* key;
        const char* value;
        const char* word; // the value as getKVCfgDirective takes it
    } cases[] = {
        {"Key=Value", "Key", "Value", "Value"},
        {"Key Value", "Key", "Value", "Value"},
        {"Key = Value", "Key", "= Value", "="},
        {"Key==Value", "Key", "=Value", "=Value"},
        {"Key=a b c", "Key", "a b c", "a"},
        {"Key=value\tcomment", "Key", "value", "value"},
        {"Key=\t\tValue", "Key", "Value", "Value"},
        {"Key= Value", "Key", " Value", "Value"},
        {" \t=Key=Value", "Key", "Value", "Value"},
        {"Key\tValue", "Key", "Value", "Value"},
        {"Key", "Key", "", ""},
        {"Key=", "Key", "", ""},
        {"", "", "", ""},
        {"   ", "", "", ""},
        {";------------------------------", ";------------------------------", "", ""},
    };
    for (const auto& c : cases) {
        std::string value, word;
        EXPECT_EQ(ConfigFile::keyOf(c.line, &value), c.key) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
        // With the word delimiters a space ends the value as well, and leading spaces are skipped,
        // but an equals sign remains part of it: "= Value" gives "=" and "=Value" stays whole.
        ConfigFile::keyOf(c.line, &word, ConfigFile::kWordValueDelims);
        EXPECT_EQ(word, c.word) << c.line;
    }
    // A zero byte ends the line's text, as it ends a C string.
    std::string value;
    // The length 9 is passed because building the string from the bare literal would already stop
    // at the zero byte, and the test would not reach the case it is for.
    EXPECT_EQ(ConfigFile::keyOf(std::string("Key=ab\0cd", 9), &value), "Key");
    EXPECT_EQ(value, "ab");
}

// Key lookup ignores case but wants the whole name, so "Sou" does not find Sound.
TEST(ConfigKeys, TableNamesAndOrder) {
    EXPECT_EQ(FindConfigKey("HDUSAGE"), CFG_HdUsage);
    EXPECT_EQ(FindConfigKey("use565"), CFG_use565);
    EXPECT_EQ(FindConfigKey("Use565"), CFG_use565);
    EXPECT_EQ(FindConfigKey("Sou"), CFG_KEY_NOT_FOUND);
    EXPECT_EQ(FindConfigKey(""), CFG_KEY_NOT_FOUND);
    EXPECT_STREQ(ConfigKeyName(CFG_TranslationServerTranslatorName), "TranslationServerTranslatorName");
    EXPECT_STREQ(ConfigKeyName(CFG_ChatColorDialogBackground), "ChatColorDialogBackground");
    EXPECT_STREQ(ConfigKeyName(CFG_HighlightColorMurderer), "HighlightColorMurderer");
    EXPECT_STREQ(ConfigKeyName(CFG_CombatMusic), "CombatMusic");
    EXPECT_STREQ(ConfigKeyName(CFG_MessengerServer), "MessengerServer");
    EXPECT_STREQ(ConfigKeyName(CFG_MessengerUserNumber), "MessengerUserNumber");
    EXPECT_STREQ(ConfigKeyName(CFG_MessengerMailDomain), "MessengerMailDomain");
    // The id range has gaps: 21 lies below CFG_KEY_NOT_FOUND yet has no name, so code that walks
    // the ids must expect null.
    EXPECT_EQ(ConfigKeyName(21), nullptr);
    EXPECT_EQ(ConfigKeyName(CFG_KEY_NOT_FOUND), nullptr);
    int named = 0;
    // Each name must lead back to its own id. Two entries with the same name would fail here,
    // because the lookup can return just one of them.
    for (int id = 0; id < CFG_KEY_NOT_FOUND; ++id)
        if (const char* n = ConfigKeyName(id)) {
            ++named;
            EXPECT_EQ(FindConfigKey(n), id) << n;
        }
    // The total has to be changed along with the table whenever a key is added or removed.
    EXPECT_EQ(named, 141);
}

// ---------------------------------------------------------------------------------------
// Value forms of the keys

TEST_F(Config, ValueFormsOfTheKeys) {
    // One row is a small file, an optional step before reading, and the checks after it. The step
    // moves a setting away from the value it is expected to get: Sound starts at 1, so the
    // "Sound=YES" row sets it to 0 first, or the row would pass without the line being read.
    struct Case {
        std::vector<std::string> lines;
        std::function<void()> before;
        std::function<void()> check;
    };
    // The rules differ by key. An unknown word turns Sound off but leaves AllowWindowResize as it
    // was, and GlobalQueue=no does not clear a queue flag that is set. Numbers out of range are
    // mostly pulled to the nearest limit, as 500 becomes 100 for SkillReportDiff, whereas
    // DefaultChar=7 is ignored and 2 stays. Long strings are cut to their array: 40 letters of
    // PlayerName leave 31. A colour is packed to five bits per channel, so #00f800 has green 0xF8,
    // which gives 31 shifted left by 5, or 0x03E0.
    const Case cases[] = {
        {{"HDUSAGE=MAX"}, [] { HdUsage = 0; }, [] { EXPECT_EQ(HdUsage, MaxHD); }},
        {{"HdUsage=normal"}, nullptr, [] { EXPECT_EQ(HdUsage, 0); }},
        {{"CacheSize=250"}, nullptr, [] { EXPECT_EQ(CacheSize, 250); }},
        {{"Sound=true"}, nullptr, [] { EXPECT_EQ(Sound, 0); }},
        {{"Sound=YES"}, [] { Sound = 0; }, [] { EXPECT_EQ(Sound, 1); }},
        {{"PopupHelpEnabled=true"}, [] { PopupHelpEnabled = 0; },
         [] {
             // This key also accepts "true" and "1", unlike Sound, and records in a second
             // variable that it was set by the file.
             EXPECT_EQ(PopupHelpEnabled, 1);
             EXPECT_EQ(PopupHelpEnabledConfigured, 1);
         }},
        {{"PopupHelpEnabled=1"}, [] { PopupHelpEnabled = 0; }, [] { EXPECT_EQ(PopupHelpEnabled, 1); }},
        {{"PopupHelpSticky=yes"}, nullptr,
         [] {
             // "yes" leaves the Configured variable at 0, while "On" in the next row sets it to 1,
             // so the two words are not interchangeable for this key.
             EXPECT_EQ(PopupHelpSticky, 1);
             EXPECT_EQ(PopupHelpStickyConfigured, 0);
         }},
        {{"PopupHelpSticky=On"}, nullptr, [] { EXPECT_EQ(PopupHelpStickyConfigured, 1); }},
        {{"PopupHelpPersistant=false"}, nullptr, [] { EXPECT_EQ(PopupHelpPersistant, 0); }},
        {{"PopupHelpPersistant=whatever"}, [] { PopupHelpPersistant = 0; }, [] { EXPECT_EQ(PopupHelpPersistant, 1); }},
        {{"GlobalQueue=no"}, [] { GlobalQueue = 1; }, [] { EXPECT_EQ(GlobalQueue, 1); }},
        {{"GlobalQueue=yes"}, nullptr, [] { EXPECT_EQ(GlobalQueue, 1); }},
        {{"DefaultChar=7"}, [] { DefaultChar = 2; }, [] { EXPECT_EQ(DefaultChar, 2); }},
        {{"DefaultChar=-1"}, [] { DefaultChar = 2; }, [] { EXPECT_EQ(DefaultChar, 2); }},
        {{"DefaultChar=4"}, nullptr, [] { EXPECT_EQ(DefaultChar, 4); }},
        {{"LastServerID=-3"}, [] { LastServerID = 5; }, [] { EXPECT_EQ(LastServerID, 0); }},
        {{"ToolTipPreDelay=20"}, nullptr, [] { EXPECT_EQ(ToolTipPreDelay, 100); }},
        {{"PopupHelpPreDelay=99"}, nullptr, [] { EXPECT_EQ(PopupHelpPreDelay, 100); }},
        {{"SkillReportDiff=500"}, nullptr, [] { EXPECT_EQ(SkillReportDiff, 100); }},
        {{"ToolTipFont=-1"}, nullptr, [] { EXPECT_EQ(ToolTipFont, 0); }},
        {{"PopupHelpTextFont=9"}, nullptr, [] { EXPECT_EQ(PopupHelpTextFont, 2); }},
        {{"SpamLimit=0"}, nullptr, [] { EXPECT_EQ(SpamLimit, 1); }},
        {{"SpamLimit=-20"}, nullptr, [] { EXPECT_EQ(SpamLimit, 1); }},
        {{"SpamLimit=45"}, nullptr, [] { EXPECT_EQ(SpamLimit, 45); }},
        {{"SoundVol=12abc"}, nullptr, [] { EXPECT_EQ(SoundVol, 12); }},
        {{"MusicVol=abc"}, nullptr, [] { EXPECT_EQ(MusicVol, 0); }},
        {{"LastTip=99999999999"}, nullptr, [] { EXPECT_EQ(LastTip, INT32_MAX); }},
        {{"CircleTransRadius=1000"}, nullptr, [] { EXPECT_EQ(CircleTransRadius, 256); }},
        {{"CircleTransRadius=1"}, nullptr, [] { EXPECT_EQ(CircleTransRadius, 2); }},
        {{"CircleTransPos=100,-7"}, nullptr,
         [] {
             // The two numbers are split at the comma and are signed, so a position left of or
             // above the origin survives.
             EXPECT_EQ(CircleTransPos.x, 100);
             EXPECT_EQ(CircleTransPos.y, -7);
         }},
        {{"PlayerName = Bob"}, nullptr, [] { EXPECT_STREQ(PlayerName, "= Bob"); }},
        {{"PlayerName=Sir Bob the Great\tcomment"}, nullptr, [] { EXPECT_STREQ(PlayerName, "Sir Bob the Great"); }},
        {{"PlayerName=" + std::string(40, 'n')}, nullptr, [] { EXPECT_EQ(std::string(PlayerName), std::string(31, 'n')); }},
        {{"FilterPassword=" + encoded(std::string(40, 'f').c_str())}, nullptr,
         [] { EXPECT_EQ(std::string(FilterPassword), std::string(35, 'f')); }},
        // The 255-character line limit cuts first.
        {{"CdRomDataPath=" + std::string(250, 'c')}, nullptr,
         [] { EXPECT_EQ(std::string(CdRomDataPath), std::string(255 - 14, 'c')); }},
        {{"PlayerName="}, nullptr, [] { EXPECT_STREQ(PlayerName, "KV Player"); }},
        {{"ChatColorText=#00f800"}, nullptr, [] { EXPECT_EQ(ChatColorText, 0x03E0); }},
        {{"ChatColorText=#FFFFFF"}, nullptr, [] { EXPECT_EQ(ChatColorText, 0x7FFF); }},
        {{"ChatColorText=255"}, nullptr, [] { EXPECT_EQ(ChatColorText, 0x1F); }},
        {{"ChatColorTextBackground=-5"}, nullptr, [] { EXPECT_EQ(ChatColorTextBackground, -5); }},
        {{"CombatHueColor=#1"}, nullptr, [] { EXPECT_EQ(CombatHueColor, 0x0800); }},
        {{"HighlightColorEnemy=#ff0000"}, nullptr, [] { EXPECT_EQ(HighlightColorEnemy, 0); }}, // a number, not a colour
        {{"HighlightColorMurderer=38"}, nullptr, [] { EXPECT_EQ(HighlightColorMurderer, 38); }},
        {{"PageFlip=gdi"}, nullptr,
         [] {
             // The value "gdi" acts on two settings: it clears PageFlip and turns GDIFullScreen
             // on. The next row shows that a GDIFullScreen line given earlier takes precedence
             // over this side effect.
             EXPECT_EQ(PageFlip, 0);
             EXPECT_EQ(GDIFullScreen, 1);
         }},
        {{"GDIFullScreen=off", "PageFlip=gdi"}, nullptr, [] { EXPECT_EQ(GDIFullScreen, 0); }},
        {{"PageFlip=gdi", "PageFlip=on"}, nullptr,
         [] {
             // A later PageFlip line undoes both effects of "gdi", not just its own setting.
             EXPECT_EQ(PageFlip, 1);
             EXPECT_EQ(GDIFullScreen, 0);
         }},
        {{"Mouse=slow"}, nullptr, [] { EXPECT_EQ(MouseThread, 0); }},
        {{"Mouse=medium"}, nullptr, [] { EXPECT_EQ(MouseThread, 1); }},
        {{"MouseThread=no", "Mouse=fast"}, nullptr, [] { EXPECT_EQ(MouseThread, 1); }},
        {{"MouseThread=fast"}, [] { MouseThread = 0; }, [] { EXPECT_EQ(MouseThread, 1); }},
        {{"MouseThread=slow"}, nullptr, [] { EXPECT_EQ(MouseThread, 0); }},
        {{"OrderCache=art, Startup ,map"}, nullptr, [] { EXPECT_EQ(OrderCacheOnStartup, 1); }},
        {{"OrderCacheOnStartup=on", "OrderCache=art"}, nullptr, [] { EXPECT_EQ(OrderCacheOnStartup, 0); }},
        {{"AllowWindowResize=off"}, nullptr, [] { EXPECT_EQ(AllowWindowResize, 0); }},
        {{"AllowWindowResize=maybe"}, nullptr, [] { EXPECT_EQ(AllowWindowResize, 1); }},
        {{"AllowWindowResize=0", "AllowWindowResize=maybe"}, nullptr, [] { EXPECT_EQ(AllowWindowResize, 0); }},
        {{"AllowWindowResize=true"}, [] { AllowWindowResize = 0; }, [] { EXPECT_EQ(AllowWindowResize, 1); }},
        {{"EnableMessenger=1"}, [] { EnableMessenger = 0; }, [] { EXPECT_EQ(EnableMessenger, 1); }},
        {{"JournalSaveFile=journal.txt"}, nullptr,
         [] {
             // Naming a file is what turns journal saving on. SaveJournal=on without a name, in
             // the next row, leaves it at 0.
             EXPECT_STREQ(JournalSaveFile, "journal.txt");
             EXPECT_EQ(SaveJournal, 1);
         }},
        {{"SaveJournal=on"}, nullptr, [] { EXPECT_EQ(SaveJournal, 0); }},
        {{"TranslationServerIPAddress=10.1.2.3,4000"}, nullptr,
         [] {
             EXPECT_EQ(TranslationServerIPAddress, 0x0A010203u);
             EXPECT_EQ(TranslationServerPort, 4000);
         }},
        {{"TranslationServerIPAddress=10.1.2.3,4000", "TranslationServerIPAddress=translator"}, nullptr,
         [] {
             EXPECT_EQ(TranslationServerIPAddress, 0x7F000001u);
             EXPECT_EQ(TranslationServerPort, 28888);
         }},
        {{"TranslationServerSystranNFWMarker=ABCDEFGHIJKLMNOPQRST"}, nullptr,
         [] { EXPECT_STREQ(TranslationServerSystranNFWMarker, "ABCDEFGHIJKLMNO"); }},
        {{"TranslationServerSystranTopicalGlossaries=xyz", "TranslationServerSystranDocumentType=Q"}, nullptr,
         [] {
             // These two settings hold a single character, so just the first letter of "xyz" is
             // taken.
             EXPECT_EQ(TranslationServerSystranTopicalGlossaries, 'x');
             EXPECT_EQ(TranslationServerSystranDocumentType, 'Q');
         }},
        {{"UserCentral=10.9.8.7,5000"}, nullptr,
         [] {
             EXPECT_EQ(UserCentral.address, 0x0A090807u);
             EXPECT_EQ(UserCentral.port, 5000);
         }},
        {{"AcctPassword=" + encoded("s3cret pass")}, nullptr, [] { EXPECT_STREQ(AcctPassword, "s3cret pass"); }},
        {{"AcctPassword=" + encoded("s3cret")}, [] { passwordSavingLocked = 1; }, [] { EXPECT_STREQ(AcctPassword, ""); }},
        {{"Password=" + encoded("charpw")}, nullptr, [] { EXPECT_STREQ(Password, "charpw"); }},
        {{"LoginServer=10.0.0.5,7775", "BackupLoginServer=10.0.0.6,7775"}, nullptr,
         [] {
             // The index stays at -1 while the list is empty.
             EXPECT_EQ(LoginServerCount, 0); // login-server keys count only in the login-server list
             EXPECT_EQ(BackupLoginServerCount, 0);
             EXPECT_EQ(LoginServerIndex, -1);
         }},
        {{"LoginServerFile=servers.cfg"}, nullptr, [] { EXPECT_STREQ(LoginServerFile, "servers.cfg"); }},
        {{"Sound=off", "sound=on"}, nullptr, [] { EXPECT_EQ(Sound, 1); }}, // the last line counts
        {{"Sound=", "UnknownKey=off", "Sou=off", "; Sound=off"}, nullptr, [] { EXPECT_EQ(Sound, 1); }},
        {{"ObsceneWord=darn", "Season=winter", "NumPassTries=3", "SavePassword=on"}, nullptr,
         [] { EXPECT_EQ(ObscenityFilter, 1); }},
        {{"ClientFirstLaunch=no", "ShowIntroAnim=yes", "use565=on"}, nullptr,
         [] {
             EXPECT_EQ(ClientFirstLaunch, 0);
             EXPECT_EQ(ShowIntroAnim, 1);
             EXPECT_EQ(use565, 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lines));
        // A read changes just the settings its lines name, so without this reset a row would
        // inherit values from earlier ones, such as GDIFullScreen left on by "PageFlip=gdi". It
        // has to come before the row's own step, which it would otherwise wipe out.
        ResetSettingsToStartValues();
        if (c.before) c.before();
        ASSERT_TRUE(readLines(c.lines));
        c.check();
    }
}

// The keys that act on the renderer reach it as they are read: the circle of
// transparency's radius (through its setter's limits), the pixel format (whose masks any
// value puts back) and the game view's size (another size than the two is reported and
// ignored).
TEST_F(Config, RendererKeysReachTheRenderer) {
    // Has to exist before the read whose report it is to catch.
    kvtest::ReportLog capture;
    CircleTrans::Init(640, 480);
    ASSERT_TRUE(readLines({"CircleTransRadius=100"}));
    EXPECT_EQ(CircleTrans::Get().radius, 100);
    EXPECT_EQ(CircleTrans::Get().shift, 0); // 10000 is no power of two: the dividing blend
    ASSERT_TRUE(readLines({"CircleTransRadius=9000"}));
    // The limit of 256 applies to both copies of the radius. If the setting kept 9000, it would no
    // longer agree with what the renderer uses.
    EXPECT_EQ(CircleTrans::Get().radius, 256);
    EXPECT_EQ(CircleTransRadius, 256);
    for (const char* value : {"on", "off"}) {
        // Zeroed on each pass, so the values checked below must have been put there by this read
        // and not by the previous one.
        GraphicManager::blendMaskHalf = GraphicManager::blendMaskQuarter = GraphicManager::blendMaskHalfShifted = 0;
        ASSERT_TRUE(readLines({std::string("use565=") + value}));
        // The second letter tells the two values apart: 'n' in "on" gives true, 'f' in "off" gives
        // false.
        EXPECT_EQ(GraphicManager::getUse565(), value[1] == 'n') << value;
        // Both values of the key lead to the same masks. Over three five-bit fields, 0x7bde clears
        // the lowest bit of each, 0x739c the lowest two, and 0x3def is 0x7bde shifted right by
        // one.
        EXPECT_EQ(GraphicManager::blendMaskHalf, 0x7bde);
        EXPECT_EQ(GraphicManager::blendMaskQuarter, 0x739c);
        EXPECT_EQ(GraphicManager::blendMaskHalfShifted, 0x3def);
    }
    ASSERT_TRUE(readLines({"GamePlayWindowSize=800x600"}));
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelWidth(), 800);
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelHeight(), 600);
    ASSERT_TRUE(readLines({"GamePlayWindowSize=1024x768"}));
    // The setting keeps the text as written, while the renderer stays at the last size it
    // accepted, so the two can differ.
    EXPECT_STREQ(GamePlayWindowSize, "1024x768");
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelWidth(), 800);
    EXPECT_TRUE(capture.sawPart("'GamePlayWindowSize=1024x768' is not 640x480 or 800x600; ignored."));
    ASSERT_TRUE(readLines({"GamePlayWindowSize=640x480"}));
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelWidth(), 640);
    CircleTrans::Init(640, 480);
}

TEST_F(Config, EveryLineEndReadsTheSame) {
    // The empty entry puts two line ends side by side, where pairing CR and LF wrongly would show.
    // ShowTips comes last so that the passes without a final line end prove that an unfinished
    // line still counts.
    const std::vector<std::string> lines = {"Sound=off", "", "SoundVol=17", "PlayerName=Ann Lee", "ShowTips=no"};
    for (LineEnd end : {LineEnd::CRLF, LineEnd::LF, LineEnd::CR, LineEnd::LFCR}) {
        for (bool finalEnd : {true, false}) {
            // Without this, every pass after the first would succeed on the values left by the one
            // before.
            ResetSettingsToStartValues();
            kvtest::writeConfigFile(install.file("kv.cfg"), lines, end, finalEnd);
            ASSERT_TRUE(CApp::readConfig("kv.cfg", 1));
            EXPECT_EQ(Sound, 0);
            EXPECT_EQ(SoundVol, 17);
            EXPECT_STREQ(PlayerName, "Ann Lee");
            EXPECT_EQ(ShowTips, 0);
        }
    }
}

TEST_F(Config, MissingFileIsReportedAndChangesNothing) {
    kvtest::ReportLog capture;
    EXPECT_FALSE(CApp::readConfig("kv.cfg", 1));
    EXPECT_TRUE(capture.saw("File:client\\src\\shared\\base\\config, Function:CApp::readConfig: cannot open file ''.\n"));
    // After a failed open the settings still have their start values.
    EXPECT_STREQ(PlayerName, "KV Player");
}

TEST_F(Config, SearchPathLinesAreAddedOnce) {
    // The list may already hold paths, so the test counts from its present length; that length is
    // also the index the new path gets.
    int before = FileManager::getNumSearchPaths();
    kvtest::writeConfigFile(install.file("kv.cfg"), {"FileManagerAddSearchPath=/opt/extra/"});
    // Twelve reads of the same line would add twelve entries if a path already in the list were
    // not recognised.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(CApp::readConfig("kv.cfg", 1));
    EXPECT_EQ(FileManager::getNumSearchPaths(), before + 1);
    EXPECT_STREQ(FileManager::getSearchPath(before), "/opt/extra/");
}

// ---------------------------------------------------------------------------------------
// The login-server list

TEST_F(Config, LoginServerList) {
    // Ten LoginServer lines are more than the list takes, and the backup line among them goes to a
    // list with its own count.
    std::vector<std::string> lines = {"LoginServer=10.0.0.5,7775", "LoginServer=login.example.net,2593",
                                      "LoginServer=10.0.0.5,80", "BackupLoginServer=10.0.0.9,7776"};
    for (int i = 0; i < 7; ++i) lines.push_back("LoginServer=10.0.1." + std::to_string(i) + ",2593");
    kvtest::writeConfigFile(install.file("login.cfg"), lines, LineEnd::LF);
    // The 0 is what makes the login-server keys count; read with 1, the same lines would leave
    // both lists empty.
    ASSERT_TRUE(CApp::readConfig("login.cfg", 0));
    ASSERT_EQ(LoginServerCount, MAX_LOGIN_SERVERS); // further lines are ignored
    EXPECT_EQ(LoginServerIndex, 0);
    EXPECT_EQ(LoginServer[0].address, 0x0A000005u);
    EXPECT_EQ(LoginServer[0].port, 7775);
    EXPECT_STREQ(LoginServer[0].host, "10.0.0.5");
    EXPECT_EQ(LoginServer[1].address, 0u); // a host name is resolved when chosen
    EXPECT_STREQ(LoginServer[1].host, "login.example.net");
    EXPECT_EQ(LoginServer[1].port, 2593);
    // The entry is still stored with its host text and port 80; it just has no address yet, the
    // same as an entry given by name.
    EXPECT_EQ(LoginServer[2].address, 0u); // a two-digit port is not numeric
    EXPECT_EQ(LoginServer[2].port, 80);
    // The first three lines fill entries 0 to 2, so the line for i lands at 3 + i, and entry 7 is
    // the one with i = 4.
    EXPECT_STREQ(LoginServer[7].host, "10.0.1.4");
    ASSERT_EQ(BackupLoginServerCount, 1);
    EXPECT_EQ(BackupLoginServer[0].address, 0x0A000009u);
}

TEST_F(Config, DemoInstallConfiguration) {
    ASSERT_TRUE(kvtest::writeDemoConfig(install.path()));
    ASSERT_TRUE(CApp::readConfig("kv.cfg", 1));
    // The order matters: reading kv.cfg may set LoginServerFile, which names the file for this
    // second read. If it is empty, login.cfg is used.
    ASSERT_TRUE(CApp::readConfig(LoginServerFile[0] ? LoginServerFile : "login.cfg", 0));
    EXPECT_STREQ(AcctID, "demo");
    EXPECT_EQ(ClientFirstLaunch, 0);
    ASSERT_EQ(LoginServerCount, 1);
    EXPECT_EQ(LoginServer[0].address, 0x7F000001u);
    EXPECT_EQ(LoginServer[0].port, kvtest::DEMO_LOGIN_PORT);
}

TEST(ConfigAddress, NumericAddresses) {
    // Numeric means four groups of up to three digits, none above 255, then directly a comma and
    // the port. Ports of four and five digits pass; those of two and six do not. Text after a
    // space behind the port does no harm, but a space before the comma does.
    struct Case {
        const char* text;
        bool numeric;
    } cases[] = {
        {"10.0.0.5,7775", true},    {"10.0.0.5,80", false},      {"10.0.0.5,25934", true},  {"10.0.0.5,123456", false},
        {"10.0.0.5,2593 x", true},  {"1.2.3,2593", false},       {"1234.0.0.1,2593", false}, {"256.0.0.1,2593", false},
        {"10.0.0.5 ,2593", false},  {"a.b.c.d,2593", false},     {"10.0.0.5", false},       {"", false},
        {"255.255.255.255,65535", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsNumericAddress(c.text), c.numeric) << c.text;
}

TEST(ConfigAddress, ResolveServerAddress) {
    // The octets and port start with values the address does not contain, so that each check
    // proves the call wrote them.
    uint8_t octets[4] = {9, 9, 9, 9};
    int32_t port = -1;
    ASSERT_TRUE(ResolveServerAddress("127.0.0.1,2593", octets, &port));
    EXPECT_EQ(octets[0], 127);
    EXPECT_EQ(octets[1], 0);
    EXPECT_EQ(octets[2], 0);
    EXPECT_EQ(octets[3], 1);
    EXPECT_EQ(port, 2593);
    uint8_t kept[4] = {1, 2, 3, 4};
    // The top-level name "invalid" is reserved and does not resolve, so this lookup fails. The
    // port is taken from the text all the same, which is why it is 5 afterwards.
    EXPECT_FALSE(ResolveServerAddress("no-such-host.invalid,5", kept, &port));
    EXPECT_EQ(kept[0], 1); // a failed lookup leaves the octets
    EXPECT_EQ(kept[3], 4);
    EXPECT_EQ(port, 5);
    // Without a comma the port is set to 0 and does not keep the 5 from the call before.
    ResolveServerAddress("127.0.0.1", octets, &port);
    EXPECT_EQ(port, 0);
}

// ---------------------------------------------------------------------------------------
// Saved passwords

TEST(ConfigPasswords, ProtectedFormRoundTrips) {
    std::string all;
    // Starts at 1 because the functions work on C strings, where a zero byte would end the text
    // early.
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    // The second text holds a space and a tilde, the first and last printable characters, where a
    // shift that wraps at the wrong place would leave the range.
    for (const std::string& plain : {std::string("hunter2"), std::string(" a~b c "), all}) {
        std::string text = plain;
        // Works inside the string's own buffer. This is sound because one character replaces
        // another, so the length and the terminator stay as they are.
        CApp::EncodeSavedText(text.data());
        EXPECT_NE(text, plain);
        for (size_t i = 0; i < text.size(); ++i) {
            // Taken as unsigned so that bytes from 0x80 up compare as 128 to 255 where plain char
            // is signed.
            unsigned char p = static_cast<unsigned char>(plain[i]), e = static_cast<unsigned char>(text[i]);
            // Printable stays printable (so never a line end or a tab); the rest is unchanged.
            if (p >= 0x20 && p < 0x7F) EXPECT_TRUE(e >= 0x20 && e < 0x7F);
            else EXPECT_EQ(e, p);
        }
        CApp::DecodeSavedText(text.data());
        EXPECT_EQ(text, plain);
    }
}

// ---------------------------------------------------------------------------------------
// The per-character copy

TEST_F(Config, CharacterPathCleansEveryName) {
    // Each run of unusable characters inside a name becomes one underscore, and such runs at
    // either end are dropped. A name changed this way gets an underscore at its end, which keeps
    // "Bob." out of the folder of "Bob". So "../../../etc/passwd" loses its start, becomes
    // "etc_passwd" and ends as "etc_passwd_". A space inside a name stays.
    struct Case {
        const char* account;
        const char* shard;
        const char* character;
        const char* path; // null: no per-character file
    } cases[] = {
        {"acct", "Shard One", "Bob", "Desktop/acct/Shard One/Bob/kv.cfg"},
        {"acct", "Shard", "Bob ", "Desktop/acct/Shard/Bob_/kv.cfg"},
        {"acct", "Shard", "../../../etc/passwd", "Desktop/acct/Shard/etc_passwd_/kv.cfg"},
        {"acct", "..", "Bob", nullptr},
        {"acct", ".", "Bob", nullptr},
        {"acct", "Shard", "...", nullptr},
        {"acct", "Shard", "", nullptr},
        {"acct", "", "Bob", nullptr},
        {"", "Shard", "Bob", nullptr},
        {"a/b", "C:\\x", "c|d", "Desktop/a_b_/C_x_/c_d_/kv.cfg"},
        {"acct", "Shard\\..\\..", "Bob", "Desktop/acct/Shard_/Bob/kv.cfg"},
        {"acct", "Shard", "Bob.", "Desktop/acct/Shard/Bob_/kv.cfg"},
    };
    for (const auto& c : cases) {
        setCharacter(c.account, c.shard, c.character);
        std::string path;
        // False means there is no per-character file. One name that is empty, or has nothing left
        // after cleaning, is enough: "..", "." and "..." all end this way.
        bool ok = ConfigFile::characterPath("kv.cfg", path);
        EXPECT_EQ(ok, c.path != nullptr) << c.account << "|" << c.shard << "|" << c.character;
        if (c.path) {
            EXPECT_EQ(path, c.path);
        }
    }
}

TEST_F(Config, HostileNamesNeverWriteOutsideTheInstallFolder) {
    // None of the three names leaves anything to build a path from, so the save must fall back to
    // the main file. The Desktop folder is made beforehand so that its absence cannot be the
    // reason.
    setCharacter("..", "..", "..");
    std::filesystem::create_directories(install.file("Desktop"));
    ASSERT_TRUE(saveConfigDirective(CFG_ShowTips, "no"));
    setCharacter("acct", "../..", "../../x");
    ASSERT_TRUE(saveConfigDirective(CFG_LastTip, "4"));
    // Collects every regular file under the install folder, at any depth, relative to it. A stray
    // file in a subfolder would therefore make the list differ.
    std::vector<std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(install.path()))
        if (e.is_regular_file()) files.push_back(std::filesystem::relative(e.path(), install.path()).string());
    EXPECT_EQ(files, std::vector<std::string>{"kv.cfg"});
    // Both saves ended in the main file, in the order they were made.
    EXPECT_EQ(install.read("kv.cfg"), "ShowTips=no\r\nLastTip=4\r\n");
}

TEST_F(Config, PerCharacterReadSkipsAccountAndTranslationKeys) {
    // Sound is off here and not mentioned in the copy, so finding it on later proves that the main
    // file was not read as well.
    kvtest::writeConfigFile(install.file("kv.cfg"), {"Sound=off", "FullScreen=on"});
    kvtest::writeConfigFile(install.file("Desktop/acct/Shard/Bob/kv.cfg"),
                            {"Music=off", "FullScreen=on", "RememberAcctPW=on", "GlobalQueue=on",
                             "AcctPassword=" + encoded("pw"), "NextLoginKey=9", "TranslationServer=off",
                             "TranslationServerIPAddress=10.0.0.1,5000", "TranslationServerTranslatorName=X",
                             "TranslationServerSystranNFWMarker=M", "TranslationServerSystranTopicalGlossaries=g",
                             "TranslationServerSystranDocumentType=d"});
    // From here on the names lead to the copy, which readConfig takes in place of the main file
    // although it is still asked for "kv.cfg".
    setCharacter("acct", "Shard", "Bob");
    ASSERT_TRUE(CApp::readConfig("kv.cfg", 1));
    // Music is the one key in the copy that is not skipped. It shows that the copy was read, so
    // the start values below come from skipping and not from a file left unread.
    EXPECT_EQ(Music, 0);
    EXPECT_EQ(Sound, 1); // the copy, not the global file
    EXPECT_EQ(FullScreen, 0);
    EXPECT_EQ(RememberAcctPW, 0);
    EXPECT_EQ(GlobalQueue, 0);
    EXPECT_STREQ(AcctPassword, "");
    EXPECT_EQ(NextLoginKey, 0);
    // The copy says off, but the key is skipped and the start value 1 stays.
    EXPECT_EQ(TranslationServer, 1);
    EXPECT_EQ(TranslationServerPort, 28888);
    EXPECT_STREQ(TranslationServerTranslatorName, "");
    EXPECT_STREQ(TranslationServerSystranNFWMarker, "");
    EXPECT_EQ(TranslationServerSystranTopicalGlossaries, 0);

    // Without a copy the global file is read under the same skip list.
    ResetSettingsToStartValues();
    // This shard has no folder. Sound=off now gets through from the main file, while FullScreen
    // stays skipped because a character is still set.
    setCharacter("acct", "Other", "Bob");
    ASSERT_TRUE(CApp::readConfig("kv.cfg", 1));
    EXPECT_EQ(Sound, 0);
    EXPECT_EQ(FullScreen, 0);
}

// ---------------------------------------------------------------------------------------
// Single-key writers

TEST_F(Config, SingleKeyWriterKeepsOtherBytes) {
    // Only the line of the key may change. It is written anew with the table's spelling and CR LF,
    // so "sOuNd = on" ending in LF CR becomes "Sound=off" ending in CR LF, while the empty line
    // after it keeps its LF CR. A new value is cut at its first line end, so
    // "Bob\r\nAcctPassword=x" stores just Bob and cannot add a second setting.
    struct Case {
        std::string before;
        int id;
        const char* value;
        std::string after;
    } cases[] = {
        // The line in the middle is rewritten with CR LF; every other byte stays.
        {"A=1\nSound=on\nB=2\r", CFG_Sound, "off", "A=1\nSound=off\r\nB=2\r"},
        {"; notes\n\rsOuNd = on\n\r\n\rB=2", CFG_Sound, "off", "; notes\n\rSound=off\r\n\n\rB=2"},
        // With the key twice, the last line (the one the reader uses) is the one updated.
        {"Sound=on\r\nX=1\r\nsound=on\r\nY=2\r\n", CFG_Sound, "off", "Sound=on\r\nX=1\r\nSound=off\r\nY=2\r\n"},
        // Not found: appended, after a line end when the file did not end in one.
        {"A=1", CFG_ShowTips, "no", "A=1\r\nShowTips=no\r\n"},
        {"A=1\n", CFG_ShowTips, "no", "A=1\nShowTips=no\r\n"},
        {"", CFG_ShowTips, "no", "ShowTips=no\r\n"},
        // A value never carries a line end into the file.
        {"PlayerName=Old\r\n", CFG_PlayerName, "Bob\r\nAcctPassword=x", "PlayerName=Bob\r\n"},
        {"", CFG_PlayerName, "Bob\nSound=off", "PlayerName=Bob\r\n"},
        {"", CFG_PlayerName, "", "PlayerName=\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.before));
        install.write("kv.cfg", c.before);
        ASSERT_TRUE(saveConfigDirective(c.id, c.value));
        EXPECT_EQ(install.read("kv.cfg"), c.after);
    }
    // An id without a name in the key table cannot be written as a line, so the writer refuses it.
    EXPECT_FALSE(saveConfigDirective(21, "x"));
    EXPECT_FALSE(saveConfigDirective(CFG_KEY_NOT_FOUND, "x"));
}

TEST_F(Config, WriterAndReaderAgreeOnDuplicateKeys) {
    install.write("kv.cfg", "SoundVol=10\r\nSoundVol=20\r\n");
    // Only the second line becomes 30; the first keeps 10. If the writer changed the first line
    // instead, the reader, which lets the last one count, would still see 20.
    ASSERT_TRUE(saveConfigDirective(CFG_SoundVol, "30"));
    ASSERT_TRUE(CApp::readConfig("kv.cfg", 1));
    EXPECT_EQ(SoundVol, 30);
    char value[32] = "";
    ASSERT_TRUE(getKVCfgDirective(CFG_SoundVol, value, sizeof value));
    EXPECT_STREQ(value, "30");
}

TEST_F(Config, MissingFileIsCreatedOwnerOnly) {
    ASSERT_FALSE(install.exists("kv.cfg"));
    ASSERT_TRUE(saveGlobalConfigDirective(CFG_AcctPassword, encoded("pw").c_str()));
    EXPECT_EQ(install.read("kv.cfg"), "AcctPassword=" + encoded("pw") + "\r\n");
    auto perms = std::filesystem::status(install.file("kv.cfg")).permissions();
    // Masks out the owner's bits and demands that no right remains for the group or for others.
    // The file can hold a saved password.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    // An existing, world-readable file is replaced by an owner-only one.
    std::filesystem::permissions(install.file("kv.cfg"), std::filesystem::perms::all);
    ASSERT_TRUE(saveGlobalConfigDirective(CFG_Sound, "on"));
    perms = std::filesystem::status(install.file("kv.cfg")).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    // Nothing is left beside it.
    int entries = 0;
    // Each regular file adds one, so a temporary file left over from the replacement would raise
    // the count to 2.
    for (auto& e : std::filesystem::directory_iterator(install.path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(Config, UnreadableFileIsNeverReplaced) {
    install.write("kv.cfg", "Sound=on\r\n");
    const uintmax_t huge = 17u * 1024 * 1024; // too large for a settings file
    // Growing the file keeps its first line and fills the rest with zero bytes, so it still looks
    // like a settings file at the start but is over the size the reader accepts.
    std::filesystem::resize_file(install.file("kv.cfg"), huge);
    kvtest::ReportLog capture;
    // The writer has to give up when it cannot read the old contents, since writing anyway would
    // replace them with a file holding this one key.
    EXPECT_FALSE(saveConfigDirective(CFG_Sound, "off"));
    EXPECT_FALSE(CApp::readConfig("kv.cfg", 1));
    // The function that saves all options has to hold back in the same way; the size check below
    // would notice a rewritten file.
    SaveConfigOptionsOldWay();
    EXPECT_EQ(std::filesystem::file_size(install.file("kv.cfg")), huge);
    EXPECT_TRUE(capture.saw("saveConfigDirective: cannot open 'kv.cfg'.\n"));
}

TEST_F(Config, PasswordLinesAreLeftOut) {
    const std::string global = "A=1\r\nAcctPassword=old\r\nRememberAcctPW=yes\r\nNumPassTries=2\r\n";
    // Forget-password flag: the line disappears and nothing is appended.
    passwordSavingLocked = 1;
    install.write("kv.cfg", global);
    // Returns true although no value is stored: under the flag, removing the old line is the
    // successful outcome.
    ASSERT_TRUE(saveGlobalConfigDirective(CFG_AcctPassword, "new"));
    ASSERT_TRUE(saveConfigDirective(CFG_RememberAcctPW, "no"));
    // The character password is not covered by the flag, so this key is appended as usual.
    ASSERT_TRUE(saveConfigDirective(CFG_Password, "kept"));
    EXPECT_EQ(install.read("kv.cfg"), "A=1\r\nNumPassTries=2\r\nPassword=kept\r\n");
    // NumPassTries came through the saves of other keys above; saving it is what removes its line
    // while the flag is set.
    ASSERT_TRUE(saveGlobalConfigDirective(CFG_NumPassTries, "-1"));
    EXPECT_EQ(install.read("kv.cfg"), "A=1\r\nPassword=kept\r\n");

    // Without the flag, the global writer writes them.
    passwordSavingLocked = 0;
    // The same call as before, now with the flag cleared: the key is not in the file any more, so
    // it is appended.
    ASSERT_TRUE(saveGlobalConfigDirective(CFG_NumPassTries, "-1"));
    EXPECT_EQ(install.read("kv.cfg"), "A=1\r\nPassword=kept\r\nNumPassTries=-1\r\n");
}

TEST_F(Config, CharacterCopyWriting) {
    install.write("kv.cfg", "A=1\r\nAcctPassword=secret\r\nRememberAcctPW=yes\r\nShowTips=yes\r\n");
    setCharacter("acct", "Shard", "Bob");

    // No folder for the character yet: the global file takes the key.
    ASSERT_TRUE(saveConfigDirective(CFG_LastTip, "3"));
    EXPECT_EQ(install.read("kv.cfg"), "A=1\r\nAcctPassword=secret\r\nRememberAcctPW=yes\r\nShowTips=yes\r\nLastTip=3\r\n");

    // The folder exists: the copy is made from the global file, without its password lines.
    std::filesystem::create_directories(install.file("Desktop/acct/Shard/Bob"));
    // The first save with the folder in place creates the copy: all lines of the main file except
    // the password ones, with ShowTips replaced where it stands. The main file must stay as it
    // was, including ShowTips=yes.
    ASSERT_TRUE(saveConfigDirective(CFG_ShowTips, "no"));
    EXPECT_EQ(install.read("Desktop/acct/Shard/Bob/kv.cfg"), "A=1\r\nShowTips=no\r\nLastTip=3\r\n");
    EXPECT_EQ(install.read("kv.cfg"), "A=1\r\nAcctPassword=secret\r\nRememberAcctPW=yes\r\nShowTips=yes\r\nLastTip=3\r\n");

    // Password keys never go into the copy; the global writer still reaches the global file.
    ASSERT_TRUE(saveConfigDirective(CFG_AcctPassword, "other"));
    ASSERT_TRUE(saveConfigDirective(CFG_NumPassTries, "-1"));
    EXPECT_EQ(install.read("Desktop/acct/Shard/Bob/kv.cfg"), "A=1\r\nShowTips=no\r\nLastTip=3\r\n");
    // This writer goes to the main file even though the character now has a copy.
    ASSERT_TRUE(saveGlobalConfigDirective(CFG_PlayerName, "Bob"));
    EXPECT_EQ(install.read("kv.cfg"),
              "A=1\r\nAcctPassword=secret\r\nRememberAcctPW=yes\r\nShowTips=yes\r\nLastTip=3\r\nPlayerName=Bob\r\n");

    char value[16] = "";
    // The main file still says yes, so the "no" shows that a single-key lookup prefers the copy
    // too.
    ASSERT_TRUE(getKVCfgDirective(CFG_ShowTips, value, sizeof value));
    EXPECT_STREQ(value, "no");
}

TEST_F(Config, GetDirectiveTakesTheLastWord) {
    // The last line has no value and is passed over, so the second one counts, and of "deu extra"
    // only the first word is taken.
    install.write("kv.cfg", "UserLanguageCodeString=fra\r\nUserLanguageCodeString=deu extra\r\nUserLanguageCodeString=\r\n");
    char value[8] = "";
    ASSERT_TRUE(getKVCfgDirective(CFG_UserLanguageCodeString, value, sizeof value));
    EXPECT_STREQ(value, "deu");
    // A key that is not in the file gives false, so a caller can tell it from one that was found.
    EXPECT_FALSE(getKVCfgDirective(CFG_Sound, value, sizeof value));
    // Three bytes hold two characters and the terminator, so "deu" is shortened to "de" and the
    // call still succeeds.
    char small[3] = "";
    ASSERT_TRUE(getKVCfgDirective(CFG_UserLanguageCodeString, small, sizeof small));
    EXPECT_STREQ(small, "de");
}

} // namespace
