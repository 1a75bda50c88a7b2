/*
 * Paints pictures from arithmetic alone: an id and a size go in, and a row-major vector of packed
 * 5-5-5 colours comes out, with no random source and no state kept between calls. gumpLookPixels
 * asks lookOf what the id should look like, from the LOOKS table or else from its shape, and hands
 * a Canvas to the painter for that kind. ninePieceLookPixels and ornamentLookPixels take their
 * material from FRAMES instead. Painters work in layers, surface first, then outline, bevel and
 * symbol or word, and the order matters because bevel reads back the pixels it shades.
 */
#include "support/datagen/GumpLook.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace kvtest {

namespace {

// A colour with channels on a 0 to 31 scale, held as plain ints so that shading may run below 0 or
// above 31 for a while. Only pack brings the channels back into range.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Red goes to bits 10 to 14, green to bits 5 to 9 and blue to bits 0 to 4. The lower limit is 1
// and not 0, so no packed colour equals 0, the value Canvas gives to pixels nobody has drawn. For
// example {40, -3, 8} becomes 31, 1, 8 and packs to 31784.
uint16_t pack(Rgb c) {
    auto clamp = [](int v) { return v < 1 ? 1 : v > 31 ? 31 : v; };
    return uint16_t((clamp(c.r) << 10) | (clamp(c.g) << 5) | clamp(c.b));
}
// Adds the same step to the three channels without clamping, so several calls can be chained and
// lose nothing until the colour is packed.
Rgb lit(Rgb c, int d) { return {c.r + d, c.g + d, c.b + d}; }
// Red is not masked, which works because pack never sets bit 15. A value from elsewhere with that
// bit set would give a red above 31.
Rgb unpack(uint16_t p) { return {p >> 10, (p >> 5) & 31, p & 31}; }

// Mixes the id and the position into bits that look random yet are the same on each run. The casts
// to unsigned matter: the products are meant to wrap, which is undefined for signed ints, and
// negative coordinates convert cleanly. Callers take different bits of the result, so changing a
// constant here alters the grain of the whole set of pictures.
uint32_t hash(int32_t id, int x, int y) {
    uint32_t h = uint32_t(id) * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}
// -1 .. 2: the grain of a surface.
int grain(int32_t id, int x, int y) { return int((hash(id, x, y) >> 9) & 3) - 1; }

// Besides choosing a surface, some kinds use the material purely as a selector: bars and gems pick
// their colour by it, and a Slate check box is one with a gold rim.
enum class Mat { Stone, DarkStone, Marble, Parchment, Wood, Leather, Bronze, Steel, Slate, Cloth };

Rgb baseOf(Mat m) {
    switch (m) {
    case Mat::Stone: return {15, 15, 16};
    case Mat::DarkStone: return {8, 8, 10};
    case Mat::Marble: return {19, 18, 17};
    case Mat::Parchment: return {27, 24, 17};
    case Mat::Wood: return {15, 9, 4};
    case Mat::Leather: return {17, 10, 5};
    case Mat::Bronze: return {21, 15, 6};
    case Mat::Steel: return {17, 18, 20};
    case Mat::Slate: return {7, 9, 13};
    case Mat::Cloth: return {5, 10, 8};
    }
    // Reached only by a value outside the enum; the switch has no default label, so a compiler can
    // warn when a new material lacks a colour.
    return {15, 15, 15};
}

// The surface colour of a material at (x, y) of an art.
Rgb surface(Mat m, int32_t id, int x, int y, int w, int h) {
    // The pattern is worked out as one brightness step d, starting from the grain and added to the
    // base colour at the end. It depends on absolute coordinates, so areas filled by separate
    // calls with the same id join without a seam.
    Rgb c = baseOf(m);
    int d = grain(id, x, y);
    switch (m) {
    case Mat::Wood: {
        // Long wavy bands run along the plank: y drives the main wave, while the inner sine bends
        // it slowly with x. Crests above 0.6 lighten by 2 and troughs below -0.6 darken by 1.
        const double s = std::sin(y * 0.9 + std::sin(x * 0.045 + y * 0.01) * 2.5);
        d += s > 0.6 ? 2 : s < -0.6 ? -1 : 0;
        // Planks are 24 rows high, so the dark joints fall on rows 23, 47, 71 and so on.
        if (y % 24 == 23) d -= 4; // the joints of the planks
        break;
    }
    case Mat::Marble: {
        // Faint veins that wander: a sum of waves of unrelated lengths.
        const double v = std::sin(x * 0.031 + y * 0.047 + 2.0 * std::sin(y * 0.013 + x * 0.007) +
                                  1.3 * std::sin(x * 0.11 - y * 0.05));
        // A vein lies where the summed wave crosses zero. The narrow window gives the bright core
        // and the wider one a softer edge on both sides of it.
        if (std::fabs(v) < 0.04) d += 2;
        else if (std::fabs(v) < 0.09) d += 1;
        break;
    }
    case Mat::Parchment: {
        // Darker towards the sides (not the top and bottom: pieces stack).
        const int edge = std::min(x, w - 1 - x);
        // With integer division the side column loses 10 / 3 = 3, the fifth column in (edge 4)
        // loses 2, and from edge 8 inwards nothing is lost.
        if (edge < 10) d -= (10 - edge) / 3;
        // Caps the grain's top value of 2, which keeps the page calm under writing; darker steps
        // are left alone.
        d = d > 1 ? 1 : d;
        break;
    }
    case Mat::Leather:
        // Halving the coordinates gives 2 x 2 pixels the same hash, so about one block in sixteen
        // becomes a dark pore.
        if ((hash(id, x / 2, y / 2) & 15) == 0) d -= 2;
        break;
    case Mat::Stone:
    case Mat::DarkStone:
    case Mat::Slate:
        // About one pixel in 64 becomes a dark pit. These are the low six bits of the hash, while
        // grain reads bits 9 and 10, so pits and grain do not follow each other.
        if ((hash(id, x, y) & 63) == 0) d -= 3;
        // Lighter flecks are 3 x 3 blocks, about one in 32. The shifted id gives them a hash of
        // their own, unrelated to the pits above.
        if ((hash(id + 7, x / 3, y / 3) & 31) == 0) d += 1;
        break;
    case Mat::Bronze:
    // Metal is lit from above: at h = 20 the step runs from 2 on the top row to 2 - 76 / 20 = -1
    // on the last. An art one row high gets no gradient.
    case Mat::Steel: d += h > 1 ? 2 - (4 * y) / h : 0; break;
    case Mat::Cloth:
        if ((x + y) % 4 == 0) d += 1;
        break;
    }
    return lit(c, d);
}

// The drawing target: a w by h grid stored row by row, starting at 0, which means not drawn.
// Writes through its methods are clipped, so painters may run shapes over the edges. The id is
// kept only to seed the grain.
struct Canvas {
    int w, h;
    int32_t id;
    std::vector<uint16_t> px;
    // Negative sizes count as 0 when the buffer is allocated; cast directly to size_t they would
    // ask for an enormous vector. The in() test then fails for each point, so such a canvas
    // accepts drawing calls and stays empty.
    Canvas(int32_t id_, int w_, int h_) : w(w_), h(h_), id(id_), px(size_t(std::max(w_, 0)) * size_t(std::max(h_, 0)), 0) {}
    bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    void set(int x, int y, Rgb c) {
        if (in(x, y)) px[size_t(y) * size_t(w) + size_t(x)] = pack(c);
    }
    void setRaw(int x, int y, uint16_t c) {
        if (in(x, y)) px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    // Outside the canvas this gives 0, the same as an undrawn pixel, so a caller that must tell
    // the two apart has to test in() first.
    uint16_t at(int x, int y) const { return in(x, y) ? px[size_t(y) * size_t(w) + size_t(x)] : 0; }
    // A colour with the art's grain, so that two arts of one colour still differ.
    void dot(int x, int y, Rgb c) { set(x, y, lit(c, grain(id, x, y))); }
};

// The rectangle is half open, x1 and y1 being the first column and row not painted, as in the
// other rectangle helpers here. The limits are cut to the canvas first. The surface gets the whole
// canvas size and not the rectangle's, so edge shading and metal gradients follow the art as a
// whole.
void fill(Canvas& c, Mat m, int x0, int y0, int x1, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, c.h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, c.w); ++x) c.set(x, y, surface(m, c.id, x, y, c.w, c.h));
}

// A raised (or, with `sunk`, pressed-in) bevel of `width` rows inside the rectangle.
void bevel(Canvas& c, int x0, int y0, int x1, int y1, int width, bool sunk, int strength = 5) {
    // Each pass shades one ring, further in and one step weaker than the last: with strength 5 and
    // width 2 the outer ring changes by 5 and the next by 4. Shading is relative to what is
    // already there, so the surface must be painted before this is called, and calling it twice
    // doubles the effect.
    for (int i = 0; i < width; ++i)
        for (int y = y0 + i; y < y1 - i; ++y)
            for (int x = x0 + i; x < x1 - i; ++x) {
                const bool edge = x == x0 + i || y == y0 + i || x == x1 - 1 - i || y == y1 - 1 - i;
                if (!edge) continue;
                // The top right and bottom left corners lie on both a light and a dark side; this
                // test gives them to the dark one.
                const bool topLeft = (x == x0 + i || y == y0 + i) && !(x == x1 - 1 - i || y == y1 - 1 - i);
                // The inequality flips the light for a pressed-in bevel: a raised edge is bright
                // at the top left, a sunk one at the bottom right.
                const int d = (topLeft != sunk) ? strength - i : -strength + i;
                c.set(x, y, lit(unpack(c.at(x, y)), d));
            }
}

void outline(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour) {
    // Corners are visited by both loops, which does no harm because dot overwrites with the same
    // value for the same pixel and does not add to it.
    for (int x = x0; x < x1; ++x) c.dot(x, y0, colour), c.dot(x, y1 - 1, colour);
    for (int y = y0; y < y1; ++y) c.dot(x0, y, colour), c.dot(x1 - 1, y, colour);
}

// A band of polished metal `width` rows wide along the inside of the rectangle.
void metalBand(Canvas& c, int x0, int y0, int x1, int y1, int width, Rgb metal) {
    for (int i = 0; i < width; ++i) {
        // Runs from 3 on the outer ring to -3 on the inner one. A band one ring wide skips the
        // formula, which would divide by zero.
        const int d = width > 1 ? 3 - (6 * i) / (width - 1) : 0;
        const int mid = width / 2;
        // The middle ring gets a strong highlight in place of the gradient. For width 4 the rings
        // are lit by 1, 0, 4 and -1, since d / 2 rounds towards zero and ring 2 is the middle.
        const Rgb shade = lit(metal, i == mid ? 4 : d / 2);
        // The bottom and right sides are two steps darker than the top and left, which makes the
        // metal look lit from the upper left like the bevels.
        for (int x = x0 + i; x < x1 - i; ++x) c.dot(x, y0 + i, shade), c.dot(x, y1 - 1 - i, lit(shade, -2));
        for (int y = y0 + i; y < y1 - i; ++y) c.dot(x0 + i, y, shade), c.dot(x1 - 1 - i, y, lit(shade, -2));
    }
}

