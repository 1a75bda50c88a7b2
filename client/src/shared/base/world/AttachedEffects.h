// Fixed effects shown on a mobile: the mobile keeps a list of what its drawing needs of each
// (art, hue, render mode), in order of creation, and draws them centred on itself. The
// effects themselves belong to the layers above, which link and unlink their entries.
#pragma once
#include <cstdint>

#include "render/Surface.h"

class CMobile;

struct AttachedEffect {
    int32_t art = 0;        // item graphic drawn now
    int32_t hue = 0;        // hue table index, 0 = unhued
    int32_t renderMode = 0; // blend mode (low four bits)
    AttachedEffect* next = nullptr;
};

namespace AttachedEffects {
// Appends the entry to the mobile's list.
void Attach(CMobile* mobile, AttachedEffect* effect);
// Takes the entry out of the mobile's list (nothing when it is not in it).
void Detach(CMobile* mobile, AttachedEffect* effect);
// Draws every attached effect unturned, centred on the centre of the mobile's screen
// rectangle; target pixel (0, 0) shows world-screen point (originX, originY).
void Draw(CMobile* mobile, const Surface& target, int32_t originX, int32_t originY);
} // namespace AttachedEffects
