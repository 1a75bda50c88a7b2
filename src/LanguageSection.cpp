/*
 * Finds a section file, parses it into per-string arrays and looks strings up by number, key or
 * frame. load picks the file and hands its bytes to loadFromMemory, which runs parse over an Iff
 * reader. INFO comes first because its string count sizes the arrays that the later chunks fill;
 * those chunks may come in any order. The loaders signal trouble through the reader's failed
 * state, which parse tests, rather than through their return values.
 */
#include "LanguageSection.h"
#include "Iff.h"

#include "core/ByteReader.h"
#include "core/FileManager.h"
#include "core/KVReport.h"

#include <cstring>

namespace {
constexpr IffTag TAG_DATA = makeIffTag('D', 'A', 'T', 'A');
constexpr IffTag TAG_LANG = makeIffTag('L', 'A', 'N', 'G');
constexpr IffTag TAG_INFO = makeIffTag('I', 'N', 'F', 'O');
constexpr IffTag TAG_TEXT = makeIffTag('T', 'E', 'X', 'T');
constexpr IffTag TAG_TIME = makeIffTag('T', 'I', 'M', 'E');
constexpr IffTag TAG_POSN = makeIffTag('P', 'O', 'S', 'N');
constexpr IffTag TAG_COLR = makeIffTag('C', 'O', 'L', 'R');
constexpr IffTag TAG_FONT = makeIffTag('F', 'O', 'N', 'T');
constexpr IffTag TAG_TKEY = makeIffTag('T', 'K', 'E', 'Y');

// Passed as the signature, which reportError prints after the message.
const char* const kLoad = "LanguageSection::load:";
const char* const kLoadText = "LanguageSection::loadText:";
} // namespace

LanguageSection::LanguageSection() = default;
LanguageSection::~LanguageSection() = default;

bool LanguageSection::load(const char* base, const char* requestedCode, const char* sectionName, const char* userCode,
                           const char* defaultCode) {
    if (!base) return false;
    // Stored before the search, so it is kept even when no file is found.
    m_requestedSection = sectionName ? sectionName : "";
    // Only the requested code is replaced by an empty string when null; the loop skips null and
    // empty codes alike.
    const char* codes[3] = {requestedCode ? requestedCode : "", userCode, defaultCode};
    for (int i = 0; i < 6; ++i) {
        if (!codes[i / 2] || !codes[i / 2][0]) continue; // no such language (yet)
        std::string name = std::string(i % 2 ? "language\\" : "") + base + "." + codes[i / 2];
        uint8_t* data = nullptr;
        int32_t size = FileManager::load(name.c_str(), &data);
        if (size <= 0) continue;
        m_loadedCode = codes[i / 2];
        // The first file that can be read decides: if it is malformed, load returns false and
        // tries no further language.
        bool ok = loadFromMemory(base, data, size, name.c_str());
        delete[] data;
        return ok;
    }
    KVReport::warning("LanguageSection::load: cannot load from file '%s'.\n", base);
    return false;
}

// The reader works directly on data, which therefore has to stay valid until this returns. On
// failure fields already parsed keep their values, so callers must go by the result.
bool LanguageSection::loadFromMemory(const char* base, const uint8_t* data, int32_t size, const char* fileName) {
    m_fileName = base ? base : "";
    Iff iff(data, size);
    iff.setFileName(fileName);
    if (!parse(iff, size) || iff.failed()) return false;
    m_loaded = true;
    return true;
}

