/*
 * Finds and opens the game's files by trying a name against an ordered list of folders, and keeps
 * a record of each file opened through it. startup builds the list from the registry, and most
 * entry points that need it start the manager themselves if nobody has. Opening first looks for a
 * record with the same name, then tries the name as given on every folder, then again ignoring
 * case. load combines open, size, read and close, while findFile gives just a path and leaves no
 * record. All state is global to this code and has no locking.
 */
#include "core/FileManager.h"
#include "core/TextUtil.h"
#include "core/KVReport.h"

#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/System.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace FileManager {

namespace {

// One file name the manager has opened. The record outlives the close, so that a later open of the
// same name can go straight to the path found before.
struct OpenFileInfo {
    // The name as the caller passed it, which is the key that reopenKnown compares.
    std::string givenName;
    std::string actualName;
    // The mode of the first open; reopening with another mode leaves it as it was.
    std::string accessMode;
    // Identifies the record to seek, read, close and getOpenFileSize, but counts just while open
    // is true.
    FILE* stream = nullptr;
    bool open = false;
    int32_t timesOpened = 0;
    // Taken when the file is opened or reopened; writes through the stream do not update it.
    int32_t size = 0;
    // Counts calls to read, not bytes, and carries on across reopenings.
    int32_t reads = 0;
};

bool g_started = false;
const char* g_pathSeparator = "\\";
std::string g_hdPath;
// Tells a path that was read and came out empty from one that was never read.
bool g_hdPathSet = false;
std::string g_cdPath;
bool g_cdPathSet = false;
// Searched from front to back, so the order is the priority. Names are joined on without a
// separator, so each entry has to bring its own at the end.
std::vector<std::string> g_searchPaths;
// Records are added here and not removed one by one; startup and shutdown clear the list.
std::vector<OpenFileInfo> g_openFiles;
// Backs the pointer findFile returns, so the next successful findFile changes the text behind it.
std::string g_found;

// A file whose size cannot be read counts as 0, the same as an empty one, and sizes beyond 32 bits
// are held at INT32_MAX.
int32_t sizeOf(const std::string& path) {
    int64_t s = plat::fileSize(path.c_str());
    if (s < 0) return 0;
    return s > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s);
}

void readRegistryHDPath() {
    std::string exePath;
    if (!plat::regGetString(plat::installKey(), "ExePath", exePath))
        KVReport::fatal("Kelvarn Online does not appear to be installed correctly on your system. Please re-install "
                        "KV by running the setup.exe program located on your KV CD-ROM.\n");
    // The value names the program file; its folder is kept, up to and with the last
    // separator. A value written with '/' (set by hand on this system) counts as well.
    size_t slash = exePath.find_last_of("\\/");
    // With "C:\Games\client.exe" the last separator is at index 8, and 9 characters are kept:
    // "C:\Games\". A value without a separator gives an empty path, which makes the names joined
    // to it relative.
    g_hdPath = slash == std::string::npos ? std::string() : exePath.substr(0, slash + 1);
    g_hdPathSet = true;
    // A folder that is gone (an install moved or removed since the value was written) would
    // only show later as a data file that cannot be opened: say which path was tried and
    // where it came from, so that the user can mend it. (The default, the program's own
    // folder, always exists.)
    if (!g_hdPath.empty() && !plat::isFolder(g_hdPath.c_str())) {
        char text[1400];
        std::snprintf(text, sizeof text,
                      "The install folder '%s' does not exist. It was read from the value ExePath ('%s') in the "
                      "registry file '%s'. Set ExePath there to the program file of an existing install, or remove "
                      "that line to use the program's own folder.",
                      plat::toNativePath(g_hdPath.c_str()).c_str(), exePath.c_str(), plat::registryFile().c_str());
        KVReport::error("FileManager::setHDPath: %s\n", text);
        // The user is told, but startup goes on, as the other search paths may still hold the
        // files.
        plat::messageBox(text, "Install folder not found", plat::MB_OK_ERROR);
    }
}

