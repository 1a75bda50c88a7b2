#include "world/CDHDCache.h"

#include <filesystem>
#include <memory>

#include "app/ByteReader.h"
#include "app/CMMF.h"
#include "platform/Files.h"
#include "render/SkipDrawHandler.h"

namespace CDHDCache {
namespace {
const char* kNames[17] = {"map0.mul",    "staidx0.mul",  "statics0.mul", "artidx.mul",  "art.mul",
                          "anim.idx",    "anim.mul",     "soundidx.mul", "sound.mul",   "texidx.mul",
                          "texmaps.mul", "gumpidx.mul",  "gumpart.mul",  "multi.idx",   "multi.mul",
                          "skills.idx",  "skills.mul"};
const int32_t kRecordSize[17] = {196, 12, -1, 12, -1, 12, -1, 12, -1, 12, -1, 12, -1, 12, -1, 12, -1};
std::unique_ptr<CMMF> g_files[17];
} // namespace

namespace {
const uint8_t* artRecord(int32_t artId, size_t* length) {
    int32_t len = 0, extra = 0;
    const uint8_t* p = GetCacheItem(3, 4, artId, &len, &extra);
    if (length) *length = p ? size_t(len) : 0;
    return p;
}
} // namespace

void OpenFolder(const std::string& folder) {
    shutdown();
    SkipDrawHandler::setArtRecordSource(artRecord);
    for (int i = 0; i < 17; ++i) {
        std::string path = folder + kNames[i];
        std::error_code ec;
        if (!plat::fileExists(path.c_str()) || std::filesystem::file_size(path, ec) == 0 || ec) continue;
        g_files[i] = std::make_unique<CMMF>(path.c_str());
        if (!g_files[i]->Open()) g_files[i].reset();
    }
}

void shutdown() {
    for (auto& f : g_files) f.reset();
}

const uint8_t* GetRecord(int32_t file, int32_t record) {
    if (file < 0 || file >= 17 || !g_files[file] || record < 0 || kRecordSize[file] < 0) return nullptr;
    const int64_t off = int64_t(record) * kRecordSize[file];
    if (!g_files[file]->contains(off, kRecordSize[file])) return nullptr;
    return g_files[file]->view() + off;
}

const uint8_t* GetCacheItem(int32_t indexFile, int32_t dataFile, int32_t record, int32_t* length, int32_t* extra) {
    if (length) *length = 0;
    if (extra) *extra = 0;
    const uint8_t* idx = GetRecord(indexFile, record);
    if (!idx || dataFile < 0 || dataFile >= 17 || !g_files[dataFile]) return nullptr;
    ByteReader r(idx, 12);
    const int32_t off = r.s32le(), len = r.s32le(), ext = r.s32le();
    if (extra) *extra = ext;
    if (off < 0 || len < 0 || !g_files[dataFile]->contains(off, len)) return nullptr;
    if (length) *length = len;
    return g_files[dataFile]->view() + off;
}

} // namespace CDHDCache
