#include "ingame/ObscenityFilter.h"

#include "core/UnicodeStr.h"
#include "ingame/IngameHooks.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char REPLACEMENTS[] = "!@#$%&*";

// A word made only of '@' is replaced by itself and would be found for ever: it is skipped
// like the empty word. Every other word changes at least one character with each
// replacement, and the replaced characters move toward '@', so the search ends.
bool searchable(const std::u16string& word) {
    return !word.empty() && word.find_first_not_of(u'@') != std::u16string::npos;
}

} // namespace

void FilterObscenityWith(char16_t* text, const char16_t* words, int32_t count, int32_t stride) {
    if (!text || !words || count <= 0 || stride <= 0) return;
    for (int32_t i = 0; i < count; ++i) {
        const char16_t* slot = words + size_t(i) * size_t(stride);
        size_t n = 0;
        while (n < size_t(stride) && slot[n]) ++n;
        const std::u16string word(slot, n);
        if (!searchable(word)) continue;
        // A new occurrence after a replacement must overlap the replaced letters, so the
        // search goes on from n - 1 letters before them (the same as searching from the
        // start, without going over the whole text again).
        size_t from = 0;
        for (;;) {
            const int32_t found = UnicodeStrSearch(word.c_str(), text + from);
            if (found < 0) break;
            const size_t at = from + size_t(found);
            for (size_t k = 0; k < n; ++k) text[at + k] = char16_t(REPLACEMENTS[text[at + k] % 7]);
            from = at >= n - 1 ? at - (n - 1) : 0;
        }
    }
}

void FilterObscenityW(char16_t* text) {
    int32_t count = 0, stride = 0;
    const char16_t* words = ingameHooks.obsceneWords(&count, &stride);
    FilterObscenityWith(text, words, count, stride);
}

void FilterObscenity(char* text) {
    if (!text) return;
    const size_t n = std::strlen(text);
    // The scratch holds the whole text, however long.
    std::vector<char16_t> wide(n + 1);
    for (size_t i = 0; i < n; ++i) wide[i] = char16_t(uint8_t(text[i]));
    wide[n] = 0;
    FilterObscenityW(wide.data());
    for (size_t i = 0; i < n; ++i) text[i] = char(wide[i] & 0xff);
}
