// Whole-file memory mappings: CMMF maps an existing file read-only, CMMF_Wr creates or
// opens a file of a fixed size and maps it for reading and writing. Both work on full
// paths; finding a file is the caller's business (FileManager::findFile).
#pragma once
#include <cstdint>

#include "platform/Files.h"

class CMMF {
public:
    explicit CMMF(const char* path);
    ~CMMF();
    CMMF(const CMMF&) = delete;
    CMMF& operator=(const CMMF&) = delete;

    // The view of the whole file, or null. Opening an open object gives its view again.
    const uint8_t* Open();
    // Copies length bytes from offset; returns the count copied, 0 (nothing copied) when
    // the range does not lie wholly inside the file.
    int32_t Read(int32_t offset, int32_t length, void* destination) const;
    void Close();

    const uint8_t* view() const { return static_cast<const uint8_t*>(m_map.view); }
    int32_t size() const { return m_size; }
    bool isOpen() const { return m_map.view != nullptr; }
    const char* name() const { return m_name; }
    // True when the file is mapped and its path still names that file, unchanged in size and
    // modification time since it was mapped.
    bool isUnchanged() const { return m_name && plat::isUnchanged(m_map, m_name); }
    // True when [offset, offset + length) lies inside the mapped file.
    bool contains(int64_t offset, int64_t length) const {
        return m_map.view && offset >= 0 && length >= 0 && offset <= m_size && length <= m_size - offset;
    }
    // Pointer to the record [offset, offset + length), or null when the file is not open
    // or is shorter than the record.
    const uint8_t* at(int64_t offset, int64_t length) const {
        return contains(offset, length) ? view() + offset : nullptr;
    }

protected:
    struct Quiet {};
    // For CMMF_Wr, which makes its own begin report.
    CMMF(const char* path, Quiet);
    void setName(const char* name);
    plat::Mapping m_map;
    int32_t m_size = 0;
    char* m_name = nullptr;
    int m_nameCapacity = 0;
};

class CMMF_Wr : public CMMF {
public:
    CMMF_Wr(const char* path, int32_t size);
    // Writes the changed bytes back to the file and closes it.
    ~CMMF_Wr();
    uint8_t* Open();
    uint8_t* view() const { return static_cast<uint8_t*>(m_map.view); }
    uint8_t* at(int64_t offset, int64_t length) const { return contains(offset, length) ? view() + offset : nullptr; }
    // Writes the changed bytes of the view back to the file now.
    void Flush();
};

// Called when the system has run out of memory: ends the process (installed by CApp).
using OutOfMemoryHandler = void (*)();
void SetOutOfMemoryHandler(OutOfMemoryHandler handler);
[[noreturn]] void HandleOutOfMemory();