void disc(Canvas& c, double cx, double cy, double r, Rgb colour, bool shaded = true) {
    // Scans the bounding square with a spare pixel on each side, since the casts to int cut
    // fractions off, and then tests each pixel's centre against the circle. Clipping is left to
    // the canvas.
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
        for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy > r * r) continue;
            // Shades the disc as a ball lit from the upper left. At radius 10 a pixel 7 left and 7
            // above the centre gets 14 / 10 * 3 = 4.2, rounded to 4 steps brighter; the opposite
            // one gets 4 darker. A zero radius divides by 1 instead.
            const int d = shaded ? int(std::lround(-(dx + dy) / (r > 0 ? r : 1) * 3.0)) : 0;
            c.dot(x, y, lit(colour, d));
        }
}

// The frame of a panel: a dark outline, a raised bevel and, on large panels, a metal band
// and an engraved line inside it. Returns the frame's thickness.
int panelFrame(Canvas& c, int x0, int y0, int x1, int y1, int thickness, Rgb metal) {
    // The surface has to be in place already, because the bevels only lighten and darken it. The
    // amount of detail follows the thickness: 1 or less gives just the outline, 2 to 5 adds a
    // bevel, and from 6 on come the metal band and the inner line.
    const Rgb black{2, 2, 3};
    outline(c, x0, y0, x1, y1, black);
    if (thickness <= 1) return 1;
    if (thickness < 6) {
        bevel(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, std::min(thickness - 1, 2), false);
        return thickness;
    }
    bevel(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 2, false);
    // Two thirds of what is left after five rings, but at least 2. Thickness 12 gives 7 * 2 / 3 =
    // 4: outline on ring 0, bevel on 1 and 2, metal on 3 to 6, a second outline on 7 and the
    // engraved line on 8.
    const int band = std::max(2, (thickness - 5) * 2 / 3);
    metalBand(c, x0 + 3, y0 + 3, x1 - 3, y1 - 3, band, metal);
    outline(c, x0 + 3 + band, y0 + 3 + band, x1 - 3 - band, y1 - 3 - band, black);
    // Sunk and not raised, so the field inside seems to lie below the frame.
    bevel(c, x0 + 4 + band, y0 + 4 + band, x1 - 4 - band, y1 - 4 - band, 1, true, 4);
    return thickness;
}

void panel(Canvas& c, Mat m, int thickness, Rgb metal = baseOf(Mat::Bronze)) {
    // Painted across the whole canvas first, because the frame's bevels shade whatever lies under
    // them.
    fill(c, m, 0, 0, c.w, c.h);
    panelFrame(c, 0, 0, c.w, c.h, thickness, metal);
}

// The square plate a round control sits on (every art is opaque to its edges: the windows
// answer clicks anywhere on it).
void plate(Canvas& c, Mat m) {
    // Paints the full square, corners included, so that a disc drawn on top leaves no pixel at 0.
    // The step of -4 makes the round control stand out from it.
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) c.set(x, y, lit(surface(m, c.id, x, y, c.w, c.h), -4));
    outline(c, 0, 0, c.w, c.h, {2, 2, 3});
    if (c.w > 4 && c.h > 4) bevel(c, 1, 1, c.w - 1, c.h - 1, 1, true, 3);
}

// --- the letters ------------------------------------------------------------------------

