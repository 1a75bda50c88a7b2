// The hard-disk cache: files read from the CD are copied block by block into cache0.kv.
// The block headers, the free and spare lists and the recently-used order are read back
// from the cache file itself after scripted reads (CacheSize 1: 4000 headers, data from
// offset 96,024).
#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "platform/System.h"
#include "support/DataCache.h"
#include "support/ReportLog.h"
#include "support/TempDir.h"
#include "support/datagen/DataFiles.h"
#include "support/datagen/MulWriter.h"
#include "world/CDHDCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

using kvtest::Bytes;

constexpr int32_t kDataStart = 96024;
constexpr int32_t kDataArea = 1000000 - kDataStart;
constexpr int32_t kIndexRun = 4096 * 12;

struct Block {
    int32_t size, file, offset, next, prev, key;
};

// The cache file as it is on disk (the mapping is shared, so the file shows every change).
struct CacheFile {
    explicit CacheFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    int32_t field(size_t at) const { return at + 4 <= bytes.size() ? int32_t(bytes::get32le(&bytes[at])) : -999; }
    int32_t lruHead() const { return field(0); }
    int32_t lruTail() const { return field(4); }
    int32_t freeHead() const { return field(8); }
    int32_t freeTail() const { return field(12); }
    int32_t spareHead() const { return field(16); }
    int32_t spareTail() const { return field(20); }
    Block block(int32_t b) const {
        const size_t at = 24 + size_t(b) * 24;
        return {field(at), field(at + 4), field(at + 8), field(at + 12), field(at + 16), field(at + 20)};
    }
    // A list walked from its head, checking the back links on the way.
    std::vector<int32_t> list(int32_t head, int32_t tail) const {
        std::vector<int32_t> out;
        int32_t prev = -1;
        for (int32_t b = head; b != -1 && out.size() < 5000; b = block(b).next) {
            EXPECT_EQ(block(b).prev, prev) << "back link of block " << b;
            out.push_back(b);
            prev = b;
        }
        EXPECT_EQ(prev, tail);
        return out;
    }
    std::vector<int32_t> lru() const { return list(lruHead(), lruTail()); }
    std::vector<int32_t> freeList() const { return list(freeHead(), freeTail()); }
    std::vector<uint8_t> bytes;
};

// Every header is on exactly one list; the free list is in address order with no two free
// ranges touching; used and free ranges tile the data area.
void expectConsistent(const CacheFile& c) {
    std::vector<int> seen(4000, 0);
    int64_t bytesUsed = 0, bytesFree = 0;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (int32_t b : c.lru()) {
        ++seen[size_t(b)];
        bytesUsed += c.block(b).size;
        ranges.emplace_back(c.block(b).offset, c.block(b).size);
    }
    int32_t lastEnd = -1;
    for (int32_t b : c.freeList()) {
        ++seen[size_t(b)];
        const Block k = c.block(b);
        EXPECT_GT(k.offset, lastEnd) << "free block " << b << " out of order or touching the one before";
        lastEnd = k.offset + k.size;
        bytesFree += k.size;
        ranges.emplace_back(k.offset, k.size);
    }
    for (int32_t b : c.list(c.spareHead(), c.spareTail())) ++seen[size_t(b)];
    for (size_t b = 0; b < seen.size(); ++b) EXPECT_EQ(seen[b], 1) << "header " << b;
    EXPECT_EQ(bytesUsed + bytesFree, kDataArea);
    std::sort(ranges.begin(), ranges.end());
    int32_t at = kDataStart;
    for (const auto& [offset, size] : ranges) {
        EXPECT_EQ(offset, at);
        at = offset + size;
    }
}

Bytes filled(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i % 251);
    return b;
}

class Cache : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettingsToStartValues();
        HdUsage = 0;
        CacheSize = 1;
        UseVerData = 0;
        std::filesystem::create_directories(m_cd.file("client"));
    }
    void TearDown() override {
        kvtest::closeDataFolder();
        ResetSettingsToStartValues();
    }
    std::string cdFile(const std::string& name) const { return m_cd.file("client/" + name); }
    void open() { kvtest::openDataFolder(m_hd.path(), m_cd.path()); }
    CacheFile cache() const { return CacheFile(m_hd.file("cache0.kv")); }
    const uint8_t* item(int32_t record, int32_t* length = nullptr) {
        int32_t len = 0;
        const uint8_t* p = CDHDCache::GetCacheItem(3, 4, record, &len, nullptr);
        if (length) *length = len;
        return p;
    }
    kvtest::TempDir m_hd, m_cd;
};

