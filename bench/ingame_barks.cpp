// The gump pass of a busy street: 150 speech barks at 800 x 600, every second one covered
// by its neighbour's (drawn blended), saved under, drawn and put back; beside a memcpy of
// the whole back buffer.
#include "core/Settings.h"
#include "ingame/CBarkGump.h"
#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "support/datagen/FontFiles.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32_t W = 800, H = 600, PAIRS = 75;

struct Street {
    kvtest::Bytes fonts;
    int32_t covered = 0;

    Street() {
        kvtest::resetRenderState(W, H);
        kvtest::resetGumps();
        kvtest::FontsFile file;
        file.set(3, kvtest::fixedWidthFont(6, 15, 0x7C00));
        fonts = file.bytes();
        FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
        for (int32_t i = 0; i < W * H; ++i) BackBuffer.bits[i] = uint16_t(i & 0x7fff);
        ViewOffset = ViewOffsetXY{};
        // Pairs of speakers ten pixels apart: the second one's bark covers the first one's.
        for (int32_t p = 0; p < PAIRS; ++p) {
            const int32_t cx = 80 + (p % 5) * 160, top = 30 + (p / 5) * 38;
            for (int32_t k = 0; k < 2; ++k) {
                auto* m = new CMobile(uint32_t(0x1000 + p * 2 + k), 400, 0);
                m->screenRect = ScreenRect{cx - 20 + k * 10, top, cx + 20 + k * 10, top + 60};
                CBarkGump::Make(m, "hello there", 0, 3, nullptr, 0);
            }
        }
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (g->IsBark() && IsCovered(static_cast<CBarkGump*>(g))) ++covered;
    }
    ~Street() {
        kvtest::resetGumps();
        CObjectManager::RemoveAllButPlayer();
        FontManager::FreeFonts();
    }
};

void BM_BarkPass(benchmark::State& state) {
    Street street;
    for (auto _ : state) {
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, W, H}, 0);
        CGumpManager::DrawAllGumps(ScreenRect{}, 1); // the restore (nothing presented: no target)
        benchmark::ClobberMemory();
    }
    state.counters["covered"] = street.covered;
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 2);
}
BENCHMARK(BM_BarkPass)->Unit(benchmark::kMicrosecond);

void BM_BackBufferMemcpy(benchmark::State& state) {
    std::vector<uint16_t> a(size_t(W) * H, 3), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 2);
}
BENCHMARK(BM_BackBufferMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace
