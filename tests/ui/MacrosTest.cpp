// Keyboard macros: the key names of keynames.txt, macros.txt read and written, and the
// executor's timeline (one action a world tick, Delay, WaitForTarg, failures, a list
// replaced under a running macro).
#include "platform/Window.h"
#include "support/HookScope.h"
#include "support/ReportLog.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DesktopFiles.h"
#include "ui/Macros.h"
#include "ui/SkillNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace CApp;
using namespace plat;

// Checks keyboard macros from key names and macro text through to the executor that runs them one
// step a tick. The file tests first load a key-name table, spell names and skills, because parsing
// looks names up in them. The run tests build macros by hand, put a recorder in place of the
// action hook and call UpdateMacros themselves, so every step has a known tick. A list that a test
// keeps from ParseMacroText is freed by that test, while a list given to ReplaceMacros becomes the
// global one and is released in TearDown.
std::string keyNamesText() { return kvtest::configText(kvtest::keyNameLines()); }

// TearDown empties the skill table and the global list but leaves the key names loaded. SetUp
// loads them anew each time, so a test may change or clear them.
class MacroFiles : public ::testing::Test {
protected:
    void SetUp() override {
        SetKeyNames(keyNamesText());
        // The names carry extra words in parentheses, while macro text uses the part before them:
        // "CastSpell Create Food" has to give index 1. Null marks an index outside the list.
        macroHooks.spellName = [](int32_t i) -> const char* {
            static const char* const names[] = {"Clumsy (Uus Jux)", "Create Food (In Mani Ylem)"};
            return i >= 0 && i < 2 ? names[i] : nullptr;
        };
        // The position in this array is the argument a UseSkill action gets, so "Animal Lore"
        // reads as 1.
        const char* skills[] = {"Alchemy", "Animal Lore", "Begging"};
        for (int32_t i = 0; i < 3; ++i)
            Skills::SetName(i, 1, reinterpret_cast<const uint8_t*>(skills[i]), std::strlen(skills[i]));
        Skills::SetCount(3);
    }
    void TearDown() override {
        FreeMacros();
        Skills::SetCount(0);
    }
    kvtest::HookScope<MacroHooks> hooks{macroHooks};
};

// Goes around the circle from virtual key to scan code and back. A macro is stored by the name of
// its scan code, so a key whose code led back to another key would bind the wrong one.
TEST(MacroKeys, EveryKeyOfTheKeyboardIsNamedAndItsScanCodeGivesItsVirtualKeyBack) {
    std::vector<uint32_t> keys = {VK_ESCAPE, VK_TAB, VK_SPACE, VK_RETURN, VK_BACK, VK_CAPITAL, VK_OEM_1, VK_OEM_2,
                                  VK_OEM_3, VK_OEM_4, VK_OEM_5, VK_OEM_6, VK_OEM_7, VK_OEM_COMMA, VK_OEM_PERIOD,
                                  VK_OEM_MINUS, VK_OEM_PLUS, VK_SHIFT, VK_CONTROL, VK_MENU, VK_SCROLL, VK_MULTIPLY,
                                  VK_SUBTRACT, VK_ADD, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_UP, VK_DOWN, VK_LEFT,
                                  VK_RIGHT, VK_INSERT, VK_DELETE};
    for (uint32_t c = 'A'; c <= 'Z'; ++c) keys.push_back(c);
    for (uint32_t c = '0'; c <= '9'; ++c) keys.push_back(c);
    for (uint32_t f = VK_F1; f <= VK_F12; ++f) keys.push_back(f);
    std::set<std::string> names;
    for (uint32_t vk : keys) {
        // A key message holds the scan code in bits 16 to 23 of its lParam. The mask drops the
        // flag bits above them, among them the extended-key bit.
        const uint32_t scan = uint32_t(plat::keyLParam(vk, false, false, false) >> 16) & 0xFF;
        ASSERT_LT(scan, plat::KEY_SCAN_COUNT) << vk;
        EXPECT_EQ(plat::scanToVirtualKey(scan), vk) << "vk " << vk << " scan " << scan;
        const std::string name = plat::scanKeyName(scan);
        EXPECT_FALSE(name.empty()) << vk;
        EXPECT_LE(name.size(), size_t(MACRO_KEY_NAME_MAX));
        names.insert(name);
    }
    // 34 listed keys, 26 letters, 10 digits and 12 function keys make 82. A shared name would
    // shrink the set, and a macro saved under it could come back on the other key.
    EXPECT_EQ(names.size(), keys.size()); // no two keys share a name
    // The keypad shares its scan codes with the movement keys: one name, one binding.
    EXPECT_STREQ(plat::scanKeyName(0x48), "Num 8");
    EXPECT_EQ(plat::scanToVirtualKey(0x48), uint32_t(VK_UP));
    EXPECT_EQ(kvtest::keyNameLines().size(), size_t(89));
}

