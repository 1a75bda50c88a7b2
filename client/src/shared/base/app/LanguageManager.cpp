/*
 * Decides which language the client uses, caches string sections loaded from language files, and
 * turns message numbers into text. At start-up a built-in English entry is joined by those of
 * langcode.iff, the user's code is taken from the system locale and then from the configuration,
 * and common sections are loaded. getMessage maps a number to a file and a string, going through
 * loadSection and its cache; formatMessage fills in tokens and may call getMessage again. The
 * state is global and has no locking here, and shutdown frees every entry and section handed out.
 */
#include "app/LanguageManager.h"

#include "net/LanguageTranslationServer.h"
#include "core/TextUtil.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "app/config.h"

#include "Iff.h"
#include "LanguageSection.h"

#include "platform/Locale.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace LanguageManager {

namespace {
constexpr IffTag TAG_DATA = makeIffTag('D', 'A', 'T', 'A');
constexpr IffTag TAG_LANG = makeIffTag('L', 'A', 'N', 'G');
constexpr IffTag TAG_WIN3 = makeIffTag('W', 'I', 'N', '3');
constexpr IffTag TAG_CODE = makeIffTag('C', 'O', 'D', 'E');
const char* const kDefaultCode = "enu";

// This list owns its entries. g_default and g_user only point into it, so they are cleared with it
// and not deleted on their own.
LanguageCode* g_codes = nullptr;
LanguageCode* g_default = nullptr;
LanguageCode* g_user = nullptr;
char g_userCode[4] = {};
LanguageSection* g_sections = nullptr;
bool g_started = false;
// Set while startup runs, so a nested call returns at once instead of destroying the list being
// built. isStarted still gives false during that time.
bool g_starting = false;

bool sameNoCase(const std::string& a, const char* b) { return b && StrICmp(a.c_str(), b) == 0; }

void setUserCode(const char* code) {
    // The four-byte buffer cuts longer input to three characters, so "english" becomes "eng"; null
    // clears the code.
    std::snprintf(g_userCode, sizeof g_userCode, "%s", code ? code : "");
    KVReport::verbose("LanguageManager::setUserLanguageCodeString: userLanguageCodeString='%s'.\n", g_userCode);
}

// Falls back from the given entry to the user's code and then to the default, so the result is not
// null.
const char* codeOf(const LanguageCode* language) {
    if (language) return language->code;
    if (g_userCode[0]) return g_userCode;
    return getDefaultLanguageCodeString();
}

// The language the configuration asks for ("UserLanguageCodeString" of kv.cfg or its
// per-character copy), empty when none.
std::string configuredLanguageCode() {
    char value[64] = {};
    if (!getKVCfgDirective(CFG_UserLanguageCodeString, value, sizeof value)) return {};
    return value;
}

void destroySections() {
    while (g_sections) {
        LanguageSection* next = g_sections->next;
        delete g_sections;
        g_sections = next;
    }
}

void destroyCodes() {
    while (g_codes) {
        LanguageCode* next = g_codes->next;
        delete g_codes;
        g_codes = next;
    }
    g_default = g_user = nullptr;
}

// Either of the section's two codes and either of its two section names may match, so a cached
// section is found under whichever the caller uses. The file name must match in every case.
bool matches(const LanguageSection* s, const char* base, const char* code, const char* sectionName) {
    if (!sameNoCase(s->getFileName(), base)) return false;
    if (!sameNoCase(s->getLanguage(), code) && !sameNoCase(s->getLoadedCode(), code)) return false;
    return sameNoCase(s->getSectionName(), sectionName) || sameNoCase(s->getRequestedSection(), sectionName);
}
} // namespace

