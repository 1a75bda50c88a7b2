// Fields of messenger mail header lines: the date of a "Date: " line as local broken-down
// time, and the part of an address line between a pair of delimiters (<address>,
// "name", (comment)). Both keep no state.
#pragma once
#include <cstdint>
#include <ctime>

// Reads "Www, Mmm dd hh:mm:ss yyyy zone" (the weekday is four characters, the zone word
// optional and read as "UT" when missing) into `out` as local time. Answers 0 on success,
// -1 for a null pointer or an empty or blank text, -2 for a text not of that form (an
// unknown month or zone, a number outside int, a zone longer than five characters), -3
// when the date cannot be turned into a time, -4 when the shifted time cannot be broken
// down. `out` is written only on success.
int32_t ParseMailDate(std::tm* out, const char* text);

// Copies into `dest` the characters after the first `open` of the text's first line up to
// the matching closer (")" for "(", ">" for "<", "}" for "{", "]" for "[", else `open`
// itself), a line end or the end of the text, at most capacity - 1 of them, and ends it
// with a zero. Without `open` in the first line the destination is empty.
void ExtractAddressField(char16_t* dest, const char16_t* text, char16_t open, int32_t capacity);
