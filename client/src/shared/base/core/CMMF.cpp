/*
 * Maps whole files into memory and hands out pointers into the view, keeping the mapping, a 32-bit
 * size and an owned copy of the path in the object. Open goes through the platform layer, or
 * returns the view it already has; Read checks its range against the recorded size and copies
 * nothing while no view exists. The writable class takes its size at construction, because its
 * Open needs it to make the mapping. Running out of memory ends the process, while other mapping
 * failures are reported and give null.
 */
#include "core/CMMF.h"
#include "core/KVReport.h"

#include "platform/System.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {
OutOfMemoryHandler g_oomHandler = nullptr;

// The boxes show the system's error numbers as the players' support texts know them.
int windowsErrorCode(int err) {
    switch (err) {
    case ENOENT: case ENOTDIR: return 2;      // file not found
    case EACCES: case EPERM: case EISDIR: return 5; // access denied
    case ENOMEM: return 8;                    // not enough memory
    case EWOULDBLOCK: return 32;              // sharing violation
    case ENOSPC: return 112;                  // disk full
    case EINVAL: return 1006;                 // a writable mapping of zero bytes is refused
    default: return err;
    }
}

// Texts are formatted into 256 bytes and cut to fit.
void mmfBox(const char* fmt, const char* path, int code) {
    char text[256];
    std::snprintf(text, sizeof text, fmt, path, code);
    plat::messageBox(text, "MMF Error", plat::MB_OK_ERROR);
}
} // namespace

void SetOutOfMemoryHandler(OutOfMemoryHandler handler) { g_oomHandler = handler; }

void HandleOutOfMemory() {
    // The handler is expected to end the process; with none installed, or if it returns, the fatal
    // report does so, which keeps the noreturn promise.
    if (g_oomHandler) g_oomHandler();
    KVReport::fatal("HandleOutOfMemory: out of memory\n");
}

CMMF::CMMF(const char* path) {
    KVReport::message("CMMF::CMMF: begin. file '%s'\n", path ? path : "(null)");
    setName(path);
}

CMMF::CMMF(const char* path, Quiet) { setName(path); }

CMMF::~CMMF() {
    Close();
    delete[] m_name;
}

void CMMF::setName(const char* name) {
    if (!name) KVReport::fatal("CMMF::setName: new_name == NULL\n");
    // The count includes the closing zero, so "abc" needs 4 bytes. A buffer that is already large
    // enough is kept for the new name.
    int need = static_cast<int>(std::strlen(name)) + 1;
    if (m_nameCapacity < need) {
        delete[] m_name;
        m_name = new char[static_cast<size_t>(need)];
        m_nameCapacity = need;
    }
    std::memcpy(m_name, name, static_cast<size_t>(need));
}

const uint8_t* CMMF::Open() {
    if (!m_name || !*m_name) return nullptr;
    if (m_map.view) return view();
    int err = 0;
    const plat::MapError result = plat::mapReadOnly(m_name, m_map, err);
    const int64_t sz = m_map.size;
    m_size = sz < 0 ? 0 : (sz > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sz));
    if (!m_map.view) m_map = plat::Mapping{};
    switch (result) {
    case plat::MapError::None:
        if (m_map.size > INT32_MAX) {
            // Records are addressed with 32-bit offsets: a larger file is no data file.
            plat::unmap(m_map);
            mmfBox("Failed to create mapping for mmf %s: Error %d.", m_name, 8);
            return nullptr;
        }
        m_size = static_cast<int32_t>(m_map.size);
        return view();
    // HandleOutOfMemory does not return, so control never runs on into the next case.
    case plat::MapError::NoMemory: HandleOutOfMemory();
    case plat::MapError::Open: mmfBox("Failed to open mmf %s: Error %d.", m_name, windowsErrorCode(err)); return nullptr;
    case plat::MapError::Map:
        mmfBox("Failed to create mapping for mmf %s: Error %d.", m_name, windowsErrorCode(err));
        return nullptr;
    }
    return nullptr;
}

int32_t CMMF::Read(int32_t offset, int32_t length, void* destination) const {
    // A length of 0 inside the file and a refused range both return 0, so the result alone does
    // not tell them apart.
    if (!destination || !contains(offset, length)) return 0;
    std::memcpy(destination, view() + offset, static_cast<size_t>(length));
    return length;
}

void CMMF::Close() {
    if (!m_map.view) return;
    plat::unmap(m_map);
}

namespace {
const char* reportWrBegin(const char* path) {
    KVReport::message("CMMF_Wr::CMMF_Wr(const char *theName, int theSize): begin.\n");
    return path;
}
} // namespace

// reportWrBegin runs while the base's argument is evaluated, so its log line comes before setName
// and its fatal report for a null path.
CMMF_Wr::CMMF_Wr(const char* path, int32_t size) : CMMF(reportWrBegin(path), Quiet{}) { m_size = size; }

CMMF_Wr::~CMMF_Wr() {
    // Flushing needs the live view, so it has to come before Close.
    if (m_map.view) plat::flushMapping(m_map);
    Close();
}

void CMMF_Wr::Flush() {
    if (m_map.view) plat::flushMapping(m_map);
}

// Not virtual: a call through a CMMF pointer or reference runs the read-only Open instead.
uint8_t* CMMF_Wr::Open() {
    if (m_map.view) return view();
    int err = 0;
    switch (plat::mapReadWrite(m_name, m_size, m_map, err)) {
    case plat::MapError::None: return view();
    case plat::MapError::NoMemory: HandleOutOfMemory();
    case plat::MapError::Open:
        mmfBox("Failed to open mmf_wr %s: Error %d.", m_name, windowsErrorCode(err));
        return nullptr;
    case plat::MapError::Map: {
        char text[256];
        std::snprintf(text, sizeof text, "Failed to create mapping for mmf_wr %s: Error %d.", m_name,
                      windowsErrorCode(err));
        KVReport::error("CMMF_Wr::Open: %s", text);
        return nullptr;
    }
    }
    return nullptr;
}
