/*
 * Paints a small world in code and writes it as the client's map, statics, art, texture,
 * tile-data, light and animation files. The picture helpers fill row-major 16-bit buffers, where 0
 * is a pixel left empty, and hand them to an encoder for the art records. writeWorldDemoFiles
 * first shapes the land in a map writer, each step painting over the one before, then places
 * statics on it, describes and draws the graphics used, and writes the files at the end. One
 * graphic number ties a placed static, its tile data and its art together, so a new object needs
 * an entry in each of the three.
 */
#include "support/datagen/DemoMap.h"
#include "support/datagen/DemoMobiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/datagen/CursorArt.h"
#include "support/datagen/DataFiles.h"
#include "support/datagen/MapFiles.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/WorldArt.h"

namespace kvtest {

// The spots follow the coordinates laid out in writeWorldDemoFiles: "town" is the crossing of the
// two roads, (58, 56) lies inside the first house, and (72, 64) is on the road along y = 64.
// Moving a feature there means moving its spot here.
const DemoSpot DEMO_SPOTS[] = {
    {"town", 64, 64, 0}, {"hill", 84, 48, 30}, {"lake", 46, 78, 0}, {"house", 58, 56, 0}, {"road", 72, 64, 0},
};
const int DEMO_SPOT_COUNT = int(sizeof DEMO_SPOTS / sizeof DEMO_SPOTS[0]);

namespace {

using namespace DemoGraphic;

// A block is 8 cells wide. The map writer and the index of the statics both take their size from
// this value, so the two files agree on the number of blocks.
constexpr int BLOCK_COLUMNS = 16; // 128 cells wide, the map's full height

// Multiplies each five-bit channel by num / den, rounding down, and caps it at 31 so that a bright
// channel can't spill into its neighbour. With 6 / 5 the grass colour (6, 20, 6) becomes (7, 24,
// 7). A small channel may not change at all: 4 * 9 / 8 is still 4.
uint16_t scale(uint16_t c, int num, int den) {
    int r = ((c >> 10) & 31) * num / den, g = ((c >> 5) & 31) * num / den, b = (c & 31) * num / den;
    return rgb555(r > 31 ? 31 : r, g > 31 ? 31 : g, b > 31 ? 31 : b);
}

// The grain of a land: its colour with lighter and darker specks, seeded by the colour and
// the point, so neighbouring cells of one land join without a seam.
uint16_t landGrain(uint16_t colour, int x, int y) {
    // Unsigned arithmetic wraps by definition, so a point gets the same speck in every run and
    // build; signed products would overflow here.
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ uint32_t(colour) * 0xC2B2AE3Du;
    // The shifts bring high bits down into the low ones, because the choice below looks at the
    // lowest four bits alone.
    h ^= h >> 13;
    h *= 0x2C1B3C6Du;
    h ^= h >> 15;
    // Of the sixteen values, 0 gives the darkest speck, 1 to 3 a slightly darker one, 4 and 5 a
    // lighter one, and the other ten leave the colour as it is.
    const uint32_t k = h % 16;
    if (k == 0) return scale(colour, 3, 4);
    if (k < 4) return scale(colour, 7, 8);
    if (k < 6) return scale(colour, 9, 8);
    return colour;
}

// A flat land diamond of one colour with its grain.
std::vector<uint8_t> landArt(uint16_t colour) {
    return makeLandTile([colour](int x, int y) { return landGrain(colour, x, y); });
}

// The texture that a sloped cell of the land stretches: the same grain as its flat diamond,
// so hills look like the land around them. A stretched cell is drawn lit by its slope (a
// gentle one at about five parts in 31 dark), the flat diamond is not: the texture is a fifth
// lighter, so that the two meet in one shade.
std::vector<uint16_t> texture(uint16_t colour) {
    // The lightened colour also goes into the hash of landGrain, so the texture has the same
    // shares of light and dark specks as the diamond but at other points.
    const uint16_t lit = scale(colour, 6, 5);
    // The side of 64 is repeated in the calls of textures.add and has to match them.
    std::vector<uint16_t> t(64 * 64);
    for (int v = 0; v < 64; ++v)
        for (int u = 0; u < 64; ++u) t[size_t(v) * 64 + u] = landGrain(lit, u, v);
    return t;
}

std::vector<uint8_t> image(int w, int h, const std::vector<uint16_t>& px) { return makeArtImage(w, h, px); }

// A wall face on the cell's lower-left edge (walls along x) or lower-right edge (along y),
// `height` pixels tall.
std::vector<uint8_t> wallArt(bool alongX, int height, uint16_t colour) {
    // The face is a slanted band whose top drops one pixel per column over 22 columns. Its lowest
    // column begins at row 21, so a wall of 80 ends at row 100 and fits the 102 rows.
    const int H = height + 22;
    std::vector<uint16_t> px(size_t(44) * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 44; ++x) {
            // The first row of the face in this column. Along x it runs from 0 to 21 over columns
            // 0 to 21, along y from 21 back to 0 over columns 22 to 43, so the two kinds share no
            // column and meet in the middle when both stand on a corner cell.
            int top;
            if (alongX) {
                if (x >= 22) continue;
                top = x;
            } else {
                if (x < 22) continue;
                top = 43 - x;
            }
            if (y < top || y >= top + height) continue;
            // Counting the courses from the column's own top makes the dark lines follow the
            // slant. With a height of 80 they fall 0, 16, 32, 48, 64 and 79 rows below it.
            const bool edge = y == top || y == top + height - 1 || (y - top) % 16 == 0;
            px[size_t(y) * 44 + x] = edge ? scale(colour, 2, 3) : colour;
        }
    return image(44, H, px);
}

// A diamond for a floor or roof piece, drawn over the diamond of its height.
std::vector<uint8_t> diamondArt(uint16_t colour, bool tiles) {
    std::vector<uint16_t> px(size_t(44) * 44, 0);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) {
            // The sum of the two distances from (22, 22) makes the diamond: row 22 is filled from
            // column 0 to 43, while row 0 has the single pixel at column 22. The distances 21 and
            // 22 form the dark outline.
            const int d = std::abs(x - 22) * 1 + std::abs(y - 22);
            if (d > 22) continue;
            bool line = d >= 21 || (tiles && ((x + y) % 8 == 0));
            px[size_t(y) * 44 + x] = line ? scale(colour, 2, 3) : colour;
        }
    return image(44, 44, px);
}

std::vector<uint8_t> treeArt() {
    const int w = 50, h = 100;
    std::vector<uint16_t> px(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The crown is tested before the trunk, so it hides the trunk where they overlap: the
            // crown reaches row 58 in the middle and the trunk starts at row 55.
            const double dx = x - 25, dy = y - 35;
            if (dx * dx + dy * dy < 24 * 24) {
                px[size_t(y) * w + x] = ((x + y) % 5 == 0) ? rgb555(2, 14, 3) : rgb555(4, 20, 5);
            } else if (y >= 55 && x >= 22 && x < 28) {
                px[size_t(y) * w + x] = rgb555(14, 8, 3);
            }
        }
    return image(w, h, px);
}

// A round bush.
std::vector<uint8_t> bushArt(uint16_t colour = rgb555(8, 22, 6)) {
    const int w = 30, h = 24;
    std::vector<uint16_t> px(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - 15) / 15.0, dy = (y - 12) / 12.0;
            if (dx * dx + dy * dy < 1.0) px[size_t(y) * w + x] = colour;
        }
    return image(w, h, px);
}