void startup() {
    if (g_started || g_starting) return;
    g_starting = true;
    destroyCodes();
    // The built-in entry is made before anything is read, so a default exists even when
    // langcode.iff is missing.
    g_default = new LanguageCode;
    // Four bytes are the three letters and the terminator.
    std::memcpy(g_default->code, kDefaultCode, 4);
    g_default->id = 101;
    g_default->name = "English";
    g_default->region = "United States";
    // Loaded entries go in front of this one. If the file also lists "enu", findLanguageCode
    // returns the file's entry while g_default still points here.
    g_codes = g_default;

    loadLanguageCodes();
    // Runs before the configured code is applied, so a usable language is already set when the
    // configuration names none.
    setLanguageDefaults();
    std::string configured = configuredLanguageCode();
    if (!configured.empty()) setUserLanguageCodeString(configured.c_str());
    LanguageTranslationServer::install();
    LanguageTranslationServer::setUserLanguageCode(g_userCode);

    KVReport::verbose("LanguageManager::findSupportedLanguages.\n");
    // Must follow the choice of language, because the sections are loaded for g_user.
    preLoad();
    KVReport::verbose("LanguageManager::startup: user language set to '%s'.\n", g_userCode);
    g_starting = false;
    g_started = true;
}

void shutdown() {
    LanguageTranslationServer::shutdown();
    destroySections();
    destroyCodes();
    // An empty code makes the next startup consult the system locale again.
    g_userCode[0] = 0;
    g_started = false;
}

bool isStarted() { return g_started; }

bool loadLanguageCodes() {
    uint8_t* data = nullptr;
    int32_t size = FileManager::load("language\\langcode.iff", &data);
    const char* name = "language\\langcode.iff";
    if (size <= 0) {
        size = FileManager::load("langcode.iff", &data);
        name = "langcode.iff";
    }
    if (size <= 0) {
        KVReport::warning("LanguageManager::loadLanguageCodes: file 'langcode.iff'. no bytes read.\n");
        return false;
    }
    KVReport::verbose("LanguageManager::loadLanguageCodes: loaded %d bytes from file 'langcode.iff'.\n", size);
    bool ok = loadLanguageCodesFromMemory(data, size, name);
    // The entries hold their own copies of the strings, so the file buffer can go.
    delete[] data;
    return ok;
}

