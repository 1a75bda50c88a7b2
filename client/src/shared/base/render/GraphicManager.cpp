/*
 * Keeps the client's shared drawing state (view size, palette, animation info, grey table and
 * pixel format values) and runs the per-frame draw. startup fills the tables, which hold zeros or
 * default values before that. drawFrame either renders the dirty areas or, while the death-fade
 * counter is not zero, darkens the picture already in the back buffer, then lays gumps and the
 * input line on top. Small helpers convert tiles to screen positions, look up art and pack
 * colours.
 */
#include "render/GraphicManager.h"

#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/RenderHooks.h"

#include <algorithm>
#include <cstring>

namespace GraphicManager {

int32_t redShift = 10;
int32_t greenShift = 5;
// Clears the lowest bit of each 5-bit channel, so a right shift by one leaks nothing into the
// channel below; the quarter mask clears two bits for a shift by two.
uint16_t blendMaskHalf = 0x7bde;
uint16_t blendMaskQuarter = 0x739c;
uint16_t blendMaskHalfShifted = 0x3def;
// Indexed by a 5-5-5 pixel, so bit 15 must be clear.
uint16_t greyTable[32768];

namespace {

int32_t g_viewWidth = 640;
int32_t g_viewHeight = 480;
AnimInfo g_animInfo[ANIMINFO_COUNT];
uint8_t g_palette[768];
// Of the world it darkens: CApp::ResetWorld ends it (EndDeathFade).
int32_t g_deathFade = 0;

void buildGreyTable() {
    greyTable[0] = 0;
    for (int32_t i = 1; i < 32768; ++i) {
        const int32_t r = (i >> 10) & 31, g = (i >> 5) & 31, b = i & 31;
        // The weights add up to 800, so white gives 24800 / 100 / 8 = 31 and pure red 16616 / 100
        // / 8 = 20, within 5 bits.
        const int32_t level = ((536 * r + 104 * g + 160 * b) / 100) / 8;
        greyTable[i] = uint16_t(level * 1024 + level * 32 + level);
    }
}

void readPalette() {
    std::memset(g_palette, 0, sizeof g_palette);
    FILE* f = FileManager::open("palette.mul", "rb");
    if (!f) return;
    FileManager::read(g_palette, 1, sizeof g_palette, f);
    FileManager::close(f);
}

void readAnimInfo() {
    // Defaults go in first, so a missing or short file leaves them in the entries it does not
    // cover.
    for (auto& e : g_animInfo) e = AnimInfo{4, 2};
    FILE* f = FileManager::open("animinfo.mul", "rb");
    if (!f) return;
    uint8_t bytes[ANIMINFO_COUNT * 2];
    const size_t got = FileManager::read(bytes, 1, sizeof bytes, f);
    FileManager::close(f);
    // An odd last byte is dropped: 5 bytes read fill entries 0 and 1.
    for (size_t i = 0; i + 1 < got; i += 2) g_animInfo[i / 2] = AnimInfo{int8_t(bytes[i]), int8_t(bytes[i + 1])};
}

void deathFadeStep() {
    Display::MarkAllChanged();
    BackBufferRing().forEachPiece(ScreenRect{0, 0, g_viewWidth, g_viewHeight}, [](const Surface& s, int32_t, int32_t) {
        for (int32_t r = 0; r < s.height; ++r) darkenPixels(s.row(r), s.width);
    });
    // Nonzero on entry, because drawFrame calls this only during a fade. The tests below are for
    // equality, so a counter set to 32 or more would run past the end.
    ++g_deathFade;
    if (g_deathFade == 16) renderHooks.showDeathText(g_viewWidth, g_viewHeight);
    if (g_deathFade == 32) {
        g_deathFade = 0;
        RedrawAll();
        if (renderHooks.hasClientConnection()) renderHooks.sendDeathChoice(2);
    }
}

} // namespace

void startup() {
    KVReport::message("GraphicManager::startup: begin.\n");
    readPalette();
    buildGreyTable();
    readAnimInfo();
}

void shutdown() {}

int32_t getGameplayWindowPixelWidth() { return g_viewWidth; }
int32_t getGameplayWindowPixelHeight() { return g_viewHeight; }
int32_t getGameplayWindowPixelHalfWidth() { return g_viewWidth / 2; }
int32_t getGameplayWindowPixelHalfHeight() { return g_viewHeight / 2; }

void setGameplayWindowPixelWidthAndHeight(int32_t w, int32_t h) {
    // The pair is tested as a whole, so 640x600 is refused too.
    if (!((w == 640 && h == 480) || (w == 800 && h == 600)))
        KVReport::fatal("GraphicManager::setGameplayWindowPixelWidthAndHeight: Currently only supports 640x480 & "
                        "800x600.\n");
    g_viewWidth = w;
    g_viewHeight = h;
}

void setUse565(bool on) {
    use565 = on ? 1 : 0;
    redShift = 10;
    greenShift = 5;
    blendMaskHalf = 0x7bde;
    blendMaskQuarter = 0x739c;
    blendMaskHalfShifted = 0x3def;
}
bool getUse565() { return use565 != 0; }

AnimInfo getAnimInfo(int32_t body) {
    if (body < 0 || body >= ANIMINFO_COUNT) body = 50;
    return g_animInfo[body];
}

const uint8_t* getPalette() { return g_palette; }

void darkenPixels(uint16_t* pixels, int32_t count) {
    if (!pixels) return;
    if (getUse565()) {
        for (int32_t i = 0; i < count; ++i) {
            uint32_t p = pixels[i];
            uint32_t r = p & 0xf800, g = p & 0x07c0, b = p & 0x001f;
            // Each channel stops at 0 on its own; otherwise the subtraction would borrow from its
            // neighbour. Green moves in steps of two 6-bit levels, so every channel is black after
            // at most 31 passes.
            r = r ? r - 0x0800 : 0;
            g = g ? g - 0x0040 : 0;
            b = b ? b - 0x0001 : 0;
            pixels[i] = uint16_t(r | g | b);
        }
    } else {
        for (int32_t i = 0; i < count; ++i) {
            uint32_t p = pixels[i];
            uint32_t r = p & 0x7c00, g = p & 0x03e0, b = p & 0x001f;
            r = r ? r - 0x0400 : 0;
            g = g ? g - 0x0020 : 0;
            b = b ? b - 0x0001 : 0;
            pixels[i] = uint16_t(r | g | b);
        }
    }
}

void TileToScreen(int32_t mapX, int32_t mapY, int32_t& x, int32_t& y) {
    // One step in mapX moves 22 pixels right and 22 down, one in mapY 22 left and 22 down. Tile
    // (100, 50) gives isoX 6194 and isoY 150.
    const int32_t isoX = mapX - mapY + 6144, isoY = mapX + mapY;
    x = 22 * isoX - ViewOffset.x;
    y = 22 * isoY + 20 - ViewOffset.y;
}

ArtImage getArtOrDefault(int32_t id) {
    ArtImage img = GetArtImage(id & 0x7fff);
    if (!img) img = GetArtImage(0);
    return img;
}

int32_t getDeathFadeCounter() { return g_deathFade; }
void setDeathFadeCounter(int32_t v) { g_deathFade = v; }

void EndDeathFade() {
    // Without a fade there is nothing to restore, so the full redraw is spared.
    if (!g_deathFade) return;
    g_deathFade = 0;
    RedrawAll();
}

void drawFrame() {
    if (!renderHooks.hasClientConnection()) return;
    if (g_deathFade == 0)
        RenderDirtyAreas();
    else
        deathFadeStep();
    renderHooks.drawGumps(ScreenRect{0, 0, BackBuffer.width, BackBuffer.height});
    renderHooks.redrawInputLine();
}

} // namespace GraphicManager

uint16_t MakeColor16(uint8_t red, uint8_t green, uint8_t blue) {
    // Drops the low three bits of each channel: (255, 128, 0) becomes 31, 16, 0 and packs to
    // 0x7e00.
    return uint16_t(((red >> 3) << GraphicManager::redShift) | ((green >> 3) << GraphicManager::greenShift) |
                    (blue >> 3));
}
