/*
 * Draws synthetic animation figures as grids of palette indices and packs them into the records of
 * an animation file pair. A FigureSpec becomes an AnimFrameSpec through makeFigure or makeOverlay,
 * makeAnimRecord encodes a list of those, and addFrames repeats this for five groups of each
 * action and stores every record under its computed index until write puts out both files. Index 0
 * means an empty pixel throughout: painting, outlining and the splitting into runs all rely on it.
 */
#include "support/datagen/AnimWriter.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "support/datagen/ByteAppend.h"

namespace kvtest {

namespace {

// Packs the count into bits 0-11, y into bits 12-21 and x into bits 22-31. Negative positions keep
// their low ten bits in two's complement, so x and y must lie in -512..511: count 5, x -3, y -10
// gives 0x3FD for x, 0x3F6 for y and 0xFF7F6005 in all.
uint32_t runHeader(int32_t count, int32_t x, int32_t y) {
    return uint32_t(count & 0xFFF) | (uint32_t(y & 0x3FF) << 12) | (uint32_t(x & 0x3FF) << 22);
}

void put16(Bytes& b, uint16_t v) { appendLE16(b, v); }
void put32(Bytes& b, uint32_t v) { appendLE32(b, v); }

// Writes centre and size as four 16-bit values, then the runs, each a header followed by its
// palette indices. Negative centres survive the cast as two's complement.
Bytes frameBytes(const AnimFrameSpec& f) {
    Bytes b;
    put16(b, uint16_t(f.centreX));
    put16(b, uint16_t(f.centreY));
    put16(b, uint16_t(f.width));
    put16(b, uint16_t(f.height));
    auto putRun = [&b](int32_t count, int32_t x, int32_t y, const uint8_t* bytes, size_t n) {
        put32(b, runHeader(count, x, y));
        b.insert(b.end(), bytes, bytes + n);
    };
    // Runs given explicitly win over the pixel grid. Their countOverride changes the header alone,
    // so a test can make a header that disagrees with the bytes after it.
    if (!f.runs.empty()) {
        for (const AnimRunSpec& r : f.runs)
            putRun(r.countOverride >= 0 ? r.countOverride : int32_t(r.bytes.size()), r.x, r.y, r.bytes.data(),
                   r.bytes.size());
    } else {
        // Row r of the grid lies (height - r) rows above the frame's bottom, which lies
        // centreY rows above the anchor.
        for (int32_t row = 0; row < f.height; ++row) {
            // With height 10 and centreY 0 the rows get y -10 to -1, all above the anchor; with
            // centreY -4 the last row gets 9 - 10 + 4 = 3, below it.
            const int32_t y = row - f.height - f.centreY;
            int32_t col = 0;
            // Splits the row into stretches of painted pixels; empty ones are stepped over and
            // cost no bytes. The row 0 0 5 5 0 7 with centreX 3 gives a run of 2 at x -1 and a run
            // of 1 at x 2.
            while (col < f.width) {
                if (f.pixels[size_t(row) * f.width + col] == 0) {
                    ++col;
                    continue;
                }
                int32_t end = col;
                while (end < f.width && f.pixels[size_t(row) * f.width + end] != 0) ++end;
                putRun(end - col, col - f.centreX, y, &f.pixels[size_t(row) * f.width + col], size_t(end - col));
                col = end;
            }
        }
    }
    // Without endMarker the frame simply stops after its last run.
    if (f.endMarker) put32(b, 0x7FFF7FFFu);
    return b;
}

// 3 x 5 digits, one row a byte of three bits.
constexpr uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                                    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

} // namespace

// Lays out the palette, the frame count, a table of one offset per frame, and then the frames'
// bytes. The frames are encoded before the table is written because the offsets depend on their
// sizes.
Bytes makeAnimRecord(const AnimRecordSpec& spec) {
    Bytes b;
    for (uint16_t c : spec.palette) put16(b, c);
    const uint32_t n = uint32_t(spec.frames.size());
    // An override changes the written count alone; the table keeps one entry for each real frame.
    put32(b, spec.countOverride ? *spec.countOverride : n);
    std::vector<Bytes> frames;
    for (const AnimFrameSpec& f : spec.frames) frames.push_back(f.empty ? Bytes{} : frameBytes(f));
    // Offsets count from the frame count field, not from the record's start: with 3 frames the
    // first one lies at 4 + 12 = 16. An empty frame gets offset 0 and adds no bytes.
    uint32_t at = 4 + 4 * n;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t off = spec.frames[i].empty ? 0 : at;
        // The override replaces just the value in the table. `at` still advances by the real size,
        // so the offsets of later frames stay right.
        if (auto it = spec.offsetOverride.find(int32_t(i)); it != spec.offsetOverride.end()) off = it->second;
        put32(b, off);
        at += uint32_t(frames[i].size());
    }
    for (const Bytes& f : frames) b.insert(b.end(), f.begin(), f.end());
    return b;
}

