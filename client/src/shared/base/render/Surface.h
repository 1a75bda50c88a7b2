// A drawing target: 16-bit pixels with a pitch, a size and a clip rectangle.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/ScreenRect.h"

struct Surface {
    uint16_t* pixels = nullptr; // pixel (x, y) is pixels[y * pitch + x]
    int32_t pitch = 0;          // in pixels
    int32_t width = 0;
    int32_t height = 0;
    ScreenRect clip;            // drawing is limited to this; always inside 0..width x 0..height
    uint16_t* row(int32_t y) const { return pixels + ptrdiff_t(y) * pitch; }
};