// The three flags are the end of the line and whatever precedes them is the name, so names may
// hold blanks and digits: "Num 1 0 0 1" is the key "Num 1" with the flags 0 0 1. Two flags, an
// empty name or a name missing from the table reject the header.
TEST_F(MacroFiles, HeaderLinesNeedANameAndThreeBlankLedFlags) {
    struct Case {
        const char* header;
        bool read;
        int32_t scan, ctrl, alt, shift;
    } cases[] = {
        {"F1 1 0 0", true, 0x3B, 1, 0, 0},
        {"Num 1 0 0 1", true, 0x4F, 0, 0, 1},
        {"Right Shift 0 1 0", true, 0x36, 0, 1, 0},
        {"F1 0 0", false, 0, 0, 0, 0},
        {"0 0", false, 0, 0, 0, 0},
        {" 0 0 0", false, 0, 0, 0, 0},
        {"Nokey 0 0 0", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The macro of the header, then one that always reads: a bad header skips its own
        // actions and nothing more.
        Macro* list = ParseMacroText(std::string(c.header) + "\r\nSay one\r\n########\r\nA 0 0 0\r\nBow \r\n########\r\n");
        ASSERT_NE(list, nullptr) << c.header;
        if (c.read) {
            EXPECT_EQ(list->ScanCode(), c.scan) << c.header;
            EXPECT_EQ(list->virtualKey, int32_t(plat::scanToVirtualKey(uint32_t(c.scan)))) << c.header;
            // The scan code sits where a key message carries it: 0x3B for F1 becomes 0x3B0000.
            EXPECT_EQ(list->keyData, c.scan << 16);
            EXPECT_EQ(std::vector<int32_t>({list->ctrl, list->alt, list->shift}), std::vector<int32_t>({c.ctrl, c.alt, c.shift}))
                << c.header;
            EXPECT_EQ(list->actions[0].text, "one");
            ASSERT_NE(list->next, nullptr);
            EXPECT_EQ(list->next->actions[0].code, MACRO_BOW);
        } else {
            // 0x1E is the key A of the second macro. Finding it at the head of the list shows that
            // the rejected macro left no empty entry behind.
            EXPECT_EQ(list->ScanCode(), 0x1E) << c.header; // only "A" was read
            EXPECT_EQ(list->actions[0].code, MACRO_BOW) << c.header;
            EXPECT_EQ(list->next, nullptr);
        }
        FreeMacroList(list);
    }
}

// A run of blanks inside a text shrinks to one, action names are case-sensitive and an unknown one
// gives MACRO_NULL. The number of a Delay is kept as text, with argument 0. For Arm/Disarm the
// hand may be in any case, and a missing word counts as the right hand, 2.
TEST_F(MacroFiles, ActionLinesTakeTheirArguments) {
    struct Case {
        const char* line;
        int32_t code, argument;
        std::string text;
    } cases[] = {
        {"Say hello   there", MACRO_SAY, 0, "hello there"},
        {"Yell", MACRO_YELL, 0, ""},
        {"Delay 5", MACRO_DELAY, 0, "5"},
        {"Walk NE", MACRO_WALK, 2, ""},
        {"Walk Up", MACRO_WALK, 0, ""},
        {"Open Journal", MACRO_OPEN, 3, ""},
        {"Minimize Backpack", MACRO_MINIMIZE, 7, ""},
        {"UseSkill Animal Lore", MACRO_USESKILL, 1, ""},
        {"CastSpell Create Food", MACRO_CASTSPELL, 1, ""},
        {"CastSpell Clumsy", MACRO_CASTSPELL, 0, ""},
        {"Arm/Disarm lefthand", MACRO_ARMDISARM, 1, ""},
        {"Arm/Disarm RightHand", MACRO_ARMDISARM, 2, ""},
        {"Arm/Disarm", MACRO_ARMDISARM, 2, ""},
        {"Jump high", MACRO_NULL, 0, ""},
        {"say hello", MACRO_NULL, 0, ""},
        {"WresStun ", MACRO_WRESSTUN, 0, ""},
    };
    for (const Case& c : cases) {
        MacroAction a;
        ParseMacroAction(c.line, &a);
        EXPECT_EQ(a.code, c.code) << c.line;
        EXPECT_EQ(a.argument, c.argument) << c.line;
        EXPECT_EQ(a.text, c.text) << c.line;
    }
    MacroAction longSay;
    ParseMacroAction(("Say " + std::string(200, 'x')).c_str(), &longSay);
    EXPECT_EQ(longSay.text, std::string(size_t(MACRO_TEXT_MAX), 'x'));
    // Cut on the blank between two words: the blank goes too, so the line reads back alike.
    MacroAction cutOnBlank;
    ParseMacroAction(("Say " + std::string(size_t(MACRO_TEXT_MAX) - 1, 'x') + " yy").c_str(), &cutOnBlank);
    // The limit falls right after the blank. Keeping that blank would leave a text with a trailing
    // one, so the result is one character shorter than the maximum.
    EXPECT_EQ(cutOnBlank.text, std::string(size_t(MACRO_TEXT_MAX) - 1, 'x'));
}

TEST_F(MacroFiles, EveryActionNameReadsBackAsItsCode) {
    for (int32_t code = 1; code <= MACRO_LAST_CODE; ++code) {
        MacroAction a;
        a.code = code;
        // Arm/Disarm reads back as 1 or 2, so an argument of 0 could not survive the trip through
        // text.
        a.argument = code == MACRO_ARMDISARM ? 1 : 0;
        std::string line;
        FormatMacroAction(a, line);
        MacroAction back;
        ParseMacroAction(line.c_str(), &back);
        EXPECT_EQ(back.code, code) << line;
        EXPECT_EQ(back.argument, a.argument) << line;
    }
}

// The sample is already in the form the writer uses: CRLF line ends, a blank after an action
// without an argument, and names in their exact case. Any change to these would alter files that
// were merely loaded and saved.
TEST_F(MacroFiles, AFileReadAndWrittenAgainKeepsItsBytes) {
    const std::string file = "F5 0 0 0\r\nSay hello\r\nDelay 5\r\nWalk NE\r\nOpen Journal\r\nUseSkill Animal Lore\r\n"
                             "CastSpell Clumsy\r\nArm/Disarm LeftHand\r\nBow \r\n########\r\n"
                             "Num 8 1 1 1\r\nWar/Peace \r\n########\r\n";
    Macro* list = ParseMacroText(file);
    EXPECT_EQ(FormatMacroText(list), file);
    FreeMacroList(list);
    // LF-only line ends and blank lines read the same.
    Macro* lf = ParseMacroText("\nF5 0 0 0\n\nSay hello\n########\n");
    ASSERT_NE(lf, nullptr);
    // The blank line between the header and Say must not be counted as an action.
    EXPECT_EQ(lf->actionCount, 1);
    FreeMacroList(lf);
}

// Actions 10 and 11 are dropped, but the reader still has to run on to the closing line. Otherwise
// the leftover Say lines would be taken for the header of the next macro.
TEST_F(MacroFiles, AMacroKeepsItsFirstTenActions) {
    std::string file = "F2 0 0 0\r\n";
    for (int i = 0; i < 12; ++i) file += "Say " + std::to_string(i) + "\r\n";
    file += "########\r\nF3 0 0 0\r\nBow \r\n########\r\n";
    Macro* list = ParseMacroText(file);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->actionCount, MACRO_MAX_ACTIONS);
    EXPECT_EQ(list->actions[9].text, "9");
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->actions[0].code, MACRO_BOW);
    FreeMacroList(list);
}