// Counts from the record's start, so it includes the 512 palette bytes that the table's offsets
// leave out: frame 0 of 3 is at 528, where the table says 16. Earlier frames are encoded again to
// learn their sizes, and offset overrides are not considered. `frame` must not exceed the number
// of frames.
size_t animFrameOffset(const AnimRecordSpec& spec, int32_t frame) {
    size_t at = 512 + 4 + 4 * spec.frames.size();
    for (int32_t i = 0; i < frame; ++i)
        if (!spec.frames[size_t(i)].empty) at += frameBytes(spec.frames[size_t(i)]).size();
    return at;
}

namespace AnimPalette {
// The loop gives every index a colour first; the named entries and action colours then overwrite
// theirs, so they must come after it.
void fill(uint16_t p[256]) {
    for (int i = 0; i < 256; ++i) p[i] = rgb555((i * 7) & 31, (i * 3) & 31, (i * 5) & 31);
    p[0] = 0;
    p[OUTLINE] = rgb555(2, 2, 4);
    p[NOSE] = rgb555(31, 20, 16);
    p[DIGIT] = rgb555(31, 31, 31);
    p[GREY] = rgb555(20, 20, 20);
    p[ROBE] = rgb555(16, 4, 20);
    p[HAIR] = rgb555(22, 14, 4);
    p[WOOD] = rgb555(14, 8, 3);
    p[FLAME] = rgb555(31, 24, 2);
    p[STEEL] = rgb555(18, 20, 24);
    p[SHIRT] = rgb555(28, 28, 20);
    p[PANTS] = rgb555(4, 8, 18);
    p[HORSE] = rgb555(18, 11, 5);
    p[SKIN] = rgb555(27, 20, 15);
    p[EYES] = rgb555(3, 3, 8);
    p[BOOTS] = rgb555(8, 5, 2);
    // Action colours: a wheel of bright hues, never grey.
    for (int a = 0; a < 40; ++a) {
        // A green or blue equal to red is shifted, so the three channels are not all alike. Action
        // 0 starts as 8, 8, 31 and becomes 8, 11, 31.
        const int r = 8 + (a * 11) % 24, g = 8 + (a * 5) % 24, bl = 31 - (a * 7) % 20;
        p[BODY_FIRST + a] = rgb555(r, g == r ? (g + 3) & 31 : g, bl == r ? (bl + 5) & 31 : bl);
    }
}
} // namespace AnimPalette

namespace {

using Grid = std::vector<uint8_t>;

// Tests pixel centres, hence the 0.5: a circle of radius 1 around (2, 2) paints the four pixels
// with x and y 1 or 2. Parts outside the grid are cut off; the radii must not be zero.
void fillEllipse(Grid& g, int w, int h, double cx, double cy, double rx, double ry, uint8_t c) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) g[size_t(y) * w + x] = c;
        }
}

// x1 and y1 are exclusive. The rectangle is clipped to the grid, and one with its ends reversed
// paints nothing.
void fillRect(Grid& g, int w, int h, int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) g[size_t(y) * w + x] = c;
}

// A limb from (ax, ay) to (bx, by), `thick` pixels across.
void limb(Grid& g, int w, int h, double ax, double ay, double bx, double by, double thick, uint8_t c) {
    // Two discs per pixel of the longer axis leave no gaps: a span of 10 takes 21 steps. The added
    // 1 keeps the division below valid when both ends coincide.
    const int steps = int(std::max(std::fabs(bx - ax), std::fabs(by - ay))) * 2 + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        fillEllipse(g, w, h, ax + (bx - ax) * t, ay + (by - ay) * t, thick / 2.0, thick / 2.0, c);
    }
}

