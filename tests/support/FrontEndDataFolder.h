// Points the front end's data-path hook at a folder (ending in '/'), so that the files it
// opens by name (servers.txt, servers.tmp) are looked for and made there.
#pragma once
#include "frontend/FrontEndHooks.h"

#include <string>

namespace kvtest {

inline void useFrontEndDataFolder(const std::string& folder) {
    static std::string s_folder;
    s_folder = folder;
    frontEndHooks.dataPath = [](const char* name) {
        static std::string path;
        path = s_folder + name;
        return path.c_str();
    };
}

} // namespace kvtest
