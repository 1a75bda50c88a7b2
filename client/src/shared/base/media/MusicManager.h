// The music: MIDI songs for the places and moments of the game.
#pragma once

namespace MusicManager {
// The per-world-tick music step: combat songs in war mode, a random song when none plays,
// volume fades.
void Update();
} // namespace MusicManager
