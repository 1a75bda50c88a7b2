// The option registry's typed tables, its name matching and the whole-file writers.
#include "app/CharData.h"
#include "core/KVReport.h"
#include "app/OptionRegistry.h"
#include "core/Settings.h"
#include "app/config.h"
#include "app/multcli.h"
#include "core/AppState.h"
#include "platform/PresentTarget.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/CircleTrans.h"
#include "render/Display.h"
#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/datagen/ConfigFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The registry's lines for the settings at their start values.
const char* const kStartLineSet = ";------------------------------\r\n"
                                  "Sound=on\r\n"
                                  "Music=on\r\n"
                                  "Footsteps=on\r\n"
                                  "AllowPathfind=on\r\n"
                                  "HoldTabForCombat=on\r\n"
                                  "OffsetGumps=on\r\n"
                                  "AutoArrangeMinimized=on\r\n"
                                  "AssumePlayAsGhost=on\r\n"
                                  "UseCircleTrans=off\r\n"
                                  "ScaleBarkTimes=on\r\n"
                                  "FrameSkipping=off\r\n"
                                  "NotorietyQuery=on\r\n"
                                  "ShowIntroAnim=off\r\n"
                                  "OrderCacheOnStartup=off\r\n"
                                  "SaveJournal=off\r\n"
                                  "JournalSaveUnicode=off\r\n"
                                  "RememberAcctPW=off\r\n"
                                  "GlobalQueue=off\r\n"
                                  "FilterPWOn=off\r\n"
                                  "ObscenityFilter=on\r\n"
                                  "FullScreen=off\r\n"
                                  "UseToolTips=on\r\n"
                                  "PopupHelpEnabled=on\r\n"
                                  "PopupHelpSticky=off\r\n"
                                  "PopupHelpPersistant=on\r\n"
                                  "TranslationServer=on\r\n"
                                  "TranslationServerAutomatic=on\r\n"
                                  "ColoredLighting=on\r\n"
                                  "ShadedFonts=off\r\n"
                                  "ShowIncomingNames=on\r\n"
                                  "StatReport=on\r\n"
                                  "DarkNights=off\r\n"
                                  "AlwaysRun=off\r\n"
                                  "TreeCanopies=off\r\n"
                                  "Desolation=on\r\n"
                                  "CombatMusic=on\r\n"
                                  "PartyMessageColor=368\r\n";

// Removes the first occurrence only, and returns the text unchanged if there is none. Pass the
// line with its "\r\n", or an empty line stays behind.
std::string without(std::string text, const std::string& line) {
    size_t at = text.find(line);
    if (at != std::string::npos) text.erase(at, line.size());
    return text;
}

// Splits with the configuration code's own splitter and keeps just the text, so the kind of line
// end plays no part in later comparisons.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    for (auto& l : ConfigFile::splitLines(text)) out.push_back(l.text);
    return out;
}

// Compares whole lines, so "SoundVol=10" is not found in a file that holds "SoundVol=100". A plain
// substring search would accept it.
bool hasLine(const std::string& text, const std::string& line) {
    for (auto& l : linesOf(text))
        if (l == line) return true;
    return false;
}

// The settings and the pending values of deferred options are globals that outlive a test, so both
// are put back before and after each one. The install folder is a member and therefore new for
// each test.
class Options : public ::testing::Test {
protected:
    kvtest::InstallFolder install;

    void SetUp() override {
        ResetSettingsToStartValues();
        // A flag left raised by an earlier test would make the restart checks pass or fail for the
        // wrong reason.
        ConfigRestartNeeded = 0;
        ClearPendingConfigOptions();
    }
    void TearDown() override {
        ResetSettingsToStartValues();
        ClearPendingConfigOptions();
    }
};

