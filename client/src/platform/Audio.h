// Audio output: streamed sound buffers of the kind the sound code was written against (a
// ring of 16-bit samples with a play cursor that moves while it plays, locked and refilled
// by the caller behind the cursor), mixed into the one audio device.
//
// The device backend opens SDL2_mixer's device (44,100 Hz, 16-bit stereo) and mixes every
// playing buffer into its output through the post-mix hook, after the music. Each buffer is
// resampled from its own frequency with linear interpolation and scaled by its volume and
// pan. The manual backend opens no device: nothing moves until a test calls mixAudio, which
// mixes exactly the frames it asks for.
//
// Every call takes the device lock, which the mixing takes too; a buffer's lock() keeps it
// until unlock(), so the mixing never reads a half-written piece. The mixing reads only the
// buffers' own rings and allocates nothing.
#pragma once
#include <cstdint>

namespace plat {

// What the buffer calls answer. The failures keep the names the sound code reports.
enum class AudioResult : int32_t {
    Ok = 0,
    Allocated,
    ControlUnavailable,
    InvalidParam,
    InvalidCall,
    Generic,
    PrioLevelNeeded,
    OutOfMemory,
    BadFormat,
    Unsupported,
    NoDriver,
    AlreadyInitialized,
    NoAggregation,
    BufferLost,
    OtherAppHasPrio,
};

// Status bits of AudioBuffer::getStatus.
constexpr uint32_t AUDIO_STATUS_PLAYING = 0x1;
constexpr uint32_t AUDIO_STATUS_LOST = 0x2;
constexpr uint32_t AUDIO_STATUS_LOOPING = 0x4;

// Volumes are hundredths of a decibel, AUDIO_VOLUME_MIN (silent) to 0 (full): the gain is
// 10^(v / 2000). Pan runs from AUDIO_PAN_LEFT to AUDIO_PAN_RIGHT: the far side is scaled by
// 10^(-|p| / 2000). Values out of range are clamped.
constexpr int32_t AUDIO_VOLUME_MIN = -10000;
constexpr int32_t AUDIO_PAN_LEFT = -10000;
constexpr int32_t AUDIO_PAN_RIGHT = 10000;
// Frequencies a buffer can be played at (0 = its own rate).
constexpr uint32_t AUDIO_FREQUENCY_MIN = 100;
constexpr uint32_t AUDIO_FREQUENCY_MAX = 200000;
// The output rate (both backends) and the most buffers that can exist at once.
constexpr int32_t AUDIO_OUTPUT_RATE = 44100;
constexpr int32_t AUDIO_MAX_BUFFERS = 32;

enum class AudioBackend { Device, Manual };
// Chosen before openAudio (the default is the device).
void setAudioBackend(AudioBackend backend);
AudioBackend audioBackend();

// Opens the output once (later calls answer the first result). The device backend starts
// SDL's audio and SDL2_mixer, with the soundfont of musicSoundFont() for MIDI; it answers
// false, reported once on standard error, when there is no device. The manual backend
// always answers true.
bool openAudio();
bool audioIsOpen();
// Closes the output; buffers that still exist stay valid but are no longer heard.
void closeAudio();

// The primary output gates the mixing: while it is stopped nothing is mixed and no play
// cursor moves. It starts stopped.
AudioResult playPrimary();
AudioResult stopPrimary();
bool primaryPlaying();

// Adds `frames` stereo frames of every playing buffer to `out` (interleaved 16-bit, added
// with saturation) and moves their play cursors on. The device calls it from its audio
// thread; with the manual backend a test calls it.
void mixAudio(int16_t* out, int32_t frames);

class AudioBuffer {
public:
    // A ring of `bytes` (cut to whole frames) of 16-bit samples, 1 or 2 channels at `rate`
    // samples per second, zeroed, stopped at offset 0. Null, with the reason in *result,
    // when the arguments are bad or AUDIO_MAX_BUFFERS exist.
    static AudioBuffer* create(uint32_t bytes, int32_t channels, uint32_t rate, AudioResult* result = nullptr);
    ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    uint32_t size() const { return m_bytes; }
    uint32_t blockAlign() const { return m_align; }

    // Gives `bytes` of the ring from `offset` as one piece, or two when the region wraps
    // (*p2 null and *n2 0 otherwise). Offsets and sizes are cut down to whole frames. The
    // device lock is held until unlock(); nothing else may lock the buffer meanwhile.
    AudioResult lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2);
    AudioResult unlock();
    // The play cursor and the write cursor (the first byte that is safe to write: the
    // cursor plus the next hundredth of a second while playing, the cursor itself while
    // stopped), byte offsets into the ring.
    AudioResult getCurrentPosition(uint32_t* play, uint32_t* write) const;
    AudioResult setCurrentPosition(uint32_t offset);
    // Plays from the cursor, forever round the ring when `loop`, else until its end.
    AudioResult play(bool loop);
    // Stops where it is.
    AudioResult stop();
    AudioResult getStatus(uint32_t* status) const;
    AudioResult setVolume(int32_t volume);
    AudioResult getVolume(int32_t* volume) const;
    AudioResult setPan(int32_t pan);
    AudioResult getPan(int32_t* pan) const;
    // 0 plays at the buffer's own rate.
    AudioResult setFrequency(uint32_t frequency);
    AudioResult getFrequency(uint32_t* frequency) const;
    // A lost buffer refuses everything but getStatus and restore; restore zeroes its ring.
    AudioResult restore();
    // Marks the buffer lost (as a device reset would).
    void markLost();

    // Called by mixAudio under the device lock.
    void mixInto(float* acc, int32_t frames);

private:
    AudioBuffer(uint32_t bytes, int32_t channels, uint32_t rate);
    void updateGains();

    uint8_t* m_ring = nullptr;
    uint32_t m_bytes = 0;
    uint32_t m_frames = 0;
    uint32_t m_align = 2;
    int32_t m_channels = 1;
    uint32_t m_rate = 22050;
    uint32_t m_frequency = 0;
    uint32_t m_frame = 0; // the play cursor in frames
    uint32_t m_phase = 0; // and the part of a frame past it, in 1/AUDIO_OUTPUT_RATE
    bool m_playing = false;
    bool m_looping = false;
    bool m_lost = false;
    bool m_locked = false;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    float m_gainLeft = 1.0f;
    float m_gainRight = 1.0f;
};

// The soundfont given to the MIDI synthesiser: the "SoundFont" value of the install key in
// the registry stand-in, else the General MIDI soundfont of the system.
constexpr const char* DEFAULT_SOUNDFONT = "/usr/share/sounds/sf2/default-GM.sf2";
const char* musicSoundFont();

} // namespace plat