void setCDPath() {
    g_cdPath.clear();
    std::string value;
    if (plat::regGetString(plat::installKey(), "InstCDPath", value)) {
        if (value.size() >= 1024) KVReport::fatal("FileManager::setCDPath: temp >= MAX_CD_PATH_LENGTH.\n");
        // The value is joined as it stands, so "D:\" gives "D:\client\"; it must end with a
        // separator itself.
        g_cdPath = value + "client\\";
    }
    // Set even when the registry has no value, so getCDPath then returns an empty text and does
    // not end the program.
    g_cdPathSet = true;
    if (!g_cdPath.empty()) {
        KVReport::verbose("FileManager::setCDPath: set CDPath to '%s'\n", g_cdPath.c_str());
        // Added here and not by startup, so the place of this call in startup decides the CD
        // folder's priority.
        g_searchPaths.push_back(g_cdPath);
    } else {
        KVReport::error("FileManager::setCDPath: CDPath not set\n");
    }
}

void listSearchPaths(const char* header) {
    KVReport::verbose("%s", header);
    for (auto& p : g_searchPaths) KVReport::verbose(" %s\n", p.c_str());
}

// A stream that some code closed past the manager leaves a record that still looks open;
// the C library hands the same address out again, so such a record would answer for the
// new file (its size, its close). The new stream owns the address now.
void forgetStaleRecords(FILE* stream) {
    for (auto& r : g_openFiles) {
        if (r.open && r.stream == stream) {
            KVReport::warning("FileManager::addOpenFile: file '%s' was closed without the file manager.\n",
                              r.actualName.c_str());
            // The stream is not closed here: its address now belongs to the new file, which fclose
            // would shut.
            r.stream = nullptr;
            r.open = false;
        }
    }
}

// Adds a record for a stream that has just been opened. The limits are enforced with fatal
// reports, so a name or mode that is too long is never cut.
void addFile(const char* given, const std::string& actual, const char* mode, FILE* stream) {
    if (std::strlen(given) > MAX_NAME_LENGTH)
        KVReport::fatal("FileManager::addFile: strlen(given_filename) > SearchPathInfo::MAX_PATH_LENGTH. KV startup "
                        "code needs to be re-designed so we can allocate memory here!\n");
    if (actual.size() > MAX_NAME_LENGTH)
        KVReport::fatal("FileManager::addFile: strlen(actual_filename) > SearchPathInfo::MAX_PATH_LENGTH. KV startup "
                        "code needs to be re-designed so we can allocate memory here!\n");
    if (std::strlen(mode) > MAX_ACCESS_MODE_LENGTH)
        KVReport::fatal("FileManager::addFile: strlen(access_mode) > SearchPathInfo::MAX_ACCESS_MODE_LENGTH. KV "
                        "startup code needs to be re-designed so we can allocate memory here!\n");
    // Closed records count too, so the limit is on different names opened since startup, not on
    // files open at once. The list holds at most MAX_OPEN_FILES - 1 records.
    if (static_cast<int>(g_openFiles.size()) + 1 >= MAX_OPEN_FILES)
        KVReport::fatal("FileManager::addOpenFile: numOpenFiles >= MAX_OPEN_FILES. KV startup code needs to be "
                        "re-designed so we can allocate memory here!\n");
    // Must come before the push_back; afterwards the new record would match its own stream and be
    // marked closed.
    forgetStaleRecords(stream);
    OpenFileInfo info;
    info.givenName = given;
    info.actualName = actual;
    info.accessMode = mode;
    info.stream = stream;
    info.open = true;
    info.timesOpened = 1;
    info.size = sizeOf(actual);
    g_openFiles.push_back(info);
    KVReport::verbose("FileManager::addOpenFile: file '%s' added to list. size is %d.\n", actual.c_str(), info.size);
}

// Closes the stream but leaves the record in the list, so callers may do this while looping over
// it.
void closeRecord(OpenFileInfo& r) {
    KVReport::verbose("FileManager::close: closing file '%s'.\n", r.actualName.c_str());
    if (r.stream) std::fclose(r.stream);
    r.stream = nullptr;
    r.open = false;
}

