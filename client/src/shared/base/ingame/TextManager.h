// The journal of texts seen in the game: the last 100 speech lines, emotes, name labels and
// system lines in the order shown, each in the 8-bit or UTF-16 form it arrived in, appended
// to the journal log file when one is configured. The bark constructors enter their texts
// through AddLine / AddLineUnicode, prefixed as the journal prefix says; the journal window
// reads the list from its head.
#pragma once
#include "core/HookTable.h"
#include <cstdint>
#include <string>

class CGump;
class CBarkGump;

struct JournalEntry {
    std::string text;      // the 8-bit form (isUnicode 0)
    std::u16string wide;   // the UTF-16 form (isUnicode 1)
    uint32_t hue = 0;
    uint32_t isUnicode = 0;
    JournalEntry* next = nullptr; // toward the newest
    JournalEntry* prev = nullptr; // toward the oldest
};

// What the journal asks of its windows (the journal window fills these): the oldest entry
// is about to be freed (a window showing it moves on to the next one; the window counts
// its entries from the oldest, so every index it holds moves down by one), and the refresh
// after a new line (scroll to the end unless pinned, thumb, redraw). Until filled nothing
// is asked.
struct JournalWindowHooks {
    void (*oldestDropped)(CGump* window) = [](CGump*) { HookNotWired("JournalWindowHooks::oldestDropped"); };
    void (*refresh)(CGump* window) = [](CGump*) { HookNotWired("JournalWindowHooks::refresh"); };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("oldestDropped", &JournalWindowHooks::oldestDropped);
        visit("refresh", &JournalWindowHooks::refresh);
    }
};
static_assert(HookTableListsEveryEntry<JournalWindowHooks>());
extern JournalWindowHooks journalWindowHooks;

// How the next bark enters the journal: 1 as it is, 2 after the speaker's name and ": ",
// 3 after "You see: ". The bark constructors put it back to 1 with no name.
constexpr uint8_t JOURNAL_PLAIN = 1;
constexpr uint8_t JOURNAL_NAMED = 2;
constexpr uint8_t JOURNAL_YOU_SEE = 3;
constexpr int32_t JOURNAL_NAME_SIZE = 30; // 29 characters and a terminator
constexpr int32_t JOURNAL_CAPACITY = 100;
extern uint8_t journalPrefixMode;
extern char journalPrefixName[JOURNAL_NAME_SIZE];
// While set, nothing enters the journal (saved texts being shown again).
extern bool journalSuspended;

// The one setter of the prefix: a mode outside 1..3 counts as 1; the name (server text) is
// cut to 29 characters.
void SetJournalPrefix(int32_t mode, const char* name);

namespace TextManager {
void startup();
// Frees the journal entries.
void shutdown();
// Closes the journal log file when it is open.
void CloseJournalFile();

// Appends an entry (the oldest goes first once 100 are kept); returns the new count.
int32_t AddEntry(const char* text, uint32_t hue);
int32_t AddEntryUnicode(const char16_t* text, uint32_t hue);
// One line of the journal log file, when saving is on and a file is named.
void LogLine(const char* text);
void LogLineUnicode(const char16_t* text);
// Entry, log line and refresh of the open journal windows, unless the journal is suspended.
void AddLine(const char* text, uint32_t hue);
void AddLineUnicode(const char16_t* text, uint32_t hue);

JournalEntry* Head(); // the oldest
JournalEntry* Tail(); // the newest
int32_t Count();
// The entry at `index`, 0 the oldest, found through the journal's index; null outside 0..Count() - 1.
JournalEntry* Entry(int32_t index);
} // namespace TextManager

// A system line at the bottom of the game view, entered in the journal: null (nothing
// shown) for a font that is not loaded.
CBarkGump* ShowSystemMessage(int32_t hue, int32_t font, const char* text);
// The same for UTF-16 text in the bark font with a language code (null: the user's).
CBarkGump* ShowUnicodeSystemMessage(int32_t hue, int32_t font, const char16_t* text, const char* language);

// What the object messages ask of the system lines (the death screen clears them).
void InstallSystemLineHooks();
