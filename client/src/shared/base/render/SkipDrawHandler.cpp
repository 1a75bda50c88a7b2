/*
 * Draws run-length art records onto a surface, within its clip, through a span function that
 * decides how source pixels meet the target. draw checks the header with RleView, cuts the image
 * to the clip as Bounds, and walk steps through the runs and hands on their visible parts. Spans
 * known to fastWalker get a walker with the span built in; others are called through a pointer.
 * The blend spans also read shared state, the selected blend table and the masks of
 * GraphicManager, which must be right before the draw.
 */
#include "render/SkipDrawHandler.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "render/BlendTables.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "render/hue.h"

#include <algorithm>
#include <bit>
#include <cstring>

int32_t ArtImage::width() const { return data && size >= 8 ? bytes::get16le(data + 4) : 0; }
int32_t ArtImage::height() const { return data && size >= 8 ? bytes::get16le(data + 6) : 0; }

namespace {

// Set by SelectBlendTable and read by the blend table spans. It starts at mode 1, so a draw before
// the first selection still has a table.
const BlendTables::Table* g_blend = &BlendTables::ForMode(1);

// Reports a malformed record; after a few the reports stop, since a bad image is drawn
// again every frame.
int32_t g_badReports = 0;
// The count is shared by all images, so a single bad image can use up the sixteen reports; the
// last one says that the rest are suppressed.
void reportBad(const char* what, const ArtImage& img) {
    if (g_badReports >= 16) return;
    ++g_badReports;
    KVReport::error("SkipDrawHandler: art record of %zu bytes has %s; the rest of it is not drawn.%s\n", img.size, what,
                    g_badReports == 16 ? " (further reports suppressed)" : "");
}

// A run-length image whose header and row table lie inside its record.
struct RleView {
    const uint8_t* d = nullptr;
    size_t size = 0;
    int32_t w = 0, h = 0;
    size_t rows = 0; // byte offset of the first run data (end of the row table)
    bool aligned = false;

