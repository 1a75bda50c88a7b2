// The obscenity filter: every occurrence of a word of the user's obscene-word list (case
// folded) is overwritten letter for letter with characters of "!@#$%&*" (the character
// whose index is the replaced code modulo 7).
#pragma once
#include <cstdint>

// Filters UTF-16 text in place.
void FilterObscenityW(char16_t* text);
// Filters 8-bit text in place (bytes widened as unsigned values, narrowed back to the low
// byte).
void FilterObscenity(char* text);
// The same over an explicit list of `count` words in slots of `stride` units (the filter
// above uses the application's list).
void FilterObscenityWith(char16_t* text, const char16_t* words, int32_t count, int32_t stride);
