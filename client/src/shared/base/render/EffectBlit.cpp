#include "render/EffectBlit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/BackBuffer.h"
#include "render/BlendTables.h"
#include "render/hue.h"

namespace {

struct Tables {
    int32_t cosT[256];
    int32_t sinT[256];
    uint8_t grey[65536];
};

// Built once, before anything draws: the sine and cosine first, then the grey levels.
Tables build() {
    Tables t{};
    const double step = 0.024543692606171875; // 2 pi / 256 as stored (pi taken as 3.14159265359)
    for (int32_t i = 0; i < 256; ++i) {
        t.cosT[i] = int32_t(std::cos(double(i) * step) * 65536.0);
        t.sinT[i] = int32_t(std::sin(double(i) * step) * 65536.0);
    }
    for (int32_t p = 0; p < 65536; ++p) t.grey[p] = uint8_t((((p >> 5) & 31) + ((p >> 11) & 15) + (p & 31)) / 3);
    return t;
}

const Tables g_tables = build();

inline uint16_t blendChannels(const BlendTables::Table& t, uint16_t d, uint16_t s) {
    return uint16_t((t.v[(d >> 10) & 31][(s >> 10) & 31] << 10) | (t.v[(d >> 5) & 31][(s >> 5) & 31] << 5) |
                    t.v[d & 31][s & 31]);
}

// Images up to this many pixels are decoded into a flat scratch copy once per blit and
// sampled from it; a larger (malformed or absurd) record is sampled run by run instead.
constexpr int64_t MAX_DECODED_PIXELS = int64_t(1) << 22;

// The source image as the blit samples it.
class Sampler {
public:
    explicit Sampler(const ArtImage& image) : m_image(image), m_w(image.width()), m_h(image.height()) {
        const int64_t n = int64_t(m_w) * m_h;
        if (n <= 0 || n > MAX_DECODED_PIXELS) return;
        static thread_local std::vector<uint16_t> scratch;
        if (scratch.size() < size_t(n)) scratch.resize(size_t(n));
        std::memset(scratch.data(), 0, size_t(n) * 2);
        // The run walker writes each run into the flat copy; gaps stay 0 (transparent).
        SkipDraw(WholeSurface(scratch.data(), m_w, m_w, m_h), CopySpan, image, 0, 0);
        m_flat = scratch.data();
    }
    int32_t width() const { return m_w; }
    int32_t height() const { return m_h; }
    // Pixel at (x, y), which the caller has checked to lie inside the image.
    uint16_t at(int32_t x, int32_t y) const {
        return m_flat ? m_flat[ptrdiff_t(y) * m_w + x] : GetArtPixel(m_image, x, y);
    }

private:
    const ArtImage& m_image;
    int32_t m_w, m_h;
    const uint16_t* m_flat = nullptr;
};

// The walk shared by the four rotated blitters: every pixel of the clipped destination area
// whose turned source position lies in the image and is not transparent goes to
// write(destination pixel, source pixel). The two sums are stepped per pixel and per row,
// in 64 bits so that wide images cannot overflow them.
template <class Write>
void rotatedWalk(const Surface& target, const ArtImage& image, const ScreenRect& frame, int32_t x, int32_t y,
                 uint8_t angle, Write write) {
    if (!target.pixels || target.clip.empty() || !image) return;
    const int64_t fw = int64_t(frame.right) - frame.left, fh = int64_t(frame.bottom) - frame.top;
    if (fw <= 0 || fh <= 0) return;
    const int64_t c0 = std::max<int64_t>(x, target.clip.left), c1 = std::min<int64_t>(x + fw, target.clip.right);
    const int64_t r0 = std::max<int64_t>(y, target.clip.top), r1 = std::min<int64_t>(y + fh, target.clip.bottom);
    if (c0 >= c1 || r0 >= r1) return;
    Sampler src(image);
    const int32_t w = src.width(), h = src.height();
    if (w <= 0 || h <= 0) return;
    const int64_t cx = w / 2, cy = h / 2;
    const int64_t c = g_tables.cosT[angle], s = g_tables.sinT[angle];
    // u, v of the area's first pixel.
    const int64_t u0 = int64_t(frame.left) + (c0 - x) - cx;
    const int64_t v0 = cy - (int64_t(frame.top) + (r0 - y));
    int64_t rowA = u0 * c - v0 * s, rowB = u0 * s + v0 * c;
    for (int64_t py = r0; py < r1; ++py, rowA += s, rowB -= c) {
        uint16_t* dst = target.row(int32_t(py));
        int64_t a = rowA, b = rowB;
        for (int64_t px = c0; px < c1; ++px, a += c, b += s) {
            const int64_t sx = cx + (a >> 16), sy = cy - (b >> 16);
            if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
            const uint16_t p = src.at(int32_t(sx), int32_t(sy));
            if (p) write(dst[px], p);
        }
    }
}

} // namespace

namespace EffectBlit {

int32_t Cos(uint8_t angle) { return g_tables.cosT[angle]; }
int32_t Sin(uint8_t angle) { return g_tables.sinT[angle]; }
uint8_t EffectGreyLevel(uint16_t pixel) { return g_tables.grey[pixel]; }

} // namespace EffectBlit

int32_t RadiansToAngle256(float radians) {
    const long double v = (long double)radians * 128.0L * 0.31831724770174946L;
    // Far outside any angle the truncation would not fit; such values come only from a
    // broken caller, so they give 0 rather than an undefined conversion.
    if (!(v > -2147483648.0L && v < 2147483648.0L)) return 0;
    return int32_t(v);
}

