// Writers of the sound formats: sound.mul records (a 40-byte header, then 16-bit signed
// little-endian mono samples at 22,048 Hz) with their soundidx.mul index, and standard MIDI
// files of format 0 for the music folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/datagen/MulWriter.h"

namespace kvtest {

constexpr int32_t SOUND_RATE = 22048;
constexpr int32_t SOUND_HEADER_BYTES = 40;

// A sound record: the header (its name in the first bytes, zero-padded) and the samples.
Bytes soundRecord(const std::vector<int16_t>& samples, const std::string& name = "");
// Samples of a sine tone of `hz` for `ms` at `amplitude`.
std::vector<int16_t> toneSamples(double hz, int32_t ms, int16_t amplitude);
// A ramp of `count` samples: sample i is (i mod 65536) - 32768 seen as 16 bits, so that
// every sample tells its own index (mod 65536) and a lost or repeated stretch shows.
std::vector<int16_t> rampSamples(int32_t count);
// Samples of a record as a test reads them back.
std::vector<int16_t> samplesOf(const Bytes& record);

// soundidx.mul / sound.mul with the records added to `mul` (654 index records at least).
bool writeSoundFiles(const std::string& folder, const MulWriter& mul);

// A standard MIDI file of format 0: one track, 480 ticks a quarter note at `tempoMicros` a
// quarter, on channel 0 with `program`; each note is {key, ticks}, played one after another
// at velocity 100 (key < 0: a rest).
struct MidiNote {
    int32_t key;
    int32_t ticks;
};
Bytes midiFile(const std::vector<MidiNote>& notes, int32_t program = 0, int32_t tempoMicros = 500000);

// The demo install's sounds (footsteps, a door, a bird, a splash, a looping wind and water)
// and every song of the song table in music/. `folder` ends in '/'.
bool writeDemoSounds(const std::string& folder);

} // namespace kvtest
