/*
 * Draws small art images in code, stores them under art ids, and places items that show them
 * through different span functions. buildDemoScene loads the hues and art, positions the view and
 * then lists the items, which scene.items owns. scrollDemoView moves that prepared view, so it
 * comes second.
 */
#include "support/render/DemoScene.h"

#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "support/datagen/RenderData.h"

#include <cstdlib>

namespace kvtest {

namespace {


// A checkered diamond in 4-pixel squares. Doubling the coordinates puts the centre between pixels
// 21 and 22, which makes the shape symmetric: row 0 has two pixels (x = 21 and 22), rows 21 and 22
// have all 44. Pixels outside stay 0.
Bytes diamond(uint16_t a, uint16_t b) {
    std::vector<uint16_t> px(44 * 44, 0);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) {
            const int dx = std::abs(2 * x - 43), dy = std::abs(2 * y - 43);
            if (dx + dy <= 44) px[size_t(y) * 44 + x] = ((x / 4 + y / 4) & 1) ? a : b;
        }
    return makeArtImage(44, 44, px);
}

Bytes tree() {
    const int w = 40, h = 70;
    std::vector<uint16_t> px(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - 20, dy = y - 22;
            // The crown is tested first and hides the top of the trunk, which shows from row 42
            // although its range begins at 40.
            if (dx * dx + dy * dy < 400) px[size_t(y) * w + x] = rgb555(2, 12 + (x + y) % 6, 3);
            else if (y >= 40 && x >= 17 && x < 23) px[size_t(y) * w + x] = rgb555(12, 7, 2);
        }
    return makeArtImage(w, h, px);
}

// A grey figure: a head and a body whose grey levels run top to bottom, with a red sash
// that a partial hue leaves alone.
Bytes figure() {
    const int w = 24, h = 50;
    std::vector<uint16_t> px(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - 12, dy = y - 7;
            // One level darker every three rows: 31 at the top, 31 - 49 / 3 = 15 in the last row,
            // so it stays within 5 bits and never reaches 0.
            const int level = 31 - y / 3;
            const uint16_t grey = rgb555(level, level, level);
            if (dx * dx + dy * dy < 36) px[size_t(y) * w + x] = grey;
            else if (y >= 13 && x >= 4 && x < 20) px[size_t(y) * w + x] = (y >= 22 && y < 26) ? rgb555(28, 2, 2) : grey;
        }
    return makeArtImage(w, h, px);
}

Bytes glow() {
    const int w = 60, h = 40;
    std::vector<uint16_t> px(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Stretching the vertical distance by 3/2 turns the circle of radius 30 into an
            // ellipse that fits the 60 x 40 image.
            const int dx = x - 30, dy = (y - 20) * 3 / 2;
            const int d2 = dx * dx + dy * dy;
            if (d2 < 900) {
                // Brightness falls from 31 at the centre to 1 at the rim, where d2 = 899 gives 31
                // - 30. Halfway, d2 = 450 gives v = 16 and the colour (16, 12, 4).
                const int v = 31 - d2 * 31 / 900;
                px[size_t(y) * w + x] = rgb555(v, v * 3 / 4, v / 4);
            }
        }
    return makeArtImage(w, h, px);
}

} // namespace

void buildDemoScene(DemoScene& scene) {
    HuesFile hues;
    // Ramps 37 and 52 are the hues two of the figures below ask for.
    hues.setRamp(0, rgb555(31, 31, 31), "white");
    hues.setRamp(37, rgb555(8, 14, 31), "blue");
    hues.setRamp(52, rgb555(31, 26, 6), "gold");
    Bytes h = hues.bytes();
    HueManager::LoadFromBytes(h.data(), h.size());

    scene.art.put(0x4100, diamond(rgb555(5, 17, 5), rgb555(6, 20, 6)));
    scene.art.put(0x4101, diamond(rgb555(16, 13, 9), rgb555(18, 15, 10)));
    scene.art.put(0x4200, tree());
    scene.art.put(0x4201, figure());
    scene.art.put(0x4202, glow());

    DrawManager::ScrollCells(100, 100);
    // Cell (100, 100) at the view centre.
    ViewOffset = ViewOffsetXY{22 * 6144 + 22 - 320, 22 * 200 + 22 - 240};

    // Listing the item before the move is fine for its address: moving the unique_ptr hands over
    // ownership and leaves the object in place.
    auto add = [&](int32_t id, int x, int y, int z, SpanFn span, int32_t hue, bool land) {
        auto item = std::make_unique<ArtItem>(id, int16_t(x), int16_t(y), int16_t(z), span, hue);
        item->m_land = land;
        item->AddToDrawList();
        scene.items.push_back(std::move(item));
    };
    for (int y = 84; y <= 116; ++y)
        for (int x = 84; x <= 116; ++x) {
            // The road is one column and one row of cells, crossing at (100, 103).
            const bool road = x == 100 || y == 103;
            add(road ? 0x4101 : 0x4100, x, y, 0, CopySpan, -1, true);
        }
    add(0x4200, 97, 97, 6, CopySpanTransparent, -1, false);
    add(0x4200, 104, 96, 6, CopySpanTransparent, -1, false);
    add(0x4201, 99, 101, 6, CopySpanTransparent, -1, false);      // plain grey figure
    add(0x4201, 101, 101, 6, HueSpanTransparent, 37, false);      // hued blue
    add(0x4201, 102, 102, 6, PartialHueSpanTransparent, 52, false); // gold, sash kept
    add(0x4201, 100, 104, 6, TranslucentSpanTransparent, -1, false); // a ghost over the road
    add(0x4202, 96, 103, 2, BlendSpanTransparent, -1, false);        // a soft glow
}

void scrollDemoView(int steps) {
    for (int step = 0; step < steps; ++step) {
        // The offset and the buffer contents move by opposite amounts, so pixels already drawn
        // stay aligned with the map; change both together. Four steps move the view by (44, 20).
        ViewOffset.x += 11;
        ViewOffset.y += 5;
        ScrollScreen(-11, -5);
        GraphicManager::drawFrame();
    }
}

} // namespace kvtest
