// Each span family drawing run-length art with long runs and with one-pixel runs, beside a
// memcpy of the same number of pixel bytes.
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "support/datagen/RenderData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Draws one 256 x 256 image through SkipDraw with a span function picked by the first benchmark
// argument, while the second picks the long or the one-pixel runs. Both images are encoded once
// and shared by the runs, and they are fetched before the timed loop starts. Rates count drawn
// pixels only, so each has a memcpy of equal size to stand beside.
constexpr int S = 256;

struct Art {
    kvtest::Bytes longRuns, shortRuns;
    int64_t longPixels = 0, shortPixels = 0;
    Art() {
        std::vector<uint16_t> a(S * S), b(S * S, 0);
        for (int i = 0; i < S * S; ++i) a[size_t(i)] = uint16_t(0x4210 + (i & 0x3ff));
        // Row y starts at column y & 1, which gives a checkerboard: every drawn pixel has zeros
        // beside it, and 32,768 of the 65,536 pixels are set.
        for (int y = 0; y < S; ++y)
            for (int x = (y & 1); x < S; x += 2) b[size_t(y) * S + x] = uint16_t(0x5294 + x);
        longRuns = kvtest::makeArtImage(S, S, a);
        shortRuns = kvtest::makeArtImage(S, S, b);
        longPixels = S * S;
        shortPixels = S * S / 2;
    }
};
// The static is built at the first call and lives to the end of the program, so the pointers that
// BM_Span puts in an ArtImage stay valid.
const Art& art() {
    static Art a;
    return a;
}

// kNames runs parallel to this table. A new span needs an entry at the same place in both and a
// higher upper bound than 7 in the registration of BM_Span.
const SpanFn kSpans[] = {CopySpan,        CopySpanTransparent, HueSpanTransparent, PartialHueSpanTransparent,
                         TranslucentSpan, BlendSpanTransparent, BlendTableSpan,    BloodCensorSpan};
const char* const kNames[] = {"Copy", "CopyTransparent", "Hue", "PartialHue", "Translucent", "Blend", "BlendTable",
                              "BloodCensor"};

void BM_Span(benchmark::State& state) {
    const bool shortRuns = state.range(1) != 0;
    const kvtest::Bytes& rec = shortRuns ? art().shortRuns : art().longRuns;
    std::vector<uint16_t> target(size_t(S) * S, 0x1234);
    const Surface surface = WholeSurface(target.data(), S, S, S);
    SelectBlendTable(3);
    const SpanFn f = kSpans[state.range(0)];
    const ArtImage img{rec.data(), rec.size()};
    // The target is not refilled between iterations, so each draw lands on the result of the one
    // before.
    for (auto _ : state) {
        SkipDraw(surface, f, img, 0, 0, 5);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(kNames[state.range(0)]) + (shortRuns ? " one-pixel runs" : " long runs"));
    state.SetBytesProcessed(int64_t(state.iterations()) * (shortRuns ? art().shortPixels : art().longPixels) * 2);
}
BENCHMARK(BM_Span)->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {0, 1}});

void BM_MemcpySpanBytes(benchmark::State& state) {
    const size_t n = state.range(0) ? size_t(S) * S / 2 : size_t(S) * S;
    std::vector<uint16_t> a(n, 1), b(n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * 2);
}
BENCHMARK(BM_MemcpySpanBytes)->Arg(0)->Arg(1);

} // namespace
