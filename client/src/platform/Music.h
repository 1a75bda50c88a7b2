// MIDI songs, one at a time, addressed by a song id in the manner of the sequencer device
// ids the music code was written against. The device backend synthesises them with FluidSynth
// (one synthesiser with the soundfont of musicSoundFont(), loaded with the first song and
// kept) into SDL2_mixer's music on the audio device of Audio.h; the manual backend is a fake
// player that "plays" a song until a test ends it.
//
// When a song plays to its end, MM_MCINOTIFY is posted to the main window's queue with
// wParam MCI_NOTIFY_SUCCESSFUL and lParam the song's id (the end is found on the audio thread,
// as it renders the song; only the post happens there). Songs halted through these calls post nothing.
#pragma once
#include <cstdint>

namespace plat {

constexpr uint64_t MCI_NOTIFY_SUCCESSFUL = 0x0001;

// Opens a standard MIDI file (opening the audio output first). Only one song is open at a
// time: opening another closes the first. Its id (never 0, never reused), or 0 when the file
// cannot be read or played.
uint32_t openSong(const char* path);
// True while a song of this id is open (playing or played to its end).
bool songIsOpen(uint32_t id);
// Starts the open song from its beginning; false for an id that is not open.
bool playSong(uint32_t id);
// True while the song plays.
bool songPlaying(uint32_t id);
// Halts (without a notice) and closes the song; nothing for an id that is not open.
void closeSong(uint32_t id);

// Closes whatever song is open and frees what the player keeps between songs (closeAudio
// calls it before the device goes).
void closeMusic();

// The music output volume, 0 to 255 (written to the mixer as 0 to 128). False when there is
// no output whose volume can be set.
bool musicVolumeControl();
int32_t getMusicVolume();
void setMusicVolume(int32_t level);

// The fake player's controls (manual backend): the open song's path, and its end, which
// posts the notice as a song played to its end would.
const char* fakeSongPath();
void endFakeSong();

} // namespace plat
