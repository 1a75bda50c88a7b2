#include "support/datagen/CursorArt.h"

#include "support/datagen/WorldArt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace kvtest {

namespace {

enum class Shape { Arrow, Pointer, Crosshair, Hourglass };

struct Layout {
    Shape shape;
    int w, h;
    int direction; // arrows only
};

// What each art shows; `k` is the index within its mode (art - 24659, or art - 24682 in
// peace mode): the eight direction arrows, the default pointer (9 and its larger second art
// 10), the targeting cursor (12) and the busy hourglass (13). The arts no cursor shows are
// plain pointers.
Layout layoutOf(int k) {
    if (k < 8) return {Shape::Arrow, 30, 30, k};
    switch (k) {
    case 10: return {Shape::Pointer, 26, 34, 0};
    case 12: return {Shape::Crosshair, 28, 28, 0};
    case 13: return {Shape::Hourglass, 20, 28, 0};
    default: return {Shape::Pointer, 20, 28, 0};
    }
}

// Even-odd test of a point against a polygon.
bool inPolygon(const double (*pts)[2], int n, double x, double y) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const double xi = pts[i][0], yi = pts[i][1], xj = pts[j][0], yj = pts[j][1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

} // namespace

CursorArt cursorArt(int32_t art) {
    CursorArt c;
    if (art < CURSOR_FIRST_ART || art > CURSOR_LAST_ART) return c;
    const int index = art - CURSOR_FIRST_ART;
    const bool war = index < 23;
    const int k = war ? index : index - 23;
    const Layout l = layoutOf(k);
    c.w = l.w;
    c.h = l.h;
    const int cx = l.w / 2, cy = l.h / 2;
    std::function<bool(int, int)> inside;
    // Darker parts inside the shape (0 none, negative darker): the hourglass's frame and sand.
    std::function<int(int, int)> tone = [](int, int) { return 0; };
    switch (l.shape) {
    case Shape::Arrow: {
        const double a = l.direction * M_PI / 4, ux = std::sin(a), uy = -std::cos(a);
        const double len = 12;
        inside = [=](int x, int y) {
            const double qx = x + 0.5 - cx, qy = y + 0.5 - cy;
            const double t = qx * ux + qy * uy, s = std::fabs(qx * -uy + qy * ux);
            return (t >= 2 && t <= len && s <= (len - t) * 0.85) || (t >= -11 && t < 2 && s <= 2.5);
        };
        c.hotX = int(std::lround(cx + len * ux));
        c.hotY = int(std::lround(cy + len * uy));
        break;
    }
    case Shape::Pointer: {
        // The usual pointer: a head whose left edge runs straight down from the tip, a notch,
        // and a tail down to the right; the tip at (1, 1).
        static const double shape[][2] = {{0, 0}, {0, 16}, {4, 12.5}, {7, 19}, {9.6, 17.9}, {6.6, 11.5}, {11.6, 11.5}};
        const double scale = std::min((l.w - 3) / 12.0, (l.h - 2) / 19.5);
        inside = [=](int x, int y) { return inPolygon(shape, 7, (x - 1) / scale, (y - 1) / scale); };
        c.hotX = 1;
        c.hotY = 1;
        break;
    }
    case Shape::Crosshair:
        inside = [=](int x, int y) {
            const int dx = std::abs(x - cx), dy = std::abs(y - cy);
            const double r = std::hypot(dx, dy);
            return (r >= 8 && r <= 11.5) || ((dx <= 1 || dy <= 1) && r <= 13 && r >= 4) || (dx <= 1 && dy <= 1);
        };
        c.hotX = cx;
        c.hotY = cy;
        break;
    case Shape::Hourglass: {
        // A frame of two bars and two posts around the glass; sand fills the lower bulb.
        inside = [=](int x, int y) {
            const int dx = std::abs(x - cx), dy = std::abs(y - cy);
            if (dy >= 10 && dy <= 12 && dx <= 8) return true; // the bars
            if (dy < 10 && dx >= 6 && dx <= 7) return true;   // the posts
            return dy < 10 && dx <= int(dy * 0.5) + 1;        // the glass
        };
        tone = [=](int x, int y) {
            const int dx = std::abs(x - cx), dy = std::abs(y - cy);
            if (dy >= 10 || dx >= 6) return -10;        // the frame
            if (y > cy + 3 || (y >= cy && dx == 0)) return -5; // the sand, and its trickle
            return 0;
        };
        c.hotX = cx;
        c.hotY = cy;
        break;
    }
    }
    // The picture stays inside columns 1 to w - 2 and rows 1 to h - 1.
    auto in = [&](int x, int y) { return x >= 1 && x <= c.w - 2 && y >= 1 && y <= c.h - 1 && inside(x, y); };
    c.hotX = std::clamp(c.hotX, 1, c.w - 2);
    c.hotY = std::clamp(c.hotY, 1, c.h - 1);
    c.pixels.assign(size_t(c.w) * size_t(c.h), 0);
    for (int y = 1; y < c.h; ++y)
        for (int x = 1; x < c.w - 1; ++x) {
            if (!in(x, y)) continue;
            const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            const int t = tone(x, y);
            uint16_t p;
            if (war) {
                // Shading in the red channel: brighter towards the top-left, varied per art.
                const int r = edge ? 6 : std::clamp(31 - (x + y) / 4 - (index % 3) + t, 10, 31);
                p = rgb555(r, r / 4, r / 4);
            } else {
                p = edge ? rgb555(3, 3, 3)
                         : rgb555(std::clamp(30 + t, 8, 31), std::clamp(26 - (x + y) / 8 + t, 4, 31), std::clamp(10 + (k % 4) + t / 2, 2, 31));
            }
            c.pixels[size_t(y) * size_t(c.w) + size_t(x)] = p;
        }
    c.pixels[size_t(c.hotX)] = CURSOR_MARKER;
    c.pixels[size_t(c.hotY) * size_t(c.w)] = CURSOR_MARKER;
    return c;
}

Bytes cursorArtRecord(int32_t art) {
    const CursorArt c = cursorArt(art);
    return c.w ? makeArtImage(c.w, c.h, c.pixels) : Bytes{};
}

void addCursorArts(ArtFilesWriter& art) {
    for (int32_t id = CURSOR_FIRST_ART; id <= CURSOR_LAST_ART; ++id) art.addItem(id - 0x4000, cursorArtRecord(id));
}

} // namespace kvtest