// The items the server sends, each drawn as what it is in a 30 x 24 picture (its middle
// always covered), with a dark outline around it.
enum class ItemShape { Chest, Crate, Coins, Shirt, Book, Spellbook, Map, Message, Spell, Backpack, Bag };

// Paints each item from back to front, later shapes covering earlier ones, and adds the outline
// last from the finished silhouette. The order of the calls within a case therefore matters.
std::vector<uint8_t> itemArt(ItemShape shape) {
    const int w = 30, h = 24;
    std::vector<uint16_t> px(size_t(w) * h, 0);
    // Points outside the picture are dropped, so a shape may reach over the border without writing
    // outside the buffer.
    auto set = [&](int x, int y, uint16_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
    };
    // x1 and y1 are exclusive: rect(3, 10, 27, 11) is a single row of 24 pixels.
    auto rect = [&](int x0, int y0, int x1, int y1, uint16_t c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, c);
    };
    // Tests the centre of each pixel, hence the added 0.5, which keeps a shape symmetric about a
    // whole-number centre.
    auto ellipse = [&](double cx, double cy, double rx, double ry, uint16_t c) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) set(x, y, c);
            }
    };
    const uint16_t gold = rgb555(31, 27, 0), goldDark = rgb555(22, 16, 2), iron = rgb555(9, 9, 10);
    const uint16_t parchment = rgb555(28, 25, 17), parchmentDark = rgb555(22, 18, 11), ink = rgb555(6, 5, 4);
    switch (shape) {
    case ItemShape::Chest:
        ellipse(15, 10, 12, 6, rgb555(26, 15, 5));
        rect(3, 10, 27, 23, rgb555(23, 12, 3));
        rect(3, 10, 27, 11, iron);
        for (int x : {7, 8, 21, 22}) rect(x, 5, x + 1, 23, iron);
        rect(13, 10, 17, 15, gold);
        set(15, 13, ink);
        break;
    case ItemShape::Crate:
        rect(3, 5, 27, 23, rgb555(26, 20, 9));
        for (int y = 5; y < 23; y += 4) rect(3, y, 27, y + 1, rgb555(17, 12, 5));
        // Two diagonals cross the front. Over the 18 rows, i * 22 / 18 runs from 0 to 20, so one
        // goes from column 4 to 24 and the other from 25 to 5.
        for (int i = 0; i < 18; ++i) set(4 + i * 22 / 18, 5 + i, rgb555(17, 12, 5)), set(25 - i * 22 / 18, 5 + i, rgb555(17, 12, 5));
        break;
    case ItemShape::Coins:
        for (auto [cx, cy] : {std::pair{9.0, 17.0}, std::pair{20.0, 17.0}, std::pair{15.0, 14.0}, std::pair{11.0, 10.0}, std::pair{18.0, 8.0}}) {
            // The gold sits one pixel higher than the dark ellipse under it, which leaves a dark
            // rim along the lower edge of each coin.
            ellipse(cx, cy, 6, 3.5, goldDark);
            ellipse(cx, cy - 1, 5.5, 3, gold);
            set(int(cx) - 2, int(cy) - 2, rgb555(31, 31, 20));
        }
        ellipse(15, 12, 4, 4, gold);
        break;
    case ItemShape::Shirt:
        rect(8, 3, 22, 23, rgb555(28, 28, 30));
        // The sleeves narrow by one pixel on each side every three rows, from columns 2 to 27 at
        // the top to columns 4 to 25 at row 11.
        for (int y = 3; y < 12; ++y) rect(2 + (y - 3) / 3, y, 28 - (y - 3) / 3, y + 1, rgb555(28, 28, 30));
        // Colour 0 erases the cloth for the neck opening, so this has to follow both fills above.
        // The outline pass then treats the hole as empty and darkens its rim.
        ellipse(15, 3, 3.5, 2.5, 0);
        for (int y = 6; y < 23; y += 5) set(15, y, rgb555(18, 18, 22));
        rect(8, 21, 22, 23, rgb555(24, 24, 27));
        break;
    case ItemShape::Book:
    case ItemShape::Spellbook: {
        const uint16_t cover = shape == ItemShape::Book ? rgb555(6, 9, 22) : rgb555(22, 3, 5);
        rect(4, 6, 27, 21, cover);
        rect(6, 19, 27, 21, parchment);
        rect(25, 7, 27, 21, parchment);
        rect(4, 6, 6, 21, shape == ItemShape::Book ? rgb555(3, 5, 14) : rgb555(14, 2, 3));
        if (shape == ItemShape::Spellbook) {
            for (int i = -3; i <= 3; ++i) set(15 + i, 12, gold), set(15, 12 + i, gold), set(15 + i, 12 + i, gold), set(15 + i, 12 - i, gold);
        } else {
            rect(10, 10, 22, 11, gold);
            rect(10, 14, 22, 15, gold);
        }
        break;
    }
    case ItemShape::Map:
        rect(6, 8, 24, 17, parchment);
        ellipse(6, 12.5, 2.5, 4.5, parchmentDark);
        ellipse(24, 12.5, 2.5, 4.5, parchmentDark);
        rect(14, 8, 16, 17, rgb555(24, 4, 4));
        // The condition adds a row at columns 9 and 12, which turns the line into a small zigzag.
        for (int x = 8; x < 13; ++x) set(x, 11 + (x % 3 == 0), rgb555(8, 14, 8));
        break;
    case ItemShape::Message:
        rect(5, 4, 25, 21, parchment);
        for (int y = 7; y < 19; y += 3) rect(8, y, 22, y + 1, ink);
        // Each row starts one pixel further right, from five pixels at row 4 down to one at row 8,
        // which makes a folded corner.
        for (int i = 0; i < 5; ++i) rect(25 - 5 + i, 4 + i, 25, 5 + i, parchmentDark);
        break;
    case ItemShape::Spell:
        rect(8, 6, 22, 19, parchment);
        rect(7, 5, 23, 8, parchmentDark);
        rect(7, 17, 23, 20, parchmentDark);
        ellipse(15, 13, 3, 3, rgb555(20, 6, 24));
        break;
    case ItemShape::Backpack:
        ellipse(15, 14, 11, 9.5, rgb555(19, 11, 5));
        rect(6, 4, 24, 12, rgb555(16, 9, 4));
        rect(6, 11, 24, 13, rgb555(12, 6, 2));
        rect(14, 11, 16, 16, gold);
        for (int y = 4; y < 22; ++y) set(9, y, rgb555(12, 6, 2)), set(21, y, rgb555(12, 6, 2));
        break;
    case ItemShape::Bag:
        ellipse(15, 15, 10, 8, rgb555(13, 19, 7));
        rect(12, 4, 18, 9, rgb555(11, 16, 6));
        rect(11, 8, 19, 9, rgb555(24, 20, 10));
        ellipse(12, 13, 2, 2, rgb555(16, 23, 9));
        break;
    }
    // The outline: every empty pixel beside the item.
    std::vector<uint16_t> out = px;
    // Neighbours are read from px and the outline goes into out. Working in one buffer would let
    // fresh outline pixels count as part of the item and spread over the empty area.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (px[size_t(y) * w + x]) continue;
            const bool beside = (x > 0 && px[size_t(y) * w + x - 1]) || (x + 1 < w && px[size_t(y) * w + x + 1]) ||
                                (y > 0 && px[size_t(y - 1) * w + x]) || (y + 1 < h && px[size_t(y + 1) * w + x]);
            if (beside) out[size_t(y) * w + x] = rgb555(3, 2, 2);
        }
    return image(w, h, out);
}

