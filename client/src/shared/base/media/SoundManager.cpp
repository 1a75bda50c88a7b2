#include "media/SoundManager.h"
#include "media/MediaHooks.h"
#include "media/SoundNames.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "platform/Random.h"
#include "platform/System.h"
#include "world/CDHDCache.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/objects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// The samples of sound.mul are little-endian 16-bit and are copied into the rings as they
// are, which the rings read as native 16-bit samples.
static_assert(std::endian::native == std::endian::little, "sound samples are copied as little-endian");

KV_HOOK_TABLE(MediaHooks, mediaHooks)

namespace {

constexpr int32_t kSoundIndexFile = 7; // soundidx.mul
constexpr int32_t kSoundDataFile = 8;  // sound.mul
constexpr int32_t kHeaderBytes = 40;
constexpr int32_t kFadeStep = 20;
constexpr float kOneEighteenth = 0.055555556f;

uint8_t soundEnabled = 1;
int32_t masterVolume = 255;
bool primaryUp = false;
// Kept for the program: a sound of the old world plays out on its channel.
CStreamBuf* channelTable[SoundManager::NUM_CHANNELS] = {};
// Of the world: CApp::ResetWorld fades the place's ambient sound out (SetAmbient(0)).
int32_t ambientId = 0, ambientChannel = -1, ambientLevel = SoundManager::QUIET_LEVEL;
int32_t fadingId = 0, fadingChannel = -1, fadingLevel = -10000;

// A channel that exists and has a buffer; null otherwise (a failed allocation leaves one).
CStreamBuf* usable(int32_t index) {
    if (index < 0 || index >= SoundManager::NUM_CHANNELS) return nullptr;
    CStreamBuf* c = channelTable[index];
    return c && c->m_buffer ? c : nullptr;
}

void cancelFade() {
    fadingId = 0;
    fadingChannel = -1;
    fadingLevel = -10000;
}

// Ends the fade at once: the fading loop stops and its channel is free for other sounds. A
// looping channel never frees itself, so a loop that is no longer tracked would play on.
void stopFade() {
    if (fadingChannel != -1 && fadingChannel != ambientChannel)
        if (CStreamBuf* c = usable(fadingChannel)) {
            c->m_buffer->stop();
            c->Release();
        }
    cancelFade();
}

// Every channel's volume written again from its requested level under the master volume
// (not from the buffer's present volume: that is already scaled, and scaling it again at
// each change would only ever lower it).
void applyMasterVolume() {
    for (int32_t i = 0; i < SoundManager::NUM_CHANNELS; ++i)
        if (CStreamBuf* c = usable(i)) {
            c->m_volumeScale = float(masterVolume) / 255.0f;
            c->SetLevel(c->m_level);
        }
}

// The player's cell: the player object's, else the middle of the loaded map.
MapPoint playerPoint() {
    if (CDynamicObj* p = CObjectManager::GetPlayer()) return MapPoint{p->x, p->y};
    return MapPoint{MapManager::GetCenterX(), MapManager::GetCenterY()};
}

const char* resultName(plat::AudioResult r) {
    using R = plat::AudioResult;
    switch (r) {
    case R::Allocated: return "(DSERR_ALLOCATED)";
    case R::ControlUnavailable: return "(DSERR_CONTROLUNAVAIL)";
    case R::InvalidParam: return "(DSERR_INVALIDPARAM)";
    case R::InvalidCall: return "(DSERR_INVALIDCALL)";
    case R::Generic: return "(DSERR_GENERIC)";
    case R::PrioLevelNeeded: return "(DSERR_PRIOLEVELNEEDED)";
    case R::OutOfMemory: return "(DSERR_OUTOFMEMORY)";
    case R::BadFormat: return "(DSERR_BADFORMAT)";
    case R::Unsupported: return "(DSERR_UNSUPPORTED)";
    case R::NoDriver: return "(DSERR_NODRIVER)";
    case R::AlreadyInitialized: return "(DSERR_ALREADYINITIALIZED)";
    case R::NoAggregation: return "(DSERR_NOAGGREGATION)";
    case R::BufferLost: return "(DSERR_BUFFERLOST)";
    case R::OtherAppHasPrio: return "(DSERR_OTHERAPPHASPRIO)";
    case R::Ok: break;
    }
    return "";
}

} // namespace

