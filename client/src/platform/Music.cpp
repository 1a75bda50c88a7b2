#include "platform/Music.h"
#include "platform/Audio.h"
#include "platform/Window.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fluidsynth.h>

namespace plat {

namespace {
std::mutex g_lock;
uint32_t g_nextId = 1;
uint32_t g_openId = 0;           // the open song, 0 = none
std::atomic<uint32_t> g_playingId{0}; // the song whose end is to be posted, 0 = none
int32_t g_volume = 255;
std::string g_fakePath;
bool g_fakePlaying = false;

// The device's songs are synthesised by one FluidSynth synthesiser, made with the first song
// and kept until the music closes: the soundfont is read and its samples prepared once, not
// at every song (the songs can be a few seconds long). Each song gets a MIDI player of its
// own on that synthesiser, which is reset to its starting state for every song, as a new
// synthesiser would be. The audio thread renders the playing song through SDL2_mixer's
// music hook, at the gain SDL2_mixer's own MIDI music would give the volume.
//
// g_synthLock guards the synthesiser and the player between the calls (which hold g_lock
// too) and the audio thread (which takes only g_synthLock).
std::mutex g_synthLock;
fluid_settings_t* g_settings = nullptr;
fluid_synth_t* g_synth = nullptr;
fluid_player_t* g_player = nullptr; // the open song's
bool g_rendering = false;           // the player plays; cleared when it ends or halts
std::vector<uint8_t> g_songBytes;   // the open song's file, for playing it again
bool g_playerUsed = false;          // the player has played: a fresh one plays it again
bool g_synthTried = false;          // no soundfont loaded: not tried again until closeMusic

int mixerVolume(int32_t level) { return (level * MIX_MAX_VOLUME + 127) / 255; }

// SDL2_mixer's MIDI music sets the synthesiser's gain to 1.2 at its full volume.
float synthGain(int32_t level) { return float(mixerVolume(level)) * 1.2f / float(MIX_MAX_VOLUME); }

// The song's end, found by the audio thread: the notice goes to the main queue.
void songFinished() {
    if (uint32_t id = g_playingId.exchange(0)) postMessage(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, int64_t(id));
}

// SDL2_mixer's music hook, on the audio thread: the mixer hands it silence to fill before it
// adds the sound effects.
void SDLCALL renderSong(void*, Uint8* stream, int len) {
    std::lock_guard<std::mutex> g(g_synthLock);
    if (!g_synth || !g_player || !g_rendering || len < 4) return;
    if (fluid_player_get_status(g_player) == FLUID_PLAYER_PLAYING)
        fluid_synth_write_s16(g_synth, len / 4, stream, 0, 2, stream, 1, 2);
    if (fluid_player_get_status(g_player) != FLUID_PLAYER_PLAYING) {
        g_rendering = false;
        songFinished();
    }
}

bool readMidi(const char* path, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bytes.clear();
    uint8_t chunk[16384];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0;
}

bool manual() { return audioBackend() == AudioBackend::Manual; }

// The MIDI player (FluidSynth) prepares a soundfont's samples in an OpenMP parallel region
// of the thread that loads the font, and the region's worker threads then spin-wait for more
// work: a burst of processor time on every core. The work is small; the loading thread does
// it alone. The OpenMP run-time is asked through the function it exports, when it is there
// at all (the setting is the calling thread's).
void prepareSamplesOnThisThread() {
    thread_local bool asked = false;
    if (asked) return;
    asked = true;
    using SetThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) set(1);
}

// Frees the synthesiser and its player; g_lock held.
void freeSynth() {
    std::lock_guard<std::mutex> g(g_synthLock);
    if (g_player) delete_fluid_player(g_player);
    g_player = nullptr;
    g_rendering = false;
    if (g_synth) delete_fluid_synth(g_synth);
    g_synth = nullptr;
    if (g_settings) delete_fluid_settings(g_settings);
    g_settings = nullptr;
}

bool makeSynth() {
    if (g_synth) return true;
    if (g_synthTried) return false;
    g_synthTried = true;
    prepareSamplesOnThisThread();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return false;
    fluid_settings_setnum(settings, "synth.sample-rate", double(AUDIO_OUTPUT_RATE));
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        return false;
    }
    // The soundfonts SDL2_mixer would load: those given to it (or its environment's), split
    // at ';'; at least one must load.
    int loaded = 0;
    const char* fonts = Mix_GetSoundFonts();
    std::string list = fonts ? fonts : "";
    for (size_t at = 0; at <= list.size();) {
        const size_t end = std::min(list.find(';', at), list.size());
        const std::string path = list.substr(at, end - at);
        if (!path.empty() && fluid_synth_sfload(synth, path.c_str(), 1) != FLUID_FAILED) ++loaded;
        at = end + 1;
    }
    if (loaded == 0) {
        std::fprintf(stderr, "Music: no soundfont could be loaded (%s); the songs stay silent\n", list.c_str());
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return false;
    }
    {
        std::lock_guard<std::mutex> g(g_synthLock);
        g_settings = settings;
        g_synth = synth;
        fluid_synth_set_gain(g_synth, synthGain(g_volume));
    }
    Mix_HookMusic(renderSong, nullptr);
    return true;
}

