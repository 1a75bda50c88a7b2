// Writes seed inputs for the movie player's fuzz target into a folder: small whole movies of
// every kind the player reads (audio of each compression, every frame type, every tag
// spelling, audio only, damaged sizes).
#include <cstdio>
#include <string>
#include <vector>

#include "support/RunFolder.h"
#include "support/TempDir.h"
#include "support/datagen/QmFrames.h"
#include "support/datagen/QmWriter.h"

using namespace kvtest;

// Assembles five small movies in memory with QmWriter, each in its own block with a fresh writer,
// and collects them as name and bytes. Only then are they written, each under its own name in the
// folder. The frames, the wave and the IMA payload are made once and shared between the movies.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_media_player_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = fromStartFolder(argv[1]) + "/";
    const QmSampleFrames f = qmSampleFrames(64, 48);
    std::vector<int16_t> wave;
    for (int i = 0; i < 400; ++i) wave.push_back(int16_t((i * 997) % 20000 - 10000));
    const QmBytes ima = qmImaStereoPayload(wave);
    std::vector<std::pair<std::string, QmBytes>> seeds;
    {
        QmWriter w;
        // An audio chunk goes before each video frame. Type 4 is used twice, for the plain MPEG
        // frame and for the full-colour one.
        w.audioHeader(qmImaHeader()).audio(ima).video(1, f.key).audio(ima).video(2, f.delta);
        w.audio(ima).video(3, f.dct).audio(ima).video(4, f.mpeg).audio(ima).video(4, f.mpegFullColour);
        seeds.push_back({"ima_every_type", w.end().bytes()});
    }
    {
        QmWriter w;
        w.audioHeader({{0x82, 2, 1}}).audio(qmPcmPayload(wave, 2)).audio(qmPcmPayload(wave, 2));
        seeds.push_back({"pcm_audio_only", w.end("SEND").bytes()});
    }
    {
        QmWriter w;
        w.audioHeader({{0x82, 1, 1}, {0x83, 7, 1}}, "1SNh").chunk("SCCl", QmBytes(8));
        w.chunk("1SNd", qmAdpcmPayload({0, 0, 0, 0}, QmBytes(45, 0x35))).chunk("TGVk", f.key);
        seeds.push_back({"adpcm_mono", w.end("1SNe").bytes()});
    }
    {
        QmWriter w;
        w.chunk("SEAD", QmBytes(4)).chunk("SNDC", ima).chunk("MQmf", f.dct).chunk("ABCD", {}).chunk("Qm2f", f.mpeg);
        seeds.push_back({"fixed_header", w.end().bytes()});
    }
    {
        QmWriter w;
        // The odd chunk passes 4 along with an empty payload and has a key frame behind it, so the
        // reader meets more data after the damage. This movie is also taken without calling end(),
        // unlike the other four.
        w.video(1, f.key).video(2, f.delta).chunk("SCLl", {}, 4).video(1, f.key);
        seeds.push_back({"damaged_size", w.bytes()});
    }
    bool ok = true;
    for (const auto& s : seeds) {
        std::FILE* out = std::fopen((dir + s.first).c_str(), "wb");
        // ok is tested last, so an earlier failure doesn't keep later seeds from being written; it
        // only makes the exit status 1. Testing out first keeps a null file from reaching fwrite.
        ok = out && std::fwrite(s.second.data(), 1, s.second.size(), out) == s.second.size() && ok;
        if (out) std::fclose(out);
    }
    return ok ? 0 : 1;
}
