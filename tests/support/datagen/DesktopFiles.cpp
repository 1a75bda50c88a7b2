/*
 * Builds a character's desktop file in memory, as a serial followed by records, and writes it out,
 * as it does the list of key names. DesktopBytes appends to one string and each record method
 * returns the same object, so calls chain and their order is the order of the records in the file.
 * No record carries a length, so a reader finds the next one only by knowing the layout of each
 * type, and a wrong field width would shift everything after it.
 */
#include "support/datagen/DesktopFiles.h"

#include "platform/Window.h"
#include "support/TempDir.h"
#include "support/datagen/ByteAppend.h"
#include "support/datagen/ConfigFiles.h"

namespace kvtest {

std::vector<std::string> keyNameLines() {
    std::vector<std::string> lines;
    // No scan code is skipped, since a line's position is the code it names.
    for (uint32_t scan = 0; scan < plat::KEY_SCAN_COUNT; ++scan) lines.emplace_back(plat::scanKeyName(scan));
    return lines;
}

bool writeKeyNames(const std::string& folder) { return writeConfigFile(folder + "keynames.txt", keyNameLines()); }

// Serial and records take 4 + 10 + 10 + 10 + 14 = 48 bytes. The string is returned by value
// because bytes() refers into the temporary builder, which is gone after the return.
std::string demoDefaultDesktop() {
    // The serial of a default desktop is taken as the player's, whoever it names. The login
    // puts the status bar and the radar below the game view, each at its own x: the radar
    // stands right of the status bar (280 wide), not over it.
    return DesktopBytes(0)
        .window(0, 420, 0, 0)
        .window(1, 0, 380, 0)
        .radar(290, 380, 0)
        .container(460, 260, 0, 0)
        .bytes();
}

bool writeDemoDesktop(const std::string& folder) { return writeFile(folder + "desktop.zoz", demoDefaultDesktop()); }

DesktopBytes::DesktopBytes(uint32_t serial) { appendLE32(m_bytes, serial); }

// Negative coordinates keep their two's complement bits: -1 becomes FF FF FF FF.
void DesktopBytes::s32(int32_t v) { appendLE32(m_bytes, uint32_t(v)); }

DesktopBytes& DesktopBytes::window(uint8_t type, int32_t x, int32_t y, uint8_t minimized) {
    m_bytes += char(type);
    s32(x);
    s32(y);
    m_bytes += char(minimized);
    return *this;
}

DesktopBytes& DesktopBytes::sized(uint8_t type, int32_t x, int32_t y, uint8_t minimized, uint16_t width,
                                  uint16_t height) {
    window(type, x, y, minimized);
    appendLE16(m_bytes, width);
    appendLE16(m_bytes, height);
    return *this;
}

// The serial comes before the minimised byte here, whereas spellbook() puts it last.
DesktopBytes& DesktopBytes::container(int32_t x, int32_t y, uint32_t serial, uint8_t minimized) {
    m_bytes += char(3);
    s32(x);
    s32(y);
    appendLE32(m_bytes, serial);
    m_bytes += char(minimized);
    return *this;
}

DesktopBytes& DesktopBytes::spellbook(int32_t x, int32_t y, uint8_t minimized, uint8_t page, uint32_t serial) {
    window(5, x, y, minimized);
    m_bytes += char(page);
    appendLE32(m_bytes, serial);
    return *this;
}

// Shares the layout of window(), with the spell number in place of the minimised byte.
DesktopBytes& DesktopBytes::spellIcon(int32_t x, int32_t y, uint8_t spell) { return window(8, x, y, spell); }

DesktopBytes& DesktopBytes::helpPosition(int32_t x, int32_t y) {
    m_bytes += char(9);
    s32(x);
    s32(y);
    return *this;
}

DesktopBytes& DesktopBytes::chat(int32_t x, int32_t y, int32_t w, int32_t h, int32_t word0, int32_t word1,
                                 int32_t minimized, int32_t open) {
    m_bytes += char(10);
    for (int32_t v : {x, y, w, h, word0, word1, minimized, open}) s32(v);
    return *this;
}

DesktopBytes& DesktopBytes::savedWindow(uint8_t type, int32_t x, int32_t y, int32_t w, int32_t h, int32_t minimized,
                                        int32_t open) {
    m_bytes += char(type);
    for (int32_t v : {x, y, w, h, minimized, open}) s32(v);
    return *this;
}

DesktopBytes& DesktopBytes::radar(int32_t x, int32_t y, uint8_t large) { return window(15, x, y, large); }

DesktopBytes& DesktopBytes::geometry(uint8_t type, int32_t offX, int32_t offY, int32_t winX, int32_t winY,
                                     int32_t screenW, int32_t screenH, uint8_t maximized) {
    m_bytes += char(type);
    for (int32_t v : {offX, offY, winX, winY, screenW, screenH}) s32(v);
    // Only type 16 has this byte, so its record takes 26 bytes and that of type 11 takes 25,
    // whatever `maximized` says.
    if (type == 16) m_bytes += char(maximized);
    return *this;
}

DesktopBytes& DesktopBytes::raw(const std::string& bytes) {
    m_bytes += bytes;
    return *this;
}

} // namespace kvtest
