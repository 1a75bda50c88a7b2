#include "support/datagen/AnimWriter.h"

#include <algorithm>

#include "support/datagen/ByteAppend.h"

namespace kvtest {

namespace {

uint32_t runHeader(int32_t count, int32_t x, int32_t y) {
    return uint32_t(count & 0xFFF) | (uint32_t(y & 0x3FF) << 12) | (uint32_t(x & 0x3FF) << 22);
}

void put16(Bytes& b, uint16_t v) { appendLE16(b, v); }
void put32(Bytes& b, uint32_t v) { appendLE32(b, v); }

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
    if (!f.runs.empty()) {
        for (const AnimRunSpec& r : f.runs)
            putRun(r.countOverride >= 0 ? r.countOverride : int32_t(r.bytes.size()), r.x, r.y, r.bytes.data(),
                   r.bytes.size());
    } else {
        // Row r of the grid lies (height - r) rows above the frame's bottom, which lies
        // centreY rows above the anchor.
        for (int32_t row = 0; row < f.height; ++row) {
            const int32_t y = row - f.height - f.centreY;
            int32_t col = 0;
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
    if (f.endMarker) put32(b, 0x7FFF7FFFu);
    return b;
}

// 3 x 5 digits, one row a byte of three bits.
constexpr uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                                    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

} // namespace

Bytes makeAnimRecord(const AnimRecordSpec& spec) {
    Bytes b;
    for (uint16_t c : spec.palette) put16(b, c);
    const uint32_t n = uint32_t(spec.frames.size());
    put32(b, spec.countOverride ? *spec.countOverride : n);
    std::vector<Bytes> frames;
    for (const AnimFrameSpec& f : spec.frames) frames.push_back(f.empty ? Bytes{} : frameBytes(f));
    uint32_t at = 4 + 4 * n;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t off = spec.frames[i].empty ? 0 : at;
        if (auto it = spec.offsetOverride.find(int32_t(i)); it != spec.offsetOverride.end()) off = it->second;
        put32(b, off);
        at += uint32_t(frames[i].size());
    }
    for (const Bytes& f : frames) b.insert(b.end(), f.begin(), f.end());
    return b;
}

size_t animFrameOffset(const AnimRecordSpec& spec, int32_t frame) {
    size_t at = 512 + 4 + 4 * spec.frames.size();
    for (int32_t i = 0; i < frame; ++i)
        if (!spec.frames[size_t(i)].empty) at += frameBytes(spec.frames[size_t(i)]).size();
    return at;
}

namespace AnimPalette {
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
    // Action colours: a wheel of bright hues, never grey.
    for (int a = 0; a < 40; ++a) {
        const int r = 8 + (a * 11) % 24, g = 8 + (a * 5) % 24, bl = 31 - (a * 7) % 20;
        p[BODY_FIRST + a] = rgb555(r, g == r ? (g + 3) & 31 : g, bl == r ? (bl + 5) & 31 : bl);
    }
}
} // namespace AnimPalette

AnimFrameSpec makeFigure(const FigureSpec& s) {
    AnimFrameSpec f;
    f.width = s.width;
    f.height = s.height + s.reachBelow;
    f.centreX = int16_t(s.centreX);
    f.centreY = int16_t(s.reachBelow > 0 ? -s.reachBelow : s.centreY);
    f.pixels.assign(size_t(f.width) * f.height, 0);
    auto at = [&f](int32_t x, int32_t y) -> uint8_t& { return f.pixels[size_t(y) * f.width + x]; };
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
    for (int32_t x = f.width / 2 + head / 2; x < std::min(f.width, f.width / 2 + head / 2 + 2); ++x)
        at(x, noseY) = AnimPalette::NOSE;
    // The frame's digit in the body's middle.
    const int32_t dx = f.width / 2 - 1, dy = head + 2;
    for (int32_t r = 0; r < 5 && dy + r < f.height; ++r)
        for (int32_t c = 0; c < 3 && dx + c < f.width; ++c)
            if (kDigits[s.frame % 10][r] & (4 >> c)) at(dx + c, dy + r) = AnimPalette::DIGIT;
    return f;
}

AnimFrameSpec makeOverlay(const FigureSpec& s, const OverlaySpec& o) {
    AnimFrameSpec f = makeFigure(s);
    std::fill(f.pixels.begin(), f.pixels.end(), uint8_t(0));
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
    for (int32_t action : actions) {
        for (int32_t g = 0; g < 5; ++g) {
            AnimRecordSpec rec;
            AnimPalette::fill(rec.palette);
            for (int32_t i = 0; i < frames; ++i) rec.frames.push_back(makeOverlay(shape, overlay));
            m_mul.add(recordIndex(animation, action, g), makeAnimRecord(rec));
        }
    }
}

int32_t AnimFilesWriter::recordIndex(int32_t body, int32_t action, int32_t group) {
    if (body < 200) return 110 * body + 5 * action + group;
    if (body < 400) return 22000 + 65 * (body - 200) + 5 * action + group;
    return 35000 + 175 * (body - 400) + 5 * action + group;
}

void AnimFilesWriter::addBody(int32_t body, const std::vector<int32_t>& actions, int32_t frames,
                              const FigureSpec& shape) {
    for (int32_t action : actions) {
        for (int32_t g = 0; g < 5; ++g) {
            AnimRecordSpec rec;
            AnimPalette::fill(rec.palette);
            for (int32_t i = 0; i < frames; ++i) {
                FigureSpec fs = shape;
                fs.action = action;
                fs.group = g;
                fs.frame = i;
                rec.frames.push_back(makeFigure(fs));
            }
            m_mul.add(recordIndex(body, action, g), makeAnimRecord(rec));
        }
    }
}

void AnimFilesWriter::addRecord(int32_t index, const Bytes& record) { m_mul.add(index, record); }

bool AnimFilesWriter::write(const std::string& folder) const {
    return m_mul.write(folder + "anim.idx", folder + "anim.mul");
}

} // namespace kvtest
