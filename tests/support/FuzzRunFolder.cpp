/*
 * Makes a uniquely named folder, arranges its removal at exit, then points the process's working,
 * configuration and runtime folders at it.
 */
#include "support/FuzzRunFolder.h"

#include <cstdlib>
#include <filesystem>

namespace kvtest {

std::string enterFuzzRunFolder() {
    // Static because the captureless exit handler reads it later; constructed before that handler
    // is registered, so it is destroyed only after the handler has run.
    static std::string base;
    std::string made = (std::filesystem::temp_directory_path() / "kvfuzz-XXXXXX").string();
    if (!::mkdtemp(made.data())) return "";
    base = made;
    std::filesystem::path dir = base;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    });
    std::error_code ec;
    std::filesystem::create_symlink("/dev/null", dir / "KVReport0.log", ec);
    std::filesystem::create_symlink("/dev/null", dir / "KVReport1.log", ec);
    std::filesystem::current_path(dir);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("KV_HEADLESS", "1", 1);
    return base;
}

} // namespace kvtest
