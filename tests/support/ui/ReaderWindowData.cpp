/*
 * Paints radar frames by filling everything inside the border of a readable picture with the key
 * colour, which leaves 90 x 90 key pixels in art 5010 and 114 x 74 in 5011.
 */
#include "support/ui/ReaderWindowData.h"

#include <vector>

#include "support/datagen/GumpArtWriter.h"

namespace kvtest {

void addRadarFrame(GumpArtWriter& w, int32_t id, int32_t width, int32_t height) {
    std::vector<uint16_t> px = readableGumpPixels(id, width, height);
    for (int32_t y = RW::RADAR_BORDER; y < height - RW::RADAR_BORDER; ++y)
        for (int32_t x = RW::RADAR_BORDER; x < width - RW::RADAR_BORDER; ++x) px[size_t(y * width + x)] = RW::RADAR_KEY;
    w.add(id, width, height, px);
}

void addRadarArts(GumpArtWriter& w) {
    addRadarFrame(w, 5010, RW::RADAR_W, RW::RADAR_H);
    addRadarFrame(w, 5011, RW::RADAR_WIDE_W, RW::RADAR_WIDE_H);
}

} // namespace kvtest