// A fresh player of the open song's bytes in place of the one there; g_synthLock held.
bool replacePlayer() {
    if (g_player) delete_fluid_player(g_player);
    g_player = nullptr;
    g_rendering = false;
    g_playerUsed = false;
    fluid_player_t* player = new_fluid_player(g_synth);
    if (!player) return false;
    if (fluid_player_add_mem(player, g_songBytes.data(), g_songBytes.size()) != FLUID_OK) {
        delete_fluid_player(player);
        return false;
    }
    g_player = player;
    return true;
}

// Halts what is open (no notice) and frees its player; g_lock held.
void closeOpen() {
    g_playingId = 0;
    g_fakePlaying = false;
    g_fakePath.clear();
    {
        std::lock_guard<std::mutex> g(g_synthLock);
        if (g_player) {
            fluid_player_stop(g_player);
            delete_fluid_player(g_player);
        }
        g_player = nullptr;
        g_rendering = false;
        g_playerUsed = false;
        // Nothing of the song sounds on into the next.
        if (g_synth) fluid_synth_system_reset(g_synth);
    }
    g_songBytes.clear();
    g_openId = 0;
}
} // namespace

uint32_t openSong(const char* path) {
    std::vector<uint8_t> bytes;
    if (!path || !*path || !readMidi(path, bytes)) return 0;
    if (!openAudio()) return 0;
    std::lock_guard<std::mutex> g(g_lock);
    closeOpen();
    if (manual()) {
        g_fakePath = path;
    } else {
        if (!makeSynth()) return 0;
        g_songBytes = std::move(bytes);
        std::lock_guard<std::mutex> s(g_synthLock);
        if (!replacePlayer()) {
            g_songBytes.clear();
            return 0;
        }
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
    std::lock_guard<std::mutex> s(g_synthLock);
    // From the beginning, again: a player that has played is replaced by a fresh one.
    if (g_playerUsed || g_rendering) {
        g_playingId = 0;
        fluid_synth_system_reset(g_synth);
        if (!replacePlayer()) return false;
    }
    g_playingId = id;
    if (fluid_player_play(g_player) != FLUID_OK) {
        g_playingId = 0;
        return false;
    }
    g_playerUsed = true;
    g_rendering = true;
    return true;
}

bool songPlaying(uint32_t id) {
    std::lock_guard<std::mutex> g(g_lock);
    if (id == 0 || id != g_openId) return false;
    if (manual()) return g_fakePlaying;
    return g_playingId == id;
}

void closeSong(uint32_t id) {
    std::lock_guard<std::mutex> g(g_lock);
    if (id != 0 && id == g_openId) closeOpen();
}

void closeMusic() {
    std::lock_guard<std::mutex> g(g_lock);
    closeOpen();
    if (g_synth) Mix_HookMusic(nullptr, nullptr);
    freeSynth();
    g_synthTried = false;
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
    std::lock_guard<std::mutex> s(g_synthLock);
    if (g_synth) fluid_synth_set_gain(g_synth, synthGain(g_volume));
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