TEST_F(Cache, ANewCacheIsOneFreeBlockAndSpareHeaders) {
    open();
    ASSERT_TRUE(CDHDCache::hasCache());
    EXPECT_FALSE(CDHDCache::isOnHardDisk(4));
    CacheFile c = cache();
    ASSERT_EQ(c.bytes.size(), 1000000u);
    EXPECT_EQ(c.lruHead(), -1);
    EXPECT_EQ(c.lruTail(), -1);
    EXPECT_EQ(c.freeHead(), 0);
    EXPECT_EQ(c.freeTail(), 0);
    EXPECT_EQ(c.spareHead(), 1);
    EXPECT_EQ(c.spareTail(), 3999);
    const Block b0 = c.block(0);
    EXPECT_EQ(b0.size, kDataArea);
    EXPECT_EQ(b0.offset, kDataStart);
    EXPECT_EQ(b0.next, -1);
    EXPECT_EQ(c.block(1).prev, -1);
    EXPECT_EQ(c.block(1).next, 2);
    EXPECT_EQ(c.block(3999).prev, 3998);
    EXPECT_EQ(c.block(3999).next, -1);
    // The cache lives only while the program runs.
    kvtest::closeDataFolder();
    EXPECT_FALSE(std::filesystem::exists(m_hd.file("cache0.kv")));
}

// Items of 400,000 bytes: two fit beside the first run of index records, a third evicts the
// least recently used one, and the free ranges join again.
TEST_F(Cache, ReadsFillEvictAndJoinInLeastRecentlyUsedOrder) {
    kvtest::MulWriter art(8);
    for (int i = 0; i < 3; ++i) art.add(i, filled(400000, uint8_t(i * 40)), i);
    art.add(3, filled(kDataArea, 7));     // exactly the data area
    art.add(4, filled(kDataArea + 1, 9)); // more than the cache can hold
    art.write(cdFile("artidx.mul"), cdFile("art.mul"));
    open();

    int32_t length = 0;
    const uint8_t* first = item(0, &length);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(length, 400000);
    EXPECT_EQ(Bytes(first, first + length), filled(400000, 0));
    {
        // The run of index records 0..4095 went in first, taking the tail end of the free
        // block; the item then took the tail end of what was left.
        CacheFile c = cache();
        const Block run = c.block(1), it = c.block(2);
        EXPECT_EQ(run.file, 3);
        EXPECT_EQ(run.key, 0);
        EXPECT_EQ(run.size, kIndexRun);
        EXPECT_EQ(run.offset, kDataStart + kDataArea - kIndexRun);
        EXPECT_EQ(it.file, 4);
        EXPECT_EQ(it.key, 0);
        EXPECT_EQ(it.offset, run.offset - 400000);
        EXPECT_EQ(c.block(0).offset, kDataStart);
        EXPECT_EQ(c.block(0).size, kDataArea - kIndexRun - 400000);
        EXPECT_EQ(c.lru(), (std::vector<int32_t>{2, 1}));
        EXPECT_EQ(c.spareHead(), 3);
    }
    // Asked again: the same block, copied once, and the most recently used.
    EXPECT_EQ(item(0), first);
    EXPECT_EQ(cache().spareHead(), 3);
    EXPECT_EQ(cache().lru(), (std::vector<int32_t>{2, 1}));

    ASSERT_NE(item(1), nullptr);
    EXPECT_EQ(cache().lru(), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(cache().block(3).offset, kDataStart + kDataArea - kIndexRun - 800000);

    // Item 2 does not fit: item 0, the least recently used, goes; its range is reused whole.
    const uint8_t* third = item(2, &length);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Bytes(third, third + length), filled(400000, 80));
    {
        CacheFile c = cache();
        EXPECT_EQ(c.lru(), (std::vector<int32_t>{2, 1, 3}));
        EXPECT_EQ(c.block(2).key, 2);
        EXPECT_EQ(c.block(2).offset, kDataStart + kDataArea - kIndexRun - 400000);
        EXPECT_EQ(c.freeList(), (std::vector<int32_t>{0}));
    }

    // Item 0 again: item 1 goes and joins the free block below it; the split hands out the
    // tail end and the free block keeps its start. The joined header is the spare reused.
    ASSERT_NE(item(0), nullptr);
    {
        CacheFile c = cache();
        EXPECT_EQ(c.lru(), (std::vector<int32_t>{3, 1, 2}));
        EXPECT_EQ(c.block(3).key, 0);
        EXPECT_EQ(c.block(3).offset, kDataStart + kDataArea - kIndexRun - 800000);
        EXPECT_EQ(c.block(0).offset, kDataStart);
        EXPECT_EQ(c.block(0).size, kDataArea - kIndexRun - 800000);
        EXPECT_EQ(c.spareHead(), 4);
    }

    // An item the size of the whole data area evicts everything, the index run that says
    // where it lies included: the free ranges join into one block, which it takes.
    const uint8_t* whole = item(3, &length);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(length, kDataArea);
    EXPECT_EQ(Bytes(whole, whole + length), filled(kDataArea, 7));
    {
        CacheFile c = cache();
        ASSERT_EQ(c.lru().size(), 1u);
        const Block b = c.block(c.lruHead());
        EXPECT_EQ(b.offset, kDataStart);
        EXPECT_EQ(b.size, kDataArea);
        EXPECT_EQ(c.freeHead(), -1);
        EXPECT_EQ(c.freeTail(), -1);
        EXPECT_EQ(c.list(c.spareHead(), c.spareTail()).size(), 3999u);
    }

    // An item larger than the cache is read in place from the CD's mapping.
    const uint8_t* huge = item(4, &length);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(length, kDataArea + 1);
    EXPECT_EQ(huge[kDataArea], filled(kDataArea + 1, 9)[size_t(kDataArea)]);
}

