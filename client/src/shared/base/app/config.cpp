#include "app/config.h"

#include "core/FileManager.h"
#include "core/KVReport.h"
#include "app/OptionRegistry.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "platform/Files.h"
#include "platform/HostLookup.h"
#include "render/ParseColorString.h"

#include <climits>
#include <cstring>

namespace {

const char* const kSourcePath = "client\\src\\shared\\base\\config";
const char* const kKeyDelims = " \t\r\n\f=";

struct KeyEntry {
    const char* name;
    int id;
};

// The known keys, in table order; a null entry ends the table.
const KeyEntry kKeyTable[] = {
    {"CdRomDataPath", CFG_CdRomDataPath},
    {"CacheSize", CFG_CacheSize},
    {"HdUsage", CFG_HdUsage},
    {"PlayerName", CFG_PlayerName},
    {"Password", CFG_Password},
    {"Sound", CFG_Sound},
    {"SoundVol", CFG_SoundVol},
    {"Music", CFG_Music},
    {"MusicVol", CFG_MusicVol},
    {"ObscenityFilter", CFG_ObscenityFilter},
    {"ObsceneWord", CFG_ObsceneWord},
    {"FilterPassword", CFG_FilterPassword},
    {"PageFlip", CFG_PageFlip},
    {"GDIFullScreen", CFG_GDIFullScreen},
    {"FrameCounter", CFG_FrameCounter},
    {"SavePassword", CFG_SavePassword},
    {"FullScreen", CFG_FullScreen},
    {"FullScreenRes", CFG_FullScreenRes},
    {"GamePlayWindowSize", CFG_GamePlayWindowSize},
    {"UserLanguageCodeString", CFG_UserLanguageCodeString},
    {"UserCentral", CFG_UserCentral},
    {"ShowIntroAnim", CFG_ShowIntroAnim},
    {"use565", CFG_use565},
    {"EnableMessenger", CFG_EnableMessenger},
    {"KVMessengerPing", CFG_KVMessengerPing},
    {"autoLogIn", CFG_autoLogIn},
    {"OrderCache", CFG_OrderCache},
    {"OrderCacheOnStartup", CFG_OrderCacheOnStartup},
    {"RememberAcctPW", CFG_RememberAcctPW},
    {"GlobalQueue", CFG_GlobalQueue},
    {"LoginServerFile", CFG_LoginServerFile},
    {"LoginServer", CFG_LoginServer},
    {"BackupLoginServer", CFG_BackupLoginServer},
    {"AcctID", CFG_AcctID},
    {"AcctLastName", CFG_AcctLastName},
    {"AcctPassword", CFG_AcctPassword},
    {"NextLoginKey", CFG_NextLoginKey},
    {"DefaultChar", CFG_DefaultChar},
    {"Mouse", CFG_Mouse},
    {"MouseThread", CFG_MouseThread},
    {"UseVerData", CFG_UseVerData},
    {"SaveJournal", CFG_SaveJournal},
    {"JournalSaveFile", CFG_JournalSaveFile},
    {"JournalSaveUnicode", CFG_JournalSaveUnicode},
    {"NotorietyQuery", CFG_NotorietyQuery},
    {"UseCircleTrans", CFG_UseCircleTrans},
    {"CircleTransRadius", CFG_CircleTransRadius},
    {"CircleTransPos", CFG_CircleTransPos},
    {"FilterPWOn", CFG_FilterPWOn},
    {"Footsteps", CFG_Footsteps},
    {"ShowTips", CFG_ShowTips},
    {"LastTip", CFG_LastTip},
    {"CurrentVer", CFG_CurrentVer},
    {"BarkTimeModifier", CFG_BarkTimeModifier},
    {"ScaleBarkTimes", CFG_ScaleBarkTimes},
    {"CombatHueColor", CFG_CombatHueColor},
    {"FrameSkipping", CFG_FrameSkipping},
    {"AllowPathfind", CFG_AllowPathfind},
    {"HoldTabForCombat", CFG_HoldTabForCombat},
    {"OffsetGumps", CFG_OffsetGumps},
    {"AutoArrangeMinimized", CFG_AutoArrangeMinimized},
    {"UnicodeSpeech", CFG_UnicodeSpeech},
    {"AltKeyModNum", CFG_AltKeyModNum},
    {"Sound8Bit", CFG_Sound8Bit},
    {"ReverseSpeakers", CFG_ReverseSpeakers},
    {"ChatColorSelfText", CFG_ChatColorSelfText},
    {"ChatColorSelfName", CFG_ChatColorSelfName},
    {"ChatColorOpsText", CFG_ChatColorOpsText},
    {"ChatColorOpsName", CFG_ChatColorOpsName},
    {"ChatColorMutedText", CFG_ChatColorMutedText},
    {"ChatColorMutedName", CFG_ChatColorMutedName},
    {"ChatColorText", CFG_ChatColorText},
    {"ChatColorName", CFG_ChatColorName},
    {"ChatColorMenuOption", CFG_ChatColorMenuOption},
    {"ChatColorInput", CFG_ChatColorInput},
    {"ChatColorSystemMessage", CFG_ChatColorSystemMessage},
    {"ChatColorConferenceMenuBackground", CFG_ChatColorConferenceMenuBackground},
    {"ChatColorCommandMenuBackground", CFG_ChatColorCommandMenuBackground},
    {"ChatColorUserListBackground", CFG_ChatColorUserListBackground},
    {"ChatColorTextBackground", CFG_ChatColorTextBackground},
    {"ChatColorInputBackground", CFG_ChatColorInputBackground},
    {"ChatColorDialogBackground", CFG_ChatColorDialogBackground},
    {"ChatFontNumber", CFG_ChatFontNumber},
    {"ChatSpaceWidth", CFG_ChatSpaceWidth},
    {"ChatAntiAlias", CFG_ChatAntiAlias},
    {"BarkFontNumber", CFG_BarkFontNumber},
    {"ProfileColor1", CFG_ProfileColor1},
    {"ProfileColor2", CFG_ProfileColor2},
    {"HighlightColorInnocent", CFG_HighlightColorInnocent},
    {"HighlightColorFriend", CFG_HighlightColorFriend},
    {"HighlightColorCanAttack", CFG_HighlightColorCanAttack},
    {"HighlightColorCriminal", CFG_HighlightColorCriminal},
    {"HighlightColorEnemy", CFG_HighlightColorEnemy},
    {"HighlightColorMurderer", CFG_HighlightColorMurderer},
    {"AssumePlayAsGhost", CFG_AssumePlayAsGhost},
    {"UseToolTips", CFG_UseToolTips},
    {"ToolTipPreDelay", CFG_ToolTipPreDelay},
    {"ToolTipFont", CFG_ToolTipFont},
    {"ToolTipTextColor", CFG_ToolTipTextColor},
    {"PopupHelpEnabled", CFG_PopupHelpEnabled},
    {"PopupHelpPreDelay", CFG_PopupHelpPreDelay},
    {"PopupHelpTextColor", CFG_PopupHelpTextColor},
    {"PopupHelpTextFont", CFG_PopupHelpTextFont},
    {"PopupHelpSticky", CFG_PopupHelpSticky},
    {"PopupHelpPersistant", CFG_PopupHelpPersistant},
    {"PartyMessageColor", CFG_PartyMessageColor},
    {"CensorFlesh", CFG_CensorFlesh},
    {"CensorBlood", CFG_CensorBlood},
    {"CensoredBloodColor", CFG_CensoredBloodColor},
    {"TranslationServer", CFG_TranslationServer},
    {"TranslationServerIPAddress", CFG_TranslationServerIPAddress},
    {"TranslationServerTranslatorName", CFG_TranslationServerTranslatorName},
    {"TranslationServerSystranNFWMarker", CFG_TranslationServerSystranNFWMarker},
    {"TranslationServerSystranTopicalGlossaries", CFG_TranslationServerSystranTopicalGlossaries},
    {"TranslationServerSystranDocumentType", CFG_TranslationServerSystranDocumentType},
    {"TranslationServerAutomatic", CFG_TranslationServerAutomatic},
    {"AllowWindowResize", CFG_AllowWindowResize},
    {"SpamLimit", CFG_SpamLimit},
    {"FileManagerAddSearchPath", CFG_FileManagerAddSearchPath},
    {"GMHelpQueueLinesPerRequest", CFG_GMHelpQueueLinesPerRequest},
    {"GMHelpQueueMaxCharactersPerLine", CFG_GMHelpQueueMaxCharactersPerLine},
    {"ColoredLighting", CFG_ColoredLighting},
    {"ShadedFonts", CFG_ShadedFonts},
    {"ClientFirstLaunch", CFG_ClientFirstLaunch},
    {"SkillReportDiff", CFG_SkillReportDiff},
    {"ShowIncomingNames", CFG_ShowIncomingNames},
    {"StatReport", CFG_StatReport},
    {"LastServerID", CFG_LastServerID},
    {"DarkNights", CFG_DarkNights},
    {"AlwaysRun", CFG_AlwaysRun},
    {"SaveDesktop", CFG_SaveDesktop},
    {"CancelGumpOpen", CFG_CancelGumpOpen},
    {"FilterWeather", CFG_FilterWeather},
    {"Season", CFG_Season},
    {"NumPassTries", CFG_NumPassTries},
    {"TreeCanopies", CFG_TreeCanopies},
    {"Desolation", CFG_Desolation},
    {"CombatMusic", CFG_CombatMusic},
    {nullptr, CFG_KEY_NOT_FOUND},
};

// Saved passwords are shifted within the printable characters.
constexpr int kPrintableFirst = 0x20;
constexpr int kPrintableCount = 0x7F - 0x20;
constexpr int kSavedTextShift = 23;

// Files larger than this are not settings files.
constexpr int32_t kMaxSettingsFileSize = 16 * 1024 * 1024;

bool isIn(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }
bool same(const char* a, const char* b) { return StrICmp(a, b) == 0; }

bool onOffA(const char* v) { return same(v, "on") || same(v, "yes"); }
bool onOffB(const char* v) { return onOffA(v) || same(v, "true") || same(v, "1"); }
bool offWord(const char* v) { return same(v, "off") || same(v, "no") || same(v, "false") || same(v, "0"); }

// The leading decimal integer of a text (0 when there is none), saturated to 32 bits.
int32_t number(const char* s) { return LeadingDecimal(s); }

int32_t clampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Copies a text value into a setting buffer, cut to fit; an empty value changes nothing.
void copyText(char* dst, size_t size, const char* value) {
    if (!value || !*value || size == 0) return;
    std::strncpy(dst, value, size - 1);
    dst[size - 1] = 0;
}

// Parses "a.b.c.d,port" (each group one to three digits, at most 255; the port one or
// more digits followed by a non-digit or the end).
bool parseDotted(const char* s, uint32_t* address, int32_t* port, int* portDigits) {
    uint32_t addr = 0;
    for (int group = 0; group < 4; ++group) {
        int digits = 0;
        uint32_t octet = 0;
        while (s[digits] >= '0' && s[digits] <= '9' && digits < 4) {
            octet = octet * 10 + static_cast<uint32_t>(s[digits] - '0');
            ++digits;
        }
        if (digits < 1 || digits > 3 || octet > 255) return false;
        s += digits;
        if (*s != (group < 3 ? '.' : ',')) return false;
        ++s;
        addr = (addr << 8) | octet;
    }
    int digits = 0;
    int64_t p = 0;
    while (s[digits] >= '0' && s[digits] <= '9') {
        if (p < INT32_MAX) p = p * 10 + (s[digits] - '0');
        ++digits;
    }
    if (digits < 1) return false;
    if (address) *address = addr;
    if (port) *port = p > INT32_MAX ? INT32_MAX : static_cast<int32_t>(p);
    if (portDigits) *portDigits = digits;
    return true;
}

// A "host,port" value: the host up to the first comma, the port after it; a numeric
// address is taken at once, a host name is resolved when the entry is used.
void parseServerAddress(const char* value, ServerAddress& out) {
    out = {};
    const char* comma = std::strchr(value, ',');
    size_t hostLength = comma ? static_cast<size_t>(comma - value) : std::strlen(value);
    if (hostLength >= sizeof out.host) hostLength = sizeof out.host - 1;
    std::memcpy(out.host, value, hostLength);
    out.host[hostLength] = 0;
    out.port = comma ? number(comma + 1) : 0;
    if (IsNumericAddress(value)) parseDotted(value, &out.address, &out.port, nullptr);
}

void addServer(ServerAddress* table, int32_t& count, const char* value) {
    if (count < 0) count = 0;
    if (count >= MAX_LOGIN_SERVERS) return;
    parseServerAddress(value, table[count]);
    ++count;
}

// Ids not applied while the per-character copy is read.
bool perCharacterSkipped(int id) {
    return id == CFG_FullScreen || id == CFG_RememberAcctPW || id == CFG_GlobalQueue || id == CFG_AcctPassword ||
           id == CFG_NextLoginKey || (id >= CFG_TranslationServer && id <= CFG_TranslationServerSystranDocumentType) ||
           id == CFG_NumPassTries;
}

// Ids whose lines the writers keep out of the per-character copy and out of every file
// while the password is to be forgotten.
bool passwordLine(int id) { return id == CFG_RememberAcctPW || id == CFG_AcctPassword || id == CFG_NumPassTries; }

bool endsInLineEnd(const std::string& s) { return !s.empty() && (s.back() == '\r' || s.back() == '\n'); }

// A value as it may be written: never with a CR or LF, which would start another line.
std::string writableValue(const char* value) {
    std::string v = value ? value : "";
    size_t cut = v.find_first_of("\r\n");
    if (cut != std::string::npos) v.resize(cut);
    return v;
}

std::string withoutPasswordLines(const std::string& bytes) {
    std::string out;
    for (const auto& line : ConfigFile::splitLines(bytes))
        if (!passwordLine(FindConfigKey(ConfigFile::keyOf(line.text).c_str())))
            out.append(bytes, line.begin, line.end - line.begin);
    return out;
}

// Loads a file of the search paths; a file that does not exist loads as empty. False
// only for a file that exists but cannot be read.
bool loadIfExists(const char* name, std::string& bytes) {
    bytes.clear();
    return ConfigFile::load(name, bytes) || !FileManager::findFile(name);
}

// The rewrite shared by saveConfigDirective and saveGlobalConfigDirective.
bool writeDirective(const char* fn, int id, const char* value, bool globalOnly) {
    const char* keyName = ConfigKeyName(id);
    if (!keyName) {
        KVReport::error("%s: no key with id %d.\n", fn, id);
        return false;
    }
    const std::string line = std::string(keyName) + "=" + writableValue(value) + "\r\n";
    const std::string globalPath = ConfigFile::pathFor("kv.cfg");

    std::string bytes;
    std::string target = globalPath;
    bool toCopy = false;
    std::string copy;
    bool readable = true;
    if (!globalOnly && ConfigFile::characterPath("kv.cfg", copy)) {
        if (FileManager::findFile(copy.c_str())) {
            toCopy = true;
            target = ConfigFile::pathFor(copy.c_str());
            readable = ConfigFile::load(copy.c_str(), bytes);
        } else if (ConfigFile::folderExistsFor(copy.c_str())) {
            // The copy starts from the global file, without its password lines.
            toCopy = true;
            target = ConfigFile::pathFor(copy.c_str());
            readable = loadIfExists("kv.cfg", bytes);
            bytes = withoutPasswordLines(bytes);
        }
    }
    if (!toCopy) readable = loadIfExists("kv.cfg", bytes);
    if (!readable) {
        // Never replace a file whose lines could not be read.
        KVReport::error("%s: cannot open 'kv.cfg'.\n", fn);
        return false;
    }
    const bool leaveOut = passwordLine(id) && (toCopy || passwordSavingLocked);

    // The reader lets the last line of a key count, so that is the line to rewrite.
    const auto lines = ConfigFile::splitLines(bytes);
    const ConfigFile::Line* found = nullptr;
    for (const auto& l : lines)
        if (FindConfigKey(ConfigFile::keyOf(l.text).c_str()) == id) found = &l;

    if (found) {
        std::string out = bytes.substr(0, found->begin);
        if (!leaveOut) out += line;
        out.append(bytes, found->end, std::string::npos);
        if (!ConfigFile::replace(target, out, true)) KVReport::fatal("%s: cannot open 'kv.cfg'. why? mode is 'wb'.\n", fn);
        return true;
    }
    if (leaveOut) return true;
    std::string out = bytes;
    if (!out.empty() && !endsInLineEnd(out)) out += "\r\n";
    out += line;
    if (ConfigFile::replace(target, out, true)) return true;
    if (target != globalPath) {
        // The copy cannot be written: the key goes to the global file.
        std::string global;
        if (loadIfExists("kv.cfg", global)) {
            if (!global.empty() && !endsInLineEnd(global)) global += "\r\n";
            if (ConfigFile::replace(globalPath, global + line, true)) return true;
        }
    }
    KVReport::error("%s: cannot open 'kv.cfg'.\n", fn);
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// File services

namespace ConfigFile {

const char* const kValueDelims = "\t\r\n\f";
const char* const kWordValueDelims = " \t\r\n\f";

std::vector<Line> splitLines(const std::string& bytes) {
    std::vector<Line> lines;
    const size_t n = bytes.size();
    size_t pos = 0;
    while (pos < n) {
        Line line{pos, pos, {}};
        while (pos < n && bytes[pos] != '\r' && bytes[pos] != '\n') {
            if (line.text.size() < MAX_LINE_LENGTH) line.text.push_back(bytes[pos]);
            ++pos;
        }
        if (pos < n) {
            char first = bytes[pos++];
            // A pair of two different line-end characters is one line end.
            if (pos < n && (bytes[pos] == '\r' || bytes[pos] == '\n') && bytes[pos] != first) ++pos;
        }
        line.end = pos;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string keyOf(const std::string& fullText, std::string* value, const char* valueDelims) {
    // The text ends at a zero byte, as a C string would.
    const std::string text = fullText.substr(0, fullText.find('\0'));
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && isIn(text[i], kKeyDelims)) ++i;
    size_t start = i;
    while (i < n && !isIn(text[i], kKeyDelims)) ++i;
    std::string key = text.substr(start, i - start);
    if (value) {
        value->clear();
        if (!key.empty() && i < n) {
            size_t j = i + 1;
            while (j < n && isIn(text[j], valueDelims)) ++j;
            size_t vstart = j;
            while (j < n && !isIn(text[j], valueDelims)) ++j;
            *value = text.substr(vstart, j - vstart);
        }
    }
    return key;
}

bool haveCharacter() { return ServerName[0] != 0 && PlayerName[0] != 0; }

bool characterPath(const char* fileName, std::string& relative) {
    relative.clear();
    if (!haveCharacter()) return false;
    std::string account = MakeValidPathComponent(AcctID, SETTING_NAME_SIZE - 1);
    std::string shard = MakeValidPathComponent(ServerName, SERVER_NAME_SIZE - 1);
    char character[SETTING_NAME_SIZE + 32];
    std::strncpy(character, PlayerName, sizeof character - 1);
    character[sizeof character - 1] = 0;
    MakeValidFileName(character);
    if (account.empty() || shard.empty() || !character[0]) return false;
    relative = "Desktop/" + account + "/" + shard + "/" + character + "/" + fileName;
    return true;
}

bool load(const char* name, std::string& bytes) {
    bytes.clear();
    FILE* f = FileManager::open(name, "rb");
    if (!f) return false;
    int32_t size = FileManager::getOpenFileSize(f);
    bool ok = size >= 0 && size <= kMaxSettingsFileSize;
    if (!ok) KVReport::error("ConfigFile::load: '%s' is too large (%d bytes) for a settings file.\n", name, size);
    if (ok && size > 0) {
        bytes.resize(static_cast<size_t>(size));
        size_t got = FileManager::read(bytes.data(), 1, bytes.size(), f);
        bytes.resize(got);
    }
    FileManager::close(f);
    return ok;
}

std::string pathFor(const char* name) {
    if (const char* found = FileManager::findFile(name)) return found;
    return std::string(FileManager::getHDPath()) + name;
}

bool folderExistsFor(const char* name) {
    std::string path = plat::toNativePath((std::string(FileManager::getHDPath()) + name).c_str());
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return true;
    return !plat::resolvePath(path.substr(0, slash).c_str()).empty();
}

bool replace(const std::string& path, const std::string& bytes, bool ownerOnly) {
    std::string tmp = plat::tempPathFor(path.c_str());
    FILE* f = FileManager::openAbsolute(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = !ownerOnly || plat::restrictToOwner(f);
    ok = ok && FileManager::write(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = ok && plat::flushToDisk(f);
    FileManager::close(f);
    ok = ok && plat::renameFile(tmp.c_str(), path.c_str());
    if (!ok) {
        plat::removeFile(tmp.c_str());
        KVReport::error("ConfigFile::replace: cannot write '%s'.\n", path.c_str());
    }
    return ok;
}

} // namespace ConfigFile

// ---------------------------------------------------------------------------------------
// Keys

int FindConfigKey(const char* key) {
    if (!key || !*key) return CFG_KEY_NOT_FOUND;
    for (const KeyEntry* e = kKeyTable; e->name; ++e)
        if (same(e->name, key)) return e->id;
    return CFG_KEY_NOT_FOUND;
}

const char* ConfigKeyName(int id) {
    for (const KeyEntry* e = kKeyTable; e->name; ++e)
        if (e->id == id) return e->name;
    return nullptr;
}

namespace CApp {

void EncodeSavedText(char* text) {
    if (!text) return;
    for (char* p = text; *p; ++p) {
        int c = static_cast<unsigned char>(*p);
        if (c >= kPrintableFirst && c < kPrintableFirst + kPrintableCount)
            *p = static_cast<char>(kPrintableFirst + (c - kPrintableFirst + kSavedTextShift) % kPrintableCount);
    }
}

void DecodeSavedText(char* text) {
    if (!text) return;
    for (char* p = text; *p; ++p) {
        int c = static_cast<unsigned char>(*p);
        if (c >= kPrintableFirst && c < kPrintableFirst + kPrintableCount)
            *p = static_cast<char>(kPrintableFirst +
                                   (c - kPrintableFirst + kPrintableCount - kSavedTextShift) % kPrintableCount);
    }
}

bool readConfig(const char* name, int configFile) {
    std::string bytes;
    bool opened = false;
    bool perCharacter = false;
    if (configFile && ConfigFile::haveCharacter()) {
        perCharacter = true;
        std::string copy;
        if (ConfigFile::characterPath("kv.cfg", copy)) opened = ConfigFile::load(copy.c_str(), bytes);
        if (!opened) opened = ConfigFile::load("kv.cfg", bytes);
    } else if (name) {
        opened = ConfigFile::load(name, bytes);
    }
    if (!opened) {
        KVReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", kSourcePath);
        return false;
    }
    for (const auto& line : ConfigFile::splitLines(bytes)) {
        std::string value;
        int id = FindConfigKey(ConfigFile::keyOf(line.text, &value).c_str());
        if (id == CFG_KEY_NOT_FOUND || value.empty()) continue;
        if (perCharacter && configFile && perCharacterSkipped(id)) continue;
        ApplyConfigDirective(id, value.c_str(), configFile);
    }
    return true;
}

} // namespace CApp

void ApplyConfigDirective(int id, const char* v, int configFile) {
    if (!v) return;
    if (configFile && (id == CFG_LoginServer || id == CFG_BackupLoginServer)) return;
    switch (id) {
    case CFG_CdRomDataPath: copyText(CdRomDataPath, sizeof CdRomDataPath, v); break;
    case CFG_CacheSize: CacheSize = number(v); break;
    case CFG_HdUsage: HdUsage = same(v, "max") ? MaxHD : 0; break;
    case CFG_PlayerName: copyText(PlayerName, sizeof PlayerName, v); break;
    case CFG_Password:
        if (*v) {
            copyText(Password, sizeof Password, v);
            CApp::DecodeSavedText(Password);
        }
        break;
    case CFG_Sound: Sound = onOffA(v); break;
    case CFG_SoundVol: SoundVol = number(v); break;
    case CFG_Music: Music = onOffA(v); break;
    case CFG_MusicVol: MusicVol = number(v); break;
    case CFG_ObscenityFilter: ObscenityFilter = onOffA(v); break;
    case CFG_FilterPassword:
        if (*v) {
            copyText(FilterPassword, sizeof FilterPassword, v);
            CApp::DecodeSavedText(FilterPassword);
        }
        break;
    case CFG_PageFlip:
        PageFlip = onOffA(v);
        if (!GDIFullScreenGiven) GDIFullScreen = same(v, "gdi");
        break;
    case CFG_GDIFullScreen:
        GDIFullScreen = onOffA(v);
        GDIFullScreenGiven = 1;
        break;
    case CFG_FrameCounter: FrameCounter = onOffA(v); break;
    case CFG_FullScreen: FullScreen = onOffA(v); break;
    case CFG_FullScreenRes: copyText(FullScreenRes, sizeof FullScreenRes, v); break;
    case CFG_GamePlayWindowSize: copyText(GamePlayWindowSize, sizeof GamePlayWindowSize, v); break;
    case CFG_UserLanguageCodeString: copyText(UserLanguageCodeString, sizeof UserLanguageCodeString, v); break;
    case CFG_UserCentral: parseServerAddress(v, UserCentral); break;
    case CFG_ShowIntroAnim: ShowIntroAnim = onOffA(v); break;
    case CFG_use565: use565 = onOffA(v); break;
    case CFG_EnableMessenger: EnableMessenger = onOffB(v); break;
    case CFG_KVMessengerPing: KVMessengerPing = onOffB(v); break;
    case CFG_autoLogIn: autoLogIn = onOffA(v); break;
    case CFG_OrderCacheOnStartup: OrderCacheOnStartup = onOffA(v); break;
    case CFG_OrderCache: {
        bool startup = false;
        std::string items = v;
        size_t pos = 0;
        while (pos <= items.size()) {
            size_t comma = items.find(',', pos);
            if (comma == std::string::npos) comma = items.size();
            std::string item = items.substr(pos, comma - pos);
            size_t a = item.find_first_not_of(' '), b = item.find_last_not_of(' ');
            item = a == std::string::npos ? std::string() : item.substr(a, b - a + 1);
            startup = startup || same(item.c_str(), "startup");
            pos = comma + 1;
        }
        OrderCacheOnStartup = startup;
        break;
    }
    case CFG_RememberAcctPW: RememberAcctPW = onOffA(v); break;
    case CFG_GlobalQueue:
        if (onOffA(v)) GlobalQueue = 1;
        break;
    case CFG_LoginServerFile: copyText(LoginServerFile, sizeof LoginServerFile, v); break;
    case CFG_LoginServer:
        if (*v) {
            addServer(LoginServer, LoginServerCount, v);
            if (LoginServerIndex < 0) LoginServerIndex = 0;
        }
        break;
    case CFG_BackupLoginServer:
        if (*v) addServer(BackupLoginServer, BackupLoginServerCount, v);
        break;
    case CFG_AcctID: copyText(AcctID, sizeof AcctID, v); break;
    case CFG_AcctLastName: copyText(AcctLastName, sizeof AcctLastName, v); break;
    case CFG_AcctPassword:
        if (*v && !passwordSavingLocked) {
            copyText(AcctPassword, sizeof AcctPassword, v);
            CApp::DecodeSavedText(AcctPassword);
        }
        break;
    case CFG_NextLoginKey: NextLoginKey = number(v); break;
    case CFG_DefaultChar: {
        int32_t slot = number(v);
        if (slot >= 0 && slot <= 4) DefaultChar = slot;
        break;
    }
    case CFG_MouseThread: MouseThread = onOffA(v) || same(v, "fast"); break;
    case CFG_Mouse:
        if (same(v, "slow")) MouseThread = 0;
        else if (same(v, "fast")) MouseThread = 1;
        break;
    case CFG_UseVerData: UseVerData = onOffA(v); break;
    case CFG_JournalSaveFile:
        if (*v) {
            copyText(JournalSaveFile, sizeof JournalSaveFile, v);
            SaveJournal = 1;
        }
        break;
    case CFG_JournalSaveUnicode: JournalSaveUnicode = onOffA(v); break;
    case CFG_NotorietyQuery: NotorietyQuery = onOffA(v); break;
    case CFG_UseCircleTrans: UseCircleTrans = onOffA(v); break;
    case CFG_CircleTransRadius: CircleTransRadius = clampTo(number(v), 2, 256); break;
    case CFG_CircleTransPos: {
        const char* comma = std::strchr(v, ',');
        if (comma) CircleTransPos = {number(v), number(comma + 1)};
        break;
    }
    case CFG_FilterPWOn: FilterPWOn = onOffA(v); break;
    case CFG_Footsteps: Footsteps = onOffA(v); break;
    case CFG_ShowTips: ShowTips = onOffA(v); break;
    case CFG_LastTip: LastTip = number(v); break;
    case CFG_CurrentVer: CurrentVer = number(v); break;
    case CFG_BarkTimeModifier: BarkTimeModifier = number(v); break;
    case CFG_ScaleBarkTimes: ScaleBarkTimes = onOffA(v); break;
    case CFG_CombatHueColor: CombatHueColor = ParseColorString(v); break;
    case CFG_FrameSkipping: FrameSkipping = onOffA(v); break;
    case CFG_AllowPathfind: AllowPathfind = onOffA(v); break;
    case CFG_HoldTabForCombat: HoldTabForCombat = onOffA(v); break;
    case CFG_OffsetGumps: OffsetGumps = onOffA(v); break;
    case CFG_AutoArrangeMinimized: AutoArrangeMinimized = onOffA(v); break;
    case CFG_UnicodeSpeech: UnicodeSpeech = onOffA(v); break;
    case CFG_AltKeyModNum: AltKeyModNum = number(v); break;
    case CFG_Sound8Bit: Sound8Bit = onOffA(v); break;
    case CFG_ReverseSpeakers: ReverseSpeakers = onOffA(v); break;
    case CFG_ChatColorSelfText: ChatColorSelfText = ParseColorString(v); break;
    case CFG_ChatColorSelfName: ChatColorSelfName = ParseColorString(v); break;
    case CFG_ChatColorOpsText: ChatColorOpsText = ParseColorString(v); break;
    case CFG_ChatColorOpsName: ChatColorOpsName = ParseColorString(v); break;
    case CFG_ChatColorMutedText: ChatColorMutedText = ParseColorString(v); break;
    case CFG_ChatColorMutedName: ChatColorMutedName = ParseColorString(v); break;
    case CFG_ChatColorText: ChatColorText = ParseColorString(v); break;
    case CFG_ChatColorName: ChatColorName = ParseColorString(v); break;
    case CFG_ChatColorMenuOption: ChatColorMenuOption = ParseColorString(v); break;
    case CFG_ChatColorInput: ChatColorInput = ParseColorString(v); break;
    case CFG_ChatColorSystemMessage: ChatColorSystemMessage = ParseColorString(v); break;
    case CFG_ChatColorConferenceMenuBackground: ChatColorConferenceMenuBackground = ParseColorString(v); break;
    case CFG_ChatColorCommandMenuBackground: ChatColorCommandMenuBackground = ParseColorString(v); break;
    case CFG_ChatColorUserListBackground: ChatColorUserListBackground = ParseColorString(v); break;
    case CFG_ChatColorTextBackground: ChatColorTextBackground = ParseColorString(v); break;
    case CFG_ChatColorInputBackground: ChatColorInputBackground = ParseColorString(v); break;
    case CFG_ChatColorDialogBackground: ChatColorDialogBackground = ParseColorString(v); break;
    case CFG_ChatFontNumber: ChatFontNumber = number(v); break;
    case CFG_ChatSpaceWidth: ChatSpaceWidth = number(v); break;
    case CFG_ChatAntiAlias: ChatAntiAlias = onOffA(v); break;
    case CFG_BarkFontNumber: BarkFontNumber = number(v); break;
    case CFG_ProfileColor1: ProfileColor1 = ParseColorString(v); break;
    case CFG_ProfileColor2: ProfileColor2 = ParseColorString(v); break;
    case CFG_HighlightColorInnocent: HighlightColorInnocent = number(v); break;
    case CFG_HighlightColorFriend: HighlightColorFriend = number(v); break;
    case CFG_HighlightColorCanAttack: HighlightColorCanAttack = number(v); break;
    case CFG_HighlightColorCriminal: HighlightColorCriminal = number(v); break;
    case CFG_HighlightColorEnemy: HighlightColorEnemy = number(v); break;
    case CFG_HighlightColorMurderer: HighlightColorMurderer = number(v); break;
    case CFG_AssumePlayAsGhost: AssumePlayAsGhost = onOffA(v); break;
    case CFG_UseToolTips: UseToolTips = onOffA(v); break;
    case CFG_ToolTipFont: ToolTipFont = clampTo(number(v), 0, 2); break;
    case CFG_ToolTipPreDelay: ToolTipPreDelay = clampTo(number(v), 100, INT32_MAX); break;
    case CFG_ToolTipTextColor: ToolTipTextColor = ParseColorString(v); break;
    case CFG_PopupHelpEnabled:
        PopupHelpEnabled = onOffB(v);
        PopupHelpEnabledConfigured = 1;
        break;
    case CFG_PopupHelpPreDelay: PopupHelpPreDelay = clampTo(number(v), 100, INT32_MAX); break;
    case CFG_PopupHelpTextColor: PopupHelpTextColor = ParseColorString(v); break;
    case CFG_PopupHelpTextFont: PopupHelpTextFont = clampTo(number(v), 0, 2); break;
    case CFG_PopupHelpSticky:
        PopupHelpSticky = onOffB(v);
        if (same(v, "on")) PopupHelpStickyConfigured = 1;
        break;
    case CFG_PopupHelpPersistant: PopupHelpPersistant = !offWord(v); break;
    case CFG_PartyMessageColor: PartyMessageColor = number(v); break;
    case CFG_CensorFlesh: CensorFlesh = onOffA(v); break;
    case CFG_CensorBlood: CensorBlood = onOffA(v); break;
    case CFG_CensoredBloodColor: CensoredBloodColor = ParseColorString(v); break;
    case CFG_TranslationServer: TranslationServer = onOffB(v); break;
    case CFG_TranslationServerIPAddress:
        if (!parseDotted(v, &TranslationServerIPAddress, &TranslationServerPort, nullptr)) {
            TranslationServerIPAddress = 0x7F000001u;
            TranslationServerPort = 28888;
        }
        break;
    case CFG_TranslationServerTranslatorName:
        copyText(TranslationServerTranslatorName, sizeof TranslationServerTranslatorName, v);
        break;
    case CFG_TranslationServerSystranNFWMarker:
        copyText(TranslationServerSystranNFWMarker, sizeof TranslationServerSystranNFWMarker, v);
        break;
    case CFG_TranslationServerSystranTopicalGlossaries:
        if (*v) TranslationServerSystranTopicalGlossaries = v[0];
        break;
    case CFG_TranslationServerSystranDocumentType:
        if (*v) TranslationServerSystranDocumentType = v[0];
        break;
    case CFG_TranslationServerAutomatic: TranslationServerAutomatic = onOffB(v); break;
    // The speech throttle divides by the limit: it is at least 1.
    case CFG_SpamLimit: SpamLimit = clampTo(number(v), 1, INT32_MAX); break;
    case CFG_AllowWindowResize:
        if (onOffB(v)) AllowWindowResize = 1;
        else if (offWord(v)) AllowWindowResize = 0;
        break;
    case CFG_FileManagerAddSearchPath: {
        if (!*v) break;
        // Each read of the file (start-up and every shard login) sees the line again.
        bool known = false;
        for (int i = 0; i < FileManager::getNumSearchPaths(); ++i) known = known || !std::strcmp(FileManager::getSearchPath(i), v);
        if (!known) FileManager::addSearchPath(v);
        break;
    }
    case CFG_ColoredLighting: ColoredLighting = onOffA(v); break;
    case CFG_ShadedFonts: ShadedFonts = onOffA(v); break;
    case CFG_ClientFirstLaunch: ClientFirstLaunch = onOffA(v); break;
    case CFG_SkillReportDiff: SkillReportDiff = clampTo(number(v), INT32_MIN, 100); break;
    case CFG_ShowIncomingNames: ShowIncomingNames = onOffA(v); break;
    case CFG_StatReport: StatReport = onOffA(v); break;
    case CFG_LastServerID: LastServerID = clampTo(number(v), 0, INT32_MAX); break;
    case CFG_DarkNights: DarkNights = onOffA(v); break;
    case CFG_AlwaysRun: AlwaysRun = onOffA(v); break;
    case CFG_FilterWeather: FilterWeather = onOffA(v); break;
    case CFG_TreeCanopies: TreeCanopies = onOffA(v); break;
    case CFG_Desolation: Desolation = onOffA(v); break;
    case CFG_CombatMusic: CombatMusic = onOffA(v); break;
    // Accepted without effect: ObsceneWord, SavePassword, SaveJournal (it follows
    // JournalSaveFile), GMHelpQueueLinesPerRequest, GMHelpQueueMaxCharactersPerLine,
    // SaveDesktop, CancelGumpOpen, Season (the server sends it) and NumPassTries (written by
    // the login screen).
    default: break;
    }
}

bool saveConfigDirective(int id, const char* value) { return writeDirective("saveConfigDirective", id, value, false); }

bool saveGlobalConfigDirective(int id, const char* value) {
    return writeDirective("saveGlobalConfigDirective", id, value, true);
}

bool getKVCfgDirective(int id, char* out, size_t outSize) {
    std::string bytes;
    std::string copy;
    bool opened = ConfigFile::characterPath("kv.cfg", copy) && ConfigFile::load(copy.c_str(), bytes);
    if (!opened) opened = ConfigFile::load("kv.cfg", bytes);
    if (!opened) return false;
    bool found = false;
    for (const auto& line : ConfigFile::splitLines(bytes)) {
        std::string value;
        std::string key = ConfigFile::keyOf(line.text, &value, ConfigFile::kWordValueDelims);
        if (key.empty()) continue;
        KVReport::verbose("getKVCfgDirective: found '%s'.\n", key.c_str());
        if (FindConfigKey(key.c_str()) != id || value.empty()) continue;
        if (out && outSize) {
            std::strncpy(out, value.c_str(), outSize - 1);
            out[outSize - 1] = 0;
        }
        found = true;
    }
    return found;
}

bool IsNumericAddress(const char* text) {
    if (!text) KVReport::fatal("FILE:%s, Function: IsNumericAddress: val == 0.\n", kSourcePath);
    int portDigits = 0;
    return parseDotted(text, nullptr, nullptr, &portDigits) && portDigits >= 4 && portDigits <= 5;
}

bool ResolveServerAddress(const char* text, uint8_t octets[4], int32_t* port) {
    // One index into the resolver's address lists, shared by every host, so that
    // repeated connects go round a host's addresses.
    static size_t s_nextAddress = 0;
    if (!text) return false;
    const char* comma = std::strchr(text, ',');
    std::string host = comma ? std::string(text, comma) : std::string(text);
    if (port) *port = comma ? number(comma + 1) : 0;
    std::vector<uint32_t> addresses;
    if (!plat::lookupHostIPv4(host.c_str(), addresses)) {
        KVReport::warning("ResolveServerAddress: cannot resolve '%s'.\n", host.c_str());
        return false;
    }
    if (s_nextAddress >= addresses.size()) s_nextAddress = 0;
    uint32_t a = addresses[s_nextAddress++];
    if (octets) {
        octets[0] = static_cast<uint8_t>(a >> 24);
        octets[1] = static_cast<uint8_t>(a >> 16);
        octets[2] = static_cast<uint8_t>(a >> 8);
        octets[3] = static_cast<uint8_t>(a);
    }
    return true;
}
