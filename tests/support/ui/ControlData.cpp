/*
 * Builds a complete set of drawing data for as long as a ControlData lives. The constructor
 * collects the gump art, writes it and the Unicode fonts to a folder, then loads fixed-width fonts
 * and hue ramps from memory into the program-wide managers. Because those are shared, two
 * ControlData objects should not be alive at once: the end of one frees the fonts the other draws
 * with.
 */
#include "support/ui/ControlData.h"

#include "render/FontManager.h"
#include "ui/CGumpManager.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/RenderData.h"

namespace kvtest {

namespace {

// Entry e's ramp: shade k of a colour of its own (never 0).
uint16_t rampColor(int32_t entry, int32_t shade) {
    const uint32_t base = uint32_t(entry) * 2654435761u;
    // Red and green come from the entry, blue is the shade, and the lowest bit is forced on so
    // that shade 0 is not 0. Entry 1 at shade 31 gives 0x6c00 | 0x0320 | 0x1f = 0x6f3f. Shades 30
    // and 31 come out equal.
    return uint16_t((((base >> 7) & 0x7c00) | ((base >> 3) & 0x03e0) | uint32_t(shade)) | 1u);
}

} // namespace

// Walks the top-level siblings only, so a child control gives false, and so does null.
bool isTopLevel(const CGump* gump) {
    for (const CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g == gump) return true;
    return false;
}

uint16_t controlHueColor(int32_t entry, int32_t shade) { return rampColor(entry, shade & 31); }

ControlData::ControlData(void (*extra)(GumpArtWriter&), void (*items)(ArtFilesWriter&)) {
    addControlArts(m_writer);
    if (extra) extra(m_writer);
    m_folder = std::make_unique<UiDataFolder>(m_writer, false, items);
    // The Unicode fonts are opened from the install folder when first drawn with.
    UnicodeFontsReset();
    for (int n = 0; n < 3; ++n) demoUnifont(n).write(m_folder->path() + unifontFileName(n));
    FontsFile fonts;
    for (int slot = 0; slot < DEMO_FONT_COUNT; ++slot) fonts.set(slot, fixedWidthFont(FONT_W, FONT_H, FONT_INK));
    const Bytes fontBytes = fonts.bytes();
    FontManager::LoadFontsFromBytes(fontBytes.data(), fontBytes.size());
    FontManager::SetColorModes();
    HuesFile hues;
    for (int32_t e = 0; e < 3000; ++e)
        for (int32_t k = 0; k < 32; ++k) hues.entry(e).colors[k] = rampColor(e, k);
    const Bytes hueBytes = hues.bytes();
    HueManager::LoadFromBytes(hueBytes.data(), hueBytes.size());
}

const std::string& ControlData::folder() const { return m_folder->path(); }

ControlData::~ControlData() {
    // The controls still open redraw as they close: before the fonts go.
    resetGumps();
    FontManager::FreeFonts();
    UnicodeFontsReset();
    m_folder.reset();
}

uint16_t ControlData::artPixel(int32_t id, int32_t x, int32_t y) const {
    int w = 0, h = 0;
    m_writer.sizeOf(id, &w, &h);
    // An id for which sizeOf leaves both sizes at 0 ends here too, before its pixels are asked
    // for.
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return m_writer.pixelsOf(id)[size_t(y) * size_t(w) + size_t(x)];
}

} // namespace kvtest
