/*
 * Indexes the patches of a verdata.mul that stays mapped in memory, and hands out numbers from one
 * shared range for versioned items. Loading walks the entry table once and sends each entry one of
 * three ways: into a hash table of record patches, straight into the tile-data or hue tables, or
 * onto a list of kept patches. Both look-ups return pointers into the mapping, so their results
 * last only until the patches are freed or loaded again. The numbering at the end shares no state
 * with the patches and fills its table on first use.
 */
#include "world/CVersionManager.h"

#include <memory>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "core/CMMF.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "render/hue.h"
#include "world/CDHDCache.h"
#include "world/TileData.h"

namespace {

// Nodes link by index rather than by pointer, because g_nodes moves its elements when it grows.
struct PatchNode {
    int32_t record;
    RecordPatch patch;
    int32_t next; // index of the next node of the bucket, -1 at the end
};

struct KeptPatch {
    int32_t file;
    int32_t index;
    const uint8_t* data;
    int32_t length;
};

std::unique_ptr<CMMF> g_file;
std::vector<PatchNode> g_nodes;
// Each head is an index into g_nodes. The zeros of static storage would name node 0, so the heads
// must be set to -1 before the first insertion.
int32_t g_buckets[CDHDCache::NUM_FILES][VERDATA_RECORD_BUCKETS];
bool g_bucketsReady = false;
std::vector<KeptPatch> g_kept;

void clearBuckets() {
    for (auto& file : g_buckets)
        for (int32_t& head : file) head = -1;
    g_bucketsReady = true;
}

// The patch data of an entry, checked against the file. Null (with an error) when the
// range does not lie inside verdata.mul.
const uint8_t* patchData(int32_t entry, int32_t file, int32_t index, int32_t offset, int32_t length) {
    // An empty entry passes whatever its offset is and also yields null, so callers must look at
    // the length to tell it from a rejected one.
    if (length < 0 || (length > 0 && !g_file->contains(offset, length))) {
        KVReport::error("LoadVersionFile: entry %d (file %d, index %d) has offset %d and length %d outside "
                        "verdata.mul (%d bytes); ignored.\n",
                        entry, file, index, offset, length, g_file->size());
        return nullptr;
    }
    return length > 0 ? g_file->view() + offset : nullptr;
}

void addRecordPatch(int32_t entry, int32_t file, int32_t record, int32_t offset, int32_t length, int32_t extra) {
    if (record < 0) {
        KVReport::error("LoadVersionFile: entry %d patches record %d of file %d; ignored.\n", entry, record, file);
        return;
    }
    const uint8_t* data = patchData(entry, file, record, offset, length);
    // Only a rejected range stops here. An entry of length 0 goes on and is stored with null data,
    // which marks the record as removed.
    if (length != 0 && !data) return;
    // A fixed-size record is read whole by its callers: a shorter patch would be read past.
    const int32_t recordSize = CDHDCache::dataFiles[file].recordSize;
    if (length > 0 && recordSize > 0 && length < recordSize) {
        KVReport::error("LoadVersionFile: entry %d patches record %d of file %d with %d bytes, a record is %d; "
                        "ignored.\n",
                        entry, record, file, length, recordSize);
        return;
    }
    // The low ten bits choose the bucket, so records 1 and 1025 share bucket 1. The new node goes
    // in front of the chain, which makes a later entry for the same record the one found first.
    int32_t& head = g_buckets[file][record & (VERDATA_RECORD_BUCKETS - 1)];
    g_nodes.push_back(PatchNode{record, RecordPatch{data, length, extra}, head});
    head = int32_t(g_nodes.size() - 1);
}

} // namespace

void FreeVersionPatches() {
    CDHDCache::ForgetFoundItems();
    g_nodes.clear();
    g_nodes.shrink_to_fit();
    g_kept.clear();
    clearBuckets();
    // The mapping goes last, after the nodes and kept patches that point into it.
    g_file.reset();
}