// The settings that act as they are set, through the window procedure onto a memory
// display: FullScreen enters and leaves full screen, a new FullScreenRes while in full
// screen leaves and enters it again in the new mode (in a window it waits for the next
// entry), CircleTransRadius sizes the circle through its setter's limits.
TEST_F(Options, FullScreenItsModeAndTheRadiusActAtOnce) {
    // This is a local object, so the display must be detached from it before the test returns; the
    // last lines do that and also put back the window procedure and the world flag.
    plat::MemoryPresentTarget target;
    Display::SetPresentTarget(&target);
    plat::setWindowProc(MainWndProc);
    AppState::inWorld = true;
    // SaveConfigOptionsOldWay creates no kv.cfg where there is none, so one is put here for the
    // toggle's save to show up in.
    install.write("kv.cfg", "AcctID=bob\r\n");
    SetSavedBoolConfigOption(u"FullScreen", 1);
    EXPECT_TRUE(Display::IsFullScreenActive());
    EXPECT_TRUE(target.isFullScreen());
    EXPECT_EQ(FullScreen, 1);
    EXPECT_EQ(target.logicalWidth(), 640);
    // The toggle saved the options: the file says so.
    EXPECT_TRUE(hasLine(install.read("kv.cfg"), "FullScreen=on"));
    SetSavedRadioConfigOption(u"FullScreenRes", u"800x600");
    EXPECT_TRUE(Display::IsFullScreenActive());
    EXPECT_EQ(target.logicalWidth(), 800);
    EXPECT_EQ(target.logicalHeight(), 600);
    EXPECT_EQ(BackBuffer.width, 800);
    SetSavedBoolConfigOption(u"FullScreen", 0);
    EXPECT_FALSE(Display::IsFullScreenActive());
    EXPECT_FALSE(target.isFullScreen());
    EXPECT_EQ(FullScreen, 0);
    SetSavedRadioConfigOption(u"FullScreenRes", u"640x480");
    EXPECT_FALSE(target.isFullScreen());
    SetSavedBoolConfigOption(u"FullScreen", 1);
    EXPECT_EQ(target.logicalWidth(), 640);
    SetSavedBoolConfigOption(u"FullScreen", 0);

    // 1 is raised to 2 and 1000 lowered to 256, while 100 and 64 pass unchanged. 64, the default,
    // comes last and is what the test leaves behind.
    for (int32_t r : {100, 1, 1000, 64}) {
        SetSavedIntConfigOption(u"CircleTransRadius", r);
        const int32_t want = r < 2 ? 2 : r > 256 ? 256 : r;
        EXPECT_EQ(CircleTrans::Get().radius, want) << r;
        // The getter reports the limited value, not the one that was asked for.
        EXPECT_EQ(GetSavedIntConfigOption(u"CircleTransRadius"), want) << r;
    }
    AppState::inWorld = false;
    plat::setWindowProc(nullptr);
    Display::SetPresentTarget(nullptr);
}

// The argument decides whether the RememberAcctPW line is included; all other lines are the same
// either way. Options whose value equals their default are missing from the set, which is why it
// is shorter than the registry.
TEST_F(Options, StartValuesWriteTheGoldenLineSet) {
    EXPECT_EQ(ConfigOptionLines(true), kStartLineSet);
    EXPECT_EQ(ConfigOptionLines(false), without(kStartLineSet, "RememberAcctPW=off\r\n"));
}

// Saving keeps the lines the registry does not manage, in their order, and appends a fresh block
// of managed ones. Kept lines get "\r\n" whatever they ended with. The empty line in the middle
// stays, while those at the end of the file are dropped.
TEST_F(Options, OldWayKeepsUnmanagedLinesAndIsStable) {
    // 302 characters, to show that a long line is neither cut nor split.
    const std::string longLine = "; " + std::string(300, 'x');
    install.write("kv.cfg", "AcctID=bob\r\n"
                            "Sou=1\n"                  // begins the name Sound: managed, dropped
                            "LastServerID=2\n"
                            "\n"
                            "Mouse=slow\r\n"           // with "$" it begins MouseThread$: dropped
                            ";comment\r" +
                                longLine + "\n\r"
                                           ";------------------------------\r\n"
                                           "Sound=off\r\n"
                                           "ChatColorText=#ffffff\r\n"
                                           "\r\n\r\n");
    SaveConfigOptionsOldWay();
    const std::string expected = "AcctID=bob\r\nLastServerID=2\r\n\r\n;comment\r\n" + longLine + "\r\n" + kStartLineSet;
    EXPECT_EQ(install.read("kv.cfg"), expected);
    // The second save reads the first one's output. It must recognise its own separator and option
    // lines and replace them, or the block would double with each save.
    SaveConfigOptionsOldWay();
    EXPECT_EQ(install.read("kv.cfg"), expected);
}

