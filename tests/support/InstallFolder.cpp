#include "support/InstallFolder.h"

#include "app/FileManager.h"
#include "platform/Registry.h"

#include <filesystem>

namespace kvtest {

namespace {
const char* const kInstallKey = "SOFTWARE\\Tollworks\\Kelvarn Online\\1.0";
}

InstallFolder::InstallFolder() {
    FileManager::shutdown();
    // The registry holds a Windows-style path of the program file; the install folder is
    // the part before its last backslash.
    std::string exe = m_dir.path() + "kvclient";
    for (char& c : exe)
        if (c == '/') c = '\\';
    plat::regSetString(kInstallKey, "ExePath", exe);
    FileManager::startup();
}

InstallFolder::~InstallFolder() {
    FileManager::shutdown();
    plat::regDeleteValue(kInstallKey, "ExePath");
}

bool InstallFolder::exists(const std::string& name) const { return std::filesystem::exists(m_dir.file(name)); }

} // namespace kvtest
