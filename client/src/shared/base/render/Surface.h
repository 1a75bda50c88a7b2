// A 16-bit drawing target: where its pixels are, how they are laid out, and the rectangle
// drawing is limited to. Every drawer takes one and never writes outside its clip.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/ScreenRect.h"   // existing: left, top, right, bottom (right/bottom exclusive), empty()

struct Surface {
    uint16_t* pixels = nullptr; // pixel (x, y) is pixels[y * pitch + x]
    int32_t pitch = 0;          // in pixels
    int32_t width = 0;
    int32_t height = 0;
    ScreenRect clip;            // drawing is limited to this; always inside 0..width x 0..height
    uint16_t* row(int32_t y) const { return pixels + ptrdiff_t(y) * pitch; }
};

// A surface over width x height pixels with rows `pitch` apart, clipped to all of it.
inline Surface WholeSurface(uint16_t* pixels, int32_t pitch, int32_t width, int32_t height) {
    return Surface{pixels, pitch, width, height, ScreenRect{0, 0, width, height}};
}

// The same surface with drawing limited further to `rect` (its own coordinates).
inline Surface ClippedSurface(const Surface& s, const ScreenRect& rect) {
    Surface c = s;
    c.clip.left = rect.left > s.clip.left ? rect.left : s.clip.left;
    c.clip.top = rect.top > s.clip.top ? rect.top : s.clip.top;
    c.clip.right = rect.right < s.clip.right ? rect.right : s.clip.right;
    c.clip.bottom = rect.bottom < s.clip.bottom ? rect.bottom : s.clip.bottom;
    if (c.clip.empty()) c.clip = ScreenRect{};
    return c;
}

// Sets every pixel of the surface's clip to 0.
inline void ClearSurface(const Surface& s) {
    if (!s.pixels || s.clip.empty()) return;
    const size_t bytes = size_t(s.clip.right - s.clip.left) * sizeof(uint16_t);
    for (int32_t y = s.clip.top; y < s.clip.bottom; ++y) std::memset(s.row(y) + s.clip.left, 0, bytes);
}
