/*
 * Gives named options one lookup and save path: each table row ties a key to the variable behind
 * it and to a default. The getters and setters search one table by name and work straight on that
 * variable, while deferred switches hold a pending value that the running program does not see.
 * Some setters also drive the sound, music, display or transparency code. Saving reads the
 * settings file, drops the lines the tables manage, keeps the rest in order and appends a freshly
 * written block. The pending values, the restart flag and the bound variables are shared global
 * state.
 */
#include "app/OptionRegistry.h"
#include "core/TextUtil.h"

#include "app/CApp.h"
#include "app/CharData.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "media/MusicManager.h"
#include "media/SoundManager.h"
#include "app/config.h"
#include "app/multcli.h"
#include "render/CircleTrans.h"
#include "render/Display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Raised to 1 when a deferred switch changes its effective value or the game-play window size
// changes. The code here does not lower it, even when the old value is chosen again.
uint8_t ConfigRestartNeeded = 0;

namespace {

// The registry's entries name their keys; each key's name and variable come from the
// configuration key table (config.h). The tables' order is the order of lookup and of
// writing.
struct BoolOption {
    int key;
    uint8_t defaultValue;
};

// A switch whose new value is held back: pendingValue counts only while pendingSet is 1, and the
// live variable is left alone. Callers reach these rows with a "$" after the name.
struct DeferredOption {
    int key;
    uint8_t pendingSet;
    uint8_t pendingValue;
    uint8_t defaultValue;
    const char* spelling = nullptr; // the registry's name, where it differs from the key's
};

// The decimal mark decides the written form: plain number for a hue, #rrggbb for a 5-5-5 colour.
struct ColorOption {
    int key;
    int32_t defaultValue;
    bool decimal; // a hue number, written in decimal
};

struct IntOption {
    int key;
    int32_t defaultValue;
};

// A row with CFG_KEY_NOT_FOUND as its key must supply `own`, since there is no table entry to look
// up for it.
struct ChoiceOption {
    int key;
    const char* defaultValue;
    const ConfigKeyDef* own = nullptr; // a choice that is no key of the file
};

// The language choice is written by the registry but is no key of the file.
const ConfigKeyDef kLanguageChoice = [] {
    ConfigKeyDef k{"Language", CFG_KEY_NOT_FOUND};
    k.text = Language;
    k.textSize = sizeof Language;
    return k;
}();

// These rows are written on each save whatever their value, so the defaults here serve only the
// reset to default.
BoolOption g_bools[] = {
    {CFG_Sound, 1},
    {CFG_Music, 1},
    {CFG_Footsteps, 1},
    {CFG_AllowPathfind, 1},
    {CFG_HoldTabForCombat, 1},
    {CFG_OffsetGumps, 1},
    {CFG_AutoArrangeMinimized, 1},
    {CFG_AssumePlayAsGhost, 0},
    {CFG_UseCircleTrans, 0},
    {CFG_ScaleBarkTimes, 1},
    {CFG_FrameSkipping, 0},
    {CFG_NotorietyQuery, 1},
    {CFG_ShowIntroAnim, 0},
    {CFG_OrderCacheOnStartup, 0},
    {CFG_SaveJournal, 0},
    {CFG_JournalSaveUnicode, 0},
    {CFG_RememberAcctPW, 0},
    {CFG_GlobalQueue, 0},
    {CFG_FilterPWOn, 0},
    {CFG_ObscenityFilter, 1},
    {CFG_FullScreen, 0},
    {CFG_UseToolTips, 1},
    {CFG_PopupHelpEnabled, 1},
    {CFG_PopupHelpSticky, 0},
    {CFG_PopupHelpPersistant, 1},
    {CFG_TranslationServer, 0},
    {CFG_TranslationServerAutomatic, 1},
    {CFG_ColoredLighting, 1},
    {CFG_ShadedFonts, 0},
    {CFG_ShowIncomingNames, 1},
    {CFG_StatReport, 1},
    {CFG_DarkNights, 0},
    {CFG_AlwaysRun, 0},
    {CFG_TreeCanopies, 0},
    {CFG_Desolation, 1},
    {CFG_CombatMusic, 1},
};

// The two zeros after the key mean that nothing is pending at the start. The table is not const
// because the setters store pending values in it.
DeferredOption g_deferred[] = {
    {CFG_Sound8Bit, 0, 0, 0},
    {CFG_ReverseSpeakers, 0, 0, 0},
    {CFG_UnicodeSpeech, 0, 0, 0},
    {CFG_MouseThread, 0, 0, 1},
    {CFG_PageFlip, 0, 0, 1},
    {CFG_GDIFullScreen, 0, 0, 0},
    {CFG_use565, 0, 0, 0, "Use565"},
    {CFG_EnableMessenger, 0, 0, 1},
    {CFG_KVMessengerPing, 0, 0, 1},
};

const ColorOption g_colors[] = {
    {CFG_ChatColorInput, 0x7BDE, false},
    {CFG_ChatColorMenuOption, 0x7FE0, false},
    {CFG_ChatColorName, 0x3DE0, false},
    {CFG_ChatColorText, 0x7FE0, false},
    {CFG_ChatColorMutedName, 0x000F, false},
    {CFG_ChatColorMutedText, 0x001F, false},
    {CFG_ChatColorOpsName, 0x3C0F, false},
    {CFG_ChatColorOpsText, 0x7C1F, false},
    {CFG_ChatColorSelfName, 0x3DEF, false},
    {CFG_ChatColorSelfText, 0x7FFF, false},
    {CFG_ChatColorSystemMessage, 0x03E0, false},
    {CFG_ChatColorTextBackground, 0, false},
    {CFG_ChatColorInputBackground, 0, false},
    {CFG_ChatColorUserListBackground, 0, false},
    {CFG_ChatColorConferenceMenuBackground, 0x0C63, false},
    {CFG_ChatColorCommandMenuBackground, 0x0C63, false},
    {CFG_ChatColorDialogBackground, 0, false},
    {CFG_ToolTipTextColor, 0x7FFF, false},
    {CFG_HighlightColorInnocent, 89, true},
    {CFG_HighlightColorFriend, 63, true},
    {CFG_HighlightColorCanAttack, 946, true},
    {CFG_HighlightColorCriminal, 946, true},
    {CFG_HighlightColorEnemy, 144, true},
    {CFG_HighlightColorMurderer, 34, true},
    {CFG_PopupHelpTextColor, 0x7FFF, false},
    {CFG_PartyMessageColor, 144, true},
};

const IntOption g_numbers[] = {
    {CFG_SkillReportDiff, 1},
    {CFG_SoundVol, 255},
    {CFG_MusicVol, 255},
    {CFG_BarkTimeModifier, 100},
    {CFG_CircleTransRadius, 64},
    {CFG_ToolTipPreDelay, 1000},
    {CFG_PopupHelpPreDelay, 1000},
};

const IntOption g_fonts[] = {
    {CFG_ChatFontNumber, 2},
    {CFG_BarkFontNumber, 0},
    {CFG_PopupHelpTextFont, 1},
    {CFG_ToolTipFont, 1},
};

const ChoiceOption g_choices[] = {
    {CFG_FullScreenRes, "640x480"},
    {CFG_GamePlayWindowSize, "640x480"},
    {CFG_KEY_NOT_FOUND, "English", &kLanguageChoice},
};

// The lookup result is dereferenced unchecked, so a key named in the tables above must exist in
// the configuration key table and carry the variable of the matching kind: flag, number or text.
const ConfigKeyDef& keyOf(const BoolOption& e) { return *FindConfigKeyDef(e.key); }
const ConfigKeyDef& keyOf(const DeferredOption& e) { return *FindConfigKeyDef(e.key); }
const ConfigKeyDef& keyOf(const ColorOption& e) { return *FindConfigKeyDef(e.key); }
const ConfigKeyDef& keyOf(const IntOption& e) { return *FindConfigKeyDef(e.key); }
const ConfigKeyDef& keyOf(const ChoiceOption& e) { return e.own ? *e.own : *FindConfigKeyDef(e.key); }

template <typename T> const char* nameOf(const T& e) { return keyOf(e).name; }
// This overload wins over the template for deferred rows, so both the lookup and the written line
// use "Use565" for that switch.
const char* nameOf(const DeferredOption& e) { return e.spelling ? e.spelling : keyOf(e).name; }

uint8_t& flagOf(const BoolOption& e) { return *keyOf(e).flag; }
uint8_t& flagOf(const DeferredOption& e) { return *keyOf(e).flag; }
template <typename T> int32_t& numberOf(const T& e) { return *keyOf(e).number; }
char* textOf(const ChoiceOption& e) { return keyOf(e).text; }

const char* const kSeparator = ";------------------------------";
const char* const kSpeechHue = "%SpeechHue";
const char* const kEmoteHue = "%EmoteHue";
const char* const kPartyColor = "%PartyMessageColor";

// True when `entry` begins with `given` (case matters).
bool beginsWith(const char* entry, const char16_t* given) {
    // A null name matches nothing, which is why the public functions fall through to their "not
    // found" result on null.
    if (!entry || !given) return false;
    // Only the given text has to run out, so "Use" matches "Use565" but "Use5650" does not. An
    // empty text matches any entry.
    for (size_t i = 0; given[i]; ++i)
        if (!entry[i] || static_cast<unsigned char>(entry[i]) != given[i]) return false;
    return true;
}

// Returns the first row whose name begins with the given text. Where one name begins another, the
// shorter must stand first: with ABC ahead of AB, a lookup of AB would return ABC.
template <typename T, size_t N> T* find(T (&table)[N], const char16_t* name) {
    for (auto& e : table)
        if (beginsWith(nameOf(e), name)) return &e;
    return nullptr;
}

std::u16string withoutDollar(const char16_t* name) {
    if (!name) return {};
    std::u16string s(name);
    if (!s.empty() && s.back() == u'$') {
        s.pop_back();
        return s;
    }
    return {};
}

bool endsInDollar(const char16_t* name) {
    if (!name || !*name) return false;
    size_t n = 0;
    while (name[n]) ++n;
    return name[n - 1] == u'$';
}

// Accepts only names ending in "$" and searches without it: "Use565$" finds the row spelled
// "Use565", while plain "Use565" gives null.
DeferredOption* findDeferred(const char16_t* nameWithDollar) {
    if (!endsInDollar(nameWithDollar)) return nullptr;
    std::u16string bare = withoutDollar(nameWithDollar);
    return find(g_deferred, bare.c_str());
}

// The value the user last chose: the pending one if set, else the live variable. Reading,
// comparing and saving deferred switches go through this.
uint8_t effective(const DeferredOption& d) { return d.pendingSet ? d.pendingValue : flagOf(d); }

// Wide and narrow texts of the choices: units below 256 stand for themselves.
std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out.push_back(*s < 256 ? static_cast<char>(*s) : '?');
    return out;
}
std::u16string widen(const char* s) {
    std::u16string out;
    // The cast through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (; s && *s; ++s) out.push_back(static_cast<unsigned char>(*s));
    return out;
}