struct Glyph {
    char c;
    const char* rows[7];
};
// Holds capitals, digits and a few signs. There is no space and no lower case: such characters
// come out as an empty cell.
const Glyph GLYPHS[] = {
    {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'B', {"11110", "10001", "10001", "11110", "10001", "10001", "11110"}},
    {'C', {"01110", "10001", "10000", "10000", "10000", "10001", "01110"}},
    {'D', {"11110", "10001", "10001", "10001", "10001", "10001", "11110"}},
    {'E', {"11111", "10000", "10000", "11110", "10000", "10000", "11111"}},
    {'F', {"11111", "10000", "10000", "11110", "10000", "10000", "10000"}},
    {'G', {"01110", "10001", "10000", "10111", "10001", "10001", "01111"}},
    {'H', {"10001", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'I', {"01110", "00100", "00100", "00100", "00100", "00100", "01110"}},
    {'J', {"00111", "00010", "00010", "00010", "00010", "10010", "01100"}},
    {'K', {"10001", "10010", "10100", "11000", "10100", "10010", "10001"}},
    {'L', {"10000", "10000", "10000", "10000", "10000", "10000", "11111"}},
    {'M', {"10001", "11011", "10101", "10101", "10001", "10001", "10001"}},
    {'N', {"10001", "10001", "11001", "10101", "10011", "10001", "10001"}},
    {'O', {"01110", "10001", "10001", "10001", "10001", "10001", "01110"}},
    {'P', {"11110", "10001", "10001", "11110", "10000", "10000", "10000"}},
    {'Q', {"01110", "10001", "10001", "10001", "10101", "10010", "01101"}},
    {'R', {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
    {'S', {"01111", "10000", "10000", "01110", "00001", "00001", "11110"}},
    {'T', {"11111", "00100", "00100", "00100", "00100", "00100", "00100"}},
    {'U', {"10001", "10001", "10001", "10001", "10001", "10001", "01110"}},
    {'V', {"10001", "10001", "10001", "10001", "10001", "01010", "00100"}},
    {'W', {"10001", "10001", "10001", "10101", "10101", "10101", "01010"}},
    {'X', {"10001", "10001", "01010", "00100", "01010", "10001", "10001"}},
    {'Y', {"10001", "10001", "01010", "00100", "00100", "00100", "00100"}},
    {'Z', {"11111", "00001", "00010", "00100", "01000", "10000", "11111"}},
    {'0', {"01110", "10001", "10011", "10101", "11001", "10001", "01110"}},
    {'1', {"00100", "01100", "00100", "00100", "00100", "00100", "01110"}},
    {'2', {"01110", "10001", "00001", "00010", "00100", "01000", "11111"}},
    {'3', {"11110", "00001", "00001", "01110", "00001", "00001", "11110"}},
    {'4', {"00010", "00110", "01010", "10010", "11111", "00010", "00010"}},
    {'5', {"11111", "10000", "11110", "00001", "00001", "10001", "01110"}},
    {'6', {"00110", "01000", "10000", "11110", "10001", "10001", "01110"}},
    {'7', {"11111", "00001", "00010", "00100", "01000", "01000", "01000"}},
    {'8', {"01110", "10001", "10001", "01110", "10001", "10001", "01110"}},
    {'9', {"01110", "10001", "10001", "01111", "00001", "00010", "01100"}},
    {'?', {"01110", "10001", "00001", "00010", "00100", "00000", "00100"}},
    {'!', {"00100", "00100", "00100", "00100", "00100", "00000", "00100"}},
    {'-', {"00000", "00000", "00000", "11111", "00000", "00000", "00000"}},
    {'+', {"00000", "00100", "00100", "11111", "00100", "00100", "00000"}},
};

// The narrow letters (4 x 7) for words too wide for the 5 x 7 ones on small buttons.
const Glyph NARROW[] = {
    {'A', {"0110", "1001", "1001", "1111", "1001", "1001", "1001"}},
    {'B', {"1110", "1001", "1001", "1110", "1001", "1001", "1110"}},
    {'C', {"0110", "1001", "1000", "1000", "1000", "1001", "0110"}},
    {'D', {"1110", "1001", "1001", "1001", "1001", "1001", "1110"}},
    {'E', {"1111", "1000", "1000", "1110", "1000", "1000", "1111"}},
    {'F', {"1111", "1000", "1000", "1110", "1000", "1000", "1000"}},
    {'G', {"0110", "1001", "1000", "1011", "1001", "1001", "0111"}},
    {'H', {"1001", "1001", "1001", "1111", "1001", "1001", "1001"}},
    {'I', {"1110", "0100", "0100", "0100", "0100", "0100", "1110"}},
    {'J', {"0011", "0001", "0001", "0001", "0001", "1001", "0110"}},
    {'K', {"1001", "1001", "1010", "1100", "1010", "1001", "1001"}},
    {'L', {"1000", "1000", "1000", "1000", "1000", "1000", "1111"}},
    {'M', {"1001", "1111", "1111", "1001", "1001", "1001", "1001"}},
    {'N', {"1001", "1101", "1101", "1011", "1011", "1001", "1001"}},
    {'O', {"0110", "1001", "1001", "1001", "1001", "1001", "0110"}},
    {'P', {"1110", "1001", "1001", "1110", "1000", "1000", "1000"}},
    {'Q', {"0110", "1001", "1001", "1001", "1011", "1001", "0111"}},
    {'R', {"1110", "1001", "1001", "1110", "1010", "1001", "1001"}},
    {'S', {"0111", "1000", "1000", "0110", "0001", "0001", "1110"}},
    {'T', {"1110", "0100", "0100", "0100", "0100", "0100", "0100"}},
    {'U', {"1001", "1001", "1001", "1001", "1001", "1001", "0110"}},
    {'V', {"1001", "1001", "1001", "1001", "1001", "0110", "0110"}},
    {'W', {"1001", "1001", "1001", "1001", "1111", "1111", "1001"}},
    {'X', {"1001", "1001", "0110", "0110", "0110", "1001", "1001"}},
    {'Y', {"1010", "1010", "1010", "0100", "0100", "0100", "0100"}},
    {'Z', {"1111", "0001", "0010", "0110", "0100", "1000", "1111"}},
    {'0', {"0110", "1001", "1011", "1101", "1001", "1001", "0110"}},
    {'1', {"0100", "1100", "0100", "0100", "0100", "0100", "1110"}},
    {'2', {"0110", "1001", "0001", "0010", "0100", "1000", "1111"}},
    {'3', {"1110", "0001", "0001", "0110", "0001", "0001", "1110"}},
    {'4', {"0010", "0110", "1010", "1010", "1111", "0010", "0010"}},
    {'5', {"1111", "1000", "1110", "0001", "0001", "1001", "0110"}},
    {'6', {"0110", "1000", "1000", "1110", "1001", "1001", "0110"}},
    {'7', {"1111", "0001", "0010", "0010", "0100", "0100", "0100"}},
    {'8', {"0110", "1001", "1001", "0110", "1001", "1001", "0110"}},
    {'9', {"0110", "1001", "1001", "0111", "0001", "0001", "0110"}},
    {'?', {"0110", "1001", "0001", "0010", "0100", "0000", "0100"}},
    {'!', {"0100", "0100", "0100", "0100", "0100", "0000", "0100"}},
    {'-', {"0000", "0000", "0000", "1111", "0000", "0000", "0000"}},
    {'+', {"0000", "0100", "0100", "1110", "0100", "0100", "0000"}},
};

// A linear search, exact in case. Null means the table has no such letter, and the caller has to
// test for it.
const Glyph* glyphOf(char ch, bool narrow) {
    const Glyph* table = narrow ? NARROW : GLYPHS;
    const size_t count = narrow ? std::size(NARROW) : std::size(GLYPHS);
    for (size_t i = 0; i < count; ++i)
        if (table[i].c == ch) return &table[i];
    return nullptr;
}

int textWidth(const std::string& text, int scale, bool narrow) {
    // A letter cell is one column wider than the letter itself, and the gap after the last letter
    // is taken off again. "OK" is 2 * 6 - 1 = 11 wide, 22 when doubled, and 9 in the narrow
    // letters. For the empty text the formula would give a negative width, hence the separate
    // case.
    return text.empty() ? 0 : (int(text.size()) * (narrow ? 5 : 6) - 1) * scale;
}

void drawText(std::vector<uint16_t>& px, int w, int h, int x, int y, const std::string& text, uint16_t colour,
              int scale, bool narrow) {
    // These advances must agree with textWidth, otherwise centred words drift to one side.
    const int advance = narrow ? 5 : 6, cols = narrow ? 4 : 5;
    for (size_t i = 0; i < text.size(); ++i) {
        // The position of a letter comes from its index, so a character without a glyph is skipped
        // but still takes up its cell. That is how the space in "NEW ACCOUNT" appears.
        const Glyph* g = glyphOf(text[i], narrow);
        if (!g) continue;
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < cols; ++gx) {
                if (g->rows[gy][gx] != '1') continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        const int px_ = x + (int(i) * advance + gx) * scale + sx, py = y + gy * scale + sy;
                        // Pixels outside w by h are dropped one by one, so text may hang over an
                        // edge. The check trusts w and h: px must hold at least w * h values. The
                        // colour is written as it is, with no grain.
                        if (px_ >= 0 && py >= 0 && px_ < w && py < h) px[size_t(py) * size_t(w) + size_t(px_)] = colour;
                    }
            }
    }
}

// The look of one art: what it is, its material, its word or symbol.
enum class Kind { Default, Book, Panel, Texture, Button, Arrow, Check, Radio, Field, Track, Thumb, Bar, Gem, Icon, Picture, Title, Scroll, Bag, Tab, Band, Pointer, Map };
enum class State { Normal, Hover, Pressed };
enum class Sym { None, Right, Left, Up, Down, Tick, Cross, Minus, Plus, Question, Gear, Book, Star, Bubble, Heart, Swords, Dove, Door,
                 Grip, Female, Male, Hammer, Scissors, Compass };

// The answer of lookOf for one id: everything a painter needs apart from the size. The word is
// never null by default, so painters may test its first character directly.
struct Look {
    Kind kind = Kind::Default;
    Mat mat = Mat::Stone;
    State state = State::Normal;
    Sym sym = Sym::None;
    const char* word = "";
    bool on = false;
};

struct LookRange {
    // Both ends are included, so a single art has first equal to last.
    int32_t first, last;
    Kind kind;
    Mat mat;
    const char* word;
    Sym sym;
    // A button's three faces in id order (N normal, H lit under the pointer, P pressed); ""
    // for single arts and for ranges whose faces alternate normal and pressed.
    const char* faces;
};

// lookOf takes the first row that contains the id, so where ranges overlap the earlier row decides
// and a narrow range has to stand above a wide one. The order of letters in the last column
// differs from set to set and must follow the ids: in "NPH" the second id is the pressed face, in
// "NHP" the lit one.
const LookRange LOOKS[] = {
    // The screens before the world.
    {3604, 3604, Kind::Texture, Mat::DarkStone, "", Sym::None, ""},
    {5500, 5500, Kind::Picture, Mat::Stone, "", Sym::None, ""},
    {5528, 5528, Kind::Map, Mat::Parchment, "", Sym::None, ""},
    {5536, 5536, Kind::Title, Mat::Stone, "KELVARN ONLINE", Sym::None, ""},
    {1418, 1418, Kind::Title, Mat::Slate, "ACCOUNT", Sym::None, ""},
    {1417, 1417, Kind::Picture, Mat::Stone, "", Sym::None, ""},
    {5516, 5518, Kind::Button, Mat::Slate, "ACCOUNT", Sym::None, "NHP"},
    {5519, 5521, Kind::Button, Mat::Slate, "MY ACCOUNT", Sym::None, "NHP"},
    {5513, 5515, Kind::Button, Mat::Slate, "QUIT", Sym::None, "NHP"},
    {5522, 5524, Kind::Button, Mat::Slate, "NEW ACCOUNT", Sym::None, "NHP"},
    {5525, 5527, Kind::Button, Mat::Slate, "SUPPORT", Sym::None, "NHP"},
    {5510, 5512, Kind::Button, Mat::Slate, "INTRO", Sym::None, "NHP"},
    {5507, 5509, Kind::Button, Mat::Slate, "CREDITS", Sym::None, "NHP"},
    {5540, 5542, Kind::Arrow, Mat::Bronze, "", Sym::Right, "NHP"},
    {5537, 5539, Kind::Arrow, Mat::Bronze, "", Sym::Left, "NHP"},
    {5608, 5610, Kind::Button, Mat::Slate, "AUTO", Sym::None, "NHP"},
    {5533, 5535, Kind::Button, Mat::Slate, "NEW CHARACTER", Sym::None, "NHP"},
    {5530, 5532, Kind::Button, Mat::Slate, "DELETE", Sym::None, "NHP"},
    {1144, 1146, Kind::Button, Mat::Bronze, "CANCEL", Sym::None, "NPH"},
    {1147, 1149, Kind::Button, Mat::Bronze, "OK", Sym::None, "NPH"},
    {1150, 1152, Kind::Button, Mat::Bronze, "CANCEL", Sym::None, "NHP"},
    {1153, 1155, Kind::Button, Mat::Bronze, "OK", Sym::None, "NHP"},
    {2071, 2073, Kind::Button, Mat::Bronze, "NO", Sym::None, "NPH"},
    {2074, 2076, Kind::Button, Mat::Bronze, "YES", Sym::None, "NPH"},
    {1805, 1807, Kind::Icon, Mat::Slate, "", Sym::Female, "NHP"},
    {1808, 1810, Kind::Icon, Mat::Slate, "", Sym::Male, "NHP"},
    {1801, 1801, Kind::Band, Mat::Bronze, "", Sym::None, ""},
    // The professions' pictures (each with its lit face) and the default one.
    {5571, 5572, Kind::Icon, Mat::Slate, "", Sym::Swords, "NH"},
    {5573, 5574, Kind::Icon, Mat::Slate, "", Sym::Star, "NH"},
    {5575, 5576, Kind::Icon, Mat::Slate, "", Sym::Gear, "NH"},
    {5577, 5578, Kind::Icon, Mat::Slate, "", Sym::Hammer, "NH"},
    {5579, 5580, Kind::Icon, Mat::Slate, "", Sym::Scissors, "NH"},
    {5504, 5504, Kind::Icon, Mat::Slate, "", Sym::Question, ""},
    {5506, 5506, Kind::Icon, Mat::Slate, "", Sym::Question, ""},
    {5545, 5545, Kind::Icon, Mat::Slate, "", Sym::Question, ""},
    // The city map's markers.
    {1209, 1209, Kind::Gem, Mat::Bronze, "", Sym::None, ""},
    {1210, 1210, Kind::Gem, Mat::Stone, "", Sym::None, ""},
    {1141, 1143, Kind::Field, Mat::DarkStone, "", Sym::None, ""},
    {1140, 1140, Kind::Panel, Mat::Marble, "", Sym::None, ""},
    {2070, 2070, Kind::Panel, Mat::Marble, "", Sym::None, ""},
    // The paperdoll and its column of buttons.
    {2000, 2001, Kind::Panel, Mat::Marble, "", Sym::None, ""},
    {2002, 2002, Kind::Scroll, Mat::Parchment, "", Sym::None, ""},
    {2030, 2030, Kind::Title, Mat::Marble, "PAPERDOLL", Sym::None, ""},
    {2006, 2008, Kind::Icon, Mat::Bronze, "", Sym::Gear, "NPH"},
    {2009, 2011, Kind::Icon, Mat::Bronze, "", Sym::Door, "NPH"},
    {2012, 2014, Kind::Icon, Mat::Bronze, "", Sym::Book, "NPH"},
    {2015, 2017, Kind::Icon, Mat::Bronze, "", Sym::Star, "NPH"},
    {2018, 2020, Kind::Icon, Mat::Bronze, "", Sym::Bubble, "NPH"},
    {2021, 2023, Kind::Icon, Mat::Bronze, "", Sym::Dove, "NPH"},
    {2024, 2026, Kind::Icon, Mat::Bronze, "", Sym::Swords, "NPH"},
    {2027, 2029, Kind::Icon, Mat::Bronze, "", Sym::Heart, "NPH"},
    {2031, 2033, Kind::Icon, Mat::Bronze, "", Sym::Question, "NPH"},
    // The status window and bars: dark slate, under light words.
    {2050, 2052, Kind::Panel, Mat::Slate, "", Sym::None, ""},
    {2055, 2055, Kind::Panel, Mat::Slate, "", Sym::None, ""},
    {2053, 2053, Kind::Track, Mat::DarkStone, "", Sym::None, ""},
    {40, 40, Kind::Track, Mat::DarkStone, "", Sym::None, ""},
    {41, 41, Kind::Bar, Mat::Steel, "", Sym::None, ""},
    {2054, 2054, Kind::Bar, Mat::Steel, "", Sym::None, ""},
    {2056, 2056, Kind::Bar, Mat::Cloth, "", Sym::None, ""},
    {2057, 2057, Kind::Bar, Mat::Bronze, "", Sym::None, ""},
    // Containers, the trade box and the shop.
    {9, 9, Kind::Panel, Mat::Leather, "", Sym::None, ""},
    {60, 66, Kind::Panel, Mat::Wood, "", Sym::None, ""},
    {2330, 2330, Kind::Panel, Mat::Wood, "", Sym::None, ""},
    {2350, 2350, Kind::Panel, Mat::Steel, "", Sym::None, ""},
    {80, 80, Kind::Bag, Mat::Leather, "", Sym::None, ""},
    {69, 69, Kind::Gem, Mat::Stone, "", Sym::None, ""},
    {70, 70, Kind::Gem, Mat::Cloth, "", Sym::None, ""},
    {2331, 2331, Kind::Check, Mat::DarkStone, "", Sym::Tick, ""},
    {2160, 2163, Kind::Scroll, Mat::Parchment, "", Sym::None, ""},
    {2150, 2150, Kind::Panel, Mat::Wood, "", Sym::None, ""},
    {82, 82, Kind::Field, Mat::DarkStone, "", Sym::None, ""},
    {55, 55, Kind::Arrow, Mat::Bronze, "", Sym::Plus, ""},
    {56, 56, Kind::Arrow, Mat::Bronze, "", Sym::Minus, ""},
    // The controls.
    {250, 250, Kind::Arrow, Mat::Bronze, "", Sym::Up, ""},
    {251, 251, Kind::Arrow, Mat::Bronze, "", Sym::Up, ""},
    {252, 252, Kind::Arrow, Mat::Bronze, "", Sym::Down, ""},
    {253, 253, Kind::Arrow, Mat::Bronze, "", Sym::Down, ""},
    {254, 254, Kind::Thumb, Mat::Bronze, "", Sym::None, ""},
    {255, 257, Kind::Track, Mat::DarkStone, "", Sym::None, ""},
    {2435, 2435, Kind::Arrow, Mat::Bronze, "", Sym::Up, ""},
    {2436, 2436, Kind::Arrow, Mat::Bronze, "", Sym::Down, ""},
    {2437, 2438, Kind::Arrow, Mat::Bronze, "", Sym::Down, ""},
    {5009, 5009, Kind::Arrow, Mat::Bronze, "", Sym::Down, ""},
    {2151, 2151, Kind::Check, Mat::DarkStone, "", Sym::None, ""},
    {2152, 2152, Kind::Check, Mat::Slate, "", Sym::None, ""},
    {2153, 2153, Kind::Check, Mat::DarkStone, "", Sym::Tick, ""},
    {2154, 2154, Kind::Check, Mat::Slate, "", Sym::Tick, ""},
    {210, 210, Kind::Check, Mat::DarkStone, "", Sym::None, ""},
    {211, 211, Kind::Check, Mat::DarkStone, "", Sym::Tick, ""},
    {208, 208, Kind::Radio, Mat::DarkStone, "", Sym::None, ""},
    {209, 209, Kind::Radio, Mat::DarkStone, "", Sym::Tick, ""},
    {2360, 2362, Kind::Gem, Mat::Bronze, "", Sym::None, ""},
    {2363, 2365, Kind::Button, Mat::Slate, "ZONE", Sym::None, "NPH"},
    {2366, 2368, Kind::Button, Mat::Slate, "FULL", Sym::None, "NPH"},
    {2369, 2371, Kind::Button, Mat::Slate, "PING", Sym::None, "NPH"},
    {2440, 2446, Kind::Field, Mat::DarkStone, "", Sym::None, ""},
    {213, 215, Kind::Track, Mat::DarkStone, "", Sym::None, ""},
    {216, 216, Kind::Thumb, Mat::Bronze, "", Sym::None, ""},
    // The options window's tabs: each tab's art in front (N) and behind the others (P).
    {217, 218, Kind::Tab, Mat::Parchment, "SOUND", Sym::None, "NP"},
    {219, 220, Kind::Tab, Mat::Parchment, "CHAT", Sym::None, "NP"},
    {221, 222, Kind::Tab, Mat::Parchment, "DISPLAY", Sym::None, "NP"},
    {223, 224, Kind::Tab, Mat::Parchment, "WINDOWS", Sym::None, "NP"},
    {225, 232, Kind::Tab, Mat::Parchment, "MORE", Sym::None, "NP"},
    {234, 235, Kind::Tab, Mat::Parchment, "FILTERS", Sym::None, "NP"},
    {236, 237, Kind::Tab, Mat::Parchment, "MACROS", Sym::None, "NP"},
    {233, 233, Kind::Tab, Mat::Parchment, "", Sym::None, ""},
    // The options window's command buttons and its pages' buttons.
    {238, 240, Kind::Button, Mat::Bronze, "APPLY", Sym::None, "HNP"},
    {241, 243, Kind::Button, Mat::Bronze, "CLOSE", Sym::None, "PHN"},
    {244, 246, Kind::Button, Mat::Bronze, "DEFAULTS", Sym::None, "PHN"},
    {247, 249, Kind::Button, Mat::Bronze, "OKAY", Sym::None, "HPN"},
    {2450, 2452, Kind::Button, Mat::Bronze, "OK", Sym::None, "NPH"},
    {2453, 2455, Kind::Button, Mat::Bronze, "CANCEL", Sym::None, "HPN"},
    {2460, 2462, Kind::Button, Mat::Bronze, "NEW", Sym::None, "NPH"},
    {2463, 2465, Kind::Button, Mat::Bronze, "DELETE", Sym::None, "NPH"},
    {2466, 2468, Kind::Button, Mat::Bronze, "PREV", Sym::None, "NPH"},
    {2469, 2471, Kind::Button, Mat::Bronze, "NEXT", Sym::None, "NPH"},
    {2472, 2474, Kind::Button, Mat::Bronze, "SET", Sym::None, "NPH"},
    // Arrow buttons that no window of the client uses, for the demo shard's own gumps: on
    // (normal, pressed) and back.
    {2456, 2457, Kind::Button, Mat::Bronze, "", Sym::Right, "NP"},
    {2458, 2459, Kind::Button, Mat::Bronze, "", Sym::Left, "NP"},
    {202, 203, Kind::Panel, Mat::Wood, "", Sym::None, ""},
    {2117, 2118, Kind::Thumb, Mat::Bronze, "", Sym::None, ""},
    {2141, 2142, Kind::Button, Mat::Bronze, "OK", Sym::None, "NPH"},
    {2140, 2140, Kind::Panel, Mat::Marble, "", Sym::None, ""},
    {2110, 2110, Kind::Panel, Mat::Marble, "", Sym::None, ""},
    // The fighting-style window: its two toggles (off, on, lit), buttons and minimised form.
    {2111, 2111, Kind::Check, Mat::DarkStone, "", Sym::None, ""},
    {2112, 2112, Kind::Check, Mat::DarkStone, "", Sym::Tick, ""},
    {2113, 2113, Kind::Check, Mat::Slate, "", Sym::None, ""},
    {2114, 2114, Kind::Check, Mat::DarkStone, "", Sym::None, ""},
    {2115, 2115, Kind::Check, Mat::DarkStone, "", Sym::Tick, ""},
    {2116, 2116, Kind::Check, Mat::Slate, "", Sym::None, ""},
    {2119, 2121, Kind::Button, Mat::Bronze, "CLOSE", Sym::None, "NPH"},
    {2122, 2124, Kind::Button, Mat::Bronze, "APPLY", Sym::None, "NPH"},
    {2125, 2127, Kind::Button, Mat::Bronze, "DEFAULT", Sym::None, "NPH"},
    {2128, 2130, Kind::Button, Mat::Bronze, "OK", Sym::None, "NPH"},
    {2131, 2131, Kind::Title, Mat::Slate, "FIGHTING", Sym::None, ""},
    {4200, 4200, Kind::Track, Mat::DarkStone, "", Sym::None, ""},
    {4201, 4201, Kind::Bar, Mat::Leather, "", Sym::None, ""},
    {4500, 4507, Kind::Pointer, Mat::Bronze, "", Sym::None, ""},
    {4509, 4510, Kind::Pointer, Mat::Bronze, "", Sym::None, "PH"}, // the profession screen's back arrow 4506
    // The text windows: scroll arrows and thumb, minimise, resize grip, the tips' buttons,
    // headings and minimised forms.
    {31, 31, Kind::Thumb, Mat::Bronze, "", Sym::None, ""},
    {2084, 2084, Kind::Arrow, Mat::Bronze, "", Sym::Up, ""},
    {2085, 2085, Kind::Arrow, Mat::Bronze, "", Sym::Down, ""},
    {2088, 2088, Kind::Thumb, Mat::Bronze, "", Sym::None, ""},
    {2093, 2093, Kind::Arrow, Mat::Bronze, "", Sym::Minus, ""},
    {2094, 2095, Kind::Arrow, Mat::Bronze, "", Sym::Grip, "NH"},
    {2506, 2506, Kind::Title, Mat::Parchment, "TIP OF THE DAY", Sym::None, ""},
    {2514, 2514, Kind::Title, Mat::Parchment, "NOTICE", Sym::None, ""},
    {2507, 2507, Kind::Title, Mat::Parchment, "TIP", Sym::None, ""},
    {2515, 2515, Kind::Title, Mat::Parchment, "NOTICE", Sym::None, ""},
    {2516, 2516, Kind::Title, Mat::Parchment, "PROFILE", Sym::None, ""},
    {2508, 2508, Kind::Arrow, Mat::Bronze, "", Sym::Left, ""},
    {2509, 2509, Kind::Arrow, Mat::Bronze, "", Sym::Right, ""},
    {2510, 2510, Kind::Check, Mat::DarkStone, "", Sym::None, ""},
    {2511, 2511, Kind::Check, Mat::DarkStone, "", Sym::Tick, ""},
    // The board's buttons and the heading of a post being written.
    {2179, 2179, Kind::Title, Mat::Parchment, "NEW POST", Sym::None, ""},
    {2180, 2180, Kind::Button, Mat::Bronze, "REPLY", Sym::None, ""},
    {2181, 2181, Kind::Button, Mat::Bronze, "REMOVE", Sym::None, ""},
    {2182, 2182, Kind::Button, Mat::Bronze, "POST", Sym::None, ""},
    // The spellbook: its circles' buttons, the page corners and its minimised form.
    {2225, 2225, Kind::Button, Mat::Bronze, "1", Sym::None, ""},
    {2226, 2226, Kind::Button, Mat::Bronze, "2", Sym::None, ""},
    {2227, 2227, Kind::Button, Mat::Bronze, "3", Sym::None, ""},
    {2228, 2228, Kind::Button, Mat::Bronze, "4", Sym::None, ""},
    {2229, 2229, Kind::Button, Mat::Bronze, "5", Sym::None, ""},
    {2230, 2230, Kind::Button, Mat::Bronze, "6", Sym::None, ""},
    {2231, 2231, Kind::Button, Mat::Bronze, "7", Sym::None, ""},
    {2232, 2232, Kind::Button, Mat::Bronze, "8", Sym::None, ""},
    {2235, 2235, Kind::Arrow, Mat::Bronze, "", Sym::Left, ""},
    {2236, 2236, Kind::Arrow, Mat::Bronze, "", Sym::Right, ""},
    {2234, 2234, Kind::Icon, Mat::Slate, "", Sym::Book, ""},
    // The course map's buttons and pin.
    {5016, 5016, Kind::Button, Mat::Bronze, "PLOT", Sym::None, ""},
    {5017, 5017, Kind::Button, Mat::Bronze, "PLOT", Sym::None, "P"},
    {5018, 5018, Kind::Button, Mat::Bronze, "CLEAR", Sym::None, ""},
    {5020, 5020, Kind::Gem, Mat::Stone, "", Sym::None, ""},
    {5021, 5021, Kind::Icon, Mat::Wood, "", Sym::Compass, ""},
    // The string menu's choices and buttons, and the hue picker's OK.
    {5002, 5002, Kind::Radio, Mat::DarkStone, "", Sym::None, ""},
    {5003, 5003, Kind::Radio, Mat::DarkStone, "", Sym::Tick, ""},
    {5042, 5043, Kind::Button, Mat::Bronze, "OK", Sym::None, "NP"},
    {5200, 5201, Kind::Button, Mat::Bronze, "CANCEL", Sym::None, "NP"},
    {2311, 2313, Kind::Button, Mat::Bronze, "OK", Sym::None, "NPH"},
    // Chat and messenger.
    {2700, 2701, Kind::Band, Mat::Bronze, "", Sym::None, ""},
    {2703, 2703, Kind::Thumb, Mat::Bronze, "", Sym::None, ""},
    {2708, 2709, Kind::Arrow, Mat::Bronze, "", Sym::Cross, ""},
    {2710, 2711, Kind::Arrow, Mat::Bronze, "", Sym::Minus, ""},
    {2714, 2715, Kind::Button, Mat::Bronze, "OK", Sym::None, ""},
    {2642, 2643, Kind::Icon, Mat::Slate, "", Sym::Bubble, ""},
    {4000, 4001, Kind::Bag, Mat::Parchment, "", Sym::None, ""},
    // The messenger's action buttons: normal, lit and pressed.
    {4023, 4025, Kind::Button, Mat::Bronze, "OK", Sym::None, "NHP"},
    {4020, 4022, Kind::Button, Mat::Bronze, "NO", Sym::None, "NHP"},
    {4014, 4016, Kind::Button, Mat::Bronze, "BACK", Sym::None, "NHP"},
    {4029, 4031, Kind::Button, Mat::Bronze, "SEND", Sym::None, "NHP"},
    {4017, 4019, Kind::Button, Mat::Bronze, "DEL", Sym::None, "NHP"},
    {4002, 4004, Kind::Button, Mat::Bronze, "DEL", Sym::None, "NHP"},
    {4005, 4007, Kind::Button, Mat::Bronze, "FWD", Sym::None, "NHP"},
    {4026, 4028, Kind::Button, Mat::Bronze, "EDIT", Sym::None, "NHP"},
    {4011, 4013, Kind::Button, Mat::Bronze, "NEW", Sym::None, "NHP"},
    {4008, 4010, Kind::Button, Mat::Bronze, "BOOK", Sym::None, "NHP"},
    {4002, 4031, Kind::Button, Mat::Bronze, "", Sym::None, ""},
    // Books, boards and readers.
    {510, 510, Kind::Book, Mat::Leather, "", Sym::None, ""},
    {2220, 2220, Kind::Book, Mat::Cloth, "", Sym::None, ""},
    {2170, 2170, Kind::Panel, Mat::Wood, "", Sym::None, ""},
    {2080, 2083, Kind::Scroll, Mat::Parchment, "", Sym::None, ""},
    {2240, 2303, Kind::Icon, Mat::Slate, "", Sym::Star, ""},
    {2320, 2320, Kind::Panel, Mat::Marble, "", Sym::None, ""},
    {2425, 2434, Kind::Scroll, Mat::Parchment, "", Sym::None, ""},
};

// The frame families of nine pieces: their material and that of the frame's metal.
struct FrameLook {
    int32_t base;
    Mat mat;
};
const FrameLook FRAMES[] = {{2600, Mat::Marble}, {3000, Mat::Slate}, {3500, Mat::DarkStone}, {3600, Mat::Stone},
                            {5054, Mat::Slate},  {5100, Mat::Parchment}, {5170, Mat::Wood}, {2485, Mat::Parchment},
                            {2490, Mat::Parchment}};

Look lookOf(int32_t id, int w, int h) {
    Look l;
    // The table is searched from the top and the first hit returns at once, so the guesses by
    // shape below apply only to ids that no row contains.
    for (const LookRange& r : LOOKS) {
        if (id < r.first || id > r.last) continue;
        l.kind = r.kind;
        l.mat = r.mat;
        l.word = r.word;
        l.sym = r.sym;
        const int at = id - r.first;
        if (*r.faces) {
            // The letters repeat over a range longer than the string. For 225 to 232 with "NP", id
            // 230 is at offset 5, and 5 % 2 = 1 picks 'P'. The test for an empty string above also
            // keeps this from dividing by zero.
            const char face = r.faces[size_t(at) % std::strlen(r.faces)];
            l.state = face == 'H' ? State::Hover : face == 'P' ? State::Pressed : State::Normal;
        } else if (r.last > r.first && (r.kind == Kind::Button || r.kind == Kind::Arrow || r.kind == Kind::Thumb)) {
            // Ranges without letters alternate, the first id normal and the second pressed: 2437
            // is normal and 2438 pressed. Other kinds of range, such as tracks or fields, keep the
            // normal state.
            l.state = at % 2 ? State::Pressed : State::Normal;
        }
        return l;
    }
    // Anything else by its shape: a panel, a strip, a button or a stud.
    if (w <= 6 || h <= 6) l.kind = Kind::Band, l.mat = Mat::Bronze;
    else if (w * h >= 8000 || (w >= 60 && h >= 60)) l.kind = Kind::Panel, l.mat = id % 3 == 0 ? Mat::Marble : id % 3 == 1 ? Mat::Stone : Mat::Parchment;
    else if (w >= 2 * h) l.kind = Kind::Button, l.mat = Mat::Bronze;
    else l.kind = Kind::Gem, l.mat = Mat::Bronze;
    return l;
}

Rgb gold() { return {30, 25, 12}; }

// A symbol in the box (x0, y0)-(x1, y1).
void symbol(Canvas& c, Sym s, int x0, int y0, int x1, int y1, Rgb colour) {
    // Shapes are placed as fractions of the box, or of r, half its shorter side, so they scale
    // with it. r is at least 1 because the arrows divide by it. Several symbols bring fixed
    // colours of their own and use the given colour only in part or not at all.
    const int w = x1 - x0, h = y1 - y0;
    const double cx = x0 + w / 2.0, cy = y0 + h / 2.0;
    const int r = std::max(1, std::min(w, h) / 2);
    auto line = [&](double ax, double ay, double bx, double by, double thick) {
        // A line is a row of overlapping discs about half a pixel apart. From x = 2 to x = 8 the
        // span is 6, which gives 13 steps and 14 discs. The added 1 keeps a line of no length from
        // dividing by zero. The discs are drawn flat, as shading would turn the line into a string
        // of beads.
        const int steps = int(std::max(std::fabs(bx - ax), std::fabs(by - ay)) * 2) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            disc(c, ax + (bx - ax) * t, ay + (by - ay) * t, thick, colour, false);
        }
    };
    switch (s) {
    case Sym::None: break;
    case Sym::Right:
    case Sym::Left:
    case Sym::Up:
    case Sym::Down:
        // One test draws the four directions. Each pixel is turned into arrow coordinates in units
        // of r, where u grows towards the tip, and the triangle narrows from u = -0.7 to a point
        // at 0.8.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                double u = (x + 0.5 - cx) / r, v = (y + 0.5 - cy) / r; // u along the arrow, v across
                if (s == Sym::Left) u = -u;
                // For the vertical arrows the axes trade places. Rows grow downwards, so u already
                // points down after the swap and only Up needs the sign turned.
                if (s == Sym::Up || s == Sym::Down) std::swap(u, v), u = s == Sym::Up ? -u : u;
                if (u > -0.7 && u < 0.8 && std::fabs(v) < (0.8 - u) * 0.75) c.dot(x, y, lit(colour, v < 0 ? 2 : -1));
            }
        break;
    case Sym::Tick:
        // The short stroke goes down to the foot at 40% of the width and the long one rises from
        // the same point. The minimum radius matters on small boxes: no point is farther than
        // about 0.71 from a pixel centre, so a radius of 0.8 marks a pixel at each step.
        line(x0 + w * 0.15, y0 + h * 0.55, x0 + w * 0.4, y0 + h * 0.8, std::max(0.8, r / 5.0));
        line(x0 + w * 0.4, y0 + h * 0.8, x0 + w * 0.85, y0 + h * 0.2, std::max(0.8, r / 5.0));
        break;
    case Sym::Cross:
        line(x0 + w * 0.2, y0 + h * 0.2, x0 + w * 0.8, y0 + h * 0.8, std::max(0.7, r / 6.0));
        line(x0 + w * 0.8, y0 + h * 0.2, x0 + w * 0.2, y0 + h * 0.8, std::max(0.7, r / 6.0));
        break;
    case Sym::Minus: line(x0 + w * 0.2, cy, x0 + w * 0.8, cy, std::max(0.7, r / 6.0)); break;
    case Sym::Plus:
        line(x0 + w * 0.2, cy, x0 + w * 0.8, cy, std::max(0.7, r / 6.0));
        line(cx, y0 + h * 0.2, cx, y0 + h * 0.8, std::max(0.7, r / 6.0));
        break;
    case Sym::Question: {
        std::vector<uint16_t>& px = c.px;
        // Uses the 5 x 7 letter, enlarged once per 7 pixels of r. At r = 14 the scale is 2, and a
        // letter of 10 x 14 starts 5 left of and 7 above the centre.
        const int scale = std::max(1, r / 7);
        drawLookText(px, c.w, c.h, int(cx) - 5 * scale / 2, int(cy) - 7 * scale / 2, "?", pack(colour), scale);
        break;
    }
    case Sym::Gear:
        disc(c, cx, cy, r * 0.75, colour);
        // Eight teeth, 45 degrees apart, centred just outside the body's edge so that each
        // overlaps it.
        for (int i = 0; i < 8; ++i) {
            const double a = i * 3.14159 / 4;
            disc(c, cx + std::cos(a) * r * 0.8, cy + std::sin(a) * r * 0.8, r * 0.2, colour, false);
        }
        // Comes last, as it has to cover the middle of the body to look like the hole of the axle.
        disc(c, cx, cy, r * 0.3, {6, 4, 2}, false);
        break;
    case Sym::Book:
        for (int y = int(y0 + h * 0.2); y < int(y0 + h * 0.85); ++y)
            for (int x = int(x0 + w * 0.15); x < int(x0 + w * 0.85); ++x)
                c.dot(x, y, std::abs(x - int(cx)) < 1 ? Rgb{8, 4, 2} : lit(Rgb{28, 26, 20}, x < cx ? 0 : -2));
        break;
    case Sym::Star:
        for (int i = 0; i < 5; ++i) {
            // Starts at minus a quarter turn, which points up because rows grow downwards, and
            // moves on by 72 degrees, so the star stands on two points.
            const double a = -3.14159 / 2 + i * 2 * 3.14159 / 5;
            line(cx, cy, cx + std::cos(a) * r * 0.85, cy + std::sin(a) * r * 0.85, std::max(0.8, r / 5.0));
        }
        break;
    case Sym::Bubble:
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // The body is an ellipse 0.8 of the box wide and 0.6 high, raised a little to
                // leave room for the tail at the lower left. Only the tail takes the given colour.
                const double dx = (x + 0.5 - cx) / (w * 0.4), dy = (y + 0.5 - (cy - h * 0.08)) / (h * 0.3);
                if (dx * dx + dy * dy <= 1) c.dot(x, y, Rgb{29, 29, 28});
            }
        line(cx - w * 0.1, cy + h * 0.15, cx - w * 0.25, cy + h * 0.38, 0.8);
        break;
    case Sym::Heart:
        disc(c, cx - r * 0.35, cy - r * 0.2, r * 0.4, {28, 4, 4});
        disc(c, cx + r * 0.35, cy - r * 0.2, r * 0.4, {28, 4, 4});
        for (int y = int(cy - r * 0.2); y < int(cy + r * 0.8); ++y)
            for (int x = x0; x < x1; ++x)
                if (std::fabs(x + 0.5 - cx) < (cy + r * 0.8 - y) * 0.8) c.dot(x, y, Rgb{26, 3, 3});
        break;
    case Sym::Swords:
        line(x0 + w * 0.2, y0 + h * 0.2, x0 + w * 0.8, y0 + h * 0.8, 0.7);
        line(x0 + w * 0.8, y0 + h * 0.2, x0 + w * 0.2, y0 + h * 0.8, 0.7);
        // The two short strokes cross the lower ends of the blades as guards.
        line(x0 + w * 0.55, y0 + h * 0.75, x0 + w * 0.75, y0 + h * 0.55, 0.6);
        line(x0 + w * 0.45, y0 + h * 0.75, x0 + w * 0.25, y0 + h * 0.55, 0.6);
        break;
    case Sym::Dove:
        disc(c, cx, cy + r * 0.1, r * 0.45, {29, 29, 29});
        line(cx - r * 0.7, cy - r * 0.4, cx, cy, 0.8);
        line(cx + r * 0.7, cy - r * 0.4, cx, cy, 0.8);
        break;
    case Sym::Grip: // three ridges across the handle
        for (int i = 0; i < 3; ++i) {
            const double y = y0 + h * (0.3 + 0.2 * i);
            line(x0 + w * 0.2, y, x0 + w * 0.8, y, 0.6);
        }
        break;
    case Sym::Female:
    case Sym::Male: {
        // The ring moves to make room for what is attached to it: down and left for the arrow of
        // Male, up for the stem of Female.
        const double rr = r * 0.42, ox = s == Sym::Male ? cx - r * 0.15 : cx, oy = s == Sym::Male ? cy + r * 0.15 : cy - r * 0.25;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double d = std::hypot(x + 0.5 - ox, y + 0.5 - oy);
                // Keeps the pixels within 0.8 of the circle, a ring about 1.6 pixels thick
                // whatever its radius.
                if (d <= rr + 0.8 && d >= rr - 0.8) c.dot(x, y, colour);
            }
        if (s == Sym::Female) {
            line(ox, oy + rr, ox, oy + rr + r * 0.55, 0.6);
            line(ox - r * 0.25, oy + rr + r * 0.3, ox + r * 0.25, oy + rr + r * 0.3, 0.6);
        } else {
            // 0.7 is close to the sine and cosine of 45 degrees, so the shaft starts on the ring
            // itself. The two strokes after it run back from the tip, left and down, to form the
            // head.
            const double ax = ox + rr * 0.7, ay = oy - rr * 0.7, tx = ox + r * 0.8, ty = oy - r * 0.8;
            line(ax, ay, tx, ty, 0.6);
            line(tx - r * 0.35, ty, tx, ty, 0.6);
            line(tx, ty, tx, ty + r * 0.35, 0.6);
        }
        break;
    }
    case Sym::Hammer:
        line(x0 + w * 0.3, y0 + h * 0.8, x0 + w * 0.62, y0 + h * 0.38, std::max(0.7, r / 8.0));
        // The head is painted after the handle and covers its upper end.
        for (int y = int(y0 + h * 0.15); y < int(y0 + h * 0.4); ++y)
            for (int x = int(x0 + w * 0.45); x < int(x0 + w * 0.85); ++x) c.dot(x, y, colour);
        break;
    case Sym::Scissors:
        line(x0 + w * 0.25, y0 + h * 0.15, x0 + w * 0.65, y0 + h * 0.65, 0.7);
        line(x0 + w * 0.75, y0 + h * 0.15, x0 + w * 0.35, y0 + h * 0.65, 0.7);
        // The blades cross, so each one ends near the handle ring on the side opposite to where it
        // started.
        for (int side = 0; side < 2; ++side) {
            const double ox = x0 + w * (side ? 0.3 : 0.7), oy = y0 + h * 0.78, rr = r * 0.2;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const double d = std::hypot(x + 0.5 - ox, y + 0.5 - oy);
                    if (d <= rr + 0.7 && d >= rr - 0.7) c.dot(x, y, colour);
                }
        }
        break;
    case Sym::Compass: // a rose of four points, the north one dark
        for (int k = 1; k <= 4; ++k) { // the north point last, over the others
            const int i = k % 4;
            const double a = i * 3.14159 / 2, ux = std::sin(a), uy = -std::cos(a);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                    // Splits the pixel's offset into a part along the point's direction and a part
                    // beside it. Each point is widest at the centre, 0.3 r to either side, and
                    // narrows outwards; the extra 0.5 keeps the tip from vanishing between pixels.
                    const double along = dx * ux + dy * uy, across = std::fabs(-dx * uy + dy * ux);
                    if (along >= 0 && along <= r && across <= (r - along) * 0.3 + 0.5)
                        c.dot(x, y, i == 0 ? Rgb{20, 3, 3} : lit(colour, -dx * uy + dy * ux < 0 ? 2 : -3));
                }
        }
        break;
    case Sym::Door:
        for (int y = int(y0 + h * 0.15); y < int(y0 + h * 0.9); ++y)
            for (int x = int(x0 + w * 0.25); x < int(x0 + w * 0.75); ++x) c.dot(x, y, lit(Rgb{14, 8, 3}, (x & 1)));
        disc(c, x0 + w * 0.65, cy, 0.8, gold(), false);
        break;
    }
}

