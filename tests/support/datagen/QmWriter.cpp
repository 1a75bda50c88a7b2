/*
 * Assembles a chunked movie in memory and composes the demo intro with it. Each writer method
 * appends to one byte buffer and returns the writer, so calls can be chained and their order is
 * the order in the file; save() writes the buffer out whole. The intro puts an audio header first,
 * then for each frame a slice of sound followed by a key frame or a repeat. Sizes and contents can
 * be given deliberately inconsistent, for cut or malformed movies.
 */
#include "support/datagen/QmWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "support/datagen/ByteAppend.h"
#include "support/datagen/MpegWriter.h"

namespace kvtest {

QmWriter& QmWriter::chunk(const char* tag, const QmBytes& payload, int64_t sizeField) {
    m_out.insert(m_out.end(), tag, tag + 4);
    // The size counts the 8 bytes of tag and size field, so a payload of 100 bytes stores 108. A
    // `sizeField` of zero or more is written as it stands.
    appendLE32(m_out, uint32_t(sizeField < 0 ? int64_t(payload.size()) + 8 : sizeField));
    m_out.insert(m_out.end(), payload.begin(), payload.end());
    return *this;
}

// The size field announces `payloadSize` bytes while only `written` follows, as in a file that
// ends early.
QmWriter& QmWriter::cutChunk(const char* tag, uint32_t payloadSize, const QmBytes& written) {
    m_out.insert(m_out.end(), tag, tag + 4);
    appendLE32(m_out, payloadSize + 8);
    m_out.insert(m_out.end(), written.begin(), written.end());
    return *this;
}

QmWriter& QmWriter::audioHeader(const std::vector<QmHeaderField>& fields, const char* tag, const QmBytes& before,
                                bool noEnd) {
    QmBytes p = {0, 0, 0, 0};
    p.insert(p.end(), before.begin(), before.end());
    p.push_back(0xFD);
    for (const QmHeaderField& f : fields) {
        p.push_back(f.tag);
        p.push_back(uint8_t(f.bytes));
        // Values go high byte first, unlike the chunk sizes: 22050 in 4 bytes is 00 00 56 22.
        // Fields wider than 8 bytes are filled with zeros in front, since shifting a 64-bit value
        // by 64 or more is undefined.
        for (int i = f.bytes - 1; i >= 0; --i) p.push_back(i >= 8 ? 0 : uint8_t(uint64_t(f.value) >> (8 * i)));
    }
    if (!noEnd) p.push_back(0x8A);
    return chunk(tag, p);
}

QmWriter& QmWriter::video(int type, const QmBytes& frame) {
    static const char* tags[] = {"kVGT", "fVGT", "pQGT", "pIQT"};
    // Types 1 to 4 pick the tags in order; the mask wraps other values into the table, so 5 gives
    // the first tag again.
    return chunk(tags[(type - 1) & 3], frame);
}

QmWriter& QmWriter::raw(const QmBytes& bytes) {
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    return *this;
}

bool QmWriter::save(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(m_out.data(), 1, m_out.size(), f) == m_out.size();
    // fclose comes first so the file is closed even after a short write, and its result counts
    // because buffered data may fail only then.
    return std::fclose(f) == 0 && ok;
}

std::vector<QmHeaderField> qmImaHeader(int32_t rate) {
    return {{0x82, 2, 1}, {0x83, 10, 1}, {0x84, rate, 4}};
}

namespace {

// One picture of the demo intro as a key frame: its own palette of the colours it holds
// (their low bits dropped until they fit in 256) and the packed picture.
QmBytes introKeyFrame(int w, int h, int frame, int frames) {
    std::vector<QmRgb> pixels;
    pixels.reserve(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QuadrantColour c = demoIntroPicture(x, y, frame, w, h, frames);
            pixels.push_back({c.r, c.g, c.b});
        }
    // Starts with exact colours and drops one more low bit of each channel on every retry. At 6
    // dropped bits at most 4 * 4 * 4 = 64 keys remain, so a pass succeeds by then.
    for (int drop = 0; drop < 8; ++drop) {
        std::map<uint32_t, uint8_t> slot;
        std::vector<QmRgb> palette;
        QmBytes indexed;
        indexed.reserve(pixels.size());
        const auto key = [drop](const QmRgb& c) { return uint32_t(c.r >> drop) << 16 | uint32_t(c.g >> drop) << 8 | (c.b >> drop); };
        for (const QmRgb& c : pixels) {
            auto [it, added] = slot.try_emplace(key(c), uint8_t(palette.size()));
            if (added) {
                // A 257th colour ends the pass before its slot number, which has wrapped to 0, is
                // used. The short `indexed` then tells the check below to retry.
                if (palette.size() == 256) break;
                // The palette keeps the first colour seen with a key at full precision, and later
                // colours with that key take its slot.
                palette.push_back(c);
            }
            indexed.push_back(it->second);
        }
        if (indexed.size() < pixels.size()) continue;
        // Unused entries are filled up so that the palette has 256 entries whatever the picture
        // needs.
        palette.resize(256);
        return qmKeyFrame(w, h, palette, qmLzPack(indexed));
    }
    return {};
}

} // namespace

QmBytes qmDemoIntro(int seconds) {
    // The night over the hills of intro.mpg, a new picture every third frame (the frames
    // between repeat it: a delta frame whose every block is copied in place).
    const int w = 320, h = 240, fps = 15, total = seconds * fps;
    QmDeltaSpec still;
    still.vectors = {{0, 0}};
    const QmBytes repeat = qmDeltaFrame(still);
    QmWriter qm;
    qm.audioHeader(qmImaHeader());
    const int rate = 22050;
    // 22050 / 15 = 1470 divides evenly, so sound and pictures stay together without a remainder to
    // carry.
    const int perFrame = rate / fps;
    // One IMA stream cut into chunks (the decoder's state carries over from chunk to chunk):
    // a soft low chord.
    std::vector<int16_t> samples;
    for (int s = 0; s < total * perFrame; ++s) {
        // The sound rises over the first second and falls over the last.
        const double t = double(s) / rate, fade = std::min(1.0, std::min(t, double(seconds) - t));
        const double v = std::sin(2 * 3.14159265358979 * 110.0 * t) + 0.5 * std::sin(2 * 3.14159265358979 * 165.0 * t);
        // The two sines together stay within 1.5, so the peak of 4500 fits 16 bits.
        samples.push_back(int16_t(std::lround(3000.0 * fade * v)));
        // The same value again for the right channel.
        samples.push_back(samples.back());
    }
    const QmBytes ima = qmImaStereoPayload(samples);
    for (int i = 0; i < total; ++i) {
        // The IMA payload has one byte per stereo sample pair, so a frame's sound is exactly
        // `perFrame` bytes and sample counts serve as byte offsets.
        qm.audio(QmBytes(ima.begin() + i * perFrame, ima.begin() + (i + 1) * perFrame));
        // Frame 0 is a key frame, so each repeat has a picture before it to copy.
        if (i % 3 == 0) qm.video(1, introKeyFrame(w, h, i, total));
        else qm.video(2, repeat);
    }
    qm.end();
    return qm.bytes();
}

bool writeDemoIntro(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder + "music", ec);
    QmWriter w;
    w.raw(qmDemoIntro());
    // The movie is already built by now; a directory error only keeps it from being saved.
    return !ec && w.save(folder + "music/intro.wve");
}

} // namespace kvtest