int32_t randomHue() { return RandomBelow(1000) + 1; }

// Falls back to slot 0 when DefaultChar is out of range, so the result can index the per-character
// hue arrays.
int currentSlot() { return DefaultChar >= 0 && DefaultChar < CHARACTER_SLOTS ? DefaultChar : 0; }

std::string format(const char* fmt, const char* name, const char* value) {
    // Room for the longest choice text plus 128 bytes for the name, the "=" and the terminator;
    // snprintf cuts off anything longer.
    char buf[SETTING_CHOICE_SIZE + 128];
    std::snprintf(buf, sizeof buf, fmt, name, value);
    return buf;
}
std::string format(const char* name, int32_t value) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s=%d", name, static_cast<int>(value));
    return buf;
}

// Lines of a file that start with one of the password keys (compared without case).
bool isPasswordLine(const std::string& text) {
    std::string key = ConfigFile::keyOf(text);
    // Compares only the length of each listed name, so a key that merely starts with one of them
    // counts as well.
    for (const char* name : {"AcctPassword", "RememberAcctPW", "NumPassTries"})
        if (StrNICmp(key.c_str(), name, std::strlen(name)) == 0) return true;
    return false;
}

// The lines of a settings file that the registry does not manage, each whole and without
// its line end, with trailing empty lines dropped.
std::vector<std::string> keptLines(const std::string& bytes, const char* fn) {
    std::vector<std::string> kept;
    for (const auto& line : ConfigFile::splitLines(bytes)) {
        // Managed lines, the separator included, are dropped here because ConfigOptionLines writes
        // them anew; otherwise each save would add another copy of the block.
        if (IsManagedConfigLine(line.text.c_str())) continue;
        std::string whole = bytes.substr(line.begin, line.end - line.begin);
        while (!whole.empty() && (whole.back() == '\r' || whole.back() == '\n')) whole.pop_back();
        kept.push_back(std::move(whole));
    }
    KVReport::verbose("%s: strip any trailing empty lines.\n", fn);
    while (!kept.empty() && kept.back().empty()) kept.pop_back();
    return kept;
}

} // namespace