// Steps 1-3 shared by open and openAbsolute: reuse of a known record.
FILE* reopenKnown(const char* name, const char* mode, const char* fn) {
    // Looks up the name ignoring case, so "Map.dat" and "map.dat" share one record. The recorded
    // path is opened directly, without a search, and so a file stays where it was first found even
    // if search paths are added later.
    for (auto& r : g_openFiles) {
        if (StrICmp(r.givenName.c_str(), name) != 0) continue;
        if (r.open) {
            KVReport::warning("FileManager::%s: file '%s' currently open. closing.\n", fn, r.actualName.c_str());
            // The earlier stream is closed under whoever still holds it: one name can have just
            // one open stream, and the old pointer must not be used again.
            closeRecord(r);
        }
        // The actual name is a real path, except for an absolute open, which records the
        // path as the caller gave it: letter case is resolved again.
        FILE* f = plat::openFile(r.actualName.c_str(), mode, false);
        // Failure ends the program here, so a null result from this function means that the name
        // has no record yet.
        if (!f)
            KVReport::fatal("FileManager::%s: file '%s' was opened before, but cannot be opened again. check for "
                            "illegal access mode.\n",
                            fn, name);
        // Done while this record is still marked closed, so the loop can match other records but
        // not this one.
        forgetStaleRecords(f);
        r.stream = f;
        r.size = sizeOf(r.actualName);
        r.open = true;
        ++r.timesOpened;
        KVReport::verbose("FileManager::%s: file '%s' now open %d times.\n", fn, name, r.timesOpened);
        return f;
    }
    return nullptr;
}
} // namespace

// Builds the search list in a fixed order: install folder, CD folder if there is one, then the two
// tutorial folders. Calling it again while started changes nothing.
void startup() {
    KVReport::verbose("FileManager::startup: starting...\n");
    if (g_started) return;
    // Set before the work, so that a call back into startup from the steps below would return at
    // once.
    g_started = true;
    g_pathSeparator = "\\";
    g_hdPath.clear();
    g_cdPath.clear();
    g_searchPaths.clear();
    g_openFiles.clear();
    // Has to run before the search paths are added, because they are built from g_hdPath.
    readRegistryHDPath();
    if (!g_hdPathSet) KVReport::fatal("FileManager::setHDPath: HDPath not set\n");
    KVReport::verbose("FileManager::setHDPath: set HDPath to '%s'\n", g_hdPath.c_str());
    g_searchPaths.push_back(g_hdPath);
    setCDPath();
    g_searchPaths.push_back(g_hdPath + "tutorial" + g_pathSeparator);
    g_searchPaths.push_back(g_cdPath + "tutorial" + g_pathSeparator);
    listSearchPaths("FileManager::startup: search paths are:\n");
}

void shutdown() {
    KVReport::verbose("FileManager::shutdown: stopping...\n");
    if (!g_started) return;
    // Reads the records, so it has to come before they are cleared.
    reportOpenFiles();
    g_hdPath.clear();
    g_cdPath.clear();
    g_hdPathSet = g_cdPathSet = false;
    g_searchPaths.clear();
    g_openFiles.clear();
    g_started = false;
    KVReport::verbose("FileManager::shutdown: stopped.\n");
}

bool isStarted() { return g_started; }

// The new path goes last and is tried after the standard ones. Add paths after startup, which
// empties the list first.
void addSearchPath(const char* path) {
    if (!path) return;
    if (std::strlen(path) >= MAX_PATH_LENGTH)
        KVReport::fatal("FileManager::addSearchPath: strlen(new_path) >= SearchPathInfo::MAX_PATH_LENGTH. KV startup "
                        "code needs to be re-designed so we can allocate memory here!\n");
    if (static_cast<int>(g_searchPaths.size()) + 1 >= MAX_SEARCH_PATHS)
        KVReport::fatal("FileManager::addSearchPath: numSearchPaths >= MAX_SEARCH_PATHS. KV startup code needs to be "
                        "re-designed so we can allocate memory here!\n");
    g_searchPaths.push_back(path);
    listSearchPaths("FileManager::addSearchPath: search paths are:\n");
}

int getNumSearchPaths() { return static_cast<int>(g_searchPaths.size()); }
const char* getSearchPath(int index) {
    // The pointer refers to text inside the list, so it should not be kept across a call that adds
    // a path or restarts the manager.
    return index >= 0 && index < getNumSearchPaths() ? g_searchPaths[static_cast<size_t>(index)].c_str() : nullptr;
}