bool loadLanguageCodesFromMemory(const uint8_t* data, int32_t size, const char* fileName) {
    static const char* const kFn = "LanguageManager::loadLanguageCodes:";
    Iff iff(data, size);
    iff.setFileName(fileName);
    // The codes sit in three nested forms, DATA, LANG and WIN3. If one cannot be entered, no entry
    // is added.
    if (iff.enterForm(TAG_DATA) && iff.enterForm(TAG_LANG) && iff.enterForm(TAG_WIN3)) {
        while (!iff.failed() && !iff.atEndOfBlock()) {
            IffTag tag = iff.getCurrentTag();
            if (tag == TAG_CODE) {
                if (!iff.enterChunk(tag)) break;
                // A chunk of at most 1024 bytes cannot hold a string too long for the 1025-byte
                // buffers, terminator included.
                if (iff.charsLeft() <= 1024) {
                    char code[1025], name[1025], region[1025];
                    iff.readString(code, sizeof code);
                    int32_t id = iff.readInt32(false);
                    iff.readString(name, sizeof name);
                    iff.readString(region, sizeof region);
                    if (iff.failed()) break;
                    auto* entry = new LanguageCode;
                    // At most three letters are copied; the fourth byte keeps its initial zero and
                    // ends the code.
                    for (int i = 0; i < 3 && code[i]; ++i)
                        entry->code[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
                    // Only the low byte of the id is kept: 0x0165 gives 0x65, which is 101.
                    uint8_t low = static_cast<uint8_t>(id & 0xFF);
                    entry->id = low == '?' ? 0 : low;
                    entry->name = name;
                    entry->region = region;
                    // Putting entries in front means that of two with the same code, the later one
                    // in the file is found first.
                    entry->next = g_codes;
                    g_codes = entry;
                } else {
                    iff.reportError(kFn, "Ignoring Unusually large CHUNK CODE.", false);
                }
                // Reached for an oversized chunk too, whose content was not read.
                iff.exitChunk(tag, false);
            } else if (tag == 0) {
                iff.reportError(kFn, "Very Strange Error. Maybe Premature EOF?", false);
                // There is no block to step over here, so the loop has to end.
                break;
            } else {
                iff.reportError(kFn, "Ignoring Unexpected FORM or CHUNK.", false);
                // Steps over the unknown block; without it the loop would meet the same tag again.
                iff.skipBlock();
            }
        }
        iff.exitForm(TAG_WIN3);
        iff.exitForm(TAG_LANG);
        iff.exitForm(TAG_DATA);
    }
    KVReport::verbose("LanguageManager::loadLanguageCodes: loaded language codes.\n");
    // Entries added before a failure stay in the list even when the result is false.
    return !iff.failed();
}

// Letter case and either separator are accepted, and reading stops at the first other character:
// "pt-br" becomes "pt" and "BR" and gives "ptb".
std::string languageCodeForLocale(const char* locale) {
    if (!locale || !*locale) return {};
    std::string lang, territory;
    const char* p = locale;
    while (*p && std::isalpha(static_cast<unsigned char>(*p))) lang += static_cast<char>(std::tolower(static_cast<unsigned char>(*p++)));
    if (*p == '_' || *p == '-') {
        ++p;
        while (*p && std::isalpha(static_cast<unsigned char>(*p))) territory += static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
    }
    if (lang.empty()) return {};
    struct Entry {
        const char* lang;
        const char* territory; // null: any territory not listed before
        const char* code;
    };
    // Rows are tried in order, so a language's row with a null territory must come after its
    // specific ones. "en_ZA" passes the listed English territories and takes "enu"; with the null
    // row first, "en_GB" would get "enu" as well.
    static const Entry kTable[] = {
        {"en", "US", "enu"}, {"en", "GB", "eng"}, {"en", "AU", "ena"}, {"en", "CA", "enc"}, {"en", "NZ", "enz"},
        {"en", "IE", "eni"}, {"en", nullptr, "enu"}, {"de", "CH", "des"}, {"de", "AT", "dea"}, {"de", nullptr, "deu"},
        {"fr", "CA", "frc"}, {"fr", "BE", "frb"}, {"fr", "CH", "frs"}, {"fr", nullptr, "fra"}, {"es", "MX", "esm"},
        {"es", nullptr, "esp"}, {"it", nullptr, "ita"}, {"ja", nullptr, "jpn"}, {"ko", nullptr, "kor"},
        {"zh", "TW", "cht"}, {"zh", "HK", "cht"}, {"zh", nullptr, "chs"}, {"pt", "BR", "ptb"}, {"pt", nullptr, "ptg"},
        {"nl", "BE", "nlb"}, {"nl", nullptr, "nld"}, {"sv", nullptr, "sve"}, {"nb", nullptr, "nor"},
        {"no", nullptr, "nor"}, {"nn", nullptr, "non"}, {"da", nullptr, "dan"}, {"fi", nullptr, "fin"},
        {"pl", nullptr, "plk"}, {"ru", nullptr, "rus"}, {"cs", nullptr, "csy"}, {"hu", nullptr, "hun"},
        {"tr", nullptr, "trk"}, {"el", nullptr, "ell"}, {"is", nullptr, "isl"}, {"sk", nullptr, "sky"},
        {"sl", nullptr, "slv"}, {"hr", nullptr, "hrv"}, {"ro", nullptr, "rom"}, {"bg", nullptr, "bgr"},
        {"uk", nullptr, "ukr"}, {"ar", nullptr, "ara"}, {"he", nullptr, "heb"}, {"th", nullptr, "tha"},
    };
    for (const Entry& e : kTable)
        if (lang == e.lang && (!e.territory || territory == e.territory)) return e.code;
    // The locale "C" gives "c" this way; if no entry has that code, setLanguageDefaults falls back
    // to "enu".
    return lang.substr(0, 3);
}

void setLanguageDefaults() {
    KVReport::verbose("LanguageManager::setLanguageDefaults: start...\n");
    // The locale is consulted only when no code is set, so one given through
    // setUserLanguageCodeString is kept if the list knows it.
    if (!g_userCode[0]) {
        std::string system = languageCodeForLocale(plat::userLocale().c_str());
        if (system.empty()) {
            // The fatal report must not return, since g_default is used right after it.
            if (!g_default)
                KVReport::fatal("LanguageManager::setLanguageDefaults: shouldn't really be here. perhaps "
                                "'defaultLanguageCode' was not set?\n");
            system = g_default->code;
        }
        setUserCode(system.c_str());
    }
    g_user = findLanguageCode(g_userCode);
    // An unknown code is replaced by the default one, which the second lookup finds through the
    // built-in entry.
    if (!g_user) {
        KVReport::warning("LanguageManager::setLanguageDefaults: Your O.S. is currently running in a language not "
                          "supported by the Translation Server. Text may not be translated for you.\n");
        setUserCode(kDefaultCode);
        g_user = findLanguageCode(g_userCode);
    }
    KVReport::verbose("LanguageManager::setLanguageDefaults: stop...\n");
}

// Null or an empty string returns the choice to the system locale. Sections already cached stay in
// the cache.
void setUserLanguageCodeString(const char* code) {
    setUserCode(code);
    setLanguageDefaults();
}

LanguageCode* getUserLanguageCode() { return g_user; }
const char* getUserLanguageCodeString() { return g_userCode; }
LanguageCode* getDefaultLanguageCode() { return g_default; }
const char* getDefaultLanguageCodeString() { return g_default ? g_default->code : kDefaultCode; }
LanguageCode* getLanguageCodes() { return g_codes; }

LanguageCode* findLanguageCode(const char* code) {
    if (!code) return nullptr;
    for (LanguageCode* c = g_codes; c; c = c->next)
        if (StrICmp(c->code, code) == 0) return c;
    return nullptr;
}

const char* getLanguageName() {
    if (g_user) return g_user->name.c_str();
    if (g_default) return g_default->name.c_str();
    KVReport::fatal("LanguageManager::getLanguageName: cannot get language name. would be returning NULL.\n");
}

// Null asks for the user's own id, 0 when no entry is set; an unknown code gets the default
// entry's id.
uint8_t getLanguageId(const char* code) {
    if (!code) return g_user ? g_user->id : 0;
    if (LanguageCode* c = findLanguageCode(code)) return c->id;
    return g_default ? g_default->id : 101;
}

const char* getDefaultFileExtension() {
    if (!g_default)
        KVReport::fatal("LanguageManager::getDefaultFileExtension: shouldn't really be here. perhaps "
                        "'defaultLanguageCode' was not set?\n");
    return g_default->code;
}

// Each name serves as both file and section name. Results are ignored, because the aim is to fill
// the cache and a missing section is tolerated.
void preLoad() {
    static const char* const kSections[] = {"intro",   "gt_0000", "gt_1010",  "gt_2000", "gt_2310", "gt_2400",
                                            "gt_5000", "gt_5400", "skilname", "chat",    "options"};
    for (const char* s : kSections) loadSection(s, g_user, s);
}

LanguageSection* findSection(const char* base, LanguageCode* language, const char* sectionName, bool exact) {
    if (!base || !sectionName) return nullptr;
    // Codes are tried in order of preference: the requested language, the user's, then the
    // default. The whole cache is searched for one code before the next, so a better language wins
    // over a newer section.
    const char* codes[3] = {codeOf(language), g_userCode, getDefaultLanguageCodeString()};
    // An exact search stops after the requested language.
    for (int i = 0; i < (exact ? 1 : 3); ++i) {
        if (!codes[i][0]) continue;
        for (LanguageSection* s = g_sections; s; s = s->next)
            if (matches(s, base, codes[i], sectionName)) return s;
    }
    return nullptr;
}

// Returns the cached section or loads and caches it. The cache keeps ownership, so callers must
// not delete the result. A failed load is not remembered, and the next request tries again.
LanguageSection* loadSection(const char* base, LanguageCode* language, const char* sectionName, bool force,
                             bool mustExist, bool exact) {
    if (!base || !sectionName) return nullptr;
    if (force) {
        KVReport::warning("LanguageManager::loadSection: forcing load of section '%s' from file '%s'\n", sectionName,
                          base);
        // The old section is deleted, so pointers to it or its strings must not be used after a
        // forced load. The search is not exact and may pick a section in a fallback language.
        if (LanguageSection* old = findSection(base, language, sectionName, false)) {
            // Walking the links themselves lets the first section be removed in the same way as a
            // later one.
            for (LanguageSection** link = &g_sections; *link; link = &(*link)->next)
                if (*link == old) {
                    *link = old->next;
                    break;
                }
            delete old;
        }
    }
    if (LanguageSection* s = findSection(base, language, sectionName, exact)) return s;
    auto* section = new LanguageSection;
    if (!section->load(base, codeOf(language), sectionName, g_userCode, getDefaultLanguageCodeString())) {
        if (mustExist) {
            char text[1024];
            std::snprintf(text, sizeof text, "no section <%s> found for language <%s> in file <%s>.\n", sectionName,
                          g_userCode, base);
            KVReport::fatal("LanguageManager::loadSection: %s\n", text);
        }
        delete section;
        return nullptr;
    }
    section->next = g_sections;
    g_sections = section;
    return section;
}

namespace {
const char16_t kErrLineBelowZero[] = u"Error (TID): Line number less than zero : ";
const char16_t kErrNullString[] = u"Error (TID): Null string : ";
const char16_t kErrTooLong[] = u"Error (TID): String too Long : ";
const char16_t kErrTokenRange[] = u"Error (TID): Token Out of Range : ";
constexpr int32_t kMaxMessageLength = 1024; // a message this long or longer is refused
constexpr int32_t kMaxWalked = 511;         // units of a message text that formatting walks
constexpr int32_t kMaxArguments = 64;
} // namespace

// Numbers below 1000000 count from 500000 in "cliloc-1": 500123 is string 123. Higher ones are
// split by thousands: 1042005 is string 5 of "cliloc42", and 1003007 is string 7 of "cliloc03". A
// number below 500000 gives a negative string number and an error text.
CUnicodeString getMessage(int32_t number) {
    char base[32];
    int64_t stringNumber;
    if (number < 1000000) {
        std::snprintf(base, sizeof base, "cliloc-1");
        // Widened first, so that subtracting from a very low number cannot overflow.
        stringNumber = static_cast<int64_t>(number) - 500000;
    } else {
        int64_t rest = static_cast<int64_t>(number) - 1000000;
        std::snprintf(base, sizeof base, "cliloc%2.2d", static_cast<int>(rest / 1000));
        stringNumber = rest % 1000;
    }
    LanguageSection* section = loadSection(base, g_user, base, false, false, false);
    const char16_t* error = nullptr;
    CUnicodeString* found = nullptr;
    if (stringNumber < 0) {
        error = kErrLineBelowZero;
    } else {
        int32_t index = static_cast<int32_t>(stringNumber);
        if (section) found = section->getStr(index, true);
        if (!found && std::strcmp(g_userCode, kDefaultCode) != 0) {
            // The user's section may exist without this string. The search is exact so that the
            // default language's section is used and not the user's cached one again.
            LanguageSection* fallback = loadSection(base, g_default, base, false, false, true);
            if (fallback) found = fallback->getStr(index, true);
        }
        if (!found || !found->GetText()) error = kErrNullString;
        else if (found->GetLength() >= kMaxMessageLength) error = kErrTooLong;
    }
    if (!error) return CUnicodeString(found->GetText());
    CUnicodeString text(error);
    text.AppendNumber(number);
    return text;
}

// Without arguments the text stays as it is, tokens included. Otherwise the result is built in a
// separate string and replaces the text at the end.
void formatMessage(CUnicodeString& text, const char16_t* arguments, int32_t number) {
    if (!arguments || !*arguments || !text.GetText()) return;
    // Arguments are separated by tabs; a tab with nothing after it adds none.
    struct Arg {
        const char16_t* start;
        int32_t length;
    };
    std::vector<Arg> args;
    const char16_t* start = arguments;
    for (const char16_t* p = arguments;; ++p) {
        if (*p == u'\t' || *p == 0) {
            // Arguments point into the caller's string and are not copied. Two tabs in a row give
            // an empty argument, so later ones keep their numbers: in "a", tab, tab, "b", the "b"
            // is argument 3.
            args.push_back({start, static_cast<int32_t>(p - start)});
            // Anything after the 64th argument is ignored.
            if (*p == 0 || p[1] == 0 || static_cast<int32_t>(args.size()) >= kMaxArguments) break;
            start = p + 1;
        }
    }

    std::u16string out;
    auto append = [&out](const char16_t* s, int32_t n) {
        // Text beyond the remaining room is cut off, which keeps the result within the limit.
        int32_t room = MAX_FORMATTED_LENGTH - static_cast<int32_t>(out.size());
        out.append(s, static_cast<size_t>(n < room ? n : (room > 0 ? room : 0)));
    };
    const char16_t* src = text.GetText();
    // Units after the first 511 of the text do not reach the result.
    int32_t length = text.GetLength() < kMaxWalked ? text.GetLength() : kMaxWalked;
    for (int32_t i = 0; i < length;) {
        char16_t c = src[i];
        // A tilde after a backslash is ordinary text; the backslash was already copied, so both
        // appear in the result.
        if (c != u'~' || (i > 0 && src[i - 1] == u'\\')) {
            append(&c, 1);
            ++i;
            continue;
        }
        int32_t tokenNumber;
        bool inRange;
        if (i + 1 < length && src[i + 1] == u'#') {
            tokenNumber = UnicodeAtoi(src + i + 2);
            inRange = tokenNumber >= 500000 && tokenNumber <= 1999999;
            if (inRange) {
                // The inserted message goes in as it stands. Its own tokens are not replaced, so
                // messages naming each other cannot recurse.
                CUnicodeString inserted = getMessage(tokenNumber);
                append(inserted.GetText(), inserted.GetLength());
            }
        } else {
            // Arguments count from 1: "~2~ hits ~1~" with "orc" and "elf" gives "elf hits orc".
            // Anything between the number and the closing tilde is skipped.
            tokenNumber = UnicodeAtoi(src + i + 1);
            inRange = tokenNumber >= 1 && tokenNumber <= static_cast<int32_t>(args.size());
            if (inRange) append(args[static_cast<size_t>(tokenNumber - 1)].start, args[static_cast<size_t>(tokenNumber - 1)].length);
        }
        // One bad token replaces the whole text with an error. Token 3 with two arguments in
        // message 1042005 ends in "3 : 1042005".
        if (!inRange) {
            CUnicodeString error(kErrTokenRange);
            char numbers[32];
            std::snprintf(numbers, sizeof numbers, "%d : %d", tokenNumber, number);
            char16_t wide[32];
            error.Append(UnicodeFromAscii(wide, numbers));
            text.Set(error);
            return;
        }
        // Past the closing "~" (or to the end).
        ++i;
        while (i < length && src[i] != u'~') ++i;
        // A token without a closing tilde runs to the end of the walked text, and the loop then
        // stops.
        if (i < length) ++i;
    }
    // Only now may the text change, because src pointed into it during the loop.
    text.SetText(out.c_str());
}

} // namespace LanguageManager
