// The player's step test and path search in the demo town: a search for a goal walled off
// inside a house (it fails after its step limit of 500 nodes), beside the step tests alone
// that such a search makes (each node's eight moves, a diagonal with its two neighbours).
#include <benchmark/benchmark.h>

#include <memory>

#include "support/WorldScene.h"
#include "support/datagen/DemoMap.h"
#include "world/MapManager.h"
#include "world/PathManager.h"
#include "world/StepTest.h"
#include "world/TileData.h"

namespace {

constexpr int32_t START_X = 64, START_Y = 64;
// Inside the first house: walls on every side, the door closed.
constexpr int32_t GOAL_X = 57, GOAL_Y = 55;

std::unique_ptr<kvtest::WorldScene> makeTown() {
    auto s = std::make_unique<kvtest::WorldScene>();
    kvtest::writeWorldDemoFiles(s->dir().path());
    s->openData();
    TileData::LoadFile(s->dir().file("tiledata.mul").c_str());
    s->makePlayer(START_X, START_Y, 0);
    MapManager::SetCenter(MapCell(START_X, START_Y), 0, 0);
    return s;
}

void BM_WalledOffSearch(benchmark::State& state) {
    auto town = makeTown();
    PathManager::startup();
    for (auto _ : state) {
        const bool found = PathManager::FindPath(START_X, START_Y, 0, GOAL_X, GOAL_Y, 0, 500, 1) != nullptr;
        benchmark::DoNotOptimize(found);
        if (found) {
            state.SkipWithError("the walled-off goal was reached");
            break;
        }
    }
    PathManager::shutdown();
}
BENCHMARK(BM_WalledOffSearch)->Unit(benchmark::kMillisecond);

// The moves of 500 nodes: the cells of a square around the start, each tested in the eight
// directions as the search tests them (a diagonal also through its two neighbours).
void BM_StepTestsOfASearch(benchmark::State& state) {
    auto town = makeTown();
    int64_t tests = 0;
    for (auto _ : state) {
        int32_t nodes = 0;
        for (int32_t dy = -11; dy <= 11 && nodes < 500; ++dy)
            for (int32_t dx = -11; dx <= 11 && nodes < 500; ++dx, ++nodes) {
                const int32_t x = START_X + dx, y = START_Y + dy;
                for (int32_t d = 0; d < 8; ++d) {
                    int32_t z = 0;
                    ++tests;
                    if (!TestStep(x + StepTest::DX[d], y + StepTest::DY[d], 0, d, z) || (d & 1) == 0) continue;
                    const int32_t a = (d + 7) & 7, b = (d + 1) & 7;
                    tests += 2;
                    const bool left = TestStep(x + StepTest::DX[a], y + StepTest::DY[a], 0, a, z);
                    const bool right = TestStep(x + StepTest::DX[b], y + StepTest::DY[b], 0, b, z);
                    benchmark::DoNotOptimize(left && right);
                }
            }
    }
    state.counters["tests"] = benchmark::Counter(double(tests), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StepTestsOfASearch)->Unit(benchmark::kMillisecond);

void BM_OneStepTest(benchmark::State& state) {
    auto town = makeTown();
    int32_t z = 0;
    for (auto _ : state) benchmark::DoNotOptimize(TestStep(START_X + 1, START_Y, 0, 2, z));
}
BENCHMARK(BM_OneStepTest);

} // namespace
