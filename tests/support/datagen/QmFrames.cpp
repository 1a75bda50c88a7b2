// Writers of the movie formats. See QmFrames.h.
#include "support/datagen/QmFrames.h"

#include <algorithm>
#include <cmath>

#include "support/datagen/ByteAppend.h"
#include "media/QmAudioCodecs.h"
#include "media/QmDct.h"

namespace kvtest {

QmBytes qmPcmPayload(const std::vector<int16_t>& samples, int channels, int64_t count) {
    QmBytes out;
    const size_t frames = samples.size() / size_t(channels > 0 ? channels : 1);
    appendLE32(out, uint32_t(count < 0 ? int64_t(frames) : count));
    for (int16_t s : samples) appendLE16(out, uint16_t(s));
    return out;
}

QmBytes qmAdpcmMonoBlock(int k, int shift, const std::array<int8_t, 28>& codes) {
    QmBytes out{uint8_t((k << 4) | (shift & 15))};
    for (size_t i = 0; i < 28; i += 2) out.push_back(uint8_t(((codes[i] & 15) << 4) | (codes[i + 1] & 15)));
    return out;
}

QmBytes qmAdpcmStereoBlock(int kLeft, int shiftLeft, const std::array<int8_t, 28>& left, int kRight,
                           int shiftRight, const std::array<int8_t, 28>& right) {
    QmBytes out{uint8_t((kLeft << 4) | (kRight & 15)), uint8_t((shiftLeft << 4) | (shiftRight & 15))};
    for (size_t i = 0; i < 28; ++i) out.push_back(uint8_t(((left[i] & 15) << 4) | (right[i] & 15)));
    return out;
}

QmBytes qmAdpcmPayload(const std::array<int16_t, 4>& initial, const QmBytes& blocks) {
    QmBytes out;
    appendLE32(out, 0);
    for (int16_t v : initial) appendLE16(out, uint16_t(v));
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}


// The published IMA encoder: the code whose reconstruction comes nearest from below in
// magnitude, and the decoder's reconstruction carried as the next predictor.
uint8_t QmImaEncoder::encode(int32_t sample) {
    int32_t step = QmImaStepSizes[index];
    int32_t diff = sample - predictor;
    uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    int32_t delta = step >> 3;
    if (diff >= step) { code |= 4; diff -= step; delta += step; }
    step >>= 1;
    if (diff >= step) { code |= 2; diff -= step; delta += step; }
    step >>= 1;
    if (diff >= step) { code |= 1; delta += step; }
    predictor += (code & 8) ? -delta : delta;
    predictor = predictor < -32768 ? -32768 : predictor > 32767 ? 32767 : predictor;
    index += QmImaIndexAdjust[code & 7];
    index = index < 0 ? 0 : index > 88 ? 88 : index;
    return code;
}

QmBytes qmImaStereoPayload(const std::vector<int16_t>& interleaved) {
    QmImaEncoder left, right;
    QmBytes out;
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2)
        out.push_back(uint8_t((left.encode(interleaved[i]) << 4) | right.encode(interleaved[i + 1])));
    return out;
}

} // namespace kvtest

// ---- video ----

