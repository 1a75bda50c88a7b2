// Writes the seeds of fuzz_ui_gumpart into a folder: the index record's extra word and the
// record of readable pictures and of every malformed record of the gump-art writer.
//   fuzz_ui_gumpart_seeds FOLDER
#include "support/RunFolder.h"
#include "support/TempDir.h"
#include "support/datagen/GumpArtWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_ui_gumpart_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = kvtest::fromStartFolder(argv[1]) + "/";
    kvtest::GumpArtWriter gumps(64);
    gumps.addReadable(1, 40, 20, true);
    gumps.addReadable(2, 9, 3);
    const auto bad = kvtest::addBadGumpRecords(gumps, 10);
    const kvtest::Bytes index = gumps.files().indexBytes(), data = gumps.files().dataBytes();
    auto le32 = [](const kvtest::Bytes& b, size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    };
    int written = 0;
    for (int32_t id = 0; size_t(id) * 12 + 12 <= index.size(); ++id) {
        const uint32_t offset = le32(index, size_t(id) * 12), length = le32(index, size_t(id) * 12 + 4);
        if (offset == 0xffffffffu || size_t(offset) + length > data.size()) continue;
        std::string seed(index.begin() + ptrdiff_t(id) * 12 + 8, index.begin() + ptrdiff_t(id) * 12 + 12);
        seed.append(data.begin() + offset, data.begin() + offset + length);
        if (!kvtest::writeFile(folder + "seed" + std::to_string(id), seed)) return 1;
        ++written;
    }
    return written > 0 ? 0 : 1;
}