TEST_F(Cache, FixedRecordsAreCachedInRunsThatStayInsideTheFile) {
    // 5000 index records: the second run holds only 904 of its 4096.
    kvtest::MulWriter gumps(5000);
    for (int32_t r : {0, 4095, 4096, 4999}) gumps.add(r, filled(size_t(10 + r % 7), uint8_t(r)), r);
    gumps.write(cdFile("gumpidx.mul"), cdFile("gumpart.mul"));
    kvtest::writeBytes(cdFile("map0.mul"), kvtest::fixedRecordFile(196, {{3, Bytes(196, 'm')}}, 4));
    open();

    for (int32_t r : {0, 4095, 4096, 4999}) {
        const uint8_t* idx = CDHDCache::GetRecord(11, r);
        ASSERT_NE(idx, nullptr) << r;
        EXPECT_EQ(int32_t(bytes::get32le(idx + 4)), 10 + r % 7) << r;
        EXPECT_EQ(int32_t(bytes::get32le(idx + 8)), r) << r;
        int32_t length = 0;
        const uint8_t* p = CDHDCache::GetCacheItem(11, 12, r, &length, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Bytes(p, p + length), filled(size_t(10 + r % 7), uint8_t(r)));
    }
    EXPECT_EQ(CDHDCache::GetRecord(11, 5000), nullptr);
    EXPECT_EQ(CDHDCache::GetRecord(11, 8191), nullptr);
    // Two runs of index records and four items.
    CacheFile c = cache();
    int32_t runs = 0;
    for (int32_t b : c.lru())
        if (c.block(b).file == 11) {
            ++runs;
            EXPECT_EQ(c.block(b).size, kIndexRun);
            EXPECT_EQ(c.block(b).key % 4096, 0);
        }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(c.lru().size(), 6u);

    // A map block is a block of its own, keyed by its number.
    const uint8_t* block = CDHDCache::GetRecord(0, 3);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 196), Bytes(196, 'm'));
    EXPECT_EQ(cache().block(cache().lruHead()).key, 3);
    EXPECT_EQ(cache().block(cache().lruHead()).size, 196);
    EXPECT_EQ(CDHDCache::GetRecord(0, 4), nullptr);
}

