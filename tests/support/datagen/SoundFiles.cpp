/*
 * Synthesises sound effects as 16-bit samples and short tunes as MIDI files, without any recorded
 * material. toneSamples, thump and wind make samples, concat joins them, and soundRecord puts a
 * header in front so that they can be added to a MulWriter, which writeSoundFiles saves. Tunes are
 * lists of MidiNote that midiFile encodes. Noise and melodies come from fixed seeds, so repeated
 * runs give the same notes and noise. writeDemoSounds saves the effects first, then one file for
 * each entry of the song table.
 */
#include "support/datagen/SoundFiles.h"

#include "media/MusicManager.h"
#include "support/datagen/ByteAppend.h"

#include <algorithm>
#include <cmath>

namespace kvtest {

namespace {
void appendBE32(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// MIDI's variable-length number: seven bits a byte, highest group first, bit 7 set on all bytes
// but the last. The groups are collected lowest first and written backwards, so 480 becomes 0x83
// 0x60. The loop runs at least once, so 0 still writes its one byte, and five groups are enough
// for 32 bits.
void appendVarLength(Bytes& out, uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(v & 0x7f);
        v >>= 7;
    } while (v && n < 5);
    while (n-- > 0) out.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

std::vector<int16_t> concat(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A noise burst that decays: footsteps and the door.
std::vector<int16_t> thump(int32_t ms, int16_t amplitude, uint32_t seed) {
    const int32_t n = SOUND_RATE * ms / 1000;
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16..30 of the seed give 0..32767, which is shifted and scaled to -1 up to just
        // below 1. The envelope falls from 1 to about 0.0025 at the end.
        const double noise = double(int32_t(seed >> 16 & 0x7fff) - 16384) / 16384.0;
        const double envelope = std::exp(-6.0 * double(i) / double(n));
        s[size_t(i)] = int16_t(noise * envelope * amplitude);
    }
    return s;
}

// A looping wind: noise smoothed into a rumble that rises and falls, starting and ending
// at the same level so the loop does not click.
std::vector<int16_t> wind(int32_t ms, int16_t amplitude) {
    const int32_t n = SOUND_RATE * ms / 1000;
    std::vector<int16_t> s(static_cast<size_t>(n));
    uint32_t seed = 7;
    double smooth = 0;
    for (int32_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double noise = double(int32_t(seed >> 16 & 0x7fff) - 16384) / 16384.0;
        // Each step moves 8 percent of the way to the new noise value, which takes out the high
        // frequencies and keeps `smooth` within -1..1.
        smooth += (noise - smooth) * 0.08;
        // One whole sine cycle spans the sound, so the swell is 0.6 at both ends and moves between
        // 0.2 and 1. With the factor 3 below, the sample can reach three times `amplitude`, so
        // amplitudes up to 10,922 fit 16 bits.
        const double swell = 0.6 + 0.4 * std::sin(2.0 * M_PI * double(i) / double(n));
        s[size_t(i)] = int16_t(smooth * swell * amplitude * 3.0);
    }
    return s;
}
} // namespace

// The name takes at most 16 bytes of the header and the rest stays 0. Samples follow with the low
// byte first; samplesOf reads them back.
Bytes soundRecord(const std::vector<int16_t>& samples, const std::string& name) {
    Bytes out(size_t(SOUND_HEADER_BYTES), 0);
    for (size_t i = 0; i < name.size() && i < 16; ++i) out[i] = uint8_t(name[i]);
    for (int16_t v : samples) appendLE16(out, uint16_t(v));
    return out;
}

std::vector<int16_t> toneSamples(double hz, int32_t ms, int16_t amplitude) {
    // The product is taken in 64 bits, so a long duration does not overflow before the division.
    const int32_t n = int32_t(int64_t(SOUND_RATE) * ms / 1000);
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        s[size_t(i)] = int16_t(std::lrint(amplitude * std::sin(2.0 * M_PI * hz * double(i) / SOUND_RATE)));
    return s;
}

// Sample i holds i + 1, so a sample's value tells its position. The values wrap as 16-bit numbers:
// sample 32,767 is -32,768 and sample 65,535 is 0.
std::vector<int16_t> rampSamples(int32_t count) {
    std::vector<int16_t> s(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) s[size_t(i)] = int16_t(uint16_t((i + 1) & 0xffff));
    return s;
}

// A record no longer than the header gives no samples, and an odd last byte is ignored.
std::vector<int16_t> samplesOf(const Bytes& record) {
    std::vector<int16_t> s;
    for (size_t i = SOUND_HEADER_BYTES; i + 1 < record.size(); i += 2)
        s.push_back(int16_t(uint16_t(record[i] | record[i + 1] << 8)));
    return s;
}

bool writeSoundFiles(const std::string& folder, const MulWriter& mul) {
    // The table is extended on a copy, so the caller's writer keeps its own count. A writer that
    // already has 654 records or more is not shortened.
    MulWriter copy = mul;
    if (copy.recordCount() < 654) copy.setRecordCount(654);
    return copy.write(folder + "soundidx.mul", folder + "sound.mul");
}

// The track is built first because its chunk header needs the finished length. Notes follow one
// another without overlap: each note's off event comes `ticks` after its on event, and the next
// note starts there unless a rest lies between.
Bytes midiFile(const std::vector<MidiNote>& notes, int32_t program, int32_t tempoMicros) {
    Bytes track;
    // Tempo, then the program of channel 0.
    appendVarLength(track, 0);
    track.insert(track.end(), {0xff, 0x51, 0x03});
    // The tempo is a 24-bit number, high byte first: 500,000 is 07 A1 20.
    track.push_back(uint8_t(tempoMicros >> 16));
    track.push_back(uint8_t(tempoMicros >> 8));
    track.push_back(uint8_t(tempoMicros));
    appendVarLength(track, 0);
    track.push_back(0xc0);
    track.push_back(uint8_t(program & 0x7f));
    uint32_t wait = 0;
    for (const MidiNote& note : notes) {
        // A negative key is a rest. It writes no event; its ticks add up and become the delay
        // before the next note or, at the end of the list, before the end-of-track event.
        if (note.key < 0) {
            wait += uint32_t(note.ticks);
            continue;
        }
        appendVarLength(track, wait);
        track.insert(track.end(), {0x90, uint8_t(note.key & 0x7f), 100});
        appendVarLength(track, uint32_t(note.ticks));
        track.insert(track.end(), {0x80, uint8_t(note.key & 0x7f), 0});
        wait = 0;
    }
    appendVarLength(track, wait);
    track.insert(track.end(), {0xff, 0x2f, 0x00});

    Bytes out{'M', 'T', 'h', 'd'};
    appendBE32(out, 6);
    // Format 0, one track, and 480 ticks to a quarter note, the unit of the note lengths in this
    // file.
    out.insert(out.end(), {0, 0, 0, 1, 480 >> 8, 480 & 0xff});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    appendBE32(out, uint32_t(track.size()));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

bool writeDemoSounds(const std::string& folder) {
    MulWriter mul(654);
    // Footsteps (289-308) as short thumps, a door (234), a bird (23), a splash (37).
    for (int id = 289; id <= 308; ++id) mul.add(id, soundRecord(thump(120, 9000, uint32_t(id)), "feet"));
    mul.add(234, soundRecord(concat({thump(90, 14000, 3), thump(220, 9000, 5)}), "door"));
    mul.add(23, soundRecord(concat({toneSamples(2400, 80, 7000), toneSamples(3000, 60, 6000),
                                    toneSamples(2600, 120, 7000)}),
                            "bird"));
    mul.add(37, soundRecord(thump(400, 12000, 11), "splash"));
    // The looping ambient sounds: wind (20) and water (16).
    mul.add(20, soundRecord(wind(3000, 9000), "wind_l"));
    mul.add(16, soundRecord(concat({toneSamples(180, 1500, 2500), thump(1500, 4000, 21)}), "water_l"));
    // The sky: the snow's wind (22) and two thunderclaps (40, 41); the town's spells, the
    // healer and the tinker's tools: fire (520), a chime (498), a shimmer (510), a hammer (42).
    mul.add(22, soundRecord(wind(2000, 6000), "snowwind"));
    mul.add(40, soundRecord(concat({thump(300, 16000, 41), thump(900, 9000, 43)}), "thunder1"));
    mul.add(41, soundRecord(concat({thump(200, 14000, 47), thump(1200, 8000, 53)}), "thunder2"));
    mul.add(520, soundRecord(concat({thump(150, 12000, 59), wind(400, 7000)}), "fire"));
    mul.add(498, soundRecord(concat({toneSamples(1320, 150, 6000), toneSamples(1760, 250, 5000)}), "chime"));
    mul.add(510, soundRecord(concat({toneSamples(880, 100, 5000), toneSamples(1100, 100, 5000),
                                     toneSamples(1320, 200, 4000)}),
                             "shimmer"));
    mul.add(42, soundRecord(concat({thump(60, 15000, 61), thump(60, 15000, 67)}), "hammer"));
    if (!writeSoundFiles(folder, mul)) return false;

    // Songs: every name of the song table, each a short tune of its own (a pentatonic walk
    // from a seed), the combat songs quick and low, the death song slow.
    static const int32_t kPrograms[] = {0, 46, 24, 73, 48, 11, 68, 42};
    static const int32_t kScale[] = {0, 2, 4, 7, 9, 12, 14, 16};
    for (int32_t index = 0; index < MusicManager::SONG_COUNT; ++index) {
        const bool combat = index >= 38 && index <= 40, death = index == 42;
        // The index is multiplied by a large odd constant so that neighbouring songs start from
        // seeds far apart.
        uint32_t seed = uint32_t(index) * 2654435761u + 12345u;
        std::vector<MidiNote> notes;
        int32_t degree = 3;
        const int32_t base = combat ? 45 : death ? 48 : 57 + index % 5;
        for (int n = 0; n < (death ? 4 : 10); ++n) {
            seed = seed * 1103515245u + 12345u;
            // Each step moves the degree by -2 to 2, and the clamp keeps it a valid index into the
            // 8 values of kScale. From 7, a step of 2 stays at 7.
            degree = std::clamp(degree + int32_t(seed >> 16) % 5 - 2, 0, 7);
            const int32_t ticks = combat ? 120 : death ? 960 : ((seed >> 8) & 1 ? 480 : 240);
            notes.push_back({base + kScale[degree], ticks});
        }
        // The last note returns to the base key, so each tune ends on its home note.
        notes.push_back({base, combat ? 480 : 960});
        const int32_t program = combat ? 30 : death ? 19 : kPrograms[index % 8];
        // A failed write ends the whole run, leaving the sounds and earlier songs in place.
        if (!writeBytes(folder + "music/" + MusicManager::SongTable[index], midiFile(notes, program))) return false;
    }
    return true;
}

} // namespace kvtest
