/*
 * Keeps a text list in one bitmap and repaints it whenever the hover state changes. The
 * constructor fills the inherited list fields and then draws once; the mouse handlers change
 * panelHover or highlighted and call Refresh. A pick goes first to the target input, then to the
 * opener through OnChildChanged.
 */
#include "ui/CPanelChoiceGump.h"

#include <algorithm>
#include <cstdio>

#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "ui/CInputControlGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"

CPanelChoiceGump::CPanelChoiceGump(int32_t px, int32_t py, int32_t w, int32_t h, CGump* panelOpener,
                                   CInputControlGump* fills, int32_t art, int32_t wide, const char* titleText) {
    label = "CPanelChoiceGump";
    x = restoreX = minimizedX = px;
    y = restoreY = minimizedY = py;
    width = std::max(w, 0);
    height = std::max(h, 0);
    stride = width;
    gumpArt = art;
    opener = panelOpener;
    target = fills;
    unicodeTexts = wide != 0;
    font = HIT_FONT;
    std::snprintf(title, sizeof title, "%s", titleText ? titleText : "");
    listLeft = 0, listTop = 0, listRight = width, listBottom = height;
    SetFrameCount(1);
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    // Must come last: drawing reads the frame, title and list bounds set above. Called from a
    // constructor, it runs this class's Refresh even for a derived object.
    Refresh();
}

void CPanelChoiceGump::Refresh() {
    if (frames.empty() || !frames[0]) return;
    const Surface s = frames[0]->surface();
    if (title[0]) FontManager::DrawstringBuf(s, 28, height - 88, 6, 0, title, width - 40, 0, 14);
    const FontLineInfo aq = FontManager::CalcInfo(DRAW_FONT, "Aq");
    const int32_t rowH = std::max(aq.height, 1);
    const Surface textArea = ClippedSurface(s, ScreenRect{listLeft, listTop, listRight, listBottom});
    itemCount = std::clamp(itemCount, 0, MAX_ITEMS);
    // The inner max keeps the upper bound at 0 for an empty list, since clamp needs low <= high.
    firstShown = std::clamp(firstShown, 0, std::max(itemCount - 1, 0));
    // 64-bit counters keep top + rowH from overflowing. With listTop 0, listBottom 40 and rowH 15,
    // rows start at 0, 15 and 30; 45 ends the loop, and textArea clips the text of the last row.
    for (int64_t i = firstShown, top = listTop; i < itemCount && top <= listBottom; ++i, top += rowH) {
        const int32_t item = int32_t(i), rowTop = int32_t(top);
        for (int32_t m = 0; m < 3; ++m)
            if (itemIds[item] == markerId[m]) DrawGumpArt(CopySpanTransparent, MARKER_ART[m], 26 + 14 * m, rowTop + 10, s);
        // panelHover lights all rows, not just the highlighted one; otherwise an item hue of 0
        // falls back to TEXT_HUE.
        const int32_t hue = item == highlighted || panelHover ? HOVER_HUE : itemHues[item] ? itemHues[item] : TEXT_HUE;
        if (unicodeTexts)
            FontManager::DrawUnicodeStringEllips(textArea, listLeft, rowTop + aq.baseline, DRAW_FONT, hue, itemTextsW[item]);
        else FontManager::DrawStringBufEllips(textArea, listLeft, rowTop + aq.baseline, DRAW_FONT, hue, itemTexts[item]);
    }
}

void CPanelChoiceGump::OnMouseOver(int32_t mx, int32_t my) {
    if (!panelHover) {
        panelHover = 1;
        Refresh();
    }
    MouseManager::SetCursor(MouseManager::CURSOR_DEFAULT);
    const int32_t now = ItemAt(mx, my);
    if (now == highlighted) return;
    highlighted = now;
    Refresh();
}

void CPanelChoiceGump::OnMouseLeave() {
    if (panelHover) {
        panelHover = 0;
        Refresh();
    }
    if (highlighted != -1) {
        highlighted = -1;
        Refresh();
    }
}

void CPanelChoiceGump::OnLButtonDown(int32_t px, int32_t py) {
    CScrollChoiceGump::OnLButtonDown(px, py);
    if (opener && ValidGump(opener, __LINE__)) opener->OnChildChanged(this);
}

// The target is filled before the opener is told, so the opener can read the new value. That call
// may end this panel, hence the IsAlive test before the second notice.
void CPanelChoiceGump::PickAt(int32_t px, int32_t py) {
    const int32_t item = ItemAt(px, py);
    if (item < 0) return;
    const bool haveOpener = opener && ValidGump(opener, __LINE__);
    if (target && ValidGump(target, __LINE__)) {
        target->value = itemIds[item];
        target->SetText(itemTexts[item]);
        target->Redraw();
        if (haveOpener) opener->OnChildChanged(target);
    }
    if (haveOpener && IsAlive()) opener->OnChildChanged(this);
}

void CPanelChoiceGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    goBack = 1;
}
