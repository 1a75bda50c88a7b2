/*
 * Shows a tip or a notice, handed over as ready-broken lines, in a scrolling window. The
 * constructor copies the lines, and from then on topLine is the scroll position: paging and thumb
 * moves change it, and Layout repaints the whole of frame 0 from it. The next and previous buttons
 * of a tip send a request and destroy the window. Closing a tip stores its check box in ShowTips.
 * InstallTipsHooks connects all this to serverWindows and has to run before a window can be opened
 * that way.
 */
#include "ingame/CTipsGump.h"

#include <algorithm>
#include <cstdlib>

#include "core/Settings.h"
#include "ingame/CTextGump.h"
#include "ingame/IngameHooks.h"
#include "ui/WindowSteps.h"
#include "ingame/ServerWindows.h"
#include "net/ClientMessages.h"
#include "net/SendOnCurrent.h"
#include "render/FontManager.h"
#include "ui/CButtonGump.h"
#include "ui/CInputControlGump.h"
#include "ui/CResizeGump.h"
#include "ui/CThumbGump.h"
#include "ui/CToggleControlGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"

namespace {

// asTips casts on this label alone, so no other kind of window may carry it.
constexpr const char* TIPS_LABEL = "tips gump";


// The callbacks get the button's owner: the window (its label is the one constant).
CTipsGump* asTips(CGump* g) {
    return g && g->IsAlive() && g->label == TIPS_LABEL ? static_cast<CTipsGump*>(g) : nullptr;
}

// Asks for the neighbour of the tip numbered LastTip, cut to 16 bits: flag 1 for the next, 0 for
// the previous. Destroying the window comes last, as the button that called belongs to it.
void sendTipRequest(CGump* owner, uint8_t flag) {
    CTipsGump* tips = asTips(owner);
    if (!tips) return;
    const uint16_t number = uint16_t(LastTip);
    SendOnCurrentSocket<Msg{0xA7}>([&](MessageWriter& m) { BuildTipRequestPacket(m, number, flag); });
    tips->Destroy(1);
}

} // namespace

// A tip opens at the given place, a notice at (20, 20) whatever was passed.
CTipsGump::CTipsGump(int32_t gx, int32_t gy, const std::vector<std::string>& given, bool tip)
    : CGump(tip ? gx : 20, tip ? gy : 20, nullptr, nullptr, 2, 0, OPEN_HEIGHT), isTip(tip ? 1 : 0) {
    label = TIPS_LABEL;
    gumpArt = ART;
    width = std::max((GumpArtWidth(ART) + 7) & ~7, 8);
    stride = width;
    const int32_t minimizedArt = 2507;
    GetGumpArtSize(minimizedArt, &minimizedWidth, &minimizedHeight);
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    frames[1] = std::make_unique<FrameBitmap>(std::max(minimizedWidth, 1), std::max(minimizedHeight, 1));
    DrawGumpArt(CopySpanTransparent, tip ? 2507 : 2515, 0, 0, frames[1]->surface());
    for (const std::string& line : given) {
        // Lines past MAX_LINES are dropped, and each kept line is cut to LINE_BYTES bytes.
        if (int32_t(lines.size()) >= MAX_LINES) break;
        lines.push_back(line.substr(0, LINE_BYTES));
    }
    lineCount = int32_t(lines.size());
    setTextArea();

    const int32_t h2094 = GumpArtHeight(2094);
    thumb = new CThumbGump(256, 72, 1, height - h2094 - 56, 31);
    CGump::Link(thumb, this);
    AddMinimizeAndResize(this, h2094);
    // The track's ends: repeat buttons of no action of their own.
    CGump::Link(new CButtonGump(249, 56, CButtonGump::REPEAT, 0, nullptr, 2084, 2084, 0), this);
    CGump::Link(new CButtonGump(249, height - h2094 - 52, CButtonGump::REPEAT, 0, nullptr, 2085, 2085, 0), this);
    if (isTip) {
        CGump::Link(new CButtonGump(251, height - h2094 - 24, CButtonGump::PUSH, 0, NextTipCallback, 2509, 2509, 0),
                    this);
        CGump::Link(new CButtonGump(35, height - h2094 - 24, CButtonGump::PUSH, 0, PreviousTipCallback, 2508, 2508, 0),
                    this);
        // The box says the opposite of the setting: it starts ticked when ShowTips is off. A
        // notice has no box, and dontShowBox tells the two apart in Close together with isTip.
        dontShowBox = new CToggleControlGump(96, height - h2094 - 27, 2510, 2511, 9, 648, "Don't show again",
                                             ShowTips ? 0 : 1, 0, 0);
        CGump::Link(dontShowBox, this);
    }
    placeThumb();
    Layout();
}

void CTipsGump::setTextArea() { SetScrollingTextArea(width, height, &textLeft, &textTop, &textRight, &textBottom); }

// Lines all take the same step, so the position is counted in lines, not in measured pixels as in
// the journal.
void CTipsGump::placeThumb() {
    if (thumb && thumb->IsAlive()) CThumbGump::SetPosition(thumb, topLine, lineCount);
}