TEST_F(Options, OldWayWritesNothingWithoutAFile) {
    SaveConfigOptionsOldWay();
    EXPECT_FALSE(install.exists("kv.cfg"));
}

// Takes one or more options of each type through setter, file and reader. The setters are called
// with the "$" for deferred options, but the file carries the names without it.
TEST_F(Options, WriteThenReadRoundTrip) {
    install.write("kv.cfg", "PlayerName=Ann\r\n");
    SetSavedBoolConfigOption(u"Sound", 0);
    SetSavedBoolConfigOption(u"DarkNights", 1);
    SetSavedBoolConfigOption(u"UnicodeSpeech$", 1);
    SetSavedBoolConfigOption(u"MouseThread$", 0);
    // Each 5-bit channel is written as a byte shifted left by three: green 31 becomes 31 x 8 =
    // 248, or f8. In the same way 0x1234 has channels 4, 17 and 20 and is written as #2088a0.
    SetSavedColorConfigOption(u"ChatColorText", 0x03E0);
    SetSavedColorConfigOption(u"ChatColorSelfText", 0x7FFF); // the default: not written
    // A negative number is no 15-bit colour; it is written in decimal and has to come back
    // unchanged.
    SetSavedColorConfigOption(u"ChatColorTextBackground", -5);
    SetSavedColorConfigOption(u"HighlightColorEnemy", 200);
    SetSavedColorConfigOption(u"ToolTipTextColor", 0x1234);
    SetSavedIntConfigOption(u"SoundVol", 100);
    SetSavedIntConfigOption(u"ToolTipPreDelay", 1500);
    SetSavedFontConfigOption(u"ToolTipFont", 2);
    SetSavedRadioConfigOption(u"FullScreenRes", u"800x600");
    SaveConfigOptionsOldWay();
    const std::string text = install.read("kv.cfg");
    for (const char* line : {"PlayerName=Ann", "Sound=off", "DarkNights=on", "UnicodeSpeech=on", "MouseThread=off",
                             "ChatColorText=#00f800", "ChatColorTextBackground=-5", "HighlightColorEnemy=200",
                             "ToolTipTextColor=#2088a0", "SoundVol=100", "ToolTipPreDelay=1500", "ToolTipFont=2",
                             "FullScreenRes=800x600"})
        EXPECT_TRUE(hasLine(text, line)) << line;
    // Searches for the bare name, since an option at its default must have no line at all,
    // whatever the value.
    EXPECT_FALSE(text.find("ChatColorSelfText") != std::string::npos);
    EXPECT_FALSE(text.find("ChatColorInput") != std::string::npos);
    // The deferred options are still in force as they were.
    EXPECT_EQ(UnicodeSpeech, 0);
    EXPECT_EQ(MouseThread, 1);

    // Wipes the values the setters left, so that what is checked next comes from the file.
    ResetSettingsToStartValues();
    ASSERT_TRUE(CApp::readConfig("kv.cfg", 1));
    EXPECT_STREQ(PlayerName, "Ann");
    EXPECT_EQ(Sound, 0);
    EXPECT_EQ(DarkNights, 1);
    // Reading the file puts deferred options in force, which the setter above did not do.
    EXPECT_EQ(UnicodeSpeech, 1);
    EXPECT_EQ(MouseThread, 0);
    EXPECT_EQ(ChatColorText, 0x03E0);
    EXPECT_EQ(ChatColorTextBackground, -5);
    EXPECT_EQ(HighlightColorEnemy, 200);
    EXPECT_EQ(ToolTipTextColor, 0x1234);
    EXPECT_EQ(SoundVol, 100);
    EXPECT_EQ(ToolTipPreDelay, 1500);
    EXPECT_EQ(ToolTipFont, 2);
    EXPECT_STREQ(FullScreenRes, "800x600");
}

