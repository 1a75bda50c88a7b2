// The mouse cursors' art: item-art records 24659 to 24697 (ids 0 to 22 of the cursor set
// are war-mode arts 24659 to 24681, the peace-mode ones follow). Each image carries its
// hot spot as markers of colour 992 (pure green): the hot spot's column in the first row
// and its row in the first column; the picture itself lies in columns 1 to width - 2 and
// rows 1 to height - 1 and never uses 992. Direction arrows point the way their direction
// runs (0 screen-up, clockwise) with the hot spot at the tip; the pointers have it at
// their top-left tip, the other shapes at their centre. War-mode pictures are red, with
// the red channel carrying the shading (a tint scales by it), peace-mode ones gold.
#pragma once
#include <cstdint>
#include <vector>

#include "support/datagen/RenderData.h"

namespace kvtest {

class ArtFilesWriter;

constexpr int32_t CURSOR_FIRST_ART = 24659;
constexpr int32_t CURSOR_LAST_ART = 24697;
constexpr uint16_t CURSOR_MARKER = 992;

struct CursorArt {
    int w = 0, h = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint16_t> pixels; // w x h, row-major, markers included
};

// The picture of one cursor art (empty outside 24659..24697).
CursorArt cursorArt(int32_t art);
// Its run-length item-art record.
Bytes cursorArtRecord(int32_t art);
// Adds all 39 cursor arts to an art file.
void addCursorArts(ArtFilesWriter& art);

} // namespace kvtest