// Every empty pixel beside a painted one becomes the outline.
void outlineGrid(Grid& g, int w, int h) {
    // Neighbours are read from the untouched grid and the outline goes to a copy, so it stays one
    // pixel thick. Diagonal neighbours do not count, and a shape touching the grid's edge has no
    // outline on that side.
    Grid out = g;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (g[size_t(y) * w + x]) continue;
            for (int d = 0; d < 4; ++d) {
                const int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
                // Existing outline does not count as paint, so outlining a grid twice does not
                // thicken it.
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && g[size_t(ny) * w + nx] && g[size_t(ny) * w + nx] != AnimPalette::OUTLINE) {
                    out[size_t(y) * w + x] = AnimPalette::OUTLINE;
                    break;
                }
            }
        }
    g = out;
}

// The swing of the limbs in a frame: -1 .. 1.
double swingOf(const FigureSpec& s) {
    // A single frame stands still. Four frames with swing 1 give about 0, 1, 0, -1, so the cycle
    // closes when it repeats.
    if (s.frames <= 1) return 0.0;
    const double phase = 2.0 * 3.14159265 * s.frame / s.frames;
    return s.swing * std::sin(phase);
}

// A standing person in a w x h grid (feet on the bottom row), part by part: `part` says what
// each painted pixel is (1 head, 2 body, 3 arms, 4 legs, 5 feet), for the clothes.
void standingPerson(const FigureSpec& s, int w, int h, Grid& g, Grid& part) {
    g.assign(size_t(w) * h, 0);
    part.assign(size_t(w) * h, 0);
    const double k = h / 56.0; // the shape is laid out for a 56-row figure
    const double cx = w / 2.0;
    const int group = s.group % 5;
    // Group 2 is seen from the side and groups 3 and 4 from behind. The negative turn moves the
    // face to the left in groups 1 and 2.
    const bool profile = group == 2, back = group >= 3;
    const double turn = group == 1 || group == 3 ? -1.0 : group == 2 ? -1.5 : 0.0;
    const double sw = swingOf(s);
    auto paint = [&](int which, const std::function<void(Grid&)>& draw) {
        // Each part is drawn on an empty layer and then stamped over the earlier ones, which keeps
        // `g` and `part` in step where parts overlap. The order of the paint calls therefore
        // decides what is in front.
        Grid layer(size_t(w) * h, 0);
        draw(layer);
        for (size_t i = 0; i < layer.size(); ++i)
            if (layer[i]) g[i] = layer[i], part[i] = uint8_t(which);
    };
    // Legs, then arms behind, the body, the arm in front and the head.
    paint(4, [&](Grid& l) {
        if (profile) {
            limb(l, w, h, cx, 32 * k, cx - sw * 5 * k, 52 * k, 4.2 * k, AnimPalette::SKIN);
            limb(l, w, h, cx, 32 * k, cx + sw * 5 * k, 52 * k, 4.2 * k, AnimPalette::SKIN);
        } else {
            // Seen from the front, a stride shows as one foot raised at a time: the left one when
            // the swing is positive, the right one when it is negative, by up to 3 units for a
            // swing of 1.
            const double lift = std::fabs(sw) * 3 * k;
            limb(l, w, h, cx - 3 * k, 32 * k, cx - 3.5 * k, 52 * k - (sw > 0 ? lift : 0), 4.2 * k, AnimPalette::SKIN);
            limb(l, w, h, cx + 3 * k, 32 * k, cx + 3.5 * k, 52 * k - (sw < 0 ? lift : 0), 4.2 * k, AnimPalette::SKIN);
            // The legs part below the knees only: the middle of the figure is solid.
            fillRect(l, w, h, int(cx - 3 * k), int(30 * k), int(cx + 3 * k + 1), int(44 * k), AnimPalette::SKIN);
        }
    });
    paint(5, [&](Grid& l) {
        if (profile) {
            fillRect(l, w, h, int(cx - sw * 5 * k - 3 * k), int(52 * k), int(cx - sw * 5 * k + 2 * k), int(55 * k + 1), AnimPalette::BOOTS);
            fillRect(l, w, h, int(cx + sw * 5 * k - 3 * k), int(52 * k), int(cx + sw * 5 * k + 2 * k), int(55 * k + 1), AnimPalette::BOOTS);
        } else {
            // The same lift as for the legs, so the boots stay at their ends.
            const double lift = std::fabs(sw) * 3 * k;
            fillRect(l, w, h, int(cx - 6 * k), int(52 * k - (sw > 0 ? lift : 0)), int(cx - 1 * k), int(55 * k + 1 - (sw > 0 ? lift : 0)), AnimPalette::BOOTS);
            fillRect(l, w, h, int(cx + 1 * k), int(52 * k - (sw < 0 ? lift : 0)), int(cx + 6 * k), int(55 * k + 1 - (sw < 0 ? lift : 0)), AnimPalette::BOOTS);
        }
    });
    // In profile the arms swing sideways, the near one opposite to the far one; otherwise one hand
    // rises while the other sinks.
    const double armSwing = profile ? sw * 6 * k : sw * 2 * k;
    if (profile)
        paint(3, [&](Grid& l) { limb(l, w, h, cx + 1 * k, 13 * k, cx + 1 * k + armSwing, 29 * k, 3.2 * k, AnimPalette::SKIN); });
    paint(2, [&](Grid& l) {
        const double half = profile ? 3.5 * k : 5.5 * k;
        fillEllipse(l, w, h, cx, 21 * k, half, 10.5 * k, AnimPalette::SKIN);
        fillRect(l, w, h, int(cx - half + 1), int(24 * k), int(cx + half), int(33 * k), AnimPalette::SKIN);
    });
    paint(3, [&](Grid& l) {
        if (profile) {
            limb(l, w, h, cx - 1 * k, 13 * k, cx - 1 * k - armSwing, 29 * k, 3.2 * k, AnimPalette::SKIN);
        } else {
            limb(l, w, h, cx - 7 * k, 13 * k, cx - 8 * k, 29 * k - armSwing, 3.2 * k, AnimPalette::SKIN);
            limb(l, w, h, cx + 7 * k, 13 * k, cx + 8 * k, 29 * k + armSwing, 3.2 * k, AnimPalette::SKIN);
        }
    });
    paint(1, [&](Grid& l) {
        fillRect(l, w, h, int(cx - 1.5 * k), int(8 * k), int(cx + 1.5 * k + 1), int(12 * k), AnimPalette::SKIN);
        // A full head, round at the chin, broad at the crown.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = (x + 0.5 - cx) / (4.2 * k), dy = (y + 0.5 - 5.5 * k) / (4.9 * k);
                // Fourth powers make the upper half squarer. At 0.8 of both radii the sum is 0.82
                // above the middle, inside the head, but 1.28 below it, outside.
                const double q = dy < 0 ? dx * dx * dx * dx + dy * dy * dy * dy : dx * dx + dy * dy;
                if (q <= 1.0) l[size_t(y) * w + x] = AnimPalette::SKIN;
            }
    });
    // The face: two eyes looking the group's way, one in profile with the nose beside it.
    auto put = [&](double x, double y, uint8_t c) {
        // Writes the colour but not `part`, so eyes and nose stay marked as head while differing
        // from SKIN. makeOverlay uses that to keep them free of the robe.
        const int xi = int(x), yi = int(y);
        if (xi >= 0 && yi >= 0 && xi < w && yi < h) g[size_t(yi) * w + xi] = c;
    };
    if (!back) {
        const double fx = cx + turn * 1.5 * k;
        if (profile) {
            put(fx - 1 * k, 5 * k, AnimPalette::EYES);
            // The tip of the nose lies 5.45 units left of the middle, past the head's 4.2, so it
            // normally belongs to no part and clothes skip it.
            put(fx - 3.2 * k, 6.5 * k, AnimPalette::SKIN);
            put(fx - 1 * k, 8 * k, AnimPalette::NOSE);
        } else {
            put(fx - 1.6 * k, 5 * k, AnimPalette::EYES);
            put(fx + 1.4 * k, 5 * k, AnimPalette::EYES);
            put(fx, 8 * k, AnimPalette::NOSE);
        }
    }
    // The outline comes last so that it goes round all parts together; its pixels keep part 0.
    outlineGrid(g, w, h);
}

