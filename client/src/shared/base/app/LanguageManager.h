// The languages of the client: the language-code list (langcode.iff), the user's
// language, the cache of loaded string sections, and the numbered messages.
#pragma once
#include <cstdint>
#include <string>

#include "core/CUnicodeString.h"

class LanguageSection;

struct LanguageCode {
    char code[4] = {};   // three lower-case letters
    uint8_t id = 0;      // an id of '?' (63) is kept as 0
    std::string name;    // e.g. "English"
    std::string region;  // e.g. "United States"
    LanguageCode* next = nullptr;
};

namespace LanguageManager {

void startup();
void shutdown();
bool isStarted();

// Reads "language\langcode.iff" (else "langcode.iff") into the code list.
bool loadLanguageCodes();
// Reads a language-code file already in memory (fileName names it in reports).
bool loadLanguageCodesFromMemory(const uint8_t* data, int32_t size, const char* fileName);
// Decides the user's language code and entry.
void setLanguageDefaults();
// Sets the user's language code (its first three characters, case kept) and decides the
// user's entry again.
void setUserLanguageCodeString(const char* code);

LanguageCode* getUserLanguageCode();
const char* getUserLanguageCodeString();
LanguageCode* getDefaultLanguageCode();
// The default language's code, "enu" (also before start-up).
const char* getDefaultLanguageCodeString();
// The code list, newest first; the default entry is the last.
LanguageCode* getLanguageCodes();
// The first entry whose code equals code without regard to case, or null.
LanguageCode* findLanguageCode(const char* code);
const char* getLanguageName();
uint8_t getLanguageId(const char* code);
const char* getDefaultFileExtension();

void preLoad();
LanguageSection* loadSection(const char* base, LanguageCode* language, const char* sectionName, bool force = false,
                             bool mustExist = false, bool exact = false);
LanguageSection* findSection(const char* base, LanguageCode* language, const char* sectionName, bool exact = false);

// The text of a numbered message, or an error text naming the number.
CUnicodeString getMessage(int32_t number);
// Replaces the "~n~" and "~#number~" tokens of text with the tab-separated arguments and
// numbered messages; the result holds at most MAX_FORMATTED_LENGTH units.
void formatMessage(CUnicodeString& text, const char16_t* arguments, int32_t number);
constexpr int32_t MAX_FORMATTED_LENGTH = 1023;

// The three-letter language code of a locale such as "de_DE.UTF-8" ("deu"); a language
// with no code of its own gives its two letters, which match no language file; empty for
// an empty locale.
std::string languageCodeForLocale(const char* locale);

} // namespace LanguageManager
