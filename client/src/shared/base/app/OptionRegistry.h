// The option registry: typed tables that bind each user-adjustable setting's name to its
// variable (app/Settings.h) and its default, for the options window and the writers, and
// the writers that save the whole registry into kv.cfg and the character's copy.
//
// A name given to the registry matches the first entry, in table order, whose name
// begins with it (case matters). A deferred option, which takes effect at the next start,
// is addressed by its name followed by "$".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// On/off options (and deferred ones, by "name$").
bool IsBoolConfigOption(const char16_t* name);
int GetSavedBoolConfigOption(const char16_t* name);
int GetDefaultBoolConfigOption(const char16_t* name);
void SetSavedBoolConfigOption(const char16_t* name, int value);

// Colours: a 5-5-5 colour, or a hue number for the entries written in decimal. The names
// "%SpeechHue", "%EmoteHue" and "%PartyMessageColor" are served outside the table.
bool IsColorConfigOption(const char16_t* name);
int32_t GetSavedColorConfigOption(const char16_t* name);
int32_t GetDefaultColorConfigOption(const char16_t* name);
void SetSavedColorConfigOption(const char16_t* name, int32_t value);

int32_t GetSavedIntConfigOption(const char16_t* name);
int32_t GetDefaultIntConfigOption(const char16_t* name);
void SetSavedIntConfigOption(const char16_t* name, int32_t value);

int32_t GetSavedFontConfigOption(const char16_t* name);
int32_t GetDefaultFontConfigOption(const char16_t* name);
void SetSavedFontConfigOption(const char16_t* name, int32_t value);

// String choices (full-screen mode, game-play window size, language).
std::u16string GetSavedRadioConfigOption(const char16_t* name);
std::u16string GetDefaultRadioConfigOption(const char16_t* name);
void SetSavedRadioConfigOption(const char16_t* name, const char16_t* value);

// Forgets the pending values of the deferred options (they then read as in force).
void ClearPendingConfigOptions();

// Set when a deferred option or the game-play window size changes: the change needs a
// restart. The options window clears it before applying its items.
extern uint8_t ConfigRestartNeeded;

// True for the lines of a settings file that the writers replace: the separator line and
// every line whose key names a registry option.
bool IsManagedConfigLine(const char* line);

// Saves the registry into the global kv.cfg, keeping the lines it does not manage.
void SaveConfigOptionsOldWay();
// Saves the global kv.cfg, the character data and, when it exists, the character's copy
// of kv.cfg.
void SaveConfigOptions();

// The registry's lines as the writers write them, each ended by CR LF; without the
// RememberAcctPW line unless withRememberAcctPW.
std::string ConfigOptionLines(bool withRememberAcctPW);

// The translation switches kept beside TranslationServerAutomatic: the first is set while
// automatic translation is on, the second while it is off. The configuration loader and
// the options window set them with the setting.
extern uint8_t TranslationAutomaticOn;
extern uint8_t TranslationAutomaticOff;
void SetTranslationSwitches(bool automatic);

// Makes a name usable as one folder name: it is split at \ / : * ? " < > | and "." and
// the pieces joined, each followed by "_" (so "a.b" becomes "a_b_"); a trailing blank
// becomes "_"; the result is cut to `maxLength` characters. A name made only of those
// characters gives an empty text.
std::string MakeValidPathComponent(const char* name, size_t maxLength);
// The same in place for a character name, cut to fit the 30-byte name field. `name` must
// have room for 30 bytes.
void MakeValidFileName(char* name);