// Starts the manager when needed, so it can end the program if the registry has no install path.
// The pointer refers to the global string and should not be kept past shutdown.
const char* getHDPath() {
    if (!g_started) {
        startup();
        KVReport::warning("FileManager::getHDPath: had to startup FileManager. KV startup code needs to be re-designed!\n");
    }
    if (!g_hdPathSet) KVReport::fatal("FileManager::getHDPath: HDPath is not set. maybe you have not called FileManager::startup?\n");
    return g_hdPath.c_str();
}

// An empty result means no CD path was found in the registry, which is not an error here.
const char* getCDPath() {
    if (!g_started) {
        startup();
        KVReport::warning("FileManager::getCDPath: had to startup FileManager. KV startup code needs to be re-designed!\n");
    }
    if (!g_cdPathSet) KVReport::fatal("FileManager::getCDPath: CDPath is not set. maybe you have not called FileManager::startup?\n");
    return g_cdPath.c_str();
}

const char* getPathSeparator() { return g_pathSeparator; }

std::string hdFilePath(const char* name) {
    std::string path = getHDPath();
    // An empty path gets no separator, since that would turn a relative name into one that starts
    // at the root.
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += getPathSeparator();
    path += name ? name : "";
    // Reached with an empty result when there is neither an install path nor a name; "./" then
    // stands for the current folder.
    return path.empty() ? std::string("./") : path;
}

// Without a CD path the bare name comes back, so the result is relative.
std::string cdFilePath(const char* name) {
    std::string path = getCDPath();
    if (!path.empty() && path.back() != '\\') path += getPathSeparator();
    path += name ? name : "";
    return path;
}

FILE* open(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    KVReport::verbose("FileManager::open: begin. filename='%s'\n", name);
    if (!g_started) {
        startup();
        KVReport::warning("FileManager::open: had to startup FileManager. KV startup code needs to be re-designed!\n");
    }
    // A known name skips both searches below.
    FILE* f = reopenKnown(name, mode, "open");
    KVReport::verbose("FileManager::open: finished searching list of opened files.\n");
    if (!f) {
        KVReport::verbose("FileManager::open: looking for file with name 'as-is' on all search paths.\n");
        // The first folder where the open succeeds wins. For a mode that creates files, that is
        // the first folder able to take the new file, so the order decides where it lands.
        for (auto& sp : g_searchPaths) {
            std::string built = sp + name;
            KVReport::verbose("FileManager::open: trying to open '%s' with mode '%s'.\n", built.c_str(), mode);
            f = plat::openFile(built.c_str(), mode, true);
            if (f) {
                // Records the full path under the short name, which is what lets the next open of
                // that name skip the search.
                addFile(name, built, mode, f);
                KVReport::verbose("FileManager::open: opened '%s' with mode '%s'.\n", built.c_str(), mode);
                break;
            }
        }
    }
    // Runs after every folder has failed with the exact name, so an exact match in a late folder
    // beats one in an earlier folder that differs in letter case.
    if (!f) {
        KVReport::warning("FileManager::open: failed to open '%s' with given mode '%s' on any of paths in searchPaths.\n",
                          name, mode);
        KVReport::warning("FileManager::open ('fuzzy find'): looking for '%s' on searchPaths, but ignoring case.\n", name);
        // A mode that creates the file needs only the folders to exist.
        bool creates = std::strpbrk(mode, "wa") != nullptr;
        for (auto& sp : g_searchPaths) {
            std::string built = sp + name;
            std::string real = creates ? plat::resolvePathForCreate(built.c_str()) : plat::resolvePath(built.c_str());
            // Empty means the path could not be resolved in this folder, so there is nothing to
            // try.
            if (real.empty()) continue;
            f = plat::openFile(real.c_str(), mode, true);
            if (f) {
                addFile(name, real, mode, f);
                KVReport::verbose("FileManager::open: opened '%s' with mode '%s'.\n", real.c_str(), mode);
                break;
            }
        }
        if (!f) {
            KVReport::warning("FileManager::open: failed to open '%s' with given mode '%s' on any of paths in "
                              "searchPaths, even by ignoring case.\n",
                              name, mode);
            return nullptr;
        }
    }
    KVReport::verbose("FileManager::open: seeking to start of file.\n");
    return f;
}

