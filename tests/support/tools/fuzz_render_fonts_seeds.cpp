// Writes seed inputs for the 8-bit fonts' fuzz target into a folder: a patched slot, the
// patch's length and bytes, then a fonts.mul of two demo fonts (whole, and cut short).
#include "support/RunFolder.h"
#include "support/TempDir.h"
#include "support/datagen/FontFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_render_fonts_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = kvtest::fromStartFolder(argv[1]);
    kvtest::FontsFile file;
    file.set(0, kvtest::demoFont(0));
    file.set(3, kvtest::demoFont(3));
    const kvtest::Bytes patch = kvtest::fontGlyphBytes(kvtest::demoPatchFont());
    const kvtest::Bytes shortPatch = kvtest::fontGlyphBytes(kvtest::demoPatchFont(), 100);
    const struct {
        uint8_t slot;
        const kvtest::Bytes& patch;
        size_t fileBytes;
    } seeds[] = {{9, patch, SIZE_MAX}, {2, shortPatch, SIZE_MAX}, {0, patch, file.slotOffset(3) + 500}};
    int n = 0;
    for (auto& s : seeds) {
        kvtest::Bytes b{s.slot, uint8_t(s.patch.size() & 0xff), uint8_t(s.patch.size() >> 8)};
        b.insert(b.end(), s.patch.begin(), s.patch.end());
        const kvtest::Bytes f = file.bytes(s.fileBytes);
        b.insert(b.end(), f.begin(), f.end());
        if (!kvtest::writeFile(dir + "/seed" + std::to_string(n++), std::string(b.begin(), b.end()))) return 1;
    }
    return 0;
}
