/*
 * Parses two pieces of a mail header. ParseMailDate walks one cursor over the text through small
 * readers that take it by reference and move it on, then turns month and zone words into numbers
 * and lets the C time library build the result. ExtractAddressField stands apart and copies the
 * text between two delimiters. The text is zero-terminated, and the readers stop at that zero.
 */
#include "messenger/MailHeaders.h"

#include <climits>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

void skipBlanks(const char*& p) {
    while (*p && isBlank(*p)) ++p;
}

// A decimal number as the C scanner reads one after skipping blanks: an optional sign and
// at least one digit. A number outside int fails.
bool readInt(const char*& p, int* out) {
    // On failure the cursor has passed the blanks but no sign or digit, and `out` is untouched.
    skipBlanks(p);
    const char* q = p;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (*q < '0' || *q > '9') return false;
    int64_t value = 0;
    while (*q >= '0' && *q <= '9') {
        value = value * 10 + (*q++ - '0');
        // Checked after each digit so that value cannot overflow however long the digit run is.
        // The bound is INT_MAX + 1 because INT_MIN has that magnitude; the sign decides below.
        if (value > int64_t(INT_MAX) + 1) return false;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return false;
    *out = int(value);
    p = q;
    return true;
}

// Exactly n characters (the scanner's "%nc" takes blanks too).
bool readChars(const char*& p, char* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Testing for the zero before copying keeps the read inside a short text. The cursor then
        // stays where it was, though `out` may be partly filled; `out` gets no terminator.
        if (!p[i]) return false;
        out[i] = p[i];
    }
    p += n;
    return true;
}

// The month number of its three letters, -1 when unknown.
int monthOf(const char m[3]) {
    // Just the letters that tell months apart are compared, in either case: "Mar" and "May" differ
    // in the third, "Jan" from "Jun" in the second. Numbers start at 0, as tm_mon expects.
    const char a = upper(m[0]), b = upper(m[1]), c = upper(m[2]);
    switch (a) {
    case 'A': return b == 'P' ? 3 : 7;
    case 'D': return 11;
    case 'F': return 1;
    case 'J': return b == 'A' ? 0 : (c == 'N' ? 5 : 6);
    case 'M': return c == 'R' ? 2 : 4;
    case 'N': return 10;
    case 'O': return 9;
    case 'S': return 8;
    default: return -1;
    }
}

// The zone's offset in minutes east of Greenwich; false for an unknown zone.
bool zoneOffset(const char* zone, size_t length, int* minutes) {
    *minutes = 0;
    switch (length) {
    case 1: {
        const char z = upper(zone[0]);
        // A single letter other than J is accepted with an offset of 0.
        return z >= 'A' && z <= 'Z' && z != 'J';
    }
    // Two letters such as "UT" mean no offset.
    case 2: return true;
    case 3: {
        const char a = upper(zone[0]), b = upper(zone[1]);
        switch (a) {
        // The second letter separates standard from daylight time: "CST" gives -360, "CDT" -300.
        case 'C': *minutes = b == 'S' ? -360 : -300; return true;
        case 'E': *minutes = b == 'S' ? -300 : -240; return true;
        case 'G': return true;
        case 'M': *minutes = b == 'S' ? -420 : -360; return true;
        case 'P': *minutes = b == 'S' ? -480 : -420; return true;
        default: return false;
        }
    }
    case 5: {
        for (size_t i = 1; i < 5; ++i)
            if (zone[i] < '0' || zone[i] > '9') return false;
        // Hours and minutes are two digits each: "+0530" gives 5 * 60 + 30 = 330, "-0800" gives
        // -480.
        const int value = ((zone[1] - '0') * 10 + (zone[2] - '0')) * 60 + (zone[3] - '0') * 10 + (zone[4] - '0');
        *minutes = zone[0] == '-' ? -value : value;
        return true;
    }
    default: return false;
    }
}

} // namespace

int32_t ParseMailDate(std::tm* out, const char* text) {
    if (!out || !text) return -1;
    const char* p = text;
    skipBlanks(p);
    if (!*p) return -1;

    char weekday[4], month[3];
    int day = 0, hours = 0, minutes = 0, seconds = 0, year = 0;
    if (!readChars(p, weekday, 4)) return -2;
    skipBlanks(p);
    if (!readChars(p, month, 3)) return -2;
    // The order of the tests is the order of the fields, and the first failure ends the reading. A
    // colon must directly follow the hours and the minutes, while blanks before a number are
    // skipped.
    if (!readInt(p, &day) || !readInt(p, &hours) || *p++ != ':' || !readInt(p, &minutes) || *p++ != ':' ||
        !readInt(p, &seconds) || !readInt(p, &year))
        return -2;

    // The zone word: the next blank-delimited word; none counts as "UT".
    skipBlanks(p);
    const char* zone = p;
    while (*p && !isBlank(*p)) ++p;
    size_t zoneLength = size_t(p - zone);
    if (zoneLength == 0) zone = "UT", zoneLength = 2;

    const int monthNumber = monthOf(month);
    if (monthNumber < 0) return -2;
    int offset = 0;
    if (!zoneOffset(zone, zoneLength, &offset)) return -2;
    // Done in 64 bits because year - 1900 below would overflow int for a year close to INT_MIN.
    if (int64_t(year) - 1900 < INT_MIN) return -2;

    std::tm t{};
    // The fields are not range-checked here; mktime carries excess over, so minute 75 becomes
    // quarter past the next hour.
    t.tm_sec = seconds;
    t.tm_min = minutes;
    t.tm_hour = hours;
    t.tm_mday = day;
    t.tm_mon = monthNumber;
    t.tm_year = year - 1900;
    t.tm_isdst = 0;
    const std::time_t converted = std::mktime(&t);
    if (converted == std::time_t(-1)) return -3;
    const std::time_t shifted = converted - std::time_t(offset) * 60;
    std::tm local{};
    if (!localtime_r(&shifted, &local)) return -4;
    *out = local;
    return 0;
}

void ExtractAddressField(char16_t* dest, const char16_t* text, char16_t open, int32_t capacity) {
    if (!dest || capacity <= 0) return;
    // Emptied first, so that the early returns below leave a valid empty string.
    dest[0] = 0;
    if (!text) return;
    const char16_t* p = text;
    while (*p && *p != open) {
        if (*p == u'\r' || *p == u'\n') return;
        ++p;
    }
    if (*p != open) return;
    ++p;
    char16_t close = open;
    switch (open) {
    case u'(': close = u')'; break;
    case u'<': close = u'>'; break;
    case u'{': close = u'}'; break;
    case u'[': close = u']'; break;
    default: break;
    }
    // One unit is kept for the zero: with capacity 8, "<abc@host>" yields "abc@hos".
    int32_t n = 0;
    while (n < capacity - 1 && *p && *p != close && *p != u'\n' && *p != u'\r') dest[n++] = *p++;
    dest[n] = 0;
}
