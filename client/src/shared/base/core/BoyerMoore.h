// The case-folded Boyer-Moore search behind BoyerMooreSearch (8-bit) and
// UnicodeStrSearch (16-bit). Internal to the string code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bm_detail {

// Strong good-suffix shifts indexed by the number of characters already matched
// (0 .. m-1), for a folded pattern p of length m > 0. Entry 0 is 1.
template <class Unit>
void buildGoodSuffix(const std::vector<Unit>& p, std::vector<int32_t>& shiftByMatched) {
    const int32_t m = static_cast<int32_t>(p.size());
    std::vector<int32_t> suff(static_cast<size_t>(m));
    std::vector<int32_t> byPos(static_cast<size_t>(m), m); // shift for a mismatch at position j
    // suff[i]: length of the longest suffix of p[0..i] that is also a suffix of p.
    suff[static_cast<size_t>(m - 1)] = m;
    int32_t g = m - 1, f = m - 1;
    for (int32_t i = m - 2; i >= 0; --i) {
        if (i > g && suff[static_cast<size_t>(i + m - 1 - f)] < i - g) {
            suff[static_cast<size_t>(i)] = suff[static_cast<size_t>(i + m - 1 - f)];
        } else {
            if (i < g) g = i;
            f = i;
            while (g >= 0 && p[static_cast<size_t>(g)] == p[static_cast<size_t>(g + m - 1 - f)]) --g;
            suff[static_cast<size_t>(i)] = f - g;
        }
    }
    // Pattern prefixes that are also suffixes.
    int32_t j = 0;
    for (int32_t i = m - 1; i >= 0; --i)
        if (suff[static_cast<size_t>(i)] == i + 1)
            for (; j < m - 1 - i; ++j)
                if (byPos[static_cast<size_t>(j)] == m) byPos[static_cast<size_t>(j)] = m - 1 - i;
    // Rightmost earlier occurrences of each matched suffix, preceded by a different unit.
    for (int32_t i = 0; i <= m - 2; ++i) byPos[static_cast<size_t>(m - 1 - suff[static_cast<size_t>(i)])] = m - 1 - i;
    shiftByMatched.assign(static_cast<size_t>(m), 1);
    for (int32_t k = 1; k < m; ++k) shiftByMatched[static_cast<size_t>(k)] = byPos[static_cast<size_t>(m - 1 - k)];
}

// Index of the first occurrence of pattern in text (both folded with fold), or -1.
// badChar must have an entry for every folded unit value, all -1 ("not in the pattern")
// between calls: only the pattern's own entries are set, and they are cleared again at the
// end, so that a call costs nothing for the size of the table.
template <class Unit, class Fold>
int32_t search(const Unit* pattern, const Unit* text, Fold fold, std::vector<int32_t>& badChar,
               std::vector<int32_t>& goodSuffix, std::vector<Unit>& folded) {
    if (!pattern || !text) return -1;
    int32_t m = 0;
    while (pattern[m]) ++m;
    if (m == 0) return 0;
    int32_t n = 0;
    while (text[n]) ++n;
    if (n < m) return -1;
    folded.resize(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) folded[static_cast<size_t>(i)] = fold(pattern[i]);
    for (int32_t i = 0; i < m; ++i) badChar[static_cast<size_t>(folded[static_cast<size_t>(i)])] = m - 1 - i;
    buildGoodSuffix(folded, goodSuffix);
    int32_t found = -1;
    int32_t right = m - 1;
    while (right < n) {
        int32_t k = 0;
        while (k < m && fold(text[right - k]) == folded[static_cast<size_t>(m - 1 - k)]) ++k;
        if (k == m) {
            found = right - (m - 1);
            break;
        }
        int32_t entry = badChar[static_cast<size_t>(fold(text[right - k]))];
        int32_t byChar = right + (entry < 0 ? m : entry) - k;
        int32_t bySuffix = right + goodSuffix[static_cast<size_t>(k)];
        right = byChar > bySuffix ? byChar : bySuffix;
    }
    for (int32_t i = 0; i < m; ++i) badChar[static_cast<size_t>(folded[static_cast<size_t>(i)])] = -1;
    return found;
}

} // namespace bm_detail