    // Must succeed before rowStart or walk is used, since they read the row table without checking
    // it again. A record shorter than the header is refused without a report.
    bool open(const ArtImage& img) {
        if (!img.data || img.size < 8) return false;
        d = img.data;
        size = img.size;
        w = bytes::get16le(d + 4);
        h = bytes::get16le(d + 6);
        rows = 8 + size_t(h) * 2;
        if (rows > size) {
            reportBad("a row table longer than the record", img);
            return false;
        }
        // The spans read the source as native 16-bit values, which needs an even address and
        // little-endian order. Run offsets within a record are even, so testing its first byte
        // settles it for all runs.
        aligned = std::endian::native == std::endian::little && (reinterpret_cast<uintptr_t>(d) & 1) == 0;
        return true;
    }
    // The stored offset counts 16-bit words from the end of the row table: with 44 rows the table
    // ends at byte 96, and an offset of 10 gives byte 116. The result may lie beyond the record,
    // so callers check it.
    size_t rowStart(int32_t r) const { return rows + size_t(bytes::get16le(d + 8 + size_t(r) * 2)) * 2; }
};

// The row and column ranges count from the image's own corner, with the ends exclusive, and must
// lie inside both the image and the target, because walk tests nothing else before it writes.
struct Bounds {
    uint16_t* pixels;           // target pixel (0, 0)
    int32_t pitch;
    const uint16_t* hue;        // the hue spans' 32 colours
    int32_t x, y;               // image top-left on the target
    int32_t colFirst, colEnd;   // image columns drawn
    int32_t rowFirst, rowEnd;   // image rows drawn
};

// Hands pixels of a run to the span; unaligned records (or a big-endian host) go through a
// small aligned copy, kept out of line so that the aligned path stays small.
template <class Op>
[[gnu::noinline]] void emitUnaligned(const RleView& v, Op& op, uint16_t* dst, size_t srcByte, int32_t n) {
    // Longer runs go through in pieces, for example 1200 pixels as 512, 512 and 176. A span must
    // therefore not depend on seeing a whole run in one call.
    uint16_t tmp[512];
    while (n > 0) {
        int32_t m = n < 512 ? n : 512;
        for (int32_t i = 0; i < m; ++i) tmp[i] = bytes::get16le(v.d + srcByte + size_t(i) * 2);
        op(dst, tmp, m);
        dst += m;
        srcByte += size_t(m) * 2;
        n -= m;
    }
}

template <class Op>
inline void emit(const RleView& v, Op& op, uint16_t* dst, size_t srcByte, int32_t n) {
    if (v.aligned)
        op(dst, reinterpret_cast<const uint16_t*>(v.d + srcByte), n);
    else
        emitUnaligned(v, op, dst, srcByte, n);
}

template <class Op>
void walk(const RleView& v, const ArtImage& img, const Bounds& b, Op op) {
    // Each row has its own offset in the table, so a fault ends only its row and the next one is
    // still tried.
    for (int32_t r = b.rowFirst; r < b.rowEnd; ++r) {
        // An offset, not a pointer: the image's own left edge may lie outside the target, so
        // only the address of a drawn pixel is ever formed.
        const ptrdiff_t rowOff = ptrdiff_t(b.y + r) * b.pitch + b.x;
        size_t p = v.rowStart(r);
        if (p + 4 > v.size) {
            reportBad("a row offset outside the record", img);
            continue;
        }
        // c is the image column of the current run. A run is stored as a skip, a count and then
        // its pixels; the first skip is read here and the later ones at the foot of the loop.
        int32_t c = bytes::get16le(v.d + p);
        for (;;) {
            if (p + 4 > v.size) {
                reportBad("a run outside the record", img);
                break;
            }
            const int32_t n = bytes::get16le(v.d + p + 2);
            // A count of 0 ends the row.
            if (n == 0) break;
            const size_t px = p + 4;
            // The whole run must fit, even if the clip hides part of it, because the next run is
            // found from its end.
            if (px + size_t(n) * 2 > v.size) {
                reportBad("a run outside the record", img);
                break;
            }
            // Columns only grow along a row, so nothing after this run can be visible.
            if (c >= b.colEnd) break;
            // Trims the run to the drawn columns. A run of 10 at column 5 with columns 8 to 12
            // drawn gives a = 8 and e = 12: four pixels, read from 3 pixels into the run.
            const int32_t a = c > b.colFirst ? c : b.colFirst;
            const int32_t e = c + n < b.colEnd ? c + n : b.colEnd;
            if (a < e) emit(v, op, b.pixels + (rowOff + a), px + size_t(a - c) * 2, e - a);
            p = px + size_t(n) * 2;
            c += n;
            // Only the next skip is read here; the check at the top of the loop covers the count
            // that follows it.
            if (p + 2 > v.size) {
                reportBad("a run outside the record", img);
                break;
            }
            c += bytes::get16le(v.d + p);
        }
    }
}

template <SpanFn F>
struct FixedSpan {
    // The span is a template argument here, so the compiler can inline it into the walk instead of
    // making an indirect call for each run.
    const uint16_t* hue;
    void operator()(uint16_t* d, const uint16_t* s, int32_t n) const { F(d, s, n, hue); }
};
// Has the same call form as FixedSpan, for spans that are known only at run time.
struct AnySpan {
    SpanFn f;
    const uint16_t* hue;
    void operator()(uint16_t* d, const uint16_t* s, int32_t n) const { f(d, s, n, hue); }
};

using Walker = void (*)(const RleView&, const ArtImage&, const Bounds&);
template <SpanFn F>
void walkFixed(const RleView& v, const ArtImage& img, const Bounds& b) {
    walk(v, img, b, FixedSpan<F>{b.hue});
}

// Declared ahead because its table names the span functions, which are defined after draw.
Walker fastWalker(SpanFn f);

void draw(const Surface& target, SpanFn span, const ArtImage& image, int32_t x, int32_t y, int32_t hueIndex) {
    if (!span || !target.pixels) return;
    RleView v;
    if (!v.open(image)) return;
    const ScreenRect& clip = target.clip;
    Bounds b{target.pixels, target.pitch, HueManager::GetHueEntry(hueIndex).colors, x, y, 0, v.w, 0, v.h};
    // Turns the clip from target into image coordinates. An image 44 wide at x = -10 with a clip
    // from 0 to 640 draws columns 10 to 44. An image wholly outside leaves an empty range and
    // returns.
    b.colFirst = std::max(clip.left - x, 0);
    b.colEnd = clip.right < x + v.w ? clip.right - x : v.w;
    if (b.colFirst >= b.colEnd) return;
    b.rowFirst = std::max(clip.top - y, 0);
    b.rowEnd = clip.bottom < y + v.h ? clip.bottom - y : v.h;
    if (b.rowFirst >= b.rowEnd) return;
    if (Walker w = fastWalker(span))
        w(v, image, b);
    else
        walk(v, image, b, AnySpan{span, b.hue});
}

// Weighs d by a quarter and s by three quarters: channels 8 and 24 give 16 and then 20. m2 must
// clear the two lowest bits of each channel and m1 the lowest, or the halvings would spill into
// the neighbour. The final 1 keeps the result from being 0, the value that the transparent spans
// skip.
inline uint16_t translucent(uint16_t d, uint16_t s, uint16_t m1, uint16_t m2) {
    return uint16_t((((((d & m2) + (s & m2)) >> 1) + (s & m1)) >> 1) | 1);
}

// The row of the table is the target's channel and the column the source's, so swapping d and s
// can change the result. The channels are taken at their 5-5-5 places.
inline uint16_t blendChannels(const BlendTables::Table& t, uint16_t d, uint16_t s) {
    return uint16_t((t.v[(d >> 10) & 31][(s >> 10) & 31] << 10) | (t.v[(d >> 5) & 31][(s >> 5) & 31] << 5) |
                    t.v[d & 31][s & 31]);
}

} // namespace

