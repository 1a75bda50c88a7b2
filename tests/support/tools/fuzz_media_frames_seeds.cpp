// Writes seed inputs for the movie decoders' fuzz target into a folder: each frame type and
// audio codec in a small well-formed form, behind the selector byte the target reads.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "support/RunFolder.h"
#include "support/TempDir.h"
#include "support/datagen/QmFrames.h"

// Prepares one set of sample frames and synthetic audio, wraps them as payloads and writes each
// behind its selector byte as seed0, seed1 and so on. Video and audio share one table, so a new
// case needs only a new row. A failed write ends the run with status 1.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_media_frames_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = kvtest::fromStartFolder(argv[1]);
    const kvtest::QmSampleFrames f = kvtest::qmSampleFrames(64, 48);
    std::vector<int16_t> wave;
    // A repeatable sawtooth within -10000 to 9999: sample 20 is 19940 - 10000 = 9940, and sample
    // 21 wraps to 937 - 10000 = -9063.
    for (int i = 0; i < 200; ++i) wave.push_back(int16_t((i * 997) % 20000 - 10000));
    std::array<int8_t, 28> codes{};
    // Runs through every signed 4-bit value, -8 to 7, then starts again; the last of the 28 codes
    // is 3.
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = int8_t(int(i % 16) - 8);
    kvtest::QmBytes mono, stereo;
    for (int b = 0; b < 3; ++b) {
        const kvtest::QmBytes m = kvtest::qmAdpcmMonoBlock(b, 8 + b, codes);
        const kvtest::QmBytes s = kvtest::qmAdpcmStereoBlock(b, 8, codes, 3 - b, 10, codes);
        mono.insert(mono.end(), m.begin(), m.end());
        stereo.insert(stereo.end(), s.begin(), s.end());
    }
    // Rows whose selectors agree in the low three bits carry the same kind of payload, as 0 and
    // 0x18 do with the key frame.
    const struct {
        uint8_t selector;
        kvtest::QmBytes payload;
    } seeds[] = {
        {0, f.key},
        {0x18, f.key},
        {1, f.delta},
        {2, f.dct},
        {0x0A, f.dct},
        {3, f.mpeg},
        {0x13, f.mpegFullColour},
        {4, kvtest::qmPcmPayload(wave, 1)},
        {0x0C, kvtest::qmPcmPayload(wave, 2)},
        {5, kvtest::qmAdpcmPayload({100, 50, 0, 0}, mono)},
        {6, kvtest::qmAdpcmPayload({100, 50, -100, -50}, stereo)},
        {7, kvtest::qmImaStereoPayload(wave)},
    };
    int n = 0;
    for (const auto& s : seeds) {
        std::string bytes(1, char(s.selector));
        bytes.append(s.payload.begin(), s.payload.end());
        if (!kvtest::writeFile(dir + "/seed" + std::to_string(n++), bytes)) return 1;
    }
    return 0;
}
