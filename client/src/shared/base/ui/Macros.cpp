/*
 * Turns the text of keynames.txt and of a character's macro file into a linked list of macros,
 * writes the list back as text, and runs one macro a step at a time. A header line is accepted
 * when its key name is found in the key-name table, so the table has to be set before macro text
 * is parsed. The list head and the run state are shared by the loading and running code; the run
 * state points into the list without owning it. UpdateMacros drives the executor, which handles
 * the waits itself and passes other actions to the hooks.
 */
#include "ui/Macros.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/TextUtil.h"
#include "platform/Window.h"
#include "ui/SkillNames.h"

KV_HOOK_TABLE(MacroHooks, macroHooks)

namespace CApp {

Macro* macroList = nullptr;
MacroRunState macroRun;

namespace {

// The index is the action code and the text is the word written to the file, so moving or renaming
// an entry changes how saved files read. ParseMacroAction compares one blank-separated word, so a
// name with a blank in it would not be read back.
const char* const kActionNames[MACRO_ACTION_NAMES] = {
    "NUL\x4c",    "Say",        "Emote",      "Whisper",    "Yell",        "Walk",        "War/Peace",  "Paste",
    "Open",       "Close",      "Minimize",   "Maximize",   "OpenDoor",    "UseSkill",    "LastSkill",  "CastSpell",
    "LastSpell",  "LastObject", "Bow",        "Salute",     "QuitGame",    "AllNames",    "LastTarget", "TargetSelf",
    "Arm/Disarm", "WaitForTarg", "TargetNext", "AttackLast", "Delay",      "CircleTrans", "Command",    "CloseGumps",
    "AlwaysRun",  "SaveDesktop", "KillGumpOpen", "WresDisarm", "WresStun",
};
// Matched against the single word after the action name, so these names must hold no blank either.
// The index is the action's argument.
const char* const kWindowNames[MACRO_WINDOW_NAMES] = {
    "Configuration", "Paperdoll", "Status", "Journal", "Skills",        "Spellbook",
    "Chat",          "Backpack",  "Overview", "Mail",  "PartyManifest", "PartyChat",
};
const char* const kDirectionNames[MACRO_DIRECTION_NAMES] = {"NW", "N", "NE", "E", "SE", "S", "SW", "W"};

// The loaded keynames.txt: KEY_SCAN_COUNT names, or none.
std::vector<std::string> g_keyNames;

// Lines as the file reader takes them: a CR, an LF, or both in either order end a line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t pos = 0; pos < text.size();) {
        pos = ReadLine(text, pos, line);
        lines.push_back(line);
    }
    return lines;
}

// The blank-separated words of a text.
std::vector<std::string> wordsOf(const char* text) {
    std::vector<std::string> words;
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        // Runs of blanks and tabs act as one separator and give no empty words, so a text rebuilt
        // by joinFrom has single blanks: "Say  hi   there" yields the text "hi there".
        if (p > start) words.emplace_back(start, size_t(p - start));
    }
    return words;
}

std::string joinFrom(const std::vector<std::string>& words, size_t first) {
    std::string out;
    for (size_t i = first; i < words.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += words[i];
    }
    return out;
}

// The match is exact and case-sensitive. Both uses in ParseMacroAction turn -1 into 0, so an
// unknown word ends up as the first entry.
int32_t findName(const char* const* names, int32_t count, const std::string& word) {
    for (int32_t i = 0; i < count; ++i)
        if (word == names[i]) return i;
    return -1;
}

// Stops at the smaller of the loaded count and SKILL_COUNT. The number found depends on the names
// held at that moment, so the skill names must be settled before macro text is parsed.
int32_t skillByName(const std::string& name) {
    for (int32_t i = 0; i < Skills::count && i < SKILL_COUNT; ++i)
        if (name == Skills::names[i]) return i;
    return -1;
}

// Compares with the form of the spell name that FormatMacroAction writes, so a saved line finds
// its spell again. While the hook is not wired each index gives null and the result is -1.
int32_t spellByName(const std::string& name) {
    for (int32_t i = 0; i < MACRO_SPELLS; ++i) {
        const char* full = macroHooks.spellName(i);
        if (full && name == NameBeforeParen(full)) return i;
    }
    return -1;
}