namespace kvtest {

QmLzWriter::QmLzWriter(uint32_t unpackedSize, bool longHeader) {
    m_out.reserve(64);
    m_out.push_back(uint8_t(longHeader ? 0x11 : 0x10));
    m_out.push_back(0xFB);
    if (longHeader) m_out.resize(m_out.size() + 3, 0);
    for (int shift : {16, 8, 0}) m_out.push_back(uint8_t(unpackedSize >> shift));
}

QmLzWriter& QmLzWriter::copy(const QmBytes& lit, uint32_t length, uint32_t distance, int size) {
    const uint32_t l = uint32_t(lit.size()) & 3, d = distance - 1;
    if (!size) size = (length <= 10 && distance <= 1024) ? 2 : (length <= 67 && distance <= 16384) ? 3 : 4;
    if (size == 2) {
        m_out.push_back(uint8_t(((d >> 8) << 5) | ((length - 3) << 2) | l));
        m_out.push_back(uint8_t(d));
    } else if (size == 3) {
        m_out.push_back(uint8_t(0x80 | (length - 4)));
        m_out.push_back(uint8_t((l << 6) | (d >> 8)));
        m_out.push_back(uint8_t(d));
    } else {
        m_out.push_back(uint8_t(0xC0 | ((d >> 16) << 4) | (((length - 5) >> 8) << 2) | l));
        m_out.push_back(uint8_t(d >> 8));
        m_out.push_back(uint8_t(d));
        m_out.push_back(uint8_t(length - 5));
    }
    m_out.insert(m_out.end(), lit.begin(), lit.end());
    return *this;
}

QmLzWriter& QmLzWriter::literals(const QmBytes& bytes) {
    m_out.push_back(uint8_t(0xE0 | (bytes.size() / 4 - 1)));
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    return *this;
}

QmLzWriter& QmLzWriter::end(const QmBytes& lit) {
    m_out.push_back(uint8_t(0xFC | (lit.size() & 3)));
    m_out.insert(m_out.end(), lit.begin(), lit.end());
    return *this;
}

QmBytes qmLzPack(const QmBytes& in) {
    QmLzWriter w(uint32_t(in.size()));
    const size_t n = in.size();
    constexpr size_t kHash = 1 << 15, kMaxLength = 1028, kWindow = 131072;
    std::vector<int64_t> head(kHash, -1), prev(n, -1);
    auto hash = [&](size_t i) { return ((in[i] << 10) ^ (in[i + 1] << 5) ^ in[i + 2]) & (kHash - 1); };
    auto insert = [&](size_t i) {
        if (i + 2 >= n) return;
        const size_t h = hash(i);
        prev[i] = head[h];
        head[h] = int64_t(i);
    };
    // Literals from `from` to `to`: runs of multiples of 4, the last 0..3 left for the next command.
    auto flush = [&](size_t from, size_t to) {
        while (to - from >= 4) {
            const size_t chunk = std::min<size_t>(112, (to - from) & ~size_t(3));
            w.literals(QmBytes(in.begin() + ptrdiff_t(from), in.begin() + ptrdiff_t(from + chunk)));
            from += chunk;
        }
        return QmBytes(in.begin() + ptrdiff_t(from), in.begin() + ptrdiff_t(to));
    };
    size_t i = 0, pending = 0;
    while (i < n) {
        size_t bestLength = 0, bestDistance = 0;
        if (i + 2 < n) {
            int chain = 48;
            for (int64_t c = head[hash(i)]; c >= 0 && chain-- > 0 && i - size_t(c) <= kWindow; c = prev[size_t(c)]) {
                size_t len = 0;
                while (len < kMaxLength && i + len < n && in[size_t(c) + len] == in[i + len]) ++len;
                const size_t dist = i - size_t(c);
                const bool fits = len >= 5 || (len == 4 && dist <= 16384) || (len == 3 && dist <= 1024);
                if (fits && len > bestLength) {
                    bestLength = len;
                    bestDistance = dist;
                }
            }
        }
        if (!bestLength) {
            insert(i++);
            continue;
        }
        w.copy(flush(pending, i), uint32_t(bestLength), uint32_t(bestDistance));
        for (size_t k = 0; k < bestLength; ++k) insert(i + k);
        i += bestLength;
        pending = i;
    }
    w.end(flush(pending, n));
    return w.bytes();
}

QmBytes qmKeyFrame(int width, int height, const std::vector<QmRgb>& palette, const QmBytes& packed, uint16_t kept,
                   int64_t count) {
    QmBytes out;
    appendLE16(out, uint16_t(width));
    appendLE16(out, uint16_t(height));
    appendLE16(out, kept);
    appendLE16(out, uint16_t(count < 0 ? int64_t(palette.size()) : count));
    appendLE32(out, 0);
    for (const QmRgb& c : palette) out.insert(out.end(), {c.r, c.g, c.b});
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

namespace {
// Values of `bits` bits packed from bit 0 upwards.
void packLow(QmBytes& out, const std::vector<uint32_t>& values, int bits, size_t bytes) {
    const size_t start = out.size();
    out.resize(start + bytes, 0);
    size_t bit = 0;
    for (uint32_t v : values)
        for (int i = 0; i < bits; ++i, ++bit)
            if ((v >> i) & 1) out[start + bit / 8] |= uint8_t(1u << (bit % 8));
}
} // namespace

QmBytes qmDeltaFrame(const QmDeltaSpec& spec) {
    QmBytes out;
    appendLE16(out, uint16_t(spec.vectors.size()));
    appendLE16(out, uint16_t(spec.full.size()));
    appendLE16(out, uint16_t(spec.fourColour.size()));
    appendLE16(out, uint16_t(spec.bits));
    appendLE32(out, 0);
    std::vector<uint32_t> v;
    for (const auto& [x, y] : spec.vectors) {
        v.push_back(uint32_t(x) & 0x3FF);
        v.push_back(uint32_t(y) & 0x3FF);
    }
    packLow(out, v, 10, ((20 * spec.vectors.size() + 31) / 8) & ~size_t(3));
    for (const auto& b : spec.full) out.insert(out.end(), b.begin(), b.end());
    for (const QmFourColourBlock& b : spec.fourColour) {
        out.insert(out.end(), b.colours, b.colours + 4);
        uint32_t selectors = 0;
        for (int k = 0; k < 16; ++k) selectors |= uint32_t(b.pixels[15 - k] & 3) << (2 * k);
        appendLE32(out, selectors);
    }
    packLow(out, spec.indexes, spec.bits, (size_t(spec.bits) * spec.indexes.size() + 7) / 8);
    return out;
}

void qmForwardDct(const double in[64], double out[64]) {
    static const auto basis = [] { // basis[k][n] = C(k) / 2 * cos((2n + 1) k pi / 16)
        std::array<std::array<double, 8>, 8> b{};
        const double pi = 3.14159265358979323846;
        for (int k = 0; k < 8; ++k)
            for (int n = 0; n < 8; ++n) b[size_t(k)][size_t(n)] = (k ? 0.5 : std::sqrt(0.125)) * std::cos((2 * n + 1) * k * pi / 16);
        return b;
    }();
    double rows[64]; // rows[8y + u]: each row transformed across
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int x = 0; x < 8; ++x) sum += in[8 * y + x] * basis[size_t(u)][size_t(x)];
            rows[8 * y + u] = sum;
        }
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y) sum += rows[8 * y + u] * basis[size_t(v)][size_t(y)];
            out[8 * v + u] = sum;
        }
}

