// Plays a movie through the real player for a person to look at and listen to:
//   kvmovie FILE OUTDIR [--every N]
// Every Nth presented frame (default 10) goes to OUTDIR as frameNNNN.bmp, and the audio the
// feeder put into the sound buffer, mixed as a device would, as audio.wav. The movie plays
// in real time, as the intro does: 320x240 frames doubled across and on every second line
// of a 640x480 screen.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media/QmPlayer.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/PresentTarget.h"
#include "support/Bmp16.h"
#include "support/RunFolder.h"
#include "support/datagen/ByteAppend.h"

namespace {

// Counts the presents and saves every Nth one.
class SavingTarget : public plat::MemoryPresentTarget {
public:
    std::string dir;
    int every = 10;
    int saved = 0;
    bool present() override {
        const bool ok = MemoryPresentTarget::present();
        if ((presents() - 1) % every == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "frame%04d.bmp", presents() - 1);
            if (kvtest::writeBmp16(dir + name, frame().data(), width(), height(), width(), true)) ++saved;
        }
        return ok;
    }
};

bool writeWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    const uint32_t data = uint32_t(samples.size() * 2);
    kvtest::appendLE32(out, 36 + data);
    for (char c : std::string("WAVEfmt ")) out.push_back(uint8_t(c));
    kvtest::appendLE32(out, 16);
    kvtest::appendLE16(out, 1);
    kvtest::appendLE16(out, 2);
    kvtest::appendLE32(out, uint32_t(rate));
    kvtest::appendLE32(out, uint32_t(rate * 4));
    kvtest::appendLE16(out, 4);
    kvtest::appendLE16(out, 16);
    for (char c : std::string("data")) out.push_back(uint8_t(c));
    kvtest::appendLE32(out, data);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(samples.data());
    out.insert(out.end(), s, s + data);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--every") == 0)) {
        std::fprintf(stderr, "usage: kvmovie FILE OUTDIR [--every N]\n");
        return 2;
    }
    const std::string file = kvtest::fromStartFolder(argv[1]);
    SavingTarget screen;
    screen.dir = kvtest::fromStartFolder(argv[2]) + "/";
    if (argc == 5) screen.every = std::max(1, std::atoi(argv[4]));
    screen.configure(640, 480, plat::Pixel16::RGB565);

    // The manual backend mixed in real time on a thread of its own stands in for the device.
    plat::setAudioBackend(plat::AudioBackend::Manual);
    plat::openAudio();
    plat::playPrimary();
    std::vector<int16_t> heard;
    std::atomic<bool> playing{true};
    std::thread device([&] {
        std::vector<int16_t> chunk(441 * 2);
        while (playing) {
            std::fill(chunk.begin(), chunk.end(), 0);
            plat::mixAudio(chunk.data(), 441);
            heard.insert(heard.end(), chunk.begin(), chunk.end());
            plat::sleepMs(10);
        }
    });

    QmPlayParams params;
    params.flags = QM_PLAY_AUDIO | QM_LINE_SKIP | QM_DOUBLE_PIXELS | QM_CENTRE_X | QM_CENTRE_Y;
    params.destination = &screen;
    params.redMask = 0xF800;
    params.greenMask = 0x07E0;
    QmPlayFile(file.c_str(), params);
    playing = false;
    device.join();
    const bool wav = writeWav(screen.dir + "audio.wav", heard, plat::AUDIO_OUTPUT_RATE);
    std::printf("%d frames presented, %d saved, %.2f s of audio%s, played in %u ms\n", screen.presents(), screen.saved,
                double(heard.size()) / 2 / plat::AUDIO_OUTPUT_RATE, wav ? "" : " (audio.wav not written)",
                params.playTime);
    return screen.presents() > 0 && wav ? 0 : 1;
}
