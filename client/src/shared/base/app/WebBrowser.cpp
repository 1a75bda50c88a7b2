/*
 * Decides whether a link may be opened, works out the browser command and starts it. OpenWebPage
 * calls LaunchBrowser, which checks the address, takes the command's words from GetBrowserCommand,
 * appends the address as the last word and hands them to StartBrowserProcess. Two flags shared by
 * these functions record why a launch failed, and OpenWebPage reads them to choose whether to tell
 * the user.
 */
#include "app/WebBrowser.h"

#include "core/KVReport.h"

#include "platform/Process.h"
#include "platform/Registry.h"
#include "ui/CGumpManager.h"

#include <cctype>
#include <cstring>

namespace {
const char* const kClassesKey = "SOFTWARE\\Classes\\";
// The file type's name and the open command, as long as the original's buffers allowed.
constexpr size_t MAX_FILE_TYPE_LENGTH = 1023;
constexpr size_t MAX_OPEN_COMMAND_LENGTH = 259;

// LaunchBrowser clears both flags first, so they describe its latest call. StartBrowserProcess
// called directly writes the directory flag only when the start fails.
bool g_failedOnDirectory = false;
bool g_addressRefused = false;

bool isHex(unsigned char c) { return std::isxdigit(c) != 0; }

// The characters of an address (unreserved, reserved and the escape character).
bool isAddressChar(unsigned char c) {
    if (std::isalnum(c)) return true;
    // strchr also finds the terminator of its string, so a zero character has to be ruled out
    // first.
    return c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

// The prefix must be given in lower case, since only the characters of s are lowered. A shorter s
// is handled too: its terminator differs from the prefix character and ends the loop.
bool startsWithNoCase(const char* s, const char* prefix) {
    for (; *prefix; ++s, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*s)) != *prefix) return false;
    return true;
}

// Splits a command into words: blanks separate, double quotes group and are dropped.
std::vector<std::string> splitCommand(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    // haveWord is kept apart from the word's text so that "" still counts as an empty word. For
    // example, "/opt/my browser/run" in quotes followed by --new gives two words, the first with
    // its blank kept. A quote left open runs to the end of the command.
    bool inQuotes = false, haveWord = false;
    for (char c : command) {
        if (c == '"') {
            inQuotes = !inQuotes;
            haveWord = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (haveWord) words.push_back(word);
            word.clear();
            haveWord = false;
        } else {
            word += c;
            haveWord = true;
        }
    }
    if (haveWord) words.push_back(word);
    return words;
}
} // namespace

bool IsOpenableWebAddress(const char* url) {
    if (!url) return false;
    size_t length = std::strlen(url);
    if (length == 0 || length > MAX_WEB_ADDRESS_LENGTH) return false;
    size_t schemeEnd;
    if (startsWithNoCase(url, "http://")) schemeEnd = 7;
    else if (startsWithNoCase(url, "https://")) schemeEnd = 8;
    else return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!isAddressChar(c)) return false;
        // An escape needs two digits after it inside the address: "%4" at the very end is refused
        // because i + 2 reaches length.
        if (c == '%' && (i + 2 >= length || !isHex(url[i + 1]) || !isHex(url[i + 2]))) return false;
    }
    // The authority runs to the first '/', '?' or '#'; its host (after any user part, before
    // any port) must not be empty.
    const char* authority = url + schemeEnd;
    size_t authorityLength = std::strcspn(authority, "/?#");
    std::string auth(authority, authorityLength);
    size_t at = auth.rfind('@');
    std::string hostPort = at == std::string::npos ? auth : auth.substr(at + 1);
    std::string host;
    // A bracketed host may hold colons, so it ends at ']' and not at the first ':'. "[::1]:8080"
    // gives "::1"; "[]" gives an empty host and is refused.
    if (!hostPort.empty() && hostPort[0] == '[') {
        size_t close = hostPort.find(']');
        if (close == std::string::npos) return false;
        host = hostPort.substr(1, close - 1);
    } else {
        host = hostPort.substr(0, hostPort.find(':'));
    }
    return !host.empty();
}

std::vector<std::string> GetBrowserCommand() {
    std::string fileType;
    // xdg-open is used only when the .html class cannot be read. Once that class is there, a
    // faulty entry gives an empty list, and the launch fails instead of falling back.
    if (!plat::regGetString(std::string(kClassesKey) + ".html", "", fileType)) return {"xdg-open"};
    if (fileType.empty() || fileType.size() > MAX_FILE_TYPE_LENGTH) {
        KVReport::error("GetBrowserCommand: the file type of .html cannot be used.\n");
        return {};
    }
    std::string command;
    if (!plat::regGetString(std::string(kClassesKey) + fileType + "\\shell\\open\\command", "", command)) {
        KVReport::error("GetBrowserCommand: no open command for '%s'.\n", fileType.c_str());
        return {};
    }
    if (command.size() > MAX_OPEN_COMMAND_LENGTH) {
        KVReport::error("GetBrowserCommand: the open command for '%s' is too long.\n", fileType.c_str());
        return {};
    }
    // The cut drops the placeholder and whatever follows it, because LaunchBrowser adds the
    // address at the end itself.
    size_t placeholder = command.find(" \"%1\"");
    if (placeholder != std::string::npos) command.resize(placeholder);
    return splitCommand(command);
}

int64_t StartBrowserProcess(const std::vector<std::string>& args, const char* workingDirectory) {
    plat::SpawnError error = plat::SpawnError::None;
    int64_t pid = plat::spawnProcess(args, workingDirectory, &error);
    if (pid < 0) {
        g_failedOnDirectory = error == plat::SpawnError::BadDirectory;
        KVReport::error("StartBrowserProcess: cannot start '%s'.\n", args.empty() ? "" : args[0].c_str());
        return -1;
    }
    return pid;
}

int64_t LaunchBrowser(const char* url, const char* workingDirectory) {
    g_addressRefused = false;
    g_failedOnDirectory = false;
    if (!IsOpenableWebAddress(url)) {
        g_addressRefused = true;
        KVReport::error("LaunchBrowser: refused to open an address that is not a plain http or https address.\n");
        return -1;
    }
    std::vector<std::string> args = GetBrowserCommand();
    // No words means an unusable or blank command. Neither flag is set here, so OpenWebPage
    // reports the browser as not found.
    if (args.empty()) return -1;
    args.push_back(url);
    return StartBrowserProcess(args, workingDirectory);
}

bool LastBrowserStartFailedOnDirectory() { return g_failedOnDirectory; }
bool LastBrowserAddressRefused() { return g_addressRefused; }

int OpenWebPage(const char* url) {
    int64_t process = LaunchBrowser(url, "");
    if (process >= 0) {
        // The browser runs on its own; its exit is collected in the background.
        plat::releaseProcess(process);
        return 1;
    }
    if (!g_failedOnDirectory && !g_addressRefused) CGumpManager::OpenWaitingGump("Web browser not found!", nullptr, 0, 0);
    return 0;
}
