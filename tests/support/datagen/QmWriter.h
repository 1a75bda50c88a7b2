// Writer of movie files: chunks of any tag (every spelling the player knows, or none), audio
// headers from records, sizes given or damaged, around the frames and audio payloads of
// QmFrames. Also the demo's intro movie.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/datagen/QmFrames.h"

namespace kvtest {

// One value of an audio header: {tag, n, n bytes big-endian}.
struct QmHeaderField {
    uint8_t tag = 0;
    int64_t value = 0;
    int bytes = 4;
};

class QmWriter {
public:
    // A chunk: the four tag bytes in file order, its size (8 + payload unless given) and the
    // payload.
    QmWriter& chunk(const char* tag, const QmBytes& payload, int64_t sizeField = -1);
    // Only the size field is written for a payload of `payloadSize` bytes of which `written`
    // follow (the rest is missing: a cut file).
    QmWriter& cutChunk(const char* tag, uint32_t payloadSize, const QmBytes& written);
    // An audio header chunk: 4 skipped bytes, the records before 0xFD (as bytes), 0xFD, the
    // fields and, unless `noEnd`, the 0x8A end tag.
    QmWriter& audioHeader(const std::vector<QmHeaderField>& fields, const char* tag = "SCHl",
                          const QmBytes& before = {}, bool noEnd = false);
    QmWriter& audio(const QmBytes& payload, const char* tag = "SCDl") { return chunk(tag, payload); }
    // Video by frame type 1..4 in the first spelling of the type.
    QmWriter& video(int type, const QmBytes& frame);
    QmWriter& end(const char* tag = "SCEl") { return chunk(tag, {}); }
    QmWriter& raw(const QmBytes& bytes);
    const QmBytes& bytes() const { return m_out; }
    bool save(const std::string& path) const;

private:
    QmBytes m_out;
};

// The header fields of a stereo IMA audio track at `rate`.
std::vector<QmHeaderField> qmImaHeader(int32_t rate = 22050);

// The demo's intro: `seconds` at 15 frames a second of 320x240, the night over the hills of
// intro.mpg in key frames (delta frames repeat each twice), interleaved with stereo IMA audio
// (a soft low chord) at 22,050 Hz.
QmBytes qmDemoIntro(int seconds = 5);
// Writes it as folder + "music/intro.wve" (folder ends in '/').
bool writeDemoIntro(const std::string& folder);

} // namespace kvtest
