/*
 * Plays a movie file whose chunks, each an 8-byte header and a payload, carry pictures and sound.
 * The reader sorts chunks into a video store and an audio store, each described by a ring of
 * entries. The play loop decodes and presents pictures, while a feeder thread copies decoded sound
 * into the output buffer and moves the audio clock that the loop waits for. The two threads share
 * the audio ring through its atomic counters, the output state through outputLock, and the caller
 * steers through the atomic state. A movie is opened, given its sound device and decoder, looped
 * until data or state ends it, then the feeder is stopped before anything it reads is freed.
 */
#include "media/QmPlayer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "LanguageSection.h"
#include "core/KVReport.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/PresentTarget.h"
#include "render/Display.h"

namespace {

// One set for the whole process, not one a movie. QmDrawSubtitle draws nothing unless all three
// are set.
QmTextMeasure g_measure = nullptr;
QmTextDraw g_draw = nullptr;
LanguageSection* g_section = nullptr;

// What the reader does with a chunk, not its exact spelling: several four-letter tags share one
// value, and the four picture kinds map one to one onto the decoder's frame types.
enum class Tag { AudioHeader, FixedAudioHeader, Bookkeeping, AudioData, End, Key, Delta, Dct, Mpeg, Unknown };

// Needs four readable bytes at t, with no terminator. Many tags are listed in both letter orders,
// such as SCHl and lHCS, so both lead to the same handling.
Tag classify(const uint8_t* t) {
    struct Entry {
        const char* name;
        Tag tag;
    };
    static const Entry table[] = {
        {"SCHl", Tag::AudioHeader}, {"lHCS", Tag::AudioHeader}, {"1SNh", Tag::AudioHeader},
        {"SEAD", Tag::FixedAudioHeader},
        {"SCCl", Tag::Bookkeeping}, {"lCCS", Tag::Bookkeeping}, {"SCLl", Tag::Bookkeeping}, {"lLCS", Tag::Bookkeeping},
        {"SCDl", Tag::AudioData}, {"1SNd", Tag::AudioData}, {"SNDC", Tag::AudioData}, {"CDNS", Tag::AudioData},
        {"SCEl", Tag::End}, {"1SNe", Tag::End}, {"SEND", Tag::End},
        {"kVGT", Tag::Key}, {"TGVk", Tag::Key},
        {"fVGT", Tag::Delta}, {"TGVf", Tag::Delta},
        {"pQGT", Tag::Dct}, {"MQmf", Tag::Dct},
        {"pIQT", Tag::Mpeg}, {"Qm2f", Tag::Mpeg},
    };
    for (const Entry& e : table)
        if (std::memcmp(t, e.name, 4) == 0) return e.tag;
    return Tag::Unknown;
}

// Judges only the first chunk's tag, so whether the movie is treated as having sound is settled
// before any chunk is processed.
bool startsWithAudio(const uint8_t* t) {
    return std::memcmp(t, "SEAD", 4) == 0 || std::memcmp(t, "SCHl", 4) == 0 || std::memcmp(t, "1SNh", 4) == 0;
}

// Sets endOfFile, so each later read returns QM_READ_END at once. Chunks already stored are still
// played out, because the loop ends only when the rings are empty too.
int32_t endReading(QmPlayer& p, const char* why, size_t size) {
    KVReport::error("QmReadChunk: %s (payload %zu bytes); reading ends here\n", why, size);
    p.endOfFile = true;
    return QM_READ_END;
}

// Reads size payload bytes into dst; false (reading ends, logged) when fewer are there.
bool readPayload(QmPlayer& p, uint8_t* dst, size_t size) {
    // A chunk that is only a header has nothing to read and counts as success.
    if (size == 0) return true;
    return std::fread(dst, 1, size, p.file) == size;
}

// The chunk (header and payload) goes back to be read again once there is room.
int32_t waitForRoom(QmPlayer& p, size_t payloadRead) {
    // The 8 is the chunk header, which has been consumed as well. After a 1000-byte payload the
    // file goes back 1008 bytes, so the next read meets the same chunk from its tag on.
    if (std::fseek(p.file, -long(payloadRead + 8), SEEK_CUR) != 0) return endReading(p, "the file cannot seek back", payloadRead);
    return QM_READ_WAIT;
}

// Ranges are half open, so pieces that merely touch do not collide: 0 to 100 and 100 to 150 are
// both kept. An empty piece collides with nothing.
bool overlaps(uint32_t a, uint32_t aSize, uint32_t b, uint32_t bSize) {
    return aSize && bSize && a < b + bSize && b < a + aSize;
}

// Where a piece of `size` bytes goes in a store of `capacity` whose write position is `pos`:
// back at the start when it would reach the end.
uint32_t storePlace(uint32_t pos, size_t size, size_t capacity) { return pos + size >= capacity ? 0 : pos; }

// Looks for room before reading, so a chunk that must wait costs only its header. The frame's
// bytes and entry stay untouched until the play loop has decoded it and advanced videoRead.
int32_t QmStoreVideoChunk(QmPlayer& p, size_t size, int32_t type) {
    // storePlace can send a piece back to the start but cannot make it smaller, so a piece must be
    // below the store's size to fit at all.
    if (size >= QM_VIDEO_STORE) return endReading(p, "a video frame larger than the video store", size);
    const uint32_t place = storePlace(p.videoWritePos, size, QM_VIDEO_STORE);
    bool room = p.videoCount() < QM_RING_ENTRIES;
    // The counters run on without wrapping and are reduced only to index the ring, so write minus
    // read is the number of waiting entries. Each of them must be clear of the new place.
    for (uint32_t i = p.videoRead; room && i != p.videoWrite; ++i) {
        const QmVideoEntry& e = p.video[i % QM_RING_ENTRIES];
        if (overlaps(place, uint32_t(size), e.offset, e.size)) room = false;
    }
    if (!room) return waitForRoom(p, 0);
    if (!readPayload(p, p.videoStore.data() + place, size)) return endReading(p, "a video payload cut short", size);
    QmVideoEntry& e = p.video[p.videoWrite % QM_RING_ENTRIES];
    e = QmVideoEntry{place, uint32_t(size), p.chunkCounter, type};
    p.videoWritePos = place + uint32_t(size);
    ++p.videoWrite;
    // Counted after the entry took its number: the first picture carries 0 and sound read right
    // behind it carries 1, which is the frame counter's value once that picture has been shown.
    ++p.chunkCounter;
    return QM_READ_VIDEO;
}

// The payload goes through scratch first, because the room it needs is known only from its decoded
// size. The caller has already limited size to what scratch holds.
int32_t QmStoreAudioChunk(QmPlayer& p, size_t size) {
    if (!readPayload(p, p.scratch.data(), size)) return endReading(p, "an audio payload cut short", size);
    // Sound that cannot be played decodes to nothing but still gets an entry. Its clock value
    // reaches the feeder that way, and the picture stays paced.
    const size_t decoded = p.audioSupported ? QmDecodedAudioSize(p.format, p.scratch.data(), size) : 0;
    const uint32_t place = storePlace(p.audioWritePos, decoded, QM_AUDIO_STORE);
    // The feeder may advance the read counter meanwhile: that only frees more.
    const uint32_t read = p.audioRead.load(std::memory_order_acquire);
    // Relaxed is enough here, as only the reading side advances this counter.
    const uint32_t write = p.audioWrite.load(std::memory_order_relaxed);
    bool room = write - read < QM_RING_ENTRIES;
    for (uint32_t i = read; room && i != write; ++i) {
        const QmAudioEntry& e = p.audio[i % QM_RING_ENTRIES];
        if (overlaps(place, uint32_t(decoded), e.offset, e.length)) room = false;
    }
    // Unlike a video chunk, the payload has been read by now, so it is given back together with
    // the header.
    if (!room) return waitForRoom(p, size);
    size_t written = 0;
    if (decoded)
        written = QmDecodeAudioPayload(p.format, p.audioState, p.scratch.data(), size,
                                       reinterpret_cast<int16_t*>(p.audioStore.data() + place), QM_AUDIO_STORE - place);
    // A chunk of sound read right after another one (sound leading its picture in the file)
    // counts as the frame it stands for; counting every later chunk from then on, as a flag
    // set by the look-ahead would, runs the picture at twice the pace of its sound.
    if (p.params->countAudioChunks || p.lastRead == QM_READ_AUDIO) ++p.chunkCounter;
    // The entry takes the length really written, which may differ from the size estimated above,
    // and the next write position follows that length.
    p.audio[write % QM_RING_ENTRIES] = QmAudioEntry{place, uint32_t(written), p.chunkCounter};
    p.newestAudioClock = p.chunkCounter;
    p.audioWritePos = place + uint32_t(written);
    // Release comes last: a feeder that sees the new count also sees the finished entry and its
    // samples. Publishing earlier would let it copy half-written sound.
    p.audioWrite.store(write + 1, std::memory_order_release);
    ++p.storedAudioChunks;
    return QM_READ_AUDIO;
}

int32_t readChunk(QmPlayer& p) {
    if (p.endOfFile) return QM_READ_END;
    uint8_t header[8];
    const size_t got = std::fread(header, 1, 8, p.file);
    // The file running out exactly between two chunks is a normal end and is not reported; one to
    // seven stray bytes are.
    if (got == 0 && !std::ferror(p.file)) {
        p.endOfFile = true;
        return QM_READ_END;
    }
    if (got < 8) return endReading(p, std::ferror(p.file) ? "the file cannot be read" : "a chunk header cut short", got);
    // The size is little-endian and includes the header: bytes 08 01 00 00 give 264, hence a
    // payload of 256 bytes. A size below 8 would make the subtraction below wrap round.
    const uint32_t chunkSize = uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 |
                               uint32_t(header[7]) << 24;
    if (chunkSize < 8) return endReading(p, "a chunk size below its own header", chunkSize);
    const size_t size = chunkSize - 8;
    const Tag tag = classify(header);
    const bool video = tag == Tag::Key || tag == Tag::Delta || tag == Tag::Dct || tag == Tag::Mpeg;
    if (tag == Tag::Unknown) return QM_READ_ERROR;
    if (tag == Tag::End) {
        p.endOfFile = true;
        return QM_READ_END;
    }
    // All other payloads pass through scratch, which has QM_MAX_PAYLOAD bytes. Video goes straight
    // to its store and is checked against that store's size instead.
    if (!video && size > QM_MAX_PAYLOAD) return endReading(p, "a payload larger than 32,768 bytes", size);
    switch (tag) {
    case Tag::AudioHeader:
        if (!readPayload(p, p.scratch.data(), size)) return endReading(p, "an audio header cut short", size);
        QmParseAudioHeader(p, p.scratch.data(), size);
        return QM_READ_HEADER;
    case Tag::FixedAudioHeader:
        if (!readPayload(p, p.scratch.data(), size)) return endReading(p, "an audio header cut short", size);
        // The payload is read only to get past it; this kind of header stands for one fixed
        // format.
        p.format = QmAudioFormat{16, 2, QM_AUDIO_IMA_ADPCM, 22050};
        p.audioSupported = true;
        return QM_READ_HEADER;
    case Tag::AudioData:
        // Without sound in use, the data is read and dropped like bookkeeping, which leaves the
        // file at the next chunk.
        if (p.params->hasAudio) return QmStoreAudioChunk(p, size);
        [[fallthrough]];
    case Tag::Bookkeeping:
        if (!readPayload(p, p.scratch.data(), size)) return endReading(p, "a payload cut short", size);
        return QM_READ_SKIPPED;
    case Tag::Key: return QmStoreVideoChunk(p, size, QM_FRAME_KEY);
    case Tag::Delta: return QmStoreVideoChunk(p, size, QM_FRAME_DELTA);
    case Tag::Dct: return QmStoreVideoChunk(p, size, QM_FRAME_DCT);
    case Tag::Mpeg: return QmStoreVideoChunk(p, size, QM_FRAME_MPEG);
    default: return QM_READ_ERROR;
    }
}

// Writes at writePos but does not move it; the caller does that whatever happens here. With the
// silent clock or a failed lock the bytes go unheard while the time line goes on.
void copyIntoBuffer(QmPlayer& p, const uint8_t* data, uint32_t bytes, bool zeros) {
    plat::AudioBuffer* b = p.params->movieBuffer;
    if (p.silentClock || !b || bytes == 0) return;
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    plat::AudioResult r = b->lock(p.writePos, bytes, &p1, &n1, &p2, &n2);
    // A lost buffer is restored and locked again up to four times, then the piece is given up so
    // that the feeder cannot hang here.
    for (int tries = 0; r == plat::AudioResult::BufferLost && tries < 4; ++tries) {
        b->restore();
        r = b->lock(p.writePos, bytes, &p1, &n1, &p2, &n2);
    }
    if (r != plat::AudioResult::Ok) return;
    if (zeros) {
        std::memset(p1, 0, n1);
        if (p2) std::memset(p2, 0, n2);
    } else {
        // The lock returns two parts when the range passes the ring's end. With a ring of 100
        // bytes, writePos 80 and 50 bytes to copy, 20 go to the first part and 30 to the second.
        std::memcpy(p1, data, n1);
        if (p2) std::memcpy(p2, data + n1, std::min(n2, bytes - n1));
    }
    b->unlock();
}

} // namespace