// ---- span functions ----

// The transparent forms are written as selects (the destination is written back where the
// source is 0), which the compiler turns into vector code.

void CopySpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* /*hue*/) {
    if (n <= 8) {
        for (int32_t i = 0; i < n; ++i) d[i] = s[i];
        return;
    }
    std::memcpy(d, s, size_t(n) * 2);
}

void CopySpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* /*hue*/) {
    for (int32_t i = 0; i < n; ++i) d[i] = s[i] ? s[i] : d[i];
}

// Bits 10 to 14 of the source choose one of the 32 hue colours; its other channels are ignored.
void HueSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue) {
    const uint16_t* h = hue;
    for (int32_t i = 0; i < n; ++i) d[i] = h[(s[i] >> 10) & 31];
}

void HueSpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue) {
    const uint16_t* h = hue;
    for (int32_t i = 0; i < n; ++i)
        if (s[i]) d[i] = h[(s[i] >> 10) & 31];
}

// Chooses the hue colour by the middle channel, bits 5 to 9, where HueSpan uses the top one.
void HueGreenSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue) {
    const uint16_t* h = hue;
    for (int32_t i = 0; i < n; ++i) d[i] = h[(s[i] >> 5) & 31];
}

// Grey pixels take a hue colour, and the others keep their own, so only the grey parts of an image
// are recoloured.
void PartialHueSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue) {
    const uint16_t* h = hue;
    for (int32_t i = 0; i < n; ++i) {
        uint16_t p = s[i];
        d[i] = IsGreyPixel(p) ? h[(p >> 10) & 31] : p;
    }
}

void PartialHueSpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue) {
    const uint16_t* h = hue;
    for (int32_t i = 0; i < n; ++i) {
        uint16_t p = s[i];
        if (p) d[i] = IsGreyPixel(p) ? h[(p >> 10) & 31] : p;
    }
}

void TranslucentSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* /*hue*/) {
    // The masks are read again for each span, so a change of them takes effect with the next run.
    const uint16_t m1 = GraphicManager::blendMaskHalf, m2 = GraphicManager::blendMaskQuarter;
    for (int32_t i = 0; i < n; ++i) d[i] = translucent(d[i], s[i], m1, m2);
}

void TranslucentSpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* /*hue*/) {
    const uint16_t m1 = GraphicManager::blendMaskHalf, m2 = GraphicManager::blendMaskQuarter;
    for (int32_t i = 0; i < n; ++i) d[i] = s[i] ? translucent(d[i], s[i], m1, m2) : d[i];
}

