// A growable 8-bit string for texts built up piece by piece. Spare room of 64 bytes is
// added whenever the buffer is reallocated.
#pragma once
#include <cstdint>

#include "core/GrowText.h"

class GrowString : private growtext::Buffer<char> {
public:
    GrowString();
    explicit GrowString(const char* text);
    GrowString(const GrowString& other);
    GrowString(GrowString&& other) noexcept;
    GrowString& operator=(const GrowString& other);
    GrowString& operator=(GrowString&& other) noexcept;
    ~GrowString();

    // The text, or null for a string never given text.
    const char* GetText() const { return m_text; }
    int32_t GetLength() const { return m_length; }
    int32_t GetCapacity() const { return m_capacity; }

    // Appends text (null or empty changes nothing); returns the text pointer.
    const char* Append(const char* text);
    // Replaces the text; null empties it, keeping the buffer.
    GrowString& Set(const char* text);
    GrowString& Add(const char* text);
    GrowString& AddNumber(int32_t value);

private:
    static constexpr int32_t GROW_STEP = 64;
};
