/*
 * Handles zero-terminated 16-bit text one unit at a time: comparing, copying, converting to and
 * from 8-bit text, lowering case, testing line breaks, reading and writing numbers, and searching.
 * Surrogate pairs get no special treatment. The comparisons share one template that takes the case
 * rule as a parameter, and the conversions from 8-bit text share another that takes the widening
 * rule. Callers supply the destination buffers and must make them large enough, terminator
 * included; UnicodeStrDup instead allocates its result.
 */
#include "core/UnicodeStr.h"
#include "core/BoyerMoore.h"

#include <algorithm>
#include <iterator>

int32_t UnicodeStrLen(const char16_t* text) {
    int32_t n = 0;
    while (text[n]) ++n;
    return n;
}

namespace {
// Folds A to Z only, while UnicodeStrSearch folds with UnicodeToLower: 0xC9 and 0xE9 differ in the
// comparisons but are the same letter to the search.
char16_t foldAZ(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

int32_t sign(char16_t a, char16_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Ends at the first difference, at a common terminator or after n units. A text that is the start
// of a longer one sorts first, because its terminator is below any other unit: "ab" against "abc"
// compares 0 with 'c' and gives -1.
template <class Fold>
int32_t compare(const char16_t* a, const char16_t* b, int64_t n, Fold fold) {
    for (int64_t i = 0; i < n; ++i) {
        char16_t x = fold(a[i]), y = fold(b[i]);
        if (x != y) return sign(x, y);
        if (!x) return 0;
    }
    return 0;
}
} // namespace

int32_t UnicodeStrCmp(const char16_t* a, const char16_t* b) {
    return compare(a, b, INT64_MAX, [](char16_t c) { return c; });
}

int32_t UnicodeStrICmp(const char16_t* a, const char16_t* b) { return compare(a, b, INT64_MAX, foldAZ); }

int32_t UnicodeStrNICmp(const char16_t* a, const char16_t* b, int32_t n) {
    return n <= 0 ? 0 : compare(a, b, n, foldAZ);
}

char16_t* UnicodeStrCpy(char16_t* destination, const char16_t* source) {
    int32_t i = 0;
    // The test follows the copy, so the terminator is copied too.
    do destination[i] = source[i];
    while (source[i++]);
    return destination;
}

// Unlike strncpy, this terminates the result even when the source is cut, so the destination needs
// room for n + 1 units: with n = 3, "abcd" becomes "abc" and a zero in the fourth unit. An n of 0
// or less gives an empty text.
char16_t* UnicodeStrNCpy(char16_t* destination, const char16_t* source, int32_t n) {
    if (!destination || !source) return destination;
    int32_t i = 0;
    for (; i < n && source[i]; ++i) destination[i] = source[i];
    destination[i] = 0;
    return destination;
}

// The caller owns the copy and releases it with delete[]; null gives null.
char16_t* UnicodeStrDup(const char16_t* text) {
    if (!text) return nullptr;
    int32_t n = UnicodeStrLen(text);
    char16_t* copy = new char16_t[static_cast<size_t>(n) + 1];
    std::copy(text, text + n + 1, copy);
    return copy;
}

char16_t* UnicodeStrCat(char16_t* destination, const char16_t* source) {
    UnicodeStrCpy(destination + UnicodeStrLen(destination), source);
    return destination;
}

namespace {
// Extends the sign: byte 0xE9 becomes 0xFFE9, where widenUnsigned gives 0x00E9. Bytes below 0x80
// come out the same from both.
char16_t widenSigned(char c) { return static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(c))); }
char16_t widenUnsigned(char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); }

template <class Widen>
char16_t* widen(char16_t* destination, const char* source, Widen w) {
    int32_t i = 0;
    for (; source[i]; ++i) destination[i] = w(source[i]);
    destination[i] = 0;
    return destination;
}
} // namespace

char16_t* UnicodeStrCatAscii(char16_t* destination, const char* source) {
    widen(destination + UnicodeStrLen(destination), source, widenSigned);
    return destination;
}

char16_t* UnicodeFromAscii(char16_t* destination, const char* source) { return widen(destination, source, widenUnsigned); }

char16_t* UnicodeFromAsciiSigned(char16_t* destination, const char* source) {
    return widen(destination, source, widenSigned);
}

// Keeps the low byte of each unit, so 0x0141 comes out as 0x41, 'A'; UnicodeToAsciiStrip leaves
// such units out instead.
char* UnicodeToAscii(char* destination, const char16_t* source) {
    int32_t i = 0;
    for (; source[i]; ++i) destination[i] = static_cast<char>(source[i] & 0xFF);
    destination[i] = 0;
    return destination;
}

char* UnicodeToAsciiStrip(char* destination, const char16_t* source) {
    int32_t o = 0;
    for (int32_t i = 0; source[i]; ++i)
        if (source[i] < 128) destination[o++] = static_cast<char>(source[i]);
    destination[o] = 0;
    return destination;
}

