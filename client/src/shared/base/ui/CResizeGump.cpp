/*
 * Shows a resize outline made of four thin child gumps and applies the chosen size when the left
 * button is released. StartResizeCallback creates the outline over its owner, SetCorner limits the
 * size and redraws the edges, and OnLButtonUp hands the result to the target's Resize. g_active
 * holds the current outline: the constructor replaces it and Close clears it. EndResizeOf cuts the
 * tie to a target that is going away.
 */
#include "ui/CResizeGump.h"

#include <algorithm>

#include "core/KVReport.h"
#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "ui/CDumbGump.h"
#include "ui/MouseManager.h"

namespace {

// The outline that is up (one at a time: it holds the mouse capture).
CResizeGump* g_active = nullptr;

int32_t even(int32_t v) { return (v & 1) ? v + 1 : v; }

// White has all 16 bits set in 565, but only the low 15 in 555.
uint16_t white() { return GraphicManager::getUse565() ? 0xffff : 0x7fff; }

} // namespace

CResizeGump::CResizeGump(int32_t gx, int32_t gy, int32_t initialWidth, int32_t initialHeight, int32_t minW,
                         int32_t minH, int32_t maxW, int32_t maxH, CGump* resizeTarget, int32_t flag)
    : CGump(gx, gy, nullptr, nullptr, 0, 0, 0), target(resizeTarget), resizeFlag(flag) {
    label = "resize gump";
    // No size below 1, no maximum below its minimum (near the screen's bottom the window's
    // room can be smaller than the minimum height: the minimum wins).
    minWidth = even(std::max(minW, 1));
    minHeight = std::max(minH, 1);
    // The maximum is raised to the already rounded minimum, so the clamps below never get a low
    // bound above the high one.
    maxWidth = even(std::max(maxW, minWidth));
    maxHeight = std::max(maxH, minHeight);
    width = maxWidth;
    height = maxHeight;
    stride = width;
    curWidth = even(std::clamp(initialWidth, minWidth, maxWidth));
    curHeight = std::clamp(initialHeight, minHeight, maxHeight);
    prevWidth = curWidth;
    prevHeight = curHeight;
    // Top, right, bottom, left. Each bitmap has the full maximum length, so any allowed size can
    // be drawn without a new allocation.
    const int32_t sizes[4][2] = {{maxWidth, 2}, {2, maxHeight}, {maxWidth, 2}, {2, maxHeight}};
    for (int32_t i = 0; i < 4; ++i) {
        m_edges[i] = new CDumbGump(0, 0, sizes[i][0], sizes[i][1], 0, nullptr, -1);
        CGump::Link(m_edges[i], this);
    }
    if (g_active && g_active != this && g_active->IsAlive()) g_active->Destroy(1);
    g_active = this;
    SetCorner(target && target->IsAlive() ? target->dragX : curWidth, target && target->IsAlive() ? target->dragY : curHeight);
    MouseManager::SetCapture(this);
}

void CResizeGump::SetCorner(int32_t cx, int32_t cy) {
    prevWidth = curWidth;
    prevHeight = curHeight;
    // Rounding up after the clamp can't pass maxWidth, which is itself even: with a maximum of
    // 302, a corner at 301 gives 302.
    curWidth = even(std::clamp(cx, minWidth, maxWidth));
    curHeight = std::clamp(cy, minHeight, maxHeight);
    drawEdges();
}

void CResizeGump::drawEdges() {
    const uint16_t colour = white();
    for (int32_t i = 0; i < 4; ++i) {
        CDumbGump* edge = m_edges[i];
        if (!edge || !edge->IsAlive() || edge->frames.empty() || !edge->frames[0]) continue;
        FrameBitmap& b = *edge->frames[0];
        // Wipes the previous line, which would otherwise stay visible beyond the new end when the
        // outline shrinks.
        std::fill(b.pixels.begin(), b.pixels.end(), uint16_t(0));
        const Surface s = b.surface();
        if (i == 0 || i == 2) FillRect16(0, 0, curWidth - 1, 1, colour, s);
        else FillRect16(0, 0, 1, curHeight - 1, colour, s);
    }
    if (m_edges[1]) m_edges[1]->x = curWidth - 2;
    if (m_edges[2]) m_edges[2]->y = curHeight - 2;
}

void CResizeGump::SaveUnder(const ScreenRect& rect) {
    for (CGump* child = firstChild; child; child = child->nextSibling)
        if (ValidGump(child, __LINE__)) child->SaveUnder(rect);
}

void CResizeGump::Draw(const ScreenRect& rect) {
    if (visible) DrawChildren(rect);
}

void CResizeGump::OnLButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    CGump* resized = target;
    // Cleared before Resize runs, so an EndResizeOf call for that window from inside it finds no
    // match and leaves the outline to the Destroy below.
    target = nullptr;
    // The window may have closed meanwhile (its close ends this outline first, so a live
    // target here is the one the outline was made for).
    if (resized && resized->IsAlive()) resized->Resize(curWidth, curHeight, resizeFlag);
    Destroy(1);
}

void CResizeGump::Close() {
    // The test keeps a newer outline registered if the one it replaced closes later.
    if (g_active == this) g_active = nullptr;
    target = nullptr;
    for (CDumbGump*& e : m_edges) e = nullptr;
    CGump::Close();
}

void EndResizeOf(CGump* gump) {
    // Only the window being resized ends the outline; a closing outline that passes itself is
    // ignored.
    if (!gump || !g_active || g_active == gump || g_active->target != gump) return;
    CResizeGump* outline = g_active;
    outline->target = nullptr;
    outline->Destroy(1);
}

void StartResizeCallback(CGump* owner) {
    if (!owner || !owner->IsAlive()) return;
    // Leaves 20 pixels below the outline: on a 600-pixel-high buffer an owner at y 300 gets 280.
    // At y 400 it gets 180, which the constructor raises to 220. Minimum and maximum width are
    // both the owner's, so only the height can change.
    const int32_t room = BackBuffer.height - owner->y - 20;
    auto* outline = new CResizeGump(owner->x, owner->y, owner->width, owner->height, owner->width, 220, owner->width,
                                    room, owner, 0);
    if (room < 220)
        KVReport::message("StartResizeCallback: %d pixels of room below the window; the outline keeps its minimum "
                          "height.\n",
                          int(room));
    CGump::Link(outline, nullptr);
}
