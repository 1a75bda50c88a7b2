/*
 * Resamples rings of 16-bit samples and adds them to a stereo output stream. The sound code
 * creates a buffer, fills it between lock and unlock and starts it; SDL2_mixer's post-mix hook, or
 * a direct call to mixAudio, then pulls frames through mixInto, which moves each cursor. A fixed
 * table links the two sides, and one recursive lock guards the table, the cursors and the open
 * state. Buffers can be created before the output is open, but playPrimary needs openAudio to have
 * succeeded, and nothing is heard until it has been called.
 */
#include "platform/Audio.h"
#include "platform/Music.h"
#include "platform/Registry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include <SDL.h>
#include <SDL_mixer.h>

namespace plat {

namespace {
// The device lock: taken by every call and by the mixing.
std::recursive_mutex g_lock;
AudioBackend g_backend = AudioBackend::Device;
// Set before the attempt, so a failed open is not tried again until closeAudio clears it.
bool g_openTried = false;
bool g_open = false;
bool g_primaryPlaying = false;
// The buffers the mixing visits; a null slot is free. The table does not own them: create fills a
// slot and the destructor clears it.
AudioBuffer* g_buffers[AUDIO_MAX_BUFFERS] = {};
// Backs the pointer musicSoundFont returns, so that pointer is good only until the next call.
std::string g_soundFont;

// Frames mixed into the float accumulator at a time.
constexpr int32_t kChunkFrames = 512;

// Turns hundredths of a decibel into an amplitude factor: -2000 (-20 dB) gives 0.1. The minimum
// gives exactly 0 rather than 0.00001, which lets mixInto recognise a silent buffer.
float dbGain(int32_t hundredths) {
    if (hundredths <= AUDIO_VOLUME_MIN) return 0.0f;
    return float(std::pow(10.0, double(hundredths) / 2000.0));
}

// A stereo 16-bit frame is 4 bytes, so a stream of 4096 bytes asks for 1024 frames.
void postMix(void*, Uint8* stream, int len) { mixAudio(reinterpret_cast<int16_t*>(stream), len / 4); }

bool openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "Audio: no audio device (%s); sound and music stay silent\n", SDL_GetError());
        return false;
    }
    // The result does not decide the open: the sound buffers need only the device, not MIDI
    // support.
    Mix_Init(MIX_INIT_MID);
    Mix_SetSoundFonts(musicSoundFont());
    // The exact format, so that the post-mix hook always sees 16-bit stereo at the output rate.
    if (Mix_OpenAudioDevice(AUDIO_OUTPUT_RATE, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        std::fprintf(stderr, "Audio: cannot open the audio device (%s); sound and music stay silent\n",
                     Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Hooked in last, when the device's format is settled; from here on the audio thread can enter
    // mixAudio.
    Mix_SetPostMix(postMix, nullptr);
    return true;
}
} // namespace

// Change this only while the output is closed: closeAudio reads the backend to decide whether
// there is an SDL device to shut down.
void setAudioBackend(AudioBackend backend) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    g_backend = backend;
}

AudioBackend audioBackend() { return g_backend; }

bool openAudio() {
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        // Testing and setting the flag under one hold of the lock lets only one caller go on to
        // openDevice.
        if (g_openTried) return g_open;
        g_openTried = true;
        if (g_backend == AudioBackend::Manual) {
            g_open = true;
            return true;
        }
    }
    // Outside the lock: the device's first callback may already run while it opens.
    const bool open = openDevice();
    // A callback that ran before this point mixed nothing, because playPrimary refuses to start
    // until g_open is set.
    std::lock_guard<std::recursive_mutex> g(g_lock);
    g_open = open;
    return open;
}

bool audioIsOpen() {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    return g_open;
}

