/*
 * Drawing and building helpers shared by the front-end screens. MakeScreenFrame gives a gump its
 * single bitmap, DrawArtInto paints art into it, and DrawBitmapGump later copies it to the screen
 * piece being drawn, followed by the gump's children. The Add functions create a control, set its
 * tooltip and link it to its owner.
 */
#include "frontend/FrontEndDraw.h"

#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/GumpArt.h"

#include <memory>

void DrawBitmapGump(CGump* gump, const ScreenRect& rect) {
    if (!gump || !gump->visible || gump->frames.empty() || !gump->frames[0]) return;
    const FrameBitmap& bitmap = *gump->frames[0];
    int32_t sx = 0, sy = 0;
    CGump::GumpToScreenCoords(gump, &sx, &sy);
    const ScreenRect r{sx, sy, sx + bitmap.width, sy + bitmap.height};
    if (!RectsOverlap(r, rect)) return;
    ScreenRect inside;
    ClipRect(r, rect, &inside);
    const CGumpManager::GumpPiece& piece = CGumpManager::CurrentPiece();
    // Screen coordinates become piece coordinates: a 640 by 480 gump at (100, 50), drawn for {0,
    // 0, 200, 200} into a piece at (64, 0), gets the clip {36, 50, 136, 200}.
    const ScreenRect clip{inside.left - piece.x, inside.top - piece.y, inside.right - piece.x,
                          inside.bottom - piece.y};
    BlitBuffer16Clipped(CopySpanTransparent, bitmap.pixels.data(), clip, bitmap.width, bitmap.height,
                        r.left - piece.x, r.top - piece.y, piece.back, bitmap.pitch);
    // Runs from the last sibling to the first, so the first child ends up on top. Children get the
    // clipped rectangle and cannot show outside this gump's frame.
    for (CGump* child = gump->lastChild; child; child = child->prevSibling) {
        // A child that fails the check ends the walk, as its sibling link cannot be relied on
        // either.
        if (!ValidGump(child, __LINE__)) break;
        child->Draw(inside);
    }
}

// Replaces frame 0, so a reference from an earlier call no longer holds. A size of zero or less
// becomes 1.
FrameBitmap& MakeScreenFrame(CGump* gump, int32_t width, int32_t height) {
    gump->SetFrameCount(1);
    gump->frames[0] = std::make_unique<FrameBitmap>(width > 0 ? width : 1, height > 0 ? height : 1);
    gump->currentFrame = 0;
    return *gump->frames[0];
}

void DrawArtInto(FrameBitmap& bitmap, int32_t art, int32_t x, int32_t y) {
    DrawGumpArt(CopySpanTransparent, art, x, y, bitmap.surface());
}

CButtonGump* AddScreenButton(CGump* owner, int32_t x, int32_t y, int32_t normal, int32_t pressed, int32_t hover,
                             ButtonCallback callback, int32_t tooltip) {
    auto* b = new CButtonGump(x, y, CButtonGump::PUSH, 0, callback, normal, pressed, 0);
    b->hoverArt = hover;
    b->tooltipId = tooltip;
    CGump::Link(b, owner);
    return b;
}

CInputControlGump* AddScreenLabel(CGump* owner, int32_t x, int32_t y, int32_t w, int32_t font, int32_t hue,
                                  const char* text, int32_t tooltip, int32_t limit) {
    auto* label = new CInputControlGump(x, y, w, 30, CInputControlGump::PICK, limit, font, hue, 0, 0, 0, text);
    label->tooltipId = tooltip;
    CGump::Link(label, owner);
    label->Redraw();
    return label;
}

// Takes coordinates relative to the gump, with the far edges excluded: a frame 640 wide accepts x
// 0 to 639.
bool InsideScreenFrame(CGump* g, int32_t x, int32_t y) {
    const FrameBitmap* b = g->frames.empty() ? nullptr : g->frames[0].get();
    return g->visible && b && x >= 0 && y >= 0 && x < b->width && y < b->height;
}
