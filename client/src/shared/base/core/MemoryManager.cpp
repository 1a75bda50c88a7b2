/*
 * Hands out and releases malloc blocks, and checks pointers together with their validation words.
 * The started flag only pairs the start and stop log lines; allocation, release and validation do
 * not consult it, so they work before start and after shutdown.
 */
#include "core/MemoryManager.h"
#include "core/KVReport.h"

#include <cstdlib>

namespace MemoryManager {
namespace {
bool g_started = false;
}

void start() {
    KVReport::verbose("MemoryManager::start\n");
    if (g_started) return;
    g_started = true;
    KVReport::verbose("MemoryManager::started\n");
}

void shutdown() {
    KVReport::verbose("MemoryManager::shutdown: stopping...\n");
    if (!g_started) return;
    KVReport::verbose("MemoryManager::report:\n");
    KVReport::verbose(" MemoryManager__OVERLOAD_GLOBAL_NEW_AND_DELETE not defined. nothing to report.\n");
    g_started = false;
    KVReport::message("MemoryManager::stopped.\n");
}

// Zero is reported but still yields a one-byte block; a negative size gets null and ends in the
// fatal report, as does a failed malloc, so callers never receive null.
void* GetMem(int32_t size) {
    if (size <= 0) KVReport::error("MemoryManager::GetMem: size <= 0\n");
    void* m = size < 0 ? nullptr : std::malloc(size == 0 ? 1 : static_cast<size_t>(size));
    if (!m) KVReport::fatal("MemoryManager::GetMem: m == 0\n");
    return m;
}

void FreeMem(void* p) {
    if (!p || isFreedPointer(p)) return;
    std::free(p);
}

// Warns about the first failed test only and lets the program continue, so the caller must act on
// false.
bool validateRawPointer(const void* p, uint32_t validationWord, const char* file, int line) {
    if (!p) {
        KVReport::warning("MemoryManager::validateRawPointer: p == 0, from file '%s', line '%d'\n", file, line);
        return false;
    }
    if (isFreedPointer(p)) {
        KVReport::warning("MemoryManager::validateRawPointer: p == 0xdddddddd, from file '%s', line '%d'\n", file,
                          line);
        return false;
    }
    if (validationWord != VALID_OBJECT_BIT_PATTERN) {
        KVReport::warning("MemoryManager::validateRawPointer: validation_code != "
                          "MemoryManager::VALID_OBJECT_BIT_PATTERN, from file '%s', line '%d'\n",
                          file, line);
        return false;
    }
    return true;
}
} // namespace MemoryManager