char16_t UnicodeToLower(char16_t c) {
    // Code-page positions 128-154 that stand for Latin-1 letters.
    static const char16_t kFrom[20] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x87, 0x88, 0x89, 0x8A,
                                       0x8B, 0x8C, 0x8E, 0x90, 0x93, 0x94, 0x96, 0x97, 0x99, 0x9A};
    static const char16_t kTo[20] = {0xC7, 0xFC, 0xE9, 0xE3, 0xE4, 0xE0, 0xE7, 0xEA, 0xEB, 0xE8,
                                     0xEF, 0xEE, 0xC4, 0xEB, 0xF4, 0xF6, 0xFB, 0xF9, 0xD6, 0xDC};
    // The replacement must come before the range tests, so that a mapped capital is still lowered:
    // 0x8E becomes 0xC4 here and 0xE4 below.
    for (int i = 0; i < 20; ++i)
        if (kFrom[i] == c) {
            c = kTo[i];
            break;
        }
    if ((c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xDD)) return static_cast<char16_t>(c + 0x20);
    if (c >= 0x100 && c <= 0x176) return static_cast<char16_t>(c | 1);
    // In this range the capitals are the odd units, so the value is rounded up to even: 0x179
    // gives 0x17A, and 0x17A stays.
    if (c >= 0x179 && c <= 0x17D) return static_cast<char16_t>((c + 1) & ~1);
    return c;
}

bool UnicodeIsSpace(char16_t c) { return c == 32; }
bool UnicodeIsDigit(char16_t c) { return c >= 48 && c <= 57; }

namespace {
bool isIdeographic(char16_t c) {
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF);
}

// Units after which a line may not end.
const char16_t kNoLineEnd[] = {0x22,   0x24,   0x27,   0x28,   0x5B,   0x5C,   0x7B,   0xA3,
                               0xA5,   0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0xFF04,
                               0xFF08, 0xFF3B, 0xFF5B, 0xFF62, 0xFFE1, 0xFFE5};
// Units with which a line may not begin (ranges written out).
const char16_t kNoLineStart[] = {
    0x21,   0x22,   0x25,   0x27,   0x29,   0x2C,   0x2E,   0x3A,   0x3B,   0x3F,   0x5D,   0x7D,   0xA2,
    0xB0,   0x2030, 0x2032, 0x2033, 0x2103, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011,
    0x3015, 0x309B, 0x309C, 0x309D, 0x309E, 0x30FB, 0x30FD, 0x30FE, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E,
    0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF63, 0xFF64, 0xFF65, 0xFF9E, 0xFF9F, 0xFFE0};

template <size_t N>
bool inList(const char16_t (&list)[N], char16_t c) {
    return std::find(std::begin(list), std::end(list), c) != std::end(list);
}
} // namespace

// Allows a break only where at least one side is ideographic. Between two other units, such as a
// blank and a Latin letter, the answer is false, so breaks at blanks have to be found another way.
bool UnicodeCanBreakBetween(char16_t previous, char16_t next) {
    if (!isIdeographic(previous) && !isIdeographic(next)) return false;
    if (previous == 0 || next == 0) return true;
    // Either list alone forbids the break: after 0x300C, or before 0x3002. The pair 'a' and 0x4E00
    // is stopped by neither and may be split.
    if (inList(kNoLineEnd, previous)) return false;
    if (inList(kNoLineStart, next)) return false;
    return true;
}

namespace {
int digitValue(char16_t c, bool hex) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (hex && c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (hex && c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Stops at the first unit that is neither a sign nor a digit. Hex text must come without a prefix,
// since "0x1F" ends at the x and gives 0; "FFFFFFFF" gives -1.
int32_t parse(const char16_t* text, bool hex) {
    // Unsigned arithmetic: an over-long number wraps instead of overflowing.
    uint32_t value = 0;
    bool negative = false;
    for (; *text; ++text) {
        if (*text == u'-') negative = !negative;
        else if (*text == u'+') continue;
        else {
            int d = digitValue(*text, hex);
            if (d < 0) break;
            value = value * (hex ? 16u : 10u) + static_cast<uint32_t>(d);
        }
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}
} // namespace

int32_t UnicodeAtoi(const char16_t* text) { return parse(text, false); }
int32_t UnicodeHexAtoi(const char16_t* text) { return parse(text, true); }

char16_t* UnicodeItoa(int32_t value, char16_t* destination, int32_t base) {
    static const char kDigits[] = "0123456789abcdefghijklmonpqrstuvwxyz";
    if (base < 2 || base > 36) base = 10;
    char16_t* out = destination;
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        *out++ = u'-';
        // Negated as unsigned because -2147483648 has no positive int32_t; 0u - 0x80000000 is
        // again 0x80000000, the right magnitude.
        magnitude = 0u - magnitude;
    }
    char16_t reversed[10];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse: 26 in base 16 collects 'a',
    // then '1', and is written as "1a". Testing at the end of the loop makes 0 come out as "0".
    do {
        reversed[n++] = static_cast<char16_t>(kDigits[magnitude % static_cast<uint32_t>(base)]);
        magnitude /= static_cast<uint32_t>(base);
    } while (magnitude && n < 10);
    while (n) *out++ = reversed[--n];
    *out = 0;
    return destination;
}

int32_t UnicodeStrSearch(const char16_t* pattern, const char16_t* text) {
    // Tables in static storage, rebuilt at every call (main thread only).
    static std::vector<int32_t> badChar(65536, -1);
    static std::vector<int32_t> goodSuffix;
    static std::vector<char16_t> folded;
    // badChar has one entry for each char16_t value, 262144 bytes in all; static storage saves
    // allocating that much at every search.
    return bm_detail::search(pattern, text, UnicodeToLower, badChar, goodSuffix, folded);
}
