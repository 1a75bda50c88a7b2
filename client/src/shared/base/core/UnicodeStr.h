// Functions over zero-terminated UTF-16 text (char16_t, little-endian in memory). A code
// unit counts as a character: surrogate pairs are not known here. The caller provides
// buffers large enough; no function accepts null unless said.
#pragma once
#include <cstdint>

int32_t UnicodeStrLen(const char16_t* text);
// -1, 0 or 1 by the first differing unit, compared unsigned.
int32_t UnicodeStrCmp(const char16_t* a, const char16_t* b);
// As UnicodeStrCmp after folding A-Z to a-z (no other folding).
int32_t UnicodeStrICmp(const char16_t* a, const char16_t* b);
// As UnicodeStrICmp over at most n units (0 for n = 0).
int32_t UnicodeStrNICmp(const char16_t* a, const char16_t* b, int32_t n);
char16_t* UnicodeStrCpy(char16_t* destination, const char16_t* source);
// Copies at most n units and then a terminator (n + 1 units of room); nothing when either
// pointer is null.
char16_t* UnicodeStrNCpy(char16_t* destination, const char16_t* source, int32_t n);
// A copy in a new buffer (new[], freed with delete[]); null for null.
char16_t* UnicodeStrDup(const char16_t* text);
char16_t* UnicodeStrCat(char16_t* destination, const char16_t* source);
// Appends bytes widened as signed (128-255 become 0xFF80-0xFFFF).
char16_t* UnicodeStrCatAscii(char16_t* destination, const char* source);
// Widens bytes as unsigned (0-255).
char16_t* UnicodeFromAscii(char16_t* destination, const char* source);
// Widens bytes as signed (128-255 become 0xFF80-0xFFFF).
char16_t* UnicodeFromAsciiSigned(char16_t* destination, const char* source);
// The low byte of every unit.
char* UnicodeToAscii(char* destination, const char16_t* source);
// Only the units below 128; the others are dropped.
char* UnicodeToAsciiStrip(char* destination, const char16_t* source);

// Case folding of the text layout and the word filter.
char16_t UnicodeToLower(char16_t c);
bool UnicodeIsSpace(char16_t c);
bool UnicodeIsDigit(char16_t c);
// Whether a line may break between two units that touch without a blank.
bool UnicodeCanBreakBetween(char16_t previous, char16_t next);

// Reads a number from the start: every "-" flips the sign, "+" is skipped, digits
// accumulate; the first other unit ends it.
int32_t UnicodeAtoi(const char16_t* text);
// As UnicodeAtoi with hexadecimal digits.
int32_t UnicodeHexAtoi(const char16_t* text);
// Writes "-" for a negative value and the digits of its magnitude (at most 10), then a
// terminator; bases 2 to 36 (another base counts as 10). Returns destination.
char16_t* UnicodeItoa(int32_t value, char16_t* destination, int32_t base);

// Index of the first occurrence of pattern in text with units folded by UnicodeToLower,
// or -1. An empty pattern is found at 0. Patterns of any length are searched correctly.
int32_t UnicodeStrSearch(const char16_t* pattern, const char16_t* text);
