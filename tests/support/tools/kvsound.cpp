// Plays a short programme through the real sound and music managers on SDL's disk audio
// driver and saves what the device played as a WAV file: kvsound OUT.wav
//   a footstep moving from 36 cells screen-left of the player to 36 cells screen-right,
//   the wind as the ambient loop, cross-fading to water, and the title song followed by
//   the song after it.
// Prints the peak and RMS level of each side of each part, for a first look without a
// player program.
#include "media/MusicManager.h"
#include "media/SoundManager.h"

#include "app/AppHooks.h"
#include "core/Settings.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Music.h"
#include "platform/Window.h"
#include "support/DataCache.h"
#include "support/InstallFolder.h"
#include "support/RunFolder.h"
#include "support/TempDir.h"
#include "support/datagen/SoundFiles.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/obj_mem.h"
#include "world/objects.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kFootstep = 289;
constexpr int32_t kWind = 20;
constexpr int32_t kWater = 16;

// Runs the managers for `ms` of real time: sound serviced every 10 ms, end-of-song notices
// handed on. Returns the notices seen.
int run(int ms) {
    int notices = 0;
    for (int t = 0; t < ms; t += 10) {
        plat::Msg m;
        while (plat::peekMessage(m))
            if (m.message == plat::MM_MCINOTIFY) {
                ++notices;
                MusicManager::OnSongEnd(uint32_t(m.lParam));
            }
        SoundManager::Service();
        plat::sleepMs(10);
    }
    return notices;
}

void appendLE(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

void levels(const char* part, const std::string& raw, double fromSec, double toSec) {
    const size_t from = size_t(fromSec * 44100) * 4, to = std::min(raw.size(), size_t(toSec * 44100) * 4);
    double sum[2] = {}, peak[2] = {};
    size_t n = 0;
    for (size_t i = from; i + 3 < to; i += 4, ++n)
        for (int c = 0; c < 2; ++c) {
            const double v = int16_t(uint16_t(uint8_t(raw[i + 2 * c]) | uint8_t(raw[i + 2 * c + 1]) << 8));
            sum[c] += v * v;
            peak[c] = std::max(peak[c], std::fabs(v));
        }
    auto db = [](double x) { return x > 0 ? 20.0 * std::log10(x / 32768.0) : -999.0; };
    std::printf("%-34s %5.1f-%5.1f s  left peak %6.1f dB rms %6.1f dB   right peak %6.1f dB rms %6.1f dB\n", part,
                fromSec, toSec, db(peak[0]), db(n ? std::sqrt(sum[0] / double(n)) : 0), db(peak[1]),
                db(n ? std::sqrt(sum[1] / double(n)) : 0));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvsound OUT.wav\n");
        return 2;
    }
    const std::string out = kvtest::fromStartFolder(argv[1]);
    AppHooks::install();

    kvtest::InstallFolder install;
    if (!kvtest::writeDemoSounds(install.path())) {
        std::fprintf(stderr, "kvsound: cannot write the demo sounds\n");
        return 1;
    }
    kvtest::DataCacheSession cache(install.path());
    const std::string raw = install.file("device.raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    plat::setAudioBackend(plat::AudioBackend::Device);

    Sound = 1;
    Music = 1;
    SoundManager::CSoundManager();
    MusicManager::CMusicManager();
    const uint32_t start = plat::getTickCount(); // the device's first frame
    SoundManager::Init();
    if (!SoundManager::HasPrimary()) {
        std::fprintf(stderr, "kvsound: the disk audio driver did not open\n");
        return 1;
    }
    CPlayerMobile* player = new CPlayerMobile(0x1234, 400, 0);
    player->x = 1000;
    player->y = 1000;
    CObjectManager::SetPlayer(player);

    // 1: a footstep every 250 ms, from 36 cells screen-left to 36 cells screen-right, passing
    // through the player's cell (screen-right is +x -y).
    const double movedStart = double(plat::getTickCount() - start) / 1000.0;
    for (int step = -6; step <= 6; ++step) {
        const int32_t d = step * 3;
        SoundManager::PlaySoundAt(kFootstep + (step & 1), MapPoint{1000 + d, 1000 - d}, 1.0f, 0, 0, 1);
        run(250);
    }
    run(500);
    const double movedEnd = double(plat::getTickCount() - start) / 1000.0;

    // 2: the ambient wind fades in, then cross-fades to water.
    SoundManager::SetAmbient(kWind);
    run(2500);
    const double windEnd = double(plat::getTickCount() - start) / 1000.0;
    SoundManager::SetAmbient(kWater);
    run(2500);
    SoundManager::SetAmbient(0);
    run(1000);
    const double ambientEnd = double(plat::getTickCount() - start) / 1000.0;

    // 3: the title song, then (on its end notice) the next one in table order.
    MusicManager::PlaySong(MusicManager::TITLE_SONG, 1, 0);
    int notices = 0;
    for (int waited = 0; waited < 40000 && notices < 2; waited += 500) notices += run(500);
    const double musicEnd = double(plat::getTickCount() - start) / 1000.0;
    const double ambientStart = movedEnd;

    CObjectManager::SetPlayer(nullptr);
    player->Release();
    MusicManager::shutdown();
    SoundManager::shutdown();

    const std::string pcm = kvtest::readFile(raw);
    // Leading silence of the device before the first sound is kept: the times above count from the start.
    std::string wav = "RIFF";
    appendLE(wav, uint32_t(36 + pcm.size()), 4);
    wav += "WAVEfmt ";
    appendLE(wav, 16, 4);
    appendLE(wav, 1, 2);
    appendLE(wav, 2, 2);
    appendLE(wav, 44100, 4);
    appendLE(wav, 44100 * 4, 4);
    appendLE(wav, 4, 2);
    appendLE(wav, 16, 2);
    wav += "data";
    appendLE(wav, uint32_t(pcm.size()), 4);
    wav += pcm;
    if (!kvtest::writeFile(out, wav)) {
        std::fprintf(stderr, "kvsound: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("kvsound: %s, %.1f s, %d end-of-song notices\n", out.c_str(), double(pcm.size()) / 4 / 44100,
                notices);
    // The times above are wall-clock times from the device's start; the disk driver's pace
    // is close to it but not exact, so they are scaled to the samples written.
    const double k = musicEnd > 0 ? double(pcm.size()) / 4 / 44100 / musicEnd : 1.0;
    const double mid = (movedStart + movedEnd - 0.5) / 2;
    levels("footsteps, screen-left half", pcm, k * movedStart, k * (mid - 0.2));
    levels("footsteps, screen-right half", pcm, k * (mid + 0.2), k * (movedEnd - 0.5));
    levels("wind fading in (first 0.2 s)", pcm, k * ambientStart, k * (ambientStart + 0.2));
    levels("wind held", pcm, k * (windEnd - 1.0), k * windEnd);
    levels("water held", pcm, k * (windEnd + 1.5), k * (windEnd + 2.5));
    levels("songs", pcm, k * ambientEnd, k * musicEnd);
    return notices >= 1 ? 0 : 1;
}