void QmSetTextMeasureCallback(QmTextMeasure measure) { g_measure = measure; }
void QmSetTextDrawCallback(QmTextDraw draw) { g_draw = draw; }
void QmSetTextSection(LanguageSection* section) { g_section = section; }

// ---- the file ----

void QmParseAudioHeader(QmPlayer& p, const uint8_t* d, size_t size) {
    // Starts from the defaults, so a field the header leaves out does not keep a value from an
    // earlier header.
    p.format = QmAudioFormat{};
    size_t pos = 4;
    bool fields = false;
    // Records {tag, n, n bytes} up to the 0xFD byte.
    while (pos < size) {
        const uint8_t tag = d[pos++];
        if (tag == 0xFD) {
            fields = true;
            break;
        }
        if (pos >= size) break;
        pos += size_t(d[pos]) + 1;
    }
    // Fields are {tag, n, n bytes, high byte first} up to the byte 0x8A. A length reaching past
    // the payload ends the parsing, and the fields read so far stand.
    while (fields && pos < size) {
        const uint8_t tag = d[pos++];
        if (tag == 0x8A || pos >= size) break;
        const size_t n = d[pos++];
        if (n > size - pos) break;
        uint32_t value = 0;
        for (size_t i = 0; i < n; ++i) value = value << 8 | d[pos + i]; // keeps the low 4 bytes
        pos += n;
        // Values of one to three bytes are signed and widened to 32 bits. The bytes 56 22 give
        // 22050, and a single FF, shifted up and down by 24, gives -1.
        if (n >= 1 && n <= 3) {
            const int32_t shift = int32_t(32 - 8 * n);
            value = uint32_t(int32_t(value << shift) >> shift);
        }
        switch (tag) {
        case 0x81: p.format.sampleWidth = int32_t(value); break;
        case 0x82: p.format.channels = int32_t(value); break;
        case 0x83: p.format.compression = int32_t(value); break;
        case 0x84: p.format.sampleRate = int32_t(value); break;
        default: break;
        }
    }
    const QmAudioFormat& f = p.format;
    p.audioSupported = (f.channels == 1 || f.channels == 2) && f.sampleRate >= 1000 && f.sampleRate <= 96000 &&
                       (f.compression == QM_AUDIO_PCM || f.compression == QM_AUDIO_BLOCK_ADPCM ||
                        f.compression == QM_AUDIO_IMA_ADPCM);
    if (!p.audioSupported)
        KVReport::warning("QmParseAudioHeader: audio of %d channels, %d Hz, compression %d is not played; the "
                          "movie keeps its pacing\n",
                          int(f.channels), int(f.sampleRate), int(f.compression));
}