void closeAudio() {
    closeMusic();
    bool device;
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        // Decided and cleared under the lock, but the device is shut down after its release.
        // Closing waits for a running callback, and that callback may be waiting for this same
        // lock in mixAudio, so holding it would deadlock.
        device = g_open && g_backend == AudioBackend::Device;
        g_open = false;
        g_openTried = false;
        g_primaryPlaying = false;
    }
    if (device) {
        Mix_SetPostMix(nullptr, nullptr);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

const char* musicSoundFont() {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    std::string value;
    // The registry is read again on each call, so a changed value is picked up. An empty value
    // counts as none.
    if (!installKey().empty() && regGetString(installKey(), "SoundFont", value) && !value.empty()) g_soundFont = value;
    else g_soundFont = DEFAULT_SOUNDFONT;
    return g_soundFont.c_str();
}

AudioResult playPrimary() {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (!g_open) return AudioResult::NoDriver;
    g_primaryPlaying = true;
    return AudioResult::Ok;
}

// The buffers keep their playing flags and cursors, so playPrimary resumes them where they stood.
AudioResult stopPrimary() {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (!g_open) return AudioResult::NoDriver;
    g_primaryPlaying = false;
    return AudioResult::Ok;
}

bool primaryPlaying() {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    return g_primaryPlaying;
}

// The output already holds samples, such as the music, and is added to. While the primary is
// stopped it is left as it was.
void mixAudio(int16_t* out, int32_t frames) {
    if (!out || frames <= 0) return;
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (!g_primaryPlaying) return;
    // Lives on the stack, so the audio thread allocates nothing; longer requests are served in
    // chunks of kChunkFrames.
    float acc[kChunkFrames * 2];
    while (frames > 0) {
        const int32_t n = std::min(frames, kChunkFrames);
        std::fill(acc, acc + n * 2, 0.0f);
        for (AudioBuffer* b : g_buffers)
            if (b) b->mixInto(acc, n);
        for (int32_t i = 0; i < n * 2; ++i) {
            // Clamped only after all buffers are summed, so loud buffers of opposite sign can
            // still cancel out.
            const float v = std::clamp(float(out[i]) + acc[i], -32768.0f, 32767.0f);
            // The cast truncates toward zero, hence the half added away from zero: 10.6 becomes 11
            // and -10.6 becomes -11. At the limits, 32767.5 still truncates to 32767.
            out[i] = int16_t(v < 0.0f ? v - 0.5f : v + 0.5f); // rounded to the nearest
        }
        out += n * 2;
        frames -= n;
    }
}

// ---- buffers ----

AudioBuffer::AudioBuffer(uint32_t bytes, int32_t channels, uint32_t rate)
    : m_bytes(bytes), m_align(uint32_t(channels) * 2), m_channels(channels), m_rate(rate) {
    // Exact, because create has already cut the size to whole frames. The ring itself is allocated
    // by create afterwards.
    m_frames = bytes / m_align;
}

AudioBuffer* AudioBuffer::create(uint32_t bytes, int32_t channels, uint32_t rate, AudioResult* result) {
    AudioResult dummy;
    AudioResult& r = result ? *result : dummy;
    if ((channels != 1 && channels != 2) || rate < AUDIO_FREQUENCY_MIN || rate > AUDIO_FREQUENCY_MAX) {
        r = AudioResult::BadFormat;
        return nullptr;
    }
    const uint32_t align = uint32_t(channels) * 2;
    // Cut before the zero test, so 3 bytes of stereo become 0 and are refused. The upper limit
    // also keeps offset + bytes in lock() far from overflowing 32 bits.
    bytes -= bytes % align;
    if (bytes == 0 || bytes > (1u << 28)) {
        r = AudioResult::InvalidParam;
        return nullptr;
    }
    AudioBuffer* b = new (std::nothrow) AudioBuffer(bytes, channels, rate);
    // The trailing parentheses zero the ring, which is silence.
    if (b) b->m_ring = new (std::nothrow) uint8_t[bytes]();
    if (!b || !b->m_ring) {
        delete b;
        r = AudioResult::OutOfMemory;
        return nullptr;
    }
    // Taken only once the buffer is complete: the allocation does not hold up the mixing, and the
    // audio thread never sees a half-built buffer.
    std::lock_guard<std::recursive_mutex> g(g_lock);
    for (AudioBuffer*& slot : g_buffers)
        if (!slot) {
            slot = b;
            r = AudioResult::Ok;
            return b;
        }
    // With the table full the buffer is dropped. Its destructor takes the lock again, which works
    // because the mutex is recursive.
    delete b;
    r = AudioResult::OutOfMemory;
    return nullptr;
}

AudioBuffer::~AudioBuffer() {
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        // A buffer deleted between lock() and unlock() still has that extra hold; it is given back
        // here, or the mixing would stay blocked.
        if (m_locked) {
            m_locked = false;
            g_lock.unlock();
        }
        // Cleared under the lock, so no mixing is inside this buffer, or can reach it, when the
        // ring is freed below.
        for (AudioBuffer*& slot : g_buffers)
            if (slot == this) slot = nullptr;
    }
    delete[] m_ring;
}

