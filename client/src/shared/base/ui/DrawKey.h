// A digest of what a gump pass draws: the frame step compares the digest of this frame's
// windows with the one it last presented, and leaves the pass and the present out when they
// are the same (the screen shows that picture already).
#pragma once
#include <cstdint>

struct FrameBitmap;

class DrawKey {
public:
    void add(uint64_t value) {
        m_hash ^= value * 0xff51afd7ed558ccdull;
        m_hash = ((m_hash << 27) | (m_hash >> 37)) * 0x9e3779b97f4a7c15ull + 0x52dce729u;
    }
    void add(int32_t value) { add(uint64_t(uint32_t(value))); }
    void add(bool value) { add(uint64_t(value ? 1 : 0)); }
    void add(const void* p) { add(uint64_t(reinterpret_cast<uintptr_t>(p))); }
    // The bitmap's address, size and every pixel (a bitmap whose pixels are rewritten in
    // place, such as a text field's face); null adds only that it is null.
    void addPixels(const FrameBitmap* bitmap);
    uint64_t value() const { return m_hash; }

private:
    uint64_t m_hash = 0xcbf29ce484222325ull;
};