int32_t QmReadChunk(QmPlayer& p) {
    const int32_t r = readChunk(p);
    // A chunk that has to wait leaves lastRead alone, so when it is read again QmStoreAudioChunk
    // sees the same predecessor and counts it the same way.
    if (r != QM_READ_WAIT) p.lastRead = r;
    return r;
}

// Returns 0, or 1 on failure. A failure may leave p.file open, and the caller then closes it if
// ownFile says so. The feeder must not be running, since the stores and both audio counters are
// reset here.
int32_t QmOpenFile(const char* path, QmPlayer& p, bool preRead) {
    p.endOfFile = false;
    if (p.params->flags & QM_CALLER_FILE) {
        p.file = p.params->file;
        p.ownFile = false;
    } else {
        p.file = path ? plat::openFile(path, "rb") : nullptr;
        p.ownFile = true;
        if (p.file) std::setvbuf(p.file, nullptr, _IOFBF, 16384);
    }
    if (!p.file) return 1;
    // A look at the first tag only; the seek returns the bytes so that the chunk reader starts at
    // the first header.
    uint8_t first[4] = {};
    const size_t got = std::fread(first, 1, 4, p.file);
    if (got && std::fseek(p.file, -long(got), SEEK_CUR) != 0) return 1;
    p.params->hasAudio = got == 4 && startsWithAudio(first);
    p.videoStore.assign(QM_VIDEO_STORE, 0);
    p.audioStore.assign(QM_AUDIO_STORE, 0);
    p.scratch.assign(QM_MAX_PAYLOAD, 0);
    p.chunkCounter = 0;
    p.storedAudioChunks = 0;
    // One below the first clock value, so that with no sound stored the covered frames computed as
    // newest + 1 come to 0.
    p.newestAudioClock = -1;
    p.soundCoveredFrames = 0;
    p.videoRead = p.videoWrite = 0;
    p.audioRead = 0;
    p.audioWrite = 0;
    // A neutral value: the first audio chunk must not be taken for one that follows another.
    p.lastRead = QM_READ_SKIPPED;
    if (!preRead) return 0;
    // Pre-read: audio files up to 20 audio chunks (or 22 video chunks), others up to 20
    // video chunks; a chunk that must wait for room ends it too.
    if (p.params->hasAudio) {
        auto full = [&] { return p.audioCount() > 20 || p.videoCount() >= QM_READ_AHEAD_LIMIT; };
        for (;;) {
            const int32_t a = QmReadChunk(p);
            if (a == QM_READ_END || a == QM_READ_WAIT || full()) break;
            const int32_t b = QmReadChunk(p);
            if (b == QM_READ_END || b == QM_READ_WAIT || full()) break;
        }
    } else {
        for (;;) {
            const int32_t a = QmReadChunk(p);
            if (a == QM_READ_END || a == QM_READ_WAIT || p.videoCount() >= 20) break;
        }
    }
    // No video chunk came: the audio chunks are the frames (an audio-only file).
    p.params->countAudioChunks = p.videoWrite == 0 ? 1 : 0;
    return 0;
}