AudioResult AudioBuffer::lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2) {
    if (!p1 || !n1) return AudioResult::InvalidParam;
    *p1 = nullptr;
    *n1 = 0;
    if (p2) *p2 = nullptr;
    if (n2) *n2 = 0;
    // Locked by hand, not with a guard, because the hold must outlast this call. A mutex belongs
    // to its thread, so the same thread must call unlock().
    g_lock.lock();
    AudioResult r = AudioResult::Ok;
    offset -= offset % m_align;
    bytes -= bytes % m_align;
    // The recursive mutex would let the same thread in twice, so m_locked is what refuses a second
    // lock(). A size below one frame has been cut to 0 and is refused too.
    if (m_lost) r = AudioResult::BufferLost;
    else if (m_locked) r = AudioResult::InvalidCall;
    else if (offset >= m_bytes || bytes == 0 || bytes > m_bytes) r = AudioResult::InvalidParam;
    else if (offset + bytes > m_bytes && (!p2 || !n2)) r = AudioResult::InvalidParam;
    // A refused call must not keep the device lock, as the caller has nothing to unlock.
    if (r != AudioResult::Ok) {
        g_lock.unlock();
        return r;
    }
    // In a ring of 1000 bytes, 300 bytes from offset 900 give a first piece of 100 and a second of
    // 200 at the ring's start.
    const uint32_t first = std::min(bytes, m_bytes - offset);
    *p1 = m_ring + offset;
    *n1 = first;
    if (first < bytes) {
        *p2 = m_ring;
        *n2 = bytes - first;
    }
    m_locked = true; // the device lock stays held until unlock()
    return AudioResult::Ok;
}

AudioResult AudioBuffer::unlock() {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    // The guard above adds a hold of its own, so after lock() there are two: one is dropped below,
    // the other on return.
    if (!m_locked) return AudioResult::InvalidCall;
    m_locked = false;
    g_lock.unlock(); // the hold taken by lock()
    return AudioResult::Ok;
}

AudioResult AudioBuffer::getCurrentPosition(uint32_t* play, uint32_t* write) const {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (m_lost) return AudioResult::BufferLost;
    const uint32_t frame = m_frame;
    if (play) *play = frame * m_align;
    if (write) {
        uint32_t lead = 0;
        // At 22050 Hz the lead is 220 frames. With the cursor at frame 22000 of a 22050-frame mono
        // ring, the write position wraps to frame 170, byte 340.
        if (m_playing) lead = (m_frequency ? m_frequency : m_rate) / 100;
        *write = uint32_t((uint64_t(frame) + lead) % m_frames) * m_align;
    }
    return AudioResult::Ok;
}

AudioResult AudioBuffer::setCurrentPosition(uint32_t offset) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (m_lost) return AudioResult::BufferLost;
    if (offset >= m_bytes) return AudioResult::InvalidParam;
    // Cuts to a whole frame: offset 7 in a stereo ring is frame 1. The playing state does not
    // change.
    m_frame = offset / m_align;
    m_phase = 0;
    return AudioResult::Ok;
}

// Does not rewind: a stopped buffer goes on from its cursor. One that ran to its end starts over,
// since mixInto put the cursor back to 0. On a playing buffer only the loop flag changes.
AudioResult AudioBuffer::play(bool loop) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (m_lost) return AudioResult::BufferLost;
    m_playing = true;
    m_looping = loop;
    return AudioResult::Ok;
}

AudioResult AudioBuffer::stop() {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (m_lost) return AudioResult::BufferLost;
    m_playing = false;
    return AudioResult::Ok;
}

AudioResult AudioBuffer::getStatus(uint32_t* status) const {
    if (!status) return AudioResult::InvalidParam;
    std::lock_guard<std::recursive_mutex> g(g_lock);
    *status = 0;
    // The looping bit is reported only together with playing, although m_looping keeps its value
    // after a stop.
    if (m_lost) *status |= AUDIO_STATUS_LOST;
    else if (m_playing) *status |= AUDIO_STATUS_PLAYING | (m_looping ? AUDIO_STATUS_LOOPING : 0);
    return AudioResult::Ok;
}

AudioResult AudioBuffer::setVolume(int32_t volume) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (m_lost) return AudioResult::BufferLost;
    m_volume = std::clamp(volume, AUDIO_VOLUME_MIN, 0);
    // The gains are worked out here, once for each change, so the mixing needs no pow.
    updateGains();
    return AudioResult::Ok;
}

AudioResult AudioBuffer::getVolume(int32_t* volume) const {
    if (!volume) return AudioResult::InvalidParam;
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (m_lost) return AudioResult::BufferLost;
    *volume = m_volume;
    return AudioResult::Ok;
}

