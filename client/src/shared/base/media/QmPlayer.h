// The movie player: reads a movie file of tagged chunks with a read-ahead, keeps the video
// frames and the decoded audio in two fixed stores with a 24-entry ring each, decodes and
// presents the frames paced by the audio clock, and feeds the audio to a looping streamed
// buffer from a feeder thread.
//
// Every step is a function of its own (one chunk read, one read-ahead, one pass of the play
// loop, one pass of the feeder, the present), so tests can step the player without threads;
// QmPlayFile puts them together. Sleeps go through the platform clock.
//
// Chunk sizes, payloads and queues are checked before anything is read or stored: a damaged
// file ends the reading as at its end (logged), it never overruns a store, a ring or the
// scratch buffer.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "media/QmAudioCodecs.h"
#include "media/QmDecoder.h"

class CUnicodeString;
class LanguageSection;

// Flags of the parameters (besides the decoder's QM_DOUBLE_PIXELS, QM_MEMORY_TARGETS and
// QM_BRIGHTNESS_GIVEN).
constexpr uint32_t QM_ADD_X = 0x1;               // add the x offset to the frame position
constexpr uint32_t QM_ADD_Y = 0x2;               // add the y offset
constexpr uint32_t QM_CENTRE_X = 0x4;            // centre the frame across the destination
constexpr uint32_t QM_CENTRE_Y = 0x8;            // centre it down
constexpr uint32_t QM_LINE_DOUBLE = 0x10;        // every frame line drawn twice
constexpr uint32_t QM_LINE_SKIP = 0x20;          // every frame line on every second line
constexpr uint32_t QM_DEST_WIDTH = 0x80;         // the destination width is given (scaled)
constexpr uint32_t QM_DEST_HEIGHT = 0x100;       // the destination height is given
constexpr uint32_t QM_OWN_THREAD = 0x10000;      // play on a thread of its own
// (Priorities are not changed here: the value is a Windows thread priority, which has no
// meaning for a POSIX thread, raising one needs privileges, and the intro never asks.)
constexpr uint32_t QM_THREAD_PRIORITY = 0x20000;
constexpr uint32_t QM_FRAME_CALLBACK = 0x40000;  // call the per-frame callback after every frame
constexpr uint32_t QM_CALLER_FILE = 0x80000;     // the caller opened the file (params.file)
constexpr uint32_t QM_SIZE_LIKE_PRIMARY = 0x400000; // (no primary buffer here: 32,768 bytes)
constexpr uint32_t QM_PLAY_AUDIO = 0x800000;     // play the audio on the audio device

// The state word of the parameters.
enum : int32_t {
    QM_STATE_OPENED = 0,
    QM_STATE_STARTING = 1,
    QM_STATE_RUNNING = 2,
    QM_STATE_PAUSED = 3,
    QM_STATE_STOP = 4,
    QM_STATE_ENDED = 5,
    QM_STATE_CLOSED = 6,
};

// Results of QmReadChunk.
enum : int32_t {
    QM_READ_ERROR = -2,  // an unrecognised tag (its 8 header bytes are consumed)
    QM_READ_END = -1,    // end of file, an end chunk, or a damaged chunk (reading ends)
    QM_READ_HEADER = 0,  // audio header
    QM_READ_VIDEO = 1,   // video frame stored
    QM_READ_AUDIO = 2,   // audio stored
    QM_READ_WAIT = 3,    // the chunk would overwrite queued data: left unread for later
    QM_READ_SKIPPED = 4, // chunk passed over
};

constexpr size_t QM_VIDEO_STORE = 700000;
constexpr size_t QM_AUDIO_STORE = 300000;
constexpr size_t QM_MAX_PAYLOAD = 32768; // every payload but a video frame
constexpr uint32_t QM_RING_ENTRIES = 24;
constexpr uint32_t QM_READ_AHEAD_LIMIT = 22; // entries of either queue before reading pauses
constexpr uint32_t QM_SOUND_BUFFER_BYTES = 32768;
constexpr uint32_t QM_SILENT_CLOCK_STEP = 882; // bytes a feeder pass without a sound buffer

struct QmVideoEntry {
    uint32_t offset = 0, size = 0; // in the video store
    int32_t clock = 0;             // chunkCounter when stored
    int32_t type = 0;              // 0: empty
};
struct QmAudioEntry {
    uint32_t offset = 0, length = 0; // decoded bytes in the audio store
    int32_t clock = 0;               // chunkCounter after it was stored
};

struct QmPlayer {
    QmPlayParams* params = nullptr;
    std::FILE* file = nullptr;
    bool ownFile = false;
    bool endOfFile = false;
    int32_t lastRead = QM_READ_SKIPPED; // result of the last chunk read (not counting waits)

    QmAudioFormat format;
    bool audioSupported = true; // a format the decoders take (else payloads are skipped)
    QmAudioState audioState;

    std::vector<uint8_t> videoStore, audioStore, scratch;
    uint32_t videoWritePos = 0, audioWritePos = 0;
    QmVideoEntry video[QM_RING_ENTRIES];
    QmAudioEntry audio[QM_RING_ENTRIES];
    // Read and write counters (their difference is the count); the feeder advances audioRead.
    uint32_t videoRead = 0, videoWrite = 0;
    std::atomic<uint32_t> audioRead{0}, audioWrite{0};
    int32_t chunkCounter = 0;
    int32_t storedAudioChunks = 0;
    // The clock of the newest sound read, and, once two video chunks in a row have switched
    // the audio pacing off, how many frames the sound read before then covers: those frames
    // stay paced by it (the end of a file whose sound leads its picture has its last frames
    // in a row, their sound already read).
    int32_t newestAudioClock = -1;
    int32_t soundCoveredFrames = 0;

