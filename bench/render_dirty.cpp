// 256 overlapping dirty rectangles on a wrapped ring, beside a memcpy of the same number of
// rectangle bytes.
#include "render/BackBuffer.h"
#include "support/render/RenderTestEnv.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<ScreenRect> rects() {
    // The fixed seed gives both benchmarks the same list.
    std::mt19937 rng(7);
    std::vector<ScreenRect> out;
    for (int i = 0; i < 256; ++i) {
        const int x = int(rng() % 600), y = int(rng() % 440);
        // Sides are 20 to 79 pixels, so the right edge can reach 678 and the bottom 518, past a
        // 640 x 480 screen.
        out.push_back({x, y, x + 20 + int(rng() % 60), y + 20 + int(rng() % 60)});
    }
    return out;
}

void BM_DirtyRects256Overlapping(benchmark::State& state) {
    kvtest::resetRenderState();
    const auto list = rects();
    int64_t entries = 0;
    for (auto _ : state) {
        // Emptied every round, and the full redraw flag cleared, so that each round starts from
        // the same state.
        DirtyRectList.count = 0;
        SetFullRedrawPending(false);
        // The ring starts 211 rows and 333 pixels before its end, so the wrap falls inside the
        // picture, in the midst of the rectangles.
        BackBuffer.start = 640 * 480 - (211 * 640 + 333);
        for (const ScreenRect& r : list) DirtyRect(r);
        entries += DirtyRectList.count;
        benchmark::DoNotOptimize(DirtyRectList.count);
    }
    // The average number of list entries left after the 256 calls.
    state.counters["entries"] = benchmark::Counter(double(entries), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(list.size() * sizeof(ScreenRect)));
}
BENCHMARK(BM_DirtyRects256Overlapping);

void BM_MemcpyRectBytes(benchmark::State& state) {
    const auto list = rects();
    std::vector<ScreenRect> out(list.size());
    for (auto _ : state) {
        std::memcpy(out.data(), list.data(), list.size() * sizeof(ScreenRect));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(list.size() * sizeof(ScreenRect)));
}
BENCHMARK(BM_MemcpyRectBytes);

} // namespace
