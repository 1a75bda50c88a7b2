// The new character's preview (repainted at every hover over a colour grid) and one frame of
// the credits, each beside a memcpy of a 640 x 480 16-bit picture.
#include "app/CreditsPlayer.h"
#include "frontend/CCharCreationGump.h"
#include "support/datagen/CreationFiles.h"
#include "support/datagen/FrontEndArt.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/ControlData.h"
#include "support/ui/TestGumps.h"
#include "ui/CGump.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times three things separately: a plain copy of one 640 x 480 picture, the creation screen's
// preview redraw and one credits draw. The two drawing benchmarks reset the render state, then
// build their data from the same art callback, before they make what they draw. Setup stays
// outside the timed loops, so the copy's time serves as a yardstick for the other two.
void creationArts(kvtest::GumpArtWriter& w) {
    kvtest::addFrontEndArts(w);
    w.addNinePiece(3500, {16, 32});
    w.addNinePiece(3600, {12, 24});
    w.addReadable(3604, 64, 64);
}

void BM_MemcpyScreen(benchmark::State& state) {
    std::vector<uint16_t> a(size_t(640) * 480, 0x1234), b(size_t(640) * 480);
    for (auto _ : state) {
        // The size counts pixels, so it is scaled to bytes: 307,200 pixels of 2 bytes make 614,400
        // bytes a pass.
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_MemcpyScreen);

void BM_RedrawPreview(benchmark::State& state) {
    kvtest::resetRenderState();
    kvtest::ControlData data(creationArts);
    auto* screen = new CCharCreationGump();
    CGump::Link(screen, nullptr);
    for (auto _ : state) {
        screen->RedrawPreview();
        // Keeps the painted pixels observable, so the optimiser cannot treat the redraw's result
        // as unused.
        benchmark::DoNotOptimize(screen->frames[0]->pixels.data());
    }
    // The screen came from a bare new and was linked as a gump; this runs while the art data is
    // still in scope.
    kvtest::resetGumps();
}
BENCHMARK(BM_RedrawPreview)->Unit(benchmark::kMicrosecond);

void BM_CreditsFrame(benchmark::State& state) {
    kvtest::resetRenderState();
    kvtest::ControlData data(creationArts);
    ResetCreditsDefaults();
    CreditsPlayer player;
    std::string text;
    for (int i = 0; i < 8; ++i) text += kvtest::demoCreditsText();
    player.LoadText(text.data(), text.size());
    // Set once before the loop, not at each pass.
    player.scroll = 300;
    for (auto _ : state) player.Draw();
}
BENCHMARK(BM_CreditsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