// A word centred in the box, in the largest letters that fit: the 5 x 7 ones doubled, plain,
// or the narrow ones.
void wordOn(Canvas& c, const char* word, int x0, int y0, int x1, int y1, Rgb colour, int dx = 0) {
    // The null test has to come first: the calls below build a std::string from the pointer, which
    // must not be null.
    if (!word || !*word) return;
    int scale = 1;
    bool narrow = false;
    // "CANCEL" is 71 - 1 = 70 wide doubled, 35 plain and 29 narrow. A box 60 wide therefore takes
    // the plain letters, one 30 wide the narrow ones, and in one 28 wide nothing is drawn.
    // Doubling also needs 20 rows of height.
    if ((x1 - x0) >= textWidth(word, 2, false) + 6 && (y1 - y0) >= 20) scale = 2;
    else if (textWidth(word, 1, false) > x1 - x0) narrow = true;
    const int tw = textWidth(word, scale, narrow), th = 7 * scale;
    // A word that does not fit is left out altogether instead of being cut. In height there are
    // two rows of tolerance, so that low boxes still get the single-size letters.
    if (tw > x1 - x0 || th > y1 - y0 + 2) return;
    // dx moves the word down as well as right, which is how a pressed button shifts its label.
    const int tx = x0 + (x1 - x0 - tw) / 2 + dx, ty = y0 + (y1 - y0 - th) / 2 + dx;
    // The dark copy, one pixel down and right, is a shadow and must be drawn before the word,
    // which then covers most of it.
    drawText(c.px, c.w, c.h, tx + 1, ty + 1, word, pack({2, 2, 2}), scale, narrow);
    drawText(c.px, c.w, c.h, tx, ty, word, pack(colour), scale, narrow);
}

