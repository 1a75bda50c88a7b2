/*
 * Implements the UTF-16 string on top of a growing buffer that holds the text pointer, its length
 * in units and its capacity. Setting and appending whole texts is handed to that buffer; the code
 * here that allocates an array itself must keep all three fields in step. The comparing and
 * parsing methods walk to the closing zero and check for null first, since a string may hold no
 * text at all.
 */
#include "core/CUnicodeString.h"

#include <algorithm>

namespace {
const char16_t kEmpty[1] = {0};
}

CUnicodeString::CUnicodeString() {
    m_text = new char16_t[1]{0};
    m_capacity = 1;
}

CUnicodeString::CUnicodeString(const CUnicodeString& other) : CUnicodeString(other.m_text) {}

CUnicodeString::CUnicodeString(CUnicodeString&& other) noexcept = default;

CUnicodeString::CUnicodeString(const char16_t* text) : Buffer(text, GROWTH) {}

CUnicodeString::CUnicodeString(const char* text) {
    if (!text) return;
    int32_t n = 0;
    while (text[n]) ++n;
    // The length leaves out the closing zero and the capacity counts it: "abc" gives 3 and 4.
    m_length = n;
    m_capacity = n + 1;
    m_text = new char16_t[static_cast<size_t>(m_capacity)];
    UnicodeFromAscii(m_text, text);
}

CUnicodeString& CUnicodeString::operator=(const CUnicodeString& other) {
    copyFrom(other, GROWTH);
    return *this;
}

CUnicodeString& CUnicodeString::operator=(CUnicodeString&& other) noexcept = default;

CUnicodeString::~CUnicodeString() = default;

CUnicodeString& CUnicodeString::SetText(const char16_t* text) {
    setText(text, GROWTH);
    return *this;
}

CUnicodeString& CUnicodeString::Set(const CUnicodeString& other) { return SetText(other.m_text); }

const char16_t* CUnicodeString::Append(const char16_t* text) {
    appendText(text, GROWTH);
    return m_text;
}

CUnicodeString& CUnicodeString::AppendString(const CUnicodeString& other) {
    Append(other.m_text);
    return *this;
}

CUnicodeString& CUnicodeString::AppendNumber(int32_t value) {
    // The longest value, -2147483648, takes 11 units and a closing zero, so 16 are enough.
    char16_t digits[16];
    Append(UnicodeItoa(value, digits, 10));
    return *this;
}

CUnicodeString& CUnicodeString::AppendChar(char16_t unit) {
    if (!unit) return *this;
    // Room is needed for the old text, the new unit and the closing zero, so a length of 3 needs
    // 5. Growth is exact: the next AppendChar after a growth allocates again.
    if (m_capacity < m_length + 2) {
        char16_t* grown = new char16_t[static_cast<size_t>(m_length) + 2];
        if (m_length) std::copy(m_text, m_text + m_length, grown);
        delete[] m_text;
        m_text = grown;
        m_capacity = m_length + 2;
    }
    m_text[m_length++] = unit;
    m_text[m_length] = 0;
    return *this;
}

bool CUnicodeString::EqualsNoCase(const CUnicodeString& other) const {
    return m_text && other.m_text && UnicodeStrICmp(m_text, other.m_text) == 0;
}

namespace {
// Bytes compare as signed, so that a byte of 128 or more never equals a unit.
bool unitEqualsByte(char16_t unit, char byte) { return static_cast<int>(unit) == static_cast<int>(static_cast<signed char>(byte)); }
} // namespace

bool CUnicodeString::IsPrefixOfAscii(const char* ascii) const {
    if (!m_text || !ascii) return false;
    // A shorter ascii ends the loop by itself, because its closing zero cannot equal a nonzero
    // unit; nothing past it is read.
    for (int32_t i = 0; m_text[i]; ++i)
        if (!unitEqualsByte(m_text[i], ascii[i])) return false;
    return true;
}

bool CUnicodeString::StartsWithAscii(const char* ascii) const {
    if (!m_text || !ascii) return false;
    for (int32_t i = 0; ascii[i]; ++i)
        if (!unitEqualsByte(m_text[i], ascii[i])) return false;
    return true;
}

const char16_t* CUnicodeString::CharAt(int32_t index) const {
    // A negative index becomes a huge unsigned value, -1 turning into 4294967295, so one
    // comparison refuses both ends.
    if (m_text && static_cast<uint32_t>(index) < static_cast<uint32_t>(m_length)) return m_text + index;
    return kEmpty;
}

void CUnicodeString::GetPartAfter(CUnicodeString& target, char16_t separator) const {
    if (m_text) {
        for (int32_t i = 0; m_text[i]; ++i)
            if (m_text[i] == separator) {
                target.SetText(m_text + i + 1); // also right when target is this string
                return;
            }
    }
    target.SetText(kEmpty);
}

void CUnicodeString::ParseRange(int32_t& first, int32_t& second) const {
    // Set before the early returns, so the caller never sees old values.
    first = second = 0;
    if (!m_text) return;
    const char16_t* p = m_text;
    while (*p && *p != u'[') ++p;
    if (!*p) return;
    ++p;
    // Every unit counts as a digit worth its code minus 48; unsigned, so that long texts wrap.
    uint32_t a = 0, b = 0;
    // For "[3-12]", a becomes 3 here; after the dash, b goes from 0 to 1 and then to 12.
    for (; *p && *p != u'-'; ++p) a = a * 10u + (static_cast<uint32_t>(*p) - 48u);
    if (*p == u'-') {
        for (++p; *p && *p != u']'; ++p) b = b * 10u + (static_cast<uint32_t>(*p) - 48u);
    }
    first = static_cast<int32_t>(a);
    second = static_cast<int32_t>(b);
}

bool CUnicodeString::RemoveLastChar(char16_t unit) {
    if (!m_text || m_length == 0) return false;
    if (m_text[m_length - 1] != unit) return false;
    // The text shrinks in place and the capacity stays for later appends.
    m_text[--m_length] = 0;
    return true;
}