// ---------------------------------------------------------------------------------------
// On/off options

bool IsBoolConfigOption(const char16_t* name) { return find(g_bools, name) || findDeferred(name); }

// An unknown name reads as 0, the same as an option that is off; IsBoolConfigOption tells the two
// apart.
int GetSavedBoolConfigOption(const char16_t* name) {
    if (const DeferredOption* d = findDeferred(name)) return effective(*d);
    if (const BoolOption* b = find(g_bools, name)) return flagOf(*b);
    return 0;
}

int GetDefaultBoolConfigOption(const char16_t* name) {
    if (const DeferredOption* d = findDeferred(name)) return d->defaultValue;
    if (const BoolOption* b = find(g_bools, name)) return b->defaultValue;
    return 0;
}

void SetSavedBoolConfigOption(const char16_t* name, int value) {
    // Any non-zero value becomes 1, so the comparison and the stored flag work with 0 and 1.
    const uint8_t v = value != 0;
    if (DeferredOption* d = findDeferred(name)) {
        // The comparison must come before the pending value is stored, because effective() would
        // then already return the new one.
        if (v != effective(*d)) ConfigRestartNeeded = 1;
        d->pendingSet = 1;
        d->pendingValue = v;
        return;
    }
    if (BoolOption* b = find(g_bools, name)) {
        if (b->key == CFG_FullScreen) SetFullScreen(v != 0);
        else if (b->key == CFG_Sound) SoundManager::Enable(v);
        else if (b->key == CFG_Music) MusicManager::Enable(v);
        // Stored after the display, sound or music call, so the variable ends up holding v
        // whatever that call did to it.
        flagOf(*b) = v;
    }
}