void button(Canvas& c, const Look& l) {
    // The state changes three things together: the brightness of the surface, the direction of the
    // bevel and, for Pressed, a shift of the label by one pixel. The same three states are told
    // apart in roundButton, so the two should be changed as a pair.
    const int tone = l.state == State::Hover ? 3 : l.state == State::Pressed ? -3 : 0;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) c.set(x, y, lit(surface(l.mat, c.id, x, y, c.w, c.h), tone));
    outline(c, 0, 0, c.w, c.h, {2, 2, 3});
    // Arts below 16 pixels in either direction get a bevel one ring wide, to leave room for the
    // label.
    const int b = c.h >= 16 && c.w >= 16 ? 2 : 1;
    bevel(c, 1, 1, c.w - 1, c.h - 1, b, l.state == State::Pressed);
    const int push = l.state == State::Pressed ? 1 : 0;
    // Bronze is light enough to need dark letters; the other materials carry gold ones, which
    // brighten in the lit state.
    const Rgb text = l.mat == Mat::Bronze ? Rgb{4, 3, 1} : l.state == State::Hover ? Rgb{31, 29, 18} : gold();
    // A word takes precedence over a symbol, and a look with neither stays a blank button.
    if (l.word && *l.word) wordOn(c, l.word, 1 + b, 1 + b, c.w - 1 - b, c.h - 1 - b, text, push);
    else if (l.sym != Sym::None) {
        // The margin is a fifth of the shorter side, but at least 2: on 60 x 20 it is 4. Both
        // corners of the box move by push, so a pressed symbol shifts without changing size.
        const int m = std::max(2, std::min(c.w, c.h) / 5);
        symbol(c, l.sym, m + push, m + push, c.w - m + push, c.h - m + push, l.mat == Mat::Bronze ? Rgb{5, 3, 1} : gold());
    }
}

