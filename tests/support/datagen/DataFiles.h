// The seventeen data files as a set: minimal stand-ins for the files a test or the demo
// does not write itself (the cache's start-up needs every one of them), and the demo
// install folder's art, tile data and verdata.
#pragma once
#include <string>

namespace kvtest {

// Writes each of the seventeen data files that is missing in `folder` (ending in '/'):
// map0.mul as one empty block, index files as one record without an item, data files as
// one zero byte.
bool writeMissingDataFiles(const std::string& folder);

// The demo install folder's artidx.mul/art.mul, tiledata.mul and verdata.mul (a patched art
// image, a patched tile-data group and a patched hue group), then the missing data files.
bool writeDemoDataFiles(const std::string& folder);

} // namespace kvtest