// Bad index records are refused through the cache as on the hard disk, before any cache
// space is taken.
TEST_F(Cache, DamagedIndexRecordsTakeNoCacheSpace) {
    kvtest::MulWriter art(8);
    art.add(0, filled(100, 1));
    art.setRaw(1, -1, 10);
    art.setRaw(2, 0, -5);
    art.setRaw(3, 90, 11);
    art.setRaw(4, 101, 1);
    art.setRaw(5, 0, 0x7fffffff);
    art.write(cdFile("artidx.mul"), cdFile("art.mul"));
    open();
    for (int32_t r : {1, 2, 3, 4, 5, 8, -1}) {
        int32_t length = 3;
        EXPECT_EQ(item(r, &length), nullptr) << r;
        EXPECT_EQ(length, 0) << r;
    }
    // Only the run of index records is in the cache; the free list is intact.
    CacheFile c = cache();
    EXPECT_EQ(c.lru().size(), 1u);
    EXPECT_EQ(c.freeList(), (std::vector<int32_t>{0}));
    EXPECT_EQ(c.block(0).size, kDataArea - kIndexRun);
}

// Without a usable cache the files from the CD are read in place.
TEST_F(Cache, WithoutACacheTheCdFilesAreReadInPlace) {
    kvtest::MulWriter art(4);
    art.add(1, filled(50, 5));
    art.write(cdFile("artidx.mul"), cdFile("art.mul"));
    struct Case {
        int32_t cacheSize;
        bool blockTheFile;
        const char* report;
    };
    for (const Case& k : {Case{0, false, "no cache is made"}, Case{-3, false, "no cache is made"},
                          Case{1, true, "cannot create the cache file"},
                          Case{0x7fffffff, true, "making a cache of size 2147000000 bytes"}}) {
        SCOPED_TRACE(k.cacheSize);
        CacheSize = k.cacheSize;
        if (k.blockTheFile) std::filesystem::create_directories(m_hd.file("cache0.kv"));
        kvtest::ReportLog log;
        open();
        EXPECT_FALSE(CDHDCache::hasCache());
        EXPECT_TRUE(log.sawPart(k.report));
        int32_t length = 0;
        const uint8_t* p = item(1, &length);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Bytes(p, p + length), filled(50, 5));
        EXPECT_NE(CDHDCache::GetRecord(3, 1), nullptr);
        EXPECT_EQ(CDHDCache::CacheIn(3, 1), nullptr);
        EXPECT_EQ(CDHDCache::GetCacheSpace(3, 0, 12), 0);
        kvtest::closeDataFolder();
        std::filesystem::remove_all(m_hd.file("cache0.kv"));
    }
}

// Files found on the hard disk are read in place even when a cache is made.
TEST_F(Cache, HardDiskFilesBypassTheCache) {
    kvtest::MulWriter art(4);
    art.add(2, filled(20, 2));
    art.write(m_hd.file("artidx.mul"), m_hd.file("art.mul"));
    open();
    EXPECT_TRUE(CDHDCache::isOnHardDisk(3));
    EXPECT_TRUE(CDHDCache::isOnHardDisk(4));
    EXPECT_FALSE(CDHDCache::isOnHardDisk(0));
    ASSERT_NE(item(2), nullptr);
    EXPECT_EQ(cache().lruHead(), -1);
}

// An item read in place is found again at the same place, and read anew once the files were
// mapped again: after a restart with the file changed, and after a shutdown and a new start.
TEST_F(Cache, AnItemReadInPlaceIsReadAnewOnceTheFilesAreMappedAgain) {
    auto writeArt = [&](size_t size, uint8_t seed) {
        kvtest::MulWriter art(4);
        art.add(2, filled(size, seed));
        art.write(m_hd.file("artidx.mul"), m_hd.file("art.mul"));
    };
    writeArt(20, 2);
    open();
    int32_t length = 0;
    const uint8_t* first = item(2, &length);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(item(2), first);
    writeArt(60, 9);
    CDHDCache::restart();
    CDHDCache::Init();
    const uint8_t* p = item(2, &length);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, p + length), filled(60, 9));
    kvtest::closeDataFolder();
    writeArt(30, 5);
    open();
    p = item(2, &length);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, p + length), filled(30, 5));
}

