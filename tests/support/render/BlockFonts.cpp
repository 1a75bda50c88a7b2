/*
 * Builds three block fonts once, keeps their bytes, and installs them for as long as the object
 * lives.
 */
#include "support/render/BlockFonts.h"

#include "render/UnicodeFont.h"
#include "support/datagen/FontFiles.h"

namespace kvtest {

BlockFonts::BlockFonts(int font0, int font1, int font2, int32_t blankWidth, const std::u16string& extra)
    : m_blank(blankWidth) {
    const int widths[3] = {font0, font1, font2};
    for (int i = 0; i < 3; ++i) m_bytes[i] = blockUnifont(widths[i], 10, extra).bytes();
    use();
}

// Another BlockFonts still alive has to call use() again after this reset.
BlockFonts::~BlockFonts() { UnicodeFontsReset(); }

void BlockFonts::use() const {
    for (int i = 0; i < 3; ++i) UnicodeUseFontData(i, m_bytes[i].data(), m_bytes[i].size());
    UnicodeSetSpaceWidth(m_blank);
}

} // namespace kvtest
