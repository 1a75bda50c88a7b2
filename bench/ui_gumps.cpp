// The gump half of a frame: ten 300 x 200 windows at 800 x 600 saved under, drawn and put
// back (no present), beside memcpys of the same rows (save, draw, restore);
// and DrawGumpArt of a 640 x 480 art beside a memcpy of its pixels.
#include "render/BackBuffer.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/TestGumps.h"
#include "support/ui/UiData.h"
#include "ui/CGumpManager.h"
#include "ui/GumpArt.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32_t W = 800, H = 600, GW = 300, GH = 200, GUMPS = 10;

void setupGumps() {
    kvtest::resetRenderState(W, H);
    kvtest::resetGumps();
    for (int32_t i = 0; i < W * H; ++i) BackBuffer.bits[i] = uint16_t(i & 0x7fff);
    BackBuffer.start = 123 * W + 456;
    BackBuffer.startColumn = 456;
    BackBuffer.startRow = 123;
    for (int32_t i = 0; i < GUMPS; ++i)
        kvtest::linked<kvtest::TestGump>(nullptr, 20 + i * 45, 10 + i * 38, GW, GH, uint16_t(0x1000 + i), ScreenRect{100, 60, 200, 140});
}

void BM_GumpPass(benchmark::State& state) {
    setupGumps();
    for (auto _ : state) {
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, W, H}, 0);
        CGumpManager::DrawAllGumps(ScreenRect{}, 1); // the restore (nothing presented: no target)
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * GUMPS * GW * GH * 2);
    kvtest::resetGumps();
}
BENCHMARK(BM_GumpPass);

void BM_GumpPassMemcpy(benchmark::State& state) {
    // The same rows of the same rectangles in buffers of the screen's size: saved, drawn
    // from a frame of the window's size, put back.
    std::vector<uint16_t> back(size_t(W) * H), save(back.size()), frame(size_t(GW) * GH, 7);
    for (auto _ : state) {
        for (int32_t i = 0; i < GUMPS; ++i) {
            const size_t at = size_t(10 + i * 38) * W + size_t(20 + i * 45);
            for (int32_t y = 0; y < GH; ++y) std::memcpy(&save[at + size_t(y) * W], &back[at + size_t(y) * W], GW * 2);
            for (int32_t y = 0; y < GH; ++y) std::memcpy(&back[at + size_t(y) * W], &frame[size_t(y) * GW], GW * 2);
        }
        for (int32_t i = GUMPS - 1; i >= 0; --i) {
            const size_t at = size_t(10 + i * 38) * W + size_t(20 + i * 45);
            for (int32_t y = 0; y < GH; ++y) std::memcpy(&back[at + size_t(y) * W], &save[at + size_t(y) * W], GW * 2);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * GUMPS * GW * GH * 2);
}
BENCHMARK(BM_GumpPassMemcpy);

void BM_DrawGumpArt(benchmark::State& state) {
    kvtest::resetRenderState(W, H);
    kvtest::GumpArtWriter gumps(16);
    gumps.addReadable(1, 640, 480, true);
    kvtest::UiDataFolder data(gumps, false);
    std::vector<uint16_t> target(size_t(W) * H);
    const Surface s = WholeSurface(target.data(), W, W, H);
    for (auto _ : state) {
        DrawGumpArt(CopySpanTransparent, 1, 80, 60, s);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 2);
}
BENCHMARK(BM_DrawGumpArt);

void BM_DrawGumpArtMemcpy(benchmark::State& state) {
    std::vector<uint16_t> a(size_t(640) * 480), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 2);
}
BENCHMARK(BM_DrawGumpArtMemcpy);

} // namespace
