// File-system services of the platform layer.
// Names may use backslashes and any letter case: the data files' names are written in
// mixed case, so each path component is matched without regard to case when the exact
// name does not exist.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

// Maps '\' to '/' without touching anything else.
std::string toNativePath(const char* path);

// Resolves a (possibly mixed-case, backslashed) path against the real file system:
// each component is matched exactly first, then ignoring case. Returns the native
// path of an existing file or folder, or an empty string.
std::string resolvePath(const char* path);
// As resolvePath, but the last component may be missing (a file about to be created):
// the folders are resolved and the last component is kept as given. Empty when a folder
// is missing.
std::string resolvePathForCreate(const char* path);

// Opens a file stream. With exactCase the name is only separator-mapped; otherwise a
// missing file is looked up ignoring case per component (for a write mode only the
// folder part is resolved, the last component is created as given). A folder is never
// opened as a file.
FILE* openFile(const char* path, const char* mode, bool exactCase = false);

// Size of a file in bytes, or -1 when it cannot be read.
int64_t fileSize(const char* path);

bool fileExists(const char* path);
// True when the path (resolved ignoring case) is a folder.
bool isFolder(const char* path);
bool removeFile(const char* path);
bool renameFile(const char* from, const char* to);
bool makeDirectories(const char* path);
// Folder of the running executable, ending in '/'.
std::string executableFolder();

// Makes an open file readable and writable by its owner only (for files that can hold a
// password). Call it on a freshly created file before anything is written into it.
bool restrictToOwner(FILE* stream);
// Flushes a written file's data to the disk (before it is renamed into place).
bool flushToDisk(FILE* stream);
// A temporary file name next to `target`, unique to this process, for writing a
// replacement that is then renamed over the target.
std::string tempPathFor(const char* target);

// A whole-file memory mapping. A read-only one also notes which file it maps and when that
// file was last changed, for isUnchanged.
struct Mapping {
    int fd = -1;
    void* view = nullptr;
    int64_t size = 0;
    uint64_t device = 0, inode = 0;
    int64_t modifiedNs = 0;
};
enum class MapError { None, Open, Map, NoMemory };
// Read-only mapping of an existing file. A zero-length file maps as a view of 0 bytes (its
// pointer not null, nothing to read behind it); a missing file or a folder fails to open
// (MapError::Open). Where the file opened but its mapping failed, out.size is its size and
// out.view null.
MapError mapReadOnly(const char* path, Mapping& out, int& sysError);
// Read-write mapping of exactly `size` bytes; the file is created or grown as needed (the
// room is reserved on disk, so a full disk fails here with ENOSPC instead of at a later
// write). The file is held exclusively while mapped: a second mapping of it, from this or
// another process, fails to open with EWOULDBLOCK.
MapError mapReadWrite(const char* path, int64_t size, Mapping& out, int& sysError);
// True when a read-only mapping is open and `path` (resolved as mapReadOnly does) still names
// the file it maps, with the size and modification time that file had when it was mapped.
bool isUnchanged(const Mapping& m, const char* path);
void flushMapping(Mapping& m);
void unmap(Mapping& m);

} // namespace plat