TEST_F(MacroFiles, TheLoadedKeyNamesComeFirstSoAnyInstallsFileRoundTrips) {
    std::vector<std::string> lines = kvtest::keyNameLines();
    // The line number in the key-name file is the scan code, so this renames the key with code
    // 0x3B, F1.
    lines[0x3B] = "Funktion 1";
    SetKeyNames(kvtest::configText(lines));
    Macro* list = ParseMacroText("Funktion 1 0 0 0\r\nBow \r\n########\r\n");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->virtualKey, int32_t(VK_F1));
    // Writing uses the loaded name as well. With a built-in name in its place, the file would no
    // longer match the table it was read with.
    EXPECT_EQ(FormatMacroText(list), "Funktion 1 0 0 0\r\nBow \r\n########\r\n");
    FreeMacroList(list);
}

// A name that ends at once (a zero byte first) names no key, not the first scan code the
// key-name file leaves unnamed: that macro would be written under another name and lost on
// the next reading.
TEST_F(MacroFiles, AHeaderWhoseNameIsEmptyNamesNoKey) {
    SetKeyNames("\x1e");
    EXPECT_EQ(FindKeyName(""), -1);
    // The length of 26 is given explicitly because the text starts with zero bytes, at which a
    // plain C string would end. It must be adjusted if the literal changes.
    const std::string file = std::string("\0\0 0 0 1\r\nBow \r\n########\r\n", 26) + "\x1e 0 1 0\r\n########\r\n";
    Macro* list = ParseMacroText(file);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    const std::string written = FormatMacroText(list);
    // The second macro has no actions and is still kept, written as a header and a closing line.
    EXPECT_EQ(written, "\x1e 0 1 0\r\n########\r\n");
    Macro* again = ParseMacroText(written);
    EXPECT_EQ(FormatMacroText(again), written);
    FreeMacroList(list);
    FreeMacroList(again);
}