void QmType3Block::put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) m_bits.push_back((v >> i) & 1);
}
QmType3Block& QmType3Block::dc(int value) { return put(uint8_t(value), 8), *this; }
QmType3Block& QmType3Block::zero() { return put(0, 3), *this; }
QmType3Block& QmType3Block::twoZeros() { return put(4, 3), *this; }
QmType3Block& QmType3Block::run(int length) { return put((uint32_t(length) << 2) | 1, 8), *this; }
QmType3Block& QmType3Block::plus() { return put(2, 3), *this; }
QmType3Block& QmType3Block::minus() { return put(6, 3), *this; }
QmType3Block& QmType3Block::level6(int value) { return put(((uint32_t(value) & 63) << 2) | 3, 8), *this; }
QmType3Block& QmType3Block::level8(int value) { return put(0xFF, 8), put(uint8_t(value), 8), *this; }

QmType3Block& QmType3Block::levels(const int ac[63]) {
    for (int i = 0; i < 63;) {
        if (!ac[i]) {
            int z = 0;
            while (i + z < 63 && !ac[i + z]) ++z;
            if (z == 1)
                zero();
            else if (z == 2)
                twoZeros();
            else
                run(z);
            i += z;
            continue;
        }
        const int v = std::clamp(ac[i], -128, 127);
        if (v == 1)
            plus();
        else if (v == -1)
            minus();
        else if (v >= -32 && v <= 31)
            level6(v);
        else
            level8(v);
        ++i;
    }
    return *this;
}

namespace {
QmBytes lowFirstBytes(const std::vector<bool>& bits, size_t minBytes) {
    QmBytes out(std::max((bits.size() + 7) / 8, minBytes), 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) out[i / 8] |= uint8_t(1u << (i % 8));
    return out;
}
} // namespace

QmBytes qmType3Coded(const std::array<QmType3Block, 6>& blocks, size_t minBytes) {
    std::vector<bool> bits;
    for (const QmType3Block& b : blocks) b.appendTo(bits);
    QmBytes body = lowFirstBytes(bits, std::max<size_t>(minBytes, 13));
    body.insert(body.begin(), uint8_t(body.size()));
    return body;
}

QmBytes qmType3Flat(int mode, const std::vector<int8_t>& values) {
    QmBytes out{uint8_t(mode)};
    for (int8_t v : values) {
        out.push_back(uint8_t(v));
        if (mode == 12) out.push_back(0xEE); // the unused odd bytes
    }
    return out;
}

QmBytes qmDctFrame(int width, int height, int quality, uint8_t flags, const QmBytes& macroblocks) {
    QmBytes out;
    appendLE16(out, uint16_t(width));
    appendLE16(out, uint16_t(height));
    out.push_back(uint8_t(quality));
    appendLE16(out, 0);
    out.push_back(flags);
    out.insert(out.end(), macroblocks.begin(), macroblocks.end());
    return out;
}

