// Writers for the files of a character's desktop: keynames.txt (one key name a line, line i
// for scan code i), macros.txt, and the desktop file (desktop.kvs, desktop.zoz): a uint32
// serial and records of a type byte and a payload, little-endian.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// The 89 key names of the keyboard, scan code 0 first.
std::vector<std::string> keyNameLines();
// Writes keynames.txt (CR LF) into `folder` (ending in '/').
bool writeKeyNames(const std::string& folder);

// The default desktop of the bundled demo install (desktop.zoz), read at a character's first
// login: the paperdoll, the status bar, the small radar and the backpack (a container
// record whose serial the client replaces by the player's backpack).
std::string demoDefaultDesktop();
// Writes it into `folder` (ending in '/').
bool writeDemoDesktop(const std::string& folder);

// A desktop file built record by record, each method writing its type's layout.
class DesktopBytes {
public:
    explicit DesktopBytes(uint32_t serial);
    // Types 0, 1, 6 and 7: x, y, a minimised byte.
    DesktopBytes& window(uint8_t type, int32_t x, int32_t y, uint8_t minimized);
    // Types 2 (journal) and 4 (skills): x, y, minimised, uint16 width and height.
    DesktopBytes& sized(uint8_t type, int32_t x, int32_t y, uint8_t minimized, uint16_t width, uint16_t height);
    DesktopBytes& container(int32_t x, int32_t y, uint32_t serial, uint8_t minimized);
    DesktopBytes& spellbook(int32_t x, int32_t y, uint8_t minimized, uint8_t page, uint32_t serial);
    DesktopBytes& spellIcon(int32_t x, int32_t y, uint8_t spell);
    DesktopBytes& helpPosition(int32_t x, int32_t y);
    DesktopBytes& chat(int32_t x, int32_t y, int32_t w, int32_t h, int32_t word0, int32_t word1, int32_t minimized,
                       int32_t open);
    // Types 12, 13, 14: x, y, width, height, minimised, open (int32 each).
    DesktopBytes& savedWindow(uint8_t type, int32_t x, int32_t y, int32_t w, int32_t h, int32_t minimized, int32_t open);
    DesktopBytes& radar(int32_t x, int32_t y, uint8_t large);
    // Type 11 (no maximised byte) or 16.
    DesktopBytes& geometry(uint8_t type, int32_t offX, int32_t offY, int32_t winX, int32_t winY, int32_t screenW,
                           int32_t screenH, uint8_t maximized = 0);
    // A bare type byte (17-255) or any raw bytes.
    DesktopBytes& raw(const std::string& bytes);
    const std::string& bytes() const { return m_bytes; }

private:
    void s32(int32_t v);
    std::string m_bytes;
};

} // namespace kvtest
