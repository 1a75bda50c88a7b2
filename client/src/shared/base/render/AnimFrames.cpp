#include "render/AnimFrames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "render/GraphicManager.h"
#include "render/LightTables.h"
#include "render/hue.h"

namespace AnimFrames {

namespace {

// A broken record is drawn every frame; its fault is reported once, not sixty times a second.
const uint8_t* lastRecord = nullptr;
size_t lastWhere = SIZE_MAX;
void reportBadRecord(const uint8_t* record, size_t where, const char* what) {
    if (record == lastRecord && where == lastWhere) return;
    lastRecord = record;
    lastWhere = where;
    KVReport::error("AnimFrames: %s at byte %zu of an animation record; dropped.\n", what, where);
}


// In the shadow modes, the colour each palette index is written as, or kDarken + the shade
// row it darkens the pixel under it with.
constexpr uint32_t kDarken = 0x10000;

struct ShadowTable {
    uint32_t v[256];
};

void buildShadowTable(const Frame& f, uint32_t hue, ShadowTable& t) {
    const bool greyOnly = (hue & HUE_PARTIAL) != 0;
    for (int i = 0; i < 256; ++i) {
        const uint16_t c = PaletteColour(f, uint8_t(i));
        if (greyOnly && !IsGreyPixel(c)) t.v[i] = c;
        else t.v[i] = kDarken + uint32_t(std::max(0, 23 - int32_t((c >> 10) & 31)));
    }
}

inline uint16_t darken(uint16_t p, uint32_t row) {
    const uint8_t* s = LightTables::shade[row & 31];
    return uint16_t((s[(p >> 10) & 31] << 10) | (s[(p >> 5) & 31] << 5) | s[p & 31]);
}

} // namespace

void ForgetReportedFaults() {
    lastRecord = nullptr;
    lastWhere = SIZE_MAX;
}

uint16_t HueColour(uint16_t c, uint32_t hue) {
    const int32_t e = int32_t(hue & HUE_NUMBER_MASK);
    if (e == 0) return c;
    if (hue & HUE_PARTIAL) return IsGreyPixel(c) ? HueManager::GetHueColor(e - 1, c >> 10) : c;
    return HueManager::GetHueColor(e - 1, c >> GraphicManager::redShift);
}

bool OpenRecord(const uint8_t* data, size_t length, Record& out) {
    out = Record{};
    if (!data || length < HEADER_BYTES) {
        if (data) KVReport::error("AnimFrames: an animation record of %zu bytes has no palette and frame count; dropped.\n", length);
        return false;
    }
    const uint32_t n = bytes::get32le(data + PALETTE_BYTES);
    // 64-bit sum: a huge count cannot wrap around the length test.
    if (uint64_t(HEADER_BYTES) + uint64_t(n) * 4u > length) {
        KVReport::error("AnimFrames: an animation record of %zu bytes claims %u frames; dropped.\n", length, n);
        return false;
    }
    out.data = data;
    out.length = length;
    out.frameCount = n;
    return true;
}

FrameResult GetFrame(const Record& r, uint32_t frame, Frame& out) {
    out = Frame{};
    if (!r.data || frame >= r.frameCount) return FrameResult::Beyond;
    const uint32_t offset = bytes::get32le(r.data + HEADER_BYTES + size_t(frame) * 4);
    if (offset == 0) return FrameResult::Empty;
    const uint64_t at = uint64_t(PALETTE_BYTES) + offset;
    if (at + FRAME_HEADER_BYTES > r.length) {
        reportBadRecord(r.data, size_t(HEADER_BYTES + size_t(frame) * 4), "a frame offset beyond the record");
        return FrameResult::Bad;
    }
    const uint8_t* p = r.data + at;
    out.palette = r.data;
    out.centreX = int16_t(bytes::get16le(p));
    out.centreY = int16_t(bytes::get16le(p + 2));
    out.width = bytes::get16le(p + 4);
    out.height = bytes::get16le(p + 6);
    out.runs = p + FRAME_HEADER_BYTES;
    out.runBytes = r.length - size_t(at) - FRAME_HEADER_BYTES;
    return FrameResult::Found;
}

int32_t DirectionGroup(int32_t facing) {
    static constexpr int8_t groups[8] = {3, 2, 1, 0, 1, 2, 3, 4};
    return groups[facing & 7];
}

bool IsMirrored(int32_t facing) { return (facing & 7) <= 2; }

bool RunReader::Stop() {
    // A frame must end with its marker; running out of bytes first is a fault.
    if (!m_p) return false;
    if (m_left < 4) {
        reportBadRecord(m_p, m_left, m_left != 0 ? "a run header cut short by the record's end" : "a frame without its end marker");
    } else if (bytes::get32le(m_p) != END_OF_FRAME) {
        reportBadRecord(m_p, m_left, "a run leaving the record");
    }
    m_p = nullptr;
    return false;
}

namespace {

// The runs of a frame inside the clip, each pixel written as `colour` gives it for the
// run's byte (and the pixel under it); with `marks`, its pixel at the place of each one
// written becomes 0xFFFF.
template <class Colour>
void drawRuns(const Surface& target, const Frame& frame, bool mirror, int32_t bx, int32_t by, Colour colour,
              uint16_t* marks) {
    const ScreenRect& clip = target.clip;
    RunReader reader(frame);
    Run run;
    while (reader.Next(run)) {
        const int32_t row = by + run.yOffset;
        if (row >= clip.bottom) break;
        if (row < clip.top || run.count == 0) continue;
        // The run covers columns [start, start + count); mirrored, byte i lands at
        // start + count - 1 - i.
        const int32_t start = mirror ? bx - run.xOffset - run.count : bx + run.xOffset;
        const int32_t from = std::max(start, clip.left), to = std::min(start + run.count, clip.right);
        if (from >= to) continue;
        uint16_t* dst = target.row(row);
        if (marks) std::fill(marks + (dst - target.pixels) + from, marks + (dst - target.pixels) + to, uint16_t(0xFFFF));
        const uint8_t* src = run.bytes;
        if (!mirror) {
            for (int32_t c = from; c < to; ++c) dst[c] = colour(src[c - start], dst[c]);
        } else {
            const int32_t last = start + run.count - 1;
            for (int32_t c = from; c < to; ++c) dst[c] = colour(src[last - c], dst[c]);
        }
    }
}

} // namespace

void DrawAnimFrame(const Surface& target, int32_t originX, int32_t originY, bool mirror, uint32_t hue, int32_t ax,
               int32_t ay, const Frame& frame) {
    DrawAnimFrameMarked(target, nullptr, originX, originY, mirror, hue, ax, ay, frame);
}

void DrawAnimFrameMarked(const Surface& target, uint16_t* marks, int32_t originX, int32_t originY, bool mirror,
                         uint32_t hue, int32_t ax, int32_t ay, const Frame& frame) {
    if (!target.pixels || target.clip.empty() || !frame.runs) return;
    const int32_t bx = ax - originX, by = ay - originY;
    auto colourOf = [&frame](uint8_t i) { return PaletteColour(frame, i); };
    const uint32_t e = hue & HUE_NUMBER_MASK;
    if (e == 0) {
        drawRuns(target, frame, mirror, bx, by, [colourOf](uint8_t i, uint16_t) { return colourOf(i); }, marks);
        return;
    }
    if (hue & HUE_SHADOW) {
        ShadowTable table;
        buildShadowTable(frame, hue, table);
        drawRuns(target, frame, mirror, bx, by, [&table](uint8_t i, uint16_t under) {
            const uint32_t v = table.v[i];
            return v >= kDarken ? darken(under, v - kDarken) : uint16_t(v);
        }, marks);
        return;
    }
    // A hued pixel is the hue's shade for its colour's red channel (a partial hue only on
    // greys), looked up as it is drawn: a frame drawn into a dirty rectangle writes fewer
    // pixels than a palette has entries.
    const uint16_t* ramp = HueManager::GetHueEntry(int32_t(e) - 1).colors;
    if (hue & HUE_PARTIAL) {
        drawRuns(target, frame, mirror, bx, by, [colourOf, ramp](uint8_t i, uint16_t) {
            const uint16_t c = colourOf(i);
            return IsGreyPixel(c) ? ramp[(c >> 10) & 31] : c;
        }, marks);
        return;
    }
    const int32_t shift = GraphicManager::redShift;
    drawRuns(target, frame, mirror, bx, by, [colourOf, ramp, shift](uint8_t i, uint16_t) { return ramp[(colourOf(i) >> shift) & 31]; }, marks);
}

void DrawAnimShadow(const Surface& target, int32_t originX, int32_t originY, bool mirror, int32_t ax, int32_t ay,
                const Frame& frame) {
    if (!target.pixels || target.clip.empty() || !frame.runs) return;
    const ScreenRect& clip = target.clip;
    const int32_t bx = ax - originX, by = ay - originY;
    RunReader reader(frame);
    Run run;
    while (reader.Next(run)) {
        if (run.yOffset & 1) continue;
        const int32_t half = run.yOffset >> 1;
        const int32_t row = by + half;
        if (row >= clip.bottom) break;
        if (row < clip.top) continue;
        const int32_t start = mirror ? bx - run.xOffset - half - run.count : bx + run.xOffset - half;
        const int32_t from = std::max(start, clip.left), to = std::min(start + run.count, clip.right);
        uint16_t* dst = target.row(row);
        for (int32_t c = from; c < to; ++c) dst[c] = uint16_t((dst[c] >> 1) & 0x3DEF);
    }
}

bool HitTestAnimFrame(int32_t x, int32_t y, bool mirror, int32_t ax, int32_t ay, const Frame& frame) {
    RunReader reader(frame);
    Run run;
    while (reader.Next(run)) {
        const int32_t row = ay + run.yOffset;
        if (row > y) return false;
        if (row != y) continue;
        const int32_t start = mirror ? ax - run.xOffset - run.count : ax + run.xOffset;
        if (x >= start && x < start + run.count) return true;
    }
    return false;
}

} // namespace AnimFrames
