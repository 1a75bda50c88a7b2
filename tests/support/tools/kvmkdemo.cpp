// Writes the demo install folder: kvmkdemo FOLDER
// A folder written for the first time starts as a first launch, so the client plays the
// intro once; later runs start with the first launch over.
#include "support/RunFolder.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DemoWorld.h"
#include "support/datagen/DesktopFiles.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvmkdemo FOLDER\n");
        return 2;
    }
    std::string folder = kvtest::fromStartFolder(argv[1]);
    if (folder.empty() || folder.back() != '/') folder += '/';
    const bool firstTime = !std::filesystem::exists(folder + "kv.cfg");
    bool ok = kvtest::writeDemoInstall(folder);
    // A character's first login reads the install's default desktop.
    ok = ok && kvtest::writeDemoDesktop(folder);
    // The demo characters' messenger numbers and the game master's desktop (the demo shard
    // places every player as 0x1234).
    ok = ok && kvtest::writeDemoCharacterFiles(folder, 0x1234);
    if (ok && firstTime) {
        std::vector<std::string> lines = kvtest::demoConfigLines();
        for (std::string& line : lines)
            if (line == "ClientFirstLaunch=no") line = "ClientFirstLaunch=yes";
        ok = kvtest::writeConfigFile(folder + "kv.cfg", lines);
    }
    if (!ok) {
        std::fprintf(stderr, "kvmkdemo: cannot write the demo install folder %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
