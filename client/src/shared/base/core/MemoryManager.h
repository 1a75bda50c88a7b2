// Allocation wrappers for buffers, and the liveness convention of long-lived objects.
#pragma once
#include <cstdint>

namespace MemoryManager {

constexpr uint32_t VALID_OBJECT_BIT_PATTERN = 0xfeedbeefu;
// A pointer holding this value counts as pointing to freed memory.
constexpr uintptr_t FREED_POINTER = 0xddddddddu;

void start();
void shutdown();
// Never returns null: a refused allocation is fatal.
void* GetMem(int32_t size);
void FreeMem(void* p);
bool validateRawPointer(const void* p, uint32_t validationWord, const char* file, int line);

inline bool isFreedPointer(const void* p) { return reinterpret_cast<uintptr_t>(p) == FREED_POINTER; }

} // namespace MemoryManager