// Opens a full path without using the search list. The path serves as both given and actual name,
// and since the records are shared, opening the same path twice closes the first stream.
FILE* openAbsolute(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    KVReport::verbose("FileManager::openAbsolute: begin. filename='%s'\n", path);
    if (!g_started) {
        startup();
        KVReport::warning("FileManager::openAbsolute: had to startup FileManager. KV startup code needs to be re-designed!\n");
    }
    FILE* f = reopenKnown(path, mode, "openAbsolute");
    KVReport::verbose("FileManager::openAbsolute: finished searching list of opened files.\n");
    if (!f) {
        KVReport::verbose("FileManager::openAbsolute: looking for file with name 'as-is'.\n");
        KVReport::verbose("FileManager::openAbsolute: trying to open '%s' with mode '%s'.\n", path, mode);
        f = plat::openFile(path, mode, false);
        if (!f) {
            KVReport::warning("FileManager::openAbsolute: failed to open '%s'.\n", path);
            return nullptr;
        }
        addFile(path, path, mode, f);
        KVReport::verbose("FileManager::openAbsolute: opened '%s' with mode '%s'.\n", path, mode);
    }
    KVReport::verbose("FileManager::openAbsolute: seeking to start of file.\n");
    return f;
}

// Accepts just streams with an open record and ends the program for others. The result is that of
// fseek, 0 on success.
int seek(FILE* stream, long offset, int whence) {
    for (auto& r : g_openFiles)
        if (r.open && r.stream == stream) return std::fseek(stream, offset, whence);
    KVReport::fatal("FileManager::seek: trying to seek into unopened or unknown file!\n");
}

size_t read(void* buffer, size_t itemSize, size_t count, FILE* stream) {
    if (!stream) return 0;
    // This loop only keeps the count: a stream without a record is read all the same, unlike in
    // seek.
    for (auto& r : g_openFiles)
        if (r.open && r.stream == stream) ++r.reads;
    size_t n = std::fread(buffer, itemSize, count, stream);
    // A short read is reported but not fatal, and the result counts whole items: asking for 10
    // items of 4 bytes with 22 bytes left returns 5.
    if (n != count) KVReport::warning("FileManager::read: items_read(%d) != count(%d)\n", static_cast<int>(n), static_cast<int>(count));
    return n;
}

// Returns the number of items written. No record is needed or changed, so getOpenFileSize keeps
// giving the size from the opening.
size_t write(const void* buffer, size_t itemSize, size_t count, FILE* stream) {
    if (!stream) return 0;
    return std::fwrite(buffer, itemSize, count, stream);
}

// A stream without an open record is left alone with a warning, so one opened elsewhere has to be
// closed by its owner.
void close(FILE* stream) {
    if (!stream) return;
    for (auto& r : g_openFiles) {
        if (r.open && r.stream == stream) {
            closeRecord(r);
            return;
        }
    }
    KVReport::warning("FileManager::close: trying to close unopened or unknown file!\n");
}

int32_t getOpenFileSize(FILE* stream) {
    for (auto& r : g_openFiles)
        if (r.open && r.stream == stream) return r.size;
    KVReport::fatal("FileManager::getOpenFileSize: file not found.\n");
}

namespace {
// Loads a whole file into the caller's buffer, or into a new one when *buffer is null; the caller
// then owns it and frees it with delete[]. A capacity of -1 means that no limit is checked.
// Failures that return, give 0 and leave *buffer as it was.
int32_t loadInto(const char* name, uint8_t** buffer, int32_t capacity) {
    if (!buffer || !name) return 0;
    FILE* f = open(name, "rb");
    if (!f) {
        KVReport::warning("FileManager::load: failed to load '%s'.\n", name);
        return 0;
    }
    int32_t len = getOpenFileSize(f);
    // An empty file is treated as a failed load, so 0 never stands for success.
    if (len <= 0) {
        KVReport::error("FileManager::load: len=%d.\n", len);
        close(f);
        KVReport::warning("FileManager::load: failed to load '%s'.\n", name);
        return 0;
    }
    // Checked before reading, so nothing is written when the file does not fit: 120 bytes into a
    // buffer of 100 returns 0. When the buffer is to be allocated here, capacity plays no part.
    if (*buffer && capacity >= 0 && len > capacity) {
        KVReport::error("FileManager::load: file '%s'. len(%d) > buffer size(%d)\n", name, len, capacity);
        close(f);
        KVReport::warning("FileManager::load: failed to load '%s'.\n", name);
        return 0;
    }
    // Remembers who made the buffer, so that the short-read path below frees its own memory and
    // not the caller's.
    bool allocated = false;
    if (!*buffer) {
        KVReport::verbose("FileManager::load: file '%s'. allocating %d bytes of memory\n", name, len);
        *buffer = new uint8_t[static_cast<size_t>(len)];
        allocated = true;
    }
    // An item size of 1 makes the result a byte count that can be compared with len.
    size_t got = read(*buffer, 1, static_cast<size_t>(len), f);
    if (static_cast<int32_t>(got) != len) {
        if (allocated) {
            delete[] *buffer;
            *buffer = nullptr;
        }
        KVReport::fatal("FileManager::load: file '%s'. loaded(%d) != len(%d)\n", name, static_cast<int>(got), len);
    }
    close(f);
    return len;
}
} // namespace