AudioResult AudioBuffer::setPan(int32_t pan) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (m_lost) return AudioResult::BufferLost;
    m_pan = std::clamp(pan, AUDIO_PAN_LEFT, AUDIO_PAN_RIGHT);
    updateGains();
    return AudioResult::Ok;
}

AudioResult AudioBuffer::getPan(int32_t* pan) const {
    if (!pan) return AudioResult::InvalidParam;
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (m_lost) return AudioResult::BufferLost;
    *pan = m_pan;
    return AudioResult::Ok;
}

AudioResult AudioBuffer::setFrequency(uint32_t frequency) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (m_lost) return AudioResult::BufferLost;
    // 0 is kept as the mark for the buffer's own rate, while 50 is raised to 100. The rate used by
    // mixInto is therefore never 0, and it divides by it.
    m_frequency = frequency == 0 ? 0 : std::clamp(frequency, AUDIO_FREQUENCY_MIN, AUDIO_FREQUENCY_MAX);
    return AudioResult::Ok;
}

AudioResult AudioBuffer::getFrequency(uint32_t* frequency) const {
    if (!frequency) return AudioResult::InvalidParam;
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (m_lost) return AudioResult::BufferLost;
    *frequency = m_frequency ? m_frequency : m_rate;
    return AudioResult::Ok;
}

AudioResult AudioBuffer::restore() {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    // Does nothing to a buffer that is not lost. Otherwise it comes back silent and stopped at the
    // start, with its volume, pan and frequency kept.
    if (m_lost) {
        std::memset(m_ring, 0, m_bytes);
        m_lost = false;
        m_playing = false;
        m_frame = 0;
        m_phase = 0;
    }
    return AudioResult::Ok;
}

void AudioBuffer::markLost() {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    m_lost = true;
    m_playing = false;
}

// Pan only lowers the far side. Volume -2000 with pan 2000 gives 0.1 on the right and 0.1 * 0.1 =
// 0.01 on the left. Callers hold the device lock, so the mixing sees both gains change together.
void AudioBuffer::updateGains() {
    const float g = dbGain(m_volume);
    m_gainLeft = g * (m_pan > 0 ? dbGain(-m_pan) : 1.0f);
    m_gainRight = g * (m_pan < 0 ? dbGain(m_pan) : 1.0f);
}

namespace {
// Mixes `n` output frames of a ring of `channels` channels into acc, from the cursor
// (frame, phase), with every frame read and the one after it inside the ring: no wrap
// and no end are checked here. The cursor moves by whole + rem / AUDIO_OUTPUT_RATE frames
// a frame.
template <int Channels>
void mixRun(const int16_t* s, float* acc, int32_t n, uint32_t& frame, uint32_t& phase, uint32_t whole, uint32_t rem,
            float gl, float gr) {
    constexpr uint32_t R = uint32_t(AUDIO_OUTPUT_RATE);
    constexpr float kPhase = 1.0f / float(AUDIO_OUTPUT_RATE);
    // Two passes: the interpolated samples first (the cursor's walk), then the gains, which
    // the compiler can do many frames at a time. n is at most kChunkFrames.
    float left[kChunkFrames], right[Channels == 2 ? kChunkFrames : 1];
    uint32_t f = frame, ph = phase;
    for (int32_t i = 0; i < n; ++i) {
        const float t = float(int32_t(ph)) * kPhase;
        if constexpr (Channels == 1) {
            const int32_t a = s[f], b = s[f + 1];
            left[i] = float(a) + float(b - a) * t;
        } else {
            const int32_t l = s[f * 2], r = s[f * 2 + 1];
            left[i] = float(l) + float(s[f * 2 + 2] - l) * t;
            right[i] = float(r) + float(s[f * 2 + 3] - r) * t;
        }
        // Both ph and rem are below R, so the sum is below 2R and one carry is enough. At 66150
        // Hz, whole is 1 and rem 22050: from phase 22050 the cursor moves 2 frames and the phase
        // returns to 0.
        ph += rem;
        const uint32_t carry = ph >= R ? 1u : 0u;
        // Subtracts without a branch: a carry of 1 makes the mask all ones, a carry of 0 makes it
        // zero.
        ph -= R & (0u - carry);
        f += whole + carry;
    }
    // A mono ring feeds the same samples to both sides, each with its own gain.
    const float* r = Channels == 2 ? right : left;
    for (int32_t i = 0; i < n; ++i) {
        acc[i * 2] += left[i] * gl;
        acc[i * 2 + 1] += r[i] * gr;
    }
    frame = f;
    phase = ph;
}
} // namespace