// A header line "<key name> <ctrl> <alt> <shift>": the flags are the last three 0/1
// characters of the line, the first of them led by a blank with a name before it. False
// for any other line.
bool parseHeader(const std::string& line, std::string& name, int32_t& ctrl, int32_t& alt, int32_t& shift) {
    // Searching from the end lets key names hold blanks and digits. In "Num 1 0 1 0" the third
    // flag character from the right is the 0 at index 6; the blank before it ends the name, which
    // is "Num 1", and the flags read 0, 1, 0.
    int found = 0;
    size_t at = std::string::npos;
    for (size_t i = line.size(); i-- > 0;) {
        if (line[i] == '0' || line[i] == '1') {
            if (++found == 3) {
                at = i;
                break;
            }
        }
    }
    if (at == std::string::npos || at < 2 || line[at - 1] != ' ') return false;
    name = line.substr(0, at - 1);
    if (name.empty()) return false;
    int c = 0, a = 0, s = 0;
    // Requires three separate numbers: flags run together, as in "F1 010", read as one number and
    // the line is refused.
    if (std::sscanf(line.c_str() + at, "%d %d %d", &c, &a, &s) != 3) return false;
    ctrl = c != 0;
    alt = a != 0;
    shift = s != 0;
    return true;
}

} // namespace

const char* MacroActionName(int32_t code) {
    return code >= 0 && code < MACRO_ACTION_NAMES ? kActionNames[code] : nullptr;
}

const char* MacroWindowName(int32_t index) {
    return index >= 0 && index < MACRO_WINDOW_NAMES ? kWindowNames[index] : nullptr;
}

const char* MacroDirectionName(int32_t index) {
    return index >= 0 && index < MACRO_DIRECTION_NAMES ? kDirectionNames[index] : nullptr;
}

bool MacroActionHasText(int32_t code) {
    return code == MACRO_SAY || code == MACRO_EMOTE || code == MACRO_WHISPER || code == MACRO_YELL ||
           code == MACRO_DELAY;
}

// --- key names --------------------------------------------------------------------------

void SetKeyNames(const std::string& text) {
    g_keyNames.clear();
    if (text.empty()) return;
    std::vector<std::string> lines = splitLines(text);
    // Resized to the full count even when the file is short, so a table is either empty or of full
    // length and HaveKeyNames need only test for emptiness.
    g_keyNames.resize(plat::KEY_SCAN_COUNT);
    // A name ends at a zero byte, as the texts compared with it do.
    for (size_t i = 0; i < g_keyNames.size() && i < lines.size(); ++i)
        g_keyNames[i] = lines[i].substr(0, lines[i].find('\0'));
}

void ClearKeyNames() { g_keyNames.clear(); }

bool HaveKeyNames() { return !g_keyNames.empty(); }

int32_t FindKeyName(const char* name) {
    // An empty name (a header whose name starts with a zero byte) names no key: it would
    // match a scan code the file gives no name, and be written back under another name.
    if (!name || !*name) return -1;
    // The first match wins: when two scan codes share a name, the lower one is returned.
    for (size_t i = 0; i < g_keyNames.size(); ++i)
        if (g_keyNames[i] == name) return int32_t(i);
    return -1;
}

std::string KeyNameOf(int32_t scan) {
    std::string name;
    if (scan >= 0 && size_t(scan) < g_keyNames.size()) name = g_keyNames[size_t(scan)];
    // A name of the loaded file is kept whole, so that the file's own names read back.
    if (name.empty() && scan >= 0) name = plat::scanKeyName(uint32_t(scan));
    return name;
}