std::vector<uint8_t> lampArt(uint16_t flame) {
    const int w = 10, h = 60;
    std::vector<uint16_t> px(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The order of the tests decides the overlaps: the flame fills the top ten rows at
            // full width, and the post keeps its own colour where it passes through the foot.
            if (y < 10) px[size_t(y) * w + x] = flame;
            else if (x >= 4 && x < 6) px[size_t(y) * w + x] = rgb555(12, 12, 12);
            else if (y >= h - 3) px[size_t(y) * w + x] = rgb555(8, 8, 8);
        }
    return image(w, h, px);
}

// The player's position: a small white figure.
std::vector<uint8_t> markerArt() {
    const int w = 14, h = 40;
    std::vector<uint16_t> px(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x - 7, dy = y - 6;
            bool head = dx * dx + dy * dy < 25;
            bool body = y >= 11 && y < 30 && x >= 3 && x < 11;
            bool legs = y >= 30 && (x == 4 || x == 5 || x == 8 || x == 9);
            if (head || body || legs) px[size_t(y) * w + x] = body ? rgb555(28, 28, 31) : rgb555(31, 26, 20);
        }
    return image(w, h, px);
}

// The height falls with the square of the distance from (86, 46): 48 at the peak, 12 at 8 cells
// and 0 from 16 cells on. The slope flattens towards the rim, so the hill meets the plain without
// a step, and the peak fits the signed byte of a cell's height.
double hillHeight(int x, int y) {
    const double d = std::hypot(x - 86.0, y - 46.0);
    return d < 16 ? 40.0 * (1.0 - d / 16.0) * (1.0 - d / 16.0) * 1.2 : 0.0;
}

