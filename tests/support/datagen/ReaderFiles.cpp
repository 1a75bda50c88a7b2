/*
 * Serialises the radar colour table and the land and water image into bytes, and adds the art of
 * several windows to a gump writer. Each file writer keeps its data in memory: the setters fill
 * it, bytes() turns it into the file's layout, and write() saves what bytes() returns, so a test
 * can look at the same bytes without a file. The art functions only add to the caller's
 * GumpArtWriter and save nothing themselves. writeReaderDemoFiles fills one writer of each kind
 * with the demo's data and saves both.
 */
#include "support/datagen/ReaderFiles.h"

#include <cmath>

#include "support/datagen/DemoMap.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/datagen/MapFiles.h"

namespace kvtest {

// The low byte goes first, so 0x1234 becomes 34 12. The full table is 131,072 bytes; a larger
// limit changes nothing, and an odd one ends the file in the middle of a colour.
Bytes RadarColorWriter::bytes(size_t limit) const {
    Bytes out;
    out.reserve(m_colors.size() * 2);
    for (uint16_t c : m_colors) {
        out.push_back(uint8_t(c & 0xff));
        out.push_back(uint8_t(c >> 8));
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

bool RadarColorWriter::write(const std::string& path, size_t limit) const {
    const Bytes b = bytes(limit);
    return WriteFileBytes(path, std::string(b.begin(), b.end()));
}

Bytes WorldImageWriter::bytes() const { return bytes(m_w, m_h); }

// The arguments reach only the two header words. The runs still cover m_w x m_h pixels, whatever
// size the header claims.
Bytes WorldImageWriter::bytes(int32_t headerW, int32_t headerH) const {
    Bytes out;
    auto put32 = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    };
    put32(headerW);
    put32(headerH);
    size_t i = 0;
    const size_t n = m_land.size();
    while (i < n) {
        const uint8_t kind = m_land[i];
        // Bit 7 holds the kind, which leaves seven bits for the length, so a longer stretch is
        // split into several runs of one kind. 128 land pixels followed by 4992 of water give
        // 0xFF, 0x81, then 39 bytes of 0x7F and a last 0x27.
        size_t run = 1;
        while (i + run < n && run < 127 && m_land[i + run] == kind) ++run;
        out.push_back(uint8_t((kind ? 0x80 : 0) | run));
        i += run;
    }
    return out;
}

bool WorldImageWriter::write(const std::string& path) const {
    const Bytes b = bytes();
    return WriteFileBytes(path, std::string(b.begin(), b.end()));
}

void addRadarFrame(GumpArtWriter& w, int32_t id, int32_t width, int32_t height) {
    // The readable art fills the whole frame first, then the key colour covers everything but the
    // border. In a 96 x 96 frame the key takes 3..92 both ways, 90 x 90 pixels.
    std::vector<uint16_t> px = readableGumpPixels(id, width, height);
    for (int32_t y = RW::RADAR_BORDER; y < height - RW::RADAR_BORDER; ++y)
        for (int32_t x = RW::RADAR_BORDER; x < width - RW::RADAR_BORDER; ++x) px[size_t(y * width + x)] = RW::RADAR_KEY;
    w.add(id, width, height, px);
}

void addRadarArts(GumpArtWriter& w) {
    addRadarFrame(w, 5010, RW::RADAR_W, RW::RADAR_H);
    addRadarFrame(w, 5011, RW::RADAR_WIDE_W, RW::RADAR_WIDE_H);
}

void addTextWindowArts(GumpArtWriter& w) {
    const struct {
        int32_t id;
        int w, h;
    } arts[] = {
        {2080, 270, 60}, {2081, 270, 60}, {2082, 270, 60}, {2083, 270, 50}, {2084, 12, 12}, {2085, 12, 12},
        {2091, 200, 4},  {2093, 20, 16},  {2094, 20, 20},  {2095, 20, 20},  {31, 14, 10},   {2506, 100, 20},
        {2514, 120, 20}, {2507, 60, 30},  {2515, 60, 30},  {2508, 24, 16},  {2509, 24, 16}, {2510, 16, 16},
        {2511, 16, 16},  {2516, 60, 30},  {92, 10, 6},     {93, 20, 6},     {94, 10, 6},    {95, 10, 6},
        {96, 20, 6},     {97, 10, 6},
    };
    for (const auto& a : arts) w.addReadable(a.id, a.w, a.h);
}

void addCourseArts(GumpArtWriter& w) {
    const struct {
        int32_t id;
        int w, h;
    } arts[] = {{5016, 30, 16}, {5017, 40, 16}, {5018, 40, 16}, {5020, 10, 10}, {5021, 30, 30}, {5022, 200, 150}};
    for (const auto& a : arts) w.addReadable(a.id, a.w, a.h);
    w.addNinePiece(5170, {16, 32});
}

void addReaderArts(GumpArtWriter& w) {
    addRadarArts(w);
    addTextWindowArts(w);
    addCourseArts(w);
}

bool writeReaderDemoFiles(const std::string& folder) {
    using namespace DemoGraphic;
    RadarColorWriter colors;
    colors.setLand(GRASS, rgb555(6, 20, 6));
    colors.setLand(ROAD, rgb555(20, 15, 8));
    colors.setLand(WATER, rgb555(4, 10, 26));
    colors.setLand(ROCK, rgb555(16, 16, 17));
    colors.setLand(SAND, rgb555(27, 25, 14));
    colors.setItem(WALL_X, rgb555(24, 22, 18));
    colors.setItem(WALL_Y, rgb555(20, 18, 15));
    colors.setItem(DOOR, rgb555(16, 9, 4));
    colors.setItem(FLOOR, rgb555(19, 13, 7));
    colors.setItem(ROOF, rgb555(22, 6, 5));
    colors.setItem(TREE, rgb555(2, 12, 2));
    colors.setItem(BUSH, rgb555(8, 22, 6));
    colors.setItem(LAMP, rgb555(31, 31, 16));
    colors.setItem(BRAZIER, rgb555(31, 16, 4));
    colors.setItem(BANNER, rgb555(28, 4, 28));
    colors.setItem(ITEM_CHEST, rgb555(23, 12, 3));
    colors.setItem(ITEM_CRATE, rgb555(26, 20, 9));
    colors.setItem(ITEM_COINS, rgb555(31, 27, 0));
    // The world-map image, a pixel a cell (so that a map of the town has no gaps between
    // its pixels): the demo's 128 columns of land (with the lake as water), the rest of the
    // world sea.
    WorldImageWriter image(5120, 4096);
    // The lake is an ellipse around (46, 79) with half axes 13 and 10, and pixels at a scaled
    // distance below 1 are water. (46, 70) gives 0.9, water; (59, 79) gives exactly 1, land.
    for (int32_t y = 0; y < 4096; ++y)
        for (int32_t x = 0; x < 128; ++x) image.setLand(x, y, std::hypot((x - 46.0) / 13.0, (y - 79.0) / 10.0) >= 1.0);
    return colors.write(folder + "radarcol.mul") && image.write(folder + "mzododap.rle");
}

} // namespace kvtest
