// A screen rectangle: left, top, right, bottom in pixels, right and bottom exclusive.
#pragma once
#include <cstdint>

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};