// Both ends are inclusive. The front walls stand on the cells of x1 and y1, the back walls one
// cell outside x0 and y0.
struct House {
    int x0, y0, x1, y1; // cells inside x0..x1, y0..y1
};

// An arrow along -x, the way effect art faces (a flight turns its art by the direction of
// flight less a half turn): a shaft, the head at the left and feathers at the right.
Bytes arrowArt() {
    const int w = 40, h = 9;
    std::vector<uint16_t> px(size_t(w * h), 0);
    for (int x = 2; x < w - 2; ++x) px[size_t(4 * w + x)] = rgb555(22, 16, 8);
    // Column d covers rows 4 - d to 4 + d, so the tip is one pixel at the left and the head fills
    // all nine rows at column 4. A larger head would need a taller picture.
    for (int d = 0; d < 5; ++d)
        for (int y = 4 - d; y <= 4 + d; ++y) px[size_t(y * w + d)] = rgb555(28, 28, 30);
    for (int x = 0; x < 6; ++x) {
        px[size_t((2 + x / 3) * w + w - 1 - x)] = rgb555(30, 4, 4);
        px[size_t((6 - x / 3) * w + w - 1 - x)] = rgb555(30, 4, 4);
    }
    return makeArtImage(w, h, px);
}

// A round blob of the given diameter, brighter in the middle.
Bytes blobArt(int d, uint16_t colour) {
    std::vector<uint16_t> px(size_t(d * d), 0);
    const double r = d / 2.0;
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d; ++x) {
            // The distance from the centre as a share of the radius; the corners of the square, at
            // 1 or more, stay empty.
            const double q = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
            if (q >= 1.0) continue;
            // k falls from about 31 in the middle to 0 at the rim. It raises the colour from 16/47
            // to nearly full strength and adds up to 10 of white. With a diameter of 10, a channel
            // of 12 becomes 11 + 10 = 21 beside the centre.
            const int k = int(31 * (1.0 - q * q));
            const int cr = std::min(31, ((colour >> 10) & 31) * (16 + k) / 47 + k / 3);
            const int cg = std::min(31, ((colour >> 5) & 31) * (16 + k) / 47 + k / 3);
            const int cb = std::min(31, (colour & 31) * (16 + k) / 47 + k / 3);
            // The lowest bit keeps a pixel that rounds down to black from becoming 0, which would
            // make a hole in the blob.
            px[size_t(y * d + x)] = uint16_t(rgb555(cr, cg, cb) | 1);
        }
    return makeArtImage(d, d, px);
}