// Calls translucent with source and target swapped, so the target keeps three quarters of its
// weight and the image shows faintly.
void FaintSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* /*hue*/) {
    const uint16_t m1 = GraphicManager::blendMaskHalf, m2 = GraphicManager::blendMaskQuarter;
    for (int32_t i = 0; i < n; ++i) d[i] = translucent(s[i], d[i], m1, m2);
}

// An even mix: channels 10 and 20 give 15. One halving loses one bit per channel, so the half mask
// is enough.
void BlendSpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* /*hue*/) {
    const uint16_t m1 = GraphicManager::blendMaskHalf;
    for (int32_t i = 0; i < n; ++i) d[i] = s[i] ? uint16_t((((d[i] & m1) + (s[i] & m1)) >> 1) | 1) : d[i];
}

void HueTranslucentSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue) {
    const uint16_t* h = hue;
    const uint16_t m1 = GraphicManager::blendMaskHalf, m2 = GraphicManager::blendMaskQuarter;
    for (int32_t i = 0; i < n; ++i) d[i] = translucent(d[i], h[(s[i] >> 10) & 31], m1, m2);
}

void HueTranslucentSpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue) {
    const uint16_t* h = hue;
    const uint16_t m1 = GraphicManager::blendMaskHalf, m2 = GraphicManager::blendMaskQuarter;
    // The test is on the stored pixel, not on its hue colour, so a hue cannot make a transparent
    // pixel visible.
    for (int32_t i = 0; i < n; ++i)
        if (s[i]) d[i] = translucent(d[i], h[(s[i] >> 10) & 31], m1, m2);
}

// Only grey pixels are hued and blended; coloured ones replace the target outright.
void PartialHueTranslucentSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue) {
    const uint16_t* h = hue;
    const uint16_t m1 = GraphicManager::blendMaskHalf, m2 = GraphicManager::blendMaskQuarter;
    for (int32_t i = 0; i < n; ++i) {
        uint16_t p = s[i];
        d[i] = IsGreyPixel(p) ? translucent(d[i], h[(p >> 10) & 31], m1, m2) : p;
    }
}

void PartialHueTranslucentSpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue) {
    const uint16_t* h = hue;
    const uint16_t m1 = GraphicManager::blendMaskHalf, m2 = GraphicManager::blendMaskQuarter;
    for (int32_t i = 0; i < n; ++i) {
        uint16_t p = s[i];
        if (p) d[i] = IsGreyPixel(p) ? translucent(d[i], h[(p >> 10) & 31], m1, m2) : p;
    }
}

void BlendTableSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* /*hue*/) {
    const BlendTables::Table& t = *g_blend;
    for (int32_t i = 0; i < n; ++i) d[i] = blendChannels(t, d[i], s[i]);
}

// The hue colour is chosen by the middle channel, as in HueGreenSpan, and then blended through the
// selected table.
void HueBlendTableSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue) {
    const BlendTables::Table& t = *g_blend;
    const uint16_t* h = hue;
    for (int32_t i = 0; i < n; ++i) d[i] = blendChannels(t, d[i], h[(s[i] >> 5) & 31]);
}

void BloodCensorSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* /*hue*/) {
    const uint16_t c = uint16_t(CensoredBloodColor);
    const int32_t cr = (c >> 10) & 31, cg = (c >> 5) & 31, cb = c & 31;
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t p = s[i];
        const int32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
        // A pixel counts as blood when its red exceeds green and blue together. The replacement
        // colour is scaled by (r + 1) / 32, so red 31 gives it in full; with 0x03e0, red 20 gives
        // green 31 * 21 / 32 = 20.
        if (r > g + b)
            d[i] = uint16_t(((cr * (r + 1) / 32) << 10) | ((cg * (r + 1) / 32) << 5) | (cb * (r + 1) / 32));
        else
            d[i] = p;
    }
}

// Takes a hue index and looks up the colours itself, so unlike the spans above it does not fit
// SpanFn and cannot be passed to SkipDraw. Source pixels of 0 leave the target as it is.
void HueGreySpan(uint16_t* d, const uint16_t* s, int32_t n, int32_t hue) {
    const uint16_t* h = HueManager::GetHueEntry(hue).colors;
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t p = s[i];
        if (!p) continue;
        d[i] = IsGreyPixel(p) ? h[(p >> 10) & 31] : p;
    }
}