// Reads at most two chunks a pass, normally a picture and its sound, and nothing once either ring
// has reached the limit.
void QmReadAhead(QmPlayer& p) {
    if (p.readingEnded() || p.videoCount() >= QM_READ_AHEAD_LIMIT || p.audioCount() >= QM_READ_AHEAD_LIMIT) return;
    const int32_t first = QmReadChunk(p);
    if (first == QM_READ_VIDEO && p.params->hasAudio) {
        // Two video chunks in a row: the file's audio does not pace it.
        if (QmReadChunk(p) == QM_READ_VIDEO) {
            // From here on audio chunks are skipped, but sound already stored still paces its
            // pictures. With a newest clock of 57 the value becomes 58, so frames up to 57 wait
            // for the sound and later ones do not.
            p.params->hasAudio = 0;
            p.soundCoveredFrames = p.newestAudioClock + 1;
        }
    } else if (first == QM_READ_AUDIO && (!p.params->countAudioChunks || p.audioCount() < QM_READ_AHEAD_LIMIT)) {
        // The picture belonging to this sound usually comes next. In an audio-only file it would
        // be more sound, so the limit is tested again first.
        QmReadChunk(p);
    }
}

// The feeder must have stopped, as it reads the audio store and its entries. A file given by the
// caller stays open. Swapping with an empty vector gives the memory back, which clearing would not
// promise.
void QmCloseFile(QmPlayer& p) {
    if (p.file && p.ownFile) std::fclose(p.file);
    p.file = nullptr;
    std::vector<uint8_t>().swap(p.videoStore);
    std::vector<uint8_t>().swap(p.audioStore);
    std::vector<uint8_t>().swap(p.scratch);
    for (QmVideoEntry& e : p.video) e = QmVideoEntry{};
    for (QmAudioEntry& e : p.audio) e = QmAudioEntry{};
    p.videoRead = p.videoWrite = 0;
    p.audioRead = 0;
    p.audioWrite = 0;
}

// ---- the sound output ----

void MovieAudioCreate(QmPlayer& p) {
    p.deviceAvailable = false;
    p.ownDevice = false;
    if (!(p.params->flags & QM_PLAY_AUDIO)) return;
    // A device that was already open is shared; ownDevice stays false so that MovieAudioRelease
    // does not close it under its other users.
    if (plat::audioIsOpen()) {
        p.deviceAvailable = true; // the sound effects' device
    } else if (plat::openAudio()) {
        p.deviceAvailable = true;
        p.ownDevice = true;
        plat::playPrimary();
    }
    p.wantedBufferSize = QM_SOUND_BUFFER_BYTES;
}

