#include "ui/GumpArt.h"

#include <cstring>

#include <algorithm>
#include <bitset>
#include <mutex>
#include <vector>

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "render/hue.h"
#include "world/CDHDCache.h"

namespace {

constexpr int32_t GUMP_INDEX_FILE = 11;
constexpr int32_t GUMP_DATA_FILE = 12;
constexpr int32_t MAX_GUMP_ID = 0xffff;

// A malformed record is reported once per id, not at every frame that draws it.
void reportBadRecord(int32_t id, const char* what) {
    static std::bitset<MAX_GUMP_ID + 1> reported;
    if (id < 0 || id > MAX_GUMP_ID || reported[size_t(id)]) return;
    reported[size_t(id)] = true;
    KVReport::error("GumpArt: art %d: %s; the rest of the row is left transparent\n", id, what);
}

// The runs of one row, read through the bounded reader.
class RowRuns {
public:
    RowRuns(const GumpArtRecord& art, int32_t y) : m_reader(art.data, art.size), m_id(art.id) {
        if (!m_reader.seek(size_t(y) * 4)) {
            fail("row table shorter than the height");
            return;
        }
        const uint32_t offset = m_reader.u32le();
        if (!m_reader.ok() || uint64_t(offset) * 4 > art.size || !m_reader.seek(size_t(offset) * 4)) fail("row offset outside the record");
    }
    // The next run of nonzero length; false at the record's end.
    bool next(uint16_t* colour, int32_t* length) {
        while (!m_failed && m_reader.has(4)) {
            const uint32_t run = m_reader.u32le();
            if ((run >> 16) == 0) continue;
            *colour = uint16_t(run);
            *length = int32_t(run >> 16);
            return true;
        }
        if (!m_failed) fail("runs end before the row does");
        return false;
    }

private:
    void fail(const char* what) {
        m_failed = true;
        reportBadRecord(m_id, what);
    }
    ByteReader m_reader;
    int32_t m_id;
    bool m_failed = false;
};

struct Span1D {
    int64_t first = 0; // first source column (row)
    int64_t end = 0;   // one past the last
};

// The source columns and rows of an art of w x h at (x, y) that fall inside `clip`.
bool clipToRect(const ScreenRect& clip, int64_t x, int64_t y, int64_t w, int64_t h, Span1D* cols, Span1D* rows) {
    cols->first = std::max<int64_t>(0, clip.left - x);
    cols->end = std::min<int64_t>(w, clip.right - x);
    rows->first = std::max<int64_t>(0, clip.top - y);
    rows->end = std::min<int64_t>(h, clip.bottom - y);
    return cols->first < cols->end && rows->first < rows->end;
}

ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
    return ScreenRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

void widenWritten(uint16_t* dst, const uint16_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (src[i] != 0) dst[i] = Widen565(dst[i]);
}

// Arts drawn again and again (a window's buttons at every frame) are kept decoded: each
// with a copy of its record, so that a record that changed is decoded anew. Pixel value 0 is
// what no run covers or a run of colour 0 paints.
struct DecodedArt {
    std::vector<uint8_t> record;
    int32_t id = -1;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint16_t> pixels;
    uint64_t used = 0;
};
constexpr size_t DECODED_ARTS = 64;
constexpr int64_t DECODED_MAX_PIXELS = 64 * 1024;
std::mutex g_decodedLock;
std::vector<DecodedArt> g_decoded;
uint64_t g_decodedClock = 0;

// The same id, size (from the index) and record bytes.
bool sameRecord(const DecodedArt& d, const GumpArtRecord& art) {
    return d.id == art.id && d.width == std::min(art.width, GUMP_ART_MAX_ROW) && d.height == art.height &&
           d.record.size() == art.size && (art.size == 0 || std::memcmp(d.record.data(), art.data, art.size) == 0);
}

// The decoded pixels of a whole art (width cut to GUMP_ART_MAX_ROW), made when missing; null
// for an art too large to keep. Called with g_decodedLock held.
const DecodedArt* decodedArt(const GumpArtRecord& art) {
    const int32_t width = std::min(art.width, GUMP_ART_MAX_ROW);
    if (int64_t(width) * art.height > DECODED_MAX_PIXELS) return nullptr;
    DecodedArt* slot = nullptr;
    for (DecodedArt& d : g_decoded) {
        if (sameRecord(d, art)) {
            d.used = ++g_decodedClock;
            return &d;
        }
        if (!slot || d.used < slot->used) slot = &d;
    }
    if (g_decoded.size() < DECODED_ARTS) slot = &g_decoded.emplace_back();
    slot->record.assign(art.data, art.data + art.size);
    slot->id = art.id;
    slot->width = width;
    slot->height = art.height;
    slot->pixels.assign(size_t(width) * size_t(art.height), 0);
    for (int32_t r = 0; r < art.height; ++r) ExpandGumpArtRow(art, r, slot->pixels.data() + size_t(r) * size_t(width), width);
    slot->used = ++g_decodedClock;
    return slot;
}

enum class DecodedSpan { Transparent, HuedTransparent, All };

// Rows of a decoded art into the target, as drawArt's run copies write them.
template <DecodedSpan KIND, bool USE565>
void blitDecoded(const DecodedArt& d, const Span1D& cols, const Span1D& rows, int32_t x, int32_t y,
                 const Surface& target, const uint16_t* hue) {
    const int32_t n = int32_t(cols.end - cols.first);
    for (int64_t r = rows.first; r < rows.end; ++r) {
        const uint16_t* src = d.pixels.data() + size_t(r) * size_t(d.width) + size_t(cols.first);
        uint16_t* dst = target.row(int32_t(y + r)) + (x + cols.first);
        for (int32_t i = 0; i < n; ++i) {
            const uint16_t c = src[i];
            if constexpr (KIND == DecodedSpan::HuedTransparent) {
                if (c) dst[i] = USE565 ? Widen565(hue[(c >> 10) & 31]) : hue[(c >> 10) & 31];
            } else if constexpr (KIND == DecodedSpan::Transparent) {
                dst[i] = c ? (USE565 ? Widen565(c) : c) : dst[i];
            } else {
                dst[i] = USE565 && c ? Widen565(c) : c;
            }
        }
    }
}

template <DecodedSpan KIND>
void blitDecoded(const DecodedArt& d, const Span1D& cols, const Span1D& rows, int32_t x, int32_t y,
                 const Surface& target, const uint16_t* hue) {
    if (use565) blitDecoded<KIND, true>(d, cols, rows, x, y, target, hue);
    else blitDecoded<KIND, false>(d, cols, rows, x, y, target, hue);
}

void drawArt(SpanFn span, const GumpArtRecord& art, const ScreenRect& rect, int32_t x, int32_t y,
             const Surface& target, int32_t hueIndex) {
    if (!span || !target.pixels || !art) return;
    Span1D cols, rows;
    const int64_t width = std::min(art.width, GUMP_ART_MAX_ROW);
    if (!clipToRect(intersect(rect, target.clip), x, y, width, art.height, &cols, &rows)) return;
    const uint16_t* hue = HueManager::GetHueEntry(hueIndex).colors;
    const int32_t count = int32_t(cols.end - cols.first);
    if (span == CopySpanTransparent || span == CopySpan || span == HueSpanTransparent) {
        std::lock_guard<std::mutex> lock(g_decodedLock);
        if (const DecodedArt* d = decodedArt(art)) {
            if (span == CopySpanTransparent) blitDecoded<DecodedSpan::Transparent>(*d, cols, rows, x, y, target, hue);
            else if (span == HueSpanTransparent) blitDecoded<DecodedSpan::HuedTransparent>(*d, cols, rows, x, y, target, hue);
            else blitDecoded<DecodedSpan::All>(*d, cols, rows, x, y, target, hue);
            return;
        }
    }
    // The plain copies and the hued transparent copy write each run straight into the
    // target, without the row buffer: the result is the same as expanding the row and
    // handing it to the span (a run is one colour, so it is one hue lookup).
    if (span == CopySpanTransparent || span == CopySpan || span == HueSpanTransparent) {
        const bool all = span == CopySpan, hued = span == HueSpanTransparent;
        for (int64_t r = rows.first; r < rows.end; ++r) {
            uint16_t* row = target.row(int32_t(y + r));
            RowRuns runs(art, int32_t(r));
            int64_t at = 0;
            uint16_t colour = 0;
            int32_t length = 0;
            while (at < cols.end && runs.next(&colour, &length)) {
                const int64_t from = std::max(at, cols.first), to = std::min<int64_t>(at + length, cols.end);
                at += length;
                if (from >= to || (!all && colour == 0)) continue;
                uint16_t value = hued ? hue[(colour >> 10) & 31] : colour;
                if (use565 && colour) value = Widen565(value);
                std::fill(row + (x + from), row + (x + to), value);
            }
            // What no run covers is transparent: the plain copy writes it as 0.
            if (all && at < cols.end) std::fill(row + (x + std::max(at, cols.first)), row + (x + cols.end), uint16_t(0));
        }
        return;
    }
    uint16_t row[GUMP_ART_MAX_ROW];
    for (int64_t r = rows.first; r < rows.end; ++r) {
        ExpandGumpArtRow(art, int32_t(r), row, int32_t(cols.end));
        uint16_t* dst = target.row(int32_t(y + r)) + (x + cols.first);
        span(dst, row + cols.first, count, hue);
        if (use565) widenWritten(dst, row + cols.first, count);
    }
}

void blitRaw(SpanFn span, const uint16_t* src, const ScreenRect& rect, int32_t srcWidth, int32_t srcHeight, int32_t x,
             int32_t y, const Surface& target, int32_t srcPitch) {
    if (!span || !src || !target.pixels || srcWidth <= 0 || srcHeight <= 0) return;
    if (srcPitch <= 0) srcPitch = srcWidth;
    Span1D cols, rows;
    if (!clipToRect(intersect(rect, target.clip), x, y, srcWidth, srcHeight, &cols, &rows)) return;
    const uint16_t* hue = HueManager::GetHueEntry(0).colors;
    for (int64_t r = rows.first; r < rows.end; ++r)
        span(target.row(int32_t(y + r)) + (x + cols.first), src + r * srcPitch + cols.first, int32_t(cols.end - cols.first),
             hue);
}

constexpr ScreenRect EVERYWHERE{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

} // namespace

GumpArtRecord GetGumpArtRecord(int32_t artId) {
    GumpArtRecord art;
    if (artId < 0 || artId > MAX_GUMP_ID) return art;
    int32_t length = 0, extra = 0;
    const uint8_t* data = CDHDCache::GetCacheItem(GUMP_INDEX_FILE, GUMP_DATA_FILE, artId, &length, &extra);
    if (!data || length <= 0) return art;
    art.data = data;
    art.size = size_t(length);
    art.width = int32_t(uint32_t(extra) >> 16);
    art.height = int32_t(uint32_t(extra) & 0xffff);
    art.id = artId;
    return art;
}

int32_t ExpandGumpArtRow(const GumpArtRecord& art, int32_t y, uint16_t* out, int32_t maxPixels) {
    if (!art || !out || y < 0 || y >= art.height || maxPixels <= 0) return 0;
    const int32_t n = std::min(art.width, maxPixels);
    std::fill(out, out + n, uint16_t(0));
    RowRuns runs(art, y);
    int32_t x = 0;
    uint16_t colour = 0;
    int32_t length = 0;
    while (x < n && runs.next(&colour, &length)) {
        const int32_t end = int32_t(std::min<int64_t>(int64_t(x) + length, n));
        std::fill(out + x, out + end, colour);
        x = end;
    }
    return n;
}

namespace {
// Pixel stores of bitmaps gone, for the next ones made: a window's frame is hundreds of
// kilobytes, and a fresh store costs the allocation and the first touch of every page.
// Small stores come cheaply from the heap and are not kept.
constexpr size_t SPARE_STORE_MIN_PIXELS = 32768;
constexpr size_t SPARE_STORES = 4;
std::mutex g_spareLock;
std::vector<std::vector<uint16_t>>& spareStores() {
    static auto* stores = new std::vector<std::vector<uint16_t>>(); // outlives every static bitmap
    return *stores;
}

// A store of n zero pixels: a spare of exactly that size (so that reading past the end
// is still reading past the allocation), else a new one.
std::vector<uint16_t> takeStore(size_t n) {
    std::vector<uint16_t> store;
    if (n >= SPARE_STORE_MIN_PIXELS) {
        std::lock_guard<std::mutex> lock(g_spareLock);
        auto& spares = spareStores();
        for (size_t i = 0; i < spares.size(); ++i)
            if (spares[i].capacity() == n) {
                store = std::move(spares[i]);
                spares.erase(spares.begin() + std::ptrdiff_t(i));
                break;
            }
    }
    store.assign(n, 0);
    return store;
}

void giveStore(std::vector<uint16_t>&& store) {
    if (store.capacity() < SPARE_STORE_MIN_PIXELS) return;
    std::lock_guard<std::mutex> lock(g_spareLock);
    auto& spares = spareStores();
    if (spares.size() >= SPARE_STORES) spares.erase(spares.begin()); // the oldest goes
    store.clear();
    spares.push_back(std::move(store));
}
} // namespace

FrameBitmap::FrameBitmap(int32_t w, int32_t h, int32_t rowPitch)
    : width(std::max(w, 0)), height(std::max(h, 0)), pitch(std::max(rowPitch > 0 ? rowPitch : w, 0)),
      pixels(takeStore(size_t(pitch) * size_t(height))) {}

FrameBitmap::~FrameBitmap() { giveStore(std::move(pixels)); }

void FrameBitmap::clear() {
    if (!pixels.empty()) std::memset(pixels.data(), 0, pixels.size() * sizeof(uint16_t));
}

void GetGumpArtSize(int32_t artId, int32_t* width, int32_t* height) {
    const GumpArtRecord art = GetGumpArtRecord(artId);
    if (width) *width = art ? art.width : 0;
    if (height) *height = art ? art.height : 0;
}

int32_t GumpArtWidth(int32_t artId) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(artId, &w, &h);
    return w;
}

