#include "support/InstallFolder.h"

#include "app/FileManager.h"
#include "platform/Registry.h"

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

void useInstallFolder(const std::string& hd, const std::string& cd) {
    plat::regSetString(kInstallKey, "ExePath", toBackslashes(hd) + "kvclient");
    if (cd.empty()) plat::regDeleteValue(kInstallKey, "InstCDPath");
    else plat::regSetString(kInstallKey, "InstCDPath", toBackslashes(cd));
    FileManager::shutdown();
    FileManager::startup();
}

} // namespace kvtest
