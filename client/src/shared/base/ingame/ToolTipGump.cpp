#include "ingame/ToolTipGump.h"

#include <algorithm>
#include <vector>

#include "core/Settings.h"
#include "ingame/PlayerWindows.h"
#include "render/GraphicManager.h"
#include "render/UnicodeFont.h"
#include "ui/GumpArt.h"

namespace {

struct PieceSize {
    int32_t w, h;
};
constexpr PieceSize PIECES[9] = {{4, 4}, {245, 4}, {4, 4}, {4, 244}, {240, 240}, {4, 244}, {4, 4}, {245, 4}, {4, 4}};

// The widest word of the text (every start position measured).
int32_t widestWord(const char16_t* text) {
    int32_t widest = 0;
    for (const char16_t* p = text; *p; ++p) widest = std::max(widest, UnicodeWordWidth(p));
    return widest;
}

} // namespace

bool ToolTipArtsValid() {
    for (int32_t i = 0; i < 9; ++i) {
        int32_t w = 0, h = 0;
        GetGumpArtSize(ToolTipGump::FIRST_ART + i, &w, &h);
        if (w != PIECES[i].w || h != PIECES[i].h) return false;
    }
    return true;
}

void ToolTipGump::Layout(const char16_t* text, int32_t* textWidth, int32_t* textHeight, int32_t* wrapWidth) {
    int32_t w = std::max(widestWord(text), 1);
    int32_t tw = 0, th = 0, third = 0;
    UnicodeCalcWrapInfo(text, w, &tw, &th, &third);
    // Bounded: the text's own width is the most a wrap can need.
    const int32_t limit = std::max(UnicodeStringWidth(text), w) + 16 * 64;
    while (w <= int64_t(16) * th / 10 && w < limit) {
        w += 16;
        UnicodeCalcWrapInfo(text, w, &tw, &th, &third);
    }
    *textWidth = tw;
    *textHeight = th;
    *wrapWidth = w;
}

ToolTipGump::ToolTipGump(int32_t gx, int32_t gy, const char16_t* text) : CGump(gx, gy, nullptr, nullptr, 1, 1, 1) {
    if (!ToolTipArtsValid()) playerWindowHooks.fatalBox("Gump Tooltip art is wrong size!", "ToolTipGump::ToolTipGump:");
    const int32_t oldFont = UnicodeGetFont();
    const uint32_t oldStyle = UnicodeGetStyle();
    UnicodeSetFont(ToolTipFont);
    const char16_t empty[1] = {0};
    if (!text) text = empty;
    int32_t tw = 0, th = 0, wrap = 0;
    Layout(text, &tw, &th, &wrap);
    innerWidth = tw + 2;
    innerHeight = th + 2;
    width = stride = innerWidth + 8;
    height = innerHeight + 8;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    FrameBitmap& b = *frames[0];
    const Surface s = b.surface();
    // The centre, tiled and clipped to the inner area.
    const ScreenRect inner{4, 4, 4 + innerWidth, 4 + innerHeight};
    for (int32_t yy = 4; yy < 4 + innerHeight; yy += 240)
        for (int32_t xx = 4; xx < 4 + innerWidth; xx += 240) DrawGumpArtClipped(CopySpanTransparent, 3004, inner, xx, yy, s);
    for (int32_t off = 0; off < innerWidth; off += 245) {
        DrawGumpArt(CopySpanTransparent, 3001, 4 + off, 0, s);
        DrawGumpArt(CopySpanTransparent, 3007, 4 + off, innerHeight + 4, s);
    }
    for (int32_t off = 0; off < innerHeight; off += 244) {
        DrawGumpArt(CopySpanTransparent, 3003, 0, 4 + off, s);
        DrawGumpArt(CopySpanTransparent, 3005, innerWidth + 4, 4 + off, s);
    }
    DrawGumpArt(CopySpanTransparent, 3000, 0, 0, s);
    DrawGumpArt(CopySpanTransparent, 3002, innerWidth + 4, 0, s);
    DrawGumpArt(CopySpanTransparent, 3006, 0, innerHeight + 4, s);
    DrawGumpArt(CopySpanTransparent, 3008, innerWidth + 4, innerHeight + 4, s);
    // The text, outlined in colour 1, over the centre.
    UnicodeSetStyle(0);
    FrameBitmap scratch(innerWidth, innerHeight);
    const Surface text16 = ClippedSurface(scratch.surface(), ScreenRect{1, 1, innerWidth - 1, innerHeight - 1});
    UnicodeDrawWrapped(text16, innerWidth - 2, text, 1, 1, uint16_t(ToolTipTextColor), false);
    std::vector<uint16_t> outlined = scratch.pixels;
    for (int32_t yy = 0; yy < innerHeight; ++yy)
        for (int32_t xx = 0; xx < innerWidth; ++xx) {
            if (scratch.at(xx, yy) == 0) continue;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = xx + dx, ny = yy + dy;
                    if (nx < 0 || ny < 0 || nx >= innerWidth || ny >= innerHeight) continue;
                    uint16_t& o = outlined[size_t(ny) * size_t(scratch.pitch) + size_t(nx)];
                    if (scratch.at(nx, ny) == 0 && o == 0) o = 1;
                }
        }
    const bool wide = GraphicManager::getUse565();
    for (int32_t yy = 0; yy < innerHeight; ++yy)
        for (int32_t xx = 0; xx < innerWidth; ++xx) {
            const uint16_t p = outlined[size_t(yy) * size_t(scratch.pitch) + size_t(xx)];
            if (p) b.pixels[size_t(yy + textY) * size_t(b.pitch) + size_t(xx + textX)] = wide ? Widen565(p) : p;
        }
    UnicodeSetStyle(oldStyle);
    UnicodeSetFont(oldFont);
    CGump::Link(this, nullptr);
}

void ToolTipGump::OnLButtonDown(int32_t, int32_t) { CGump::BringToFront(this, 0); }
void ToolTipGump::OnRButtonUp(int32_t, int32_t) { Destroy(1); }
void ToolTipGump::OnMouseLeave() { Destroy(1); }

CGump* MakeToolTipGump(int32_t x, int32_t y, const char16_t* text) { return new ToolTipGump(x, y, text); }