uint8_t TranslationAutomaticOn = 1;
uint8_t TranslationAutomaticOff = 0;

// Keeps the two switches opposite to each other; set them through here rather than one by one.
void SetTranslationSwitches(bool automatic) {
    TranslationAutomaticOn = automatic ? 1 : 0;
    TranslationAutomaticOff = automatic ? 0 : 1;
}

void ClearPendingConfigOptions() {
    // Forgets the held-back choices without touching the live variables, so effective() reports
    // the live values again.
    for (auto& d : g_deferred) d.pendingSet = d.pendingValue = 0;
}

// ---------------------------------------------------------------------------------------
// Colours

bool IsColorConfigOption(const char16_t* name) {
    // The three names with "%" are not in the table and are bound to their variables by hand in
    // the getter and setter below.
    return find(g_colors, name) || beginsWith(kSpeechHue, name) || beginsWith(kEmoteHue, name) ||
           beginsWith(kPartyColor, name);
}

int32_t GetSavedColorConfigOption(const char16_t* name) {
    if (const ColorOption* c = find(g_colors, name)) return numberOf(*c);
    if (beginsWith(kSpeechHue, name)) return CApp::speechHue;
    if (beginsWith(kEmoteHue, name)) return CApp::emoteHue;
    if (beginsWith(kPartyColor, name)) return PartyMessageColor;
    return 0;
}

