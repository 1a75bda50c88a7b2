/*
 * Keeps a zero-terminated byte string in a heap buffer it owns, and replaces the buffer with a
 * larger one when new text does not fit. Null and empty are different states: a null pointer means
 * no buffer, with length and capacity zero. Each allocation adds m_growStep bytes to the text
 * length and the terminator comes out of them, so the step must be at least 1.
 */
#include "app/GrowString.h"

#include <cstdio>
#include <cstring>
#include <utility>

GrowString::GrowString() = default;

GrowString::GrowString(const char* text) {
    if (!text) return;
    m_length = static_cast<int32_t>(std::strlen(text));
    m_capacity = m_length + m_growStep;
    m_text = new char[static_cast<size_t>(m_capacity)];
    std::memcpy(m_text, text, static_cast<size_t>(m_length) + 1);
}

GrowString::GrowString(const GrowString& other) : GrowString(other.m_text) {}

GrowString::GrowString(GrowString&& other) noexcept
    : m_text(std::exchange(other.m_text, nullptr)), m_length(std::exchange(other.m_length, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

GrowString& GrowString::operator=(const GrowString& other) {
    if (this != &other) {
        // Set with null would keep the buffer and leave empty text, so a null source is handled
        // apart to make this string null as well.
        if (other.m_text) Set(other.m_text);
        else {
            delete[] m_text;
            m_text = nullptr;
            m_length = m_capacity = 0;
        }
    }
    return *this;
}

GrowString& GrowString::operator=(GrowString&& other) noexcept {
    if (this != &other) {
        delete[] m_text;
        m_text = std::exchange(other.m_text, nullptr);
        m_length = std::exchange(other.m_length, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

GrowString::~GrowString() { delete[] m_text; }

const char* GrowString::Append(const char* text) {
    if (!text || !*text) return m_text;
    int32_t added = static_cast<int32_t>(std::strlen(text));
    // With length 5 and capacity 8, adding 2 characters needs 8 bytes and fits; adding 3 needs 9
    // and reallocates.
    if (m_capacity < m_length + added + 1) {
        int32_t capacity = m_length + added + m_growStep;
        char* grown = new char[static_cast<size_t>(capacity)];
        if (m_length) std::memcpy(grown, m_text, static_cast<size_t>(m_length));
        // The added text may be this string's own: copy it before the old buffer goes.
        std::memcpy(grown + m_length, text, static_cast<size_t>(added) + 1);
        delete[] m_text;
        m_text = grown;
        m_capacity = capacity;
    } else {
        // When the string is appended to itself, the first moved byte lands on its old terminator,
        // so the zero is written separately.
        std::memmove(m_text + m_length, text, static_cast<size_t>(added));
        m_text[m_length + added] = 0;
    }
    m_length += added;
    return m_text;
}

GrowString& GrowString::Set(const char* text) {
    if (!text) {
        if (m_text) m_text[0] = 0;
        m_length = 0;
        return *this;
    }
    int32_t length = static_cast<int32_t>(std::strlen(text));
    if (m_capacity < length + 1) {
        int32_t capacity = length + m_growStep;
        char* fresh = new char[static_cast<size_t>(capacity)];
        // The text may point into the old buffer, so it is copied before the delete.
        std::memcpy(fresh, text, static_cast<size_t>(length) + 1);
        delete[] m_text;
        m_text = fresh;
        m_capacity = capacity;
    } else {
        std::memmove(m_text, text, static_cast<size_t>(length) + 1);
    }
    m_length = length;
    return *this;
}

GrowString& GrowString::Add(const char* text) {
    Append(text);
    return *this;
}

GrowString& GrowString::AddNumber(int32_t value) {
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    Append(digits);
    return *this;
}
