// Text utilities for 8-bit text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Index of the first occurrence of pattern in text, comparing letters A-Z without regard
// to case (other bytes exactly), or -1. An empty pattern is found at 0. Patterns of any
// length are searched correctly.
int32_t BoyerMooreSearch(const char* pattern, const char* text);

// The bare name of a spell's display name: the text before its first "(" less the blank in
// front of it ("Clumsy (Uus Jux)" gives "Clumsy"). A text without "(" is returned whole, a
// text starting with "(" gives an empty result; null gives an empty result. The result
// lives in a static buffer of 80 bytes (cut to 79 characters), overwritten by the next call.
const char* NameBeforeParen(const char* text);

// The leading decimal integer of a text as the C library's atoi reads it (blanks first, then
// an optional sign and digits; 0 when there are none), saturated to 32 bits.
int32_t LeadingDecimal(const char* text);

// Compares two texts with the letters A-Z folded to lower case (other bytes exactly):
// less than, equal to or greater than zero, as strcmp. StrNICmp compares at most n bytes.
int StrICmp(const char* a, const char* b);
int StrNICmp(const char* a, const char* b, size_t n);

// One line of `text` from `pos`: its characters up to the line end (at most `limit` of them kept
// in `line`), and the position behind the line end. A CR, an LF, or a pair of two different ones
// (CR LF, LF CR) ends a line; at the end of the text the line ends too.
size_t ReadLine(const std::string& text, size_t pos, std::string& line, size_t limit = SIZE_MAX);
