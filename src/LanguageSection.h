// One string section of the language files: an array of UTF-16 strings addressed by
// number, with optional per-string timing, position, colour, font and key data. Loaded
// from the section file "<base>.<language code>" (Iff format), looked for in the
// requested language, then the user's, then the default language, each in the search
// paths' roots and in "language\".
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CUnicodeString.h"

class Iff;

class LanguageSection {
public:
    // The most keys one string may carry.
    static constexpr int32_t MAX_KEYS = 1000;
    // The longest language code and section name an INFO chunk may hold.
    static constexpr int32_t MAX_INFO_TEXT = 511;

    struct KeyList {
        int32_t stringIndex = 0;
        std::vector<int32_t> keys;
    };

    LanguageSection();
    ~LanguageSection();
    LanguageSection(const LanguageSection&) = delete;
    LanguageSection& operator=(const LanguageSection&) = delete;

    // Finds and reads the section file of base (six tries: the requested code, the user's
    // code, the default code, each as is and below "language\"; a null or empty code is
    // skipped). False when none can be read or the file is malformed.
    bool load(const char* base, const char* requestedCode, const char* sectionName, const char* userCode,
              const char* defaultCode);
    // Reads a section file already in memory (fileName names it in reports).
    bool loadFromMemory(const char* base, const uint8_t* data, int32_t size, const char* fileName);

    int32_t getCount() const { return m_stringCount; }
    // The string of the number (through the key lists when the section has them), or null
    // with error reports unless quiet. The string belongs to the section.
    CUnicodeString* getStr(int32_t number, bool quiet = false);
    // The first string (lowest index) whose time range holds the position, its index in
    // index; null and -1 when none does.
    CUnicodeString* getStrForFrame(int32_t position, int32_t& index);

    bool isLoaded() const { return m_loaded; }
    const std::string& getFileName() const { return m_fileName; }
    const std::string& getLanguage() const { return m_language; }
    const std::string& getSectionName() const { return m_sectionName; }
    int32_t getCharacterSize() const { return m_characterSize; }
    int32_t getValue1() const { return m_value1; }
    int32_t getValue2() const { return m_value2; }
    // The language code of the file actually read and the section name it was asked under
    // (so that the section is found again under the names it was asked for).
    const std::string& getLoadedCode() const { return m_loadedCode; }
    const std::string& getRequestedSection() const { return m_requestedSection; }

    bool hasTimes() const { return !m_timeFirst.empty(); }
    bool hasPositions() const { return !m_posX.empty(); }
    bool hasColours() const { return !m_colours.empty(); }
    bool hasFonts() const { return !m_fonts.empty(); }
    bool hasKeys() const { return !m_keys.empty(); }
    // Per-string data; 0 when the section has none or the index is out of range.
    int32_t getTimeFirst(int32_t i) const { return at(m_timeFirst, i); }
    int32_t getTimeLast(int32_t i) const { return at(m_timeLast, i); }
    int32_t getPosX(int32_t i) const { return at(m_posX, i); }
    int32_t getPosY(int32_t i) const { return at(m_posY, i); }
    int32_t getColour(int32_t i) const { return at(m_colours, i); }
    int32_t getFont(int32_t i) const { return at(m_fonts, i); }
    const KeyList* getKeyList(int32_t i) const {
        return i >= 0 && static_cast<size_t>(i) < m_keys.size() ? &m_keys[static_cast<size_t>(i)] : nullptr;
    }

    // The next section of the manager's list of loaded sections.
    LanguageSection* next = nullptr;

private:
    static int32_t at(const std::vector<int32_t>& v, int32_t i) {
        return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : 0;
    }
    bool parse(Iff& iff, int32_t fileSize);
    bool loadText(Iff& iff);
    bool loadText16(Iff& iff);
    bool loadPairs(Iff& iff, std::vector<int32_t>& a, std::vector<int32_t>& b);
    bool loadColours(Iff& iff);
    bool loadFonts(Iff& iff);
    bool loadKeys(Iff& iff);

    bool m_loaded = false;
    std::string m_fileName;
    std::string m_language;
    std::string m_sectionName;
    int32_t m_characterSize = 0;
    int32_t m_value1 = 0;
    int32_t m_value2 = 0;
    int32_t m_stringCount = 0;
    std::vector<std::unique_ptr<CUnicodeString>> m_strings;
    std::vector<int32_t> m_timeFirst, m_timeLast;
    std::vector<int32_t> m_posX, m_posY;
    std::vector<int32_t> m_colours;
    std::vector<int32_t> m_fonts;
    std::vector<KeyList> m_keys;
    std::string m_loadedCode;
    std::string m_requestedSection;
};
