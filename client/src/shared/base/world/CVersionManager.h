// Patch records and versioned items. verdata.mul carries records that override those of
// the seventeen data files, and groups that override the tile data, the animation data,
// the hues and single fonts. LoadVersionFile reads it once at start-up, right after
// CDHDCache::Init, when UseVerData is on: record patches stay in the file's mapping and
// are found by CDHDCache::GetRecord and CDHDCache::GetCacheItem before any other source;
// tile-data and hue groups are copied into their tables at once; animation-data and font
// patches are kept for their loaders to look up.
//
// CVersionManager holds the fixed numbering in which every versioned kind of item owns a
// range; readers report an item's number with its 4-byte version stamp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// verdata.mul file numbers besides the data files 0..16.
namespace VerdataFile {
constexpr int32_t TILEDATA = 30;
constexpr int32_t ANIMDATA = 31;
constexpr int32_t HUES = 32;
constexpr int32_t FONT = 33;
} // namespace VerdataFile

constexpr int32_t VERDATA_ENTRY_BYTES = 20;
constexpr int32_t VERDATA_RECORD_BUCKETS = 1024;

// Reads verdata.mul (see above). Does nothing when UseVerData is off or the file is not on
// the search paths; a damaged entry is reported and skipped.
void LoadVersionFile();
// Drops every patch and the file's mapping (CDHDCache::shutdown calls it).
void FreeVersionPatches();

// A record patch of one of the data files 0..16. `data` is null when the patch has length 0
// (the record is removed).
struct RecordPatch {
    const uint8_t* data;
    int32_t length;
    int32_t extra;
};
// The patch of (file, record) that is in force (the last one in the file), or null when
// there is none or UseVerData is off.
const RecordPatch* FindRecordPatch(int32_t file, int32_t record);

// Patches kept for their loaders: the animation data (31) and the fonts (33); hue (32) and
// tile-data (30) groups are copied into their tables at load and not kept. The last patch
// of (file, index), or null; `length` gets its length (0 when there is none).
const uint8_t* FindVersionPatch(int32_t file, int32_t index, int32_t* length);
// Every kept patch of a file number, in file order.
void ForEachVersionPatch(int32_t file, const std::function<void(int32_t index, const uint8_t* data, int32_t length)>& fn);

namespace CVersionManager {

enum Kind : int32_t {
    KIND_ART,       // art images (artidx.mul records)
    KIND_TILEDATA,  // tile-data groups (land 0..511, items 512..1023)
    KIND_ANIMDATA,  // animation-data groups
    KIND_HUES,      // hue groups
    KIND_REGIONS,   // region records
    KIND_SKILLS,    // skills
    KIND_MULTIS,    // multi definitions
    KIND_MAPBLOCKS, // map blocks
    KIND_STATICS,   // statics blocks
    KIND_COUNT
};

void startup();
void shutdown();

// Base of a kind in the shared numbering and the number of items it owns.
int32_t GetBase(Kind kind);
int32_t GetCount(Kind kind);
// Number of item `item` of a kind in the shared numbering, or -1 outside its range.
int32_t GetVersionNumber(Kind kind, int32_t item);

} // namespace CVersionManager
