// A growable UTF-16 string (char16_t). A default-constructed string holds an allocated
// empty text; one constructed from a null text holds null until it is assigned.
#pragma once
#include <cstdint>

#include "core/GrowText.h"
#include "core/UnicodeStr.h"

class CUnicodeString : private growtext::Buffer<char16_t> {
public:
    CUnicodeString();
    CUnicodeString(const CUnicodeString& other);
    CUnicodeString(CUnicodeString&& other) noexcept;
    explicit CUnicodeString(const char16_t* text);
    // Each byte widened as unsigned (0-255); null gives null text.
    explicit CUnicodeString(const char* text);
    CUnicodeString& operator=(const CUnicodeString& other);
    CUnicodeString& operator=(CUnicodeString&& other) noexcept;
    ~CUnicodeString();

    const char16_t* GetText() const { return m_text; }
    int32_t GetLength() const { return m_length; }
    int32_t GetCapacity() const { return m_capacity; }

    // Null empties the text, keeping the buffer.
    CUnicodeString& SetText(const char16_t* text);
    CUnicodeString& Set(const CUnicodeString& other);
    // Null or empty changes nothing; returns the text pointer.
    const char16_t* Append(const char16_t* text);
    CUnicodeString& AppendString(const CUnicodeString& other);
    CUnicodeString& AppendNumber(int32_t value);
    // A zero unit is not appended (it would end the text early).
    CUnicodeString& AppendChar(char16_t unit);

    // Both strings must have text; otherwise they count as different.
    bool EqualsNoCase(const CUnicodeString& other) const;
    bool DiffersNoCase(const CUnicodeString& other) const { return !EqualsNoCase(other); }
    // True when the 8-bit text begins with this string's text (bytes of 128 or more never
    // match); always for an empty text, never for a null one.
    bool IsPrefixOfAscii(const char* ascii) const;
    // True when this string's text begins with the 8-bit text (bytes as above).
    bool StartsWithAscii(const char* ascii) const;
    // The unit at index, or a shared empty text when the index is outside the text.
    const char16_t* CharAt(int32_t index) const;
    // Sets target to the text after the first separator (empty when there is none).
    void GetPartAfter(CUnicodeString& target, char16_t separator) const;
    // Reads a text such as "[3-12]" into first and second (both 0 without "[").
    void ParseRange(int32_t& first, int32_t& second) const;
    // Removes the last unit when it equals unit.
    bool RemoveLastChar(char16_t unit);

private:
    static constexpr int32_t GROWTH = 1;
};
