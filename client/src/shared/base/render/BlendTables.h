// The seven 32 x 32 channel-blend tables of the effect render modes: T[d][s] for a
// destination channel d and a source channel s (both 0..31).
#pragma once
#include <cstdint>

namespace BlendTables {

struct Table {
    uint16_t v[32][32];
};

// Table of render mode 1..7 (mode & 15; 8..15 use mode 1's). Mode 0 has none: it gives
// mode 1's table, which callers never use for plain drawing.
const Table& ForMode(int32_t mode);

} // namespace BlendTables
