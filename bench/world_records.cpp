// Random record reads through the mapped files and through the hard-disk cache, beside a
// plain read of the same records from memory (an index array and a data array).
#include "core/ByteReader.h"
#include "core/Settings.h"
#include "support/DataCache.h"
#include "support/RunFolder.h"
#include "support/datagen/MulWriter.h"
#include "world/CDHDCache.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kItems = 8000;
constexpr int32_t kReads = 1 << 16;

struct Data {
    std::string base, hd, cd;
    kvtest::Bytes index, items;
    std::vector<int32_t> order; // random item numbers
    Data() {
        // The benchmark runs in its private folder, removed with everything in it at exit.
        base = kvtest::runFolder();
        if (base.empty()) std::abort();
        hd = base + "/hd/";
        cd = base + "/cd/";
        std::filesystem::create_directories(hd);
        std::filesystem::create_directories(cd + "client/");
        std::mt19937 rng(1);
        kvtest::MulWriter art(kItems);
        for (int32_t i = 0; i < kItems; ++i) art.add(i, kvtest::Bytes(64 + rng() % 1500, uint8_t(i)), i);
        index = art.indexBytes();
        items = art.dataBytes();
        art.write(cd + "client/artidx.mul", cd + "client/art.mul");
        order.resize(kReads);
        for (auto& r : order) r = int32_t(rng() % kItems);
    }
    static Data& data() {
        static Data d;
        return d;
    }
};

// Reads one byte at each end of the item, as a caller that uses it would.
inline uint32_t use(const uint8_t* p, int32_t length) { return p ? p[0] + p[length - 1] : 0; }

void BM_PlainMemoryRead(benchmark::State& state) {
    Data& d = Data::data();
    size_t i = 0;
    for (auto _ : state) {
        const int32_t r = d.order[i++ & (kReads - 1)];
        const uint8_t* idx = d.index.data() + size_t(r) * 12;
        const int32_t offset = int32_t(bytes::get32le(idx)), length = int32_t(bytes::get32le(idx + 4));
        benchmark::DoNotOptimize(use(offset >= 0 ? d.items.data() + offset : nullptr, length));
    }
    state.SetItemsProcessed(state.iterations());
}

void open(bool throughCache, int32_t cacheUnits) {
    Data& d = Data::data();
    ResetSettingsToStartValues();
    UseVerData = 1;
    if (throughCache) {
        HdUsage = 0;
        CacheSize = cacheUnits;
        kvtest::openDataFolder(d.hd, d.cd);
    } else {
        kvtest::openDataFolder(d.cd + "client/");
    }
}

void readItems(benchmark::State& state) {
    Data& d = Data::data();
    size_t i = 0;
    for (auto _ : state) {
        int32_t length = 0;
        const uint8_t* p = CDHDCache::GetCacheItem(3, 4, d.order[i++ & (kReads - 1)], &length, nullptr);
        benchmark::DoNotOptimize(use(p, length));
    }
    state.SetItemsProcessed(state.iterations());
    kvtest::closeDataFolder();
}

void BM_MappedGetCacheItem(benchmark::State& state) {
    open(false, 0);
    readItems(state);
}

void BM_MappedGetRecord(benchmark::State& state) {
    open(false, 0);
    Data& d = Data::data();
    size_t i = 0;
    for (auto _ : state) {
        const uint8_t* p = CDHDCache::GetRecord(3, d.order[i++ & (kReads - 1)]);
        benchmark::DoNotOptimize(p ? p[4] : 0);
    }
    state.SetItemsProcessed(state.iterations());
    kvtest::closeDataFolder();
}

// A cache of 10,000,000 bytes holds every item (hits after the first round); one of
// 1,000,000 holds about a tenth of them (mostly misses with evictions).
void BM_CachedGetCacheItem(benchmark::State& state) {
    open(true, int32_t(state.range(0)));
    readItems(state);
}

BENCHMARK(BM_PlainMemoryRead);
BENCHMARK(BM_MappedGetCacheItem);
BENCHMARK(BM_MappedGetRecord);
BENCHMARK(BM_CachedGetCacheItem)->Arg(10)->Arg(1);

} // namespace
