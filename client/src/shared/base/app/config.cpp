/*
 * Turns lines of settings text into global variables and writes single settings back. A line is
 * split by ConfigFile::keyOf, its name looked up in kKeyTable, and the parser of that entry stores
 * the value, at times passing it on to another part of the program as well. Readers and writers
 * choose between the global kv.cfg and a copy in the character's own folder, so ServerName,
 * PlayerName and AcctID must be set before the copy can be found. A write loads the whole file,
 * changes one line and puts a new file in its place. The end of the file handles "host,port"
 * texts, numeric or looked up by name.
 */
#include "app/config.h"

#include "core/FileManager.h"
#include "core/KVReport.h"
#include "app/OptionRegistry.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "net/LanguageTranslationServer.h"
#include "platform/Files.h"
#include "platform/HostLookup.h"
#include "render/CircleTrans.h"
#include "render/GraphicManager.h"
#include "render/ParseColorString.h"
#include "app/multcli.h"

#include <array>
#include <climits>
#include <cstring>

namespace {

// Appears only in report texts, so changing it has no effect on which files are opened.
const char* const kSourcePath = "client\\src\\shared\\base\\config";
// The equals sign is a delimiter like the blanks, so "Sound=on" and "Sound on" both give the key
// Sound.
const char* const kKeyDelims = " \t\r\n\f=";

// Saved passwords are shifted within the printable characters.
constexpr int kPrintableFirst = 0x20;
// Counts the 95 characters from 0x20 to 0x7E; 0x7F is left out because it is a control character.
constexpr int kPrintableCount = 0x7F - 0x20;
// EncodeSavedText and DecodeSavedText must use the same shift, and changing it would garble the
// passwords already saved in players' files.
constexpr int kSavedTextShift = 23;

// Files larger than this are not settings files.
constexpr int32_t kMaxSettingsFileSize = 16 * 1024 * 1024;

// strchr also finds the terminating zero of the set, so without the first test a zero character
// would count as a member.
bool isIn(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }
bool same(const char* a, const char* b) { return StrICmp(a, b) == 0; }

// Any word other than "on" and "yes" means off here, "true" and "1" included; keys that should
// take those words need parseOnOffB.
bool onOffA(const char* v) { return same(v, "on") || same(v, "yes"); }
bool onOffB(const char* v) { return onOffA(v) || same(v, "true") || same(v, "1"); }
// Not the reverse of onOffB: a word in neither list, such as "maybe", fails both tests, which lets
// a parser tell an explicit "off" from a value it does not know.
bool offWord(const char* v) { return same(v, "off") || same(v, "no") || same(v, "false") || same(v, "0"); }

// The leading decimal integer of a text (0 when there is none), saturated to 32 bits.
int32_t number(const char* s) { return LeadingDecimal(s); }

// Settings with a limited range pull a stray value to the nearest end instead of refusing it: a
// tooltip delay of 50 with a lower limit of 100 becomes 100.
int32_t clampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Copies a text value into a setting buffer, cut to fit; an empty value changes nothing.
void copyText(char* dst, size_t size, const char* value) {
    // The size test comes first because size - 1 would wrap round to a huge count for a size of
    // zero.
    if (!value || !*value || size == 0) return;
    // strncpy adds no terminator when the value fills the space, so the last byte is set
    // separately; a shorter value has the rest of the buffer filled with zeros.
    std::strncpy(dst, value, size - 1);
    dst[size - 1] = 0;
}

// Parses "a.b.c.d,port" (each group one to three digits, at most 255; the port one or
// more digits followed by a non-digit or the end).
bool parseDotted(const char* s, uint32_t* address, int32_t* port, int* portDigits) {
    // Gathers the groups from the top byte down: 1, 2, 3 and 4 give 0x01020304, the same order in
    // which ResolveServerAddress takes an address apart.
    uint32_t addr = 0;
    for (int group = 0; group < 4; ++group) {
        int digits = 0;
        uint32_t octet = 0;
        // Reading stops after a fourth digit, which keeps octet at 9999 or less however long the
        // run is; the length test that follows then refuses the group.
        while (s[digits] >= '0' && s[digits] <= '9' && digits < 4) {
            octet = octet * 10 + static_cast<uint32_t>(s[digits] - '0');
            ++digits;
        }
        if (digits < 1 || digits > 3 || octet > 255) return false;
        s += digits;
        // The fourth group must be followed by a comma, so an address without a port fails here
        // and its caller handles it as a host name.
        if (*s != (group < 3 ? '.' : ',')) return false;
        ++s;
        addr = (addr << 8) | octet;
    }
    int digits = 0;
    int64_t p = 0;
    while (s[digits] >= '0' && s[digits] <= '9') {
        // The 64-bit sum stops growing once it reaches the 32-bit maximum, so a long row of digits
        // cannot overflow it, while the digits are still counted for the caller.
        if (p < INT32_MAX) p = p * 10 + (s[digits] - '0');
        ++digits;
    }
    // The outputs are written only from here on, so a text that fails leaves the caller's
    // variables as they were. A caller passes null for a result it does not want.
    if (digits < 1) return false;
    if (address) *address = addr;
    if (port) *port = p > INT32_MAX ? INT32_MAX : static_cast<int32_t>(p);
    if (portDigits) *portDigits = digits;
    return true;
}

// A "host,port" value: the host up to the first comma, the port after it; a numeric
// address is taken at once, a host name is resolved when the entry is used.
void parseServerAddress(const char* value, ServerAddress& out) {
    // Clearing the whole entry matters for host names: their address stays 0, and nothing of an
    // earlier value in this slot survives.
    out = {};
    const char* comma = std::strchr(value, ',');
    size_t hostLength = comma ? static_cast<size_t>(comma - value) : std::strlen(value);
    // A host that is too long is cut to leave room for the zero byte, which the copy by length
    // does not bring along.
    if (hostLength >= sizeof out.host) hostLength = sizeof out.host - 1;
    std::memcpy(out.host, value, hostLength);
    out.host[hostLength] = 0;
    out.port = comma ? number(comma + 1) : 0;
    // The numeric form counts only with a port of four or five digits. With a shorter port the
    // entry keeps address 0, with the dotted text as its host and the port read above.
    if (IsNumericAddress(value)) parseDotted(value, &out.address, &out.port, nullptr);
}

// Appends to one of the two server tables. A negative count is taken as an empty table, and
// entries beyond MAX_LOGIN_SERVERS are dropped without a report.
void addServer(ServerAddress* table, int32_t& count, const char* value) {
    if (count < 0) count = 0;
    if (count >= MAX_LOGIN_SERVERS) return;
    parseServerAddress(value, table[count]);
    ++count;
}

// Ids not applied while the per-character copy is read. The character read is the one
// already named (its name chose the folder, its slot was chosen with it): the lines read for
// it may be another's (the global file read in the place of a missing copy, or a copy started
// from the global file, hold the last character chosen on a list), and their name would move
// the character's files into another character's folder.
bool perCharacterSkipped(int id) {
    // The translation keys are tested as a range of ids, so this depends on the order of the
    // enumeration: an id inserted between the two ends is skipped as well.
    return id == CFG_FullScreen || id == CFG_RememberAcctPW || id == CFG_GlobalQueue || id == CFG_AcctPassword ||
           id == CFG_NextLoginKey || (id >= CFG_TranslationServer && id <= CFG_TranslationServerSystranDocumentType) ||
           id == CFG_NumPassTries || id == CFG_PlayerName || id == CFG_DefaultChar;
}

// Ids whose lines the writers keep out of the per-character copy and out of every file
// while the password is to be forgotten.
bool passwordLine(int id) { return id == CFG_RememberAcctPW || id == CFG_AcctPassword || id == CFG_NumPassTries; }

// An empty text gives false, so callers test for emptiness themselves; otherwise a new file would
// start with a blank line.
bool endsInLineEnd(const std::string& s) { return !s.empty() && (s.back() == '\r' || s.back() == '\n'); }

// A value as it may be written: never with a CR or LF, which would start another line.
std::string writableValue(const char* value) {
    // A null value is written as "Key=" with nothing after it, and readConfig passes over such a
    // line, leaving the setting alone.
    std::string v = value ? value : "";
    size_t cut = v.find_first_of("\r\n");
    if (cut != std::string::npos) v.resize(cut);
    return v;
}

// Copies the original byte ranges rather than the parsed text, so the remaining lines, those with
// unknown keys included, keep their spelling, order and line ends.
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
    // ConfigFile::load fails both for a missing and for an unreadable file; looking the name up
    // afterwards tells the two apart, and only the missing one counts as an empty start.
    bytes.clear();
    return ConfigFile::load(name, bytes) || !FileManager::findFile(name);
}