void CTipsGump::Layout() {
    if (!frames[0]) return;
    FrameBitmap& frame = *frames[0];
    // The pictures are drawn with transparency and would let old text show through, so the frame
    // is cleared first.
    std::fill(frame.pixels.begin(), frame.pixels.end(), uint16_t(0));
    const int32_t h2093 = GumpArtHeight(2093), h2094 = GumpArtHeight(2094);
    DrawVerticalFrame(ART, 2, frame, h2093 - 1, h2094);
    const Surface s = frame.surface();
    if (isTip) DrawGumpArt(CopySpanTransparent, 2506, 127, h2093 + 9, s);
    else DrawGumpArt(CopySpanTransparent, 2514, 112, h2093 + 11, s);
    DrawGumpArt(CopySpanTransparent, 2091, 30, h2093 + 34, s);
    DrawGumpArt(CopySpanTransparent, 2091, 31, height - h2094 - 48, s);
    // A small window has no text area: at height 140 the bottom is 62, above the top at 68. Only
    // the art is drawn then.
    if (textRight < textLeft || textBottom < textTop) return;
    const Surface area = ClippedSurface(s, ScreenRect{textLeft, textTop, textRight + 1, textBottom + 1});
    int32_t y = textTop;
    for (int32_t i = std::max(topLine, 0); i < lineCount && y <= textBottom; ++i, y += LINE_STEP)
        // One line with its top at y (no wrapping: the handler broke the lines), clipped.
        FontManager::DrawstringBuf(area, textLeft, y, FONT, 0, lines[size_t(i)].c_str(), 0x7fff);
}

void CTipsGump::Draw(const ScreenRect& rect) { DrawMinimizable(rect); }

int32_t CTipsGump::HitTest(int32_t hx, int32_t hy) { return WindowSteps::HitInSize(*this, hx, hy); }

void CTipsGump::OnLButtonDown(int32_t px, int32_t py) {
    // Makes the next hover tick page at once.
    pageCounter = 1;
    WindowSteps::Press(*this, px, py);
}

void CTipsGump::OnMouseDrag(int32_t px, int32_t py) {
    MouseManager::SetCursor(0);
    WindowSteps::Drag(*this, px, py);
}

void CTipsGump::OnHoverTick() {
    if (mouseDown) {
        // The first tick after the press pages, then every second one.
        if (pageCounter == 1) {
            // The counter runs 1, 0, 1, 0 while the button is held, and a 1 pages.
            pageCounter = 0;
            PageAt(dragX, dragY);
        } else {
            ++pageCounter;
        }
    }
    WindowSteps::ExpirePress(*this);
}

// Moves topLine by PAGE_LINES towards a press on the track. An empty window returns first, which
// keeps lineCount - 1 from being negative.
void CTipsGump::PageAt(int32_t px, int32_t py) {
    if (minimized || lineCount == 0 || !thumb || !thumb->IsAlive()) return;
    if (px < width - 48 || px > width - 25 || py < textTop || py > textBottom) return;
    const bool up = py < thumb->y - 8;
    topLine = up ? std::max(topLine - PAGE_LINES, 0) : std::min(topLine + PAGE_LINES, lineCount - 1);
    // The thumb is first placed for the new topLine, then held at the pressed point if it went
    // past it.
    placeThumb();
    // The thumb never passes the pressed point.
    if ((up && thumb->y < py) || (!up && thumb->y > py)) thumb->y = std::clamp(py, thumb->minY, thumb->maxY);
    Layout();
}

void CTipsGump::OnLButtonUp(int32_t, int32_t) {
    WindowSteps::Release(*this);
    MouseManager::ReleaseCaptureOf(this);
}

void CTipsGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

void CTipsGump::OnScrollThumbMoved(int32_t position, int32_t trackLength, CGump*) {
    // A track of no length has no positions.
    if (trackLength <= 0) return;
    if (position <= 1) topLine = 0;
    else if (position == trackLength) topLine = lineCount - 1;
    else topLine = int32_t(int64_t(position) * lineCount / trackLength);
    // With no lines the end position would give -1; the clamp makes it 0.
    topLine = std::clamp(topLine, 0, std::max(lineCount - 1, 0));
    Layout();
}

// The lines do not wrap, so topLine stays valid at the new size. The children must move before
// width and height change, because their halves are judged by the old size.
void CTipsGump::Resize(int32_t newWidth, int32_t newHeight, int32_t) {
    const int32_t w = std::max((newWidth + 7) & ~7, 8), h = std::max(newHeight, 1);
    MoveChildrenForResize(this, thumb, nullptr, w - width, h - height);
    width = stride = w;
    height = h;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    setTextArea();
    placeThumb();
    Layout();
}

void CTipsGump::Close() {
    // The box is read while it is still alive, before the base Close, and only a tip changes the
    // setting.
    if (isTip && dontShowBox && dontShowBox->IsAlive()) {
        ShowTips = dontShowBox->isOn ? 0 : 1;
        ingameHooks.saveShowTips(ShowTips != 0);
    }
    thumb = nullptr;
    dontShowBox = nullptr;
    CGump::Close();
}

void NextTipCallback(CGump* owner) { sendTipRequest(owner, 1); }
void PreviousTipCallback(CGump* owner) { sendTipRequest(owner, 0); }

void InstallTipsHooks() {
    serverWindows.openTips = [](int32_t x, int32_t y, const std::vector<std::string>& lines, bool isTip, bool beside) {
        // A notice takes its own place; only the place beside the game view moves it.
        auto* tips = new CTipsGump(x, y, lines, isTip);
        CGump::Link(tips, nullptr);
        // The window is linked before it is moved beside the game view.
        if (beside) CGump::PlaceBesideGameView(tips);
    };
}
