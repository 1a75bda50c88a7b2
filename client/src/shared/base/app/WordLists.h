// Words the application checks: the name check of new character names, the user's
// obscene-word list (kvobscene.lst) and the ignore list (ignore.lst).
#pragma once
#include <cstdint>
#include <cstdio>

// True for blank, "-", "." and apostrophe.
bool IsNamePunctuation(char c);
// True for a character that is neither an ASCII letter nor name punctuation.
bool IsInvalidNameChar(char c);

namespace CApp {

constexpr int MAX_OBSCENE_WORDS = 80;
constexpr int OBSCENE_WORD_LENGTH = 30; // 29 units and a terminator
constexpr int MAX_IGNORED = 20;
constexpr int IGNORE_NAME_LENGTH = 30;  // 29 bytes and a terminator
// Every unit of kvobscene.lst is stored increased by this amount.
constexpr uint16_t WORD_LIST_SHIFT = 0x2A17;

struct IgnoreEntry {
    char name[IGNORE_NAME_LENGTH];
    uint32_t serial;
};

struct WordLists {
    char16_t obscene[MAX_OBSCENE_WORDS][OBSCENE_WORD_LENGTH];
    int32_t obsceneCount;
    IgnoreEntry ignored[MAX_IGNORED];
    int32_t ignoredCount;
};

// The tables (read by the speech filter and the options window).
WordLists& GetWordLists();

// True when a new name breaks a naming rule (a null name counts as invalid).
bool IsInvalidName(const char* name);
// The next word of kvobscene.lst (a buffer owned by the function, cut to 29 units), or
// null at the end of the file.
const char16_t* ReadWordListLine(FILE* file);
void LoadWordLists();
// 0 writes kvobscene.lst, 1 writes ignore.lst; other values do nothing.
void SaveWordLists(int which);
bool IsIgnored(uint32_t serial);

} // namespace CApp
