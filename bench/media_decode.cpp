// One 640x480 movie frame of each type decoded into 5-6-5 targets, beside a memcpy of the
// 614,400 bytes of such a picture.
#include "media/QmDecoder.h"
#include "support/datagen/QmFrames.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32_t W = 640, H = 480;
constexpr size_t kPictureBytes = size_t(W) * H * 2;

const kvtest::QmSampleFrames& frames() {
    static const kvtest::QmSampleFrames f = kvtest::qmSampleFrames(W, H);
    return f;
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> a(kPictureBytes, 1), b(kPictureBytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kPictureBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}
BENCHMARK(BM_Memcpy);

// range(0): 1 key, 2 delta, 3 compact DCT, 4 MPEG-1 intra, 5 MPEG-1 intra with full-precision colour.
void BM_DecodeFrame(benchmark::State& state) {
    const kvtest::QmSampleFrames& f = frames();
    const int kind = int(state.range(0));
    const kvtest::QmBytes& frame =
        kind == 1 ? f.key : kind == 2 ? f.delta : kind == 3 ? f.dct : kind == 4 ? f.mpeg : f.mpegFullColour;
    const int32_t type = kind == 5 ? QM_FRAME_MPEG : kind;
    QmPlayParams params;
    QmDecoder d;
    QmInitSurfaces(d, params, 0xF800, 0x07E0, 0x001F);
    QmDecodeFrame(d, QM_FRAME_KEY, f.key.data(), f.key.size());
    for (auto _ : state) {
        QmSwapSurfaces(d);
        if (!QmDecodeFrame(d, type, frame.data(), frame.size())) state.SkipWithError("frame dropped");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPictureBytes));
}
BENCHMARK(BM_DecodeFrame)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

} // namespace
