// The configuration file kv.cfg, its per-character copy and the login-server list.
//
// A file is 8-bit text; each line holds a key and a value. The key is the line's first
// token, ended by a blank, tab, CR, LF, form feed or "="; the value starts right after
// that one character (leading tabs, CR, LF and form feeds skipped) and runs to the next
// tab, CR, LF or form feed, blanks included. Keys are compared without case against the
// key table. Lines end in CR, LF, CR LF or LF CR and hold at most 255 characters.
//
// The per-character copy "Desktop/<account>/<shard>/<character>/kv.cfg" (each name made
// safe as a file name) is used when a shard and a character name are set.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Key ids. The key table (config.cpp) lists them in its own order, which differs from the
// id order in four places.
enum ConfigKey : int {
    CFG_CdRomDataPath = 0,
    CFG_CacheSize = 1,
    CFG_HdUsage = 2,
    CFG_PlayerName = 3,
    CFG_Password = 4,
    CFG_Sound = 5,
    CFG_SoundVol = 6,
    CFG_Music = 7,
    CFG_MusicVol = 8,
    CFG_ObscenityFilter = 9,
    CFG_ObsceneWord = 10,
    CFG_FilterPassword = 11,
    CFG_PageFlip = 12,
    CFG_GDIFullScreen = 13,
    CFG_FrameCounter = 14,
    CFG_SavePassword = 15,
    CFG_FullScreen = 16,
    CFG_FullScreenRes = 17,
    CFG_GamePlayWindowSize = 18,
    CFG_UserLanguageCodeString = 19,
    CFG_UserCentral = 20,
    CFG_ShowIntroAnim = 22,
    CFG_use565 = 23,
    CFG_EnableMessenger = 24,
    CFG_KVMessengerPing = 25,
    CFG_autoLogIn = 26,
    CFG_OrderCacheOnStartup = 27,
    CFG_OrderCache = 28,
    CFG_RememberAcctPW = 29,
    CFG_GlobalQueue = 30,
    CFG_LoginServerFile = 31,
    CFG_LoginServer = 32,
    CFG_BackupLoginServer = 33,
    CFG_AcctID = 34,
    CFG_AcctLastName = 35,
    CFG_AcctPassword = 36,
    CFG_NextLoginKey = 37,
    CFG_DefaultChar = 38,
    CFG_MouseThread = 39,
    CFG_Mouse = 40,
    CFG_UseVerData = 41,
    CFG_SaveJournal = 42,
    CFG_JournalSaveFile = 43,
    CFG_JournalSaveUnicode = 44,
    CFG_NotorietyQuery = 45,
    CFG_UseCircleTrans = 46,
    CFG_CircleTransRadius = 47,
    CFG_CircleTransPos = 48,
    CFG_FilterPWOn = 49,
    CFG_Footsteps = 50,
    CFG_ShowTips = 51,
    CFG_LastTip = 52,
    CFG_CurrentVer = 53,
    CFG_BarkTimeModifier = 54,
    CFG_ScaleBarkTimes = 55,
    CFG_CombatHueColor = 56,
    CFG_FrameSkipping = 57,
    CFG_AllowPathfind = 58,
    CFG_HoldTabForCombat = 59,
    CFG_OffsetGumps = 60,
    CFG_AutoArrangeMinimized = 61,
    CFG_UnicodeSpeech = 62,
    CFG_AltKeyModNum = 63,
    CFG_Sound8Bit = 64,
    CFG_ReverseSpeakers = 65,
    CFG_ChatColorSelfText = 66,
    CFG_ChatColorSelfName = 67,
    CFG_ChatColorOpsText = 68,
    CFG_ChatColorOpsName = 69,
    CFG_ChatColorMutedText = 70,
    CFG_ChatColorMutedName = 71,
    CFG_ChatColorText = 72,
    CFG_ChatColorName = 73,
    CFG_ChatColorMenuOption = 74,
    CFG_ChatColorInput = 75,
    CFG_ChatColorSystemMessage = 76,
    CFG_ChatColorConferenceMenuBackground = 77,
    CFG_ChatColorCommandMenuBackground = 78,
    CFG_ChatColorUserListBackground = 79,
    CFG_ChatColorTextBackground = 80,
    CFG_ChatColorInputBackground = 81,
    CFG_ChatColorDialogBackground = 82,
    CFG_ChatFontNumber = 83,
    CFG_ChatSpaceWidth = 84,
    CFG_ChatAntiAlias = 85,
    CFG_BarkFontNumber = 86,
    CFG_ProfileColor1 = 87,
    CFG_ProfileColor2 = 88,
    CFG_HighlightColorInnocent = 89,
    CFG_HighlightColorFriend = 90,
    CFG_HighlightColorCanAttack = 91,
    CFG_HighlightColorCriminal = 92,
    CFG_HighlightColorEnemy = 93,
    CFG_HighlightColorMurderer = 94,
    CFG_AssumePlayAsGhost = 95,
    CFG_UseToolTips = 96,
    CFG_ToolTipFont = 97,
    CFG_ToolTipPreDelay = 98,
    CFG_ToolTipTextColor = 99,
    CFG_PopupHelpEnabled = 100,
    CFG_PopupHelpPreDelay = 101,
    CFG_PopupHelpTextColor = 102,
    CFG_PopupHelpTextFont = 103,
    CFG_PopupHelpSticky = 104,
    CFG_PopupHelpPersistant = 105,
    CFG_PartyMessageColor = 106,
    CFG_CensorFlesh = 107,
    CFG_CensorBlood = 108,
    CFG_CensoredBloodColor = 109,
    CFG_TranslationServer = 110,
    CFG_TranslationServerIPAddress = 111,
    CFG_TranslationServerTranslatorName = 112,
    CFG_TranslationServerSystranNFWMarker = 113,
    CFG_TranslationServerSystranTopicalGlossaries = 114,
    CFG_TranslationServerSystranDocumentType = 115,
    CFG_TranslationServerAutomatic = 116,
    CFG_SpamLimit = 117,
    CFG_AllowWindowResize = 118,
    CFG_FileManagerAddSearchPath = 119,
    CFG_GMHelpQueueLinesPerRequest = 120,
    CFG_GMHelpQueueMaxCharactersPerLine = 121,
    CFG_ColoredLighting = 122,
    CFG_ShadedFonts = 123,
    CFG_ClientFirstLaunch = 124,
    CFG_SkillReportDiff = 125,
    CFG_ShowIncomingNames = 126,
    CFG_StatReport = 127,
    CFG_LastServerID = 128,
    CFG_DarkNights = 129,
    CFG_AlwaysRun = 130,
    CFG_SaveDesktop = 131,
    CFG_CancelGumpOpen = 132,
    CFG_FilterWeather = 133,
    CFG_Season = 134,
    CFG_NumPassTries = 135,
    CFG_TreeCanopies = 136,
    CFG_Desolation = 137,
    CFG_CombatMusic = 138,
    CFG_MessengerServer = 139,
    CFG_MessengerUserNumber = 140,
    CFG_MessengerMailDomain = 141,
    CFG_KEY_NOT_FOUND = 142, // a key that is not in the table
};

