/*
 * Splits a colour text into three 8-bit channels, from hexadecimal pairs or from the bytes of a
 * decimal number, and keeps the top five bits of each; a null text gives 0.
 */
#include "render/ParseColorString.h"

#include "core/TextUtil.h"

#include <cstddef>

namespace {

int hexDigit(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

} // namespace

int32_t ParseColorString(const char* text) {
    if (!text) return 0;
    uint32_t r, g, b;
    if (text[0] == '#') {
        int d[6] = {0, 0, 0, 0, 0, 0};
        const char* p = text + 1;
        for (int i = 0; i < 6 && *p; ++i, ++p) d[i] = hexDigit(*p);
        r = static_cast<uint32_t>(d[0] * 16 + d[1]);
        g = static_cast<uint32_t>(d[2] * 16 + d[3]);
        b = static_cast<uint32_t>(d[4] * 16 + d[5]);
    } else if (text[0] == '-') {
        return static_cast<int32_t>(LeadingDecimal(text));
    } else {
        uint32_t v = static_cast<uint32_t>(LeadingDecimal(text));
        r = (v >> 16) & 255;
        g = (v >> 8) & 255;
        b = v & 255;
    }
    // For example "#FF8000" gives 255, 128 and 0, which become 31, 16 and 0 and pack to 0x7e00.
    return static_cast<int32_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}