namespace {
// The caller holds outputLock, because the feeder uses the same buffer under it.
void releaseBuffer(QmPlayer& p) {
    delete p.params->movieBuffer;
    p.params->movieBuffer = nullptr;
}

// A new buffer: nothing played, nothing copied, no piece waiting for the cursor.
void startTimeLine(QmPlayer& p) {
    // playedBytes and copiedBytes are running totals since the buffer was made, while writePos and
    // lastPlay are positions inside the ring. All must start together, or the free space worked
    // out from them is wrong.
    p.writePos = 0;
    p.pieceDone = 0;
    p.playedBytes = p.copiedBytes = 0;
    p.lastPlay = 0;
    p.markRead = p.markWrite = 0;
    p.copiedClock = 0;
}

// A piece copied from the time line's `at` on carries `clock`. (With more pieces ahead of
// the cursor than there are marks, which only tiny chunks can make, a piece goes without
// one and the clock keeps the one before until a later piece's.)
void markPiece(QmPlayer& p, uint64_t at, int32_t clock) {
    // Remembered even when no mark is free, because the next stretch of silence counts on from it.
    p.copiedClock = clock;
    if (p.markWrite - p.markRead >= QmPlayer::CLOCK_MARKS) return;
    p.marks[p.markWrite++ % QmPlayer::CLOCK_MARKS] = QmPlayer::ClockMark{at, clock};
}
} // namespace

// Either makes a playing buffer or falls back to the silent clock, and in both cases sets
// bufferRunning. The feeder therefore moves the clock on even without a device or with a format
// that is not played.
void MovieAudioCreateBuffer(QmPlayer& p) {
    std::lock_guard<std::mutex> lock(p.outputLock);
    releaseBuffer(p);
    if (p.deviceAvailable && p.audioSupported) {
        plat::AudioBuffer* b = plat::AudioBuffer::create(p.wantedBufferSize, 2, uint32_t(p.format.sampleRate));
        if (b && b->play(true) == plat::AudioResult::Ok) {
            // Handed over only once it plays; a buffer that fails to start is deleted below and is
            // never seen by the feeder.
            p.params->movieBuffer = b;
            p.bufferSize = b->size();
            startTimeLine(p);
            p.silentClock = false;
            p.bufferRunning = true;
            return;
        }
        delete b;
    }
    p.silentClock = true;
    p.silentPosition = 0;
    p.bufferSize = QM_SOUND_BUFFER_BYTES;
    startTimeLine(p);
    p.bufferRunning = true;
}

void MovieAudioReleaseBuffer(QmPlayer& p) {
    std::lock_guard<std::mutex> lock(p.outputLock);
    releaseBuffer(p);
}

void MovieAudioRelease(QmPlayer& p) {
    if (!(p.params->flags & QM_PLAY_AUDIO)) return;
    if (p.ownDevice) {
        plat::stopPrimary();
        plat::closeAudio();
    }
    p.ownDevice = false;
    p.deviceAvailable = false;
}

namespace {
// The clock takes that of the newest piece the play cursor has reached.
void followCursor(QmPlayer& p) {
    // Passes every mark already reached and keeps the last one's clock. With marks at 0, 4000 and
    // 8000 and 5000 bytes played, the first two are used up and the third waits.
    while (p.markRead != p.markWrite && p.marks[p.markRead % QmPlayer::CLOCK_MARKS].at <= p.playedBytes)
        p.audioClock.store(p.marks[p.markRead++ % QmPlayer::CLOCK_MARKS].clock);
}
} // namespace

// One step of the sound output: find how far playback has come, copy at most one queued piece or
// fill up with silence, then update the clock. Holding outputLock throughout keeps the buffer from
// being released or replaced meanwhile.
void QmAudioFeederPass(QmPlayer& p) {
    std::lock_guard<std::mutex> lock(p.outputLock);
    if (!p.bufferRunning || p.bufferSize == 0) return;
    uint32_t play = 0;
    if (p.silentClock) {
        // Stands in for a play cursor: a fixed advance per pass, wrapped like a real position, so
        // the code below needs no second case.
        p.silentPosition = (p.silentPosition + QM_SILENT_CLOCK_STEP) % p.bufferSize;
        play = p.silentPosition;
    } else if (p.params->movieBuffer->getCurrentPosition(&play, nullptr) != plat::AudioResult::Ok) {
        // The position is unknown, so nothing is copied in this pass; the next one tries again
        // after the restore.
        if (p.params->movieBuffer->restore() == plat::AudioResult::Ok) p.params->movieBuffer->play(true);
        return;
    }
    // Adding the size before the remainder copes with a wrapped cursor: in a ring of 1000, from
    // 900 to 100 is 200 bytes. A whole turn between two passes would go unnoticed, so passes must
    // come more often than that.
    p.playedBytes += (play + p.bufferSize - p.lastPlay) % p.bufferSize;
    p.lastPlay = play;
    if (p.copiedBytes <= p.playedBytes) {
        // Nothing ahead of the cursor (a new buffer, or it ran dry): the next copy starts at
        // the cursor, so it is heard now rather than a whole ring of old sound later.
        p.copiedBytes = p.playedBytes;
        p.writePos = play;
    }
    // The space not taken by sound still ahead of the cursor. The step above ensures copiedBytes
    // is not below playedBytes, so the difference cannot wrap.
    const uint32_t free = p.bufferSize - uint32_t(std::min<uint64_t>(p.copiedBytes - p.playedBytes, p.bufferSize));
    const uint32_t read = p.audioRead.load(std::memory_order_relaxed);
    if (p.audioWrite.load(std::memory_order_acquire) != read) {
        QmAudioEntry& e = p.audio[read % QM_RING_ENTRIES];
        uint32_t bytes = 0;
        // A piece that can fit whole is copied whole or waits, so it needs just one copy and one
        // mark.
        if (e.length < p.bufferSize) {
            bytes = free < e.length ? 0 : e.length;
        } else {
            // As large as the buffer: it never fits whole, so it goes in pieces.
            bytes = std::min(free, e.length - p.pieceDone) & ~3u;
        }
        // (An empty entry goes at once; one that does not fit waits for the cursor.)
        if (bytes > 0 || e.length == 0) {
            // Only the first part of a piece is marked, so the clock changes when its beginning is
            // heard.
            if (p.pieceDone == 0) markPiece(p, p.copiedBytes, e.clock);
            copyIntoBuffer(p, p.audioStore.data() + e.offset + p.pieceDone, bytes, false);
            p.writePos = (p.writePos + bytes) % p.bufferSize;
            p.copiedBytes += bytes;
            p.pieceDone += bytes;
            if (p.pieceDone >= e.length) {
                p.pieceDone = 0;
                // Cleared before the counter is released. After that store the reader may reuse
                // the entry and its bytes, so nothing here may touch them again.
                e = QmAudioEntry{};
                p.audioRead.store(read + 1, std::memory_order_release);
            }
        }
    } else if (free > 0) {
        // Nothing queued: silence, and the clock goes on by one.
        markPiece(p, p.copiedBytes, p.copiedClock + 1);
        // All the free space becomes silence under a single clock step, so a piece queued later
        // waits until the cursor has freed enough room.
        copyIntoBuffer(p, nullptr, free, true);
        p.writePos = (p.writePos + free) % p.bufferSize;
        p.copiedBytes += free;
    }
    // Done last, so that a piece copied right at the cursor sets the clock in the same pass.
    followCursor(p);
}

