/*
 * Folds a bitmap's address, dimensions and pixels into the running digest, so that a picture
 * rewritten in place changes the key although its pointer does not.
 */
#include "ui/DrawKey.h"

#include <algorithm>
#include <cstring>

#include "ui/GumpArt.h"

namespace {
inline uint64_t mixLane(uint64_t lane, uint64_t word) {
    lane ^= word * 0x87c37b91114253d5ull;
    return ((lane << 31) | (lane >> 33)) * 0x4cf5ad432745937full;
}
} // namespace

void DrawKey::addPixels(const FrameBitmap* bitmap) {
    add(bitmap);
    if (!bitmap) return;
    add(bitmap->width);
    add(bitmap->height);
    add(bitmap->pitch);
    const int32_t w = std::min(bitmap->width, bitmap->pitch);
    // A pixel store smaller than pitch times height is never read; the key then holds just the
    // address and dimensions.
    if (w <= 0 || bitmap->height <= 0 || bitmap->pixels.size() < size_t(bitmap->pitch) * size_t(bitmap->height)) return;
    // Four lanes side by side, sixteen pixels a step, so the multiplications overlap.
    uint64_t lane[4] = {m_hash, m_hash ^ 0x1111, m_hash ^ 0x2222, m_hash ^ 0x3333};
    for (int32_t y = 0; y < bitmap->height; ++y) {
        const uint16_t* row = bitmap->pixels.data() + size_t(y) * size_t(bitmap->pitch);
        int32_t x = 0;
        for (; x + 16 <= w; x += 16) {
            uint64_t words[4];
            std::memcpy(words, row + x, sizeof words);
            for (int i = 0; i < 4; ++i) lane[i] = mixLane(lane[i], words[i]);
        }
        // Bit 16 makes even a zero pixel a nonzero word. With w = 20, pixels 16 to 19 go to lanes
        // 0 to 3.
        for (; x < w; ++x) lane[x & 3] = mixLane(lane[x & 3], uint64_t(row[x]) | 0x10000u);
        lane[0] = mixLane(lane[0], uint64_t(y));
    }
    for (uint64_t l : lane) add(l);
}