int32_t GetDefaultColorConfigOption(const char16_t* name) {
    if (const ColorOption* c = find(g_colors, name)) return c->defaultValue;
    // The hues have no fixed default: each call draws a new one, so two calls can differ. The 1
    // added in randomHue shifts the draw up from a start at 0.
    if (beginsWith(kSpeechHue, name) || beginsWith(kEmoteHue, name)) return randomHue();
    return 0;
}

void SetSavedColorConfigOption(const char16_t* name, int32_t value) {
    if (const ColorOption* c = find(g_colors, name)) {
        numberOf(*c) = value;
        return;
    }
    if (beginsWith(kSpeechHue, name)) {
        // Both the hue in use and the entry of the current character slot are updated, so the two
        // stay in step. The cast keeps the low 16 bits.
        CApp::speechHue = static_cast<uint16_t>(value);
        SpeechHue[currentSlot()] = static_cast<uint16_t>(value);
    } else if (beginsWith(kEmoteHue, name)) {
        CApp::emoteHue = static_cast<uint16_t>(value);
        EmoteHue[currentSlot()] = static_cast<uint16_t>(value);
    } else if (beginsWith(kPartyColor, name)) {
        PartyMessageColor = value;
    }
}

// ---------------------------------------------------------------------------------------
// Numbers and fonts

int32_t GetSavedIntConfigOption(const char16_t* name) {
    const IntOption* e = find(g_numbers, name);
    return e ? numberOf(*e) : 0;
}

int32_t GetDefaultIntConfigOption(const char16_t* name) {
    const IntOption* e = find(g_numbers, name);
    return e ? e->defaultValue : 0;
}

void SetSavedIntConfigOption(const char16_t* name, int32_t value) {
    const IntOption* e = find(g_numbers, name);
    if (!e) return;
    // The circle of transparency keeps its radius within 2 to 256.
    if (e->key == CFG_CircleTransRadius) {
        CircleTrans::SetRadius(value);
        // Reads back the radius the circle really took, so that the variable and the saved line
        // hold the limited value rather than the requested one.
        value = CircleTrans::Get().radius;
    }
    numberOf(*e) = value;
    if (e->key == CFG_SoundVol) SoundManager::SetVolume(value);
    if (e->key == CFG_MusicVol) MusicManager::SetVolume(value);
}

int32_t GetSavedFontConfigOption(const char16_t* name) {
    const IntOption* e = find(g_fonts, name);
    return e ? numberOf(*e) : 0;
}

int32_t GetDefaultFontConfigOption(const char16_t* name) {
    const IntOption* e = find(g_fonts, name);
    return e ? e->defaultValue : 0;
}

// Fonts have their own table, so a font name is not found by the number functions, nor a number
// name here.
void SetSavedFontConfigOption(const char16_t* name, int32_t value) {
    if (const IntOption* e = find(g_fonts, name)) numberOf(*e) = value;
}

// ---------------------------------------------------------------------------------------
// String choices

std::u16string GetSavedRadioConfigOption(const char16_t* name) {
    const ChoiceOption* e = find(g_choices, name);
    return e ? widen(textOf(*e)) : std::u16string();
}

std::u16string GetDefaultRadioConfigOption(const char16_t* name) {
    const ChoiceOption* e = find(g_choices, name);
    return e ? widen(e->defaultValue) : std::u16string();
}