namespace {

// Finds the specialised walker by the address of the span. A span left out of the table still
// draws, by way of AnySpan in draw.
Walker fastWalker(SpanFn f) {
    static const struct {
        SpanFn span;
        Walker walker;
    } table[] = {
        {CopySpan, walkFixed<CopySpan>},
        {CopySpanTransparent, walkFixed<CopySpanTransparent>},
        {HueSpan, walkFixed<HueSpan>},
        {HueSpanTransparent, walkFixed<HueSpanTransparent>},
        {HueGreenSpan, walkFixed<HueGreenSpan>},
        {PartialHueSpan, walkFixed<PartialHueSpan>},
        {PartialHueSpanTransparent, walkFixed<PartialHueSpanTransparent>},
        {TranslucentSpan, walkFixed<TranslucentSpan>},
        {TranslucentSpanTransparent, walkFixed<TranslucentSpanTransparent>},
        {FaintSpan, walkFixed<FaintSpan>},
        {BlendSpanTransparent, walkFixed<BlendSpanTransparent>},
        {HueTranslucentSpan, walkFixed<HueTranslucentSpan>},
        {HueTranslucentSpanTransparent, walkFixed<HueTranslucentSpanTransparent>},
        {PartialHueTranslucentSpan, walkFixed<PartialHueTranslucentSpan>},
        {PartialHueTranslucentSpanTransparent, walkFixed<PartialHueTranslucentSpanTransparent>},
        {BlendTableSpan, walkFixed<BlendTableSpan>},
        {HueBlendTableSpan, walkFixed<HueBlendTableSpan>},
        {BloodCensorSpan, walkFixed<BloodCensorSpan>},
    };
    for (const auto& e : table)
        if (e.span == f) return e.walker;
    return nullptr;
}

} // namespace

// ---- manager ----

namespace SkipDrawHandler {

void startup() { KVReport::message("SkipDrawHandler::startup: begin.\n"); }
void shutdown() {}


} // namespace SkipDrawHandler

// The image only points at the record and copies nothing, so it is usable only as long as the
// record stays in place. A null or empty record gives an image that draws nothing.
ArtImage GetArtImage(int32_t artId) {
    ArtImage img;
    size_t len = 0;
    const uint8_t* p = renderHooks.artRecord(artId, &len);
    if (p && len > 0) {
        img.data = p;
        img.size = len;
    }
    return img;
}

// Walks the row as walk does, but a fault in a run gives 0 without a report. A column past the
// last run also ends at 0, so x needs no upper check.
uint16_t GetArtPixel(const ArtImage& image, int32_t x, int32_t y) {
    RleView v;
    if (!v.open(image) || y < 0 || y >= v.h || x < 0) return 0;
    size_t p = v.rowStart(y);
    for (;;) {
        if (p + 4 > v.size) return 0;
        const int32_t skip = bytes::get16le(v.d + p);
        const int32_t n = bytes::get16le(v.d + p + 2);
        if (n == 0) return 0;
        // From here x counts from the start of the current run. For x = 12 with runs of skip 5,
        // count 4 and skip 2, count 6, it goes 7, 3 and then 1, which is the second pixel of the
        // second run. A negative value means that the column lies in a gap.
        x -= skip;
        if (x < 0) return 0;
        const size_t px = p + 4;
        if (px + size_t(n) * 2 > v.size) return 0;
        if (x < n) return bytes::get16le(v.d + px + size_t(x) * 2);
        x -= n;
        p = px + size_t(n) * 2;
    }
}

void SkipDraw(const Surface& target, SpanFn span, const ArtImage& image, int32_t x, int32_t y, int32_t hueIndex) {
    draw(target, span, image, x, y, hueIndex);
}

// Only the low four bits matter, so modes 0 and 16 are plain and 17 is not.
bool IsPlainBlend(int32_t mode) { return (mode & 15) == 0; }

// Stays in force for later blend table spans until the next call, so it must come before the draw
// that needs it.
void SelectBlendTable(int32_t mode) { g_blend = &BlendTables::ForMode(mode); }

// The reference names the table selected now; a later selection does not change what it refers to.
const BlendTables::Table& CurrentBlendTable() { return *g_blend; }