// A round button of metal with its symbol.
void roundButton(Canvas& c, const Look& l) {
    const int tone = l.state == State::Hover ? 3 : l.state == State::Pressed ? -3 : 0;
    const double r = std::min(c.w, c.h) / 2.0;
    // Covers the corners that the discs leave free, so it has to come before them.
    plate(c, Mat::DarkStone);
    // Three discs lie on each other: a dark rim, a shaded ring one pixel smaller and a flat face
    // three pixels smaller. The face sits half a pixel to the lower right, which leaves the ring
    // wider on its lit side.
    disc(c, c.w / 2.0, c.h / 2.0, r, {3, 3, 3}, false);
    disc(c, c.w / 2.0, c.h / 2.0, r - 1, lit(baseOf(l.mat), tone + (l.state == State::Pressed ? -2 : 1)));
    disc(c, c.w / 2.0 + 0.5, c.h / 2.0 + 0.5, r - 3, lit(baseOf(l.mat), tone - 1), false);
    const int push = l.state == State::Pressed ? 1 : 0;
    // On a 40 x 40 art r is 20 and the margin 9, so the symbol gets the middle 22 x 22 and stays
    // on the face.
    const int m = int(r * 0.45);
    symbol(c, l.sym, m + push, m + push, c.w - m + push, c.h - m + push, l.state == State::Hover ? Rgb{31, 30, 22} : Rgb{29, 26, 14});
}

void landscape(Canvas& c) {
    // Painted from back to front: sky and ground, far range, near range, castle, moon. Each layer
    // overwrites the one before, so the order of the blocks decides what hides what.
    const int horizon = c.h * 62 / 100;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            Rgb col;
            if (y < horizon) {
                // Sixteen bands of sky that grow lighter towards the horizon. With the horizon at
                // row 160 the top row has t = 0 and colour {4, 6, 14}, and row 159 has t = 15 and
                // {11, 13, 19}.
                const int t = y * 16 / std::max(horizon, 1);
                col = {4 + t / 2, 6 + t / 2, 14 + t / 3};
                // Roughly one pixel in 997 becomes a star, and only in the upper half of the sky.
                if ((hash(c.id, x, y) % 997) == 0 && y < horizon / 2) col = {28, 28, 30}; // stars
            } else {
                const int t = (y - horizon) * 10 / std::max(c.h - horizon, 1);
                col = {3 + t / 3, 7 + t / 2, 3 + t / 4};
            }
            c.set(x, y, lit(col, grain(c.id, x, y) > 1 ? 1 : 0));
        }
    // Two ranges of hills and mountains.
    for (int x = 0; x < c.w; ++x) {
        const double u = x / double(std::max(c.w, 1));
        // The ridge lies between 3% and 29% of the height above the horizon, the sum of a slow and
        // a faster wave. The castle's base repeats this formula further down, so a change here
        // must be made there too.
        const int far = horizon - int(c.h * (0.16 + 0.08 * std::sin(u * 9.0) + 0.05 * std::sin(u * 23.0 + 1.0)));
        const int near = horizon - int(c.h * (0.05 + 0.04 * std::sin(u * 5.0 + 2.0)));
        for (int y = far; y < horizon; ++y) c.set(x, y, lit(Rgb{8, 9, 13}, grain(c.id, x, y) / 2));
        // Runs two rows past the horizon so that the near hills overlap the ground without a
        // straight seam.
        for (int y = near; y < horizon + 2; ++y) c.set(x, y, lit(Rgb{4, 9, 5}, grain(c.id, x, y) / 2));
    }
    // A castle on the far hills.
    const int cx = c.w * 62 / 100, s = std::max(c.h / 120, 1);
    const double cu = cx / double(std::max(c.w, 1));
    // The height of the far ridge in the castle's own column, then 2 * s lower so that the walls
    // sink into the hill instead of floating above it.
    const int base = horizon - int(c.h * (0.16 + 0.08 * std::sin(cu * 9.0) + 0.05 * std::sin(cu * 23.0 + 1.0))) + 2 * s;
    auto block = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) c.set(x, y, lit(Rgb{6, 6, 9}, grain(c.id, x, y) / 2));
    };
    // All measures are multiples of s, one unit per 120 rows of the picture, so the castle grows
    // with the art. The wall comes first, then the two side towers, the keep in the middle and the
    // battlements along the wall's top.
    block(cx - 10 * s, base - 6 * s, cx + 10 * s, base + 2 * s);
    block(cx - 12 * s, base - 14 * s, cx - 7 * s, base);
    block(cx + 7 * s, base - 14 * s, cx + 12 * s, base);
    block(cx - 3 * s, base - 18 * s, cx + 3 * s, base);
    for (int i = -12; i <= 12; i += 3) block(cx + i * s, base - 8 * s, cx + i * s + s, base - 6 * s);
    // Lit windows, one column wide: in the side towers at 10 units above the base, in the keep at
    // 14.
    for (int i : {-9, 9, 0})
        for (int y = 0; y < s + 1; ++y) c.set(cx + i * s, base - (i ? 10 : 14) * s + y, Rgb{30, 26, 12});
    // The moon.
    disc(c, c.w * 0.2, c.h * 0.15, c.h * 0.05, {29, 29, 24}, false);
}