// A channel's low three bits are zero in the text, so the 15-bit value can be recovered exactly:
// blue 1 is written as 08, and 08 / 8 is 1 again.
TEST_F(Options, ColourEncoding) {
    struct Case {
        int32_t value;
        const char* line;
    } cases[] = {
        {0x03E0, "ChatColorText=#00f800"}, {0x7FFF, "ChatColorText=#f8f8f8"}, {0x001F, "ChatColorText=#0000f8"},
        {0x7C00, "ChatColorText=#f80000"}, {0x0001, "ChatColorText=#000008"}, {0, "ChatColorText=#000000"},
    };
    for (const auto& c : cases) {
        SetSavedColorConfigOption(u"ChatColorText", c.value);
        EXPECT_TRUE(hasLine(ConfigOptionLines(true), c.line)) << c.line;
        std::string value;
        // Cuts the line at its key and hands back the value, which is the form the directive
        // expects.
        ConfigFile::keyOf(c.line, &value);
        ApplyConfigDirective(CFG_ChatColorText, value.c_str(), 1);
        EXPECT_EQ(ChatColorText, c.value) << c.line;
    }
    // The default of this option is 0x7FE0, so 0x7FFF gets a line here although ChatColorSelfText,
    // whose default it is, gets none.
    SetSavedColorConfigOption(u"ChatColorText", 0x7FE0);
    EXPECT_EQ(ConfigOptionLines(true).find("ChatColorText"), std::string::npos);
}

// A lookup succeeds when the given text begins a registry name, with case. Deferred options are
// found only if the "$" is given too.
TEST_F(Options, NameMatching) {
    EXPECT_FALSE(IsBoolConfigOption(u"MouseThread"));
    // The setting itself is 1 at this point, so the 0 shows that a failed lookup does not fall
    // back to the variable.
    EXPECT_EQ(GetSavedBoolConfigOption(u"MouseThread"), 0);
    EXPECT_TRUE(IsBoolConfigOption(u"MouseThread$"));
    EXPECT_EQ(GetSavedBoolConfigOption(u"MouseThread$"), 1);
    EXPECT_TRUE(IsBoolConfigOption(u"Sou"));          // the first name beginning with it
    EXPECT_EQ(GetSavedBoolConfigOption(u"Sou"), 1);
    EXPECT_FALSE(IsBoolConfigOption(u"sound"));       // case matters
    EXPECT_FALSE(IsBoolConfigOption(u"Sound8Bit"));   // deferred only with "$"
    EXPECT_TRUE(IsBoolConfigOption(u"Sound8Bit$"));
    // The default and the start value are separate: this option starts at 1, but a reset to
    // defaults would give 0.
    EXPECT_EQ(GetDefaultBoolConfigOption(u"AssumePlayAsGhost"), 0);
    EXPECT_EQ(GetSavedBoolConfigOption(u"AssumePlayAsGhost"), 1);
    EXPECT_EQ(GetDefaultBoolConfigOption(u"PageFlip$"), 1);
    EXPECT_TRUE(IsColorConfigOption(u"%SpeechHue"));
    EXPECT_TRUE(IsColorConfigOption(u"HighlightColorFriend"));
    EXPECT_FALSE(IsColorConfigOption(u"ProfileColor1"));
    // Unknown names read as 0 or as an empty text, which a known option can also hold. Only the
    // Is... functions tell the two apart.
    EXPECT_EQ(GetSavedIntConfigOption(u"Nothing"), 0);
    EXPECT_EQ(GetSavedFontConfigOption(u"ChatFont"), 2);
    EXPECT_EQ(GetDefaultIntConfigOption(u"CircleTransRadius"), 64);
    EXPECT_EQ(GetSavedRadioConfigOption(u"Language"), u"English");
    EXPECT_EQ(GetSavedRadioConfigOption(u"Nothing"), u"");
    // Shortened names work for defaults as well; this one finds GamePlayWindowSize.
    EXPECT_EQ(GetDefaultRadioConfigOption(u"GamePlay"), u"640x480");
    // Setters of unknown names change nothing.
    SetSavedBoolConfigOption(u"Nothing", 0);
    SetSavedIntConfigOption(u"Nothing", 5);
    SetSavedRadioConfigOption(u"Nothing", u"x");
    EXPECT_EQ(ConfigOptionLines(true), kStartLineSet);
}

