// Writers for the settings files: kv.cfg and its per-character copies, the login-server
// list login.cfg, and the character data file chardata.mul.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// The line ends a settings file may use.
enum class LineEnd { CRLF, LF, CR, LFCR };
const char* lineEndBytes(LineEnd end);

// The lines joined with `end` after each one (also the last one unless !finalEnd).
std::string configText(const std::vector<std::string>& lines, LineEnd end = LineEnd::CRLF, bool finalEnd = true);
// Writes configText to `path`, creating its folders. False when it cannot be written.
bool writeConfigFile(const std::string& path, const std::vector<std::string>& lines, LineEnd end = LineEnd::CRLF,
                     bool finalEnd = true);

// chardata.mul: five speech hues, then five emote hues, 16-bit little-endian.
std::string charDataBytes(const uint16_t speech[5], const uint16_t emote[5]);

// The port of the login server that the demo world's test shard listens on.
constexpr int DEMO_LOGIN_PORT = 2593;
// The demo install folder's kv.cfg and login.cfg (login server 127.0.0.1, DEMO_LOGIN_PORT).
std::vector<std::string> demoConfigLines();
std::vector<std::string> demoLoginServerLines();
// Writes both into `folder` (ending in '/').
bool writeDemoConfig(const std::string& folder);

// The demo characters' own files in `folder`, each written only when missing: a kv.cfg per
// character naming the messenger number of its account (demoMessengerNumber), and the game
// master's desktop, which opens the web page window beside the paperdoll and status bar.
// `player` is the serial the demo shard gives the player.
bool writeDemoCharacterFiles(const std::string& folder, uint32_t player);

} // namespace kvtest
