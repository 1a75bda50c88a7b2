// Animation records and the three routines that read their frames: draw a frame, draw its
// sheared shadow, hit-test it. A record (anim.mul) is a 256-colour palette of 5-5-5 pixels,
// a frame count and a table of frame offsets (relative to the end of the palette, 0 = an
// empty frame); a frame is a small header (centre x, centre y, width, height) followed by
// runs of palette indices, each with a 32-bit header packing its count (bits 0-11), its
// row (bits 12-21) and its first column (bits 22-31) relative to the anchor, both signed
// 10-bit; the header 0x7FFF7FFF ends the frame.
//
// Everything here reads the record through checked offsets: a frame count or offset table
// that does not fit, a frame header beyond the record, or a run whose header or bytes leave
// the record is reported and dropped (a run leaving the record ends the frame). Frames are
// drawn straight from the record; nothing is decoded in advance.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/Surface.h"

namespace AnimFrames {

constexpr size_t PALETTE_BYTES = 512;
constexpr size_t HEADER_BYTES = PALETTE_BYTES + 4;
constexpr size_t FRAME_HEADER_BYTES = 8;
constexpr uint32_t END_OF_FRAME = 0x7FFF7FFFu;

// Hue value bits given to DrawAnimFrame: a hue number (0 none; hue h reads entry h - 1), and
// the partial (only grey colours take the hue) and shadow (darken what is there) modes.
constexpr uint32_t HUE_NUMBER_MASK = 0x3FFF;
constexpr uint32_t HUE_SHADOW = 0x4000;
constexpr uint32_t HUE_PARTIAL = 0x8000;

// A record as read from the data cache. Valid only until the next record is fetched: the
// cache may move what it points into, so no caller keeps one across another lookup.
struct Record {
    const uint8_t* data = nullptr;
    size_t length = 0;
    uint32_t frameCount = 0;
};

// One frame of a record: its header and its runs (up to the record's end).
struct Frame {
    const uint8_t* palette = nullptr; // 256 little-endian 5-5-5 colours
    int16_t centreX = 0;
    int16_t centreY = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    const uint8_t* runs = nullptr;
    size_t runBytes = 0;
};

// The record's header checked against its length. False (with a logged error) for a record
// too short for its palette, count and offset table.
bool OpenRecord(const uint8_t* data, size_t length, Record& out);

enum class FrameResult {
    Found,   // `out` holds the frame
    Empty,   // the frame's offset is 0: nothing to draw
    Beyond,  // the frame number is at or above the record's count
    Bad,     // the offset or header lies outside the record (logged)
};
FrameResult GetFrame(const Record& record, uint32_t frame, Frame& out);

// Direction group of a facing 0..7 (3, 2, 1, 0, 1, 2, 3, 4) and whether it is mirrored
// (facings 0, 1, 2). Only the low three bits are used.
int32_t DirectionGroup(int32_t facing);
bool IsMirrored(int32_t facing);

// Draws the frame with its anchor at world-screen point (ax, ay) into `target`, whose pixel
// (0, 0) shows world-screen point (originX, originY), within target.clip. `hue` is a hue
// value as above.
void DrawAnimFrame(const Surface& target, int32_t originX, int32_t originY, bool mirror, uint32_t hue, int32_t ax,
               int32_t ay, const Frame& frame);
// As DrawAnimFrame, and for every pixel written the pixel of `marks` at the same place (a
// plane laid out as the target) becomes 0xFFFF.
void DrawAnimFrameMarked(const Surface& target, uint16_t* marks, int32_t originX, int32_t originY, bool mirror,
                         uint32_t hue, int32_t ax, int32_t ay, const Frame& frame);
// Whether what DrawAnimFrame writes for a hue value depends on the pixels under it (the
// shadow mode darkens them).
inline bool HueReadsUnder(uint32_t hue) { return (hue & HUE_NUMBER_MASK) != 0 && (hue & HUE_SHADOW) != 0; }
// The frame's shadow: every second row, sheared to the right by half its height above the
// anchor, each covered pixel halved.
void DrawAnimShadow(const Surface& target, int32_t originX, int32_t originY, bool mirror, int32_t ax, int32_t ay,
                const Frame& frame);
// True when world-screen point (x, y) lies on a run of the frame anchored at (ax, ay).
bool HitTestAnimFrame(int32_t x, int32_t y, bool mirror, int32_t ax, int32_t ay, const Frame& frame);

// One run of a frame, decoded and checked (for the seated composer and tests).
struct Run {
    int32_t count = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    const uint8_t* bytes = nullptr;
};
// Walks a frame's runs: Next answers false at the end marker, at the end of the bytes or at
// a run that leaves the record (reported once).
class RunReader {
public:
    explicit RunReader(const Frame& frame) : m_p(frame.runs), m_left(frame.runs ? frame.runBytes : 0) {}
    bool Next(Run& run) {
        if (m_p && m_left >= 4) {
            uint32_t h; // little-endian, as the record is
            std::memcpy(&h, m_p, 4);
            const size_t count = h & 0xFFF;
            if (h != END_OF_FRAME && count <= m_left - 4) {
                run.count = int32_t(count);
                run.yOffset = signed10(h >> 12);
                run.xOffset = signed10(h >> 22);
                run.bytes = m_p + 4;
                m_p += 4 + count;
                m_left -= 4 + count;
                return true;
            }
        }
        return Stop();
    }

private:
    static int32_t signed10(uint32_t v) { return int32_t(v & 0x3FF) - ((v & 0x200) ? 0x400 : 0); }
    // The end of the runs: at the end marker, or at a fault (reported).
    bool Stop();

    const uint8_t* m_p;
    size_t m_left;
};

// A palette entry of the frame, read as one little-endian word.
inline uint16_t PaletteColour(const Frame& f, uint8_t index) {
    uint16_t c;
    std::memcpy(&c, f.palette + size_t(index) * 2, 2);
    return c;
}
static_assert(std::endian::native == std::endian::little, "run headers and palette entries are read as little-endian words");

// A broken record's fault is reported once, not at every draw; this forgets the last one
// reported (for tests).
void ForgetReportedFaults();

// Hues one palette colour as DrawAnimFrame does for a hue value without the shadow bit.
uint16_t HueColour(uint16_t c, uint32_t hue);

} // namespace AnimFrames
