#include "platform/Music.h"
#include "platform/Audio.h"
#include "platform/Window.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <SDL_mixer.h>
#include <dlfcn.h>

namespace plat {

namespace {
std::mutex g_lock;
uint32_t g_nextId = 1;
uint32_t g_openId = 0;           // the open song, 0 = none
std::atomic<uint32_t> g_playingId{0}; // the song whose end is to be posted, 0 = none
std::atomic<bool> g_ownHalt{false};
int32_t g_volume = 255;
std::string g_fakePath;
bool g_fakePlaying = false;
Mix_Music* g_music = nullptr;
// The song closed last, halted, kept until the next one is loaded. Each song gets a player
// of its own, which loads the soundfont again; FluidSynth keeps a soundfont's samples in a
// cache shared by its players, as long as one of them holds it. Kept here, the next song's
// load finds the samples there instead of reading and preparing the whole font again on
// the main thread at every song end. It plays nothing and is heard not at all.
Mix_Music* g_resting = nullptr;
bool g_hookSet = false;

// SDL2_mixer calls this on its audio thread when a song ends, and inside Mix_HaltMusic.
void songFinished() {
    if (g_ownHalt) return;
    if (uint32_t id = g_playingId.exchange(0)) postMessage(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, int64_t(id));
}

int mixerVolume(int32_t level) { return (level * MIX_MAX_VOLUME + 127) / 255; }

bool readableMidi(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char magic[4] = {};
    const bool ok = std::fread(magic, 1, 4, f) == 4 && std::memcmp(magic, "MThd", 4) == 0;
    std::fclose(f);
    return ok;
}

bool manual() { return audioBackend() == AudioBackend::Manual; }

// The MIDI player (FluidSynth, under SDL2_mixer) prepares a soundfont's samples in an OpenMP
// parallel region of the thread that opens the song, and the region's worker threads then
// spin-wait for more work: a burst of processor time on every core at each song change,
// which an idle client pays every few seconds when the songs are short. The work is small;
// the opening thread does it alone. The OpenMP run-time is asked through the function it
// exports, when it is there at all (the setting is the calling thread's).
void prepareSamplesOnThisThread() {
    thread_local bool asked = false;
    if (asked) return;
    asked = true;
    using SetThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) set(1);
}

void freeResting() {
    if (g_resting) Mix_FreeMusic(g_resting);
    g_resting = nullptr;
}

// Halts what is open and sets it resting (the one resting before is freed); g_lock held.
void closeOpen() {
    g_playingId = 0;
    g_fakePlaying = false;
    g_fakePath.clear();
    if (g_music) {
        g_ownHalt = true;
        Mix_HaltMusic();
        g_ownHalt = false;
        freeResting();
        g_resting = g_music;
        g_music = nullptr;
    }
    g_openId = 0;
}
} // namespace

uint32_t openSong(const char* path) {
    if (!path || !*path || !readableMidi(path)) return 0;
    if (!openAudio()) return 0;
    std::lock_guard<std::mutex> g(g_lock);
    closeOpen();
    if (manual()) {
        g_fakePath = path;
    } else {
        if (!g_hookSet) {
            Mix_HookMusicFinished(songFinished);
            g_hookSet = true;
        }
        prepareSamplesOnThisThread();
        g_music = Mix_LoadMUS(path);
        freeResting();
        if (!g_music) return 0;
        Mix_VolumeMusic(mixerVolume(g_volume));
    }
    g_openId = g_nextId++;
    if (g_nextId == 0) g_nextId = 1;
    return g_openId;
}

bool songIsOpen(uint32_t id) {
    std::lock_guard<std::mutex> g(g_lock);
    return id != 0 && id == g_openId;
}

bool playSong(uint32_t id) {
    std::lock_guard<std::mutex> g(g_lock);
    if (id == 0 || id != g_openId) return false;
    if (manual()) {
        g_fakePlaying = true;
        g_playingId = id;
        return true;
    }
    g_playingId = id;
    if (Mix_PlayMusic(g_music, 0) != 0) {
        g_playingId = 0;
        return false;
    }
    return true;
}

bool songPlaying(uint32_t id) {
    std::lock_guard<std::mutex> g(g_lock);
    if (id == 0 || id != g_openId) return false;
    if (manual()) return g_fakePlaying;
    return g_playingId == id && Mix_PlayingMusic() != 0;
}

void closeSong(uint32_t id) {
    std::lock_guard<std::mutex> g(g_lock);
    if (id != 0 && id == g_openId) closeOpen();
}

void closeMusic() {
    std::lock_guard<std::mutex> g(g_lock);
    closeOpen();
    freeResting();
}

bool musicVolumeControl() {
    return true;
}

int32_t getMusicVolume() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_volume;
}

void setMusicVolume(int32_t level) {
    std::lock_guard<std::mutex> g(g_lock);
    g_volume = level < 0 ? 0 : level > 255 ? 255 : level;
    if (!manual() && audioIsOpen()) Mix_VolumeMusic(mixerVolume(g_volume));
}

const char* fakeSongPath() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_fakePath.c_str();
}

void endFakeSong() {
    std::lock_guard<std::mutex> g(g_lock);
    if (!manual() || !g_fakePlaying) return;
    g_fakePlaying = false;
    if (uint32_t id = g_playingId.exchange(0)) postMessage(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, int64_t(id));
}

} // namespace plat