// More items than headers: once every header holds data or free space, a split first
// evicts until a join frees a header.
TEST_F(Cache, RunningOutOfHeadersEvictsUntilOneIsFree) {
    constexpr int32_t kItems = 4500;
    kvtest::MulWriter art(kItems);
    for (int32_t i = 0; i < kItems; ++i) art.add(i, filled(size_t(8 + i % 5), uint8_t(i)));
    art.write(cdFile("artidx.mul"), cdFile("art.mul"));
    open();
    for (int32_t i = 0; i < kItems; ++i) {
        int32_t length = 0;
        const uint8_t* p = item(i, &length);
        ASSERT_NE(p, nullptr) << i;
        ASSERT_EQ(Bytes(p, p + length), filled(size_t(8 + i % 5), uint8_t(i))) << i;
    }
    CacheFile c = cache();
    expectConsistent(c);
    EXPECT_EQ(c.spareHead(), -1);
    EXPECT_EQ(c.block(c.lruHead()).key, kItems - 1);
}

// Random reads of items of random sizes, some larger than a tenth of the cache: every read
// gives the item's bytes and the lists stay consistent.
TEST_F(Cache, RandomReadsKeepTheListsConsistent) {
    std::mt19937 rng(7);
    constexpr int32_t kItems = 300;
    std::vector<size_t> sizes(kItems);
    kvtest::MulWriter art(kItems);
    for (int32_t i = 0; i < kItems; ++i) {
        sizes[size_t(i)] = rng() % 8 == 0 ? 50000 + rng() % 120000 : 1 + rng() % 3000;
        art.add(i, filled(sizes[size_t(i)], uint8_t(i)));
    }
    art.write(cdFile("artidx.mul"), cdFile("art.mul"));
    kvtest::writeBytes(cdFile("map0.mul"), Bytes(196 * 64, 3));
    open();
    for (int step = 0; step < 3000; ++step) {
        if (step % 5 == 0) {
            ASSERT_NE(CDHDCache::GetRecord(0, int32_t(rng() % 64)), nullptr);
            continue;
        }
        const int32_t i = int32_t(rng() % kItems);
        int32_t length = 0;
        const uint8_t* p = item(i, &length);
        ASSERT_NE(p, nullptr) << "step " << step;
        ASSERT_EQ(size_t(length), sizes[size_t(i)]);
        ASSERT_EQ(p[0], filled(1, uint8_t(i))[0]);
        ASSERT_EQ(p[length - 1], filled(sizes[size_t(i)], uint8_t(i))[sizes[size_t(i)] - 1]);
        if (step % 500 == 499) expectConsistent(cache());
    }
}

// A restart keeps the mappings of unchanged files and the cache file for the next Init: what
// changed reads anew, what did not is the same mapping, and the cache starts empty again.
TEST_F(Cache, RestartKeepsWhatDidNotChangeAndReadsWhatDid) {
    kvtest::MulWriter gumps(2);
    gumps.add(1, filled(30, 3), 7);
    gumps.write(m_hd.file("gumpidx.mul"), m_hd.file("gumpart.mul"));
    kvtest::MulWriter art(2);
    art.add(0, filled(500, 1));
    art.write(cdFile("artidx.mul"), cdFile("art.mul"));
    open();
    int32_t length = 0;
    ASSERT_NE(item(0), nullptr);
    const uint8_t* gump = CDHDCache::GetCacheItem(11, 12, 1, &length, nullptr);
    ASSERT_NE(gump, nullptr);
    EXPECT_FALSE(cache().lru().empty());

    // The art changes size and bytes; the gump art on the hard disk stays.
    kvtest::MulWriter newArt(3);
    newArt.add(0, filled(900, 2));
    newArt.add(2, filled(40, 4));
    newArt.write(cdFile("artidx.mul"), cdFile("art.mul"));
    CDHDCache::restart();
    EXPECT_FALSE(CDHDCache::isInitialised());
    EXPECT_EQ(CDHDCache::ArtRecord(0, nullptr), nullptr);
    CDHDCache::Init();
    ASSERT_TRUE(CDHDCache::hasCache());
    CacheFile fresh = cache();
    EXPECT_EQ(fresh.lruHead(), -1);
    EXPECT_EQ(fresh.freeList(), (std::vector<int32_t>{0}));
    EXPECT_EQ(fresh.block(0).size, kDataArea);
    EXPECT_EQ(fresh.spareHead(), 1);
    for (int32_t r : {0, 2}) {
        const uint8_t* p = item(r, &length);
        ASSERT_NE(p, nullptr) << r;
        EXPECT_EQ(Bytes(p, p + length), r == 0 ? filled(900, 2) : filled(40, 4));
    }
    EXPECT_EQ(CDHDCache::GetCacheItem(11, 12, 1, &length, nullptr), gump);
    expectConsistent(cache());

    kvtest::closeDataFolder();
    EXPECT_FALSE(std::filesystem::exists(m_hd.file("cache0.kv")));
}