// The person as `s` asks: standing, or lying in a frame wider than high.
void personGrid(const FigureSpec& s, int w, int h, Grid& g, Grid& part) {
    if (w <= h) return standingPerson(s, w, h, g, part);
    // Lying: the standing person turned a quarter, head to the left.
    const int sw = std::max(h, 8), sh = w;
    Grid sg, sp;
    FigureSpec up = s;
    // A fixed group and a single frame make the lying figure the same in every group and frame.
    up.group = 0;
    up.frames = 1;
    standingPerson(up, sw, sh, sg, sp);
    g.assign(size_t(w) * h, 0);
    part.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Column x shows row x of the standing figure, which puts the head at the left, and
            // the bottom row shows its column 0. For a height under 8 the columns are thinned:
            // height 4 takes columns 6, 4, 2 and 0 of 8, from the top down.
            const int sx = (h - 1 - y) * sw / h, sy = x;
            g[size_t(y) * w + x] = sg[size_t(sy) * sw + sx];
            part[size_t(y) * w + x] = sp[size_t(sy) * sw + sx];
        }
}

} // namespace

// Makes either the jointed person or a plain block figure whose colour, nose and digit tell a test
// which action, group and frame it sees. A person ignores reachBelow.
AnimFrameSpec makeFigure(const FigureSpec& s) {
    if (s.person) {
        AnimFrameSpec f;
        f.width = s.width;
        f.height = s.height;
        f.centreX = int16_t(s.centreX);
        f.centreY = int16_t(s.centreY);
        Grid part;
        personGrid(s, f.width, f.height, f.pixels, part);
        return f;
    }
    AnimFrameSpec f;
    f.width = s.width;
    f.height = s.height + s.reachBelow;
    f.centreX = int16_t(s.centreX);
    // The extra rows go below the anchor and replace the given centreY: height 40 with reachBelow
    // 6 makes 46 rows, of which the last six get y 0 to 5.
    f.centreY = int16_t(s.reachBelow > 0 ? -s.reachBelow : s.centreY);
    f.pixels.assign(size_t(f.width) * f.height, 0);
    auto at = [&f](int32_t x, int32_t y) -> uint8_t& { return f.pixels[size_t(y) * f.width + x]; };
    // Actions 40 apart share a colour.
    const uint8_t body = s.greyBody ? AnimPalette::GREY : uint8_t(AnimPalette::BODY_FIRST + (s.action % 40));
    const int32_t head = std::max(3, f.width / 3);
    for (int32_t y = 0; y < f.height; ++y) {
        // A head on top, then the body; the outline frames both.
        const bool inHead = y < head;
        const int32_t x0 = inHead ? f.width / 2 - head / 2 : 0, x1 = inHead ? x0 + head : f.width;
        for (int32_t x = x0; x < x1; ++x)
            at(x, y) = (x == x0 || x == x1 - 1 || y == 0 || y == f.height - 1 || y == head) ? AnimPalette::OUTLINE : body;
    }
    // The nose: on the head's right edge, lower the further the group turns.
    const int32_t noseY = std::min(head - 1, 1 + (s.group % 5) * std::max(1, head / 5));
    // The nose takes up to two pixels just right of the head. With a head of 10 it sits on row 1,
    // 3, 5, 7 or 9 for groups 0 to 4; small heads cap it at their last row, so groups can look
    // alike.
    for (int32_t x = f.width / 2 + head / 2; x < std::min(f.width, f.width / 2 + head / 2 + 2); ++x)
        at(x, noseY) = AnimPalette::NOSE;
    // The frame's digit in the body's middle.
    const int32_t dx = f.width / 2 - 1, dy = head + 2;
    // Shows the frame number modulo ten, with bit 4 as the left column; whatever passes the
    // frame's edge is cut off.
    for (int32_t r = 0; r < 5 && dy + r < f.height; ++r)
        for (int32_t c = 0; c < 3 && dx + c < f.width; ++c)
            if (kDigits[s.frame % 10][r] & (4 >> c)) at(dx + c, dy + r) = AnimPalette::DIGIT;
    return f;
}

