// The player's macros: a key with Ctrl, Alt and Shift bound to up to ten actions. The
// key-name file (keynames.txt, line i naming scan code i) and the character's macros.txt
// are read at each login and written with the desktop; the window procedure starts a macro
// by its key and the application's world tick steps it, one action a tick.
//
// The list and the executor live here; what the actions do to the world, the windows and
// the connection is the composition root's (macroHooks.executeAction), and so are the
// character's file paths (macroHooks.readMacroFile / writeMacroFile).
#pragma once
#include "core/HookTable.h"
#include <cstdint>
#include <string>

namespace CApp {

constexpr int32_t MACRO_MAX_ACTIONS = 10;
constexpr int32_t MACRO_TEXT_MAX = 127;   // characters of a speech or Delay text
constexpr int32_t MACRO_KEY_NAME_MAX = 19; // characters of the keyboard's own key names
constexpr int32_t MACRO_ACTION_NAMES = 37; // names of codes 0..36
constexpr int32_t MACRO_LAST_CODE = 36;
constexpr int32_t MACRO_WINDOW_NAMES = 12;
constexpr int32_t MACRO_DIRECTION_NAMES = 8;
constexpr int32_t MACRO_ARM_WAIT_TICKS = 22;
constexpr int32_t MACRO_TARGET_WAIT_TICKS = 100;
constexpr int32_t MACRO_MAX_FAILURES = 10;
constexpr int32_t MACRO_SPELLS = 64;

enum MacroCode : int32_t {
    MACRO_NULL = 0, MACRO_SAY, MACRO_EMOTE, MACRO_WHISPER, MACRO_YELL, MACRO_WALK, MACRO_WARPEACE, MACRO_PASTE,
    MACRO_OPEN, MACRO_CLOSE, MACRO_MINIMIZE, MACRO_MAXIMIZE, MACRO_OPENDOOR, MACRO_USESKILL, MACRO_LASTSKILL,
    MACRO_CASTSPELL, MACRO_LASTSPELL, MACRO_LASTOBJECT, MACRO_BOW, MACRO_SALUTE, MACRO_QUITGAME, MACRO_ALLNAMES,
    MACRO_LASTTARGET, MACRO_TARGETSELF, MACRO_ARMDISARM, MACRO_WAITFORTARG, MACRO_TARGETNEXT, MACRO_ATTACKLAST,
    MACRO_DELAY, MACRO_CIRCLETRANS, MACRO_COMMAND, MACRO_CLOSEGUMPS, MACRO_ALWAYSRUN, MACRO_SAVEDESKTOP,
    MACRO_KILLGUMPOPEN, MACRO_WRESDISARM, MACRO_WRESSTUN,
};

// The windows of Open, Close, Minimize and Maximize, by argument.
enum MacroWindow : int32_t {
    MACRO_WIN_CONFIGURATION = 0, MACRO_WIN_PAPERDOLL, MACRO_WIN_STATUS, MACRO_WIN_JOURNAL, MACRO_WIN_SKILLS,
    MACRO_WIN_SPELLBOOK, MACRO_WIN_CHAT, MACRO_WIN_BACKPACK, MACRO_WIN_OVERVIEW, MACRO_WIN_MAIL,
    MACRO_WIN_PARTYMANIFEST, MACRO_WIN_PARTYCHAT,
};

// One action: its code, its argument (direction, window, skill number, spell index or hand:
// 1 left, 2 right) and its text (speech and Delay, at most MACRO_TEXT_MAX characters).
struct MacroAction {
    int32_t code = MACRO_NULL;
    int32_t argument = 0;
    std::string text;
    int32_t reserved[2] = {0, 0};
};

// One macro of the list (file order).
struct Macro {
    int32_t virtualKey = 0; // from the scan code
    int32_t keyData = 0;    // the scan code << 16, as a key message's lParam carries it
    int32_t ctrl = 0, alt = 0, shift = 0;
    int32_t actionCount = 0;
    MacroAction actions[MACRO_MAX_ACTIONS];
    Macro* next = nullptr;