int32_t GumpArtHeight(int32_t artId) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(artId, &w, &h);
    return h;
}

uint16_t GetGumpArtPixel(int32_t artId, int32_t x, int32_t y) {
    return x < 0 || y < 0 ? 0 : GetGumpArtRecordPixel(GetGumpArtRecord(artId), x, y);
}

uint16_t GetGumpArtRecordPixel(const GumpArtRecord& art, int32_t x, int32_t y) {
    if (!art || x < 0 || y < 0 || x >= art.width || y >= art.height) return 0;
    RowRuns runs(art, y);
    int64_t sum = 0;
    uint16_t colour = 0;
    int32_t length = 0;
    while (runs.next(&colour, &length)) {
        sum += length;
        if (sum > x) return use565 && colour ? Widen565(colour) : colour;
    }
    return 0;
}

void DrawGumpArt(SpanFn span, int32_t artId, int32_t x, int32_t y, const Surface& target, int32_t hueIndex) {
    drawArt(span, GetGumpArtRecord(artId), EVERYWHERE, x, y, target, hueIndex);
}

void DrawGumpArtClipped(SpanFn span, int32_t artId, const ScreenRect& clip, int32_t x, int32_t y, const Surface& target,
                        int32_t hueIndex) {
    drawArt(span, GetGumpArtRecord(artId), clip, x, y, target, hueIndex);
}

