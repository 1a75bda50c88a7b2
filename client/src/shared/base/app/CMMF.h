// Whole-file memory mappings: CMMF maps an existing file read-only, CMMF_Wr creates or
// opens a file of a fixed size and maps it for reading and writing.
#pragma once
#include <cstdint>

#include "platform/Files.h"

class CMMF {
public:
    explicit CMMF(const char* path);
    ~CMMF();
    CMMF(const CMMF&) = delete;
    CMMF& operator=(const CMMF&) = delete;

    // The view of the whole file, or null.
    const uint8_t* Open();
    // Copies length bytes from offset; returns the count copied (0 when the range lies
    // outside the file).
    int32_t Read(int32_t offset, int32_t length, void* destination) const;
    void Close();

    const uint8_t* view() const { return static_cast<const uint8_t*>(m_map.view); }
    int32_t size() const { return m_size; }
    bool isOpen() const { return m_map.view != nullptr; }
    const char* name() const { return m_name; }
    // True when [offset, offset + length) lies inside the mapped file.
    bool contains(int64_t offset, int64_t length) const {
        return m_map.view && offset >= 0 && length >= 0 && offset + length <= m_size;
    }

protected:
    void setName(const char* name);
    plat::Mapping m_map;
    int32_t m_size = 0;
    char* m_name = nullptr;
    int m_nameCapacity = 0;
};

class CMMF_Wr : public CMMF {
public:
    CMMF_Wr(const char* path, int32_t size);
    ~CMMF_Wr();
    uint8_t* Open();
    uint8_t* view() const { return static_cast<uint8_t*>(m_map.view); }
};

// Called when the system has run out of memory: ends the process (installed by CApp).
using OutOfMemoryHandler = void (*)();
void SetOutOfMemoryHandler(OutOfMemoryHandler handler);
[[noreturn]] void HandleOutOfMemory();
