// Music: MIDI songs by index. Nothing plays yet; the calls keep their places.
#pragma once
#include <cstdint>

namespace MusicManager {
// Music start (remembers the output volume) and its exit handler.
void CMusicManager();
void shutdown();
// Plays song 0-48; refused while the shutdown sequence runs.
void PlaySong(int32_t song, int32_t restart, int32_t force);
// The answer to the end-of-song notice: starts the next song.
void OnSongEnd();
// The per-world-tick music step: combat songs in war mode, a random song when none plays,
// volume fades.
void Update();
} // namespace MusicManager
