// One world tick of the objects (CObjectManager::UpdateMovement) over 3000 registered items
// and 200 mobiles, 100 of them walking back and forth, beside a bare walk of the same
// registry. Goal: a tick well under 1 ms (1/50 of the 50 ms frame) on one core.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/Clock.h"
#include "support/WorldScene.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/Movement.h"
#include "world/obj_mem.h"
#include "world/objects.h"

namespace {

constexpr int CX = 64, CY = 64;

struct Scene {
    std::unique_ptr<kvtest::WorldScene> scene = std::make_unique<kvtest::WorldScene>(640, 480);
    CMobile* walkers[100] = {};

    Scene() {
        plat::setFakeClock(true, 1000000);
        scene->makePlayer(CX, CY, 0);
        MapManager::SetCenter(MapCell(CX, CY), 0, 0);
        for (int i = 0; i < 3000; ++i)
            CObjectManager::HandleMove(0x40001000u + uint32_t(i), 1020, 0, 1, MapCell(CX - 15 + i % 31, CY - 15 + (i / 31) % 31),
                                       0, 0, 0, 0);
        for (int i = 0; i < 200; ++i) {
            const uint32_t serial = 0x2000u + uint32_t(i);
            CObjectManager::HandleMove(serial, 400, 0, 0, MapCell(CX - 10 + i % 20, CY - 10 + i / 20), 0, 2, 0, 0);
            if (i < 100) walkers[i] = static_cast<CMobile*>(CObjectManager::FindObject(serial));
        }
    }
    ~Scene() {
        CObjectManager::RemoveAllButPlayer();
        plat::setFakeClock(false);
    }
    // A walker that has arrived steps to the next cell, east then back west.
    void keepWalking() {
        for (CMobile* m : walkers) {
            if (!m || m->queuedCount || m->stepFramesLeft) continue;
            QueuedMove& q = m->queue[0];
            const bool east = (m->stepCounter / 4) % 2 == 0;
            q.x = int16_t(m->x + (east ? 1 : -1));
            q.y = m->y;
            q.z = m->z;
            q.graphic = m->graphic;
            q.direction = east ? 2 : 6;
            q.status = m->statusFlags;
            m->queuedCount = 1;
        }
    }
};

void BM_UpdateMovement(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        s.keepWalking();
        plat::advanceFakeClock(76);
        CObjectManager::UpdateMovement();
    }
}
BENCHMARK(BM_UpdateMovement)->Unit(benchmark::kMicrosecond);

void BM_RegistryWalk(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        int32_t n = 0;
        for (CDynamicObj* o = CObjectManager::registry.head; o; o = o->registryNext) n += o->shown + o->x;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_RegistryWalk)->Unit(benchmark::kMicrosecond);

} // namespace