// The kept cache file serves only an Init that asks for a cache of its size; any other
// drops it, except a maximum install, which makes none and leaves it for a later Init.
TEST_F(Cache, AKeptCacheIsReusedOnlyAtItsSize) {
    struct Case {
        int32_t hdUsage, cacheSize;
        int64_t fileBytes; // -1: no cache file
        bool inUse;
    };
    for (const Case& k : {Case{0, 1, 1000000, true}, Case{0, 2, 2000000, true}, Case{0, 0, -1, false},
                          Case{MaxHD, 1, 1000000, false}}) {
        SCOPED_TRACE(k.cacheSize);
        HdUsage = 0;
        CacheSize = 1;
        open();
        ASSERT_NE(CDHDCache::GetRecord(0, 0), nullptr);
        CDHDCache::restart();
        HdUsage = k.hdUsage;
        CacheSize = k.cacheSize;
        if (k.hdUsage == MaxHD) kvtest::writeMissingDataFiles(m_hd.path());
        CDHDCache::Init();
        EXPECT_EQ(CDHDCache::hasCache(), k.inUse);
        std::error_code ec;
        EXPECT_EQ(int64_t(std::filesystem::file_size(m_hd.file("cache0.kv"), ec)), k.fileBytes);
        if (k.inUse) {
            EXPECT_EQ(cache().lruHead(), -1);
        }
        kvtest::closeDataFolder();
        EXPECT_FALSE(std::filesystem::exists(m_hd.file("cache0.kv")));
        for (const auto& e : CDHDCache::dataFiles) std::filesystem::remove(m_hd.file(e.name));
    }
}

// The start-up lock held by another process makes this copy the second. The child runs
// re-executed (a fresh process that holds no lock of its own) on this process's runtime
// folder, where this process holds the lock.
TEST_F(Cache, TheSecondRunningCopyUsesCache1) {
    const bool child = std::getenv("KV_TEST_FIRST_COPY_RUNTIME") != nullptr;
    if (!child) {
        ASSERT_TRUE(plat::acquireNamedLock("KVReport::startup"));
        ::setenv("KV_TEST_FIRST_COPY_RUNTIME", std::getenv("XDG_RUNTIME_DIR"), 1);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("XDG_RUNTIME_DIR", std::getenv("KV_TEST_FIRST_COPY_RUNTIME"), 1);
            KVReport::start();
            kvtest::openDataFolder(m_hd.path(), m_cd.path());
            const bool named = KVReport::getInstanceCount() == 1 &&
                               std::string(CDHDCache::getCacheFileName()).ends_with("cache1.kv") &&
                               std::filesystem::exists(m_hd.file("cache1.kv"));
            kvtest::closeDataFolder();
            const bool removed = !std::filesystem::exists(m_hd.file("cache1.kv"));
            std::error_code ec;
            std::filesystem::remove_all(m_hd.path(), ec);
            std::filesystem::remove_all(m_cd.path(), ec);
            std::_Exit(named && removed ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, "fast");
    if (!child) ::unsetenv("KV_TEST_FIRST_COPY_RUNTIME");
}

} // namespace