namespace CApp {

// Reads a whole file and applies every known key. `configFile` is 1 for kv.cfg (the
// per-character copy is used when there is one; login-server keys are ignored) and 0 for
// the login-server list. Returns false when no file could be opened.
// CApp::startup calls it for "kv.cfg" and then for LoginServerFile (or "login.cfg"); the
// shard login calls it again for kv.cfg once the character is known.
bool readConfig(const char* name, int configFile);

// The protected form of saved passwords (Password, FilterPassword, AcctPassword):
// EncodeSavedText before a value is written, DecodeSavedText after it is read. In place.
void EncodeSavedText(char* text);
void DecodeSavedText(char* text);

} // namespace CApp

// One key of the table: its name in the file, its id, the setting it sets (when it has one
// of its own: an on/off flag, a number or colour, or a text of textSize bytes) and the
// parser that applies a value (null: accepted without effect). The option registry takes
// its options' names and variables from here as well.
struct ConfigKeyDef {
    const char* name;
    int id;
    uint8_t* flag = nullptr;
    int32_t* number = nullptr;
    char* text = nullptr;
    size_t textSize = 0;
    int32_t low = INT32_MIN; // a number is kept within low..high
    int32_t high = INT32_MAX;
    void (*parse)(const ConfigKeyDef& key, const char* value) = nullptr;
};