// ---- one channel ----

CStreamBuf::CStreamBuf() {
    KVReport::verbose("CStreamBuf::CStreamBuf(): begin.\n");
    plat::AudioResult r = plat::AudioResult::Ok;
    m_buffer = plat::AudioBuffer::create(BUFFER_BYTES, 1, RATE, &r);
    if (!m_buffer) {
        SoundManager::ReportError("Failed to create sound buffer", r, "");
        return;
    }
    // The ring starts zeroed; it plays from here on, silence while the channel is free.
    m_buffer->play(true);
}

CStreamBuf::~CStreamBuf() { delete m_buffer; }

const uint8_t* CStreamBuf::Data(int32_t* length) const {
    int32_t extra = 0;
    *length = 0;
    const uint8_t* data = CDHDCache::GetCacheItem(kSoundIndexFile, kSoundDataFile, m_soundId, length, &extra);
    return data && *length > kHeaderBytes ? data : nullptr;
}

uint32_t CStreamBuf::Fill(const uint8_t* data, uint8_t* out, uint32_t n, bool loop) {
    uint32_t done = 0, copied = 0;
    while (done < n) {
        if (m_readPos >= m_dataLength) {
            if (loop && m_loopEnd > m_loopStart) {
                m_readPos = m_loopStart;
                continue;
            }
            std::memset(out + done, 0, n - done);
            break;
        }
        const uint32_t take = std::min(n - done, uint32_t(m_dataLength - m_readPos));
        std::memcpy(out + done, data + kHeaderBytes + m_readPos, take);
        m_readPos += int32_t(take);
        done += take;
        copied += take;
    }
    return copied;
}

bool CStreamBuf::SetLevel(int32_t level) {
    m_level = level;
    return m_buffer && m_buffer->setVolume(SoundManager::VolumeToBuffer(level, m_volumeScale)) == plat::AudioResult::Ok;
}

void CStreamBuf::Release() {
    m_soundId = FREE;
    m_loop = 0;
    m_readPos = m_dataLength = m_loopStart = m_loopEnd = 0;
    m_fillFirstHalf = 1;
    m_firstHalfSilent = m_secondHalfSilent = 1;
    if (!m_buffer) return;
    // Silence in the whole ring, so nothing of the sound is heard again.
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (m_buffer->lock(0, BUFFER_BYTES, &p1, &n1, &p2, &n2) == plat::AudioResult::Ok) {
        std::memset(p1, 0, n1);
        m_buffer->unlock();
    }
    m_buffer->setFrequency(0);
}

