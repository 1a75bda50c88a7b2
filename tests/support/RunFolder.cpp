#include "support/RunFolder.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kvtest {

namespace {

namespace fs = std::filesystem;

// Made before any other static object of the program, so that it is destroyed after all of
// them (and after every exit handler registered once main() began): nothing written by a
// later clean-up outlives the folder.
struct RunFolderState {
    std::string base;  // the private folder
    std::string start; // where the program was started
    bool owned = false;
    pid_t owner = 0; // a forked child (death tests, subprocess helpers) inherits the state, not the folder

    RunFolderState() {
        std::error_code ec;
        start = fs::current_path(ec).string();
        if (const char* inherited = std::getenv("KV_RUN_FOLDER"); inherited && fs::is_directory(inherited, ec)) {
            base = inherited;
            return;
        }
        std::string made = (fs::temp_directory_path(ec) / "kvrun-XXXXXX").string();
        if (ec || !::mkdtemp(made.data())) return;
        base = made;
        owned = true;
        owner = ::getpid();
        const struct {
            const char* variable;
            const char* folder;
        } folders[] = {{"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_RUNTIME_DIR", "runtime"},
                       {"XDG_CACHE_HOME", "cache"}, {"XDG_DATA_HOME", "data"},     {"XDG_STATE_HOME", "state"},
                       {"TMPDIR", "tmp"}};
        for (const auto& f : folders) {
            const std::string path = base + "/" + f.folder;
            fs::create_directories(path, ec);
            ::setenv(f.variable, path.c_str(), 1);
        }
        ::chmod((base + "/runtime").c_str(), 0700);
        ::setenv("KV_RUN_FOLDER", base.c_str(), 1);
        fs::current_path(base, ec);
    }

    ~RunFolderState() {
        if (!owned || owner != ::getpid() || std::getenv("KV_KEEP_TEST_DIR")) return;
        std::error_code ec;
        fs::current_path(start, ec);
        fs::remove_all(base, ec);
    }
};

__attribute__((init_priority(101))) RunFolderState g_state;

} // namespace

const std::string& runFolder() { return g_state.base; }
const std::string& startFolder() { return g_state.start; }

std::string fromStartFolder(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    return g_state.start + "/" + path;
}

} // namespace kvtest
