// The three Unicode fonts as solid blocks of exact widths (see kvtest::blockUnifont), used
// in place of the font files while the object lives, with the given blank width; the fonts
// are reset when it ends. Text positions are then plain arithmetic: an advance is the block
// width + 1.
#pragma once
#include <cstdint>
#include <string>

#include "support/datagen/RenderData.h"

namespace kvtest {

class BlockFonts {
public:
    // Widths of fonts 0, 1 and 2 (font 1 is the one unstyled text uses); blocks 10 high.
    BlockFonts(int font0, int font1, int font2, int32_t blankWidth = 4, const std::u16string& extra = u"");
    ~BlockFonts();
    BlockFonts(const BlockFonts&) = delete;
    BlockFonts& operator=(const BlockFonts&) = delete;
    // Uses the fonts again (after something else replaced them).
    void use() const;

private:
    Bytes m_bytes[3];
    int32_t m_blank;
};

} // namespace kvtest
