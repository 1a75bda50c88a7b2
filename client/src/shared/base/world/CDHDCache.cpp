/*
 * Gives out records of the game's data files as pointers, either straight into a mapped file or
 * into a block of a cache file that holds data read from the CD. Init maps the files and makes the
 * cache; GetRecord and GetCacheItem look for a patch first, then choose between the two ways. The
 * cache file holds a header with three list heads, an array of block headers and a data area. Each
 * block is on one list at a time: recently used, free (ordered by address) or spare (a header
 * without a range). Lookup nodes in memory find a used block by file and key. A pointer into the
 * cache holds only until its block is evicted, and ContentGeneration changes when that may have
 * happened.
 */
#include "world/CDHDCache.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/ByteReader.h"
#include "core/CMMF.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "world/CVersionManager.h"
#include "world/WorldHooks.h"

namespace CDHDCache {

// Each row gives the file number, the records cached together, the record size and the name. Size
// -1 marks a data file without fixed records. The file number must equal the row's position, and
// each index file must stand directly before its data file, because reportBadItem takes the name
// from the next row.
const DataFileEntry dataFiles[NUM_FILES] = {
    {0, 1, 196, "map0.mul"},        {1, 4096, 12, "staidx0.mul"}, {2, 1, -1, "statics0.mul"},
    {3, 4096, 12, "artidx.mul"},    {4, 1, -1, "art.mul"},        {5, 4096, 12, "anim.idx"},
    {6, 1, -1, "anim.mul"},         {7, 4096, 12, "soundidx.mul"}, {8, 1, -1, "sound.mul"},
    {9, 4096, 12, "texidx.mul"},    {10, 1, -1, "texmaps.mul"},   {11, 4096, 12, "gumpidx.mul"},
    {12, 1, -1, "gumpart.mul"},     {13, 4096, 12, "multi.idx"},  {14, 1, -1, "multi.mul"},
    {15, 256, 12, "skills.idx"},    {16, 1, -1, "skills.mul"},
};

namespace {

// Must stay 4096, since bucket() picks the slot with the mask 0xFFF.
constexpr int32_t BUCKETS_PER_FILE = 4096;
// Art records are handed out from Init until shutdown.
bool g_artRecordsReady = false;

// Cache header fields, then block header fields, in file order.
enum CacheHeader : int32_t { H_LRU_HEAD, H_LRU_TAIL, H_FREE_HEAD, H_FREE_TAIL, H_SPARE_HEAD, H_SPARE_TAIL };
// Each value is the field's place in a block header, counted in 4-byte steps. Changing the order
// changes the layout of the cache file.
enum CacheBlock : int32_t { B_SIZE, B_FILE, B_OFFSET, B_NEXT, B_PREV, B_KEY };

// A lookup node: one for each block on the recently-used list.
struct CacheNode {
    // A node that is not in use has file, key and block -1, and its `next` then links the pool of
    // free nodes.
    int32_t file;
    int32_t key;
    int32_t block;
    int32_t next;
    int32_t prev;
};

std::unique_ptr<CMMF> g_files[NUM_FILES];
// True for files mapped from the install folder. These are read in place even when a cache exists.
bool g_onHardDisk[NUM_FILES];
std::string g_cacheName;
bool g_initialised = false;

std::unique_ptr<CMMF_Wr> g_cache;
uint8_t* g_cv = nullptr; // the cache file's view, null without a cache
int32_t g_cacheBytes = 0;
int32_t g_numBlockHeaders = 0;
// The bytes left after the header and all block headers. No item larger than this can be cached.
int32_t g_dataAreaBytes = 0;

// What restart keeps for the next Init.
std::unique_ptr<CMMF> g_keptFiles[NUM_FILES];
// Still mapped while kept, so the next Init can use it again without writing the file anew. The
// name and size beside it decide whether it fits.
std::unique_ptr<CMMF_Wr> g_keptCache;
std::string g_keptCacheName;
int32_t g_keptCacheBytes = 0;

std::vector<CacheNode> g_nodes;
int32_t g_freeNode = -1;
// One chain head per file and low 12 key bits, -1 for an empty chain. It is never resized, so it
// can be cleared before any cache exists.
std::vector<int32_t> g_buckets(size_t(NUM_FILES) * BUCKETS_PER_FILE, -1);

int32_t g_itemErrors = 0;
// Index files found without a view, each reported once until shutdown.
bool g_unmappedReported[NUM_FILES];

// --- cache file fields ---

int32_t hdr(CacheHeader f) { return int32_t(bytes::get32le(g_cv + 4 * f)); }
void setHdr(CacheHeader f, int32_t v) { bytes::put32le(g_cv + 4 * f, uint32_t(v)); }
uint8_t* blockHeader(int32_t b) { return g_cv + CACHE_HEADER_BYTES + size_t(b) * BLOCK_HEADER_BYTES; }
int32_t bget(int32_t b, CacheBlock f) { return int32_t(bytes::get32le(blockHeader(b) + 4 * f)); }
void bset(int32_t b, CacheBlock f, int32_t v) { bytes::put32le(blockHeader(b) + 4 * f, uint32_t(v)); }

// Null when the range in the block header does not lie inside the mapped file, so callers test the
// result.
uint8_t* blockData(int32_t b) { return g_cache->at(bget(b, B_OFFSET), bget(b, B_SIZE)); }

// --- the three lists ---

void listUnlink(int32_t b, CacheHeader head, CacheHeader tail) {
    // Both neighbours are read before anything is written. A missing neighbour means the block was
    // at that end, so the list's head or tail is moved instead. The block's own links end as -1.
    const int32_t p = bget(b, B_PREV), n = bget(b, B_NEXT);
    if (p != -1) bset(p, B_NEXT, n);
    else setHdr(head, n);
    if (n != -1) bset(n, B_PREV, p);
    else setHdr(tail, p);
    bset(b, B_NEXT, -1);
    bset(b, B_PREV, -1);
}

// The block must be on no list, because its old links are overwritten without being followed.
void listPushFront(int32_t b, CacheHeader head, CacheHeader tail) {
    const int32_t h = hdr(head);
    bset(b, B_PREV, -1);
    bset(b, B_NEXT, h);
    if (h != -1) bset(h, B_PREV, b);
    else setHdr(tail, b);
    setHdr(head, b);
}

void lruUnlink(int32_t b) { listUnlink(b, H_LRU_HEAD, H_LRU_TAIL); }
void lruPushFront(int32_t b) { listPushFront(b, H_LRU_HEAD, H_LRU_TAIL); }
void freeUnlink(int32_t b) { listUnlink(b, H_FREE_HEAD, H_FREE_TAIL); }

// Wipes the range and the owner, so a caller must read the size or offset it still needs first.
void sparePush(int32_t b) {
    bset(b, B_SIZE, 0);
    bset(b, B_FILE, -1);
    bset(b, B_OFFSET, 0);
    bset(b, B_KEY, -1);
    listPushFront(b, H_SPARE_HEAD, H_SPARE_TAIL);
}

// Returns -1 when every header already describes a used or free range.
int32_t sparePop() {
    const int32_t b = hdr(H_SPARE_HEAD);
    if (b != -1) listUnlink(b, H_SPARE_HEAD, H_SPARE_TAIL);
    return b;
}

// Links a free block between two neighbours of the address-ordered free list.
void freeInsertBetween(int32_t b, int32_t lower, int32_t upper) {
    bset(b, B_PREV, lower);
    bset(b, B_NEXT, upper);
    if (lower != -1) bset(lower, B_NEXT, b);
    else setHdr(H_FREE_HEAD, b);
    if (upper != -1) bset(upper, B_PREV, b);
    else setHdr(H_FREE_TAIL, b);
}

// --- lookup nodes ---

int32_t& bucket(int32_t file, int32_t key) { return g_buckets[size_t(file) * BUCKETS_PER_FILE + size_t(key & 0xFFF)]; }

// Different keys share a chain: index files use keys that are multiples of their block's record
// count, so with 4096 records each key has its low 12 bits zero and lands in the file's first
// bucket. The full key must therefore be compared.
int32_t findNode(int32_t file, int32_t key) {
    for (int32_t n = bucket(file, key); n != -1; n = g_nodes[size_t(n)].next)
        if (g_nodes[size_t(n)].key == key && g_nodes[size_t(n)].file == file) return n;
    return -1;
}

// The caller has already found that no node exists for this file and key; nothing here checks for
// a duplicate. The node goes to the front of its chain.
void addNode(int32_t file, int32_t key, int32_t block) {
    const int32_t n = g_freeNode;
    if (n == -1) KVReport::fatal("CDHDCache: the lookup node pool is exhausted.\n"); // one node per block: never
    g_freeNode = g_nodes[size_t(n)].next;
    int32_t& head = bucket(file, key);
    g_nodes[size_t(n)] = CacheNode{file, key, block, head, -1};
    if (head != -1) g_nodes[size_t(head)].prev = n;
    head = n;
}

// The chain is mended from the node's own fields, so it is joined before the node is overwritten
// and returned to the pool.
void removeNode(int32_t n) {
    CacheNode& node = g_nodes[size_t(n)];
    if (node.prev != -1) g_nodes[size_t(node.prev)].next = node.next;
    else bucket(node.file, node.key) = node.next;
    if (node.next != -1) g_nodes[size_t(node.next)].prev = node.prev;
    node = CacheNode{-1, -1, -1, g_freeNode, -1};
    g_freeNode = n;
}

// Takes the least recently used block off the recently-used list and frees its range.
int32_t evictTail() {
    // The caller makes sure that the recently-used list is not empty. The result may be another
    // block than the evicted one, because FreeBlock joins neighbouring free ranges.
    const int32_t b = hdr(H_LRU_TAIL);
    const int32_t file = bget(b, B_FILE), key = bget(b, B_KEY);
    // Searched by block number. A block whose filling failed has no node, and then the loop ends
    // without removing one.
    for (int32_t n = bucket(file, key); n != -1; n = g_nodes[size_t(n)].next)
        if (g_nodes[size_t(n)].block == b) {
            removeNode(n);
            break;
        }
    lruUnlink(b);
    return FreeBlock(b);
}

// Reached when no free range is large enough and nothing is left to evict. It shows the message
// and ends the program, so its callers need no failure path.
[[noreturn]] void cachingError() {
    plat::messageBox("Cache is entirely filled with versioned data.  Please increase your cache size, or buy an updated "
                     "cd.",
                     "Caching Error", plat::MB_OK_ERROR);
    plat::exitProcess(1);
}

// --- paths and files ---

// The full path of a data file in the hard-disk install folder.
std::string hardDiskPath(const char* name) { return FileManager::hdFilePath(name); }

// The full path on the CD, or empty when no CD path is known.
std::string cdPath(const char* name) {
    const char* cd = FileManager::getCDPath();
    return cd && *cd ? FileManager::cdFilePath(name) : std::string();
}

// Reading in place applies to files on the hard disk, and to every file when there is no cache.
// Only files from the CD ever use cache blocks.
bool direct(int32_t file) { return g_onHardDisk[file] || !g_cv; }

// Items read in place from a data file mapped whole, kept for the next lookup of the same
// item: the draw pass asks for the same art and animation records for every dirty rectangle
// an object touches. Their bytes stay where they are while the files stay mapped; closing or
// mapping the files, or dropping the patches, forgets them all. (A patch is looked for before
// these, so one added later still comes first.)
struct FoundItem {
    int32_t indexFile = -1, dataFile = -1, record = -1;
    // 0 marks a slot that was never filled; the current generation starts at 1 and skips 0.
    uint32_t generation = 0;
    const uint8_t* data = nullptr;
    int32_t length = 0, extra = 0;
};
constexpr size_t FOUND_ITEMS = 4096;
FoundItem g_found[FOUND_ITEMS];
uint32_t g_foundGeneration = 1;
// Rises when cache space is taken or the found items are forgotten, which are the moments when a
// pointer handed out earlier may show other bytes or none.
uint32_t g_contentGeneration = 0;
void contentChanged() { ++g_contentGeneration; }
FoundItem& foundSlot(int32_t indexFile, int32_t record) {
    // One slot per hash value, with a newer item replacing the older. Record 200 of index file 3
    // gives 6203, which falls in slot 2107.
    return g_found[(uint32_t(record) * 31u + uint32_t(indexFile)) % FOUND_ITEMS];
}

void closeFiles() {
    // The found items point into the mappings closed below, so they are forgotten first.
    ForgetFoundItems();
    for (auto& f : g_files) f.reset();
    for (bool& hd : g_onHardDisk) hd = false;
}

void dropKeptCache() {
    if (!g_keptCache) return;
    // The mapping is closed before its file is removed, and the name is cleared only after the
    // removal has used it.
    g_keptCache.reset();
    plat::removeFile(g_keptCacheName.c_str());
    g_keptCacheName.clear();
    g_keptCacheBytes = 0;
}

void dropKept() {
    for (auto& f : g_keptFiles) f.reset();
    dropKeptCache();
}

// A data file's mapping: the one restart kept when it still maps this path unchanged, else
// a new one.
std::unique_ptr<CMMF> mapDataFile(int32_t file, const std::string& path) {
    // Moving it out empties the slot whether or not the mapping is used again, so nothing stale
    // stays behind. An unsuitable one is closed before the new one opens.
    std::unique_ptr<CMMF> kept = std::move(g_keptFiles[file]);
    if (kept && path == kept->name() && kept->isUnchanged()) return kept;
    kept.reset();
    auto f = std::make_unique<CMMF>(path.c_str());
    f->Open();
    return f;
}

// g_cv points into g_cache's view and must not outlive it, so the two are cleared together along
// with the sizes taken from that cache.
void dropCache() {
    g_cache.reset();
    g_cv = nullptr;
    g_cacheBytes = g_numBlockHeaders = g_dataAreaBytes = 0;
    g_nodes.clear();
    g_nodes.shrink_to_fit();
    g_freeNode = -1;
}

void clearLookup() { std::fill(g_buckets.begin(), g_buckets.end(), -1); }

void rebuildLookup() {
    clearLookup();
    g_freeNode = -1;
    // Runs downwards so that the chain of free nodes starts at node 0.
    for (int32_t n = int32_t(g_nodes.size()) - 1; n >= 0; --n) {
        g_nodes[size_t(n)] = CacheNode{-1, -1, -1, g_freeNode, -1};
        g_freeNode = n;
    }
    for (int32_t b = hdr(H_LRU_HEAD); b != -1; b = bget(b, B_NEXT)) addNode(bget(b, B_FILE), bget(b, B_KEY), b);
}

// Creates the cache file of `total` bytes and maps it; false (no cache) when that fails.
bool createCache(int64_t total) {
    // A kept cache that reaches this point did not fit by name or size. It is dropped first
    // because it may map the very file that is about to be written.
    dropKeptCache();
    KVReport::message("CDHDCache::Init(): creating cache...\n");
    FILE* f = plat::openFile(g_cacheName.c_str(), "wb");
    bool written = f != nullptr;
    if (f) {
        static const uint8_t zeros[65536] = {};
        // The file is filled with real zeros in pieces of up to 64 KB, so a full disk shows here
        // and not later through the mapping: 100000 bytes take one piece of 65536 and one of
        // 34464.
        for (int64_t left = total; left > 0 && written;) {
            const size_t n = size_t(left < int64_t(sizeof zeros) ? left : int64_t(sizeof zeros));
            written = std::fwrite(zeros, 1, n, f) == n;
            left -= int64_t(n);
        }
        // Closing writes out what is still buffered and can fail as well, so its result counts
        // too.
        written = std::fclose(f) == 0 && written;
    }
    if (!written) {
        KVReport::error("CDHDCache::Init(): cannot create the cache file '%s'; the data files are read in place.\n",
                        g_cacheName.c_str());
        plat::removeFile(g_cacheName.c_str());
        dropCache();
        return false;
    }
    KVReport::message("CDHDCache::Init(): opening cache...\n");
    g_cache = std::make_unique<CMMF_Wr>(g_cacheName.c_str(), int32_t(total));
    g_cv = g_cache->Open();
    if (!g_cv) {
        KVReport::error("CDHDCache::Init(): cannot map the cache file '%s'; the data files are read in place.\n",
                        g_cacheName.c_str());
        dropCache();
        plat::removeFile(g_cacheName.c_str());
        return false;
    }
    return true;
}

// Writes the empty state into the mapped cache: the whole data area one free block, every
// other header spare.
void writeEmptyCache(int32_t headers, int32_t total) {
    g_cacheBytes = total;
    g_numBlockHeaders = headers;
    // Computed in 64 bits and narrowed afterwards, which keeps the steps in between from
    // overflowing.
    g_dataAreaBytes = int32_t(int64_t(total) - int64_t(headers) * BLOCK_HEADER_BYTES - CACHE_HEADER_BYTES);
    KVReport::message("CDHDCache::Init(): re-interpreting cache memory...\n");
    KVReport::message("CDHDCache::Init(): copying data into cache memory...\n");
    setHdr(H_LRU_HEAD, -1);
    setHdr(H_LRU_TAIL, -1);
    setHdr(H_FREE_HEAD, 0);
    setHdr(H_FREE_TAIL, 0);
    // Block 0 is the free block, so the spares start at 1. With 4 headers the spare list runs 1,
    // 2, 3; with a single header it is empty.
    setHdr(H_SPARE_HEAD, headers > 1 ? 1 : -1);
    setHdr(H_SPARE_TAIL, headers > 1 ? headers - 1 : -1);
    const int32_t dataStart = CACHE_HEADER_BYTES + headers * BLOCK_HEADER_BYTES;
    bset(0, B_SIZE, g_dataAreaBytes);
    bset(0, B_FILE, -1);
    bset(0, B_OFFSET, dataStart);
    bset(0, B_NEXT, -1);
    bset(0, B_PREV, -1);
    bset(0, B_KEY, -1);
    for (int32_t b = 1; b < headers; ++b) {
        bset(b, B_SIZE, 0);
        bset(b, B_FILE, -1);
        bset(b, B_OFFSET, 0);
        bset(b, B_NEXT, b + 1 < headers ? b + 1 : -1);
        bset(b, B_PREV, b > 1 ? b - 1 : -1);
        bset(b, B_KEY, -1);
    }
    KVReport::message("12. numBlockHeaders=%d\n", headers);
    KVReport::message("CDHDCache::Init(): building cache lookup table...\n");
    // The recently-used list was just emptied, so this leaves every bucket empty and every node in
    // the pool.
    rebuildLookup();
}

// Creates the cache file (or takes the one restart kept), maps it and writes its empty
// state. Leaves no cache (reads then go straight to the mapped files) when CacheSize is
// below 1 or the file cannot be made.
void makeCache() {
    int32_t units = CacheSize;
    if (units < 1) {
        KVReport::warning("CDHDCache::Init(): CacheSize is %d, so no cache is made; the data files are read in place.\n",
                          units);
        dropKeptCache();
        return;
    }
    if (units > MAX_CACHE_UNITS) {
        KVReport::warning("CDHDCache::Init(): CacheSize %d is larger than a cache can be; using %d.\n", units,
                          MAX_CACHE_UNITS);
        units = MAX_CACHE_UNITS;
    }
    const int64_t total = int64_t(units) * CACHE_UNIT_BYTES;
    const int32_t headers = units * BLOCK_HEADERS_PER_UNIT;
    // One node per block header, so the pool cannot run out while each used block has at most one
    // node. If the cache file cannot be made, createCache empties this again through dropCache.
    g_nodes.assign(size_t(headers), CacheNode{-1, -1, -1, -1, -1});
    KVReport::message("CDHDCache::Init(): making a cache of size %d bytes.\n", int32_t(total));
    if (g_keptCache && g_keptCacheName == g_cacheName && g_keptCacheBytes == int32_t(total)) {
        // Kept by restart: what its data area holds is never read before it is written.
        g_cache = std::move(g_keptCache);
        g_keptCacheName.clear();
        g_keptCacheBytes = 0;
        g_cv = g_cache->view();
    } else if (!createCache(total)) {
        return;
    }
    writeEmptyCache(headers, int32_t(total));
}

// The name of the data file comes from the row after the index file, so this fits only pairs that
// are neighbours in the table.
void reportBadItem(int32_t indexFile, int32_t record, int32_t offset, int32_t length, int32_t fileSize) {
    // A damaged index is asked for again and again while it is on screen: report the first few.
    if (++g_itemErrors > 32) return;
    KVReport::error("CDHDCache::GetCacheItem: record %d of '%s' (offset %d, length %d) does not lie inside '%s' "
                    "(%d bytes).\n",
                    record, dataFiles[indexFile].name, offset, length, dataFiles[indexFile + 1].name, fileSize);
}

// An index file without a view (an empty file, or the files not open yet) is asked for at
// every record a caller wants: it is reported the first time only.
void reportUnmappedIndex(int32_t indexFile) {
    if (g_unmappedReported[indexFile]) return;
    g_unmappedReported[indexFile] = true;
    KVReport::warning("CDHDCache::GetCacheItem(1): code would have crashed. returning 0 instead.\n");
    KVReport::warning("CDHDCache::GetCacheItem: '%s' is not mapped%s; its records are absent (reported once).\n",
                      dataFiles[indexFile].name, g_initialised ? "" : " (the data files are not open yet)");
}

void resetReports() {
    g_itemErrors = 0;
    for (bool& told : g_unmappedReported) told = false;
}

// Each of two running instances gets its own file, so neither writes into the other's cache:
// instance 0 uses cache0.kv, instance 1 uses cache1.kv, and a further one is fatal.
void nameCacheFile() {
    const int instance = KVReport::getInstanceCount();
    const char* name = nullptr;
    if (instance == 0) name = "cache0.kv";
    else if (instance == 1) name = "cache1.kv";
    else KVReport::fatal("CDHDCache::startup: currently no support for running >2 god clients.\n");
    g_cacheName = std::string(FileManager::getHDPath()) + name;
}
} // namespace

// Brings the module to its empty state and settles the cache file name. Init calls it when no name
// has been set yet.
void startup() {
    KVReport::message("CDHDCache::startup(): begin.\n");
    clearLookup();
    closeFiles();
    dropKept();
    if (UseVerData) FreeVersionPatches();
    nameCacheFile();
}

void ForgetFoundItems() {
    // Raising the number makes every stored item stale at once without touching the table. On
    // wrapping to 0 it steps on to 1, because 0 would match slots that were never filled.
    if (++g_foundGeneration == 0) ++g_foundGeneration;
    contentChanged();
}

uint32_t ContentGeneration() { return g_contentGeneration; }

void Init() {
    if (g_initialised) return;
    g_initialised = true;
    KVReport::message("CDHDCache::Init(): begin.\n");
    if (g_cacheName.empty()) startup();
    // In this mode no cache is made and every file must be in the install folder. All are opened
    // once before any is mapped, so a missing file is reported before mapping begins.
    if (HdUsage == MaxHD) {
        KVReport::message("CDHDCache::Init(): CApp::hdConfig == MaxHD.\n");
        for (const DataFileEntry& e : dataFiles) {
            const std::string path = hardDiskPath(e.name);
            FILE* f = plat::openFile(path.c_str(), "rb");
            if (!f) {
                KVReport::error("CDHDCache::Init(): cannot open file '%s'.\n", path.c_str());
                FileManager::fatalNotFound("Failed to open '%s' from HD using a maximum install. Either this file is not readable, "
                                "your system needs to be rebooted, or the file does not exist and you either need to "
                                "reinstall or switch to a non-maximum install.\n",
                                e.name);
            }
            std::fclose(f);
        }
        for (const DataFileEntry& e : dataFiles) {
            g_files[e.file] = mapDataFile(e.file, hardDiskPath(e.name));
            g_onHardDisk[e.file] = true;
        }
    } else {
        makeCache();
        for (const DataFileEntry& e : dataFiles) {
            std::string path = hardDiskPath(e.name);
            KVReport::message("CDHDCache::Init(): trying to open '%s', with mode 'rb'\n", path.c_str());
            // The install folder is preferred and the CD is tried only when the file is missing
            // there. A folder of the same name does not count as the file.
            bool onHardDisk = plat::fileExists(path.c_str()) && !plat::isFolder(path.c_str());
            if (!onHardDisk) {
                path = cdPath(e.name);
                if (path.empty() || !plat::fileExists(path.c_str()) || plat::isFolder(path.c_str())) {
                    closeFiles();
                    dropKept();
                    FileManager::fatalNotFound("CDHDCache::Init(): cannot open file '%s' from either HD or CD. Please insert the "
                                    "Kelvran Online CD and try again. If the problems persist, try a re-installation "
                                    "of the game. For further information, write to support@tollworks.example.",
                                    e.name);
                }
            }
            g_files[e.file] = mapDataFile(e.file, path);
            // Decides through direct() whether the file is read in place or through the cache.
            g_onHardDisk[e.file] = onHardDisk;
        }
    }
    g_artRecordsReady = true;
}

void shutdown() {
    KVReport::message("CDHDCache::shutdown: shutting down...\n");
    g_artRecordsReady = false;
    // The order matters: the view is flushed while it exists, then dropCache closes it, and only
    // then is the file removed.
    if (g_cache) g_cache->Flush();
    dropCache();
    clearLookup();
    closeFiles();
    dropKept();
    FreeVersionPatches();
    if (!g_cacheName.empty() && plat::fileExists(g_cacheName.c_str())) {
        KVReport::message("CDHDCache::shutdown: removing cache file '%s'\n", g_cacheName.c_str());
        plat::removeFile(g_cacheName.c_str());
    }
    g_initialised = false;
    resetReports();
    KVReport::message("CDHDCache::shutdown: shut down\n");
}

// Closes the module like shutdown, but hands the cache mapping and the file mappings to the next
// Init. That Init takes each of them only if it still fits, so a changed path or cache size is
// handled there.
void restart() {
    KVReport::message("CDHDCache::restart: begin.\n");
    g_artRecordsReady = false;
    if (g_cache) {
        dropKeptCache();
        g_keptCacheName = g_cacheName;
        // Taken before dropCache sets the size to 0.
        g_keptCacheBytes = g_cacheBytes;
        g_keptCache = std::move(g_cache);
    }
    dropCache();
    clearLookup();
    // The mappings are moved out before closeFiles, which would otherwise close them.
    for (int32_t f = 0; f < NUM_FILES; ++f)
        if (g_files[f]) g_keptFiles[f] = std::move(g_files[f]);
    closeFiles();
    FreeVersionPatches();
    g_initialised = false;
    resetReports();
    nameCacheFile();
}

bool isInitialised() { return g_initialised; }
bool hasCache() { return g_cv != nullptr; }
bool isOnHardDisk(int32_t file) { return file >= 0 && file < NUM_FILES && g_onHardDisk[file]; }
const char* getCacheFileName() { return g_cacheName.c_str(); }

// Returns a fixed-size record, or null when it is patched away, out of range or its file is not
// mapped. A cached result stays valid only until a later call evicts its block, so callers copy
// what they need.
const uint8_t* GetRecord(int32_t file, int32_t record) {
    if (file < 0 || file >= NUM_FILES) return nullptr;
    const DataFileEntry& e = dataFiles[file];
    if (e.recordSize <= 0) return nullptr; // a data file has no fixed records
    if (UseVerData) {
        // A patch of length 0 says that the record does not exist, so the file is not asked.
        if (const RecordPatch* p = FindRecordPatch(file, record)) return p->length == 0 ? nullptr : p->data;
    }
    const CMMF* f = g_files[file].get();
    if (record < 0 || !f || !f->isOpen()) return nullptr;
    const int64_t offset = int64_t(record) * e.recordSize;
    if (!f->contains(offset, e.recordSize)) return nullptr;
    if (direct(file)) return f->view() + offset;
    // Records are cached in runs named by their first record. With 4096 records of 12 bytes,
    // record 5000 has key 4096 and starts 904 * 12 = 10848 bytes into the block.
    const int32_t key = e.recordsPerBlock >= 2 ? record - record % e.recordsPerBlock : record;
    const int32_t n = findNode(file, key);
    if (n == -1) return CacheIn(file, record);
    const int32_t b = g_nodes[size_t(n)].block;
    TouchBlock(b);
    uint8_t* data = blockData(b);
    return data ? data + size_t(record - key) * size_t(e.recordSize) : nullptr;
}

// Looks the art up through artidx.mul and art.mul. Before Init has finished, and after restart or
// shutdown, it returns null with length 0 instead of asking for files that are not open.
const uint8_t* ArtRecord(int32_t artId, size_t* length) {
    int32_t len = 0, extra = 0;
    const uint8_t* p = g_artRecordsReady ? GetCacheItem(3, 4, artId, &len, &extra) : nullptr;
    if (length) *length = p ? size_t(len) : 0;
    return p;
}

// Finds a variable-sized item in steps: patch, remembered item, index record, then the data in
// place or through the cache. Length and extra start at 0 and either pointer may be null. The
// length stays 0 whenever the result is null, but extra may already hold the index record's value.
const uint8_t* GetCacheItem(int32_t indexFile, int32_t dataFile, int32_t record, int32_t* length, int32_t* extra) {
    int32_t dummyLength = 0, dummyExtra = 0;
    if (!length) length = &dummyLength;
    if (!extra) extra = &dummyExtra;
    *length = 0;
    *extra = 0;
    if (shutdownSequenceStarted) {
        KVReport::error("CDHDCache::GetCacheItem: 'shutdownSequenceStarted'. program would probably crash if we did "
                        "not set '*size = 0' and 'return NULL'!");
        return nullptr;
    }
    // Accepts only an index file of 12-byte records together with a data file that has no fixed
    // record size.
    if (indexFile < 0 || indexFile >= NUM_FILES || dataFile < 0 || dataFile >= NUM_FILES ||
        dataFiles[indexFile].recordSize != INDEX_RECORD_BYTES || dataFiles[dataFile].recordSize != -1)
        return nullptr;
    if (UseVerData) {
        if (const RecordPatch* p = FindRecordPatch(dataFile, record)) {
            if (p->length == 0) return nullptr;
            *length = p->length;
            *extra = p->extra;
            return p->data;
        }
    }
    FoundItem& found = foundSlot(indexFile, record);
    // All three numbers are compared because different items share a slot, and the generation
    // because the files may have been closed since.
    if (found.generation == g_foundGeneration && found.record == record && found.indexFile == indexFile &&
        found.dataFile == dataFile) {
        *length = found.length;
        *extra = found.extra;
        return found.data;
    }
    // The index record is copied out before anything else is read: making cache space for
    // the item may evict the block that holds it.
    int32_t offset = 0, itemLength = 0, itemExtra = 0;
    {
        const uint8_t* idx = nullptr;
        // The short way reads the index record straight from the mapping. A patched index record,
        // or either file coming from the CD, goes through GetRecord, which handles both.
        if (direct(indexFile) && direct(dataFile) && !FindRecordPatch(indexFile, record)) {
            const CMMF* f = g_files[indexFile].get();
            if (!f || !f->isOpen()) {
                reportUnmappedIndex(indexFile);
                return nullptr;
            }
            if (record < 0) return nullptr;
            idx = f->at(int64_t(record) * INDEX_RECORD_BYTES, INDEX_RECORD_BYTES);
            if (!idx) return nullptr;
        } else {
            idx = GetRecord(indexFile, record);
            if (!idx) {
                KVReport::warning("CDHDCache::GetCacheItem(2): code would have crashed. returning 0 instead.\n");
                return nullptr;
            }
        }
        ByteReader r(idx, INDEX_RECORD_BYTES);
        offset = r.s32le();
        itemLength = r.s32le();
        itemExtra = r.s32le();
    }
    *extra = itemExtra;
    // A negative offset in the index means that there is no such item, so it is not reported.
    if (offset < 0) return nullptr;
    const CMMF* data = g_files[dataFile].get();
    if (!data || !data->isOpen()) return nullptr;
    if (itemLength <= 0 || !data->contains(offset, itemLength)) {
        // Length 0 is an ordinary empty entry and stays silent; a negative length or a range
        // outside the data file is reported.
        if (itemLength != 0) reportBadItem(indexFile, record, offset, itemLength, data->size());
        return nullptr;
    }
    // An item larger than the whole data area can never be cached: read it in place.
    if (direct(dataFile) || itemLength > g_dataAreaBytes) {
        *length = itemLength;
        // Only items read in place are remembered. A cached item is not, because its block may
        // later be evicted and reused.
        found = FoundItem{indexFile, dataFile, record, g_foundGeneration, data->view() + offset, itemLength, itemExtra};
        return found.data;
    }
    const int32_t n = findNode(dataFile, record);
    int32_t b;
    if (n != -1) {
        b = g_nodes[size_t(n)].block;
        TouchBlock(b);
    } else {
        b = GetCacheSpace(dataFile, record, itemLength);
        // Making space may have evicted blocks whose bytes are about to be overwritten, so older
        // pointers into the cache can no longer be relied on.
        contentChanged();
        uint8_t* dst = blockData(b);
        // The node is added only after a complete read, so a block whose read came up short is
        // found by no lookup and leaves in time through eviction.
        if (!dst || data->Read(offset, itemLength, dst) != itemLength) return nullptr;
        addNode(dataFile, record, b);
    }
    uint8_t* p = blockData(b);
    if (!p || bget(b, B_SIZE) < itemLength) return nullptr;
    *length = itemLength;
    return p;
}

// Loads the whole run that contains the record and returns the record's place in it. The caller
// has already found that the run is not cached; a second copy would get a second node.
const uint8_t* CacheIn(int32_t file, int32_t record) {
    if (!g_cv) {
        KVReport::warning("CDHDCache::CacheIn: code would have crashed. returning 0 instead.\n");
        return nullptr;
    }
    if (file < 0 || file >= NUM_FILES || dataFiles[file].recordSize <= 0 || record < 0) return nullptr;
    const DataFileEntry& e = dataFiles[file];
    const CMMF* f = g_files[file].get();
    if (!f || !f->contains(int64_t(record) * e.recordSize, e.recordSize)) return nullptr;
    const int32_t n = e.recordsPerBlock, r = e.recordSize;
    const int32_t key = n >= 2 ? record - record % n : record;
    const int32_t size = n * r;
    const int32_t b = GetCacheSpace(file, key, size);
    contentChanged();
    uint8_t* dst = blockData(b);
    if (!dst) return nullptr;
    // The last run of an index file is usually partial: copy what the file holds, zero the rest.
    const int64_t start = int64_t(key) * r;
    // For an index file of 60000 bytes and key 4096 the run starts at 49152, so 10848 bytes are
    // copied and the other 38304 are zeroed. GetRecord refuses records past the file's end, so the
    // zeros are not handed out as records.
    const int64_t avail = int64_t(f->size()) - start;
    const int32_t copy = int32_t(avail < size ? avail : size);
    f->Read(int32_t(start), copy, dst);
    if (copy < size) std::memset(dst + copy, 0, size_t(size - copy));
    addNode(file, key, b);
    return dst + size_t(record - key) * size_t(r);
}

// Takes the first free range that is large enough, evicting the least recently used blocks until
// there is one. The returned block is already at the front of the recently-used list with its file
// and key set; the caller fills in the bytes and adds the lookup node.
int32_t GetCacheSpace(int32_t file, int32_t key, int32_t size) {
    if (!g_cv) {
        KVReport::warning("CDHDCache::GetCacheSpace: code would have crashed. returning 0 instead.\n");
        return 0;
    }
    for (;;) {
        int32_t candidate = -1;
        for (int32_t b = hdr(H_FREE_HEAD); b != -1; b = bget(b, B_NEXT))
            if (bget(b, B_SIZE) >= size) {
                candidate = b;
                break;
            }
        while (candidate == -1) {
            if (hdr(H_LRU_TAIL) == -1) cachingError();
            const int32_t freed = evictTail();
            // Only the range just freed needs testing, joined neighbours included, since every
            // other free range was already found too small.
            if (bget(freed, B_SIZE) >= size) candidate = freed;
        }
        int32_t used;
        if (bget(candidate, B_SIZE) == size) {
            freeUnlink(candidate);
            used = candidate;
        } else {
            // Splitting a range needs a header for the new part. An exact fit above needs none,
            // because it uses the free block's own header.
            if (hdr(H_SPARE_HEAD) == -1) {
                // Every header holds data or free space: evict until a join frees one, then
                // look for a fitting free block again.
                if (hdr(H_LRU_TAIL) == -1) cachingError();
                evictTail();
                continue;
            }
            used = sparePop();
            const int32_t candidateSize = bget(candidate, B_SIZE);
            bset(used, B_SIZE, size);
            // The space is cut from the upper end, so the free block keeps its offset and its
            // place in the address order: 300 bytes out of 1000 at offset 5000 start at 5700, and
            // 700 stay free at 5000.
            bset(used, B_OFFSET, bget(candidate, B_OFFSET) + candidateSize - size);
            bset(candidate, B_SIZE, candidateSize - size);
        }
        lruPushFront(used);
        bset(used, B_FILE, file);
        bset(used, B_KEY, key);
        return used;
    }
}

// Returns a range to the free list and joins it with free neighbours that touch it. The block must
// already be off the recently-used list. The result is the header that now describes the whole
// range, and each join hands a header back to the spares.
int32_t FreeBlock(int32_t block) {
    const int32_t offset = bget(block, B_OFFSET), size = bget(block, B_SIZE);
    int32_t lower = -1, upper = -1;
    for (int32_t b = hdr(H_FREE_HEAD); b != -1; b = bget(b, B_NEXT)) {
        if (bget(b, B_OFFSET) <= offset) lower = b;
        else {
            upper = b;
            break;
        }
    }
    const bool joinsLower = lower != -1 && bget(lower, B_OFFSET) + bget(lower, B_SIZE) == offset;
    const bool joinsUpper = upper != -1 && offset + size == bget(upper, B_OFFSET);
    // A free range 100-200, the block 200-250 and a free range 250-280 become one range of 180
    // bytes under the lower header, and the other two headers become spare.
    if (joinsLower) {
        bset(lower, B_SIZE, bget(lower, B_SIZE) + size);
        sparePush(block);
        if (joinsUpper) {
            bset(lower, B_SIZE, bget(lower, B_SIZE) + bget(upper, B_SIZE));
            freeUnlink(upper);
            sparePush(upper);
        }
        return lower;
    }
    if (joinsUpper) {
        // The upper block grows downwards over space that was not free, so its place in the
        // address order stays right and no relinking is needed.
        bset(upper, B_OFFSET, offset);
        bset(upper, B_SIZE, bget(upper, B_SIZE) + size);
        sparePush(block);
        return upper;
    }
    bset(block, B_FILE, -1);
    bset(block, B_KEY, -1);
    freeInsertBetween(block, lower, upper);
    return block;
}

// Moves a used block to the front so that it is evicted last. The block must be on the
// recently-used list, because it is unlinked from there.
void TouchBlock(int32_t block) {
    if (hdr(H_LRU_HEAD) == block) return;
    lruUnlink(block);
    lruPushFront(block);
}

} // namespace CDHDCache