void LoadVersionFile() {
    KVReport::message("LoadVersionFile(): begin.\n");
    if (!UseVerData) return;
    FreeVersionPatches();
    FILE* f = FileManager::open("verdata.mul", "rb");
    if (!f) return;
    FileManager::close(f);
    // Map the very file the search paths found.
    const char* found = FileManager::findFile("verdata.mul");
    if (!found) return;
    const std::string path = found;
    KVReport::message("LoadVersionFile(): mapping file '%s'.\n", path.c_str());
    g_file = std::make_unique<CMMF>(path.c_str());
    if (!g_file->Open()) {
        g_file.reset();
        return;
    }
    ByteReader r(g_file->view(), size_t(g_file->size()));
    int32_t count = r.s32le();
    if (!r.ok() || count <= 0) {
        g_file.reset();
        return;
    }
    // The count takes 4 bytes and each entry 20, so a file of 104 bytes has room for (104 - 4) /
    // 20 = 5 entries, and an announced 9 is cut to 5.
    const int64_t room = (int64_t(g_file->size()) - 4) / VERDATA_ENTRY_BYTES;
    if (count > room) {
        KVReport::error("LoadVersionFile: verdata.mul announces %d entries but holds %lld; the rest are ignored.\n",
                        count, static_cast<long long>(room));
        count = int32_t(room);
    }
    for (int32_t i = 0; i < count; ++i) {
        // All five fields are read before any is judged, so a skipped entry still leaves the
        // reader at the start of the next.
        const int32_t file = r.s32le();
        const int32_t index = r.s32le();
        const int32_t offset = r.s32le();
        const int32_t length = r.s32le();
        const int32_t extra = r.s32le();
        if (!r.ok()) break;
        if (file >= 0 && file < CDHDCache::NUM_FILES) {
            addRecordPatch(i, file, index, offset, length, extra);
            continue;
        }
        switch (file) {
        case VerdataFile::TILEDATA:
        case VerdataFile::HUES:
        case VerdataFile::ANIMDATA:
        case VerdataFile::FONT: {
            const uint8_t* data = patchData(i, file, index, offset, length);
            if (!data) {
                // A bad range was already reported by patchData; only the empty entry still needs
                // its message.
                if (length == 0)
                    KVReport::error("LoadVersionFile: entry %d (file %d, index %d) is empty; ignored.\n", i, file, index);
                break;
            }
            if (file == VerdataFile::TILEDATA) TileData::ApplyVerdataGroup(index, data, size_t(length));
            else if (file == VerdataFile::HUES) HueManager::ApplyVerdataHueGroup(index, data, size_t(length));
            else if (index >= 0) g_kept.push_back(KeptPatch{file, index, data, length});
            else KVReport::error("LoadVersionFile: entry %d (file %d) has index %d; ignored.\n", i, file, index);
            break;
        }
        default: break; // not a kind this client patches
        }
    }
    KVReport::message("LoadVersionFile(): %d record patches, %zu kept patches.\n", int32_t(g_nodes.size()),
                      g_kept.size());
}

const RecordPatch* FindRecordPatch(int32_t file, int32_t record) {
    // The test for no nodes also covers a call before any load, when the heads are still zero and
    // would index an empty vector.
    if (!UseVerData || g_nodes.empty() || file < 0 || file >= CDHDCache::NUM_FILES) return nullptr;
    for (int32_t n = g_buckets[file][record & (VERDATA_RECORD_BUCKETS - 1)]; n >= 0; n = g_nodes[size_t(n)].next)
        if (g_nodes[size_t(n)].record == record) return &g_nodes[size_t(n)].patch;
    return nullptr;
}

const uint8_t* FindVersionPatch(int32_t file, int32_t index, int32_t* length) {
    if (length) *length = 0;
    // Searching from the back lets the last of several entries for the same file and index win.
    for (auto it = g_kept.rbegin(); it != g_kept.rend(); ++it)
        if (it->file == file && it->index == index) {
            if (length) *length = it->length;
            return it->data;
        }
    return nullptr;
}

void ForEachVersionPatch(int32_t file, const std::function<void(int32_t, const uint8_t*, int32_t)>& fn) {
    // Duplicates are all passed on, the earlier first. The callback must not load or free patches,
    // since that would change the list being walked.
    for (const KeptPatch& p : g_kept)
        if (p.file == file) fn(p.index, p.data, p.length);
}

namespace CVersionManager {
namespace {
// Items each kind owns in the shared numbering, in numbering order.
constexpr int32_t kCounts[KIND_COUNT] = {
    0x10000, // art images: land 0..0x3FFF, items from 0x4000
    1024,    // tile-data groups
    2048,    // animation-data groups
    375,     // hue groups
    8192,    // region slots
    256,     // skills
    8192,    // multis
    393216,  // map blocks (768 x 512)
    393216,  // statics blocks
};
// Running sums of kCounts: art starts at 0, tile data at 65536, animation data at 66560, and so
// on.
int32_t g_base[KIND_COUNT];
bool g_started = false;
} // namespace

void startup() {
    KVReport::message("CVersionManager::startup: begin.\n");
    int32_t next = 0;
    for (int32_t k = 0; k < KIND_COUNT; ++k) {
        g_base[k] = next;
        next += kCounts[k];
    }
    g_started = true;
}

void shutdown() {}

int32_t GetBase(Kind kind) {
    // Makes the call order irrelevant: a base asked for before startup() is computed here instead
    // of reading as 0.
    if (!g_started) startup();
    return kind >= 0 && kind < KIND_COUNT ? g_base[kind] : -1;
}
int32_t GetCount(Kind kind) { return kind >= 0 && kind < KIND_COUNT ? kCounts[kind] : 0; }

int32_t GetVersionNumber(Kind kind, int32_t item) {
    // The item is checked against its own kind's count, since a larger one would run into the next
    // kind's range. Skills start at 77175, so skill 5 gives 77180 while skill 256 gives -1.
    if (kind < 0 || kind >= KIND_COUNT || item < 0 || item >= kCounts[kind]) return -1;
    return GetBase(kind) + item;
}

} // namespace CVersionManager
