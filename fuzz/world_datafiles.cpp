// Feeds arbitrary index, data and verdata.mul files to the record readers (through the
// mapped files, and through the hard-disk cache when the first byte says so), to the multi
// readers (the component lists and the placement preview), arbitrary bytes to the
// tile-data and animation-data readers and as regions.mul to the region table (one of these
// parts an input, chosen by the first byte): nothing may be read outside a file or a record.
#include "core/Settings.h"
#include "support/FuzzRun.h"
#include "support/InstallFolder.h"
#include "support/datagen/DataFiles.h"
#include "support/datagen/RenderData.h"
#include "world/CDHDCache.h"
#include "world/CVersionManager.h"
#include "world/MultiComponents.h"
#include "world/MultiPreview.h"
#include "world/RegionManager.h"
#include "world/TileData.h"
#include "world/animedit.h"
#include "world/obj_mem.h"
#include "world/objects.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {
// One install for every input: the hard disk holds the data files no input changes, the
// patch file and the region table; the files an input writes lie beside them for a maximum
// install, or on the CD (and so go through the cache) otherwise.
std::string g_hd;
std::string g_cd;     // the CD's root
std::string g_onCd;   // its "client/" folder
int g_mode = -1;      // 0: maximum install, 1: through the cache

// The files made from an input's index and data bytes.
const char* const kInputFiles[] = {"artidx.mul", "art.mul", "map0.mul", "multi.idx", "multi.mul"};

kvtest::Bytes part(const uint8_t* data, size_t size) {
    // A file of no bytes cannot be mapped; the readers see one zero byte instead.
    return size ? kvtest::Bytes(data, data + size) : kvtest::Bytes(1, 0);
}

// What this run last wrote at each path.
std::map<std::string, kvtest::Bytes>& written() {
    static std::map<std::string, kvtest::Bytes> files;
    return files;
}

// Writes a file only when its bytes differ from what this run last wrote there: most
// inputs change one part, and the rest need no new writing.
void writeChanged(const std::string& path, const kvtest::Bytes& bytes) {
    kvtest::Bytes& last = written()[path];
    if (last == bytes && !bytes.empty()) return;
    kvtest::writeBytes(path, bytes);
    last = bytes;
}

// The folder the input's files go to: going through the cache they must not be on the hard
// disk, where they would be read in place.
const std::string& useMode(int mode) {
    if (mode != g_mode && mode == 1)
        for (const char* name : kInputFiles) {
            std::filesystem::remove(g_hd + name);
            written().erase(g_hd + name);
        }
    g_mode = mode;
    return mode == 0 ? g_hd : g_onCd;
}

// Touches every byte handed out, so that a pointer past a mapping is caught.
uint32_t sum(const uint8_t* p, int32_t n) {
    uint32_t s = 0;
    for (int32_t i = 0; p && i < n; ++i) s += p[i];
    return s;
}
} // namespace

// The files an input changes are written anew: in memory when the machine has a folder
// there. The data files stay open from one input to the next (CDHDCache::restart), and only
// those an input changed are mapped again.
void kvtest::fuzzSetUp(const std::string& runFolder) {
    const std::string memory = kvtest::memoryFolder();
    const std::string& base = memory.empty() ? runFolder : memory;
    g_cd = base + "/cd/";
    g_onCd = g_cd + "client/";
    g_hd = base + "/hd/";
    std::filesystem::create_directories(g_onCd);
    std::filesystem::create_directories(g_hd);
    kvtest::writeMissingDataFiles(g_hd);
    g_mode = 0;
    kvtest::useInstallFolder(g_hd, g_cd);
    CDHDCache::startup();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || size > (1u << 20)) return 0;
    // Layout: flags, 16-bit index length, 16-bit data length, then index, data, verdata.
    const uint8_t flags = data[0];
    size_t indexLength = size_t(data[1] | (data[2] << 8)), dataLength = size_t(data[3] | (data[4] << 8));
    data += 5;
    size -= 5;
    if (indexLength > size) indexLength = size;
    if (dataLength > size - indexLength) dataLength = size - indexLength;
    const uint8_t* index = data;
    const uint8_t* items = data + indexLength;
    const uint8_t* verdata = items + dataLength;
    const size_t verdataLength = size - indexLength - dataLength;

    // The top two bits of the flags choose what the input feeds: the record readers through
    // the mapped files (0), the animation data and a patch of it (1), the region table (2)
    // or the tile data (3). Each part is started and stopped with the input, which costs far more
    // than reading it: one part an input keeps the runs many.
    const int32_t stage = flags >> 6;
    uint32_t s = 0;
    if (stage == 0) {
        const std::string& files = useMode(flags & 1);
        writeChanged(files + "artidx.mul", part(index, indexLength));
        writeChanged(files + "art.mul", part(items, dataLength));
        writeChanged(files + "map0.mul", part(items, dataLength));
        writeChanged(files + "multi.idx", part(index, indexLength));
        writeChanged(files + "multi.mul", part(items, dataLength));
        writeChanged(g_hd + "verdata.mul", part(verdata, verdataLength));
        ResetSettingsToStartValues();
        UseVerData = (flags & 2) ? 0 : 1;
        if (flags & 1) {
            // Through the cache: the files are on the CD.
            HdUsage = 0;
            CacheSize = 1;
        }
        CDHDCache::restart();
        CDHDCache::Init();
        LoadVersionFile();
        {
            const int32_t records = int32_t(indexLength / 12) + 2;
            for (int32_t r = -1; r < records && r < 300; ++r) {
                int32_t length = 0, extra = 0;
                s += sum(CDHDCache::GetCacheItem(3, 4, r, &length, &extra), length);
                s += sum(CDHDCache::GetRecord(3, r), 12);
                s += sum(CDHDCache::GetRecord(0, r), 196);
            }
            // Multi records: as component lists of an object, and as the placement preview's list.
            std::vector<MultiRecordEntry> entries;
            MultiPreview::Create();
            for (int32_t r = -1; r < records && r < 40; ++r) {
                if (ReadMultiRecord(r, entries)) s += entries.back().graphic;
                MultiPreview::LoadMulti(r, 1, 2, 3);
            }
            // Components are made singly and kept in the static pool once released, so the
            // pool only grows: one record's list now and then.
            if (flags & 4) {
                CDynamicObj* o = NewDynamicObj(0x40000001u, 1, 0);
                if (MzodoDanager::LoadMulti(0, o))
                    s += uint32_t(MzodoDanager::LargestComponentDistance(o->multiComponents));
                o->Release();
            }
            MultiPreview::Shutdown();
            for (int32_t f : {31, 33})
                ForEachVersionPatch(f, [&](int32_t, const uint8_t* p, int32_t n) { s += sum(p, n); });
        }
    } else if (stage == 1) {
        // The animation data: the data bytes as animdata.mul, then the verdata bytes as the
        // patch of a group.
        animCrap::LoadFromBytes(items, dataLength);
        animCrap::ApplyGroup(int32_t(flags & 0x3F) * 37, verdata, verdataLength);
    } else if (stage == 2) {
        writeChanged(g_hd + "regions.mul", part(items, dataLength));
        RegionManager::startup();
        for (int32_t n = 0; n < RegionManager::MAX_REGIONS; ++n)
            if (const RegionRecord* region = RegionManager::GetRegion(n))
                s += region->values[0] + uint8_t(region->name[0]);
        RegionManager::shutdown();
    } else {
        TileData::LoadFromBytes(items, dataLength);
        TileData::ApplyVerdataGroup(int32_t(flags & 0x3F) * 5, items, dataLength);
    }
    (void)s;
    return 0;
}
