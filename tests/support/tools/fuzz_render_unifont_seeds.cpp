// Writes seed inputs for the Unicode fonts' fuzz target into a folder: a style byte, the
// 16 glyph offsets of the target's units, and the demo font's glyphs of those units.
#include "support/RunFolder.h"
#include "support/TempDir.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/GlyphTable.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_render_unifont_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = kvtest::fromStartFolder(argv[1]);
    // The units the target gives offsets for, in its order.
    const char16_t units[16] = {u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'W',  u'.',
                                u'!', u'0', u'(', 0x3002, 0x4e00, 0x4e8c, 0xFFFF};
    int n = 0;
    for (uint8_t style : {0x00, 0x07, 0x1A}) {
        kvtest::Bytes offsets, glyphs;
        for (char16_t u : units) {
            const kvtest::GlyphShape* shape = kvtest::findGlyphShape(u);
            uint32_t at = 0;
            if (shape) {
                at = uint32_t(kvtest::UNIFONT_TABLE_BYTES + glyphs.size());
                kvtest::UnicodeGlyph g{0, int8_t(3), shape->rows};
                const kvtest::Bytes b = kvtest::unicodeGlyphBytes(g);
                glyphs.insert(glyphs.end(), b.begin(), b.end());
            }
            for (int k = 0; k < 4; ++k) offsets.push_back(uint8_t(at >> (8 * k)));
        }
        kvtest::Bytes b{style};
        b.insert(b.end(), offsets.begin(), offsets.end());
        b.insert(b.end(), glyphs.begin(), glyphs.end());
        if (!kvtest::writeFile(dir + "/seed" + std::to_string(n++), std::string(b.begin(), b.end()))) return 1;
    }
    return 0;
}
