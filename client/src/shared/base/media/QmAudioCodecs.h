// The movie's sound decoders: plain 16-bit PCM, a block ADPCM with two-tap prediction and
// IMA ADPCM. Every decoder writes 16-bit stereo frames (left, then right); a mono sample is
// written to both channels. The decoders read only the bytes they are given and write only
// the frames that those bytes hold.
#pragma once
#include <cstddef>
#include <cstdint>

// Compression codes of the movie's audio header.
enum : int32_t { QM_AUDIO_PCM = 0, QM_AUDIO_BLOCK_ADPCM = 7, QM_AUDIO_IMA_ADPCM = 10 };

// Block ADPCM: 28 samples a channel in a block of 15 bytes (mono) or 30 bytes (stereo).
constexpr int32_t QM_ADPCM_BLOCK_SAMPLES = 28;
constexpr size_t QM_ADPCM_MONO_BLOCK = 15;
constexpr size_t QM_ADPCM_STEREO_BLOCK = 30;
// An audio data chunk of compression 7 starts with a 12-byte header.
constexpr size_t QM_ADPCM_CHUNK_HEADER = 12;

// Decodes block ADPCM from data (size bytes): (sampleCount + 27) / 28 blocks from the block at
// runningOffset (in samples), but only the whole blocks present. newest/previous (for each
// channel) are the predictor state, read and written back; runningOffset grows by 28 a block
// and out moves past the frames written. Returns the number of blocks decoded.
int32_t DecodeAdpcmMono(int32_t sampleCount, int32_t& runningOffset, int32_t& newest, int32_t& previous,
                        const uint8_t* data, size_t size, int16_t*& out);
int32_t DecodeAdpcmStereo(int32_t sampleCount, int32_t& runningOffset, int32_t& leftNewest, int32_t& leftPrevious,
                          int32_t& rightNewest, int32_t& rightPrevious, const uint8_t* data, size_t size,
                          int16_t*& out);

// The IMA ADPCM step sizes and the step-index adjustments of the codes 0..7.
extern const int32_t QmImaStepSizes[89];
extern const int32_t QmImaIndexAdjust[8];

// IMA ADPCM state of both channels (index 0 left, 1 right); zero at the start of a movie and
// carried from chunk to chunk.
struct QmImaState {
    int32_t predictor[2] = {0, 0};
    int32_t stepIndex[2] = {0, 0}; // 0..88
};
// Each byte is one stereo frame: the high four bits the left code, the low four the right.
void DecodeImaAdpcmStereo(const uint8_t* data, int16_t* out, size_t byteCount, QmImaState& state);

// The movie's audio format, from its audio header.
struct QmAudioFormat {
    int32_t sampleWidth = 16;
    int32_t channels = 1;
    int32_t compression = QM_AUDIO_PCM;
    int32_t sampleRate = 22050;
};

// Decoder state carried across the audio chunks of one movie.
struct QmAudioState {
    int32_t newest[2] = {0, 0};   // block ADPCM, left and right
    int32_t previous[2] = {0, 0};
    QmImaState ima;
};

// Bytes of 16-bit stereo output that one audio data payload decodes to: the whole frames and
// blocks present, 0 for a payload that holds none or a compression without a decoder.
size_t QmDecodedAudioSize(const QmAudioFormat& format, const uint8_t* payload, size_t size);
// Decodes one audio data payload into out (room for outBytes bytes; at least
// QmDecodedAudioSize). Returns the bytes written; 0 with an error report for a compression
// or channel count without a decoder.
size_t QmDecodeAudioPayload(const QmAudioFormat& format, QmAudioState& state, const uint8_t* payload, size_t size,
                            int16_t* out, size_t outBytes);