void RotateBounds(uint8_t angle, ScreenRect& rect) {
    const int64_t cx = rect.left + ((int64_t(rect.right) - rect.left) >> 1);
    const int64_t cy = rect.top + ((int64_t(rect.bottom) - rect.top) >> 1);
    const int64_t c = g_tables.cosT[angle], s = g_tables.sinT[angle];
    // The box grows from the first turned corner (not from fixed seeds, which would hold
    // for small view coordinates only).
    int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
    const int64_t xs[2] = {rect.left, rect.right}, ys[2] = {rect.top, rect.bottom};
    for (int64_t px : xs)
        for (int64_t py : ys) {
            const int64_t dx = px - cx, dy = py - cy;
            const int64_t tx = cx + ((dx * c - dy * s) >> 16), ty = cy - ((dx * s + dy * c) >> 16);
            l = std::min(l, tx);
            t = std::min(t, ty);
            r = std::max(r, tx);
            b = std::max(b, ty);
        }
    rect = ScreenRect{int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
}

void BlitRotated(const Surface& target, const ArtImage& image, const ScreenRect& frame, int32_t x, int32_t y,
                 uint8_t angle) {
    rotatedWalk(target, image, frame, x, y, angle, [](uint16_t& d, uint16_t p) { d = p; });
}

void BlitRotatedBlend(const Surface& target, const ArtImage& image, const ScreenRect& frame, int32_t x, int32_t y,
                      uint8_t angle) {
    const BlendTables::Table& t = CurrentBlendTable();
    rotatedWalk(target, image, frame, x, y, angle, [&t](uint16_t& d, uint16_t p) { d = blendChannels(t, d, p); });
}

void BlitRotatedHue(const Surface& target, const ArtImage& image, const ScreenRect& frame, int32_t x, int32_t y,
                    uint8_t angle, int32_t hueIndex) {
    const uint16_t* hue = HueManager::GetHueEntry(hueIndex).colors;
    rotatedWalk(target, image, frame, x, y, angle, [hue](uint16_t& d, uint16_t p) { d = hue[g_tables.grey[p]]; });
}

void BlitRotatedHueBlend(const Surface& target, const ArtImage& image, const ScreenRect& frame, int32_t x, int32_t y,
                         uint8_t angle, int32_t hueIndex) {
    const BlendTables::Table& t = CurrentBlendTable();
    const uint16_t* hue = HueManager::GetHueEntry(hueIndex).colors;
    rotatedWalk(target, image, frame, x, y, angle,
                [&t, hue](uint16_t& d, uint16_t p) { d = blendChannels(t, d, hue[(p >> 5) & 31]); });
}

EffectPath ChooseEffectPath(uint8_t angle, int32_t hueIndex, int32_t renderMode) {
    const bool blend = !IsPlainBlend(renderMode);
    if (angle == 0) {
        if (hueIndex == 0) return blend ? EffectPath::BlendSpan : EffectPath::Copy;
        return blend ? EffectPath::HueBlendSpan : EffectPath::HueGreenSpan;
    }
    if (hueIndex == 0) return blend ? EffectPath::RotatedBlend : EffectPath::Rotated;
    return blend ? EffectPath::RotatedHueBlend : EffectPath::RotatedHue;
}

void DrawEffectArt(const Surface& target, const ArtImage& image, const ScreenRect& frame, int32_t x, int32_t y,
                   uint8_t angle, int32_t hueIndex, int32_t renderMode) {
    if (!image) return;
    const EffectPath path = ChooseEffectPath(angle, hueIndex, renderMode);
    if (!IsPlainBlend(renderMode)) SelectBlendTable(renderMode);
    // The unturned drawer places the whole image: its top-left sits where the frame's
    // top-left lands, moved back by the frame's own offset.
    const int32_t ix = x - frame.left, iy = y - frame.top;
    switch (path) {
    case EffectPath::Copy: SkipDraw(target, CopySpan, image, ix, iy, hueIndex); break;
    case EffectPath::BlendSpan: SkipDraw(target, BlendTableSpan, image, ix, iy, hueIndex); break;
    case EffectPath::HueGreenSpan: SkipDraw(target, HueGreenSpan, image, ix, iy, hueIndex); break;
    case EffectPath::HueBlendSpan: SkipDraw(target, HueBlendTableSpan, image, ix, iy, hueIndex); break;
    case EffectPath::Rotated: BlitRotated(target, image, frame, x, y, angle); break;
    case EffectPath::RotatedBlend: BlitRotatedBlend(target, image, frame, x, y, angle); break;
    case EffectPath::RotatedHue: BlitRotatedHue(target, image, frame, x, y, angle, hueIndex); break;
    case EffectPath::RotatedHueBlend: BlitRotatedHueBlend(target, image, frame, x, y, angle, hueIndex); break;
    }
}

void DrawArtCentered(const Surface& target, int32_t originX, int32_t originY, int32_t artId,
                     const ScreenRect& worldRect, int32_t hueIndex, int32_t renderMode) {
    const ArtImage image = GetArtImage(artId + 0x4000);
    if (!image) return;
    const ScreenRect frame{0, 0, image.width(), image.height()};
    DrawEffectArt(target, image, frame, worldRect.left - originX, worldRect.top - originY, 0, hueIndex, renderMode);
}
