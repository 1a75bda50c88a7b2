// Padded decode targets for the movie decoder's tests: every row has spare pixels past the
// target's width and spare rows follow, all holding a guard value that no decoder writes.
#pragma once
#include <cstdint>
#include <vector>

#include "media/QmDecoder.h"

namespace qmtest {

constexpr uint16_t kGuard = 0xA5A5;

struct PaddedTarget {
    int32_t width, height, pitch;
    std::vector<uint16_t> store;
    PaddedTarget(int32_t w, int32_t h, int32_t pad = 5)
        : width(w), height(h), pitch(w + pad), store(size_t(w + pad) * size_t(h + 2), kGuard) {}
    Surface surface() { return Surface{store.data(), pitch, width, height, ScreenRect{0, 0, width, height}}; }
    // True while nothing outside width x height has been written.
    bool guardIntact() const {
        for (size_t i = 0; i < store.size(); ++i) {
            const int32_t x = int32_t(i % size_t(pitch)), y = int32_t(i / size_t(pitch));
            if ((x >= width || y >= height) && store[i] != kGuard) return false;
        }
        return true;
    }
};

inline uint16_t rgb565(int r, int g, int b) { return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

// A decoder for a 5-6-5 display (or 5-5-5) writing into two padded memory targets.
struct Fixture {
    QmPlayParams params;
    QmDecoder decoder;
    PaddedTarget a, b;
    explicit Fixture(int32_t w, int32_t h, uint32_t flags = 0, bool is565 = true, int32_t brightness = 100)
        : a((flags & QM_DOUBLE_PIXELS) ? 2 * w : w, h), b((flags & QM_DOUBLE_PIXELS) ? 2 * w : w, h) {
        params.flags = flags | QM_MEMORY_TARGETS;
        params.brightness = brightness;
        params.memoryTargetA = a.surface();
        params.memoryTargetB = b.surface();
        if (is565)
            QmInitSurfaces(decoder, params, 0xF800, 0x07E0, 0x001F);
        else
            QmInitSurfaces(decoder, params, 0x7C00, 0x03E0, 0x001F);
    }
    bool decode(int32_t type, const std::vector<uint8_t>& frame) {
        return QmDecodeFrame(decoder, type, frame.data(), frame.size());
    }
    // Pixel of the current target A.
    uint16_t at(int32_t x, int32_t y) const { return QmTargetA(decoder).row(y)[x]; }
    // Target A's pixels, width x height, rows packed.
    std::vector<uint16_t> picture() const {
        const Surface& s = QmTargetA(decoder);
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < s.height; ++y) out.insert(out.end(), s.row(y), s.row(y) + s.width);
        return out;
    }
    bool guardsIntact() const { return a.guardIntact() && b.guardIntact(); }
};

} // namespace qmtest
