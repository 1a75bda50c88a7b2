#include "platform/Files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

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

// Finds `name` in folder `dir` ignoring case; returns the real name or empty.
static std::string findInFolder(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            if (found == name) break; // an exact match wins
        }
    }
    ::closedir(d);
    return found;
}

static std::string resolveComponents(const std::string& native, bool lastMayBeMissing) {
    if (exists(native)) return native;
    std::vector<std::string> parts;
    size_t start = 0;
    bool absolute = !native.empty() && native[0] == '/';
    while (start <= native.size()) {
        size_t slash = native.find('/', start);
        if (slash == std::string::npos) slash = native.size();
        if (slash > start) parts.push_back(native.substr(start, slash - start));
        start = slash + 1;
    }
    std::string cur = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string candidate = cur + part;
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

FILE* openFile(const char* path, const char* mode, bool exactCase) {
    if (!path || !*path || !mode) return nullptr;
    std::string native = toNativePath(path);
    if (exactCase) return ::fopen(native.c_str(), mode);
    bool writing = std::strpbrk(mode, "wa") != nullptr;
    std::string real = resolveComponents(native, writing);
    if (real.empty()) return nullptr;
    return ::fopen(real.c_str(), mode);
}

int64_t fileSize(const char* path) {
    std::string real = resolvePath(path);
    struct stat st;
    if (real.empty() || ::stat(real.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool fileExists(const char* path) { return !resolvePath(path).empty(); }

bool removeFile(const char* path) {
    std::string real = resolvePath(path);
    return !real.empty() && ::unlink(real.c_str()) == 0;
}

bool renameFile(const char* from, const char* to) {
    return ::rename(toNativePath(from).c_str(), toNativePath(to).c_str()) == 0;
}

bool makeDirectories(const char* path) {
    std::string p = toNativePath(path);
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            std::string sub = p.substr(0, i);
            if (!exists(sub) && ::mkdir(sub.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

std::string executableFolder() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    buf[n] = 0;
    std::string s(buf);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? "./" : s.substr(0, slash + 1);
}

bool restrictToOwner(FILE* stream) {
    return stream && ::fchmod(::fileno(stream), S_IRUSR | S_IWUSR) == 0;
}

bool flushToDisk(FILE* stream) {
    if (!stream || std::fflush(stream) != 0) return false;
    return ::fsync(::fileno(stream)) == 0;
}

std::string tempPathFor(const char* target) {
    return toNativePath(target) + ".tmp" + std::to_string(static_cast<long>(::getpid()));
}

MapError mapReadOnly(const char* path, Mapping& out, int& sysError) {
    out = Mapping{};
    sysError = 0;
    std::string real = resolvePath(path);
    int fd = real.empty() ? -1 : ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        sysError = real.empty() ? ENOENT : errno;
        return sysError == ENOMEM ? MapError::NoMemory : MapError::Open;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        sysError = st.st_size == 0 ? EINVAL : errno;
        ::close(fd);
        return MapError::Map;
    }
    void* v = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (v == MAP_FAILED) {
        sysError = errno;
        ::close(fd);
        return sysError == ENOMEM ? MapError::NoMemory : MapError::Map;
    }
    ::madvise(v, static_cast<size_t>(st.st_size), MADV_RANDOM);
    out.fd = fd;
    out.view = v;
    out.size = st.st_size;
    return MapError::None;
}

MapError mapReadWrite(const char* path, int64_t size, Mapping& out, int& sysError) {
    out = Mapping{};
    sysError = 0;
    std::string native = toNativePath(path);
    std::string real = resolveComponents(native, true);
    if (real.empty()) real = native;
    int fd = ::open(real.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        sysError = errno;
        return sysError == ENOMEM ? MapError::NoMemory : MapError::Open;
    }
    struct stat st;
    if (size <= 0 || ::fstat(fd, &st) != 0 || (st.st_size < size && ::ftruncate(fd, size) != 0)) {
        sysError = size <= 0 ? EINVAL : errno;
        ::close(fd);
        return MapError::Map;
    }
    void* v = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (v == MAP_FAILED) {
        sysError = errno;
        ::close(fd);
        return sysError == ENOMEM ? MapError::NoMemory : MapError::Map;
    }
    out.fd = fd;
    out.view = v;
    out.size = size;
    return MapError::None;
}

void flushMapping(Mapping& m) {
    if (m.view) ::msync(m.view, static_cast<size_t>(m.size), MS_SYNC);
}

void unmap(Mapping& m) {
    if (m.view) ::munmap(m.view, static_cast<size_t>(m.size));
    if (m.fd >= 0) ::close(m.fd);
    m = Mapping{};
}

} // namespace plat