// A map of the land on parchment: a coast with the sea around it, woods, hills and a river.
void landMap(Canvas& c) {
    // Positions are turned into fractions of the width and height, so the same coast, woods and
    // hills appear at any size. The id changes only the grain and the small shifts of the trees.
    const double W = std::max(c.w, 1), H = std::max(c.h, 1);
    auto wave = [](double u, double v, double a, double b, double k) { return std::sin(u * a + v * b + k); };
    // Above 0 is land; the sea lies along the edges, its coast wandering.
    auto heightAt = [&](double x, double y) {
        const double u = x / W, v = y / H;
        const double edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
        const double n = 0.5 * wave(u, v, 7.1, 2.3, 1.3) * std::cos(v * 5.3 + 0.4) + 0.3 * wave(u, v, 13.7, 9.1, 0) +
                         0.2 * wave(u, v, 23.0, -19.0, 2.0);
        // The distance to the nearest border rules and the waves, which stay within 1 either way,
        // only disturb it. On the border the result is at most -0.1, so it is always sea; the zero
        // line lies between 2% and 10% of the way in.
        return edge * 5.0 - 0.3 + n * 0.2;
    };
    auto woods = [&](double x, double y) {
        const double u = x / W, v = y / H;
        // The product of two waves running in different directions is high only in patches, which
        // gives separate woods instead of stripes. The hills use the same method with a higher
        // threshold.
        return wave(u, v, 9.0, 4.0, 0.5) * wave(u, v, -3.0, 11.0, 1.0) > 0.45;
    };
    auto hills = [&](double x, double y) {
        const double u = x / W, v = y / H;
        return wave(u, v, 5.0, -8.0, 2.5) * wave(u, v, 12.0, 3.0, 0.2) > 0.55;
    };
    const Rgb ink{9, 6, 3}, sea{15, 20, 21}, wood{8, 13, 5};
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const double e = heightAt(x, y);
            Rgb col = surface(Mat::Parchment, c.id, x, y, c.w, c.h);
            // Away from the shore, below -0.05, slanting lines of darker pixels mark the water;
            // close to the coast it stays plain.
            if (e < 0) col = ((x + 2 * y) % 7 == 0 && e < -0.05) ? lit(sea, -3) : lit(sea, grain(c.id, x, y) / 2);
            else if (e < 0.02) col = ink; // the coast
            c.set(x, y, col);
        }
    // Woods as small trees, hills as small peaks.
    for (int y = 4; y < c.h - 4; y += 6)
        for (int x = 4 + (y / 6 % 2) * 3; x < c.w - 4; x += 6) {
            const uint32_t j = hash(c.id, x, y);
            const int tx = x + int(j % 3) - 1, ty = y + int((j >> 4) % 3) - 1;
            // Tests the shifted place and not the grid point, so a tree cannot be pushed out of
            // its wood or onto the shore.
            if (!woods(tx, ty) || heightAt(tx, ty) < 0.06) continue;
            disc(c, tx + 0.5, ty + 0.5, 1.7, wood, false);
            c.dot(tx, ty + 2, ink);
        }
    for (int y = 6; y < c.h - 6; y += 9)
        for (int x = 6 + (y / 9 % 2) * 5; x < c.w - 6; x += 11) {
            if (!hills(x, y) || heightAt(x, y) < 0.08) continue;
            // Draws an inverted V seven pixels wide: the middle is 3 rows above y and the ends are
            // on y.
            for (int i = -3; i <= 3; ++i) c.dot(x + i, y - (3 - std::abs(i)), ink);
        }
    // A river from the hills down to the sea.
    double rx = W * 0.55;
    // Goes down row by row from a fifth of the height, carrying the horizontal position along and
    // moving it by less than a pixel each time, so the river stays unbroken. It stops at the first
    // point of sea.
    for (int y = int(H * 0.2); y < c.h; ++y) {
        rx += std::sin(y * 0.07) * 0.9;
        if (heightAt(rx, y) < 0) break;
        c.dot(int(rx), y, {8, 12, 18});
        c.dot(int(rx) + 1, y, {10, 14, 20});
    }
}

void bag(Canvas& c, const Look& l) {
    const double cx = c.w / 2.0;
    plate(c, Mat::Slate);
    if (l.mat == Mat::Parchment) {
        // A letter: an envelope with its flap (and a seal for the second).
        for (int y = c.h / 6; y < c.h * 5 / 6; ++y)
            for (int x = 2; x < c.w - 2; ++x) c.set(x, y, surface(Mat::Parchment, c.id, x, y, c.w, c.h));
        outline(c, 2, c.h / 6, c.w - 2, c.h * 5 / 6, {10, 8, 5});
        for (int x = 2; x < c.w - 2; ++x) {
            // The line of the flap drops from the envelope's top edge at the sides to 35% of the
            // height lower in the middle, in a straight V.
            const int y = c.h / 6 + int(std::fabs(x - cx) < cx ? (cx - std::fabs(x - cx)) * (c.h * 0.35) / cx : 0);
            c.dot(x, y, {10, 8, 5});
        }
        if (c.id % 2 == 0) disc(c, cx, c.h / 2.0, c.h / 8.0, {26, 4, 4});
        return;
    }
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            // The sack is an ellipse centred at 58% of the height with a half height of 42%, so it
            // reaches the lower edge. Its upper end, at 16%, lies inside the neck drawn below,
            // which spans 8% to 22%.
            const double dx = (x + 0.5 - cx) / (c.w * 0.45), dy = (y + 0.5 - c.h * 0.58) / (c.h * 0.42);
            // The left side comes out up to 3 steps lighter and the right side as much darker.
            if (dx * dx + dy * dy <= 1) c.set(x, y, lit(surface(l.mat, c.id, x, y, c.w, c.h), int(-dx * 3)));
        }
    for (int x = int(cx - c.w * 0.15); x < int(cx + c.w * 0.15); ++x)
        for (int y = int(c.h * 0.08); y < int(c.h * 0.22); ++y) c.set(x, y, lit(baseOf(l.mat), -3));
}

// An arrow of the pointer, pointing to direction `dir` (0 up, clockwise in eighths).
void pointer(Canvas& c, int dir, int tone) {
    const double a = dir * 3.14159 / 4.0;
    // The unit vector of the direction, with y turned because rows grow downwards: dir 0 gives (0,
    // -1), up, and dir 2 gives (1, 0), right.
    const double ux = std::sin(a), uy = -std::cos(a);
    const double cx = c.w / 2.0, cy = c.h / 2.0, r = std::min(c.w, c.h) / 2.0;
    plate(c, Mat::DarkStone);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double along = (dx * ux + dy * uy) / r, across = (-dx * uy + dy * ux) / r;
            // Measured in units of half the shorter side, the arrow runs from -0.9 to its tip at
            // 0.95 and narrows evenly. One half is two steps lighter and the other two darker,
            // which leaves a ridge along the middle.
            if (along > -0.9 && along < 0.95 && std::fabs(across) < (0.95 - along) * 0.55)
                c.set(x, y, lit(Rgb{28, 22, 6}, (across < 0 ? 2 : -2) + tone));
        }
}

} // namespace

// Always measures the 5 x 7 letters, to match drawLookText, which draws no others.
int lookTextWidth(const std::string& text, int scale) { return textWidth(text, scale, false); }

void drawLookText(std::vector<uint16_t>& px, int w, int h, int x, int y, const std::string& text, uint16_t colour,
                  int scale) {
    drawText(px, w, h, x, y, text, colour, scale, false);
}

std::vector<uint16_t> ninePieceLookPixels(int32_t base, int piece, const int sizes[9][2]) {
    // Stone stays for a base that FRAMES does not list, so an unknown family still gets a usable
    // frame.
    Mat mat = Mat::Stone;
    for (const FrameLook& f : FRAMES)
        if (f.base == base) mat = f.mat;
    // The whole frame: the left column's width, the top row's height, the middle's size.
    const int cl = sizes[0][0], ct = sizes[0][1], cr = sizes[2][0], cb = sizes[6][1];
    const int mw = std::max(sizes[1][0], sizes[4][0]), mh = std::max(sizes[3][1], sizes[4][1]);
    const int W = cl + mw + cr, H = ct + mh + cb;
    // The complete frame is painted on each call and one piece is then cut out. Material, bevel
    // and metal band therefore run on from piece to piece, which separate drawings could not
    // promise.
    Canvas whole(base, W, H);
    fill(whole, mat, 0, 0, W, H);
    // The narrowest corner measure sets the thickness, so that the frame keeps within the border
    // pieces on all four sides.
    const int thick = std::min(std::min(cl, ct), std::min(cr, cb));
    panelFrame(whole, 0, 0, W, H, thick, baseOf(Mat::Bronze));
    if (thick >= 14) // studs on the corners
        for (int i = 0; i < 4; ++i) {
            const double x = i % 2 ? W - cr / 2.0 : cl / 2.0, y = i / 2 ? H - cb / 2.0 : ct / 2.0;
            disc(whole, x, y, thick / 4.0, {26, 20, 8});
        }
    // With 20-wide corners and a middle of 100 the frame is 140 wide. Piece 5 is column 2, row 1,
    // and so starts at x = 120, just below the top row.
    const int col = piece % 3, row = piece / 3;
    const int x0 = col == 0 ? 0 : col == 1 ? cl : W - cr;
    const int y0 = row == 0 ? 0 : row == 1 ? ct : H - cb;
    const int pw = sizes[piece][0], ph = sizes[piece][1];
    std::vector<uint16_t> out(size_t(pw) * size_t(ph), 0);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            // A piece larger than its share of the frame repeats the frame's last column or row,
            // as reading past the edge would return 0.
            uint16_t p = whole.at(std::min(x0 + x, W - 1), std::min(y0 + y, H - 1));
            // Each piece keeps a grain of its own.
            if (p && (hash(base + piece, x, y) & 7) == 0) p = pack(lit(unpack(p), 1));
            // Keeps 0 out of the result, so the piece has no undrawn pixels.
            out[size_t(y) * size_t(pw) + size_t(x)] = p ? p : 1;
        }
    return out;
}