void AudioBuffer::mixInto(float* acc, int32_t frames) {
    if (!m_playing || m_lost) return;
    // The cursor moves by rate / output rate frames a frame, kept exactly: a whole frame
    // and a phase in 1/AUDIO_OUTPUT_RATE of a frame.
    constexpr uint32_t R = uint32_t(AUDIO_OUTPUT_RATE);
    const uint32_t rate = m_frequency ? m_frequency : m_rate;
    const uint32_t whole = rate / R, rem = rate % R;
    const int16_t* s = reinterpret_cast<const int16_t*>(m_ring);
    const float gl = m_gainLeft, gr = m_gainRight;
    // Both sides must be at zero; a buffer panned fully to one side still has to be mixed.
    const bool silent = gl == 0.0f && gr == 0.0f;
    constexpr float kPhase = 1.0f / float(AUDIO_OUTPUT_RATE);
    uint32_t frame = m_frame, phase = m_phase;
    if (silent) {
        // Nothing to add: only the cursor moves.
        const uint64_t total = uint64_t(phase) + uint64_t(frames) * rate;
        // At 22050 Hz, 441 output frames move the cursor 220 frames and leave a phase of 22050,
        // the same place the audible path would reach.
        uint64_t at = uint64_t(frame) + total / R;
        if (at >= m_frames) {
            if (!m_looping) {
                m_playing = false;
                m_frame = m_phase = 0;
                return;
            }
            // A remainder, because a short ring can be passed several times in one call.
            at %= m_frames;
        }
        m_frame = uint32_t(at);
        m_phase = uint32_t(total % R);
        return;
    }
    int32_t i = 0;
    while (i < frames) {
        // The frames that can be mixed before the cursor's next frame leaves the ring.
        if (frame + 1 < m_frames) {
            // The distance from the cursor to the last frame, in phase units. Dividing by the
            // rate, rounded up, counts the steps that start before that frame: from frame 97 of
            // 100 at 22050 Hz the room is 88200, giving 4 steps (97, 97.5, 98, 98.5).
            const uint64_t room = uint64_t(m_frames - 1 - frame) * R - phase;
            const uint64_t safe = (room + rate - 1) / rate;
            const int32_t n = int32_t(std::min<uint64_t>(safe, uint64_t(frames - i)));
            if (n > 0) {
                if (m_channels == 1) mixRun<1>(s, acc + i * 2, n, frame, phase, whole, rem, gl, gr);
                else mixRun<2>(s, acc + i * 2, n, frame, phase, whole, rem, gl, gr);
                i += n;
                // A step of more than a frame may have gone past the ring's end.
                if (frame >= m_frames) {
                    if (!m_looping) {
                        m_playing = false;
                        m_frame = m_phase = 0;
                        return;
                    }
                    // Done before the break below, so the cursor saved at the end is inside the
                    // ring. High rates step over 4 frames at a time and can pass a tiny ring more
                    // than once.
                    frame %= m_frames;
                }
                if (i >= frames) break;
            }
        }
        // One frame at the ring's end, with its wrap or stop.
        {
            // At the last frame a looping ring blends into frame 0, while a one-shot blends the
            // frame with itself and so holds its value. After a wrap the cursor may be anywhere,
            // hence the first test.
            const uint32_t next = frame + 1 < m_frames ? frame + 1 : (m_looping ? 0 : frame);
            const float t = float(phase) * kPhase;
            if (m_channels == 1) {
                const float a = s[frame], v = a + (float(s[next]) - a) * t;
                acc[i * 2] += v * gl;
                acc[i * 2 + 1] += v * gr;
            } else {
                const float a = s[frame * 2], b = s[frame * 2 + 1];
                acc[i * 2] += (a + (float(s[next * 2]) - a) * t) * gl;
                acc[i * 2 + 1] += (b + (float(s[next * 2 + 1]) - b) * t) * gr;
            }
        }
        ++i;
        phase += rate;
        // One step may cross several frames: at 100000 Hz from phase 0 it crosses two and leaves
        // 11800. Each crossing is checked for the ring's end.
        while (phase >= R) {
            phase -= R;
            if (++frame == m_frames) {
                frame = 0;
                if (!m_looping) {
                    m_playing = false;
                    m_frame = 0;
                    m_phase = 0;
                    return;
                }
            }
        }
    }
    // Saving the phase too lets the next chunk go on at the exact fraction, with no jump between
    // chunks.
    m_frame = frame;
    m_phase = phase;
}

} // namespace plat
