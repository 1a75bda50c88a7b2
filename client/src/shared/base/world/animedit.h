// Animated art: the frame tables of animdata.mul, one entry per item graphic, and the
// per-tick step that moves every object of the animated-art list to the next frame of its
// graphic (by its graphic increment). Moving and fixed effects read the same entries.
#pragma once
#include <cstddef>
#include <cstdint>

namespace animCrap {

constexpr int32_t ENTRIES = 16384;
constexpr int32_t GROUPS = ENTRIES / 8;
constexpr int32_t FRAMES = 64;
constexpr int32_t ENTRY_BYTES = 68;
constexpr int32_t GROUP_BYTES = 4 + 8 * ENTRY_BYTES;

struct Entry {
    int8_t offsets[FRAMES] = {}; // added to the graphic, one per frame
    uint8_t frameIndex = 0;      // the running frame, shared by every object of the graphic
    uint8_t frameCount = 0;      // at most FRAMES
    uint8_t interval = 8;        // world ticks per frame, 0 = not animated
    uint8_t startDelay = 0;
    int32_t lastTick = 0;        // tick of the last frame change
};

// Clears the table (interval 8 everywhere) and reads animdata.mul; a missing file keeps
// the defaults.
void Load();
// Applies the animation-data groups of verdata.mul (after the patch file is read).
void ApplyPatches();
// The same from bytes in memory (a short file fills what it holds); no verdata.
void LoadFromBytes(const uint8_t* data, size_t size);
// Replaces entries 8 * group .. 8 * group + 7 from a group (4-byte header, 8 entries).
// False, with a logged error, for a group outside the table or a short payload.
bool ApplyGroup(int32_t group, const uint8_t* data, size_t size);
// The entry of an item graphic, or null outside 0 .. 16383.
Entry* GetEntry(int32_t graphic);
// One world tick: advances the listed objects.
void Update();
// The tick counter (calls of Update); Reset puts it and the table back to the defaults.
int32_t Tick();
void Reset();

} // namespace animCrap