void AudioStreamThread(QmPlayer* p) {
    plat::sleepMs(15);
    // The exchange writes 1 and shows what was there before. A 0 means the stop came before the
    // first pass, and the 1 left behind tells the stopping side that it was seen.
    if (p->runFlag.exchange(1) == 0) return;
    do {
        QmAudioFeederPass(*p);
        ++p->feederPasses;
        plat::sleepMs(15);
    } while (p->runFlag.exchange(1) != 0);
}

int32_t StartAudioStreamThread(QmPlayer& p) {
    // Set before the thread exists, otherwise its first exchange could find 0 and it would leave
    // at once.
    p.runFlag = 1;
    try {
        p.feeder = std::thread(AudioStreamThread, &p);
    } catch (...) {
        KVReport::error("StartAudioStreamThread: the audio feeder thread cannot be started\n");
        return 1;
    }
    p.feederStarted = true;
    return 0;
}

int32_t StopAudioStreamThread(QmPlayer& p) {
    // With no feeder nobody would ever write the 1 that the wait below looks for, so it would not
    // end. QmEndLoop relies on this after a failed start.
    if (!p.feederStarted) return 1;
    // Writes 0, then polls until a 1 comes back. Only the feeder's exchange can have put it there,
    // and that exchange saw the 0, so the thread is on its way out and can be joined.
    p.runFlag.exchange(0);
    while (p.runFlag.exchange(0) == 0) plat::sleepMs(10);
    p.feeder.join();
    p.feederStarted = false;
    return 0;
}

// ---- playing ----

namespace {
bool outputRunning(QmPlayer& p) {
    std::lock_guard<std::mutex> lock(p.outputLock);
    return p.bufferRunning;
}
} // namespace

bool QmStartLoop(QmPlayer& p, bool startFeeder) {
    if (startFeeder && StartAudioStreamThread(p) != 0) return false;
    p.params->lateness = 0;
    p.startTick = plat::getTickCount();
    p.params->state.store(QM_STATE_STARTING);
    return true;
}

// One turn of the loop: obey the state, read ahead, show or skip a picture, then wait for the
// sound. Returns false when the movie is to end, and true also for a turn that did nothing but
// change the state.
bool QmPlayLoopPass(QmPlayer& p) {
    QmPlayParams& params = *p.params;
    int32_t old = params.state.exchange(QM_STATE_RUNNING);
    if (old == QM_STATE_PAUSED) {
        // The exchange above overwrote the pause, so it is put back. Polling then swaps PAUSED in
        // again and again until something else comes out, which is the caller's new state.
        params.state.exchange(QM_STATE_PAUSED);
        int32_t v = QM_STATE_PAUSED;
        while (v == QM_STATE_PAUSED) {
            plat::sleepMs(20);
            v = params.state.exchange(QM_STATE_PAUSED);
        }
        // Polling replaced the caller's new state with PAUSED, so it is written back before being
        // acted on.
        params.state.exchange(v);
        old = v;
    }
    if (old == QM_STATE_STOP) return false;
    // An earlier state such as STARTING has just been replaced by RUNNING, so playing begins with
    // the next pass.
    if (old != QM_STATE_RUNNING) return true;

    plat::sleepMs(0);
    QmReadAhead(p);
    // The output is made only now, after reading ahead, since its sample rate comes from the audio
    // header. Until then the feeder's passes do nothing.
    if (params.hasAudio && !outputRunning(p)) {
        MovieAudioCreateBuffer(p);
        p.audioClock = 0;
    }
    QmVideoEntry& e = p.video[p.videoRead % QM_RING_ENTRIES];
    if (p.videoCount() > 0 && e.type) {
        const uint8_t* data = p.videoStore.data() + e.offset;
        if (params.lateness <= 1) {
            QmDecodeFrame(p.decoder, e.type, data, e.size);
            // Text is drawn into target A, shown and taken off again before the swap makes A the
            // previous picture.
            QmDrawSubtitle(p);
            QmPresentFrame(p);
            QmRestoreSubtitleRows(p);
        } else if (e.type == QM_FRAME_KEY || e.type == QM_FRAME_DELTA) {
            QmDecodeFrame(p.decoder, e.type, data, e.size);
        }
        const bool stop = (params.flags & QM_FRAME_CALLBACK) && params.frameCallback && params.frameCallback() != 0;
        // Freed only after decoding, because data points into the video store and the reader may
        // reuse that space once the entry is gone.
        e = QmVideoEntry{};
        ++p.videoRead;
        QmSwapSurfaces(p.decoder);
        if (stop) return false;
    }
    const int32_t frame = params.frameCounter.fetch_add(1) + 1;
    // Ends only when reading is over and both rings are drained, so the last pictures and sounds
    // are not cut off.
    if (p.videoCount() == 0 && (!params.hasAudio || p.audioCount() == 0) && p.readingEnded()) return false;
    if (!params.hasAudio && frame >= p.soundCoveredFrames) return true;
    // The clock is the sound being heard, not the last piece copied into the ring: how far
    // the copies run ahead of the cursor depends on the ring's size against the sound's rate
    // and on the chunks' length, so no fixed allowance for it keeps the picture with its sound.
    for (int32_t i = 0; i < 102 && QmFrameEarly(p); ++i) {
        plat::sleepMs(0);
        plat::sleepMs(3);
    }
    // With the clock at 12 and the frame counter at 10 the lateness is 2, and the next picture is
    // not shown. A picture ahead of its sound gives 0.
    params.lateness = std::max(0, p.audioClock.load() - frame);
    return true;
}