    // The scan code of the key (keyData's bits 16-23).
    int32_t ScanCode() const { return (keyData >> 16) & 0xFF; }
};

// The executor's list (owned here).
extern Macro* macroList;

// --- names ---
// The action names, NULL, Say, ... WresStun, for 0..36; null outside.
const char* MacroActionName(int32_t code);
// "Configuration" .. "PartyChat" for 0..11; "NW" .. "W" for 0..7; null outside.
const char* MacroWindowName(int32_t index);
const char* MacroDirectionName(int32_t index);
// Whether an action takes a text in the file (Say, Emote, Whisper, Yell, Delay).
bool MacroActionHasText(int32_t code);

// --- the key-name table (keynames.txt) ---
// Takes the file's text: line i names scan code i (KEY_SCAN_COUNT lines; missing lines give
// empty names). An empty text leaves no table.
void SetKeyNames(const std::string& text);
void ClearKeyNames();
bool HaveKeyNames();
// The scan code of a name (exact match in the loaded table), or -1.
int32_t FindKeyName(const char* name);
// The name written and shown for a scan code: the loaded table's, else the keyboard's own
// (empty when neither names it).
std::string KeyNameOf(int32_t scan);
// Reads keynames.txt through the file search paths (no file: no table).
void LoadKeyNames();

// --- one action as a line, and the whole file ---
// The line of an action, without a line end ("Say hello", "Walk NE", "Bow ").
void FormatMacroAction(const MacroAction& action, std::string& line);
// Reads an action line; unknown names give code 0, unknown arguments 0.
void ParseMacroAction(const char* line, MacroAction* action);
// Parses a macro file's text with the loaded key-name table into a new list (null when it
// holds no macro). Headers that name no key of the table are skipped with their actions.
Macro* ParseMacroText(const std::string& text);
// The file text of a list (CR LF line ends).
std::string FormatMacroText(const Macro* list);

// --- the list ---
// Frees a list and its texts.
void FreeMacroList(Macro* list);
// A deep copy of a list (the options window edits a copy).
Macro* CopyMacroList(const Macro* list);
// The list takes `list` (owning it) and frees the old one; a running macro stops.
void ReplaceMacros(Macro* list);
// The number of macros of the executor's list.
int32_t MacroCount();

// Reads keynames.txt and the character's macro file (at each login).
void LoadMacros();
// Writes the character's macro file; without a key-name table nothing is written (a file
// written then would lose every macro), and that is logged.
void SaveMacros();
// Frees the executor's list and the key-name table (at exit).
void FreeMacros();

// --- the executor ---
// Starts macro `index` of the list; while a macro runs, ends its wait (Delay or
// WaitForTarg) instead. An index outside the list does nothing.
void StartMacro(int32_t index);
// One macro step, every world tick.
void UpdateMacros();
// Performs one action of a macro: 1 done, 0 not possible now (tried again next tick).
int32_t ExecuteMacroAction(Macro* macro, int32_t index);
// Stops the running macro (its waits end).
void StopMacro();

// The executor's state, for the actions and for tests.
struct MacroRunState {
    Macro* running = nullptr;
    int32_t index = 0;
    bool isRunning = false;
    bool delayWaiting = false;
    int32_t delayCounter = 0;
    int32_t delayLength = 0;
    int32_t targetWait = 0;
    int32_t failures = 0;
    // World ticks left of the arm/disarm wait (22 after each attempt).
    int32_t armWait = 0;
};
extern MacroRunState macroRun;

} // namespace CApp

// What the macros ask of the layers above: every entry is a safe do-nothing until the
// composition root fills it.
struct MacroHooks {
    // Performs an action other than the executor's own (NULL, Delay, WaitForTarg, Command):
    // 1 done, 0 not possible now.
    int32_t (*executeAction)(CApp::Macro* macro, int32_t index) = [](CApp::Macro*, int32_t) {
        HookNotWired("MacroHooks::executeAction");
        return 1;
    };
    // True while a target cursor is shown (ends a WaitForTarg).
    bool (*targetCursorShown)() = [] {
        HookNotWired("MacroHooks::targetCursorShown");
        return false;
    };
    // The character's macros.txt: its text (false when no file could be read) and its
    // writing (false when nothing could be written).
    bool (*readMacroFile)(std::string& bytes) = [](std::string&) {
        HookNotWired("MacroHooks::readMacroFile");
        return false;
    };
    bool (*writeMacroFile)(const std::string& bytes) = [](const std::string&) {
        HookNotWired("MacroHooks::writeMacroFile");
        return false;
    };
    // A spell's full name ("Clumsy (Uus Jux)") by index 0..MACRO_SPELLS - 1; null outside.
    const char* (*spellName)(int32_t index) = [](int32_t) -> const char* {
        HookNotWired("MacroHooks::spellName");
        return nullptr;
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("executeAction", &MacroHooks::executeAction);
        visit("targetCursorShown", &MacroHooks::targetCursorShown);
        visit("readMacroFile", &MacroHooks::readMacroFile);
        visit("writeMacroFile", &MacroHooks::writeMacroFile);
        visit("spellName", &MacroHooks::spellName);
    }
};
static_assert(HookTableListsEveryEntry<MacroHooks>());
extern MacroHooks macroHooks;
