/*
 * Checks new character names against fixed rules and word lists, and keeps the user's obscene
 * words and ignored characters in tables backed by two files. LoadWordLists fills the tables,
 * SaveWordLists writes one of them back in the same format, and IsIgnored searches the ignore
 * table. The name check uses the built-in lists and not the user's table. The tables are one
 * shared object that callers may change through GetWordLists, so the loops that read them also
 * check the fixed limits.
 */
#include "app/WordLists.h"
#include "core/ByteReader.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/TextUtil.h"
#include "app/config.h"

#include <cstring>
#include <string>
#include <vector>

bool IsNamePunctuation(char c) { return c == ' ' || c == '-' || c == '.' || c == '\''; }

namespace {
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
} // namespace

bool IsInvalidNameChar(char c) { return !isAsciiLetter(c) && !IsNamePunctuation(c); }

namespace CApp {

namespace {
// Zero-initialised, so both lists count as empty until LoadWordLists has run.
WordLists g_lists{};

const char* const kObsceneFile = "kvobscene.lst";
const char* const kIgnoreFile = "ignore.lst";

// Titles a name may not start with.
const char* const kTitles[] = {"Lord", "Lady", "GM", "Counselor", "Seer"};

// Professions and ranks.
const char* const kRankWords[] = {
    "King",    "Queen",   "Prince",  "Princess", "Duke",     "Duchess", "Baron",   "Baroness",
    "Count",   "Countess", "Earl",   "Knight",   "Sir",      "Dame",    "Emperor", "Empress",
    "Guard",   "Guardsman", "Captain", "General", "Sheriff", "Mayor",   "Magistrate", "Priest",
    "Bishop",  "Admiral", "Marshal", "Squire",  "Constable", "Regent",  "Chancellor", "Master",
    nullptr};
// The maker's names and status words.
const char* const kReservedWords[] = {"Tollworks", "TW", "Staff", "Admin", "Moderator", nullptr};
const char* const kObsceneWords1[] = {
    "fuck",   "fucker",  "fucking", "motherfucker", "shit",  "shitty", "bullshit", "cunt",
    "bitch",  "bastard", "asshole", "arse",         "arsehole", "dick", "dickhead", "cock",
    "cocksucker", "pussy", "whore", "slut",        "twat",  "wanker", "prick",    nullptr};
const char* const kObsceneWords2[] = {
    "piss",  "pissed", "crap",   "bollocks", "bugger", "tits",  "titties", "boobs", "penis", "vagina", "anus",
    "dildo", "porn",   "rape",   "rapist",   "nazi",   "hitler", "jackass", "scrotum", "testicle", "wank", nullptr};
const char* const* const kWordLists[] = {kRankWords, kReservedWords, kObsceneWords1, kObsceneWords2};

// Writes a word-list file whole (a temporary file renamed into place) where it is read from.
void writeWholeFile(const char* name, const std::vector<uint8_t>& bytes) {
    ConfigFile::replace(ConfigFile::pathFor(name), std::string(bytes.begin(), bytes.end()), false);
}
} // namespace

WordLists& GetWordLists() { return g_lists; }

bool IsInvalidName(const char* name) {
    if (!name) return true;
    // 1. A letter first.
    if (!isAsciiLetter(name[0])) return true;
    // 2. Letters and single punctuation characters only.
    size_t n = std::strlen(name);
    // Two punctuation characters side by side are refused, even different ones: "Mary-Ann" passes
    // this step, "Mary--Ann" and "Mary- Ann" do not. A single one at the end is accepted.
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        if (IsInvalidNameChar(c)) return true;
        if (IsNamePunctuation(c) && i + 1 < n && IsNamePunctuation(name[i + 1])) return true;
    }
    // 3. No title at the start.
    for (const char* title : kTitles)
        if (BoyerMooreSearch(title, name) == 0) return true;
    // 4. No listed word standing as a word of its own (the first occurrence only).
    for (const char* const* list : kWordLists) {
        // Titles are refused as a bare prefix, but a listed word must have punctuation or an end
        // of the name on both sides. In "Mary King" the word is found at 5 and ends at 9, the
        // name's length, so the name is refused. In "Kingsley" it ends at 4, before an 's', and
        // does not count.
        for (const char* const* w = list; *w; ++w) {
            int32_t at = BoyerMooreSearch(*w, name);
            if (at < 0) continue;
            size_t end = static_cast<size_t>(at) + std::strlen(*w);
            bool freeStart = at == 0 || IsNamePunctuation(name[at - 1]);
            bool freeEnd = end == n || IsNamePunctuation(name[end]);
            if (freeStart && freeEnd) return true;
        }
    }
    return false;
}

