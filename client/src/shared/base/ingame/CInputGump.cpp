/*
 * Renders one line of text into a gump's single frame and keeps that gump on the bottom edge of
 * the play area. ShowInputLine builds a gump or reuses the one it is given, and both ways lead to
 * Redraw for 8-bit text or RedrawUnicode for wide text. Each of these raises the gump, measures
 * the text, has Prepare size and clear the frame, and only then draws. The caller has to keep the
 * pointer ShowInputLine returns, as it may differ from the one passed in.
 */
#include "ingame/CInputGump.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/KVReport.h"
#include "ingame/CBarkGump.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "ui/CInputWindow.h"
#include "ui/MouseManager.h"

namespace {

// Shared by all input gumps and updated only by Redraw with the counter on, so the rate comes from
// the time between two such redraws.
uint32_t g_lastRedrawTick = 0;

constexpr uint16_t OUTLINE_COLOUR = 1;

} // namespace

CInputGump::CInputGump(const char* text, const char16_t* wide, int32_t hue, int32_t font) {
    label = "input gump";
    SetFrameCount(1);
    x = 0;
    y = GraphicManager::getGameplayWindowPixelHeight();
    // Linked before the first draw, because both redraw functions start by bringing the gump to
    // the front.
    Link(this, nullptr);
    if (wide) RedrawUnicode(this, wide, hue);
    else Redraw(this, text, hue, font);
}

void CInputGump::OnLButtonDown(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void CInputGump::OnLButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void CInputGump::OnRButtonDown(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void CInputGump::OnRButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }

void CInputGump::Close() {
    // Cleared only while the window still points here, so closing an old line does not detach a
    // newer one.
    if (inputWindow && inputWindow->lineGump == this) inputWindow->lineGump = nullptr;
    CGump::Close();
}

size_t CInputGump::PixelBytes() const {
    // Counts capacity, not size, since the buffer keeps its largest allocation after the text gets
    // shorter. The extra 4 matches the figure Prepare reports.
    return frames.empty() || !frames[0] ? 0 : frames[0]->pixels.capacity() * sizeof(uint16_t) + 4;
}

FrameBitmap& CInputGump::Prepare(int32_t w, int32_t h, const char* who) {
    width = w;
    height = h;
    stride = w;
    x = 0;
    y = GraphicManager::getGameplayWindowPixelHeight() - h;
    if (frames.empty()) SetFrameCount(1);
    if (!frames[0]) frames[0] = std::make_unique<FrameBitmap>();
    FrameBitmap& b = *frames[0];
    const size_t need = size_t(w) * size_t(h);
    if (b.pixels.capacity() < need) {
        b.pixels.reserve(need);
        KVReport::verbose("%s: %d bytes of pixelFrameMemory at address %p\n", who, int(need * 2 + 4),
                          static_cast<void*>(b.pixels.data()));
    }
    b.width = w;
    b.height = h;
    b.pitch = w;
    // Capacity is already large enough, so this only zeroes the pixels and wipes the previous
    // text.
    b.pixels.assign(need, 0);
    return b;
}

void CInputGump::Redraw(CInputGump* gump, const char* text, int32_t hue, int32_t font) {
    if (!gump || !ValidGump(gump, __LINE__)) return;
    BringToFront(gump, 1);
    std::string shown = text ? text : "";
    if (FrameCounter) {
        const uint32_t now = plat::getTickCount();
        // Unsigned subtraction stays right when the tick count wraps. An elapsed time of 40 gives
        // 25 fps, and 0 is shown as 0 instead of dividing by it.
        const uint32_t elapsed = now - g_lastRedrawTick;
        g_lastRedrawTick = now;
        char fps[16];
        std::snprintf(fps, sizeof fps, "%3d fps ", elapsed ? int(1000 / elapsed) : 0);
        shown = fps + shown;
    }
    // Without a loaded font the gump keeps its present size, raised to at least 2 x 1 below.
    int32_t w = gump->width, h = gump->height, baseline = 0;
    if (FontManager::IsFontLoaded(font)) {
        const FontLineInfo info = FontManager::CalcInfo(font, shown.c_str());
        w = std::max(info.width, 2);
        h = std::max(info.height, 1);
        baseline = info.baseline;
    }
    w = std::max(w, 2);
    h = std::max(h, 1);
    FrameBitmap& b = gump->Prepare(w, h, "CInputGump::Redraw");
    FontManager::DrawString(b.surface(), 0, baseline, font, hue, shown.c_str());
}

void CInputGump::RedrawUnicode(CInputGump* gump, const char16_t* text, int32_t hue) {
    if (!gump || !ValidGump(gump, __LINE__)) return;
    BringToFront(gump, 1);
    if (!text) text = u"";
    // The Unicode font is global state, so it is put back after drawing for the other users of it.
    const int32_t savedFont = UnicodeGetFont();
    UnicodeSetFont(BarkFontNumber);
    int32_t w = 0, h = 0, third = 0;
    UnicodeCalcInfo(text, &w, &h, &third);
    // One pixel is added on each side for the outline, which is why the text is drawn at (1, 1).
    // Text measuring 30 x 12 gets a 32 x 14 frame.
    w = w > 0 ? w + 2 : 2;
    h = std::max(h + 2, 1);
    FrameBitmap& b = gump->Prepare(w, h, "CInputGump::RedrawUnicode");
    UnicodeDrawString(b.surface(), text, 1, 1, UnicodeTextColour(hue));
    OutlineTextPixels(b.pixels.data(), b.width, b.height, b.pitch, OUTLINE_COLOUR);
    UnicodeSetFont(savedFont);
}

CGump* ShowInputLine(CGump* line, const char* narrow, const char16_t* wide, int32_t hue, int32_t font) {
    auto* gump = static_cast<CInputGump*>(line);
    if (!gump || !ValidGump(gump, __LINE__) || !gump->IsInputGump()) return new CInputGump(narrow, wide, hue, font);
    if (wide) CInputGump::RedrawUnicode(gump, wide, hue);
    else CInputGump::Redraw(gump, narrow, hue, font);
    return gump;
}
