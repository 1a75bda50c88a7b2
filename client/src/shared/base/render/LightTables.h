// The shade table of the light pass and the land blitters: shade[L][c] is channel value c
// (0..31) darkened by level L (0 keeps it, 31 makes it 0). The packed forms hold the
// shaded channel already in its place of a 5-5-5 or 5-6-5 pixel.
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

struct PackedShade {
    uint16_t v[LEVELS][32];
};

constexpr PackedShade buildPacked(int shift) {
    PackedShade t{};
    for (int l = 0; l < LEVELS; ++l)
        for (int c = 0; c < 32; ++c) t.v[l][c] = static_cast<uint16_t>(shadeTable.v[l][c] << shift);
    return t;
}

// Red, green and blue shaded into 5-5-5 places, and red and green into 5-6-5 places.
inline constexpr PackedShade red555 = buildPacked(10);
inline constexpr PackedShade green555 = buildPacked(5);
inline constexpr PackedShade blue = buildPacked(0);
inline constexpr PackedShade red565 = buildPacked(11);
inline constexpr PackedShade green565 = buildPacked(6);

} // namespace LightTables
