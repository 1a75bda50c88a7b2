/*
 * Searches, compares and cuts up 8-bit text. foldAscii is the case rule of both the search and the
 * comparisons, so a change to it affects both. BoyerMooreSearch and NameBeforeParen keep static
 * buffers between calls; the other functions hold no state.
 */
#include "core/TextUtil.h"
#include "core/BoyerMoore.h"

#include <climits>
#include <cstring>

namespace {
unsigned char foldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }
} // namespace

int32_t BoyerMooreSearch(const char* pattern, const char* text) {
    // Tables in static storage, rebuilt at every call (main thread only).
    static std::vector<int32_t> badChar(256, -1);
    static std::vector<int32_t> goodSuffix;
    static std::vector<unsigned char> folded;
    // The casts keep a byte such as 0xE9 at 233, within the 256 entries of badChar, where a signed
    // char would be negative.
    return bm_detail::search(reinterpret_cast<const unsigned char*>(pattern),
                             reinterpret_cast<const unsigned char*>(text), foldAscii, badChar, goodSuffix, folded);
}

const char* NameBeforeParen(const char* text) {
    static char result[80];
    result[0] = 0;
    if (!text || !*text) return result;
    const char* paren = std::strchr(text, '(');
    size_t n;
    // A name without a parenthesis has no blank before one to drop: it is kept whole.
    if (!paren) n = std::strlen(text);
    else if (paren == text) n = 0;
    else n = static_cast<size_t>(paren - text) - 1; // the blank before the parenthesis
    if (n > sizeof result - 1) n = sizeof result - 1;
    std::memcpy(result, text, n);
    result[n] = 0;
    return result;
}

int32_t LeadingDecimal(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    int64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (*s++ - '0');
        // Held one above INT32_MAX, so further digits cannot overflow the 64-bit value;
        // "-2147483648" still comes out exactly, and the return cuts the positive case.
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    v = negative ? -v : v;
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

int StrNICmp(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int ca = foldAscii(static_cast<unsigned char>(a[i])), cb = foldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

int StrICmp(const char* a, const char* b) { return StrNICmp(a, b, SIZE_MAX); }

size_t ReadLine(const std::string& text, size_t pos, std::string& line, size_t limit) {
    line.clear();
    const size_t n = text.size();
    while (pos < n && text[pos] != '\r' && text[pos] != '\n') {
        // Characters beyond the limit are dropped but still passed over, so the next call starts
        // at the next line, not in the tail of this one.
        if (line.size() < limit) line.push_back(text[pos]);
        ++pos;
    }
    if (pos < n) {
        const char first = text[pos++];
        // CR LF is taken as one line end; LF LF is two, and the next call returns an empty line.
        if (pos < n && (text[pos] == '\r' || text[pos] == '\n') && text[pos] != first) ++pos;
    }
    return pos;
}