void QmType4Writer::bits(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) m_bits.push_back((v >> i) & 1);
}
void QmType4Writer::bits(const char* pattern) {
    for (; *pattern; ++pattern) m_bits.push_back(*pattern == '1');
}
void QmType4Writer::moved(int dx, int dy) {
    bits(2, 2); // flag 1, the unused bit 0
    bits(uint32_t(dx) & 15, 4);
    bits(uint32_t(dy) & 15, 4);
}
void QmType4Writer::coded() { bits(0, 1); }

void QmType4Writer::dc(int diff, bool chroma) {
    static const char* const luma[9] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
    static const char* const chromaCodes[9] = {"00",    "01",     "10",      "110",     "1110",
                                               "11110", "111110", "1111110", "11111110"};
    int size = 0;
    while (size < 8 && (1 << size) <= std::abs(diff)) ++size;
    bits(chroma ? chromaCodes[size] : luma[size]);
    if (size) bits(uint32_t(diff > 0 ? diff : diff + (1 << size) - 1), size);
}

void QmType4Writer::ac(int run, int level) {
    struct Short {
        int run, level;
        const char* code;
    };
    static const Short shortCodes[] = {{0, 1, "11"},   {1, 1, "011"},   {0, 2, "0100"}, {2, 1, "0101"},
                                       {0, 3, "00101"}, {3, 1, "00111"}, {4, 1, "00110"}};
    for (const Short& s : shortCodes)
        if (s.run == run && s.level == std::abs(level)) {
            bits(s.code);
            bits(level < 0 ? 1 : 0, 1);
            return;
        }
    escape(run, level);
}

void QmType4Writer::escape(int run, int level) {
    bits("000001");
    bits(uint32_t(run), 6);
    level = std::clamp(level, -255, 255);
    if (level >= 128)
        bits(0, 8), bits(uint32_t(level), 8);
    else if (level <= -128)
        bits(0x80, 8), bits(uint32_t(level + 256), 8);
    else
        bits(uint8_t(level), 8);
}

QmBytes QmType4Writer::bytes() const {
    QmBytes out(((m_bits.size() + 31) / 32) * 4, 0);
    for (size_t i = 0; i < m_bits.size(); ++i)
        if (m_bits[i]) out[(i / 32) * 4 + (3 - (i % 32) / 8)] |= uint8_t(0x80u >> (i % 8));
    return out;
}

namespace {

// The six blocks of the macroblock at (mx, my): 8x8 samples of Y (four), Cb and Cr.
using Samples = std::array<std::array<double, 64>, 6>;
Samples macroblockSamples(const QmPicture& pic, int mx, int my, bool studio) {
    Samples s{};
    auto ycc = [&](QmRgb c, double out[3]) {
        const double r = c.r, g = c.g, b = c.b;
        if (studio) {
            out[0] = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
            out[1] = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
            out[2] = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
        } else {
            out[0] = 0.299 * r + 0.587 * g + 0.114 * b;
            out[1] = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b;
            out[2] = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
        }
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            double v[3];
            ycc(pic.at(16 * mx + x, 16 * my + y), v);
            s[size_t((y / 8) * 2 + x / 8)][size_t(8 * (y % 8) + x % 8)] = v[0];
            s[4][size_t(8 * (y / 2) + x / 2)] += v[1] / 4;
            s[5][size_t(8 * (y / 2) + x / 2)] += v[2] / 4;
        }
    return s;
}

// Levels in scan order of one block: the DCT of the samples (less `centre`) over the steps.
std::array<int, 64> blockLevels(const std::array<double, 64>& samples, double centre, const int32_t quant[64]) {
    double in[64], f[64];
    for (int i = 0; i < 64; ++i) in[i] = samples[size_t(i)] - centre;
    qmForwardDct(in, f);
    const uint8_t* zz = QmZigzag();
    const int32_t* s = QmScaleTable();
    std::array<int, 64> levels{};
    for (int k = 0; k < 64; ++k) {
        const int p = zz[k], u = p / 8, v = p % 8;
        const double step = double(quant[p]) / s[p];
        levels[size_t(k)] = int(std::lround(f[8 * v + u] / step));
    }
    return levels;
}

} // namespace