namespace {

// The horse, standing or in its stride, head to the left, in the rectangle.
void horseGrid(const FigureSpec& s, const OverlaySpec& o, int w, int h, Grid& g) {
    // Positions are fractions of the overlay's rectangle, so the horse scales with it and not with
    // the frame.
    const double x0 = o.x0, y0 = o.y0, x1 = o.x1, y1 = o.y1;
    const double bw = x1 - x0, bh = y1 - y0, sw = swingOf(s);
    const uint8_t c = AnimPalette::HORSE;
    fillEllipse(g, w, h, x0 + bw * 0.55, y0 + bh * 0.42, bw * 0.3, bh * 0.2, c); // the body
    limb(g, w, h, x0 + bw * 0.3, y0 + bh * 0.4, x0 + bw * 0.16, y0 + bh * 0.12, bh * 0.16, c); // the neck
    fillEllipse(g, w, h, x0 + bw * 0.11, y0 + bh * 0.13, bw * 0.09, bh * 0.08, c); // the head
    for (int leg = 0; leg < 4; ++leg) {
        const double hip = x0 + bw * (leg < 2 ? 0.34 + leg * 0.06 : 0.7 + (leg - 2) * 0.06);
        // Odd and even legs move in opposite directions, so the two legs of each pair part in a
        // stride.
        const double reach = (leg % 2 ? sw : -sw) * bw * 0.07;
        limb(g, w, h, hip, y0 + bh * 0.5, hip + reach, y1 - 2, bh * 0.1, c);
    }
    limb(g, w, h, x0 + bw * 0.84, y0 + bh * 0.35, x0 + bw * 0.94, y0 + bh * 0.7, bh * 0.08, AnimPalette::HAIR); // tail
    outlineGrid(g, w, h);
}

} // namespace