// When structural errors are not fatal, execution goes on after a report, with reads giving 0 or
// an empty text, until the next test of failed().
bool LanguageSection::parse(Iff& iff, int32_t fileSize) {
    if (!iff.enterForm(TAG_DATA) || !iff.enterForm(TAG_LANG) || !iff.enterChunk(TAG_INFO)) return false;
    char text[MAX_INFO_TEXT + 1];
    int32_t n = iff.readString(text, sizeof text);
    // readString returns the length in the file even when it cuts the text: 511 characters fit the
    // 512-byte buffer, 512 are refused.
    if (n > MAX_INFO_TEXT) iff.reportError(kLoad, "Language code longer than 511 characters.", true);
    m_language = text;
    m_characterSize = iff.readInt32(false);
    m_value1 = iff.readInt32(false);
    n = iff.readString(text, sizeof text);
    if (n > MAX_INFO_TEXT) iff.reportError(kLoad, "Section name longer than 511 characters.", true);
    m_sectionName = text;
    m_value2 = iff.readInt32(false);
    int32_t count = iff.readInt32(false);
    if (iff.failed()) return false;
    // Tested here to give INFO its own message, so exitChunk is called without its check.
    if (iff.charsLeft() != 0) iff.reportError(kLoad, "Extra data in CHUNK INFO.", true);
    iff.exitChunk(TAG_INFO, false);
    if (m_characterSize != 1 && m_characterSize != 2) iff.reportError(kLoad, "Illegal character size.", true);
    if (count < 1) iff.reportError(kLoad, "stringCount <= 0.", true);
    // Every string takes at least its terminator in the file.
    if (count > fileSize) iff.reportError(kLoad, "stringCount larger than the file.", true);
    // The count must pass these tests before the resize below, or a bad value from the file would
    // decide how much memory is allocated.
    if (iff.failed()) return false;
    m_stringCount = count;
    m_strings.clear();
    // Fills the array with null pointers, which remain if the file has no TEXT chunk; getStr
    // handles them.
    m_strings.resize(static_cast<size_t>(count));

    // Each branch leaves the block it entered, so the end tested here is that of LANG. A repeated
    // chunk replaces the data of the earlier one.
    while (!iff.failed() && !iff.atEndOfBlock()) {
        IffTag tag = iff.getCurrentTag();
        if (tag == TAG_TEXT) {
            if (!iff.enterChunk(tag)) break;
            if (m_characterSize == 1) loadText(iff);
            else loadText16(iff);
            // The text loaders read through their own ByteReader and leave the reader's cursor at
            // the chunk's start. With the check on, every TEXT chunk that holds data would be
            // reported as having extra data.
            iff.exitChunk(tag, false);
        } else if (tag == TAG_TIME || tag == TAG_POSN || tag == TAG_COLR || tag == TAG_FONT || tag == TAG_TKEY) {
            if (!iff.enterChunk(tag)) break;
            if (tag == TAG_TIME) loadPairs(iff, m_timeFirst, m_timeLast);
            else if (tag == TAG_POSN) loadPairs(iff, m_posX, m_posY);
            else if (tag == TAG_COLR) loadColours(iff);
            else if (tag == TAG_FONT) loadFonts(iff);
            else loadKeys(iff);
            // These loaders read through the reader itself, so the check makes a chunk longer than
            // the string count calls for an error.
            iff.exitChunk(tag, true);
        } else if (tag == 0) {
            // Reached when one to three bytes are left in LANG, or when the tag bytes are all
            // zero. It is only a warning, so what was loaded so far is kept.
            iff.reportError(kLoad, "Very Strange Error. Maybe Premature EOF?", false);
            break;
        } else {
            iff.reportError(kLoad, "Ignoring Unexpected FORM or CHUNK.", false);
            iff.skipBlock();
        }
    }
    iff.exitForm(TAG_LANG);
    iff.exitForm(TAG_DATA);
    return !iff.failed();
}

// Needs exactly m_stringCount terminated strings: for a count of 2, "a" and "b" with their zeros
// take 4 bytes, and a fifth byte is an error.
bool LanguageSection::loadText(Iff& iff) {
    ByteReader r(iff.getCurrentData(), iff.charsLeft());
    for (int32_t i = 0; i < m_stringCount; ++i) {
        size_t start = r.pos();
        bool terminated = false;
        while (r.has(1))
            if (r.u8() == 0) {
                terminated = true;
                break;
            }
        if (!terminated) { // the chunk ended before the terminator
            iff.reportError(kLoadText, "NOT ENOUGH DATA! Check string count.", true);
            return false;
        }
        // The terminator was found inside the chunk, so the pointer passed here is a complete C
        // string.
        m_strings[static_cast<size_t>(i)] =
            std::make_unique<CUnicodeString>(reinterpret_cast<const char*>(r.data() + start));
    }
    if (r.remaining() != 0) {
        iff.reportError(kLoadText, "TOO MUCH DATA! Check string count.", true);
        return false;
    }
    return true;
}

bool LanguageSection::loadText16(Iff& iff) {
    // An odd last byte is left out of the reader: 7 bytes give 3 units, and the seventh is not
    // reported as too much data.
    uint32_t units = iff.charsLeft() / 2;
    ByteReader r(iff.getCurrentData(), static_cast<size_t>(units) * 2);
    std::u16string s;
    for (int32_t i = 0; i < m_stringCount; ++i) {
        s.clear();
        bool terminated = false;
        while (r.has(2)) {
            char16_t c = static_cast<char16_t>(r.u16le());
            if (!c) {
                terminated = true;
                break;
            }
            s.push_back(c);
        }
        if (!terminated) {
            iff.reportError(kLoadText, "NOT ENOUGH DATA! Check string count.", true);
            return false;
        }
        m_strings[static_cast<size_t>(i)] = std::make_unique<CUnicodeString>(s.c_str());
    }
    if (r.remaining() != 0) {
        iff.reportError(kLoadText, "TOO MUCH DATA! Check string count.", true);
        return false;
    }
    return true;
}

// The values are interleaved in the file: a[0], b[0], a[1], b[1] and so on. Both arrays end up the
// same length, or both empty on an error, so testing one of them is enough before indexing either.
bool LanguageSection::loadPairs(Iff& iff, std::vector<int32_t>& a, std::vector<int32_t>& b) {
    a.assign(static_cast<size_t>(m_stringCount), 0);
    b.assign(static_cast<size_t>(m_stringCount), 0);
    for (int32_t i = 0; i < m_stringCount && !iff.failed(); ++i) {
        a[static_cast<size_t>(i)] = iff.readInt32(false);
        b[static_cast<size_t>(i)] = iff.readInt32(false);
    }
    if (iff.failed()) {
        a.clear();
        b.clear();
    }
    return !iff.failed();
}

