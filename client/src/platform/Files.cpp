/*
 * Turns game-style paths into native ones and does the file work on the result: opening,
 * measuring, deleting, renaming and memory-mapping. Most calls convert the separators, try the
 * name as given and walk the path component by component only when that fails, so correctly
 * spelled names cost no folder scan. A mapping owns its descriptor and view until unmap, and a
 * writable one also holds the file's lock through that descriptor. Writing a replacement file
 * takes tempPathFor, a write, flushToDisk and then renameFile.
 */
#include "platform/Files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

// A null path becomes an empty string, so callers here can pass one on without a check.
std::string toNativePath(const char* path) {
    std::string s = path ? path : "";
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

static bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// Tests the native name exactly as given. The overload taking a C string resolves letter case
// first; calls in this file that pass a std::string get this one.
static bool isFolder(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Finds `name` in folder `dir` ignoring case; returns the real name or empty. An exact
// match wins; among several names differing only in case the smallest (byte order) is
// taken, so that the choice never depends on the folder's listing order.
static std::string findInFolder(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) != 0) continue;
        if (name == e->d_name) {
            found = e->d_name;
            break;
        }
        // No break here: an exact match may still follow in the listing.
        if (found.empty() || std::strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
    }
    ::closedir(d);
    return found;
}

// Walks the path from the left, keeping in cur the real spelling found so far. For "Data/MAP.bin"
// on a disk holding "data/map.bin", "Data" is missing, so the scan gives "data"; "data/MAP.bin" is
// missing too, and scanning "data" gives "map.bin". A missing component ends the walk with an
// empty result, except the last one when lastMayBeMissing is set.
static std::string resolveComponents(const std::string& native, bool lastMayBeMissing) {
    if (exists(native)) return native;
    std::vector<std::string> parts;
    size_t start = 0;
    bool absolute = !native.empty() && native[0] == '/';
    while (start <= native.size()) {
        size_t slash = native.find('/', start);
        if (slash == std::string::npos) slash = native.size();
        // Repeated and trailing slashes give empty pieces, which are dropped here.
        if (slash > start) parts.push_back(native.substr(start, slash - start));
        start = slash + 1;
    }
    std::string cur = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string candidate = cur + part;
        // The dot names are taken as they stand and never looked up in a listing.
        if (part == "." || part == ".." || exists(candidate)) {
            cur = candidate;
        } else {
            std::string real = findInFolder(cur.empty() ? "." : cur, part);
            if (real.empty()) {
                if (lastMayBeMissing && i + 1 == parts.size()) {
                    cur = candidate;
                } else {
                    return {};
                }
            } else {
                cur += real;
            }
        }
        if (i + 1 < parts.size()) cur += "/";
    }
    return cur;
}

std::string resolvePath(const char* path) {
    if (!path || !*path) return {};
    return resolveComponents(toNativePath(path), false);
}

std::string resolvePathForCreate(const char* path) {
    if (!path || !*path) return {};
    return resolveComponents(toNativePath(path), true);
}

// fopen that refuses folders (glibc opens a folder for reading and fails only at the first
// read, which callers would take for an empty file).
static FILE* openRegular(const std::string& native, const char* mode) {
    if (isFolder(native)) {
        errno = EISDIR;
        return nullptr;
    }
    return ::fopen(native.c_str(), mode);
}

FILE* openFile(const char* path, const char* mode, bool exactCase) {
    if (!path || !*path || !mode) return nullptr;
    std::string native = toNativePath(path);
    if (exactCase) return openRegular(native, mode);
    // Only "w" and "a" modes may create the file. "r+" also writes but needs an existing file, so
    // it is resolved like a plain read.
    bool writing = std::strpbrk(mode, "wa") != nullptr;
    std::string real = resolveComponents(native, writing);
    if (real.empty()) return nullptr;
    return openRegular(real, mode);
}

// A name in the right case answers its own stat; only another is resolved first.
static bool statResolved(const char* path, struct stat& st) {
    if (!path || !*path) return false;
    if (::stat(toNativePath(path).c_str(), &st) == 0) return true;
    const std::string real = resolvePath(path);
    return !real.empty() && ::stat(real.c_str(), &st) == 0;
}

int64_t fileSize(const char* path) {
    struct stat st;
    if (!statResolved(path, st)) return -1;
    return static_cast<int64_t>(st.st_size);
}

// True for folders as well, since resolving accepts anything that exists.
bool fileExists(const char* path) { return !resolvePath(path).empty(); }

bool isFolder(const char* path) {
    struct stat st;
    return statResolved(path, st) && S_ISDIR(st.st_mode);
}

bool removeFile(const char* path) {
    std::string real = resolvePath(path);
    return !real.empty() && ::unlink(real.c_str()) == 0;
}

bool renameFile(const char* from, const char* to) {
    // Neither name is matched ignoring case; both must be spelled as they are on disk.
    return ::rename(toNativePath(from).c_str(), toNativePath(to).c_str()) == 0;
}