// The rewrite shared by saveConfigDirective and saveGlobalConfigDirective.
bool writeDirective(const char* fn, int id, const char* value, bool globalOnly) {
    // Picks the file, builds its new contents in memory and replaces it in one go. The key is
    // written with the table's spelling, whatever spelling the file had before.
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
    // There are three cases: the copy exists and is rewritten, only its folder exists and a copy
    // is started there, or neither exists and the global file is used. The folder is not created
    // here.
    if (!globalOnly && ConfigFile::characterPath("kv.cfg", copy)) {
        if (FileManager::findFile(copy.c_str())) {
            toCopy = true;
            target = ConfigFile::pathFor(copy.c_str());
            // A copy that exists but cannot be read does not fall back to the global file; the
            // write is refused below so that the player's lines are not lost.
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
    // Password lines stay out of a character's copy in every case, and out of the global file
    // while passwordSavingLocked is set. Leaving out also removes the line found below.
    const bool leaveOut = passwordLine(id) && (toCopy || passwordSavingLocked);

    // The reader lets the last line of a key count, so that is the line to rewrite.
    const auto lines = ConfigFile::splitLines(bytes);
    // Points into lines, which must stay alive and unchanged until the byte offsets have been
    // used.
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
    // There is no line to remove and none may be added, so the request is met without touching the
    // file.
    if (leaveOut) return true;
    std::string out = bytes;
    // Without this a last line lacking its line end would swallow the new key: "Music=on" followed
    // by Sound would become "Music=onSound=off".
    if (!out.empty() && !endsInLineEnd(out)) out += "\r\n";
    out += line;
    if (ConfigFile::replace(target, out, true)) return true;
    if (target != globalPath) {
        // The copy cannot be written: the key goes to the global file.
        std::string global;
        // The global file is loaded afresh because bytes holds the contents meant for the copy.
        // The line is appended without looking for an older one, since the last line of a key is
        // the one that counts.
        if (loadIfExists("kv.cfg", global)) {
            if (!global.empty() && !endsInLineEnd(global)) global += "\r\n";
            if (ConfigFile::replace(globalPath, global + line, true)) return true;
        }
    }
    // Reached when the global file could not be replaced, whether it was the first choice or the
    // fallback; the caller learns of it through the false result.
    KVReport::error("%s: cannot open 'kv.cfg'.\n", fn);
    return false;
}

// ---- the key table -----------------------------------------------------------------

void parseOnOffA(const ConfigKeyDef& k, const char* v) { *k.flag = onOffA(v); }
void parseOnOffB(const ConfigKeyDef& k, const char* v) { *k.flag = onOffB(v); }
// The limits come from the table entry and span the whole 32-bit range unless the entry gives its
// own. A value without a number is read as 0 and then clamped like any other.
void parseNumber(const ConfigKeyDef& k, const char* v) { *k.number = clampTo(number(v), k.low, k.high); }
void parseColour(const ConfigKeyDef& k, const char* v) { *k.number = ParseColorString(v); }
void parseText(const ConfigKeyDef& k, const char* v) { copyText(k.text, k.textSize, v); }
// A saved password: kept only when the value is not empty, then decoded in place.
void parseSavedText(const ConfigKeyDef& k, const char* v) {
    // copyText ignores an empty value, so without this return the password already in the buffer,
    // decoded earlier, would be decoded a second time and ruined.
    if (!*v) return;
    copyText(k.text, k.textSize, v);
    CApp::DecodeSavedText(k.text);
}
// A one-character setting: the value's first character.
void parseCharacter(const ConfigKeyDef& k, const char* v) {
    // The target is a single char and not a string, so no terminator may be written after it.
    if (*v) *k.text = v[0];
}

// Only the word "max" selects MaxHD; any other value, a number included, gives 0.
void parseHdUsage(const ConfigKeyDef& k, const char* v) { *k.number = same(v, "max") ? MaxHD : 0; }
void parsePageFlip(const ConfigKeyDef& k, const char* v) {
    *k.flag = onOffA(v);
    // "PageFlip=gdi" chooses GDI full screen only as long as no GDIFullScreen line has been read.
    // An explicit line therefore wins in either order: read first it blocks this assignment, read
    // later it overwrites the result.
    if (!GDIFullScreenGiven) GDIFullScreen = same(v, "gdi");
}
void parseGDIFullScreen(const ConfigKeyDef& k, const char* v) {
    *k.flag = onOffA(v);
    // Set whatever the value is, so an explicit "off" is also protected from a later PageFlip
    // line.
    GDIFullScreenGiven = 1;
}
void parseUserCentral(const ConfigKeyDef&, const char* v) { parseServerAddress(v, UserCentral); }
// A comma-separated list of which only the item "startup" means anything.
void parseOrderCache(const ConfigKeyDef& k, const char* v) {
    bool startup = false;
    std::string items = v;
    size_t pos = 0;
    // Equality is allowed so that an empty list, or an empty item after a last comma, still gets
    // its turn. For "a,startup" (9 characters) pos goes 0, 2, 10, and 10 ends the loop.
    while (pos <= items.size()) {
        size_t comma = items.find(',', pos);
        if (comma == std::string::npos) comma = items.size();
        std::string item = items.substr(pos, comma - pos);
        // Only spaces are trimmed. An item made of spaces alone has no first or last character to
        // find and becomes the empty string on the next line.
        size_t a = item.find_first_not_of(' '), b = item.find_last_not_of(' ');
        item = a == std::string::npos ? std::string() : item.substr(a, b - a + 1);
        // Once found, the word stays found; items after it cannot clear the result.
        startup = startup || same(item.c_str(), "startup");
        pos = comma + 1;
    }
    *k.flag = startup;
}
// The key can only switch the setting on; "off" or an unknown word leaves the present value.
void parseGlobalQueue(const ConfigKeyDef& k, const char* v) {
    if (onOffA(v)) *k.flag = 1;
}
void parseLoginServer(const ConfigKeyDef&, const char* v) {
    if (!*v) return;
    addServer(LoginServer, LoginServerCount, v);
    // A negative index means that no server is chosen yet; the first entry read becomes the
    // choice, and a choice made before is kept.
    if (LoginServerIndex < 0) LoginServerIndex = 0;
}
void parseBackupLoginServer(const ConfigKeyDef&, const char* v) {
    if (*v) addServer(BackupLoginServer, BackupLoginServerCount, v);
}
void parseAcctPassword(const ConfigKeyDef& k, const char* v) {
    // While saving is locked the line in the file is ignored, so AcctPassword keeps what it holds
    // in memory.
    if (!passwordSavingLocked) parseSavedText(k, v);
}
void parseDefaultChar(const ConfigKeyDef& k, const char* v) {
    // A slot outside 0 to 4 is ignored rather than clamped, so 7 leaves DefaultChar alone. A value
    // without digits is read as 0 and does select the first slot.
    const int32_t slot = number(v);
    if (slot >= 0 && slot <= 4) *k.number = slot;
}
void parseMouseThread(const ConfigKeyDef& k, const char* v) { *k.flag = onOffA(v) || same(v, "fast"); }
void parseMouse(const ConfigKeyDef& k, const char* v) {
    // Shares its flag with the MouseThread key. Words other than "slow" and "fast" change nothing
    // here, while parseMouseThread takes any word it does not know as off.
    if (same(v, "slow")) *k.flag = 0;
    else if (same(v, "fast")) *k.flag = 1;
}
void parseJournalSaveFile(const ConfigKeyDef& k, const char* v) {
    if (!*v) return;
    copyText(k.text, k.textSize, v);
    // Naming a journal file is what switches journal saving on; the SaveJournal key has no parser
    // and cannot do it.
    SaveJournal = 1;
}
// Any value first puts back the 5-5-5 masks; "on" or "yes" selects a 5-6-5 back buffer.
void parseUse565(const ConfigKeyDef&, const char* v) { GraphicManager::setUse565(onOffA(v)); }
void parseCircleTransRadius(const ConfigKeyDef& k, const char* v) {
    // The limits are left to CircleTrans, and the radius is read back afterwards so that the
    // setting shows the value in force, not the one asked for. The entry's 2 and 256 are not
    // consulted by this parser.
    CircleTrans::SetRadius(number(v));
    *k.number = CircleTrans::Get().radius;
}
void parseGamePlayWindowSize(const ConfigKeyDef& k, const char* v) {
    // The text must be stored before the size is set, because the call that follows receives no
    // argument.
    parseText(k, v);
    SetGameViewSizeFromSetting();
}
void parseCircleTransPos(const ConfigKeyDef&, const char* v) {
    // Both coordinates are needed: "300,200" gives 300 and 200, while a value without a comma
    // leaves the position unchanged.
    const char* comma = std::strchr(v, ',');
    if (comma) CircleTransPos = {number(v), number(comma + 1)};
}
void parsePopupHelpEnabled(const ConfigKeyDef& k, const char* v) {
    *k.flag = onOffB(v);
    // Records that the key was present, even when its value is off.
    PopupHelpEnabledConfigured = 1;
}
void parsePopupHelpSticky(const ConfigKeyDef& k, const char* v) {
    *k.flag = onOffB(v);
    // Unlike the flag itself, which also accepts "yes", "true" and "1", this mark is set by the
    // word "on" alone.
    if (same(v, "on")) PopupHelpStickyConfigured = 1;
}
// On is the answer for anything that is not an off word, so an unknown word switches this setting
// on, the opposite of parseOnOffB.
void parsePopupHelpPersistant(const ConfigKeyDef& k, const char* v) { *k.flag = !offWord(v); }
// An affirmative line also enables the translation link (the setting's start value does not).
void parseTranslationServer(const ConfigKeyDef& k, const char* v) {
    *k.flag = onOffB(v);
    // The link is only ever enabled here; a negative line clears the flag but does not disable a
    // link enabled earlier.
    if (*k.flag) LanguageTranslationServer::enable();
}
void parseTranslationAutomatic(const ConfigKeyDef& k, const char* v) {
    *k.flag = onOffB(v);
    SetTranslationSwitches(*k.flag != 0);
}
void parseTranslationServerAddress(const ConfigKeyDef&, const char* v) {
    // A text that does not parse replaces address and port together with the defaults, never just
    // one of them, and the pair is then handed to the translation link in either case.
    if (!parseDotted(v, &TranslationServerIPAddress, &TranslationServerPort, nullptr)) {
        TranslationServerIPAddress = LanguageTranslationServer::DEFAULT_ADDRESS;
        TranslationServerPort = LanguageTranslationServer::DEFAULT_PORT;
    }
    LanguageTranslationServer::setAddress(TranslationServerIPAddress);
    LanguageTranslationServer::setPort(TranslationServerPort);
}
void parseTranslatorName(const ConfigKeyDef& k, const char* v) {
    parseText(k, v);
    // Hands over the stored buffer instead of v, so the link gets the name as cut to the buffer's
    // size.
    LanguageTranslationServer::setTranslatorName(k.text);
}
void parseNFWMarker(const ConfigKeyDef& k, const char* v) {
    parseText(k, v);
    LanguageTranslationServer::setNFWMarker(k.text);
}
void parseAllowWindowResize(const ConfigKeyDef& k, const char* v) {
    // Handles three cases: a yes word sets the flag, a no word clears it, and anything else leaves
    // the earlier value.
    if (onOffB(v)) *k.flag = 1;
    else if (offWord(v)) *k.flag = 0;
}
void parseAddSearchPath(const ConfigKeyDef&, const char* v) {
    if (!*v) return;
    // Each read of the file (start-up and every shard login) sees the line again.
    bool known = false;
    // The comparison is exact, so the same folder written in another letter case or with another
    // separator is added as a further path.
    for (int i = 0; i < FileManager::getNumSearchPaths(); ++i) known = known || !std::strcmp(FileManager::getSearchPath(i), v);
    if (!known) FileManager::addSearchPath(v);
}

using Parser = void (*)(const ConfigKeyDef&, const char*);

// The builders that follow store the address of a global setting, which is what lets the table be
// a compile-time constant. A null parser, as for SaveJournal, makes ApplyConfigDirective ignore
// the key.
constexpr ConfigKeyDef onOffKey(const char* name, int id, uint8_t& v, Parser parse = parseOnOffA) {
    ConfigKeyDef k{name, id};
    k.flag = &v;
    k.parse = parse;
    return k;
}
// The limits are used by parseNumber only; an entry with a parser of its own must do its own range
// check.
constexpr ConfigKeyDef numberKey(const char* name, int id, int32_t& v, int32_t low = INT32_MIN, int32_t high = INT32_MAX,
                                 Parser parse = parseNumber) {
    ConfigKeyDef k{name, id};
    k.number = &v;
    k.low = low;
    k.high = high;
    k.parse = parse;
    return k;
}
constexpr ConfigKeyDef colourKey(const char* name, int id, int32_t& v) {
    return numberKey(name, id, v, INT32_MIN, INT32_MAX, parseColour);
}
// Taking the buffer as an array reference lets the compiler supply its size, so the limit used by
// copyText follows when a buffer is resized.
template <size_t N> constexpr ConfigKeyDef textKey(const char* name, int id, char (&v)[N], Parser parse = parseText) {
    ConfigKeyDef k{name, id};
    k.text = v;
    k.textSize = N;
    k.parse = parse;
    return k;
}
// The size of 1 would leave room only for a terminator, so such an entry has to use parseCharacter
// and not parseText.
constexpr ConfigKeyDef characterKey(const char* name, int id, char& v) {
    ConfigKeyDef k{name, id};
    k.text = &v;
    k.textSize = 1;
    k.parse = parseCharacter;
    return k;
}
// A key whose value changes settings other than one variable of its own.
constexpr ConfigKeyDef specialKey(const char* name, int id, Parser parse) {
    ConfigKeyDef k{name, id};
    k.parse = parse;
    return k;
}
// A key that is accepted and does nothing.
constexpr ConfigKeyDef ignoredKey(const char* name, int id) { return ConfigKeyDef{name, id}; }

// The known keys, in table order: the first entry whose name matches (case ignored)
// gives a line's key. Accepted without effect: ObsceneWord, SavePassword, SaveJournal
// (JournalSaveFile sets it), GMHelpQueueLinesPerRequest, GMHelpQueueMaxCharactersPerLine,
// SaveDesktop, CancelGumpOpen, Season (the server sends it) and NumPassTries (written by
// the login screen). The speech throttle divides by SpamLimit: it is at least 1.
constexpr ConfigKeyDef kKeyTable[] = {
    textKey("CdRomDataPath", CFG_CdRomDataPath, CdRomDataPath),
    numberKey("CacheSize", CFG_CacheSize, CacheSize),
    numberKey("HdUsage", CFG_HdUsage, HdUsage, INT32_MIN, INT32_MAX, parseHdUsage),
    textKey("PlayerName", CFG_PlayerName, PlayerName),
    textKey("Password", CFG_Password, Password, parseSavedText),
    onOffKey("Sound", CFG_Sound, Sound),
    numberKey("SoundVol", CFG_SoundVol, SoundVol),
    onOffKey("Music", CFG_Music, Music),
    numberKey("MusicVol", CFG_MusicVol, MusicVol),
    onOffKey("ObscenityFilter", CFG_ObscenityFilter, ObscenityFilter),
    ignoredKey("ObsceneWord", CFG_ObsceneWord),
    textKey("FilterPassword", CFG_FilterPassword, FilterPassword, parseSavedText),
    onOffKey("PageFlip", CFG_PageFlip, PageFlip, parsePageFlip),
    onOffKey("GDIFullScreen", CFG_GDIFullScreen, GDIFullScreen, parseGDIFullScreen),
    onOffKey("FrameCounter", CFG_FrameCounter, FrameCounter),
    ignoredKey("SavePassword", CFG_SavePassword),
    onOffKey("FullScreen", CFG_FullScreen, FullScreen),
    textKey("FullScreenRes", CFG_FullScreenRes, FullScreenRes),
    textKey("GamePlayWindowSize", CFG_GamePlayWindowSize, GamePlayWindowSize, parseGamePlayWindowSize),
    textKey("UserLanguageCodeString", CFG_UserLanguageCodeString, UserLanguageCodeString),
    specialKey("UserCentral", CFG_UserCentral, parseUserCentral),
    onOffKey("ShowIntroAnim", CFG_ShowIntroAnim, ShowIntroAnim),
    onOffKey("use565", CFG_use565, use565, parseUse565),
    onOffKey("EnableMessenger", CFG_EnableMessenger, EnableMessenger, parseOnOffB),
    onOffKey("KVMessengerPing", CFG_KVMessengerPing, KVMessengerPing, parseOnOffB),
    onOffKey("autoLogIn", CFG_autoLogIn, autoLogIn),
    onOffKey("OrderCache", CFG_OrderCache, OrderCacheOnStartup, parseOrderCache),
    onOffKey("OrderCacheOnStartup", CFG_OrderCacheOnStartup, OrderCacheOnStartup),
    onOffKey("RememberAcctPW", CFG_RememberAcctPW, RememberAcctPW),
    onOffKey("GlobalQueue", CFG_GlobalQueue, GlobalQueue, parseGlobalQueue),
    textKey("LoginServerFile", CFG_LoginServerFile, LoginServerFile),
    specialKey("LoginServer", CFG_LoginServer, parseLoginServer),
    specialKey("BackupLoginServer", CFG_BackupLoginServer, parseBackupLoginServer),
    textKey("AcctID", CFG_AcctID, AcctID),
    textKey("AcctLastName", CFG_AcctLastName, AcctLastName),
    textKey("AcctPassword", CFG_AcctPassword, AcctPassword, parseAcctPassword),
    numberKey("NextLoginKey", CFG_NextLoginKey, NextLoginKey),
    numberKey("DefaultChar", CFG_DefaultChar, DefaultChar, INT32_MIN, INT32_MAX, parseDefaultChar),
    onOffKey("Mouse", CFG_Mouse, MouseThread, parseMouse),
    onOffKey("MouseThread", CFG_MouseThread, MouseThread, parseMouseThread),
    onOffKey("UseVerData", CFG_UseVerData, UseVerData),
    onOffKey("SaveJournal", CFG_SaveJournal, SaveJournal, nullptr),
    textKey("JournalSaveFile", CFG_JournalSaveFile, JournalSaveFile, parseJournalSaveFile),
    onOffKey("JournalSaveUnicode", CFG_JournalSaveUnicode, JournalSaveUnicode),
    onOffKey("NotorietyQuery", CFG_NotorietyQuery, NotorietyQuery),
    onOffKey("UseCircleTrans", CFG_UseCircleTrans, UseCircleTrans),
    numberKey("CircleTransRadius", CFG_CircleTransRadius, CircleTransRadius, 2, 256, parseCircleTransRadius),
    specialKey("CircleTransPos", CFG_CircleTransPos, parseCircleTransPos),
    onOffKey("FilterPWOn", CFG_FilterPWOn, FilterPWOn),
    onOffKey("Footsteps", CFG_Footsteps, Footsteps),
    onOffKey("ShowTips", CFG_ShowTips, ShowTips),
    numberKey("LastTip", CFG_LastTip, LastTip),
    numberKey("CurrentVer", CFG_CurrentVer, CurrentVer),
    numberKey("BarkTimeModifier", CFG_BarkTimeModifier, BarkTimeModifier),
    onOffKey("ScaleBarkTimes", CFG_ScaleBarkTimes, ScaleBarkTimes),
    colourKey("CombatHueColor", CFG_CombatHueColor, CombatHueColor),
    onOffKey("FrameSkipping", CFG_FrameSkipping, FrameSkipping),
    onOffKey("AllowPathfind", CFG_AllowPathfind, AllowPathfind),
    onOffKey("HoldTabForCombat", CFG_HoldTabForCombat, HoldTabForCombat),
    onOffKey("OffsetGumps", CFG_OffsetGumps, OffsetGumps),
    onOffKey("AutoArrangeMinimized", CFG_AutoArrangeMinimized, AutoArrangeMinimized),
    onOffKey("UnicodeSpeech", CFG_UnicodeSpeech, UnicodeSpeech),
    numberKey("AltKeyModNum", CFG_AltKeyModNum, AltKeyModNum),
    onOffKey("Sound8Bit", CFG_Sound8Bit, Sound8Bit),
    onOffKey("ReverseSpeakers", CFG_ReverseSpeakers, ReverseSpeakers),
    colourKey("ChatColorSelfText", CFG_ChatColorSelfText, ChatColorSelfText),
    colourKey("ChatColorSelfName", CFG_ChatColorSelfName, ChatColorSelfName),
    colourKey("ChatColorOpsText", CFG_ChatColorOpsText, ChatColorOpsText),
    colourKey("ChatColorOpsName", CFG_ChatColorOpsName, ChatColorOpsName),
    colourKey("ChatColorMutedText", CFG_ChatColorMutedText, ChatColorMutedText),
    colourKey("ChatColorMutedName", CFG_ChatColorMutedName, ChatColorMutedName),
    colourKey("ChatColorText", CFG_ChatColorText, ChatColorText),
    colourKey("ChatColorName", CFG_ChatColorName, ChatColorName),
    colourKey("ChatColorMenuOption", CFG_ChatColorMenuOption, ChatColorMenuOption),
    colourKey("ChatColorInput", CFG_ChatColorInput, ChatColorInput),
    colourKey("ChatColorSystemMessage", CFG_ChatColorSystemMessage, ChatColorSystemMessage),
    colourKey("ChatColorConferenceMenuBackground", CFG_ChatColorConferenceMenuBackground, ChatColorConferenceMenuBackground),
    colourKey("ChatColorCommandMenuBackground", CFG_ChatColorCommandMenuBackground, ChatColorCommandMenuBackground),
    colourKey("ChatColorUserListBackground", CFG_ChatColorUserListBackground, ChatColorUserListBackground),
    colourKey("ChatColorTextBackground", CFG_ChatColorTextBackground, ChatColorTextBackground),
    colourKey("ChatColorInputBackground", CFG_ChatColorInputBackground, ChatColorInputBackground),
    colourKey("ChatColorDialogBackground", CFG_ChatColorDialogBackground, ChatColorDialogBackground),
    numberKey("ChatFontNumber", CFG_ChatFontNumber, ChatFontNumber),
    numberKey("ChatSpaceWidth", CFG_ChatSpaceWidth, ChatSpaceWidth),
    onOffKey("ChatAntiAlias", CFG_ChatAntiAlias, ChatAntiAlias),
    numberKey("BarkFontNumber", CFG_BarkFontNumber, BarkFontNumber),
    colourKey("ProfileColor1", CFG_ProfileColor1, ProfileColor1),
    colourKey("ProfileColor2", CFG_ProfileColor2, ProfileColor2),
    numberKey("HighlightColorInnocent", CFG_HighlightColorInnocent, HighlightColorInnocent),
    numberKey("HighlightColorFriend", CFG_HighlightColorFriend, HighlightColorFriend),
    numberKey("HighlightColorCanAttack", CFG_HighlightColorCanAttack, HighlightColorCanAttack),
    numberKey("HighlightColorCriminal", CFG_HighlightColorCriminal, HighlightColorCriminal),
    numberKey("HighlightColorEnemy", CFG_HighlightColorEnemy, HighlightColorEnemy),
    numberKey("HighlightColorMurderer", CFG_HighlightColorMurderer, HighlightColorMurderer),
    onOffKey("AssumePlayAsGhost", CFG_AssumePlayAsGhost, AssumePlayAsGhost),
    onOffKey("UseToolTips", CFG_UseToolTips, UseToolTips),
    numberKey("ToolTipPreDelay", CFG_ToolTipPreDelay, ToolTipPreDelay, 100, INT32_MAX),
    numberKey("ToolTipFont", CFG_ToolTipFont, ToolTipFont, 0, 2),
    colourKey("ToolTipTextColor", CFG_ToolTipTextColor, ToolTipTextColor),
    onOffKey("PopupHelpEnabled", CFG_PopupHelpEnabled, PopupHelpEnabled, parsePopupHelpEnabled),
    numberKey("PopupHelpPreDelay", CFG_PopupHelpPreDelay, PopupHelpPreDelay, 100, INT32_MAX),
    colourKey("PopupHelpTextColor", CFG_PopupHelpTextColor, PopupHelpTextColor),
    numberKey("PopupHelpTextFont", CFG_PopupHelpTextFont, PopupHelpTextFont, 0, 2),
    onOffKey("PopupHelpSticky", CFG_PopupHelpSticky, PopupHelpSticky, parsePopupHelpSticky),
    onOffKey("PopupHelpPersistant", CFG_PopupHelpPersistant, PopupHelpPersistant, parsePopupHelpPersistant),
    numberKey("PartyMessageColor", CFG_PartyMessageColor, PartyMessageColor),
    onOffKey("CensorFlesh", CFG_CensorFlesh, CensorFlesh),
    onOffKey("CensorBlood", CFG_CensorBlood, CensorBlood),
    colourKey("CensoredBloodColor", CFG_CensoredBloodColor, CensoredBloodColor),
    onOffKey("TranslationServer", CFG_TranslationServer, TranslationServer, parseTranslationServer),
    specialKey("TranslationServerIPAddress", CFG_TranslationServerIPAddress, parseTranslationServerAddress),
    textKey("TranslationServerTranslatorName", CFG_TranslationServerTranslatorName, TranslationServerTranslatorName, parseTranslatorName),
    textKey("TranslationServerSystranNFWMarker", CFG_TranslationServerSystranNFWMarker, TranslationServerSystranNFWMarker, parseNFWMarker),
    characterKey("TranslationServerSystranTopicalGlossaries", CFG_TranslationServerSystranTopicalGlossaries, TranslationServerSystranTopicalGlossaries),
    characterKey("TranslationServerSystranDocumentType", CFG_TranslationServerSystranDocumentType, TranslationServerSystranDocumentType),
    onOffKey("TranslationServerAutomatic", CFG_TranslationServerAutomatic, TranslationServerAutomatic, parseTranslationAutomatic),
    onOffKey("AllowWindowResize", CFG_AllowWindowResize, AllowWindowResize, parseAllowWindowResize),
    numberKey("SpamLimit", CFG_SpamLimit, SpamLimit, 1, INT32_MAX),
    specialKey("FileManagerAddSearchPath", CFG_FileManagerAddSearchPath, parseAddSearchPath),
    ignoredKey("GMHelpQueueLinesPerRequest", CFG_GMHelpQueueLinesPerRequest),
    ignoredKey("GMHelpQueueMaxCharactersPerLine", CFG_GMHelpQueueMaxCharactersPerLine),
    onOffKey("ColoredLighting", CFG_ColoredLighting, ColoredLighting),
    onOffKey("ShadedFonts", CFG_ShadedFonts, ShadedFonts),
    onOffKey("ClientFirstLaunch", CFG_ClientFirstLaunch, ClientFirstLaunch),
    numberKey("SkillReportDiff", CFG_SkillReportDiff, SkillReportDiff, INT32_MIN, 100),
    onOffKey("ShowIncomingNames", CFG_ShowIncomingNames, ShowIncomingNames),
    onOffKey("StatReport", CFG_StatReport, StatReport),
    numberKey("LastServerID", CFG_LastServerID, LastServerID, 0, INT32_MAX),
    onOffKey("DarkNights", CFG_DarkNights, DarkNights),
    onOffKey("AlwaysRun", CFG_AlwaysRun, AlwaysRun),
    ignoredKey("SaveDesktop", CFG_SaveDesktop),
    ignoredKey("CancelGumpOpen", CFG_CancelGumpOpen),
    onOffKey("FilterWeather", CFG_FilterWeather, FilterWeather),
    ignoredKey("Season", CFG_Season),
    ignoredKey("NumPassTries", CFG_NumPassTries),
    onOffKey("TreeCanopies", CFG_TreeCanopies, TreeCanopies),
    onOffKey("Desolation", CFG_Desolation, Desolation),
    onOffKey("CombatMusic", CFG_CombatMusic, CombatMusic),
    textKey("MessengerServer", CFG_MessengerServer, MessengerServer),
    numberKey("MessengerUserNumber", CFG_MessengerUserNumber, MessengerUserNumber, -1, INT32_MAX),
    textKey("MessengerMailDomain", CFG_MessengerMailDomain, MessengerMailDomain),
};

} // namespace

// ---------------------------------------------------------------------------------------
// File services

namespace ConfigFile {

// A space is not a delimiter here, so values such as names and saved passwords may contain spaces.
const char* const kValueDelims = "\t\r\n\f";
// For callers that want a single word: the value ends at the first space.
const char* const kWordValueDelims = " \t\r\n\f";

// Each line records where it begins and where the next one starts, line end included. The ranges
// join without gaps, so a writer can replace one line and copy the rest by offset. Empty input
// gives no lines.
std::vector<Line> splitLines(const std::string& bytes) {
    std::vector<Line> lines;
    const size_t n = bytes.size();
    size_t pos = 0;
    while (pos < n) {
        Line line{pos, pos, {}};
        pos = ReadLine(bytes, pos, line.text, MAX_LINE_LENGTH);
        line.end = pos;
        lines.push_back(std::move(line));
    }
    return lines;
}

// Splits a line into key and value. Blanks before the key are skipped, and a line without a key
// gives an empty string, which FindConfigKey reports as not found.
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
        // Cleared first, so a line with a key but no value never leaves the caller with the value
        // of an earlier line.
        value->clear();
        if (!key.empty() && i < n) {
            // Exactly one delimiter after the key is passed over; more are skipped only if
            // valueDelims contains them. With kValueDelims a leading space therefore belongs to
            // the value, which saved passwords need: "h" is encoded as a space.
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

// Builds "Desktop/account/shard/character/file" relative to the search paths. On false the result
// is empty, and callers go on to the global file.
bool characterPath(const char* fileName, std::string& relative) {
    relative.clear();
    if (!haveCharacter()) return false;
    std::string account = MakeValidPathComponent(AcctID, SETTING_NAME_SIZE - 1);
    std::string shard = MakeValidPathComponent(ServerName, SERVER_NAME_SIZE - 1);
    // MakeValidFileName changes the name in place, so it works on a local copy and PlayerName
    // keeps its spelling.
    char character[SETTING_NAME_SIZE + 32];
    std::strncpy(character, PlayerName, sizeof character - 1);
    character[sizeof character - 1] = 0;
    MakeValidFileName(character);
    // A part with nothing left after cleaning would drop a level from the path and could make
    // different characters share one folder.
    if (account.empty() || shard.empty() || !character[0]) return false;
    relative = "Desktop/" + account + "/" + shard + "/" + character + "/" + fileName;
    return true;
}

bool loadCharacterFile(const char* fileName, std::string& bytes) {
    std::string copy;
    // A copy that is missing or cannot be loaded falls through to the shared file; load clears
    // bytes first, so nothing of the failed attempt remains.
    if (characterPath(fileName, copy) && load(copy.c_str(), bytes)) return true;
    return load(fileName, bytes);
}

bool writeCharacterFile(const char* fileName, const std::string& bytes) {
    std::string copy;
    // The copy is chosen only if it or its folder exists already. If writing it fails, the shared
    // file is written instead, so true does not tell the caller which of the two was used.
    if (characterPath(fileName, copy) && (FileManager::findFile(copy.c_str()) || folderExistsFor(copy.c_str())) &&
        replace(pathFor(copy.c_str()), bytes, false))
        return true;
    return replace(pathFor(fileName), bytes, false);
}

// Reads a whole file into memory. An empty file is a success with empty bytes; false means it
// could not be opened or its size was refused.
bool load(const char* name, std::string& bytes) {
    bytes.clear();
    FILE* f = FileManager::open(name, "rb");
    if (!f) return false;
    int32_t size = FileManager::getOpenFileSize(f);
    // The size is checked before the resize, so neither a negative size nor a huge file leads to
    // an allocation.
    bool ok = size >= 0 && size <= kMaxSettingsFileSize;
    if (!ok) KVReport::error("ConfigFile::load: '%s' is too large (%d bytes) for a settings file.\n", name, size);
    if (ok && size > 0) {
        bytes.resize(static_cast<size_t>(size));
        size_t got = FileManager::read(bytes.data(), 1, bytes.size(), f);
        // A short read keeps the bytes that arrived and drops the zero padding left by the resize.
        bytes.resize(got);
    }
    FileManager::close(f);
    return ok;
}

// A file already present is rewritten where it was found, which may be any search path; a new one
// goes to the HD path.
std::string pathFor(const char* name) {
    if (const char* found = FileManager::findFile(name)) return found;
    return std::string(FileManager::getHDPath()) + name;
}

bool folderExistsFor(const char* name) {
    std::string path = plat::toNativePath((std::string(FileManager::getHDPath()) + name).c_str());
    // The path is searched for a forward slash only after conversion to the native form. Without a
    // slash there is no folder to look for, and the answer is true.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return true;
    return !plat::resolvePath(path.substr(0, slash).c_str()).empty();
}

// Writes a temporary file and renames it over the target, so a failure on the way leaves the old
// file intact. Each step runs only if the ones before it succeeded.
bool replace(const std::string& path, const std::string& bytes, bool ownerOnly) {
    std::string tmp = plat::tempPathFor(path.c_str());
    FILE* f = FileManager::openAbsolute(tmp.c_str(), "wb");
    if (!f) return false;
    // Access is narrowed before the first byte is written, so the contents never stand in a file
    // open to other users.
    bool ok = !ownerOnly || plat::restrictToOwner(f);
    ok = ok && FileManager::write(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an incomplete file.
    ok = ok && plat::flushToDisk(f);
    // Closed whether or not the write worked, and before the rename or removal, since some
    // platforms refuse both for an open file.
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
    // CFG_KEY_NOT_FOUND is an ordinary number above the valid ids, so callers can pass it on to
    // FindConfigKeyDef and get null.
    if (!key || !*key) return CFG_KEY_NOT_FOUND;
    for (const ConfigKeyDef& e : kKeyTable)
        if (same(e.name, key)) return e.id;
    return CFG_KEY_NOT_FOUND;
}

const ConfigKeyDef* FindConfigKeyDef(int id) {
    // Built once, on the first call, so that a lookup by id needs no search. Every id in kKeyTable
    // must be below CFG_KEY_NOT_FOUND, the size of the array; ids without an entry stay null.
    static const auto byId = [] {
        std::array<const ConfigKeyDef*, CFG_KEY_NOT_FOUND> index{};
        for (const ConfigKeyDef& e : kKeyTable) index[size_t(e.id)] = &e;
        return index;
    }();
    return id >= 0 && id < CFG_KEY_NOT_FOUND ? byId[size_t(id)] : nullptr;
}

const char* ConfigKeyName(int id) {
    const ConfigKeyDef* k = FindConfigKeyDef(id);
    return k ? k->name : nullptr;
}

namespace CApp {

// Works in place and keeps the length. Characters outside 0x20 to 0x7E stay as they are, and no
// result is zero, so the string cannot be cut short.
void EncodeSavedText(char* text) {
    if (!text) return;
    for (char* p = text; *p; ++p) {
        // Going through unsigned char keeps bytes above 0x7F from turning negative where char is
        // signed.
        int c = static_cast<unsigned char>(*p);
        // The shift wraps at the end of the range: "A" (offset 33) becomes offset 56, "X", while
        // "h" (offset 72) reaches 95 and wraps to 0, the space.
        if (c >= kPrintableFirst && c < kPrintableFirst + kPrintableCount)
            *p = static_cast<char>(kPrintableFirst + (c - kPrintableFirst + kSavedTextShift) % kPrintableCount);
    }
}

void DecodeSavedText(char* text) {
    if (!text) return;
    for (char* p = text; *p; ++p) {
        int c = static_cast<unsigned char>(*p);
        // Adds 95 - 23 = 72 instead of subtracting 23, which keeps the remainder from going
        // negative: a space (offset 0) gives 72, the letter "h" again.
        if (c >= kPrintableFirst && c < kPrintableFirst + kPrintableCount)
            *p = static_cast<char>(kPrintableFirst +
                                   (c - kPrintableFirst + kPrintableCount - kSavedTextShift) % kPrintableCount);
    }
}

// With configFile set and a character known, name is ignored and the character's copy is read, or
// the global file if the copy does not load. In the other cases name decides, and a null name
// counts as a file that did not open.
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
    // Lines are applied from top to bottom, so the last line of a plain setting wins, while
    // LoginServer and BackupLoginServer lines add up.
    for (const auto& line : ConfigFile::splitLines(bytes)) {
        std::string value;
        int id = FindConfigKey(ConfigFile::keyOf(line.text, &value).c_str());
        // An empty value is dropped here, before any parser runs, so "Sound=" does not switch the
        // sound off.
        if (id == CFG_KEY_NOT_FOUND || value.empty()) continue;
        if (perCharacter && configFile && perCharacterSkipped(id)) continue;
        ApplyConfigDirective(id, value.c_str(), configFile);
    }
    return true;
}

} // namespace CApp

void ApplyConfigDirective(int id, const char* v, int configFile) {
    if (!v) return;
    // Server lines append to their tables without a check for duplicates, so they are taken only
    // from reads with configFile zero; later reads would otherwise add the same servers again.
    if (configFile && (id == CFG_LoginServer || id == CFG_BackupLoginServer)) return;
    const ConfigKeyDef* k = FindConfigKeyDef(id);
    // Unknown ids have no entry and ignored keys have no parser; both end here without effect.
    if (k && k->parse) k->parse(*k, v);
}

// Changes the file only: the variable in memory is left to the caller, here and in the global
// variant below.
bool saveConfigDirective(int id, const char* value) { return writeDirective("saveConfigDirective", id, value, false); }

bool saveGlobalConfigDirective(int id, const char* value) {
    return writeDirective("saveGlobalConfigDirective", id, value, true);
}

// Reads the value from the file and not from the variables, so it comes back as written: not
// clamped, not decoded and cut at the first space. The character's copy is tried before the global
// file.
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
        // The loop goes on after a match, so the last line with a value wins, as in readConfig. An
        // empty one does not erase a value found earlier.
        if (FindConfigKey(key.c_str()) != id || value.empty()) continue;
        // With no buffer the function still answers whether the key has a value.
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
    // The digit count separates a numeric entry from other text: a port of 80 or of 123456 makes
    // this false even when the address itself is well formed.
    return parseDotted(text, nullptr, nullptr, &portDigits) && portDigits >= 4 && portDigits <= 5;
}

bool ResolveServerAddress(const char* text, uint8_t octets[4], int32_t* port) {
    // One index into the resolver's address lists, shared by every host, so that
    // repeated connects go round a host's addresses.
    static size_t s_nextAddress = 0;
    if (!text) return false;
    const char* comma = std::strchr(text, ',');
    std::string host = comma ? std::string(text, comma) : std::string(text);
    // The port is stored before the lookup, so it is set even when the host cannot be resolved;
    // without a comma it is 0.
    if (port) *port = comma ? number(comma + 1) : 0;
    std::vector<uint32_t> addresses;
    if (!plat::lookupHostIPv4(host.c_str(), addresses)) {
        KVReport::warning("ResolveServerAddress: cannot resolve '%s'.\n", host.c_str());
        return false;
    }
    // Wraps the shared index to fit this host's list. With three addresses, successive calls use
    // entries 0, 1, 2 and 0 again; a host with a single address gets entry 0 whatever the index
    // was.
    if (s_nextAddress >= addresses.size()) s_nextAddress = 0;
    uint32_t a = addresses[s_nextAddress++];
    if (octets) {
        // The highest byte goes first, so 0x01020304 is returned as 1, 2, 3, 4 on any machine byte
        // order.
        octets[0] = static_cast<uint8_t>(a >> 24);
        octets[1] = static_cast<uint8_t>(a >> 16);
        octets[2] = static_cast<uint8_t>(a >> 8);
        octets[3] = static_cast<uint8_t>(a);
    }
    return true;
}
