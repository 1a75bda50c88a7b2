// Writers of the language files: langcode.iff, string-section files (every chunk kind a
// section may carry) and the numbered-message files, and the English demo set.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

struct LanguageCodeEntry {
    std::string code; // e.g. "enu"
    int32_t id = 0;
    std::string name;
    std::string region;
};

// FORM DATA / FORM LANG / FORM WIN3 with one CODE chunk per entry.
std::string languageCodesIff(const std::vector<LanguageCodeEntry>& codes);
// The codes the demo install knows: English (United States) and a few others.
std::vector<LanguageCodeEntry> standardLanguageCodes();

struct SectionData {
    std::string language = "enu";
    int32_t characterSize = 2; // 1: 8-bit text (units cut to their low byte)
    int32_t value1 = 0;
    int32_t value2 = 0;
    std::string sectionName;
    // stringCount; 0 takes the number of strings.
    int32_t stringCount = 0;
    std::vector<std::u16string> strings; // no TEXT chunk when empty
    struct Range {
        int32_t first, last;
    };
    std::vector<Range> times;        // TIME when not empty
    std::vector<Range> positions;    // POSN (x, y) when not empty
    std::vector<uint32_t> colours;   // COLR, 0xRRGGBB, when not empty
    std::vector<int32_t> fonts;      // FONT when not empty
    struct Keys {
        int32_t stringIndex = 0;
        std::vector<int32_t> keys;
    };
    std::vector<Keys> keys;          // TKEY when not empty
    std::string extraChunks;         // appended inside FORM LANG as written
};

// FORM DATA / FORM LANG: INFO, then TEXT, TIME, POSN, COLR, FONT and TKEY as present.
std::string sectionIff(const SectionData& section);

// The numbered-message file base name of a message number ("cliloc-1", "cliloc05", ...).
std::string numberedMessageBase(int32_t number);
// The sections holding the messages, by base name: each string with a key list mapping
// its string number to it.
std::map<std::string, SectionData> numberedMessageSections(const std::string& language,
                                                           const std::map<int32_t, std::u16string>& messages);

// Writes folder + "language/" + base + "." + language for every section given. `folder`
// ends in '/'. False when a file cannot be written.
bool writeLanguageFile(const std::string& folder, const std::string& fileName, const std::string& bytes);
bool writeNumberedMessages(const std::string& folder, const std::string& language,
                           const std::map<int32_t, std::u16string>& messages);

// The texts of the section "chat", 0 to 120 in our own wording: window captions, menu
// items and dialog labels (0-20), the lines of chat events 1-41 (21-61, with "%1" and
// "%2"), the command words 65-93 (most end in a blank, some in "$", 77 "/topic" and 93
// "/exit" in neither), the greeting 94, the joined line 95 and the argument dialogs'
// captions from 96.
std::vector<std::u16string> chatTexts();

// The entries of the section "options" in our own wording: entry 0 the restart message;
// then for each of the ten tabs a header ("##", "#TAB<digit>", name, description) and its
// items (label, type line with the "%" key last). Tab 0 holds a check box of each on/off
// kind used below, tab 1 a colour, a hue, a font choice, a slider and a radio group, tab 2
// the game-play window size (a deferred choice); tab 4 carries the six labels of the macro
// page and tab 9 the four labels of the filter page as "#DUMMY" items; "#END" closes it.
std::vector<std::u16string> optionsTexts();

// The English language set of the demo install: langcode.iff, the sections the client
// loads at start-up and those the screens use, and the numbered messages.
bool writeDemoLanguageSet(const std::string& folder);

} // namespace kvtest
