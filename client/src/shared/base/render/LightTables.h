// The shade table of the light pass and the land blitters: shade[L][c] is channel value c
// (0..31) darkened by level L (0 keeps it, 31 makes it 0).
#pragma once
#include <cstdint>

namespace LightTables {

constexpr int32_t LEVELS = 32;

struct ShadeTable {
    uint8_t v[LEVELS][32];
};

constexpr ShadeTable buildShade() {
    ShadeTable t{};
    for (int l = 0; l < LEVELS; ++l)
        for (int c = 0; c < 32; ++c) t.v[l][c] = static_cast<uint8_t>(c * (32 - l) / 32);
    return t;
}

inline constexpr ShadeTable shadeTable = buildShade();
inline constexpr const uint8_t (*shade)[32] = shadeTable.v;

} // namespace LightTables
