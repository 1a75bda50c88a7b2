#include "support/datagen/DataFiles.h"

#include <cstring>
#include <filesystem>

#include "core/ByteReader.h"
#include "support/TempDir.h"
#include "support/datagen/MulWriter.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/TileDataWriter.h"
#include "support/datagen/VerdataWriter.h"
#include "support/datagen/FontFiles.h"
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
Bytes readBytes(const std::string& path) {
    const std::string text = readFile(path);
    return Bytes(text.begin(), text.end());
}


// A w x h item image: a filled box with a darker frame.
Bytes boxImage(int w, int h, uint16_t fill) {
    std::vector<uint16_t> px(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? rgb555(4, 4, 4) : fill;
    return makeArtImage(w, h, px);
}
} // namespace

bool writeDemoDataFiles(const std::string& folder) {
    bool ok = true;
    // Art and tile data of their own when no other demo writer made them.
    if (!std::filesystem::exists(folder + "artidx.mul") || !std::filesystem::exists(folder + "art.mul")) {
        MulWriter art(0x8000);
        art.add(3, makeLandTile([](int, int y) { return rgb555(4, 16 + y / 4, 4); })); // grass
        art.add(0x4000 + 1, boxImage(20, 30, rgb555(24, 16, 8)));                      // crate
        ok = art.write(folder + "artidx.mul", folder + "art.mul") && ok;
    }
    if (!std::filesystem::exists(folder + "tiledata.mul")) {
        TileDataWriter tiles;
        tiles.land(3) = {0, 0, "grass"};
        tiles.item(1) = {0x200, 20, 0, 1, 0, 0, 0, 5, "crate"};
        ok = tiles.write(folder + "tiledata.mul") && ok;
    }

    // Patches that leave the demo's own things as they are: an art image and a tile-data
    // entry for graphic DEMO_PATCHED_ITEM, which only the patched post uses, and the last hue
    // group, which only that post wears.
    VerdataWriter ver;
    ver.add(4, 0x4000 + DEMO_PATCHED_ITEM, boxImage(12, 40, rgb555(28, 28, 28)));
    // A tile-data group patch replaces 32 entries: start from the group as the file has it.
    const int32_t group = DEMO_PATCHED_ITEM / 32;
    Bytes tiledata = readBytes(folder + "tiledata.mul");
    const size_t at = size_t(TileDataWriter::LAND_SECTION_BYTES) + size_t(group) * TileDataWriter::ITEM_GROUP_BYTES;
    Bytes payload(size_t(TileDataWriter::ITEM_GROUP_BYTES), 0);
    if (tiledata.size() >= at + payload.size()) std::copy_n(tiledata.begin() + ptrdiff_t(at), payload.size(), payload.begin());
    uint8_t* entry = payload.data() + 4 + size_t(DEMO_PATCHED_ITEM % 32) * 37;
    bytes::put32le(entry, 0x200);  // a surface
    entry[16] = 10;                // height
    std::memset(entry + 17, 0, 20);
    std::memcpy(entry + 17, "patched post", 12);
    ver.add(30, 512 + group, payload);
    HuesFile hues;
    for (int i = 0; i < 8; ++i) hues.setRamp(2992 + i, rgb555(31, 4, 4), "patched red");
    ver.add(32, 374, hues.groupPayload(374));
    ver.add(33, DEMO_PATCHED_FONT, fontGlyphBytes(demoPatchFont()));
    ok = ver.write(folder + "verdata.mul") && ok;

    return writeMissingDataFiles(folder) && ok;
}

} // namespace kvtest
