// Finds and opens the game's data and settings files through the search paths (install
// folder, CD "client\" folder, the two "tutorial" folders, then the configured paths), and
// keeps a table of every file it opened.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace FileManager {

constexpr int MAX_SEARCH_PATHS = 10;
constexpr int MAX_OPEN_FILES = 1000;
constexpr int MAX_PATH_LENGTH = 512;      // SearchPathInfo::MAX_PATH_LENGTH
constexpr int MAX_NAME_LENGTH = 1024;
constexpr int MAX_ACCESS_MODE_LENGTH = 8; // SearchPathInfo::MAX_ACCESS_MODE_LENGTH

void startup();
void shutdown();
bool isStarted();

void addSearchPath(const char* path);
int getNumSearchPaths();
const char* getSearchPath(int index);

const char* getHDPath();
const char* getCDPath();
const char* getPathSeparator();
// The hard-disk install folder (with a separator) followed by `name`; "./" when both are empty.
std::string hdFilePath(const char* name);
// The CD folder followed by `name`, with a separator between unless the folder ends in '\';
// empty when both are empty.
std::string cdFilePath(const char* name);

FILE* open(const char* name, const char* mode);
FILE* openAbsolute(const char* path, const char* mode);
int seek(FILE* stream, long offset, int whence);
size_t read(void* buffer, size_t itemSize, size_t count, FILE* stream);
size_t write(const void* buffer, size_t itemSize, size_t count, FILE* stream);
void close(FILE* stream);
// Loads a whole file. With *buffer null a buffer of the file's size is allocated with
// new[] and handed to the caller. Returns the byte count, 0 on failure.
int32_t load(const char* name, uint8_t** buffer);
// As load; a caller's buffer (*buffer not null) holds `capacity` bytes, and a larger file
// is refused with an error report (result 0) instead of being read past its end.
int32_t load(const char* name, uint8_t** buffer, int32_t capacity);
int32_t getOpenFileSize(FILE* stream);
void reportOpenFiles();

// Full path of the file `name` would open for reading on the search paths (as given first,
// then ignoring case, like open), or null when it is found nowhere. Nothing is recorded.
// The text lives until the next call.
const char* findFile(const char* name);

// One line for a player whose game files were not found: the folders that were searched,
// and the registry line that points the client at the install folder of their game files.
std::string notFoundNote();
// A fatal report for a game file that was found nowhere: the text as given, then the note
// on a line of its own (in the log and in the message box alike).
[[noreturn]] void fatalNotFound(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace FileManager