bool LanguageSection::loadColours(Iff& iff) {
    m_colours.assign(static_cast<size_t>(m_stringCount), 0);
    for (int32_t i = 0; i < m_stringCount && !iff.failed(); ++i) {
        uint32_t red = static_cast<uint32_t>(iff.readInt32(false));
        uint32_t green = static_cast<uint32_t>(iff.readInt32(false));
        uint32_t blue = static_cast<uint32_t>(iff.readInt32(false));
        // Packs red highest: 255, 128, 0 gives 0xFF8000. The parts are not masked, so one above
        // 255 carries into its neighbour; unsigned arithmetic keeps large values from overflowing
        // a signed type.
        m_colours[static_cast<size_t>(i)] = static_cast<int32_t>(red * 65536u + green * 256u + blue);
    }
    if (iff.failed()) m_colours.clear();
    return !iff.failed();
}

bool LanguageSection::loadFonts(Iff& iff) {
    m_fonts.assign(static_cast<size_t>(m_stringCount), 0);
    for (int32_t i = 0; i < m_stringCount && !iff.failed(); ++i) m_fonts[static_cast<size_t>(i)] = iff.readInt32(false);
    if (iff.failed()) m_fonts.clear();
    return !iff.failed();
}

// Each entry holds a string index, a key count and the keys. The entry's own position need not
// equal its string index, which is range-checked only in getStr.
bool LanguageSection::loadKeys(Iff& iff) {
    m_keys.assign(static_cast<size_t>(m_stringCount), KeyList{});
    for (int32_t i = 0; i < m_stringCount && !iff.failed(); ++i) {
        KeyList& list = m_keys[static_cast<size_t>(i)];
        list.stringIndex = iff.readInt32(false);
        int32_t count = iff.readInt32(false);
        if (iff.failed()) break;
        // Tested before the resize; 12 bytes left allow at most 3 keys. It also guarantees that
        // the key reads below find their data, so that loop needs no test for failure.
        if (count < 0 || count > MAX_KEYS || static_cast<uint32_t>(count) > iff.charsLeft() / 4) {
            iff.reportError(kLoad, "Key count out of range in CHUNK TKEY.", true);
            break;
        }
        list.keys.resize(static_cast<size_t>(count));
        for (int32_t k = 0; k < count; ++k) list.keys[static_cast<size_t>(k)] = iff.readInt32(false);
    }
    if (iff.failed()) m_keys.clear();
    return !iff.failed();
}

// Once the section has key lists, number is a key and is never used as an index.
CUnicodeString* LanguageSection::getStr(int32_t number, bool quiet) {
    if (!m_keys.empty()) {
        for (const KeyList& list : m_keys) {
            bool holds = false;
            for (int32_t key : list.keys)
                if (key == number) {
                    holds = true;
                    break;
                }
            if (!holds) continue;
            // The index comes from the file: one outside the strings finds nothing.
            if (list.stringIndex >= 0 && list.stringIndex < m_stringCount) {
                CUnicodeString* s = m_strings[static_cast<size_t>(list.stringIndex)].get();
                if (s) return s;
            }
            // The first list holding the key decides; later lists with the same key are not
            // searched, even when this one leads to no string.
            break;
        }
        if (!quiet) KVReport::error("LanguageSection::getStr:string number (%d) is NULL !\n", number);
        return nullptr;
    }
    if (number < 0 || number >= m_stringCount) {
        if (!quiet) {
            KVReport::error("FILE:%s, Function:LanguageSection::getStr: given string number (%d) out of range (0-%d)\n",
                            __FILE__, number, m_stringCount - 1);
            KVReport::error("FILE:%s, Function:LanguageSection::getStr: string number (%d) is NULL !\n", __FILE__,
                            number);
            KVReport::error("LanguageSection::getStr:string number (%d) is NULL !\n", number);
        }
        return nullptr;
    }
    CUnicodeString* s = m_strings[static_cast<size_t>(number)].get();
    if (!s && !quiet) {
        KVReport::error("FILE:%s, Function:LanguageSection::getStr: string number (%d) is NULL !\n", __FILE__, number);
        KVReport::error("LanguageSection::getStr:string number (%d) is NULL !\n", number);
    }
    return s;
}

CUnicodeString* LanguageSection::getStrForFrame(int32_t position, int32_t& index) {
    index = -1;
    if (m_timeFirst.empty()) {
        KVReport::error("FILE:%s, Function:LanguageSection::getStrForFrame: no frame timing information\n", __FILE__);
        return nullptr;
    }
    for (int32_t i = 0; i < m_stringCount; ++i) {
        // Both ends are inclusive: with ranges 0-10 and 10-20, position 10 gives index 0. The
        // index is set even if that string is null.
        if (m_timeFirst[static_cast<size_t>(i)] <= position && position <= m_timeLast[static_cast<size_t>(i)]) {
            index = i;
            return m_strings[static_cast<size_t>(i)].get();
        }
    }
    return nullptr;
}