// With no capacity to check, a buffer passed in must already be large enough for the whole file.
int32_t load(const char* name, uint8_t** buffer) { return loadInto(name, buffer, -1); }

int32_t load(const char* name, uint8_t** buffer, int32_t capacity) {
    // A negative capacity would mean "no limit" to loadInto, so it is raised to 0, which refuses
    // any file for a buffer passed in.
    return loadInto(name, buffer, capacity < 0 ? 0 : capacity);
}

// Lists closed records as well, so it shows each name used since startup and how often it was
// opened.
void reportOpenFiles() {
    KVReport::verbose("FileManager::reportOpenFiles:\n");
    KVReport::verbose(" open timesOpened         size numreads            givenName actualName\n");
    for (auto& r : g_openFiles)
        KVReport::verbose(r.open ? "  yes %11d %12d %8d %20s %s\n" : "   no %11d %12d %8d %20s %s\n", r.timesOpened,
                          r.size, r.reads, r.givenName.c_str(), r.actualName.c_str());
}

const char* findFile(const char* name) {
    if (!name || !*name) return nullptr;
    if (!g_started) {
        startup();
        KVReport::warning("FileManager::findFile: had to startup FileManager. KV startup code needs to be re-designed!\n");
    }
    // The same order as open: the name as given on every path, then ignoring case.
    for (auto& sp : g_searchPaths) {
        std::string native = plat::toNativePath((sp + name).c_str());
        // The path resolves to itself when it exists exactly as written; a different or empty
        // result leaves the name to the second pass. Folders are passed over in both passes.
        if (plat::resolvePath(native.c_str()) == native && !plat::isFolder(native.c_str())) {
            g_found = native;
            return g_found.c_str();
        }
    }
    for (auto& sp : g_searchPaths) {
        std::string real = plat::resolvePath((sp + name).c_str());
        if (!real.empty() && !plat::isFolder(real.c_str())) {
            g_found = real;
            return g_found.c_str();
        }
    }
    return nullptr;
}

std::string notFoundNote() {
    std::string folders;
    for (size_t i = 0; i < g_searchPaths.size(); ++i) {
        std::string native = plat::toNativePath(g_searchPaths[i].c_str());
        // Makes relative entries recognisable to the reader: an empty path is shown as "./".
        if (native.empty() || native.front() != '/') native = "./" + native;
        // The comma goes in from the second folder on, giving 'a', 'b'.
        folders += (i ? ", '" : "'") + native + "'";
    }
    if (folders.empty()) folders = "no folder (the file manager had not started)";
    return "The game's files were looked for in " + folders +
           ". To play on the game files of another folder, name it in the registry file '" + plat::registryFile() +
           "' with the line " + plat::installKey() + "|ExePath=/that/folder/kvclient";
}

// Takes printf-style arguments, adds the list of searched folders and ends the program. The
// caller's part is cut to 1023 characters, but the note is passed separately and does not share
// that room.
void fatalNotFound(const char* fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    const size_t n = std::strlen(text);
    // The text goes in as an argument, not as the format, so a percent sign in a file name is
    // printed as it is. Testing n first keeps an empty text from being indexed at -1, and a
    // newline is added just when the text lacks one.
    KVReport::fatal("%s%s%s\n", text, n && text[n - 1] == '\n' ? "" : "\n", notFoundNote().c_str());
}

} // namespace FileManager
