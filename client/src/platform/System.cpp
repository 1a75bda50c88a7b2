#include "platform/System.h"
#include "platform/Registry.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

#include <SDL.h>

namespace plat {

namespace {
std::function<void(const char*, const char*)> g_boxSink;
std::atomic<bool> g_exiting{false};
std::mutex g_lockMutex;
std::map<std::string, int> g_locks;

std::string lockPath(const std::string& name) {
    std::string safe;
    for (char c : name) safe += (isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return userRuntimeFolder() + safe + ".lock";
}
} // namespace

bool isHeadless() {
    const char* h = std::getenv("KV_HEADLESS");
    if (h && *h && *h != '0') return true;
    const char* drv = std::getenv("SDL_VIDEODRIVER");
    if (drv && (std::string(drv) == "dummy" || std::string(drv) == "offscreen")) return true;
    return false;
}

void setMessageBoxLogSink(std::function<void(const char*, const char*)> sink) { g_boxSink = std::move(sink); }

std::string wrapForMessageBox(const std::string& text, size_t width) {
    if (width == 0) return text;
    std::string out;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        std::string line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        while (line.size() > width) {
            size_t cut = line.rfind(' ', width);
            if (cut == std::string::npos || cut == 0) cut = line.find(' ', width);
            if (cut == std::string::npos) break;
            out.append(line, 0, cut).push_back('\n');
            line.erase(0, cut + 1);
        }
        out += line;
        if (end == std::string::npos) break;
        out.push_back('\n');
        begin = end + 1;
    }
    return out;
}

void messageBox(const char* text, const char* caption, int kind) {
    if (!text) text = "";
    if (!caption) caption = "";
    // Caption and text apart by one space (none after an empty caption or one that ends in a space).
    const size_t captionLength = std::strlen(caption);
    const bool apart = captionLength && caption[captionLength - 1] != ' ';
    std::fprintf(stderr, "%s%s%s\n", caption, apart ? " " : "", text);
    std::fflush(stderr);
    if (g_boxSink) g_boxSink(caption, text);
    // A box needs no window of the program's own: a failure before the window opens (no
    // game files found) reaches a player who started the client from a desktop menu and
    // has no terminal to read. Without any display SDL only returns an error.
    if (!isHeadless()) {
        Uint32 flags = kind == MB_OK_ERROR ? SDL_MESSAGEBOX_ERROR
                     : kind == MB_OK_WARNING ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
        SDL_ShowSimpleMessageBox(flags, caption, wrapForMessageBox(text).c_str(), nullptr);
    }
}

LockResult lockNamed(const std::string& name) {
    std::lock_guard<std::mutex> g(g_lockMutex);
    if (g_locks.count(name)) return LockResult::Acquired;
    int fd = ::open(lockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return LockResult::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? LockResult::HeldElsewhere : LockResult::Failed;
    }
    g_locks[name] = fd;
    return LockResult::Acquired;
}

bool acquireNamedLock(const std::string& name) { return lockNamed(name) == LockResult::Acquired; }

bool namedLockHeldElsewhere(const std::string& name) {
    std::lock_guard<std::mutex> g(g_lockMutex);
    if (g_locks.count(name)) return false;
    int fd = ::open(lockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    if (!held) ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}

void releaseNamedLock(const std::string& name) {
    std::lock_guard<std::mutex> g(g_lockMutex);
    auto it = g_locks.find(name);
    if (it == g_locks.end()) return;
    ::flock(it->second, LOCK_UN);
    ::close(it->second);
    g_locks.erase(it);
}

static void markExiting() { g_exiting = true; }

void atExit(void (*fn)()) {
    // Handlers run in reverse order, so the marker registered after each handler is
    // always the first to run at exit, whichever handler was registered last.
    std::atexit(fn);
    std::atexit(markExiting);
}

bool exitInProgress() { return g_exiting; }

void exitProcess(int code) {
    std::fflush(nullptr);
    if (g_exiting) ::_exit(code);
    g_exiting = true;
    std::exit(code);
}

void exitNow(int code) {
    std::fflush(nullptr);
    ::_exit(code);
}

} // namespace plat