TEST_F(MacroFiles, WithoutKeyNamesNothingIsReadAndNothingIsWritten) {
    // Static because the write hook can capture nothing, and therefore set to 0 by hand at the
    // start of the test.
    static int writes;
    writes = 0;
    macroHooks.readMacroFile = [](std::string& bytes) {
        bytes = "F5 0 0 0\r\nSay hi\r\n########\r\n";
        return true;
    };
    macroHooks.writeMacroFile = [](const std::string&) {
        ++writes;
        return true;
    };
    kvtest::ReportLog log;
    ClearKeyNames();
    ReplaceMacros(ParseMacroText("F5 0 0 0\r\nSay hi\r\n########\r\n"));
    EXPECT_EQ(macroList, nullptr); // no table, no key
    // With no table the list is empty although the stored file has a macro. Writing now would
    // replace that file with nothing, so the save must be refused and reported.
    SaveMacros();
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(log.sawPart("no key names are loaded"));
    // With a table the save writes.
    SetKeyNames(keyNamesText());
    ReplaceMacros(ParseMacroText("F5 0 0 0\r\nSay hi\r\n########\r\n"));
    SaveMacros();
    EXPECT_EQ(writes, 1);
}

// --- the executor ------------------------------------------------------------------------

struct Performed {
    // The fixture's own tick count at the moment of the call. Tests compare differences between
    // these values.
    int32_t tick;
    int32_t code;
    std::string text;
};

// The recorder, the result to return, the cursor flag and the tick count live in function-local
// statics, since the hooks can capture nothing. They outlast a test, so SetUp resets each of them.
class MacroRun : public ::testing::Test {
protected:
    void SetUp() override {
        performed().clear();
        result() = 1;
        cursor() = false;
        macroHooks.executeAction = [](Macro* m, int32_t i) {
            // Copies the code and the text, so a record stays readable after its macro has been
            // freed.
            performed().push_back({tick(), m->actions[i].code, m->actions[i].text});
            // 1 tells the executor that the action is done, 0 that it could not be done and should
            // be tried again.
            return result();
        };
        macroHooks.targetCursorShown = [] { return cursor(); };
        tick() = 0;
    }
    void TearDown() override {
        FreeMacros();
        // Clears a run that a test left unfinished, so the next test does not start in the middle
        // of a delay or with failures already counted.
        macroRun = MacroRunState{};
    }
    static std::vector<Performed>& performed() {
        static std::vector<Performed> p;
        return p;
    }
    static int32_t& result() {
        static int32_t r = 1;
        return r;
    }
    static bool& cursor() {
        static bool c = false;
        return c;
    }
    static int32_t& tick() {
        static int32_t t = 0;
        return t;
    }
    // Builds one macro on the heap, to be owned by the list it is given to. The count is not
    // checked here, so pass at most MACRO_MAX_ACTIONS actions.
    static Macro* macro(std::initializer_list<std::pair<int32_t, const char*>> actions, Macro* next = nullptr) {
        Macro* m = new Macro;
        for (auto& a : actions) {
            m->actions[m->actionCount].code = a.first;
            m->actions[m->actionCount].text = a.second;
            ++m->actionCount;
        }
        m->next = next;
        return m;
    }
    void ticks(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            // The count goes up before the update, so the first update after SetUp runs as tick 1.
            ++tick();
            UpdateMacros();
        }
    }
    kvtest::HookScope<MacroHooks> hooks{macroHooks};
};

// "one" is spoken on tick 1 and the delay begins on tick 2. It runs out five ticks later, on tick
// 7, and the next action takes a tick of its own, tick 8. The executor handles the Delay itself,
// so the recorder sees two actions and not three.
TEST_F(MacroRun, ADelayOfFiveSpeaksTheSecondTextSevenTicksAfterTheFirst) {
    ReplaceMacros(macro({{MACRO_SAY, "one"}, {MACRO_DELAY, "5"}, {MACRO_SAY, "two"}}));
    StartMacro(0);
    ticks(20);
    ASSERT_EQ(performed().size(), 2u);
    EXPECT_EQ(performed()[0].text, "one");
    EXPECT_EQ(performed()[1].text, "two");
    EXPECT_EQ(performed()[1].tick - performed()[0].tick, 7);
    EXPECT_FALSE(macroRun.isRunning);
}