// The colour selects the shape: a horse for any figure, and for a person a torch, an axe or
// clothes; everything else becomes an outlined box. In back views of a standing person, hair also
// fills the upper head outside the rectangle.
AnimFrameSpec makeOverlay(const FigureSpec& s, const OverlaySpec& o) {
    if (s.person || o.colour == AnimPalette::HORSE) {
        AnimFrameSpec f;
        f.width = s.width;
        f.height = s.height;
        f.centreX = int16_t(s.centreX);
        f.centreY = int16_t(s.centreY);
        f.pixels.assign(size_t(f.width) * f.height, 0);
        Grid& g = f.pixels;
        const int w = f.width, h = f.height;
        if (o.colour == AnimPalette::HORSE) {
            horseGrid(s, o, w, h, g);
            return f;
        }
        if (o.colour == AnimPalette::WOOD || o.colour == AnimPalette::STEEL) {
            // A torch (a stick with its flame) or an axe (a haft with its blade), held upright.
            const int x0 = std::max(0, o.x0), x1 = std::min(w, o.x1), y0 = std::max(0, o.y0), y1 = std::min(h, o.y1);
            const int mid = (x0 + x1) / 2;
            // The haft is two columns wide and leaves the top fifth to the head. For rows 10 to 50
            // it starts at row 18, with the flame centred on row 15 or the blade on rows 10 to 19.
            fillRect(g, w, h, mid - 1, y0 + (y1 - y0) / 5, mid + 1, y1, AnimPalette::WOOD);
            if (o.colour == AnimPalette::WOOD) fillEllipse(g, w, h, mid, y0 + (y1 - y0) / 8.0, 2.2, (y1 - y0) / 7.0, AnimPalette::FLAME);
            else fillRect(g, w, h, x0, y0, x1, y0 + (y1 - y0) / 4, AnimPalette::STEEL);
            outlineGrid(g, w, h);
            return f;
        }
        // Clothes: the person's own pixels inside the rectangle, the face left bare.
        Grid body, part;
        // Drawing the same person again makes the clothes follow the limbs in each group and
        // frame.
        personGrid(s, w, h, body, part);
        const bool lying = w > h;
        for (int y = std::max(0, o.y0); y < std::min(h, o.y1); ++y)
            for (int x = std::max(0, o.x0); x < std::min(w, o.x1); ++x) {
                const size_t i = size_t(y) * w + x;
                const uint8_t p = part[i];
                if (!p || body[i] == AnimPalette::OUTLINE) continue;
                const bool head = p == 1, feet = p == 5;
                if (feet) continue;
                if (o.colour == AnimPalette::HAIR && !head) continue;
                if (o.colour == AnimPalette::HAIR && !lying && s.group % 5 < 3 && y > o.y1 - 1) continue;
                if (o.colour == AnimPalette::ROBE && head && (s.group % 5 < 3) && body[i] != AnimPalette::SKIN) continue;
                // Below the top rows the hood covers only pixels near the head's sides: for a
                // standing head across columns 10 to 19 these are 10, 11, 18 and 19. Back views
                // skip this test and are covered in full.
                if (o.colour == AnimPalette::ROBE && head && s.group % 5 < 3 && y > (lying ? 0 : 2)) {
                    // The hood frames the face.
                    const int ring = lying ? 0 : 1;
                    bool edge = false;
                    for (int d = -ring - 1; d <= ring + 1 && !edge; ++d)
                        edge = (x + d < 0 || x + d >= w || part[size_t(y) * w + (x + d)] != 1);
                    if (!edge) continue;
                }
                if ((o.colour == AnimPalette::SHIRT || o.colour == AnimPalette::PANTS) && head) continue;
                g[i] = o.colour;
            }
        // Back views: the hair covers the head.
        if (o.colour == AnimPalette::HAIR && s.group % 5 >= 3 && !lying)
            for (size_t i = 0; i < g.size(); ++i)
                if (part[i] == 1 && body[i] != AnimPalette::OUTLINE && int(i / w) < 10 * h / 56) g[i] = o.colour;
        outlineGrid(g, w, h);
        return f;
    }
    // The figure is made for its size and centre, including rows added by reachBelow, so the box
    // lines up with the body; its pixels are wiped.
    AnimFrameSpec f = makeFigure(s);
    std::fill(f.pixels.begin(), f.pixels.end(), uint8_t(0));
    // The border follows the clipped rectangle, so a box reaching past the frame still has all
    // four sides.
    const int32_t x0 = std::max(0, o.x0), x1 = std::min(f.width, o.x1);
    const int32_t y0 = std::max(0, o.y0), y1 = std::min(f.height, o.y1);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            f.pixels[size_t(y) * f.width + x] =
                (x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1) ? AnimPalette::OUTLINE : o.colour;
    return f;
}