bool makeDirectories(const char* path) {
    std::string p = toNativePath(path);
    // Creates each prefix in turn: "a/b/c" makes "a", "a/b" and "a/b/c". Starting at 1 keeps a
    // leading slash from yielding an empty prefix.
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            std::string sub = p.substr(0, i);
            // EEXIST is accepted because another process may create the folder between the check
            // and the call. New folders are open to their owner only.
            if (!exists(sub) && ::mkdir(sub.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

std::string executableFolder() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    // readlink writes no terminator, which is why one byte of the buffer was held back.
    buf[n] = 0;
    std::string s(buf);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? "./" : s.substr(0, slash + 1);
}

bool restrictToOwner(FILE* stream) {
    return stream && ::fchmod(::fileno(stream), S_IRUSR | S_IWUSR) == 0;
}

bool flushToDisk(FILE* stream) {
    // The stream's own buffer has to reach the kernel first, since fsync knows only what the
    // kernel holds.
    if (!stream || std::fflush(stream) != 0) return false;
    return ::fsync(::fileno(stream)) == 0;
}

std::string tempPathFor(const char* target) {
    // The result stays in the target's folder, so the later rename does not cross file systems.
    // For "a.dat" in process 4711 it is "a.dat.tmp4711".
    return toNativePath(target) + ".tmp" + std::to_string(static_cast<long>(::getpid()));
}

// The view of every empty file.
static const uint8_t kEmptyView = 0;

static int64_t modifiedNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<int64_t>(st.st_mtim.tv_nsec);
}

// Every failure path closes the descriptor and leaves out.fd at -1, so a failed mapping needs no
// unmap. On success the caller owns both the descriptor and the view.
MapError mapReadOnly(const char* path, Mapping& out, int& sysError) {
    out = Mapping{};
    sysError = 0;
    std::string real = resolvePath(path);
    if (real.empty()) {
        sysError = ENOENT;
        return MapError::Open;
    }
    int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        sysError = errno;
        return sysError == ENOMEM ? MapError::NoMemory : MapError::Open;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        sysError = errno;
        ::close(fd);
        return MapError::Map;
    }
    if (S_ISDIR(st.st_mode)) {
        sysError = EISDIR;
        ::close(fd);
        return MapError::Open;
    }
    if (st.st_size <= 0) {
        // The system maps no zero bytes: an empty file gets a view of nothing that is not
        // null, so that it reads as open and holding no records.
        ::close(fd);
        // The shared byte serves only as a non-null address; unmap recognises it and does not pass
        // it to munmap. The descriptor is already closed, so out.fd stays -1.
        out.view = const_cast<uint8_t*>(&kEmptyView);
        out.size = 0;
        out.device = static_cast<uint64_t>(st.st_dev);
        out.inode = static_cast<uint64_t>(st.st_ino);
        out.modifiedNs = modifiedNs(st);
        return MapError::None;
    }
    void* v = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (v == MAP_FAILED) {
        sysError = errno;
        ::close(fd);
        out.size = st.st_size; // the file's size, with no view
        return sysError == ENOMEM ? MapError::NoMemory : MapError::Map;
    }
    ::madvise(v, static_cast<size_t>(st.st_size), MADV_RANDOM);
    out.fd = fd;
    out.view = v;
    out.size = st.st_size;
    out.device = static_cast<uint64_t>(st.st_dev);
    out.inode = static_cast<uint64_t>(st.st_ino);
    out.modifiedNs = modifiedNs(st);
    return MapError::None;
}

bool isUnchanged(const Mapping& m, const char* path) {
    struct stat st;
    if (!m.view || !statResolved(path, st)) return false;
    // Device and inode catch a file replaced by a rename, even one of equal size; size and time
    // catch a change made in place.
    return static_cast<uint64_t>(st.st_dev) == m.device && static_cast<uint64_t>(st.st_ino) == m.inode &&
           st.st_size == m.size && modifiedNs(st) == m.modifiedNs;
}

// Device, inode and time are left at 0 here, as isUnchanged is meant for read-only mappings.
MapError mapReadWrite(const char* path, int64_t size, Mapping& out, int& sysError) {
    out = Mapping{};
    sysError = 0;
    if (!path || !*path) {
        sysError = ENOENT;
        return MapError::Open;
    }
    std::string real = resolvePathForCreate(path);
    if (real.empty()) {
        sysError = ENOENT; // a folder of the path is missing
        return MapError::Open;
    }
    if (isFolder(real)) {
        sysError = EISDIR;
        return MapError::Open;
    }
    int fd = ::open(real.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        sysError = errno;
        return sysError == ENOMEM ? MapError::NoMemory : MapError::Open;
    }
    // No sharing while mapped: the lock goes with the descriptor.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        sysError = EWOULDBLOCK;
        ::close(fd);
        return MapError::Open;
    }
    struct stat st;
    if (size <= 0) {
        sysError = EINVAL;
        ::close(fd);
        return MapError::Map;
    }
    if (::fstat(fd, &st) != 0) {
        sysError = errno;
        ::close(fd);
        return MapError::Map;
    }
    // The file must be long enough before it is mapped, because touching pages beyond its end
    // raises SIGBUS. A longer file is not cut; only its first size bytes are mapped.
    if (st.st_size < size) {
        int rc = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
        // posix_fallocate returns its error instead of setting errno. Where the file system cannot
        // reserve room, the length alone is set.
        if (rc == EOPNOTSUPP || rc == EINVAL) rc = ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
        if (rc != 0) {
            sysError = rc;
            // Gives back whatever part of the growth succeeded before the failure.
            if (::ftruncate(fd, st.st_size) != 0) { /* the file keeps what fallocate gave it */ }
            ::close(fd);
            return MapError::Map;
        }
    }
    void* v = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (v == MAP_FAILED) {
        sysError = errno;
        ::close(fd);
        return sysError == ENOMEM ? MapError::NoMemory : MapError::Map;
    }
    ::madvise(v, static_cast<size_t>(size), MADV_RANDOM);
    out.fd = fd;
    out.view = v;
    out.size = size;
    return MapError::None;
}

void flushMapping(Mapping& m) {
    if (m.view) ::msync(m.view, static_cast<size_t>(m.size), MS_SYNC);
}

void unmap(Mapping& m) {
    if (m.view && m.view != &kEmptyView) ::munmap(m.view, static_cast<size_t>(m.size));
    if (m.fd >= 0) ::close(m.fd);
    m = Mapping{};
}

} // namespace plat
