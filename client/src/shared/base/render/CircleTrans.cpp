/*
 * Draws run-length images with a see-through disc cut into them. BlitSprite stores the target,
 * view origin and wrapped span function in g_blit, then hands SpanThroughCircle to SkipDraw as the
 * span function, so each span finds its place from its pixel address alone. Init, SetRadius and
 * SetCenter all end in Recompute, which keeps the squared radius, shift and box in step with the
 * radius and centre. Both globals are used without a lock.
 */
#include "render/CircleTrans.h"

#include "render/BackBuffer.h"

namespace CircleTrans {

namespace {

State g_state;

// The running blit: the target's first pixel and pitch, its view position and the span
// function the circle wraps.
struct BlitContext {
    const uint16_t* base = nullptr;
    int32_t pitch = 1;
    int32_t viewX = 0, viewY = 0;
    SpanFn inner = nullptr;
} g_blit;

bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A span of the running blit: outside the circle the wrapped function writes as usual;
// inside, what it would have written is mixed with the background by the distance.
void SpanThroughCircle(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue) {
    // The pointer offset gives the place: with pitch 640, offset 1285 is row 2, column 5, before
    // the view origin is added.
    const ptrdiff_t off = d - g_blit.base;
    const int64_t row = off / g_blit.pitch + g_blit.viewY, col = off % g_blit.pitch + g_blit.viewX;
    const int64_t R = g_state.radiusSquared;
    const int64_t dy = row - g_state.centreY;
    // The whole row misses the circle, so the span goes through in one call.
    if (dy * dy > R) {
        g_blit.inner(d, s, n, hue);
        return;
    }
    const bool plain = g_blit.inner == CopySpan;
    int64_t dx = col - g_state.centreX;
    for (int32_t i = 0; i < n; ++i, ++dx) {
        const int64_t dist = dx * dx + dy * dy;
        if (dist > R) {
            g_blit.inner(d + i, s + i, 1, hue);
        } else if (plain) {
            d[i] = Blend(s[i], d[i], int32_t(dist));
        } else {
            // Seeded with the background, so a span function that reads or skips its target pixel
            // still gives the right colour to mix.
            uint16_t t = d[i];
            g_blit.inner(&t, s + i, 1, hue);
            d[i] = Blend(t, d[i], int32_t(dist));
        }
    }
}

} // namespace

const State& Get() { return g_state; }

void Init(int32_t viewWidth, int32_t viewHeight) {
    g_state.viewWidth = viewWidth > 0 ? viewWidth : 1;
    g_state.viewHeight = viewHeight > 0 ? viewHeight : 1;
    g_state.radius = 64;
    g_state.centreX = g_state.viewWidth / 2;
    g_state.centreY = g_state.viewHeight / 2;
    Recompute();
}

void SetRadius(int32_t r) {
    // The minimum of 2 also keeps radiusSquared, Blend's divisor, above zero.
    g_state.radius = r < 2 ? 2 : r > 256 ? 256 : r;
    Recompute();
}

void SetCenter(int32_t x, int32_t y) {
    g_state.centreX = x < 0 ? 0 : x > g_state.viewWidth - 1 ? g_state.viewWidth - 1 : x;
    g_state.centreY = y < 0 ? 0 : y > g_state.viewHeight - 1 ? g_state.viewHeight - 1 : y;
    Recompute();
}

void Recompute() {
    State& s = g_state;
    s.radiusSquared = s.radius * s.radius;
    s.shift = 0;
    // Radius 64 gives 4096 and shift 12; radius 100 gives 10000, not a power of two, so shift
    // stays 0 and Blend divides.
    if ((s.radiusSquared & (s.radiusSquared - 1)) == 0)
        while ((1 << s.shift) < s.radiusSquared) ++s.shift;
    s.box = ScreenRect{s.centreX - s.radius - 1, s.centreY - s.radius - 1, s.centreX + s.radius + 1,
                       s.centreY + s.radius + 1};
}

uint16_t Blend(uint16_t a, uint16_t b, int32_t d) {
    // The weights d and e add up to R, so a channel stays within 0 to 31: with R 4096 and d 1024,
    // 31 over 0 gives 31744 >> 12 = 7.
    const int32_t R = g_state.radiusSquared, e = R - d;
    auto mix = [&](int32_t ca, int32_t cb) {
        const int32_t v = ca * d + cb * e;
        return g_state.shift ? v >> g_state.shift : v / R;
    };
    const int32_t r = mix((a >> 10) & 31, (b >> 10) & 31);
    const int32_t g = mix((a >> 5) & 31, (b >> 5) & 31);
    const int32_t bl = mix(a & 31, b & 31);
    return uint16_t((r << 10) | (g << 5) | bl);
}

bool Contains(bool dynamic, int32_t graphic, int32_t topZ, int32_t playerZ, const ScreenRect& worldRect) {
    if (dynamic) return false;
    if (graphic >= 6038 && graphic <= 6066) return false;
    if (topZ <= playerZ + 5) return false;
    // The box is in view pixels, so the world rectangle is shifted before the test.
    const ScreenRect view{worldRect.left - ViewOffset.x, worldRect.top - ViewOffset.y, worldRect.right - ViewOffset.x,
                          worldRect.bottom - ViewOffset.y};
    return overlaps(view, g_state.box);
}

void BlitSprite(const Surface& target, int32_t viewX, int32_t viewY, SpanFn span, const ArtImage& image, int32_t x,
                int32_t y, int32_t hueIndex) {
    if (!span || !target.pixels || target.pitch <= 0) return;
    // Restored afterwards, so a nested call leaves the outer blit's context intact.
    const BlitContext saved = g_blit;
    g_blit = BlitContext{target.pixels, target.pitch, viewX, viewY, span};
    SkipDraw(target, SpanThroughCircle, image, x, y, hueIndex);
    g_blit = saved;
}

} // namespace CircleTrans
