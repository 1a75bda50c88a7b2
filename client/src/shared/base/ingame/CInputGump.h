// The typed-speech line drawn at the bottom of the game view.
#pragma once
#include <cstdint>

namespace CInputGump {
// Renders the line with its text in the hue and font; with the FrameCounter setting on the
// frames per second come first.
void Redraw(const char* text, int32_t hue, int32_t font);
} // namespace CInputGump