void LoadKeyNames() {
    g_keyNames.clear();
    FILE* f = FileManager::open("keynames.txt", "rb");
    if (!f) {
        KVReport::warning("CApp::LoadMacros: no keynames.txt; no macro can be read.\n");
        return;
    }
    std::string text;
    char buffer[512];
    size_t got = 0;
    // The file is 89 short lines; anything past 64 KB is not a key-name file.
    while ((got = FileManager::read(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 65536) text.append(buffer, got);
    FileManager::close(f);
    SetKeyNames(text);
}

// --- action lines -----------------------------------------------------------------------

void FormatMacroAction(const MacroAction& action, std::string& line) {
    const char* name = MacroActionName(action.code);
    // A code outside the table is written as action 0, so the line still holds an action when it
    // is read again.
    line = name ? name : kActionNames[0];
    line += ' ';
    const char* arg = nullptr;
    std::string owned;
    switch (action.code) {
    case MACRO_SAY: case MACRO_EMOTE: case MACRO_WHISPER: case MACRO_YELL: case MACRO_DELAY:
        // The same limit as in ParseMacroAction, so a text set elsewhere with more characters is
        // cut here and not at the next load.
        owned = action.text.substr(0, size_t(MACRO_TEXT_MAX));
        break;
    case MACRO_WALK: arg = MacroDirectionName(action.argument); break;
    case MACRO_OPEN: case MACRO_CLOSE: case MACRO_MINIMIZE: case MACRO_MAXIMIZE:
        arg = MacroWindowName(action.argument);
        break;
    case MACRO_USESKILL:
        if (action.argument >= 0 && action.argument < Skills::count && action.argument < SKILL_COUNT)
            arg = Skills::names[action.argument];
        break;
    case MACRO_CASTSPELL:
        if (const char* full = macroHooks.spellName(action.argument)) owned = NameBeforeParen(full);
        break;
    // Any argument but 1 is written as the right hand, which reads back as 2.
    case MACRO_ARMDISARM: arg = action.argument == 1 ? "LeftHand" : "RightHand"; break;
    default: break;
    }
    if (arg) line += arg;
    line += owned;
}

void ParseMacroAction(const char* line, MacroAction* action) {
    if (!action) return;
    *action = MacroAction{};
    std::vector<std::string> words = wordsOf(line ? line : "");
    if (words.empty()) return;
    // The search starts at 1 because 0 is already the default: an unknown word and the name of
    // code 0 end the same way.
    for (int32_t code = 1; code <= MACRO_LAST_CODE; ++code)
        if (words[0] == kActionNames[code]) action->code = code;
    const std::string next = words.size() > 1 ? words[1] : std::string();
    switch (action->code) {
    case MACRO_SAY: case MACRO_EMOTE: case MACRO_WHISPER: case MACRO_YELL: case MACRO_DELAY:
        action->text = joinFrom(words, 1).substr(0, size_t(MACRO_TEXT_MAX));
        // A cut that ends on the blank between two words leaves it out: written and read
        // again, the text would lose it.
        if (!action->text.empty() && action->text.back() == ' ') action->text.pop_back();
        break;
    case MACRO_WALK: action->argument = std::max(0, findName(kDirectionNames, MACRO_DIRECTION_NAMES, next)); break;
    case MACRO_OPEN: case MACRO_CLOSE: case MACRO_MINIMIZE: case MACRO_MAXIMIZE:
        action->argument = std::max(0, findName(kWindowNames, MACRO_WINDOW_NAMES, next));
        break;
    // Skill and spell names may be several words long, so the whole rest of the line is compared,
    // where directions and windows take one word.
    case MACRO_USESKILL: action->argument = std::max(0, skillByName(joinFrom(words, 1))); break;
    case MACRO_CASTSPELL: action->argument = std::max(0, spellByName(joinFrom(words, 1))); break;
    // The left hand is matched without regard to case; any other word, or none, means the right
    // hand.
    case MACRO_ARMDISARM: action->argument = StrICmp(next.c_str(), "LeftHand") == 0 ? 1 : 2; break;
    default: break;
    }
}

// --- the file ---------------------------------------------------------------------------

Macro* ParseMacroText(const std::string& text) {
    Macro* head = nullptr;
    // Points at the link the next macro goes into, first the head and then the last node's next,
    // so file order is kept without a special case for the first node.
    Macro** tail = &head;
    std::vector<std::string> lines = splitLines(text);
    size_t i = 0;
    while (i < lines.size()) {
        const std::string& line = lines[i++];
        if (line.empty()) continue;
        std::string name;
        int32_t ctrl = 0, alt = 0, shift = 0;
        int32_t scan = parseHeader(line, name, ctrl, alt, shift) ? FindKeyName(name.c_str()) : -1;
        if (scan < 0) {
            if (line[0] != '#')
                KVReport::warning("CApp::LoadMacros: '%.40s' names no key of keynames.txt; its macro is skipped.\n",
                                  line.c_str());
            while (i < lines.size() && lines[i][0] != '#') ++i;
            // Steps over the '#' line that closed the skipped block, so the next round begins at a
            // header.
            if (i < lines.size()) ++i;
            continue;
        }
        Macro* m = new Macro;
        m->virtualKey = int32_t(plat::scanToVirtualKey(uint32_t(scan)));
        // Scan code 59 is stored as 0x3B0000, and ScanCode shifts it back to 59 when the header is
        // written.
        m->keyData = scan << 16;
        m->ctrl = ctrl;
        m->alt = alt;
        m->shift = shift;
        for (; i < lines.size() && (lines[i].empty() || lines[i][0] != '#'); ++i) {
            // Actions beyond MACRO_MAX_ACTIONS are passed over and the loop goes on, so the
            // closing '#' line is still found and the surplus is not taken for a header.
            if (lines[i].empty() || m->actionCount >= MACRO_MAX_ACTIONS) continue;
            ParseMacroAction(lines[i].c_str(), &m->actions[m->actionCount++]);
        }
        if (i < lines.size()) ++i;
        *tail = m;
        tail = &m->next;
    }
    return head;
}

std::string FormatMacroText(const Macro* list) {
    std::string out, line;
    for (const Macro* m = list; m; m = m->next) {
        char header[64];
        std::snprintf(header, sizeof header, "%s %d %d %d\r\n", KeyNameOf(m->ScanCode()).c_str(), m->ctrl ? 1 : 0,
                      m->alt ? 1 : 0, m->shift ? 1 : 0);
        out += header;
        for (int32_t a = 0; a < m->actionCount && a < MACRO_MAX_ACTIONS; ++a) {
            FormatMacroAction(m->actions[a], line);
            out += line;
            out += "\r\n";
        }
        // ParseMacroText ends a macro at a line starting with '#'. Action lines start with an
        // action name, so they cannot be mistaken for it.
        out += "########\r\n";
    }
    return out;
}

// --- the list ---------------------------------------------------------------------------

void FreeMacroList(Macro* list) {
    while (list) {
        Macro* next = list->next;
        delete list;
        list = next;
    }
}

Macro* CopyMacroList(const Macro* list) {
    Macro* head = nullptr;
    Macro** tail = &head;
    for (const Macro* m = list; m; m = m->next) {
        Macro* copy = new Macro(*m);
        // The copy constructor also copied the link into the source list. It is cut here so that
        // the copied list never shares nodes with the original, and freeing one leaves the other
        // whole.
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

void ReplaceMacros(Macro* list) {
    // Comes before the free because macroRun.running may point at a node of the old list.
    StopMacro();
    // Handing in the current list just stops the run; going on would free the list and then keep a
    // pointer to it.
    if (list == macroList) return;
    FreeMacroList(macroList);
    macroList = list;
}

int32_t MacroCount() {
    int32_t n = 0;
    for (const Macro* m = macroList; m; m = m->next) ++n;
    return n;
}

void LoadMacros() {
    // Stand-in names are no loaded names: the data files may not be open yet (the macros are
    // read at start-up before them).
    if (Skills::count > 0 && !Skills::placeholders) LoadSkillNames();
    LoadKeyNames();
    std::string text;
    // The key names and skill names are dealt with above because parsing looks both up. If the
    // file cannot be read or there is no key table, the list becomes empty, so the macros held
    // before do not stay active.
    Macro* list = macroHooks.readMacroFile(text) && HaveKeyNames() ? ParseMacroText(text) : nullptr;
    ReplaceMacros(list);
}

void SaveMacros() {
    if (!HaveKeyNames()) {
        KVReport::warning("CApp::SaveMacros: no key names are loaded; macros.txt is left as it is.\n");
        return;
    }
    if (!macroHooks.writeMacroFile(FormatMacroText(macroList)))
        KVReport::error("CApp::SaveMacros: cannot open file 'macros.txt' for writing.\n");
}

void FreeMacros() {
    ReplaceMacros(nullptr);
    ClearKeyNames();
}

// --- the executor -----------------------------------------------------------------------

void StopMacro() {
    // armWait is left as it is: UpdateMacros counts it down whether or not a macro runs, so
    // stopping a macro does not shorten that wait.
    macroRun.running = nullptr;
    macroRun.index = 0;
    macroRun.isRunning = false;
    macroRun.delayWaiting = false;
    macroRun.delayCounter = 0;
    macroRun.targetWait = 0;
}

void StartMacro(int32_t index) {
    // While a macro runs, the index passed in is ignored. The macro's own index already stands
    // past the Delay or WaitForTarg, so clearing the waits makes the following action next.
    if (macroRun.isRunning) {
        macroRun.delayWaiting = false;
        macroRun.delayCounter = 0;
        macroRun.targetWait = 0;
        return;
    }
    if (index < 0) return;
    Macro* m = macroList;
    for (int32_t i = 0; m && i < index; ++i) m = m->next;
    if (!m) return;
    macroRun.running = m;
    macroRun.index = 0;
    macroRun.isRunning = true;
}

int32_t ExecuteMacroAction(Macro* macro, int32_t index) {
    // An index out of range reports 1, done, so the caller moves on and does not try it again.
    if (!macro || index < 0 || index >= macro->actionCount || index >= MACRO_MAX_ACTIONS) return 1;
    const MacroAction& action = macro->actions[index];
    switch (action.code) {
    case MACRO_NULL:
    case MACRO_COMMAND: return 1;
    case MACRO_DELAY:
        // Reports done at once, and the flag holds back the next action. A text without a positive
        // number gives length 0: the first count of 1 already exceeds it, so the macro goes on at
        // the next tick.
        macroRun.delayWaiting = true;
        macroRun.delayCounter = 0;
        macroRun.delayLength = std::max(0, LeadingDecimal(action.text.c_str()));
        return 1;
    // Starts at 1 because 0 means that no wait is on; UpdateMacros counts up from here.
    case MACRO_WAITFORTARG: macroRun.targetWait = 1; return 1;
    default: return macroHooks.executeAction(macro, index);
    }
}

void UpdateMacros() {
    if (macroRun.armWait > 0) --macroRun.armWait;
    if (macroRun.delayWaiting) {
        // The next action runs on the tick the wait has passed its length, so a Delay of 5
        // between two Says speaks the second seven ticks after the first (with a tick of its
        // own after the wait the gap would be eight).
        if (++macroRun.delayCounter <= macroRun.delayLength) return;
        macroRun.delayWaiting = false;
        macroRun.delayCounter = 0;
    }
    if (!macroRun.isRunning || !macroRun.running) return;
    if (macroRun.targetWait != 0) {
        // With no target cursor, the count goes from 1 to 101 in 100 ticks and the wait ends. That
        // tick still returns, so the next action runs one tick later, unlike after a Delay.
        if (++macroRun.targetWait > MACRO_TARGET_WAIT_TICKS || macroHooks.targetCursorShown()) macroRun.targetWait = 0;
        return;
    }
    Macro* m = macroRun.running;
    if (ExecuteMacroAction(m, macroRun.index)) {
        // The action may have replaced the list (Apply of the options window) or stopped it.
        if (macroRun.running != m) return;
        // Reached for a finished action only. A result of 0 leaves the index, so the same action
        // is tried again at the next tick.
        ++macroRun.index;
    } else if (++macroRun.failures > MACRO_MAX_FAILURES) {
        macroRun.failures = 0;
        StopMacro();
        return;
    }
    // The end is checked in the tick of the last action. A Delay or WaitForTarg in last place
    // therefore does not wait, since StopMacro clears it at once.
    if (macroRun.running == m && macroRun.index >= m->actionCount) StopMacro();
}

} // namespace CApp
