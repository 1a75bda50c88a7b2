/*
 * Builds the channel-blend tables at compile time, so a lookup by mode is a plain index into
 * constant data. Results are clamped or shifted to stay within 0..31.
 */
#include "render/BlendTables.h"

#include <algorithm>

namespace BlendTables {

namespace {

constexpr int32_t blend(int32_t mode, int32_t d, int32_t s) {
    switch (mode) {
    case 2: return std::min(d + s, 31);
    case 3: return std::min(d + s + ((d * s) >> 5), 31);
    case 4: return std::min(((d + s) >> 1) + ((d * s) >> 5), 31);
    case 5: return std::min(((d + s) >> 2) + ((d * s) >> 5), 31);
    case 6: return std::max(d - s, 0);
    case 7: return std::max(s - d, 0);
    // Mode 1 lands here, as does slot 0: 31 and 31 give 961 >> 5 = 30, so full intensity loses one
    // step.
    default: return (d * s) >> 5;
    }
}

struct AllTables {
    Table t[8];
};

constexpr AllTables build() {
    AllTables a{};
    for (int32_t m = 0; m < 8; ++m)
        for (int32_t d = 0; d < 32; ++d)
            for (int32_t s = 0; s < 32; ++s) a.t[m].v[d][s] = uint16_t(blend(m, d, s));
    return a;
}

constexpr AllTables g_tables = build();

} // namespace

const Table& ForMode(int32_t mode) {
    int32_t m = mode & 15;
    if (m == 0 || m >= 8) m = 1;
    return g_tables.t[m];
}

} // namespace BlendTables
