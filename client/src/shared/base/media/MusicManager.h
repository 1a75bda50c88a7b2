// Music: standard MIDI files of the music folder, one at a time, chosen by an index into
// the 49-song table. The client starts the title song at start-up, keeps a song going (the
// table order before login, a random one of the nine pool songs in the world), switches to
// the combat songs in war mode when CombatMusic is on, and plays the songs the server, the
// death screen and the credits ask for. A song that replaces a playing one waits while the
// playing one fades out.
#pragma once
#include <cstdint>
#include <string>

namespace MusicManager {

constexpr int32_t SONG_COUNT = 49;
constexpr int32_t TITLE_SONG = 8;
constexpr int32_t POOL_SONGS = 9;        // 0 to 8
constexpr int32_t FIRST_COMBAT_SONG = 38; // 38 to 40
constexpr int32_t DEATH_SONG = 42;

extern const char* const SongTable[SONG_COUNT];

// Start-up step: settings, state, the random generator's seed, the output volume kept.
void CMusicManager();
// Exit handler: closes the song, puts the output volume back.
void shutdown();
// Plays song `index`: 1 when it plays, is queued behind a fade, or nothing is to be done
// (music off, already the current song, a song started less than 10 s ago still playing
// unless `force`); 0 when refused or the song cannot be opened. `replace` lets it take the
// place of a song that has stopped.
int32_t PlaySong(int32_t index, int32_t replace, int32_t force);
// The end-of-song notice (MM_MCINOTIFY) for the song of this id: closes it and plays the
// next; a notice for a song no longer open is dropped.
void OnSongEnd(uint32_t device);
// The per-world-tick step: the song choice every 36 calls, the fade.
void Update();
void Enable(int32_t on);
int32_t IsEnabled();
// Music volume 0 to 255.
void SetVolume(int32_t level);
void Stop();

// The full path a song file is played from: under the install folder, else under the CD
// folder; empty when it is on neither.
std::string GetSongPath(const char* name);

// State, for tests.
struct State {
    uint32_t device;
    int32_t currentSong, nextSong;
    int32_t fading, fadeOffset, volume;
    const char* queuedSong;
};
State GetState();

} // namespace MusicManager
