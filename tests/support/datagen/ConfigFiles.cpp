/*
 * Builds settings and character data in memory and writes the demo install's files. Settings text
 * goes from a list of lines through configText, which adds the line ends, to writeConfigFile. The
 * demo writers append file names straight to the folder, so it must end in '/'. A failed write
 * comes back as false.
 */
#include "support/datagen/ConfigFiles.h"

#include "support/DemoMessenger.h"
#include "support/TempDir.h"
#include "support/datagen/DesktopFiles.h"

#include <filesystem>

namespace kvtest {

const char* lineEndBytes(LineEnd end) {
    switch (end) {
    case LineEnd::CRLF: return "\r\n";
    case LineEnd::LF: return "\n";
    case LineEnd::CR: return "\r";
    case LineEnd::LFCR: return "\n\r";
    }
    // Reached only by a value outside the enumerators, which then counts as CRLF.
    return "\r\n";
}

std::string configText(const std::vector<std::string>& lines, LineEnd end, bool finalEnd) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        // Without finalEnd the ends only separate: "a" and "b" with LF give "a\nb", not "a\nb\n".
        // An empty list gives an empty string either way.
        if (finalEnd || i + 1 < lines.size()) out += lineEndBytes(end);
    }
    return out;
}

bool writeConfigFile(const std::string& path, const std::vector<std::string>& lines, LineEnd end, bool finalEnd) {
    return writeFile(path, configText(lines, end, finalEnd));
}

std::string charDataBytes(const uint16_t speech[5], const uint16_t emote[5]) {
    std::string out;
    for (int i = 0; i < 5; ++i) {
        // Shifting and masking puts the low byte first on any host: 0x0123 becomes 23 01. The ten
        // values make 20 bytes.
        out.push_back(static_cast<char>(speech[i] & 0xFF));
        out.push_back(static_cast<char>(speech[i] >> 8));
    }
    for (int i = 0; i < 5; ++i) {
        out.push_back(static_cast<char>(emote[i] & 0xFF));
        out.push_back(static_cast<char>(emote[i] >> 8));
    }
    return out;
}

std::vector<std::string> demoConfigLines() {
    return {
        "; Settings of the demo install",
        "AcctID=demo",
        "PlayerName=Demo Player",
        "HdUsage=max",
        "CacheSize=0",
        "ClientFirstLaunch=no",
        "ShowIntroAnim=off",
        "FullScreen=off",
        "FullScreenRes=640x480",
        "GamePlayWindowSize=640x480",
        "Sound=on",
        "Music=on",
    };
}

std::vector<std::string> demoLoginServerLines() {
    return {"LoginServer=127.0.0.1," + std::to_string(DEMO_LOGIN_PORT)};
}

// Stops at the first failure: login.cfg is not tried when kv.cfg could not be written.
bool writeDemoConfig(const std::string& folder) {
    // Windows text mode wrote CR LF, and so does the client.
    return writeConfigFile(folder + "kv.cfg", demoConfigLines()) &&
           writeConfigFile(folder + "login.cfg", demoLoginServerLines());
}

// Existing files stay as they are, so a later call with another `player` does not update a
// desktop.kvs already there.
bool writeDemoCharacterFiles(const std::string& folder, uint32_t player) {
    const struct {
        const char* account;
        std::vector<const char*> characters;
    } accounts[] = {{"demo", {"Aldric", "Brenna"}}, {"guest", {"Aldric", "Brenna"}}, {"gm", {"Seraphine"}}};
    auto missing = [](const std::string& path) { return !std::filesystem::exists(path); };
    bool ok = true;
    for (const auto& a : accounts)
        for (const char* character : a.characters) {
            const std::string own = folder + "Desktop/" + a.account + "/Kelvarn Demo/" + character + "/";
            // The write stands left of `&& ok`, so an earlier failure is remembered but does not
            // skip the remaining files.
            if (missing(own + "kv.cfg"))
                ok = writeConfigFile(own + "kv.cfg",
                                     {"MessengerUserNumber=" + std::to_string(demoMessengerNumber(a.account))}) && ok;
        }
    const std::string gm = folder + "Desktop/gm/Kelvarn Demo/Seraphine/desktop.kvs";
    if (missing(gm))
        ok = writeFile(gm, DesktopBytes(player).window(0, 420, 0, 0).window(1, 0, 380, 0).savedWindow(13, 150, 30, 340, 260, 0, 1).bytes()) && ok;
    return ok;
}

} // namespace kvtest