TEST_F(MacroRun, AKeyPressedInADelayEndsTheDelayAndStartsNothing) {
    ReplaceMacros(macro({{MACRO_DELAY, "50"}, {MACRO_SAY, "after"}}, macro({{MACRO_SAY, "other"}})));
    StartMacro(0);
    ticks(3);
    EXPECT_TRUE(macroRun.delayWaiting);
    // Asks for the other macro while the first one waits. The request is used up by ending the
    // delay, so "after" comes on the very next tick and "other" is not spoken.
    StartMacro(1);
    ticks(1);
    ASSERT_EQ(performed().size(), 1u);
    EXPECT_EQ(performed()[0].text, "after");
    ticks(5);
    EXPECT_EQ(performed().size(), 1u);
}

// One attempt is made each tick. The first failure and ten more make 11 attempts, so the macro
// still runs after tick 10 and is given up on tick 11, without reaching its second action.
TEST_F(MacroRun, AnActionThatCannotBeDoneIsRetriedAndTheMacroGivenUpAfterTenMoreFailures) {
    ReplaceMacros(macro({{MACRO_LASTTARGET, ""}, {MACRO_SAY, "never"}}));
    result() = 0;
    StartMacro(0);
    ticks(10);
    EXPECT_TRUE(macroRun.isRunning);
    ticks(1);
    EXPECT_FALSE(macroRun.isRunning);
    // The count must be back at 0, or the next macro would be given up too early.
    EXPECT_EQ(macroRun.failures, 0);
    EXPECT_EQ(performed().size(), 11u);
    ticks(5);
    EXPECT_EQ(performed().size(), 11u);
}

TEST_F(MacroRun, WaitForTargEndsWithATargetCursorOrAfterAHundredTicks) {
    for (bool cursorShown : {false, true}) {
        performed().clear();
        cursor() = false;
        ReplaceMacros(macro({{MACRO_WAITFORTARG, ""}, {MACRO_SAY, "go"}}));
        StartMacro(0);
        // This tick begins the wait, and the numbers below are counted from it.
        ticks(1);
        const int32_t started = tick();
        if (cursorShown) {
            ticks(10);
            cursor() = true;
            ticks(2);
            ASSERT_EQ(performed().size(), 1u);
            // The cursor appears after 10 ticks. Tick 11 notices it and ends the wait, and tick 12
            // performs the next action.
            EXPECT_EQ(performed()[0].tick, started + 12);
        } else {
            ticks(100);
            EXPECT_TRUE(performed().empty());
            ticks(1);
            ASSERT_EQ(performed().size(), 1u);
            // Without a cursor the wait runs out on tick 100, and the next action again takes a
            // tick of its own.
            EXPECT_EQ(performed()[0].tick, started + 101);
        }
    }
}

TEST_F(MacroRun, ReplacingTheListUnderARunningMacroStopsIt) {
    ReplaceMacros(macro({{MACRO_DELAY, "3"}, {MACRO_SAY, "old"}}));
    StartMacro(0);
    // Two ticks bring the macro into its delay, so the list is replaced while the executor is
    // still waiting on it.
    ticks(2);
    ReplaceMacros(macro({{MACRO_SAY, "new"}}));
    EXPECT_FALSE(macroRun.isRunning);
    ticks(10); // reads nothing of the freed list
    EXPECT_TRUE(performed().empty());
    // An action that replaces the list while it runs (Apply of the options window).
    macroHooks.executeAction = [](Macro*, int32_t) {
        // Frees the running macro from inside its own action. When the hook returns 1, the
        // executor must notice that the run was stopped and not step on in the old macro.
        ReplaceMacros(macro({{MACRO_SAY, "x"}}));
        return 1;
    };
    StartMacro(0);
    ticks(3);
    EXPECT_FALSE(macroRun.isRunning);
}

TEST_F(MacroRun, AStartPastTheListDoesNothing) {
    ReplaceMacros(macro({{MACRO_SAY, "a"}}));
    // The list holds one macro, so 1 is just past the end, 7 is far past it and -1 lies before it.
    for (int32_t index : {1, 7, -1}) {
        StartMacro(index);
        EXPECT_FALSE(macroRun.isRunning) << index;
    }
    // A valid start still works after the refused ones, which shows that they left no state
    // behind.
    StartMacro(0);
    ticks(1);
    EXPECT_EQ(performed().size(), 1u);
}

} // namespace