// Stores the choice as narrow text, then handles its effects on the display. Characters from 256
// upwards become "?", and an unknown name changes nothing.
void SetSavedRadioConfigOption(const char16_t* name, const char16_t* value) {
    const ChoiceOption* e = find(g_choices, name);
    if (!e) return;
    std::string v = narrow(value);
    // A choice is one line of the settings file.
    v.resize(std::min(v.find_first_of("\r\n"), v.size()));
    char* variable = textOf(*e);
    // The pointer comparison tells which option the row is bound to. This test and the next must
    // run before the copy, while the variable still holds the old text.
    if (variable == GamePlayWindowSize && StrICmp(v.c_str(), GamePlayWindowSize) != 0) ConfigRestartNeeded = 1;
    const bool newMode = variable == FullScreenRes && StrICmp(v.c_str(), FullScreenRes) != 0;
    // strncpy adds no terminator when the text fills the space, so the last byte is set by hand.
    // Longer choices are cut to SETTING_CHOICE_SIZE - 1 bytes.
    std::strncpy(variable, v.c_str(), SETTING_CHOICE_SIZE - 1);
    variable[SETTING_CHOICE_SIZE - 1] = 0;
    // A new full-screen mode applies when full screen is entered again.
    if (newMode && Display::IsFullScreenActive()) {
        SetFullScreen(false);
        SetFullScreen(true);
    }
    // A game-play window of 800x600 needs a full-screen mode at least as large.
    if (StrICmp(FullScreenRes, "640x480") == 0 && StrICmp(GamePlayWindowSize, "800x600") == 0) {
        KVReport::warning("SetSavedRadioConfigOption: cannot set 'GamePlayWindowSize' to '800x600' unless "
                          "'FullScreenRes' is at least '800x600'. Setting 'FullScreenRes=800x600'\n");
        // The nested call goes one level deep: it stores 800x600 first, so its own check no longer
        // finds 640x480. Choosing 640x480 while the window is 800x600 therefore ends at 800x600
        // too.
        SetSavedRadioConfigOption(u"FullScreenRes", u"800x600");
    }
}

// ---------------------------------------------------------------------------------------
// Writers

bool IsManagedConfigLine(const char* line) {
    if (!line) return false;
    if (std::strcmp(line, kSeparator) == 0) return true;
    std::string key = ConfigFile::keyOf(line);
    // An empty key would match the first row of a table, so blank lines must leave here to be
    // kept.
    if (key.empty()) return false;
    std::u16string k = widen(key.c_str());
    if (find(g_bools, k.c_str()) || IsColorConfigOption(k.c_str()) || find(g_numbers, k.c_str()) ||
        find(g_fonts, k.c_str()) || find(g_choices, k.c_str()))
        return true;
    // Lines in the file carry the bare name, so the "$" that findDeferred insists on is added for
    // the search.
    return findDeferred((k + u"$").c_str()) != nullptr;
}

// Builds the managed block, opened by the separator. On/off options are written in full; the other
// kinds appear only when they differ from their default, so an option put back to its default
// loses its line at the next save.
std::string ConfigOptionLines(bool withRememberAcctPW) {
    std::string out = std::string(kSeparator) + "\r\n";
    for (const auto& b : g_bools) {
        if (!withRememberAcctPW && b.key == CFG_RememberAcctPW) continue;
        out += format("%s=%s", nameOf(b), flagOf(b) ? "on" : "off") + "\r\n";
    }
    // Writes the effective value, so a pending choice reaches the file although the live variable
    // still has the old one.
    for (const auto& d : g_deferred)
        if (effective(d) != d.defaultValue) out += format("%s=%s", nameOf(d), effective(d) ? "on" : "off") + "\r\n";
    for (const auto& c : g_colors) {
        const int32_t v = numberOf(c);
        if (v == c.defaultValue) continue;
        // The 5-bit parts of a colour are moved to the top of a byte each, leaving the low three
        // bits 0: 0x7C00 gives #f80000 and 0x7FFF gives #f8f8f8.
        char buf[160];
        // A negative value (a gump-art number for the chat backgrounds) is kept in decimal.
        if (c.decimal || v < 0)
            std::snprintf(buf, sizeof buf, "%s=%d", nameOf(c), static_cast<int>(v));
        else
            std::snprintf(buf, sizeof buf, "%s=#%02x%02x%02x", nameOf(c), static_cast<unsigned>((v >> 7) & 0xF8),
                          static_cast<unsigned>((v >> 2) & 0xF8), static_cast<unsigned>((v & 0x1F) << 3));
        out += std::string(buf) + "\r\n";
    }
    for (const auto& n : g_numbers)
        if (numberOf(n) != n.defaultValue) out += format(nameOf(n), numberOf(n)) + "\r\n";
    for (const auto& f : g_fonts)
        if (numberOf(f) != f.defaultValue) out += format(nameOf(f), numberOf(f)) + "\r\n";
    // This comparison minds case, so "english" is written although the setter's own checks ignore
    // case.
    for (const auto& c : g_choices)
        if (std::strcmp(textOf(c), c.defaultValue) != 0) out += format("%s=%s", nameOf(c), textOf(c)) + "\r\n";
    return out;
}

