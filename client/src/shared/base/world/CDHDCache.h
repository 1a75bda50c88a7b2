// PROVISIONAL: record access to the data files as the map and renderer need it, until the
// data-records layer provides it.
#pragma once
#include <cstdint>
#include <string>

namespace CDHDCache {
// Maps the data files found in `folder` (missing files give no records).
void OpenFolder(const std::string& folder);
void shutdown();
const uint8_t* GetRecord(int32_t file, int32_t record);
const uint8_t* GetCacheItem(int32_t indexFile, int32_t dataFile, int32_t record, int32_t* length, int32_t* extra);
} // namespace CDHDCache
