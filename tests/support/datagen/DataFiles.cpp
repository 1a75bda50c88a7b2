#include "support/datagen/DataFiles.h"

#include <filesystem>

#include "support/datagen/MulWriter.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/TileDataWriter.h"
#include "support/datagen/VerdataWriter.h"
#include "world/CDHDCache.h"

namespace kvtest {

bool writeMissingDataFiles(const std::string& folder) {
    bool ok = true;
    for (const auto& e : CDHDCache::dataFiles) {
        const std::string path = folder + e.name;
        if (std::filesystem::exists(path)) continue;
        if (e.recordSize > 0 && e.recordSize != CDHDCache::INDEX_RECORD_BYTES)
            ok = writeBytes(path, Bytes(size_t(e.recordSize), 0)) && ok;
        else if (e.recordSize == CDHDCache::INDEX_RECORD_BYTES)
            ok = writeBytes(path, MulWriter(1).indexBytes()) && ok;
        else
            ok = writeBytes(path, Bytes(1, 0)) && ok;
    }
    return ok;
}

namespace {
uint16_t rgb(int r, int g, int b) { return uint16_t((r << 10) | (g << 5) | b); }

// A w x h item image: a filled box with a darker frame.
Bytes boxImage(int w, int h, uint16_t fill) {
    std::vector<uint16_t> px(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? rgb(4, 4, 4) : fill;
    return makeArtImage(w, h, px);
}
} // namespace

bool writeDemoDataFiles(const std::string& folder) {
    // Art: a few land diamonds (ids below 0x4000) and item images (0x4000 + graphic).
    MulWriter art(0x8000);
    art.add(3, makeLandTile([](int, int y) { return rgb(4, 16 + y / 4, 4); }));  // grass
    art.add(168, makeLandTile([](int, int) { return rgb(4, 8, 24); }));          // water
    art.add(0x4000 + 1, boxImage(20, 30, rgb(24, 16, 8)));                       // crate
    art.add(0x4000 + 2, boxImage(12, 40, rgb(20, 20, 20)));                      // post
    bool ok = art.write(folder + "artidx.mul", folder + "art.mul");

    TileDataWriter tiles;
    tiles.land(3) = {0, 0, "grass"};
    tiles.land(168) = {0x40, 0, "water"};
    tiles.item(1) = {0x200, 20, 0, 1, 0, 0, 0, 5, "crate"};
    tiles.item(2) = {0x40, 255, 0, 1, 0, 0, 0, 20, "post"};
    ok = tiles.write(folder + "tiledata.mul") && ok;

    // Patches: the post drawn lighter, the crate named "wooden crate", hue group 0 reddened.
    TileDataWriter patched = tiles;
    patched.item(1).name = "wooden crate";
    HuesFile hues;
    for (int i = 0; i < 8; ++i) hues.setRamp(i, rgb(31, 4, 4), "red " + std::to_string(i + 1));
    VerdataWriter ver;
    ver.add(4, 0x4000 + 2, boxImage(12, 40, rgb(28, 28, 28)));
    ver.add(30, 512 + 0, patched.itemGroupPayload(0));
    ver.add(32, 0, hues.groupPayload(0));
    ok = ver.write(folder + "verdata.mul") && ok;

    return writeMissingDataFiles(folder) && ok;
}

} // namespace kvtest