// Frame 5 is early while the clock shows 4 and due once it shows 5. Without sound, only the frames
// still covered by queued sound can be early.
bool QmFrameEarly(const QmPlayer& p) {
    const int32_t frame = p.params->frameCounter.load();
    return (p.params->hasAudio || frame < p.soundCoveredFrames) && frame - p.audioClock.load() >= 1;
}

void QmEndLoop(QmPlayer& p) {
    p.endTick = plat::getTickCount();
    // The feeder is joined before the buffer goes, and the state turns to ENDED only after both.
    StopAudioStreamThread(p);
    {
        std::lock_guard<std::mutex> lock(p.outputLock);
        releaseBuffer(p);
        p.bufferRunning = false;
    }
    p.params->state.store(QM_STATE_ENDED);
}

void QmPlayInPlace(QmPlayParams& params) {
    QmPlayer& p = *params.player;
    if (QmStartLoop(p, true))
        while (QmPlayLoopPass(p)) {
        }
    // Runs even when the loop could not start, so that the state reaches ENDED either way.
    QmEndLoop(p);
}

void QmBlitFrame(const Surface& target, const Surface& frame, const QmPlayParams& params) {
    if (!target.pixels || !frame.pixels || target.clip.empty()) return;
    const uint32_t f = params.flags;
    int32_t srcW = frame.width, srcH = params.frameHeight;
    int32_t dstW = (f & QM_DEST_WIDTH) ? params.destWidth : params.frameWidth;
    int32_t dstH = (f & QM_DEST_HEIGHT) ? params.destHeight : params.frameHeight;
    // The frame itself is already twice as wide with this flag, so a 320-pixel movie has 640 on
    // both sides and its rows are copied straight.
    if (f & QM_DOUBLE_PIXELS) dstW *= 2;
    const bool lines = (f & (QM_LINE_DOUBLE | QM_LINE_SKIP)) != 0;
    // Replaces any requested height: source row r goes to rows 2r and 2r + 1, or with QM_LINE_SKIP
    // alone just to 2r, leaving the odd rows as they were.
    if (lines) dstH = 2 * params.frameHeight;
    srcH = std::min(srcH, frame.height);
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
    // A picture larger than the target gives a negative start; the clipping below then cuts both
    // sides evenly.
    int32_t x = (f & QM_CENTRE_X) ? (target.width - dstW) / 2 : 0;
    int32_t y = (f & QM_CENTRE_Y) ? (target.height - dstH) / 2 : 0;
    if (f & QM_ADD_X) x += params.xOffset;
    if (f & QM_ADD_Y) y += params.yOffset;
    const ScreenRect& c = target.clip;
    const int32_t left = std::max(x, c.left), right = std::min(x + dstW, c.right);
    if (left >= right) return;
    auto copyRow = [&](int32_t sourceRow, int32_t destRow) {
        if (destRow < c.top || destRow >= c.bottom) return;
        const uint16_t* src = frame.row(sourceRow);
        uint16_t* dst = target.row(destRow);
        if (dstW == srcW) {
            std::memcpy(dst + left, src + (left - x), size_t(right - left) * sizeof(uint16_t));
        } else {
            // Takes the nearest source pixel to the left: stretching 320 to 640, column 5 reads
            // pixel 2. The 64-bit product cannot overflow.
            for (int32_t dx = left; dx < right; ++dx) dst[dx] = src[int64_t(dx - x) * srcW / dstW];
        }
    };
    if (lines) {
        for (int32_t r = 0; r < srcH; ++r) {
            copyRow(r, y + 2 * r);
            if (f & QM_LINE_DOUBLE) copyRow(r, y + 2 * r + 1);
        }
    } else {
        for (int32_t dy = std::max(y, c.top); dy < std::min(y + dstH, c.bottom); ++dy)
            copyRow(int32_t(int64_t(dy - y) * srcH / dstH), dy);
    }
}