bool CStreamBuf::Play(int32_t id, int32_t recordOffset, int32_t recordLength, int32_t pan, int32_t volume,
                      int32_t loop, int32_t frequency) {
    if (id == FREE || id < 0 || !m_buffer) return false;
    m_recordOffset = recordOffset;
    m_recordLength = recordLength;
    m_soundId = id;
    int32_t length = 0;
    const uint8_t* data = Data(&length);
    // Whole samples only; a record with no sample after its header cannot play.
    const int32_t dataLength = (length - kHeaderBytes) & ~1;
    if (!data || dataLength <= 0) {
        Release();
        return false;
    }

    TimerGateHold gate;
    uint32_t status = 0;
    m_buffer->getStatus(&status);
    if (status & plat::AUDIO_STATUS_LOST) {
        m_buffer->restore();
        status = 0;
    }
    m_readPos = 0;
    m_loopStart = 0;
    m_dataLength = m_loopEnd = dataLength;
    m_loop = loop;
    m_firstHalfSilent = m_secondHalfSilent = 1;

    plat::AudioResult r = m_buffer->setPan(pan);
    const char* failed = nullptr;
    if (r != plat::AudioResult::Ok) {
        failed = "DirectSound SetPan failed.";
    } else {
        m_level = volume;
        r = m_buffer->setVolume(SoundManager::VolumeToBuffer(volume, m_volumeScale));
        if (r != plat::AudioResult::Ok) failed = "DirectSound SetVolume failed.";
        else if ((r = m_buffer->setFrequency(uint32_t(std::max(frequency, 0)))) != plat::AudioResult::Ok)
            failed = "DirectSound SetFrequency failed.";
    }
    if (failed) {
        SoundManager::ReportError(failed, r, "");
        Release();
        return false;
    }
    m_fillFirstHalf = 1;

    // The first fill: from the write cursor up to the start of the half the play cursor is
    // in (not on to the play cursor). The refill of that half comes once the cursor has left
    // it, so nothing written here is overwritten before it is played, and no bytes of the
    // sound are skipped.
    uint32_t play = 0, write = 0;
    m_buffer->getCurrentPosition(&play, &write);
    const uint32_t end = play < HALF_BYTES ? 0 : HALF_BYTES;
    uint32_t span = (end + BUFFER_BYTES - write) % BUFFER_BYTES;
    if (span == 0) span = BUFFER_BYTES;
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    r = m_buffer->lock(write, span, &p1, &n1, &p2, &n2);
    if (r != plat::AudioResult::Ok) {
        SoundManager::ReportError("DirectSound Lock failed.", r, "");
        Release();
        return false;
    }
    Fill(data, static_cast<uint8_t*>(p1), n1, loop != 0);
    if (p2) Fill(data, static_cast<uint8_t*>(p2), n2, loop != 0);
    if (write < play || play >= HALF_BYTES) {
        m_fillFirstHalf = 0;
        m_firstHalfSilent = 0;
    } else {
        m_fillFirstHalf = 1;
        m_secondHalfSilent = 0;
    }
    m_buffer->unlock();
    if (!(status & plat::AUDIO_STATUS_PLAYING)) m_buffer->play(true);
    return true;
}

void CStreamBuf::Update() {
    if (m_soundId == FREE || !m_buffer) return;
    int32_t length = 0;
    const uint8_t* data = Data(&length);
    if (!data) return;
    // A record that shrank (a patch changed under the channel) is read no further than it goes.
    const int32_t available = (length - kHeaderBytes) & ~1;
    if (m_dataLength > available) {
        m_dataLength = m_loopEnd = available;
        m_readPos = std::min(m_readPos, available);
    }

    TimerGateHold gate;
    uint32_t status = 0;
    m_buffer->getStatus(&status);
    if (status & plat::AUDIO_STATUS_LOST) {
        m_buffer->restore();
        Release();
        m_buffer->play(true);
        return;
    }
    if (!(status & plat::AUDIO_STATUS_PLAYING)) m_buffer->play(true);

    uint32_t play = 0;
    m_buffer->getCurrentPosition(&play, nullptr);
    uint32_t offset;
    int32_t* silent;
    if (play >= HALF_BYTES && m_fillFirstHalf == 1) {
        offset = 0;
        silent = &m_firstHalfSilent;
    } else if (play < HALF_BYTES && m_fillFirstHalf == 0) {
        offset = HALF_BYTES;
        silent = &m_secondHalfSilent;
    } else {
        return;
    }
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (m_buffer->lock(offset, HALF_BYTES, &p1, &n1, &p2, &n2) != plat::AudioResult::Ok) return;
    *silent = Fill(data, static_cast<uint8_t*>(p1), n1, m_loop != 0) == 0 ? 1 : 0;
    m_buffer->unlock();
    m_fillFirstHalf ^= 1;

    if (m_firstHalfSilent && m_secondHalfSilent) {
        m_loop = 0;
        m_soundId = FREE;
        m_buffer->setFrequency(0);
    }
}

// ---- the manager ----

