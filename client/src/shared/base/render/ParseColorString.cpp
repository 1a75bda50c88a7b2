#include "render/ParseColorString.h"

#include <climits>
#include <cstddef>

namespace {

int hexDigit(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// The leading decimal integer, as the C library's atoi reads it, saturated to 32 bits.
int64_t decimalValue(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    int64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (*s++ - '0');
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX) v = INT32_MAX;
    return v;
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
        return static_cast<int32_t>(decimalValue(text));
    } else {
        uint32_t v = static_cast<uint32_t>(decimalValue(text));
        r = (v >> 16) & 255;
        g = (v >> 8) & 255;
        b = v & 255;
    }
    return static_cast<int32_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}
