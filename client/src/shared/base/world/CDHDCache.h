// Record access to the game's seventeen data files. A record is either a fixed-size record
// of a file (GetRecord: a map block or a 12-byte index record) or a variable-size item
// reached through an index file (GetCacheItem: an art image, gump image, sound, multi,
// statics block, skill name). Patches of verdata.mul are looked at first. Behind them each
// file is either mapped whole from the hard disk and read in place, or, when it comes from
// the CD, copied block by block into the hard-disk cache file cache0.kv, itself mapped and
// managed with a least-recently-used list and an address-ordered free list.
//
// A pointer into a mapped data file or a patch stays valid until shutdown; a pointer into
// the cache only until the next GetRecord or GetCacheItem, which may evict its block.
#pragma once
#include <cstddef>
#include <cstdint>

namespace CDHDCache {

constexpr int32_t NUM_FILES = 17;

struct DataFileEntry {
    int32_t file;            // equal to the row
    int32_t recordsPerBlock; // records one cache block holds
    int32_t recordSize;      // bytes; -1 for a variable-size data file
    char name[40];
};
extern const DataFileEntry dataFiles[NUM_FILES];

// An index record: offset (negative: no item), length and an extra word, 12 bytes.
constexpr int32_t INDEX_RECORD_BYTES = 12;

// Cache file layout (all fields 32-bit signed little-endian): a 24-byte header (LRU head,
// LRU tail, free head, free tail, spare head, spare tail), S x 4000 block headers of 24
// bytes (size, file, data offset, next, previous, key), then the data area; S x 1,000,000
// bytes in all, S being the CacheSize setting.
constexpr int32_t CACHE_UNIT_BYTES = 1000000;
constexpr int32_t BLOCK_HEADERS_PER_UNIT = 4000;
constexpr int32_t CACHE_HEADER_BYTES = 24;
constexpr int32_t BLOCK_HEADER_BYTES = 24;
// The largest cache whose size and offsets fit the file's 32-bit fields.
constexpr int32_t MAX_CACHE_UNITS = 2147;

// Clears the tables and names the cache file (cache0.kv, or cache1.kv for the second
// running copy; a third is refused).
void startup();
// Opens the data files and, unless HdUsage is "max", makes the cache. Runs once.
void Init();
// Exit handler: unmaps everything and deletes the cache file.
void shutdown();
// For a tool that opens the data files again and again (a fuzz target): shutdown followed by
// startup, except that the cache file and the data files' mappings are kept for the next
// Init. That Init reuses the mapping of each file whose path names it still, unchanged
// (see CMMF::isUnchanged), and the cache file when it has the size and name asked for,
// made empty again; whatever it does not reuse it closes (a cache file it does not reuse
// is deleted; a maximum install leaves it kept). shutdown closes everything.
void restart();
// Forgets the items kept for the next lookup (the data files were mapped anew or the patches
// dropped).
void ForgetFoundItems();
// Changes whenever the bytes at an address GetRecord or GetCacheItem answered may have
// changed since: the files mapped anew, the patches dropped, a cache block filled again. A
// drawer that keeps what it made from those bytes, known by their address, keeps it only
// while this stays the same.
uint32_t ContentGeneration();

const uint8_t* GetRecord(int32_t file, int32_t record);
const uint8_t* GetCacheItem(int32_t indexFile, int32_t dataFile, int32_t record, int32_t* length, int32_t* extra);
// The art record of an art id (file pair 3/4) and its length, for the renderer's art
// lookup; null from before Init until after shutdown.
const uint8_t* ArtRecord(int32_t artId, size_t* length);

// The cache's inner steps.
const uint8_t* CacheIn(int32_t file, int32_t record);
int32_t GetCacheSpace(int32_t file, int32_t key, int32_t size);
int32_t FreeBlock(int32_t block);
void TouchBlock(int32_t block);

// State, for the start-up sequence, tools and tests.
bool isInitialised();
bool hasCache();                 // a cache file is mapped and in use
bool isOnHardDisk(int32_t file); // read straight from its mapping
const char* getCacheFileName();  // full path of the cache file

} // namespace CDHDCache