namespace SoundManager {

int32_t VolumeToBuffer(int32_t level, float scale) {
    const float v = float(level);
    return int32_t(-2500.0f * (1.0f - scale * (1.0f - v * -0.0004f)));
}

void ReportError(const char* text, plat::AudioResult result, const char* extra) {
    char message[512];
    std::snprintf(message, sizeof message, "%s %s %s", text ? text : "", resultName(result), extra ? extra : "");
    plat::messageBox(message, "DirectSound Error", plat::MB_OK_ERROR);
}

void CSoundManager() {
    KVReport::verbose("SoundManager::CSoundManager(): begin.\n");
    soundEnabled = Sound ? 1 : 0;
    masterVolume = std::clamp(SoundVol, 0, 255);
    ambientId = 0;
    ambientChannel = -1;
    ambientLevel = QUIET_LEVEL;
    cancelFade();
    SoundNameTable::Fill();
    for (CStreamBuf*& c : channelTable) c = nullptr;
    primaryUp = false;
}

void Init() {
    if (primaryUp) return;
    if (!plat::openAudio()) {
        KVReport::warning("SoundManager::Init: no audio device; sound effects stay silent\n");
        return;
    }
    primaryUp = true;
    for (CStreamBuf*& c : channelTable) c = new (std::nothrow) CStreamBuf();
    if (soundEnabled) {
        applyMasterVolume();
        const plat::AudioResult r = plat::playPrimary();
        if (r != plat::AudioResult::Ok) ReportError("Failed to start playing primary buffer", r, "");
    }
}

void shutdown() {
    KVReport::verbose("SoundManager::shutdown\n");
    if (primaryUp) {
        for (CStreamBuf*& c : channelTable) {
            delete c;
            c = nullptr;
        }
        plat::stopPrimary();
        plat::closeAudio();
        primaryUp = false;
    }
    ambientChannel = -1;
    cancelFade();
    SoundNameTable::Clear();
}

int32_t PlaySound(int32_t id, int32_t pan, int32_t volume, int32_t loop, int32_t pitchPercent, int32_t allowDuplicate) {
    if (!soundEnabled || id < 0 || id >= SOUND_COUNT || !primaryUp) return -1;
    if (!allowDuplicate)
        for (int32_t i = 0; i < NUM_CHANNELS; ++i)
            if (CStreamBuf* c = usable(i); c && c->m_soundId == id) return i;

    int32_t chosen = -1;
    for (int32_t i = 0; i < NUM_CHANNELS && chosen < 0; ++i)
        if (CStreamBuf* c = usable(i); c && c->IsFree()) chosen = i;
    if (chosen < 0) {
        // All busy: take over the quietest channel but the ambient one; a later one wins a tie.
        int32_t best = 0;
        for (int32_t i = 0; i < NUM_CHANNELS; ++i) {
            CStreamBuf* c = usable(i);
            int32_t v = 0;
            if (!c || i == ambientChannel || c->m_buffer->getVolume(&v) != plat::AudioResult::Ok) continue;
            if (v <= best) {
                best = v;
                chosen = i;
            }
        }
    }
    if (chosen < 0) return -1;

    const uint8_t* index = CDHDCache::GetRecord(kSoundIndexFile, id);
    if (!index) return -1;
    ByteReader reader(index, CDHDCache::INDEX_RECORD_BYTES);
    const int32_t offset = int32_t(reader.u32le());
    const int32_t length = int32_t(reader.u32le());
    if (!reader.ok() || offset < 0 || length <= kHeaderBytes) return -1;

    int32_t frequency = 0;
    if (pitchPercent > 0) {
        const int32_t r = int32_t(plat::randomNumber() % uint32_t(pitchPercent));
        int32_t d = int32_t(float(r) * 0.01f * float(CStreamBuf::RATE));
        if (plat::randomNumber() % 2 == 0) d = -d;
        frequency = int32_t(CStreamBuf::RATE) + d;
    }
    // A sound taking over the channel that fades out is no part of that fade; nor is one
    // taking the ambient loop's channel (free only when the loop is no longer there: its
    // buffer was lost, or it was a single playing of the sound) any part of the ambient.
    if (chosen == fadingChannel) cancelFade();
    if (chosen == ambientChannel) ambientChannel = -1;
    // A failed Play has freed the channel: -1, so that no caller (the ambient loop) keeps a
    // channel that another sound may take and then fades or stops it.
    if (!channelTable[chosen]->Play(id, offset, length, pan, volume, loop, frequency)) return -1;
    return chosen;
}

int32_t PlaySoundAt(int32_t id, const MapPoint& point, float volumeScale, int32_t loop, int32_t pitchPercent,
                    int32_t allowDuplicate) {
    const MapPoint player = playerPoint();
    const int32_t distance = MapDistance(point, player);
    const int32_t volume = int32_t(volumeScale * std::min(float(distance) * kOneEighteenth, 1.0f) * -2500.0f);
    float p = float((point.x - point.y) - (player.x - player.y)) * 0.5f * kOneEighteenth;
    p = std::clamp(p, -1.0f, 1.0f);
    int32_t pan = int32_t(p * 2500.0f);
    if (ReverseSpeakers) pan = -pan;
    return PlaySound(id, pan, volume, loop, pitchPercent, allowDuplicate);
}

void PlayIfEnabled(int32_t id, int32_t pan, int32_t volume) {
    if (soundEnabled) PlaySound(id, pan, volume, 0, 0, 0);
}

void SetAmbient(int32_t id) {
    id &= 0xFFFF;
    if (id == ambientId) return;
    if (id == fadingId && id != 0 && id != 0xFFFF && fadingChannel != -1) {
        // The loop fading out is wanted again: it fades back in from where it is.
        std::swap(ambientId, fadingId);
        std::swap(ambientChannel, fadingChannel);
        std::swap(ambientLevel, fadingLevel);
        return;
    }
    // Only one loop fades out at a time: one still fading from an earlier change stops now.
    stopFade();
    fadingId = ambientId;
    fadingChannel = ambientChannel;
    fadingLevel = ambientLevel;
    ambientId = id;
    ambientLevel = QUIET_LEVEL;
    if (id == 0 || id == 0xFFFF) {
        ambientChannel = -1;
        return;
    }
    ambientChannel = PlaySound(id, 0, QUIET_LEVEL, 1, 0, 0);
    if (ambientChannel != -1 && ambientChannel == fadingChannel) cancelFade();
}

void Service() {
    if (!soundEnabled || !primaryUp) return;
    for (CStreamBuf* c : channelTable)
        if (c) c->Update();
    if (fadingChannel != -1) {
        fadingLevel -= kFadeStep;
        CStreamBuf* c = usable(fadingChannel);
        if (fadingLevel <= QUIET_LEVEL) {
            // The fade is over: its loop stops and the channel is free for other sounds.
            stopFade();
        } else if (c) {
            c->SetLevel(fadingLevel);
        }
    }
    if (ambientChannel != -1) {
        ambientLevel = std::min(ambientLevel + kFadeStep, AMBIENT_MAX_LEVEL);
        if (CStreamBuf* c = usable(ambientChannel)) c->SetLevel(ambientLevel);
    }
}

void Enable(int32_t on) {
    soundEnabled = on ? 1 : 0;
    if (on) {
        if (primaryUp) {
            applyMasterVolume();
            const plat::AudioResult r = plat::playPrimary();
            if (r != plat::AudioResult::Ok) ReportError("Failed to start playing primary buffer", r, "");
        }
        if (ambientId != 0 && ambientId != 0xFFFF && ambientChannel == -1)
            ambientChannel = PlaySound(ambientId, 0, ambientLevel, 1, 0, 0);
        return;
    }
    stopFade();
    ambientLevel = QUIET_LEVEL;
    if (!primaryUp) return;
    for (CStreamBuf* c : channelTable)
        if (c && c->m_buffer) c->m_buffer->stop();
    const plat::AudioResult r = plat::stopPrimary();
    if (r != plat::AudioResult::Ok) ReportError("Failed to stop playing primary buffer", r, "");
}

void SetVolume(int32_t level) {
    masterVolume = std::clamp(level, 0, 255);
    if (primaryUp) applyMasterVolume();
}

CStreamBuf* Channel(int32_t index) {
    return index >= 0 && index < NUM_CHANNELS ? channelTable[index] : nullptr;
}

bool HasPrimary() { return primaryUp; }

AmbientState Ambient() {
    return AmbientState{ambientId, ambientChannel, ambientLevel, fadingId, fadingChannel, fadingLevel};
}

} // namespace SoundManager
