#include "support/datagen/DemoWorld.h"

#include <filesystem>

namespace kvtest {

bool writeDemoInstall(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool ok = !ec;
    // Each data format adds its demo files here, one call a format.
    return ok;
}

} // namespace kvtest
