// Puts the renderer's module state back to a known start for a test: a W x H back buffer
// with start offset 0, an empty dirty list, no pending full redraw, the 640 x 480 game
// view, default settings, empty draw lists and no present target.
#pragma once
#include <cstdint>

namespace kvtest {

void resetRenderState(int32_t bufferWidth = 640, int32_t bufferHeight = 480);

} // namespace kvtest