std::vector<uint16_t> ornamentLookPixels(int32_t id, int w, int h) {
    // A clasp of the frame's own material (ornaments are base + 11 to base + 18), a shade
    // darker, with a bright rivet.
    Mat mat = Mat::Bronze;
    // There is no break, so a later row wins where families overlap. The ranges of 2485 and 2490
    // share 2501 to 2503, which makes no difference as both are Parchment. An id in none of the
    // ranges stays Bronze.
    for (const FrameLook& f : FRAMES)
        if (id >= f.base + 11 && id <= f.base + 18) mat = f.mat;
    const Rgb body = lit(baseOf(mat), -3);
    // A size of zero or less gives an empty vector: the canvas has no pixels and the drawing below
    // is clipped away.
    Canvas c(id, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c.dot(x, y, body);
    outline(c, 0, 0, w, h, lit(body, -8));
    bevel(c, 1, 1, w - 1, h - 1, 1, false, 3);
    disc(c, w / 2.0, h / 2.0, 1.3, lit(baseOf(mat), 6), false);
    return c.px;
}

std::vector<uint16_t> gumpLookPixels(int32_t id, int w, int h) {
    Canvas c(id, w, h);
    // Returns an empty vector for an art without area, before any painter sees the size; several
    // of them scale by it or divide by one less.
    if (w <= 0 || h <= 0) return c.px;
    const Look l = lookOf(id, w, h);
    switch (l.kind) {
    case Kind::Default:
    case Kind::Panel: {
        // The frame follows the shorter side: 12 from 120 pixels up, 6 from 40 and 3 below that.
        // The value 6 is the smallest at which panelFrame adds its metal band, so little panels
        // stay plain.
        const int thick = std::min(w, h) >= 120 ? 12 : std::min(w, h) >= 40 ? 6 : 3;
        panel(c, l.mat, thick, l.mat == Mat::Wood || l.mat == Mat::Leather ? Rgb{18, 16, 12} : baseOf(Mat::Bronze));
        break;
    }
    case Kind::Texture: fill(c, l.mat, 0, 0, w, h); break;
    case Kind::Book: {
        // Two pages in a cover, the fold between them shaded.
        fill(c, l.mat == Mat::Cloth ? Mat::Leather : l.mat, 0, 0, w, h);
        // Cloth is used as a sign here and not as a surface: it turns the cover dark red, while
        // other materials show as they are.
        if (l.mat == Mat::Cloth)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) c.set(x, y, lit(Rgb{14, 3, 4}, grain(id, x, y)));
        outline(c, 0, 0, w, h, {2, 2, 2});
        bevel(c, 1, 1, w - 1, h - 1, 2, false);
        // The margin of cover around the pages is a twentieth of the shorter side, at least 4: 15
        // on a book of 400 x 300.
        const int m = std::max(4, std::min(w, h) / 20);
        fill(c, Mat::Parchment, m, m, w - m, h - m);
        for (int y = m; y < h - m; ++y)
            for (int x = w / 2 - 6; x < w / 2 + 6; ++x) {
                // Darkest on the middle column with -3, then -2, -2, -1, -1 and 0 going outwards.
                // It reads the parchment back, so the pages must be filled first.
                const int d = -(6 - std::abs(x - w / 2)) / 2;
                c.set(x, y, lit(unpack(c.at(x, y)), d));
            }
        outline(c, m, m, w - m, h - m, {10, 8, 5});
        break;
    }
    case Kind::Button:
        // A symbol without a word goes on a round button unless the art is at least twice as wide
        // as high; a disc there would leave most of the width empty.
        if (w < 2 * h && !*l.word && l.sym != Sym::None) roundButton(c, l);
        else button(c, l);
        break;
    case Kind::Arrow:
        // Arrows need 20 pixels both ways to be round. One of 15 x 21 is drawn as a small
        // rectangular button with the same symbol.
        if (w >= 20 && h >= 20) roundButton(c, l);
        else button(c, l);
        break;
    case Kind::Icon: {
        // A copy, because the look is const. With the word cleared, button goes on to the symbol.
        Look icon = l;
        icon.word = "";
        button(c, icon);
        break;
    }
    case Kind::Check:
    case Kind::Radio: {
        if (l.kind == Kind::Radio) {
            plate(c, l.mat);
            disc(c, w / 2.0, h / 2.0, std::min(w, h) / 2.0, {3, 3, 3}, false);
            disc(c, w / 2.0, h / 2.0, std::min(w, h) / 2.0 - 1, lit(baseOf(l.mat), 2));
            if (l.sym == Sym::Tick) disc(c, w / 2.0, h / 2.0, std::min(w, h) / 5.0, gold());
            // Leaves the switch from inside the if, so the square box below is painted for
            // Kind::Check only.
            break;
        }
        fill(c, l.mat, 0, 0, w, h);
        outline(c, 0, 0, w, h, {2, 2, 3});
        bevel(c, 1, 1, w - 1, h - 1, 2, true);
        // Drawn after the bevel on the ring just inside the dark outline, replacing the bevel's
        // outer ring there.
        if (l.mat == Mat::Slate) outline(c, 1, 1, w - 1, h - 1, gold()); // lit under the pointer
        if (l.sym == Sym::Tick) symbol(c, Sym::Tick, 2, 2, w - 2, h - 2, {8, 28, 8});
        break;
    }
    case Kind::Field:
        fill(c, l.mat, 0, 0, w, h);
        outline(c, 0, 0, w, h, {2, 2, 3});
        // The depth is an eighth of the height held between 1 and 2, so fields of 16 rows or more
        // get two rings and lower ones a single ring.
        bevel(c, 1, 1, w - 1, h - 1, std::min(2, std::max(1, h / 8)), true);
        break;
    case Kind::Track:
        fill(c, l.mat, 0, 0, w, h);
        // Starts on the very edge with no outline around it, unlike the other sunk shapes here.
        bevel(c, 0, 0, w, h, 1, true, 4);
        break;
    case Kind::Thumb: button(c, l); break;
    case Kind::Bar: {
        // The material only names a colour here: Steel gives blue, Cloth green, Leather red and
        // any other yellow. A new bar colour therefore needs a material of its own in this chain.
        const Rgb colour = l.mat == Mat::Steel ? Rgb{8, 14, 28} : l.mat == Mat::Cloth ? Rgb{6, 24, 6}
                           : l.mat == Mat::Leather ? Rgb{26, 5, 4} : Rgb{28, 24, 4};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) c.dot(x, y, lit(colour, h > 2 ? 4 - (8 * y) / (h - 1) : 0));
        break;
    }
    case Kind::Gem: {
        // As with the bars, the material selects a colour: Cloth green, Stone red and the rest
        // amber.
        const Rgb colour = l.mat == Mat::Cloth ? Rgb{6, 26, 8} : l.mat == Mat::Stone ? Rgb{27, 5, 5} : Rgb{24, 18, 6};
        plate(c, Mat::DarkStone);
        disc(c, w / 2.0, h / 2.0, std::min(w, h) / 2.0, {3, 3, 3}, false);
        disc(c, w / 2.0, h / 2.0, std::min(w, h) / 2.0 - 1, colour);
        break;
    }
    case Kind::Picture:
        landscape(c);
        // Only pictures with a side below 200 get a frame; larger ones run to their edges.
        if (std::min(w, h) < 200) panelFrame(c, 0, 0, w, h, 3, baseOf(Mat::Bronze));
        break;
    case Kind::Title: {
        panel(c, l.mat, std::min(w, h) >= 30 ? 6 : 3);
        wordOn(c, l.word, 4, 2, w - 4, h - 2, gold());
        // Where the word fits at three times its size, the inside is filled again to wipe out the
        // smaller word just drawn, and it is set anew. "TIP" is 17 * 3 = 51 wide, so it needs a
        // width of 63 and a height of 30.
        if (w >= lookTextWidth(l.word, 3) + 12 && h >= 30) {
            fill(c, l.mat, 6, 6, w - 6, h - 6);
            const int tw = lookTextWidth(l.word, 3);
            // 21 is the height of the tripled letters, 7 * 3. The shadow comes first, as in
            // wordOn.
            drawLookText(c.px, w, h, (w - tw) / 2 + 1, (h - 21) / 2 + 1, l.word, pack({2, 2, 2}), 3);
            drawLookText(c.px, w, h, (w - tw) / 2, (h - 21) / 2, l.word, pack(gold()), 3);
        }
        break;
    }
    case Kind::Scroll: {
        // Parchment with rolled ends at the top and the bottom.
        fill(c, Mat::Parchment, 0, 0, w, h);
        // A scroll drawn in pieces (2080 its top, 2081 its middle, 2082 its bottom) has its
        // rolls only on its own ends.
        const bool top = id != 2081 && id != 2082, bottom = id != 2080 && id != 2081;
        // A tenth of the height, held between 2 and 12 rows.
        const int roll = std::max(2, std::min(h / 10, 12));
        for (int y = 0; y < roll; ++y)
            for (int x = 0; x < w; ++x) {
                // Falls from 3 to -3 across the roll. The lower roll is written from the bottom
                // edge upwards with the sign turned, so both rolls end up light above and dark
                // below, as if lit from the same side.
                const int d = 3 - (6 * y) / std::max(roll - 1, 1);
                if (top) c.set(x, y, lit(Rgb{22, 18, 11}, d + grain(id, x, y) / 2));
                if (bottom) c.set(x, h - 1 - y, lit(Rgb{22, 18, 11}, -d + grain(id, x, h - 1 - y) / 2));
            }
        // The side lines run the full height of each piece, so they meet when pieces are stacked;
        // the end lines are drawn only where the piece has a roll.
        for (int y = 0; y < h; ++y) c.dot(0, y, {8, 6, 3}), c.dot(w - 1, y, {8, 6, 3});
        for (int x = 0; x < w; ++x) {
            if (top) c.dot(x, 0, {8, 6, 3});
            if (bottom) c.dot(x, h - 1, {8, 6, 3});
        }
        break;
    }
    case Kind::Bag: bag(c, l); break;
    case Kind::Tab: {
        // The tab behind the others is darker; its word names the tab's page.
        const int tone = l.state == State::Pressed ? -4 : 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) c.set(x, y, lit(surface(l.mat, id, x, y, w, h), tone));
        outline(c, 0, 0, w, h, {6, 4, 2});
        bevel(c, 1, 1, w - 1, h - 1, 2, false);
        wordOn(c, l.word, 3, 3, w - 3, h - 3, l.state == State::Pressed ? Rgb{10, 7, 3} : Rgb{6, 3, 1});
        break;
    }
    case Kind::Band:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The gradient runs across the shorter direction, so a lying strip is shaded from
                // top to bottom and an upright one from left to right. A square counts as upright.
                const int across = w > h ? y : x, size = w > h ? h : w;
                c.dot(x, y, lit(baseOf(l.mat), size > 1 ? 3 - (6 * across) / (size - 1) : 0));
            }
        break;
    case Kind::Map:
        landMap(c);
        // Comes after the map because it covers the outermost rings, where heightAt gives sea.
        panelFrame(c, 0, 0, w, h, 6, baseOf(Mat::Bronze));
        break;
    case Kind::Pointer:
        // Ids 4500 to 4507 are the eight directions in turn. The two other pointer ids reuse
        // direction 6, which points left like 4506, and differ from it only in brightness.
        pointer(c, id <= 4507 ? id - 4500 : 6, l.state == State::Hover ? 3 : l.state == State::Pressed ? -4 : 0);
        break;
    }
    return c.px;
}

} // namespace kvtest
