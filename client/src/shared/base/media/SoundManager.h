// Sound effects: the recordings of sound.mul (16-bit mono at 22,048 Hz after a 40-byte
// header, one record per sound id 0 to 653) played on eight channels. Each channel is a
// looping 64 KB streamed buffer that plays all the time (silence while free) and is fed
// from its record in 32 KB halves behind the play cursor. On top of the channels: sounds
// placed at a map point (pan and attenuation from the player's position), one looping
// ambient sound that cross-fades when it changes, a master volume and an on/off switch.
//
// Volumes are hundredths of a decibel (0 full, -2500 quiet, -10000 silent); pan runs
// from -2500 (left) to 2500 (right). Everything runs on the main thread.
#pragma once
#include <cstdint>

#include "platform/Audio.h"

struct MapPoint;

// One sound channel.
class CStreamBuf {
public:
    static constexpr uint32_t BUFFER_BYTES = 65536;
    static constexpr uint32_t HALF_BYTES = 32768;
    static constexpr uint32_t RATE = 22048;
    static constexpr int32_t FREE = 0xFFFF;

    CStreamBuf();
    ~CStreamBuf();
    CStreamBuf(const CStreamBuf&) = delete;
    CStreamBuf& operator=(const CStreamBuf&) = delete;

    // Starts sound `id` (its index record's offset and length given) at this pan, volume,
    // loop flag and frequency (0 = the recording's own rate): fills the ring from the write
    // cursor up to the start of the half the play cursor is in. False when the channel
    // could not be started (no buffer, no record data, a refused buffer call).
    bool Play(int32_t id, int32_t recordOffset, int32_t recordLength, int32_t pan, int32_t volume, int32_t loop,
              int32_t frequency);
    // The refill step: fills the half the play cursor has just left; frees the channel once
    // both halves have been filled with silence.
    void Update();
    // Writes the level (kept as the channel's requested level) scaled by m_volumeScale.
    bool SetLevel(int32_t level);
    // Frees the channel at once: stops its buffer, forgets the sound.
    void Release();
    bool IsFree() const { return m_soundId == FREE; }

    plat::AudioBuffer* m_buffer = nullptr;
    int32_t m_fillFirstHalf = 1;
    int32_t m_readPos = 0;
    int32_t m_dataLength = 0;
    int32_t m_loop = 0;
    int32_t m_loopStart = 0;
    int32_t m_loopEnd = 0;
    int32_t m_soundId = FREE;
    int32_t m_recordOffset = 0;
    int32_t m_recordLength = 0;
    int32_t m_firstHalfSilent = 1;
    int32_t m_secondHalfSilent = 1;
    float m_volumeScale = 1.0f;
    int32_t m_level = 0; // the level last asked for, before the master volume's scale

private:
    // Copies sample data from the record into `out` (n bytes) from m_readPos; with `loop`
    // wraps at m_loopEnd to m_loopStart, else zero-fills past the end. Returns bytes of data.
    uint32_t Fill(const uint8_t* data, uint8_t* out, uint32_t n, bool loop);
    const uint8_t* Data(int32_t* length) const;
};

namespace SoundManager {

constexpr int32_t NUM_CHANNELS = 8;
constexpr int32_t SOUND_COUNT = 654;
constexpr int32_t AMBIENT_MAX_LEVEL = -2200;
constexpr int32_t QUIET_LEVEL = -2500;

// Start-up step: settings, ambient state, the name table, an empty channel table.
void CSoundManager();
// Opens the audio output and makes the eight channels (after the main window exists).
void Init();
void shutdown();

// Plays sound `id` on a channel: its index 0 to 7, or -1 when refused (sound off, no
// output, id outside 0..653, no usable record, the channel could not start).
int32_t PlaySound(int32_t id, int32_t pan, int32_t volume, int32_t loop, int32_t pitchPercent, int32_t allowDuplicate);
// Plays a sound at a map point: attenuated by its distance from the player (full at the
// player's cell, -2500 x volumeScale from 18 cells on), panned by its screen-horizontal
// offset (x - y; 36 cells give a full pan).
int32_t PlaySoundAt(int32_t id, const MapPoint& point, float volumeScale, int32_t loop, int32_t pitchPercent,
                    int32_t allowDuplicate);
void PlayIfEnabled(int32_t id, int32_t pan, int32_t volume);
// Makes `id` the looping ambient sound (0 or 0xFFFF: none), cross-fading from the last one.
void SetAmbient(int32_t id);
// Refills the channels and steps the ambient fades.
void Service();
void Enable(int32_t on);
// Master volume 0 to 255.
void SetVolume(int32_t level);
// A message box "DirectSound Error" with the text, the result's name and the extra text.
void ReportError(const char* text, plat::AudioResult result, const char* extra);
// The buffer volume of a requested level under a volume scale.
int32_t VolumeToBuffer(int32_t level, float scale);

// State, for the channels' owner and for tests.
CStreamBuf* Channel(int32_t index);
bool HasPrimary();
struct AmbientState {
    int32_t id, channel, level;
    int32_t fadingId, fadingChannel, fadingLevel;
};
AmbientState Ambient();

} // namespace SoundManager