// A deferred setter stores a pending value and leaves the variable alone. The restart flag goes up
// only if the new value differs from the saved one, which is the pending value once there is one.
TEST_F(Options, DeferredOptionsNeedARestart) {
    SetSavedBoolConfigOption(u"UnicodeSpeech$", 0); // its current value
    EXPECT_EQ(ConfigRestartNeeded, 0);
    SetSavedBoolConfigOption(u"UnicodeSpeech$", 1);
    EXPECT_EQ(ConfigRestartNeeded, 1);
    EXPECT_EQ(GetSavedBoolConfigOption(u"UnicodeSpeech$"), 1);
    EXPECT_EQ(UnicodeSpeech, 0);
    // The writer uses the pending value, so the next start reads the new setting.
    EXPECT_TRUE(hasLine(ConfigOptionLines(true), "UnicodeSpeech=on"));
    ConfigRestartNeeded = 0;
    SetSavedBoolConfigOption(u"UnicodeSpeech$", 1); // the pending value counts
    EXPECT_EQ(ConfigRestartNeeded, 0);
    // 0 is what the running game uses, yet the flag rises again because the comparison is with the
    // pending 1.
    SetSavedBoolConfigOption(u"UnicodeSpeech$", 0);
    EXPECT_EQ(ConfigRestartNeeded, 1);
    // Off is the default here, so the line disappears instead of changing to "off".
    EXPECT_FALSE(hasLine(ConfigOptionLines(true), "UnicodeSpeech=on"));
}

// The game window may not be larger than the full-screen mode. Choosing 800x600 while the mode is
// 640x480 therefore raises the mode too and reports it. The variable changes at once although the
// restart flag is raised, unlike with the "$" options.
TEST_F(Options, GamePlayWindowSizeRaisesFullScreenMode) {
    std::vector<std::string> warnings;
    {
        kvtest::ReportLog log;
        SetSavedRadioConfigOption(u"GamePlayWindowSize", u"800x600");
        // Copied out because the log ends with this block.
        warnings = log.texts();
    }
    EXPECT_STREQ(GamePlayWindowSize, "800x600");
    EXPECT_STREQ(FullScreenRes, "800x600");
    EXPECT_EQ(ConfigRestartNeeded, 1);
    bool warned = false;
    for (auto& w : warnings)
        warned = warned || w == "SetSavedRadioConfigOption: cannot set 'GamePlayWindowSize' to '800x600' unless "
                                "'FullScreenRes' is at least '800x600'. Setting 'FullScreenRes=800x600'\n";
    EXPECT_TRUE(warned);
    ConfigRestartNeeded = 0;
    SetSavedRadioConfigOption(u"GamePlayWindowSize", u"800X600"); // the same, ignoring case
    EXPECT_EQ(ConfigRestartNeeded, 0);
}

// Names with "%" reach values outside the plain tables. A hue is stored twice, as the current one
// and in the entry of the character that DefaultChar selects, here entry 3.
TEST_F(Options, SpecialColourNames) {
    DefaultChar = 3;
    SetSavedColorConfigOption(u"%SpeechHue", 1201);
    SetSavedColorConfigOption(u"%EmoteHue", 33);
    EXPECT_EQ(CApp::speechHue, 1201);
    EXPECT_EQ(SpeechHue[3], 1201);
    EXPECT_EQ(CApp::emoteHue, 33);
    EXPECT_EQ(EmoteHue[3], 33);
    EXPECT_EQ(GetSavedColorConfigOption(u"%SpeechHue"), 1201);
    // The default is held to a range of 1 to 1000 and asked for 20 times, rather than compared
    // with one fixed number.
    for (int i = 0; i < 20; ++i) {
        int32_t hue = GetDefaultColorConfigOption(u"%EmoteHue");
        EXPECT_TRUE(hue >= 1 && hue <= 1000) << hue;
    }
    SetSavedColorConfigOption(u"%PartyMessageColor", 77);
    // Both spellings reach the same variable but have different defaults: 0 with "%" and 144
    // without.
    EXPECT_EQ(PartyMessageColor, 77);
    EXPECT_EQ(GetSavedColorConfigOption(u"%PartyMessageColor"), 77);
    EXPECT_EQ(GetDefaultColorConfigOption(u"%PartyMessageColor"), 0);
    EXPECT_EQ(GetDefaultColorConfigOption(u"PartyMessageColor"), 144);
}

