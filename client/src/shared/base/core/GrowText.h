// Growth of a null-terminated text in a new[] buffer, shared by the growable strings
// (GrowString, CUnicodeString). A buffer too small for the result is replaced by one with
// `spare` units of room past the text; the source text may lie inside the buffer itself.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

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

} // namespace growtext