void DrawGumpArtRecord(SpanFn span, const GumpArtRecord& art, const ScreenRect& clip, int32_t x, int32_t y,
                       const Surface& target, int32_t hueIndex) {
    drawArt(span, art, clip, x, y, target, hueIndex);
}

void BlitBuffer16(SpanFn span, const uint16_t* src, int32_t srcWidth, int32_t srcHeight, int32_t x, int32_t y,
                  const Surface& target, int32_t srcPitch) {
    blitRaw(span, src, EVERYWHERE, srcWidth, srcHeight, x, y, target, srcPitch);
}

void BlitBuffer16Clipped(SpanFn span, const uint16_t* src, const ScreenRect& clip, int32_t srcWidth, int32_t srcHeight,
                         int32_t x, int32_t y, const Surface& target, int32_t srcPitch) {
    blitRaw(span, src, clip, srcWidth, srcHeight, x, y, target, srcPitch);
}

void DrawGumpArtRow(int32_t x, int32_t y, int32_t artId, FrameBitmap& bitmap, const ScreenRect& clip) {
    int32_t w = 0;
    GetGumpArtSize(artId, &w, nullptr);
    if (w <= 0) return;
    const Surface target = bitmap.surface();
    for (int64_t at = x; at <= clip.right; at += w) {
        if (at + w < clip.right) DrawGumpArt(CopySpanTransparent, artId, int32_t(at), y, target);
        else DrawGumpArtClipped(CopySpanTransparent, artId, clip, int32_t(at), y, target);
    }
}

void BlitRows16(int32_t rows, int32_t width, uint16_t* dst, const uint16_t* src, int32_t dstPitch, int32_t srcPitch) {
    if (rows <= 0 || width <= 0 || !dst || !src) return;
    const uint16_t* hue = HueManager::GetHueEntry(0).colors;
    for (int32_t r = 0; r < rows; ++r)
        CopySpanTransparent(dst + ptrdiff_t(r) * dstPitch, src + ptrdiff_t(r) * srcPitch, width, hue);
}
