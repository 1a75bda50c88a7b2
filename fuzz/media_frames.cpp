// Feeds arbitrary bytes to the movie decoders. The first byte picks the decoder (bits 0-2:
// key frame, delta frame after a key frame, type 3, type 4, PCM, mono and stereo block ADPCM,
// IMA ADPCM) and the display (bit 3 doubled pixels, bit 4 5-5-5): nothing may be read outside
// the frame or written outside the targets.
#include "media/QmAudioCodecs.h"
#include "media/QmDecoder.h"
#include "support/datagen/QmFrames.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t W = 64, H = 48, Pad = 3;

// A key frame for the delta frames to start from.
const kvtest::QmBytes& keyFrame() {
    static const kvtest::QmBytes key = kvtest::qmSampleFrames(W, H).key;
    return key;
}

void decodeVideo(uint8_t selector, const uint8_t* data, size_t size) {
    const bool doubled = selector & 8;
    const int32_t tw = doubled ? 2 * W : W;
    std::vector<uint16_t> a(size_t(tw + Pad) * H), b(size_t(tw + Pad) * H); // exact: overruns are caught
    QmPlayParams params;
    params.flags = QM_MEMORY_TARGETS | (doubled ? QM_DOUBLE_PIXELS : 0);
    params.memoryTargetA = Surface{a.data(), tw + Pad, tw, H, ScreenRect{0, 0, tw, H}};
    params.memoryTargetB = Surface{b.data(), tw + Pad, tw, H, ScreenRect{0, 0, tw, H}};
    QmDecoder d;
    if (selector & 16)
        QmInitSurfaces(d, params, 0x7C00, 0x03E0, 0x001F);
    else
        QmInitSurfaces(d, params, 0xF800, 0x07E0, 0x001F);
    const int32_t type = (selector & 7) + 1;
    if (type == QM_FRAME_DELTA) {
        QmDecodeFrame(d, QM_FRAME_KEY, keyFrame().data(), keyFrame().size());
        QmSwapSurfaces(d);
    }
    QmDecodeFrame(d, type, data, size);
    QmSwapSurfaces(d);
    QmDecodeFrame(d, type, data, size); // once more over the previous picture
}

void decodeAudio(uint8_t selector, const uint8_t* data, size_t size) {
    QmAudioFormat format;
    switch (selector & 7) {
    case 4: format.compression = QM_AUDIO_PCM; format.channels = (selector & 8) ? 2 : 1; break;
    case 5: format.compression = QM_AUDIO_BLOCK_ADPCM; format.channels = 1; break;
    case 6: format.compression = QM_AUDIO_BLOCK_ADPCM; format.channels = 2; break;
    default: format.compression = QM_AUDIO_IMA_ADPCM; format.channels = 2; break;
    }
    const size_t bytes = QmDecodedAudioSize(format, data, size);
    std::vector<int16_t> out(bytes / 2 + 1);
    QmAudioState state;
    QmDecodeAudioPayload(format, state, data, size, out.data(), bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size) return 0;
    // Exact-size copy of the payload, so that a read past it is caught.
    std::unique_ptr<uint8_t[]> payload(new uint8_t[size]);
    std::memcpy(payload.get(), data + 1, size - 1);
    if ((data[0] & 7) < 4)
        decodeVideo(data[0], payload.get(), size - 1);
    else
        decodeAudio(data[0], payload.get(), size - 1);
    return 0;
}
