// Growth of a null-terminated text in a new[] buffer, shared by the growable strings
// (GrowString, CUnicodeString). A buffer too small for the result is replaced by one with
// `spare` units of room past the text; the source text may lie inside the buffer itself.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace growtext {

// Appends `count` units of `added` to the text of `length` units.
template <class Char>
void append(Char*& text, int32_t& length, int32_t& capacity, const Char* added, int32_t count, int32_t spare) {
    if (capacity < length + count + 1) {
        const int32_t grown = length + count + spare;
        Char* fresh = new Char[static_cast<size_t>(grown)];
        if (length) std::copy(text, text + length, fresh);
        // Copied before the old buffer goes: the added text may be this string's own.
        std::copy(added, added + count, fresh + length);
        delete[] text;
        text = fresh;
        capacity = grown;
    } else {
        std::memmove(text + length, added, static_cast<size_t>(count) * sizeof(Char));
    }
    text[length + count] = 0;
    length += count;
}

// Replaces the text by `count` units of `source`.
template <class Char>
void assign(Char*& text, int32_t& length, int32_t& capacity, const Char* source, int32_t count, int32_t spare) {
    if (capacity < count + 1) {
        const int32_t size = count + spare;
        Char* fresh = new Char[static_cast<size_t>(size)];
        std::copy(source, source + count, fresh);
        delete[] text;
        text = fresh;
        capacity = size;
    } else {
        std::memmove(text, source, static_cast<size_t>(count) * sizeof(Char));
    }
    text[count] = 0;
    length = count;
}

// The buffer a growable string keeps: its text (null until it is given one), the text's
// length and the buffer's size in units. Moving hands the buffer over; copies are the
// string's own (they choose their spare room).
template <class Char>
class Buffer {
protected:
    Buffer() = default;
    // A copy of the text with `spare` units of room past it; null keeps null.
    Buffer(const Char* source, int32_t spare) {
        if (!source) return;
        m_length = static_cast<int32_t>(std::char_traits<Char>::length(source));
        m_capacity = m_length + spare;
        m_text = new Char[static_cast<size_t>(m_capacity)];
        std::copy(source, source + m_length + 1, m_text);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept
        : m_text(std::exchange(other.m_text, nullptr)), m_length(std::exchange(other.m_length, 0)),
          m_capacity(std::exchange(other.m_capacity, 0)) {}
    Buffer& operator=(Buffer&& other) noexcept {
        if (this != &other) {
            delete[] m_text;
            m_text = std::exchange(other.m_text, nullptr);
            m_length = std::exchange(other.m_length, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }
    ~Buffer() { delete[] m_text; }

    // Replaces the text; null empties it, keeping the buffer.
    void setText(const Char* source, int32_t spare) {
        if (!source) {
            if (m_text) m_text[0] = 0;
            m_length = 0;
            return;
        }
        assign(m_text, m_length, m_capacity, source, static_cast<int32_t>(std::char_traits<Char>::length(source)),
               spare);
    }
    // Appends the text; null or empty changes nothing.
    void appendText(const Char* added, int32_t spare) {
        if (!added || !*added) return;
        append(m_text, m_length, m_capacity, added, static_cast<int32_t>(std::char_traits<Char>::length(added)),
               spare);
    }
    // The other string's text; a string without text makes this one hold null again.
    void copyFrom(const Buffer& other, int32_t spare) {
        if (this == &other) return;
        if (other.m_text) {
            setText(other.m_text, spare);
            return;
        }
        delete[] m_text;
        m_text = nullptr;
        m_length = m_capacity = 0;
    }

    Char* m_text = nullptr;
    int32_t m_length = 0;
    int32_t m_capacity = 0;
};

} // namespace growtext
