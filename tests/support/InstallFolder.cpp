#include "support/InstallFolder.h"

#include "core/FileManager.h"
#include "platform/Registry.h"

#include <filesystem>

namespace kvtest {

namespace {
const char* const kInstallKey = "SOFTWARE\\Tollworks\\Kelvarn Online\\1.0";
}

std::string toBackslashes(const std::string& path) {
    std::string s = path;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

InstallFolder::InstallFolder() {
    FileManager::shutdown();
    // The registry holds a Windows-style path of the program file; the install folder is
    // the part before its last backslash.
    plat::regSetString(kInstallKey, "ExePath", toBackslashes(m_dir.path() + "kvclient"));
    FileManager::startup();
}

InstallFolder::~InstallFolder() {
    FileManager::shutdown();
    plat::regDeleteValue(kInstallKey, "ExePath");
}

bool InstallFolder::exists(const std::string& name) const { return std::filesystem::exists(m_dir.file(name)); }

void useInstallFolder(const std::string& hd, const std::string& cd) {
    plat::regSetString(kInstallKey, "ExePath", toBackslashes(hd) + "kvclient");
    if (cd.empty()) plat::regDeleteValue(kInstallKey, "InstCDPath");
    else plat::regSetString(kInstallKey, "InstCDPath", toBackslashes(cd));
    FileManager::shutdown();
    FileManager::startup();
}

} // namespace kvtest
