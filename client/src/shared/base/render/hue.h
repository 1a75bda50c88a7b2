// The hue table: 3000 ramps of 32 colours from dark to light, loaded from hues.mul. Hue
// numbers as objects, gumps and text carry them start at 1 (hue h is entry h - 1, 0 means
// no hue); effects use their hue value as the entry index directly.
#pragma once
#include <cstddef>
#include <cstdint>

struct HueEntry {
    uint16_t colors[32]; // 5-5-5, dark (0) to light (31)
    uint16_t tableStart;
    uint16_t tableEnd;
    char name[20];
};
static_assert(sizeof(HueEntry) == 88, "a hue entry is 88 bytes in the file and in memory");

// Whether a 5-5-5 pixel is grey: its three channels equal (the partial hues colour only those).
inline bool IsGreyPixel(uint16_t c) { return (c >> 5) == (c & 0x3FF); }

namespace HueManager {

constexpr int32_t HUE_COUNT = 3000;
constexpr int32_t GROUP_COUNT = 375;
constexpr int32_t ENTRIES_PER_GROUP = 8;
constexpr int32_t ENTRY_BYTES = 88;
constexpr int32_t GROUP_BYTES = 4 + ENTRIES_PER_GROUP * ENTRY_BYTES;

// Loads hues.mul through the file manager. A missing file is reported and leaves every
// colour 1 (near black).
void startup();

// The one way to read the table: an index outside 0..2999 (a server hue with high bits
// set, a negative effect hue, a raw speech hue) reads entry 0.
const HueEntry& GetHueEntry(int32_t index);
inline uint16_t GetHueColor(int32_t index, int32_t shade) { return GetHueEntry(index).colors[shade & 31]; }
// Entry of hue number h (h - 1), through the same clamp.
inline const HueEntry& GetHueByNumber(int32_t hue) { return GetHueEntry(hue - 1); }

// Replaces hues 8 * group .. 8 * group + 7 from a verdata.mul hue patch (a 4-byte group
// header, then 8 entries of 88 bytes). The version-file loader calls this for every entry
// of file 32. False, with a logged error, for a group outside the table or a short patch.
bool ApplyVerdataHueGroup(int32_t group, const uint8_t* data, size_t length);

// For tests and tools: replaces the table from a hues.mul image in memory.
void LoadFromBytes(const uint8_t* data, size_t length);

// Changes whenever any colour of the table may have changed (a load or a patch): what was
// made from the table's colours is made again once it differs.
uint32_t Generation();

} // namespace HueManager

// The colour-string parser lives beside the table.
#include "render/ParseColorString.h"

// Hue number of a mobile's notoriety code 0..6: none, then innocent, friend, can attack,
// criminal, enemy, murderer, held by the HighlightColor* settings. A code outside the
// table gives 0 (no hue).
constexpr int32_t NOTORIETY_HUE_COUNT = 7;
int32_t GetNotorietyHue(int32_t code);
