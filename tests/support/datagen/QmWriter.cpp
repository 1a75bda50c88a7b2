#include "support/datagen/QmWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "support/datagen/ByteAppend.h"

namespace kvtest {

QmWriter& QmWriter::chunk(const char* tag, const QmBytes& payload, int64_t sizeField) {
    m_out.insert(m_out.end(), tag, tag + 4);
    appendLE32(m_out, uint32_t(sizeField < 0 ? int64_t(payload.size()) + 8 : sizeField));
    m_out.insert(m_out.end(), payload.begin(), payload.end());
    return *this;
}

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
        for (int i = f.bytes - 1; i >= 0; --i) p.push_back(i >= 8 ? 0 : uint8_t(uint64_t(f.value) >> (8 * i)));
    }
    if (!noEnd) p.push_back(0x8A);
    return chunk(tag, p);
}

QmWriter& QmWriter::video(int type, const QmBytes& frame) {
    static const char* tags[] = {"kVGT", "fVGT", "pQGT", "pIQT"};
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
    return std::fclose(f) == 0 && ok;
}

std::vector<QmHeaderField> qmImaHeader(int32_t rate) {
    return {{0x82, 2, 1}, {0x83, 10, 1}, {0x84, rate, 4}};
}

QmBytes qmDemoIntro(int seconds) {
    const QmSampleFrames frames = qmSampleFrames(320, 240);
    const QmBytes* cycle[] = {&frames.key, &frames.delta, &frames.delta, &frames.dct, &frames.mpeg,
                              &frames.mpegFullColour, &frames.key, &frames.delta};
    QmWriter w;
    w.audioHeader(qmImaHeader());
    const int rate = 22050, fps = 15, total = seconds * fps;
    const int perFrame = rate / fps;
    // One IMA stream cut into chunks (the decoder's state carries over from chunk to chunk).
    std::vector<int16_t> samples;
    double phase = 0;
    for (int s = 0; s < total * perFrame; ++s) {
        const double hz = 220.0 + 440.0 * double(s) / double(total * perFrame);
        phase += 2 * 3.14159265358979 * hz / rate;
        const int16_t v = int16_t(std::lround(6000.0 * std::sin(phase)));
        samples.push_back(v);
        samples.push_back(v);
    }
    const QmBytes ima = qmImaStereoPayload(samples);
    for (int i = 0; i < total; ++i) {
        w.audio(QmBytes(ima.begin() + i * perFrame, ima.begin() + (i + 1) * perFrame));
        const QmBytes& f = *cycle[i % 8];
        const int type = &f == &frames.key ? 1 : &f == &frames.delta ? 2 : &f == &frames.dct ? 3 : 4;
        w.video(type, f);
    }
    w.end();
    return w.bytes();
}

bool writeDemoIntro(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder + "music", ec);
    QmWriter w;
    w.raw(qmDemoIntro());
    return !ec && w.save(folder + "music/intro.wve");
}

} // namespace kvtest
