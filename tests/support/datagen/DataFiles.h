// The seventeen data files as a set: minimal stand-ins for the files a test or the demo
// does not write itself (the cache's start-up needs every one of them), and the demo
// install folder's art, tile data and verdata.
#pragma once
#include <cstdint>
#include <string>

namespace kvtest {

// Writes each of the seventeen data files that is missing in `folder` (ending in '/'):
// map0.mul as one empty block, index files as one record without an item, data files as
// one zero byte.
bool writeMissingDataFiles(const std::string& folder);

// The item graphic that the demo's verdata.mul gives art and a tile-data entry of its own;
// the demo map stands one at cell (61, 61), hued 2993 (hue group 374, patched).
constexpr int32_t DEMO_PATCHED_ITEM = 4000;

// The demo install folder's verdata.mul (an art image and a tile-data entry for
// DEMO_PATCHED_ITEM, hue group 374, hues 2992 to 2999, in red, and the 8-bit font
// DEMO_PATCHED_FONT of FontFiles.h), a small artidx.mul/art.mul and tiledata.mul when no
// other demo writer made them, then the missing data files. Runs after the other demo writers.
bool writeDemoDataFiles(const std::string& folder);

} // namespace kvtest