// With the lock set, the password, its remember option and the count of tries all leave the file,
// and the writer omits its own RememberAcctPW line. The password key is matched without regard to
// case, unlike registry names.
TEST_F(Options, ForgetPasswordFlagDropsPasswordLines) {
    install.write("kv.cfg", "AcctPassword=abc\r\nacctpassword=abc\r\nRememberAcctPW=yes\r\nNumPassTries=2\r\nAcctID=x\r\n");
    passwordSavingLocked = 1;
    SaveConfigOptionsOldWay();
    EXPECT_EQ(install.read("kv.cfg"), "AcctID=x\r\n" + without(kStartLineSet, "RememberAcctPW=off\r\n"));
    // With the lock off, the password counts as an ordinary unmanaged line and is kept.
    passwordSavingLocked = 0;
    install.write("kv.cfg", "AcctPassword=abc\r\n");
    SaveConfigOptionsOldWay();
    EXPECT_EQ(install.read("kv.cfg"), std::string("AcctPassword=abc\r\n") + kStartLineSet);
}

// SaveConfigOptions updates the main kv.cfg and then the character's copy, whose folder is built
// from account, server and player name. The copy is refreshed if the file is there but never
// created.
TEST_F(Options, CharacterCopyIsSavedOnlyWhenItExists) {
    // (A short key such as "A" begins registry names and would count as managed.)
    install.write("kv.cfg", "Xyz=1\r\n");
    std::strcpy(AcctID, "acct");
    std::strcpy(ServerName, "Shard");
    std::strcpy(PlayerName, "Bob");
    SaveConfigOptions();
    EXPECT_FALSE(install.exists("Desktop/acct/Shard/Bob/kv.cfg"));
    EXPECT_EQ(install.read("kv.cfg"), std::string("Xyz=1\r\n") + kStartLineSet);

    // The password lines must go from the copy even though the lock is off, and the old Sound=off
    // gives way to the current setting.
    install.write("Desktop/acct/Shard/Bob/kv.cfg", "Yz=2\nAcctPassword=abc\nRememberAcctPW=on\nNumPassTries=1\nSound=off\n");
    SaveConfigOptions();
    EXPECT_EQ(install.read("Desktop/acct/Shard/Bob/kv.cfg"),
              "Yz=2\r\n" + without(kStartLineSet, "RememberAcctPW=off\r\n"));
    // Saving the copy also writes the character data next to it.
    EXPECT_EQ(install.read("Desktop/acct/Shard/Bob/chardata.mul").size(), 20u);
}

// The key runs to "=" or a space, leading spaces are skipped, and the line is managed if the key
// begins a registry name. Deferred names count without their "$" here. Empty text would begin
// every name, so blank lines have to be refused separately. The separator must match exactly: one
// dash fewer makes it a plain comment.
TEST(OptionLines, ManagedLines) {
    struct Case {
        const char* line;
        bool managed;
    } cases[] = {
        {";------------------------------", true},
        {";-----------------------------", false},
        {"Sound=on", true},
        {"Sou=1", true},
        {"  Music on", true},
        {"sound=on", false}, // the registry's names match with case
        {"Mouse=slow", true},
        {"UnicodeSpeech=on", true},
        {"Use565=on", true},
        {"use565=on", false},
        {"%SpeechHue=5", true},
        {"ChatColorText=#ffffff", true},
        {"SoundVol=3", true},
        {"BarkFontNumber=1", true},
        {"Language=Deutsch", true},
        {"LastServerID=3", false},
        {"A=1", true},       // begins AllowPathfind
        {"ProfileColor1=5", false},
        {"; comment", false},
        {"", false},
        {"   ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsManagedConfigLine(c.line), c.managed) << c.line;
}

// Forbidden characters split the name into pieces, and each piece is followed by "_": "a..b" gives
// "a_b_" and "../../etc" gives "etc_". A name of dots alone has no pieces and ends up empty, so
// callers must expect that. Without a forbidden character only a space at the end is replaced. The
// result is cut to 29 characters.
TEST(OptionFileNames, MakeValidFileName) {
    struct Case {
        const char* name;
        const char* valid;
    } cases[] = {
        {"Bob", "Bob"},
        {"Bob ", "Bob_"},
        {" Bob", " Bob"},
        {"a.b", "a_b_"},
        {"a..b", "a_b_"},
        {"..", ""},
        {".", ""},
        {"../../etc", "etc_"},
        {"a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j_"},
        {"x. ", "x_ _"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz012"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The name is changed in place, so the literal is copied first; 64 bytes leave room for
        // the longest case, 36 characters and the terminator.
        char buf[64];
        std::strcpy(buf, c.name);
        MakeValidFileName(buf);
        EXPECT_STREQ(buf, c.valid) << c.name;
    }
}

} // namespace