// A banner on a pole whose cloth waves through three frames.
Bytes bannerArt(int frame) {
    const int w = 30, h = 70;
    std::vector<uint16_t> px(size_t(w * h), 0);
    for (int y = 0; y < h; ++y) px[size_t(y * w + 4)] = px[size_t(y * w + 5)] = rgb555(14, 10, 6);
    for (int y = 4; y < 30; ++y)
        for (int x = 6; x < 28; ++x) {
            // Six columns out of twelve hang one row lower, and each frame moves the pattern by
            // four columns. Three frames make the full twelve, so the loop closes without a jump;
            // another number of frames needs another step.
            const int wave = (x + frame * 4) % 12 < 6 ? 0 : 1;
            // The frames differ in colour too: red, then yellow, then orange, so a picture shows
            // which one was drawn.
            px[size_t((y + wave) * w + x)] = frame == 1 ? rgb555(30, 26, 4) : rgb555(28, 4 + 6 * frame, 6);
        }
    return makeArtImage(w, h, px);
}

} // namespace

// File names are appended directly to `folder`, which must end in '/'. Returns false once a write
// fails. It has to run before writeDemoDataFiles, which makes simpler art and tile data if it
// finds none and builds its patch from the tile data on disk.
bool writeWorldDemoFiles(const std::string& folder) {
    MapWriter map(BLOCK_COLUMNS, GRASS, 0);
    // The hill: rock at the top, earth of grass around it.
    for (int y = 20; y < 80; ++y)
        for (int x = 60; x < 115; ++x) {
            // The loops cover more than the hill, and cells of height 0 keep the grass they
            // started with. Heights above 18, within about 6 cells of the peak, become rock.
            const double h = hillHeight(x, y);
            if (h <= 0) continue;
            map.setCell(x, y, h > 18 ? ROCK : GRASS, int8_t(std::lround(h)));
        }
    // The lake with a sandy shore.
    for (int y = 66; y < 92; ++y)
        for (int x = 32; x < 62; ++x) {
            // The distance is scaled by the lake's two radii, so 1 is the water's edge in each
            // direction. Going north along x = 46, row 70 is water, rows 69 and 68 are sand at -4,
            // row 67 is sand at -2, and row 66 is untouched grass.
            const double d = std::hypot((x - 46.0) / 13.0, (y - 79.0) / 10.0);
            // The shore slopes down to the water's height, so that no flat water tile
            // meets higher land at its corners.
            if (d < 1.0) map.setCell(x, y, WATER, -4);
            else if (d < 1.12) map.setCell(x, y, SAND, -4);
            else if (d < 1.25) map.setCell(x, y, SAND, -2);
        }
    // Roads across the town.
    for (int i = 20; i < 110; ++i) {
        // Roads come after hill and lake because they read the height and graphic already there.
        // As laid out they touch neither, but the test and the reused height keep them right if
        // those move.
        if (map.graphic(i, 64) != WATER) map.setCell(i, 64, ROAD, map.z(i, 64));
        if (map.graphic(64, i) != WATER) map.setCell(64, i, ROAD, map.z(64, i));
    }

    StaticsWriter statics;
    const House houses[] = {{54, 52, 60, 58}, {68, 54, 72, 60}, {66, 68, 71, 73}};
    for (const House& h : houses) {
        for (int y = h.y0; y <= h.y1; ++y)
            for (int x = h.x0; x <= h.x1; ++x) {
                // Levels the ground and clears what earlier steps painted, so houses have to come
                // after the land is finished. The roof's height of 20 equals the wall height given
                // in the tile data below, which sets it on top of the walls.
                map.setCell(x, y, GRASS, 0);
                statics.add(x, y, 0, FLOOR);
                statics.add(x, y, 20, ROOF);
            }
        // Walls on the south-west (along x at y1) and south-east (along y at x1) sides, and the
        // two back walls, with a door in the front.
        for (int x = h.x0; x <= h.x1; ++x) {
            // The door takes the middle cell, rounded down: 57 for the first house and 68 for the
            // third. The braziers below repeat this sum to stand in front of it.
            statics.add(x, h.y1, 0, x == (h.x0 + h.x1) / 2 ? DOOR : WALL_X);
            statics.add(x, h.y0 - 1, 0, WALL_X);
        }
        for (int y = h.y0; y <= h.y1; ++y) {
            statics.add(h.x1, y, 0, WALL_Y);
            statics.add(h.x0 - 1, y, 0, WALL_Y);
        }
    }
    // Trees and bushes, away from roads, water and houses.
    const int trees[][2] = {{50, 44}, {44, 50}, {76, 72}, {80, 60}, {58, 70}, {40, 60}, {75, 48}, {90, 66},
                            {52, 62}, {61, 47}, {70, 44}, {84, 74}};
    // Uses the same function and rounding as the hill's cells, so each tree stands on its ground:
    // the one at (75, 48) gets height 4. With a plain 0 it would be sunk into the slope.
    for (const auto& t : trees) statics.add(t[0], t[1], int8_t(std::lround(hillHeight(t[0], t[1]))), TREE);
    const int bushes[][2] = {{62, 62}, {66, 62}, {62, 66}, {53, 66}, {74, 66}};
    for (const auto& b : bushes) statics.add(b[0], b[1], 0, BUSH);
    // Lamps along the roads and braziers at the doors.
    for (int i = 48; i <= 80; i += 8) {
        statics.add(i, 63, 0, LAMP);
        statics.add(65, i + 2, 0, LAMP);
    }
    for (const House& h : houses) statics.add((h.x0 + h.x1) / 2, h.y1 + 1, 0, BRAZIER);
    // The animated banner by the crossroads.
    statics.add(63, 61, 0, BANNER);
    // The post whose art, tile data and hue (group 374) come from the patch file.
    statics.add(61, 61, 0, uint16_t(DEMO_PATCHED_ITEM), 2993);

    TileDataWriter tiles;
    // The number has to match an id given to textures.add below. Dirt and water take 0 since no
    // texture is added for them, and both lie on level cells here.
    auto land = [&](int g, const char* name, uint16_t texture) {
        tiles.land(g).name = name;
        tiles.land(g).texture = texture;
    };
    land(GRASS, "grass", 1);
    land(ROAD, "dirt", 0);
    land(WATER, "water", 0);
    land(ROCK, "rock", 3);
    land(SAND, "sand", 4);
    auto item = [&](int g, const char* name, uint32_t flags, int height, int layer = 0) {
        tiles.item(g).name = name;
        tiles.item(g).flags = flags;
        tiles.item(g).height = uint8_t(height);
        tiles.item(g).layer = uint8_t(layer);
        tiles.item(g).weight = 255;
    };
    item(WALL_X, "wall", 0x40, 20);
    item(WALL_Y, "wall", 0x40, 20);
    item(DOOR, "door", 0x40, 20);
    item(FLOOR, "floor", 0x200 | 0x1, 0);
    item(ROOF, "roof", 0x10000000, 1);
    item(TREE, "tree", 0x20000 | 0x40, 20);
    item(BUSH, "bush", 0x20000, 3);
    // The layer numbers of the lamp post and the brazier, 1 and 2, are the ids under which their
    // light shapes are added below.
    item(LAMP, "lamp post", 0x800000 | 0x40, 15, 1);
    item(BRAZIER, "brazier", 0x800000, 5, 2);
    item(MARKER, "you", 0, 15);
    item(ITEM_CHEST, "chest", 0x200000, 8);
    item(ITEM_CRATE, "crate", 0x200000, 10);
    item(ITEM_COINS, "gold coin%s%", 0x800, 1);
    item(ITEM_SHIRT, "shirt", 0x400000, 1, 5);
    tiles.item(ITEM_SHIRT).animation = uint16_t(DemoMobile::SHIRT_ANIM); // worn, it shows on the body
    item(ITEM_BOARD, "bulletin board", 0x200000 | 0x40, 15);
    item(ITEM_BOOK, "book", 0, 2);
    item(ITEM_MAP, "map", 0x100000, 1);
    item(ITEM_SPELLBOOK, "spellbook", 0x200000, 2);
    item(ITEM_MESSAGE, "message", 0, 0);
    item(ITEM_SPELL, "spell", 0, 0);
    item(ITEM_BACKPACK, "backpack", 0x200000 | 0x400000, 3, 21);
    item(ITEM_BAG, "bag", 0x200000, 3);
    item(ARROW, "arrow", 0, 1);
    item(FIREBALL, "fireball", 0, 1, 5);
    item(BANNER, "banner", 0x1000000, 20);
    item(EXPLOSION, "explosion", 0, 1, 4);
    item(MOBILE_EXPLOSION, "explosion", 0, 1, 4);

    ArtFilesWriter art;
    art.addLand(0, landArt(rgb555(10, 10, 10)));
    art.addLand(GRASS, landArt(rgb555(6, 20, 6)));
    art.addLand(ROAD, landArt(rgb555(20, 15, 8)));
    art.addLand(WATER, landArt(rgb555(4, 10, 26)));
    art.addLand(ROCK, landArt(rgb555(16, 16, 17)));
    art.addLand(SAND, landArt(rgb555(27, 25, 14)));
    art.addItem(WALL_X, wallArt(true, 80, rgb555(24, 22, 18)));
    art.addItem(WALL_Y, wallArt(false, 80, rgb555(20, 18, 15)));
    art.addItem(DOOR, wallArt(true, 80, rgb555(16, 9, 4)));
    art.addItem(FLOOR, diamondArt(rgb555(19, 13, 7), true));
    art.addItem(ROOF, diamondArt(rgb555(22, 6, 5), true));
    art.addItem(TREE, treeArt());
    art.addItem(BUSH, bushArt());
    art.addItem(LAMP, lampArt(rgb555(31, 31, 16)));
    art.addItem(BRAZIER, lampArt(rgb555(31, 16, 4)));
    art.addItem(MARKER, markerArt());
    art.addItem(ITEM_CHEST, itemArt(ItemShape::Chest));
    art.addItem(ITEM_CRATE, itemArt(ItemShape::Crate));
    art.addItem(ITEM_COINS, itemArt(ItemShape::Coins));
    art.addItem(ITEM_SHIRT, itemArt(ItemShape::Shirt));
    art.addItem(ITEM_BOARD, wallArt(true, 60, rgb555(18, 12, 6)));
    art.addItem(ITEM_BOOK, itemArt(ItemShape::Book));
    art.addItem(ITEM_MAP, itemArt(ItemShape::Map));
    art.addItem(ITEM_SPELLBOOK, itemArt(ItemShape::Spellbook));
    art.addItem(ITEM_MESSAGE, itemArt(ItemShape::Message));
    art.addItem(ITEM_SPELL, itemArt(ItemShape::Spell));
    art.addItem(ITEM_BACKPACK, itemArt(ItemShape::Backpack));
    art.addItem(ITEM_BAG, itemArt(ItemShape::Bag));
    art.addItem(ARROW, arrowArt());
    // Frames take consecutive graphics from the base number, so the ones after it must stay free.
    // The diameters here grow from 10 to 22 while the colour turns from red-orange to yellow.
    for (int f = 0; f < 5; ++f) art.addItem(FIREBALL + f, blobArt(10 + 3 * f, rgb555(31, 12 + 3 * f, 2)));
    for (int f = 0; f < 3; ++f) art.addItem(BANNER + f, bannerArt(f));
    for (int f = 0; f < 4; ++f) {
        art.addItem(EXPLOSION + f, blobArt(14 + 8 * f, rgb555(31, 24 - 5 * f, 4 + 2 * f)));
        art.addItem(MOBILE_EXPLOSION + f, blobArt(12 + 6 * f, rgb555(12 + 4 * f, 12, 31)));
    }
    // These two add to the same writers, so they have to run before art and tiles are written.
    addCursorArts(art);
    addDemoMobileTiles(tiles, art);

    TextureWriter textures;
    // Each colour repeats the one its land's diamond was drawn with above; changing one alone
    // makes slopes stand out from the flat ground.
    textures.add(1, 64, texture(rgb555(6, 20, 6)));
    textures.add(3, 64, texture(rgb555(16, 16, 17)));
    textures.add(4, 64, texture(rgb555(27, 25, 14)));

    LightShapeWriter lights;
    lights.addRound(1, 70);
    lights.addRound(2, 45);

    // The && chain stops at the first failure, so later files may then be absent or left from an
    // earlier run.
    bool ok = map.write(folder + "map0.mul") && map.writeDigestTable(folder + "mapdigest.mul");
    // 16 columns of 512 blocks give 8192 index entries, one for each block of the map.
    ok = ok && statics.write(folder + "staidx0.mul", folder + "statics0.mul", BLOCK_COLUMNS * 512);
    ok = ok && art.write(folder + "artidx.mul", folder + "art.mul");
    ok = ok && textures.write(folder + "texidx.mul", folder + "texmaps.mul");
    ok = ok && tiles.write(folder + "tiledata.mul");
    ok = ok && lights.write(folder + "lightidx.mul", folder + "light.mul");
    // The banner's frames: one every 3 ticks.
    AnimDataFile anim;
    // The offsets 0, 1 and 2 count from the banner's own graphic and so name the three arts added
    // at BANNER + f.
    anim.entry(BANNER) = {{0, 1, 2}, 0, 3, 3, 0};
    ok = ok && anim.write(folder + "animdata.mul");
    return ok;
}

} // namespace kvtest
