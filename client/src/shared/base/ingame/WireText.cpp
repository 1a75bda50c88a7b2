/*
 * Scans message bytes up to a terminator or bound and returns owned strings.
 */
#include "ingame/WireText.h"

namespace WireText {

std::string Narrow(const uint8_t* data, size_t size) {
    size_t n = 0;
    while (data && n < size && data[n]) ++n;
    return std::string(reinterpret_cast<const char*>(data), n);
}

std::u16string WideBigEndian(const uint8_t* data, size_t size, size_t limit) {
    std::u16string out;
    if (!data) return out;
    // Requiring at + 1 inside the field keeps both bytes readable: 5 bytes give two units.
    for (size_t at = 0; at + 1 < size && out.size() < limit; at += 2) {
        const char16_t unit = static_cast<char16_t>((data[at] << 8) | data[at + 1]);
        if (unit == 0) break;
        out.push_back(unit);
    }
    return out;
}

} // namespace WireText