namespace {
// Reads one unshifted unit; false at the end of the file.
bool readUnit(FILE* file, char16_t& unit) {
    uint8_t b[2];
    if (FileManager::read(b, 2, 1, file) != 1) return false;
    // The cast keeps 16 bits, so the subtraction wraps and undoes the addition in SaveWordLists
    // for every unit. 'a' (0x0061) is stored as 0x2A78. A single odd byte at the end of the file
    // is treated as the end.
    unit = static_cast<char16_t>(bytes::get16le(b) - WORD_LIST_SHIFT);
    return true;
}
} // namespace

const char16_t* ReadWordListLine(FILE* file) {
    // The next call overwrites this buffer, so a caller that wants to keep the word must copy it,
    // as LoadWordLists does.
    static char16_t word[OBSCENE_WORD_LENGTH];
    word[0] = 0;
    if (!file) return nullptr;
    int32_t n = 0;
    char16_t unit;
    bool any = false;
    while (readUnit(file, unit)) {
        any = true;
        if (unit == u'\r' || unit == u'\n') {
            // CR LF and LF CR count as one line end. A different unit belongs to the next line, so
            // the file is moved back its two bytes; LF LF therefore gives an empty word for the
            // second LF.
            char16_t other = unit == u'\r' ? u'\n' : u'\r';
            char16_t following;
            if (readUnit(file, following) && following != other) FileManager::seek(file, -2, SEEK_CUR);
            word[n] = 0;
            return word;
        }
        // Units past the 29th are still read and then dropped, so the rest of a long line does not
        // turn into a word of its own.
        if (n < OBSCENE_WORD_LENGTH - 1) word[n++] = unit;
    }
    word[n] = 0;
    // A last word without a line end is still returned. An empty line gives an empty string and
    // not null, so it does not end the loading loop.
    return any ? word : nullptr;
}

void LoadWordLists() {
    g_lists.obsceneCount = 0;
    if (FILE* f = FileManager::open(kObsceneFile, "rb")) {
        while (const char16_t* w = ReadWordListLine(f)) {
            // Empty lines take no place in the table. Once 80 words are held, the remaining lines
            // are read and passed over.
            if (!w[0] || g_lists.obsceneCount >= MAX_OBSCENE_WORDS) continue;
            std::memcpy(g_lists.obscene[g_lists.obsceneCount++], w, sizeof g_lists.obscene[0]);
        }
        FileManager::close(f);
    }
    g_lists.ignoredCount = 0;
    if (FILE* f = FileManager::open(kIgnoreFile, "rb")) {
        // A record is 34 bytes: 30 for the name and 4 for the serial, low byte first. Reading it
        // as bytes keeps the file format free of any padding in IgnoreEntry. An incomplete record
        // at the end is not counted.
        uint8_t record[IGNORE_NAME_LENGTH + 4];
        while (g_lists.ignoredCount < MAX_IGNORED && FileManager::read(record, sizeof record, 1, f) == 1) {
            IgnoreEntry& e = g_lists.ignored[g_lists.ignoredCount++];
            std::memcpy(e.name, record, IGNORE_NAME_LENGTH);
            e.name[IGNORE_NAME_LENGTH - 1] = 0; // a full name field carries no terminator of its own
            e.serial = bytes::get32le(record + IGNORE_NAME_LENGTH);
        }
        FileManager::close(f);
    }
}

void SaveWordLists(int which) {
    std::vector<uint8_t> out;
    if (which == 0) {
        // The line end passes through here as well as the letters, because ReadWordListLine
        // removes the shift before it looks for one.
        auto put = [&out](char16_t unit) {
            uint8_t b[2];
            bytes::put16le(b, static_cast<uint16_t>(unit + WORD_LIST_SHIFT));
            out.insert(out.end(), b, b + 2);
        };
        for (int32_t i = 0; i < g_lists.obsceneCount && i < MAX_OBSCENE_WORDS; ++i) {
            const char16_t* w = g_lists.obscene[i];
            for (int32_t k = 0; k < OBSCENE_WORD_LENGTH - 1 && w[k]; ++k) put(w[k]);
            put(u'\n');
        }
        writeWholeFile(kObsceneFile, out);
    } else if (which == 1) {
        for (int32_t i = 0; i < g_lists.ignoredCount && i < MAX_IGNORED; ++i) {
            uint8_t record[IGNORE_NAME_LENGTH + 4] = {};
            const IgnoreEntry& e = g_lists.ignored[i];
            // The record starts zeroed and at most 29 bytes are copied, so the name is padded with
            // zeros and its 30th byte stays a terminator.
            std::memcpy(record, e.name, strnlen(e.name, IGNORE_NAME_LENGTH - 1));
            bytes::put32le(record + IGNORE_NAME_LENGTH, e.serial);
            out.insert(out.end(), record, record + sizeof record);
        }
        writeWholeFile(kIgnoreFile, out);
    }
}

bool IsIgnored(uint32_t serial) {
    for (int32_t i = 0; i < g_lists.ignoredCount && i < MAX_IGNORED; ++i)
        if (g_lists.ignored[i].serial == serial) return true;
    return false;
}

} // namespace CApp
