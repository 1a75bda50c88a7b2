#include "support/datagen/CursorArt.h"

#include "support/datagen/WorldArt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace kvtest {

namespace {


enum class Shape { Arrow, Ring, Pointer, Diamond, Crosshair, Hourglass, Plus, Cross, Box };

struct Layout {
    Shape shape;
    int w, h;
    int direction; // arrows only
};

// What each art shows; `k` is the index within its mode (art - 24659, or art - 24682 in
// peace mode).
Layout layoutOf(int k) {
    if (k < 8) return {Shape::Arrow, 30, 30, k};
    switch (k) {
    case 8: return {Shape::Ring, 20, 20, 0};
    case 9: return {Shape::Pointer, 20, 28, 0};
    case 10: return {Shape::Pointer, 26, 34, 0}; // the default pointer's second art is larger
    case 11: return {Shape::Diamond, 22, 22, 0};
    case 12: return {Shape::Crosshair, 28, 28, 0};
    case 13: return {Shape::Hourglass, 20, 28, 0};
    case 14: return {Shape::Plus, 22, 22, 0};
    case 15: return {Shape::Cross, 22, 22, 0};
    default: return {Shape::Box, 16, 16, 0};
    }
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
    switch (l.shape) {
    case Shape::Arrow: {
        const double a = l.direction * M_PI / 4, ux = std::sin(a), uy = -std::cos(a);
        const double len = 12;
        inside = [=](int x, int y) {
            const double qx = x + 0.5 - cx, qy = y + 0.5 - cy;
            const double t = qx * ux + qy * uy, s = std::fabs(qx * -uy + qy * ux);
            return (t >= 3 && t <= len && s <= (len - t) * 0.9) || (t >= -11 && t < 3 && s <= 2.5);
        };
        c.hotX = int(std::lround(cx + len * ux));
        c.hotY = int(std::lround(cy + len * uy));
        break;
    }
    case Shape::Pointer: {
        // The head, and a stem from the middle of its lower edge down to the right.
        const double len = std::min(l.w, l.h) - 3;
        const double sx0 = len * 0.3, sy0 = len * 0.7, sx1 = len * 0.62, sy1 = std::min(len * 1.45, l.h - 3.0);
        inside = [=](int x, int y) {
            const double px = x - 1, py = y - 1;
            if (px >= 0 && px <= py && py <= len - 0.4286 * px) return true;
            const double vx = sx1 - sx0, vy = sy1 - sy0, t = ((px - sx0) * vx + (py - sy0) * vy) / (vx * vx + vy * vy);
            if (t < 0 || t > 1) return false;
            return std::hypot(px - (sx0 + t * vx), py - (sy0 + t * vy)) <= 1.9;
        };
        c.hotX = 1;
        c.hotY = 1;
        break;
    }
    default: {
        const Shape shape = l.shape;
        inside = [=](int x, int y) {
            const int dx = std::abs(x - cx), dy = std::abs(y - cy);
            const double r = std::hypot(dx, dy);
            switch (shape) {
            case Shape::Ring: return r >= 5 && r <= 8;
            case Shape::Diamond: return dx + dy <= 9;
            case Shape::Crosshair: return (r >= 9 && r <= 11) || ((dx <= 1 || dy <= 1) && r <= 13 && r >= 3);
            case Shape::Hourglass: return dy <= 12 && (dx <= dy * 0.7 + 1 || dy >= 11) && dx <= 8;
            case Shape::Plus: return (dx <= 2 || dy <= 2) && dx <= 9 && dy <= 9;
            case Shape::Cross: return std::abs(dx - dy) <= 2 && dx <= 9;
            default: return true;
            }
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
            uint16_t p;
            if (war) {
                // Shading in the red channel: brighter towards the top-left, varied per art.
                const int r = edge ? 6 : std::clamp(31 - (x + y) / 4 - (index % 3), 12, 31);
                p = rgb555(r, r / 4, r / 4);
            } else {
                p = edge ? rgb555(3, 3, 3) : rgb555(30, 26 - (x + y) / 8, 10 + (k % 4));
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