// Rewrites the main settings file: kept lines first, managed block after them. If the file cannot
// be loaded nothing is written.
void SaveConfigOptionsOldWay() {
    std::string bytes;
    if (!ConfigFile::load("kv.cfg", bytes)) return;
    const std::string path = ConfigFile::pathFor("kv.cfg");
    std::string out;
    for (const auto& line : keptLines(bytes, "SaveConfigOptionsOldWay")) {
        // While password saving is locked, the password lines are left out here and the
        // RememberAcctPW line is left out of the block below.
        if (passwordSavingLocked && isPasswordLine(line)) continue;
        out += line + "\r\n";
    }
    out += ConfigOptionLines(!passwordSavingLocked);
    ConfigFile::replace(path, out, true);
}

// Saves the main file, then the character data, then the character's own copy of the settings. The
// first two are done before the early returns, so a missing character path or copy does not hold
// them back.
void SaveConfigOptions() {
    KVReport::verbose("SaveConfigOptionsOldWay Start ---.\n");
    SaveConfigOptionsOldWay();
    KVReport::verbose("SaveConfigOptionsOldWay End ---.\n");
    KVReport::verbose("SaveConfigOptions: save character specific info.\n");
    CApp::SaveCharData();
    KVReport::verbose("SaveConfigOptions: saved character specific info.\n");
    std::string copy;
    if (!ConfigFile::characterPath("kv.cfg", copy)) {
        KVReport::verbose("Servername or CApp::name no good, returning.\n");
        return;
    }
    // The copy is created by the single-key writer when it first writes a key.
    std::string bytes;
    if (!ConfigFile::load(copy.c_str(), bytes)) return;
    std::string out;
    for (const auto& line : keptLines(bytes, "SaveConfigOptions"))
        if (!isPasswordLine(line)) out += line + "\r\n";
    out += ConfigOptionLines(false);
    ConfigFile::replace(ConfigFile::pathFor(copy.c_str()), out, true);
}

// ---------------------------------------------------------------------------------------
// File names

std::string MakeValidPathComponent(const char* name, size_t maxLength) {
    static const char* const kSeparators = "\\/:*?\"<>|.";
    std::string s = name ? name : "";
    std::string out;
    // A name without any of the listed characters is taken as it is; only names that are split get
    // the added underscores.
    if (s.find_first_of(kSeparators) == std::string::npos) {
        out = s;
    } else {
        size_t pos = 0;
        while (pos < s.size()) {
            size_t end = s.find_first_of(kSeparators, pos);
            if (end == std::string::npos) end = s.size();
            // Each non-empty piece gets a "_" after it, the last one included: "a.b" gives "a_b_",
            // "a..b" gives the same, and "..." gives an empty text.
            if (end > pos) out += s.substr(pos, end - pos) + "_";
            pos = end + 1;
        }
    }
    // Matters only for names taken unchanged, since a split name already ends in "_". Just the
    // last space is replaced.
    if (!out.empty() && out.back() == ' ') out.back() = '_';
    if (out.size() > maxLength) out.resize(maxLength);
    return out;
}

void MakeValidFileName(char* name) {
    if (!name) return;
    // The result can be one character longer than the name, as "a.b" becomes "a_b_". The caller's
    // buffer must therefore have room for SETTING_NAME_SIZE - 2 bytes, terminator included, not
    // just for the old text.
    std::string valid = MakeValidPathComponent(name, SETTING_NAME_SIZE - 3);
    std::memcpy(name, valid.c_str(), valid.size() + 1);
}