// The table's entry of a key id, or null for an id without a key.
const ConfigKeyDef* FindConfigKeyDef(int id);

// The id of a key (compared without case), or CFG_KEY_NOT_FOUND.
int FindConfigKey(const char* key);
// The table's name of a key id, or null for an id without a key.
const char* ConfigKeyName(int id);

// Applies one key's value to the program's settings.
void ApplyConfigDirective(int id, const char* value, int configFile);

// Rewrites (or appends) the line of one key in the per-character copy when there is one,
// else in the global kv.cfg. Returns false when nothing could be written.
bool saveConfigDirective(int id, const char* value);
// The same, always in the global kv.cfg.
bool saveGlobalConfigDirective(int id, const char* value);
// The value of one key from the per-character copy or the global kv.cfg (the last line
// of that key wins; the value ends at a blank here). True when one was found.
bool getKVCfgDirective(int id, char* out, size_t outSize);

// True for "a.b.c.d,port": four groups of one to three digits (each at most 255) and a
// port of four or five digits followed by a non-digit or the end.
bool IsNumericAddress(const char* text);
// Resolves "host,port": the port is the number after the comma (0 without one); the
// octets get the host's address, most significant first, taking the resolver's addresses
// in turn from one index shared by all hosts. On a failed lookup the octets are left as
// they were and false is returned.
bool ResolveServerAddress(const char* text, uint8_t octets[4], int32_t* port);

// File services shared by the configuration readers and writers.
namespace ConfigFile {

// One line of a settings file: its bytes [begin, end) including its line end, and its
// text without the line end, cut to 255 characters.
struct Line {
    size_t begin;
    size_t end;
    std::string text;
};
constexpr size_t MAX_LINE_LENGTH = 255;
std::vector<Line> splitLines(const std::string& bytes);

// The key of a line (empty when the line has none) and, through `value`, its value as
// the reader takes it: after the key's one delimiter, leading `valueDelims` skipped, up to
// the next of `valueDelims`.
extern const char* const kValueDelims;     // tab, CR, LF, form feed
extern const char* const kWordValueDelims; // blank, tab, CR, LF, form feed
std::string keyOf(const std::string& text, std::string* value = nullptr, const char* valueDelims = kValueDelims);

// True when both a shard name and a character name are set, so that per-character files
// are used.
bool haveCharacter();
// The relative path "Desktop/<account>/<shard>/<character>/<fileName>" with every name
// made safe for a file name. False when there is no character, or when a name leaves
// nothing usable (then no per-character file is used).
bool characterPath(const char* fileName, std::string& relative);

// A per-character file: loaded from the character's folder (characterPath) when it can be
// opened there, else from the search paths; written into the character's folder when that
// file or folder exists, else on the search paths (by replace). False when nothing could be
// read or written.
bool loadCharacterFile(const char* fileName, std::string& bytes);
bool writeCharacterFile(const char* fileName, const std::string& bytes);

// Loads a whole file found through FileManager's search paths. False when it cannot be
// opened.
bool load(const char* name, std::string& bytes);
// The real path of `name` on the search paths, or the install folder's path for it when
// it exists nowhere yet.
std::string pathFor(const char* name);
// True when the folder that would hold `name` in the install folder exists.
bool folderExistsFor(const char* name);
// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so that a
// crash never leaves half a file. With ownerOnly the file is readable by its owner only.
bool replace(const std::string& path, const std::string& bytes, bool ownerOnly);

} // namespace ConfigFile