void QmPresentFrame(QmPlayer& p) {
    QmPlayParams& params = *p.params;
    // With memory targets the caller has the picture already, so nothing is presented.
    if ((params.flags & QM_MEMORY_TARGETS) || !params.destination) return;
    const Surface& frame = QmTargetA(p.decoder);
    if (!frame.pixels) return;
    // Held from locking the destination until it has been presented, so other users of the display
    // stay out in between.
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    plat::LockedSurface out;
    switch (params.destination->lock(out)) {
    case plat::LockStatus::Ok: break;
    case plat::LockStatus::Lost: params.destination->restore(); return; // this frame is skipped
    case plat::LockStatus::Failed: return;
    }
    QmBlitFrame(WholeSurface(out.pixels, out.pitch, out.width, out.height), frame, params);
    params.destination->unlock();
    params.destination->present();
}

void QmDrawSubtitle(QmPlayer& p) {
    // Reset before any early return, so QmRestoreSubtitleRows cannot put back rows saved for an
    // earlier picture.
    p.subtitleCount = 0;
    const Surface& a = QmTargetA(p.decoder);
    if (!a.pixels || !g_section || !g_measure || !g_draw) return;
    int32_t index = -1;
    const CUnicodeString* text = g_section->getStrForFrame(p.params->frameCounter.load(), index);
    if (!text) return;
    int32_t width = 0, height = 0;
    g_measure(text, width, height);
    const Surface clipped = ClippedSurface(a, ScreenRect{0, 0, 640, 470});
    if (clipped.clip.empty()) return;
    const int32_t y = 200;
    // The rows the text may cover, kept so the next frame's copies from target B do not
    // carry it on.
    const int32_t top = std::max(y, clipped.clip.top), bottom = std::min(y + std::max(height, 0), clipped.clip.bottom);
    if (top < bottom) {
        // Whole rows are saved at two bytes a pixel. Text 30 high covers rows 200 to 229, which in
        // a picture 640 wide makes 30 x 640 pixels.
        p.subtitleRows.resize(size_t(bottom - top) * size_t(a.width));
        for (int32_t r = top; r < bottom; ++r)
            std::memcpy(p.subtitleRows.data() + size_t(r - top) * size_t(a.width), a.row(r), size_t(a.width) * 2);
        p.subtitleTop = top;
        p.subtitleCount = bottom - top;
    }
    g_draw(clipped, text, (640 - width) / 2, y, 31);
}

// Must run before QmSwapSurfaces, since it writes to whichever target is A at the moment, and that
// has to be the one the rows came from.
void QmRestoreSubtitleRows(QmPlayer& p) {
    const Surface& a = QmTargetA(p.decoder);
    if (!a.pixels || p.subtitleCount <= 0) return;
    for (int32_t r = 0; r < p.subtitleCount && p.subtitleTop + r < a.height; ++r)
        std::memcpy(a.row(p.subtitleTop + r), p.subtitleRows.data() + size_t(r) * size_t(a.width), size_t(a.width) * 2);
    p.subtitleCount = 0;
}

namespace {

// Expects the feeder to be stopped or never started. The play time is taken first, because the
// player that holds the ticks is deleted here.
void closePlayer(QmPlayParams& params) {
    QmPlayer* p = params.player;
    params.playTime = p->endTick - p->startTick;
    QmCloseFile(*p);
    MovieAudioRelease(*p);
    QmFreeDecoder(p->decoder);
    params.player = nullptr;
    delete p;
    // Last: a caller waiting for it may let the parameters go.
    params.state.store(QM_STATE_CLOSED);
}

// The play loop on a thread of its own, which also closes.
void QmPlayThread(QmPlayParams* params) {
    QmPlayInPlace(*params);
    closePlayer(*params);
}

} // namespace

// Returns the parameters only while the movie plays on its own thread. A null result means either
// a failure or a movie already over, as playing in place returns only at its end. With the own
// thread, params must live until the state is CLOSED.
QmPlayParams* QmPlayFile(const char* path, QmPlayParams& params) {
    auto* p = new QmPlayer();
    p->params = &params;
    params.frameCounter = 0;
    params.player = p;
    if (const int32_t r = QmOpenFile(path, *p); r != 0) {
        KVReport::error("QmPlayFile: '%s' cannot be played (%s)\n", path ? path : "",
                        r == 1 ? "the file does not open" : "no memory for the stores");
        // Opening can fail after the file was opened, for example when it cannot seek; a file of
        // the caller's is left to the caller.
        if (p->file && p->ownFile) std::fclose(p->file);
        params.player = nullptr;
        delete p;
        return nullptr;
    }
    MovieAudioCreate(*p);
    // An audio-only file has no pictures, so it plays without setting up a decoder and whatever
    // the display's format is.
    if (!params.countAudioChunks && !QmInitSurfaces(p->decoder, params, params.redMask, params.greenMask, params.blueMask)) {
        closePlayer(params);
        return nullptr;
    }
    // Set before the thread starts: parameters used for an earlier movie may still say CLOSED, and
    // the wait below would take that for this movie's end.
    params.state.store(QM_STATE_OPENED);
    if (params.flags & QM_OWN_THREAD) {
        try {
            std::thread(QmPlayThread, &params).detach();
        } catch (...) {
            closePlayer(params);
            return nullptr;
        }
        // Until the thread's loop runs; a thread that has already ended is not waited for.
        for (;;) {
            const int32_t state = params.state.load();
            if (state == QM_STATE_RUNNING || state == QM_STATE_PAUSED || state == QM_STATE_STOP ||
                state == QM_STATE_ENDED)
                return &params;
            if (state == QM_STATE_CLOSED) return nullptr;
            plat::sleepMs(20);
        }
    }
    QmPlayInPlace(params);
    closePlayer(params);
    return nullptr;
}
