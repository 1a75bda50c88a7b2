// The colour-string parser of settings and layout texts.
#pragma once
#include <cstdint>

// "#" and six hexadecimal digits (R, G, B pairs; a character that is not a hexadecimal
// digit, and every position past the end of the text, counts as 0), or a decimal number
// whose three low bytes are R, G and B, become a 5-5-5 colour. A text beginning with "-"
// gives its (negative) decimal value unchanged.
int32_t ParseColorString(const char* text);
