// Present of the circular back buffer at the four kinds of start offset, windowed and full
// screen (widened to 5-6-5), each beside a memcpy of the same bytes.
#include "platform/PresentTarget.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "support/render/RenderTestEnv.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Setup resets the render state to 800 x 600, fills the back buffer, registers a memory target and
// sets the start offset, so that the timed loops hold only PresentFrame. The target is a local
// whose address Display keeps, so each present benchmark clears it before returning. Byte counts
// use two bytes a pixel, which makes the rates comparable with the memcpy.
constexpr int32_t W = 800, H = 600;

// At 800 x 600 the kinds give pixels 0, 98,856, 240,000 and 479,999. The last is the final pixel
// of the buffer, so a frame starting there wraps after one pixel.
int32_t startFor(int kind) {
    switch (kind) {
    case 0: return 0;
    case 1: return 123 * W + 456; // mid-row
    case 2: return 300 * W;       // row only
    default: return W * H - 1;
    }
}

void setup(plat::MemoryPresentTarget& target, int kind) {
    kvtest::resetRenderState(W, H);
    for (int32_t i = 0; i < W * H; ++i) BackBuffer.bits[i] = uint16_t(i & 0x7fff);
    target.keepFrames(false);
    Display::SetPresentTarget(&target);
    const int32_t s = startFor(kind);
    BackBuffer.start = s;
    BackBuffer.startColumn = s % W;
    BackBuffer.startRow = s / W;
}

void BM_PresentWindowed(benchmark::State& state) {
    plat::MemoryPresentTarget target;
    setup(target, int(state.range(0)));
    for (auto _ : state) {
        PresentFrame();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 2);
    Display::SetPresentTarget(nullptr);
}
BENCHMARK(BM_PresentWindowed)->DenseRange(0, 3);

void BM_PresentFullScreen565(benchmark::State& state) {
    plat::MemoryPresentTarget target;
    setup(target, int(state.range(0)));
    CreatePrimarySurface(); // 640 x 480 outside the world
    // The pattern is written again over pixelCount() pixels, as the surface may now have another
    // size than the one setup filled.
    for (int32_t i = 0; i < BackBuffer.pixelCount(); ++i) BackBuffer.bits[i] = uint16_t(i & 0x7fff);
    // The remainder keeps the offset inside the smaller buffer: with 307,200 pixels, 479,999
    // becomes 172,799, the last column of row 269.
    const int32_t s = startFor(int(state.range(0))) % BackBuffer.pixelCount();
    BackBuffer.start = s;
    for (auto _ : state) {
        PresentFrame();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * BackBuffer.pixelCount() * 2);
    ReleaseDirectDraw();
    Display::SetPresentTarget(nullptr);
}
BENCHMARK(BM_PresentFullScreen565)->DenseRange(0, 3);

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint16_t> a(size_t(W) * H, 1), b(size_t(W) * H);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 2);
}
BENCHMARK(BM_MemcpyFrame);

} // namespace