QmBytes qmEncodeType3(const QmPicture& pic, int quality) {
    int32_t quant[64];
    QmBuildType3Quantiser(quality, quant);
    QmBytes mbs;
    for (int my = 0; my < pic.height / 16; ++my)
        for (int mx = 0; mx < pic.width / 16; ++mx) {
            const Samples s = macroblockSamples(pic, mx, my, false);
            std::array<std::array<int, 64>, 6> levels;
            for (size_t b = 0; b < 6; ++b) levels[b] = blockLevels(s[b], 128, quant);
            // Drop the highest frequencies until the macroblock fits its mode byte.
            for (int keep = 63;; keep -= 4) {
                std::array<QmType3Block, 6> blocks;
                for (size_t b = 0; b < 6; ++b) {
                    int ac[63];
                    for (int k = 1; k < 64; ++k) ac[k - 1] = k <= keep ? levels[b][size_t(k)] : 0;
                    blocks[b].dc(std::clamp(levels[b][0], -128, 127)).levels(ac);
                }
                const QmBytes mb = qmType3Coded(blocks);
                if (mb.size() <= 256 || keep <= 0) {
                    mbs.insert(mbs.end(), mb.begin(), mb.end());
                    break;
                }
            }
        }
    return qmDctFrame(pic.width, pic.height, quality, 0, mbs);
}

QmBytes qmEncodeType4(const QmPicture& pic, int quality, uint8_t flags) {
    int32_t quant[64];
    QmBuildType4Quantiser(quality, quant);
    const bool studio = flags & QM_TYPE4_FULL_COLOUR;
    QmType4Writer w;
    int predictor[3] = {0, 0, 0};
    for (int my = 0; my < pic.height / 16; ++my)
        for (int mx = 0; mx < pic.width / 16; ++mx) {
            if (!(flags & QM_TYPE4_NO_MOTION)) w.coded();
            const Samples s = macroblockSamples(pic, mx, my, studio);
            for (size_t b = 0; b < 6; ++b) {
                const std::array<int, 64> levels = blockLevels(s[b], studio ? 0 : 128, quant);
                const int comp = b < 4 ? 0 : int(b) - 3;
                const int dc = std::clamp(levels[0], predictor[comp] - 255, predictor[comp] + 255);
                w.dc(dc - predictor[comp], comp != 0);
                predictor[comp] = dc;
                int run = 0;
                for (size_t k = 1; k < 64; ++k) {
                    if (!levels[k]) {
                        ++run;
                        continue;
                    }
                    w.ac(run, levels[k]);
                    run = 0;
                }
                w.endOfBlock();
            }
        }
    return qmDctFrame(pic.width, pic.height, quality, flags, w.bytes());
}

QmPicture qmTestPicture(int w, int h) {
    QmPicture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x - w * 0.3, dy = y - h * 0.5, r = h * 0.3;
            QmRgb c{uint8_t(30 + 200 * x / w), uint8_t(40 + 150 * y / h), uint8_t(120 + 80 * std::sin(x * 0.08))};
            if (dx * dx + dy * dy < r * r) c = {230, 200, 40};
            if (x >= w * 5 / 8 && x < w * 15 / 16 && y >= h / 5 && y < h * 4 / 5 && (x / 6) % 2) c = {20, 20, 160};
            p.pixels.push_back(c);
        }
    return p;
}

QmSampleFrames qmSampleFrames(int w, int h) {
    const QmPicture pic = qmTestPicture(w, h);
    QmSampleFrames f;
    std::vector<QmRgb> cube;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) cube.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
    QmBytes indexed;
    for (const QmRgb& c : pic.pixels)
        indexed.push_back(uint8_t(36 * ((c.r + 25) / 51) + 6 * ((c.g + 25) / 51) + (c.b + 25) / 51));
    f.key = qmKeyFrame(w, h, cube, qmLzPack(indexed));

    QmDeltaSpec delta;
    delta.vectors = {{8, 4}, {0, 4}, {8, 0}, {0, 0}};
    delta.fourColour = {QmFourColourBlock{{0, 215, 180, 30}, {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2}}};
    delta.bits = 3;
    for (int by = 0; by < h / 4; ++by)
        for (int bx = 0; bx < w / 4; ++bx) {
            const bool right = bx * 4 + 8 > w - 4, bottom = by * 4 + 4 > h - 4;
            uint32_t i = right ? (bottom ? 3 : 1) : (bottom ? 2 : 0);
            if (by < 4 && bx % 4 == 0) i = 4;
            delta.indexes.push_back(i);
        }
    f.delta = qmDeltaFrame(delta);
    f.dct = qmEncodeType3(pic, 80);
    f.mpeg = qmEncodeType4(pic, 80, 0);
    f.mpegFullColour = qmEncodeType4(pic, 80, QM_TYPE4_FULL_COLOUR);
    return f;
}

} // namespace kvtest
