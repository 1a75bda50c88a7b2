#include "support/InstallFolder.h"

#include "core/FileManager.h"
#include "app/InstallKey.h"
#include "platform/Registry.h"

#include <filesystem>

namespace kvtest {

namespace {
// The install key as WinMain names it to the platform layer.
std::string installKey() {
    plat::setInstallKey(kGameInstallKey);
    return kGameInstallKey;
}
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
    plat::regSetString(installKey(), "ExePath", toBackslashes(m_dir.path() + "kvclient"));
    FileManager::startup();
}

InstallFolder::~InstallFolder() { forgetInstallFolder(); }

bool InstallFolder::exists(const std::string& name) const { return std::filesystem::exists(m_dir.file(name)); }

void useInstallFolder(const std::string& hd, const std::string& cd) {
    plat::regSetString(installKey(), "ExePath", toBackslashes(hd) + "kvclient");
    if (cd.empty()) plat::regDeleteValue(installKey(), "InstCDPath");
    else plat::regSetString(installKey(), "InstCDPath", toBackslashes(cd));
    FileManager::shutdown();
    FileManager::startup();
}

void forgetInstallFolder() {
    FileManager::shutdown();
    plat::regDeleteValue(installKey(), "ExePath");
}

} // namespace kvtest