void AnimFilesWriter::addOverlay(int32_t animation, const std::vector<int32_t>& actions, int32_t frames,
                                 const FigureSpec& shape, const OverlaySpec& overlay) {
    addFrames(animation, actions, frames, shape, [&overlay](const FigureSpec& fs) { return makeOverlay(fs, overlay); });
}

// Bodies below 200 take 110 records each (22 actions of 5 groups), those below 400 take 65 (13
// actions) and the rest 175 (35 actions). Body 201, action 3, group 1 gives 22000 + 65 + 15 + 1 =
// 22081. Nothing checks the action, and one past its body's range lands on the next body's
// records.
int32_t AnimFilesWriter::recordIndex(int32_t body, int32_t action, int32_t group) {
    if (body < 200) return 110 * body + 5 * action + group;
    if (body < 400) return 22000 + 65 * (body - 200) + 5 * action + group;
    return 35000 + 175 * (body - 400) + 5 * action + group;
}

void AnimFilesWriter::addBody(int32_t body, const std::vector<int32_t>& actions, int32_t frames,
                              const FigureSpec& shape) {
    addFrames(body, actions, frames, shape, makeFigure);
}

void AnimFilesWriter::addFrames(int32_t body, const std::vector<int32_t>& actions, int32_t frames, const FigureSpec& shape,
                                const std::function<AnimFrameSpec(const FigureSpec&)>& make) {
    for (int32_t action : actions) {
        for (int32_t g = 0; g < 5; ++g) {
            AnimRecordSpec rec;
            AnimPalette::fill(rec.palette);
            for (int32_t i = 0; i < frames; ++i) {
                // Size, centre and the other settings come from `shape`; its action, group, frame
                // and frame count are overwritten here.
                FigureSpec fs = shape;
                fs.action = action;
                fs.group = g;
                fs.frame = i;
                fs.frames = frames;
                rec.frames.push_back(make(fs));
            }
            m_mul.add(recordIndex(body, action, g), makeAnimRecord(rec));
        }
    }
}

// Stores the bytes as they are, so a test can place a record that makeAnimRecord would not
// produce.
void AnimFilesWriter::addRecord(int32_t index, const Bytes& record) { m_mul.add(index, record); }

bool AnimFilesWriter::write(const std::string& folder) const {
    // `folder` must end in a slash, as the names are simply appended.
    return m_mul.write(folder + "anim.idx", folder + "anim.mul");
}

} // namespace kvtest
