// The party manifest, which paints its ten rows and its texts anew at every drawing: the
// window with a full roster drawn through the gump pass (saved under, painted, drawn and put
// back), beside memcpys of its two 500 x 480 frames. The goal is under a fiftieth of a
// 50 ms frame (1 ms).
#include "ingame/PartyGump.h"
#include "ingame/PartyList.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/ControlData.h"
#include "support/ui/PlayerWindowData.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t W = 800, H = 600;

void BM_PartyWindowDraw(benchmark::State& state) {
    kvtest::resetRenderState(W, H);
    kvtest::resetGumps();
    kvtest::ControlData data(kvtest::addPartyArts);
    for (int32_t i = 0; i < PartyList::MEMBER_COUNT; ++i) {
        PartyList::members[i].serial = uint32_t(0x100 + i);
        std::snprintf(PartyList::members[i].name, sizeof PartyList::members[i].name, "Member number %d", int(i + 1));
    }
    PartyList::playerIsLeader = 1;
    PartyGump* g = OpenPartyGump();
    for (auto _ : state) {
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, W, H}, 0);
        CGumpManager::DrawAllGumps(ScreenRect{}, 1);
        benchmark::DoNotOptimize(g->frames[0]->pixels.data());
    }
    kvtest::resetGumps();
    PartyList::Clear();
}
BENCHMARK(BM_PartyWindowDraw)->Unit(benchmark::kMicrosecond);

void BM_PartyFramesMemcpy(benchmark::State& state) {
    const size_t n = size_t(500) * 480;
    std::vector<uint16_t> a(2 * n, 0x1234), b(2 * n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_PartyFramesMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace
