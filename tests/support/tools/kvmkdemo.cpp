// Writes the demo install folder: kvmkdemo FOLDER
#include "support/RunFolder.h"
#include "support/datagen/DemoWorld.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvmkdemo FOLDER\n");
        return 2;
    }
    std::string folder = kvtest::fromStartFolder(argv[1]);
    if (folder.empty() || folder.back() != '/') folder += '/';
    if (!kvtest::writeDemoInstall(folder)) {
        std::fprintf(stderr, "kvmkdemo: cannot write the demo install folder %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