    // The sound output. The movie buffer (params->movieBuffer) and the fields from
    // bufferRunning to copiedClock are shared by the play loop, which makes and releases the
    // buffer, and the feeder, which writes into it: both hold outputLock while they use them.
    std::mutex outputLock;
    bool bufferRunning = false;
    bool ownDevice = false;      // the player opened the audio device
    bool deviceAvailable = false;
    uint32_t wantedBufferSize = QM_SOUND_BUFFER_BYTES;
    uint32_t bufferSize = 0, writePos = 0;
    bool silentClock = false;
    uint32_t silentPosition = 0;
    uint32_t pieceDone = 0;      // bytes of the oldest entry already copied (entries too large to go whole)
    // The sound's own time line, in bytes since the buffer started: how far the play cursor
    // has gone and how far the copies reach (the ring holds their difference). The copies
    // start at the cursor when there are none ahead of it (a new buffer, or one that ran dry).
    uint64_t playedBytes = 0, copiedBytes = 0;
    uint32_t lastPlay = 0;
    // Where each piece copied begins on that time line, with its clock, until the cursor
    // reaches it; and the clock of the last piece copied (silence counts on from it).
    struct ClockMark {
        uint64_t at = 0;
        int32_t clock = 0;
    };
    static constexpr uint32_t CLOCK_MARKS = 64;
    ClockMark marks[CLOCK_MARKS];
    uint32_t markRead = 0, markWrite = 0;
    int32_t copiedClock = 0;
    // The clock of the sound being heard: that of the newest piece the play cursor has
    // reached. The play loop paces the frames by it.
    std::atomic<int32_t> audioClock{0};
    std::atomic<int32_t> runFlag{0};
    std::thread feeder;
    bool feederStarted = false;
    std::atomic<uint32_t> feederPasses{0};

    uint32_t startTick = 0, endTick = 0;
    QmDecoder decoder;
    // Rows of target A under the subtitle, put back after the present.
    std::vector<uint16_t> subtitleRows;
    int32_t subtitleTop = 0, subtitleCount = 0;

    uint32_t videoCount() const { return videoWrite - videoRead; }
    uint32_t audioCount() const { return audioWrite.load(std::memory_order_acquire) - audioRead.load(std::memory_order_acquire); }
    bool readingEnded() const { return lastRead == QM_READ_END || endOfFile; }
};

// ---- the file ----
// Opens the file (or takes params.file with QM_CALLER_FILE), makes the stores and pre-reads.
// 0, 1 (file not opened) or 2 (no memory for the stores). Without preRead nothing is read
// yet (for tests that read chunk by chunk).
int32_t QmOpenFile(const char* path, QmPlayer& player, bool preRead = true);
int32_t QmReadChunk(QmPlayer& player);
void QmReadAhead(QmPlayer& player);
// Parses an audio header payload into player.format and decides whether it is supported.
void QmParseAudioHeader(QmPlayer& player, const uint8_t* payload, size_t size);
void QmCloseFile(QmPlayer& player);

// ---- the sound output ----
void MovieAudioCreate(QmPlayer& player);
void MovieAudioCreateBuffer(QmPlayer& player);
void MovieAudioReleaseBuffer(QmPlayer& player);
void MovieAudioRelease(QmPlayer& player);
// One pass of the feeder: copies the oldest queued entry when there is room for it (in
// pieces when it is as large as the buffer), or silence when none is queued, and moves the
// clock on to the piece the play cursor has reached.
void QmAudioFeederPass(QmPlayer& player);
// The feeder thread's body.
void AudioStreamThread(QmPlayer* player);
// 0 when the thread runs.
int32_t StartAudioStreamThread(QmPlayer& player);
// 0, or 1 when no thread was started.
int32_t StopAudioStreamThread(QmPlayer& player);

// ---- playing ----
// Prepares the loop (state 1, start tick); false when the feeder thread cannot start.
bool QmStartLoop(QmPlayer& player, bool startFeeder);
// One pass of the play loop; false when the loop is over.
bool QmPlayLoopPass(QmPlayer& player);
// True while the next frame is early: a movie with sound whose clock has not reached it yet.
// The loop waits on it after each frame.
bool QmFrameEarly(const QmPlayer& player);
// Ends the loop: end tick, feeder stopped, movie buffer released, state 5.
void QmEndLoop(QmPlayer& player);
void QmPlayInPlace(QmPlayParams& params);

void QmPresentFrame(QmPlayer& player);
// The present's copy of a decoded frame (its pixels in `frame`) into `target` as the flags
// ask, clipped to the target's clip.
void QmBlitFrame(const Surface& target, const Surface& frame, const QmPlayParams& params);
void QmDrawSubtitle(QmPlayer& player);
// Puts back the rows of target A that the subtitle covered.
void QmRestoreSubtitleRows(QmPlayer& player);

// Plays the file: null after it has played (or failed); with QM_OWN_THREAD the parameters
// once the playing thread runs.
QmPlayParams* QmPlayFile(const char* path, QmPlayParams& params);

// ---- subtitles ----
using QmTextMeasure = void (*)(const CUnicodeString* text, int32_t& width, int32_t& height);
// Draws the text with its top left at (x, y) in the colour, inside target's clip.
using QmTextDraw = void (*)(const Surface& target, const CUnicodeString* text, int32_t x, int32_t y, uint16_t colour);
void QmSetTextMeasureCallback(QmTextMeasure measure);
void QmSetTextDrawCallback(QmTextDraw draw);
void QmSetTextSection(LanguageSection* section);
