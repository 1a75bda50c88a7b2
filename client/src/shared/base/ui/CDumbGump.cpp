#include "ui/CDumbGump.h"

#include <algorithm>
#include <cstring>

#include "core/AppState.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/SkipDrawHandler.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CUnicodeInputControlGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "ui/WindowSteps.h"

namespace {

constexpr int32_t TEXT_HUE = 902;

// The draw step shared by the pictures: frame 0 with the given span.
void drawBitmap(CGump* g, const ScreenRect& rect, SpanFn span) {
    if (!g->frames.empty() && g->frames[0]) BlitBitmapAtGump(g, *g->frames[0], rect, span);
}

// A frame bitmap of at least 0 x 0 pixels, rows of its own width.
std::unique_ptr<FrameBitmap> makeBitmap(int32_t w, int32_t h) {
    return std::make_unique<FrameBitmap>(std::max(w, 0), std::max(h, 0), std::max(w, 0));
}

struct ItemArea {
    int32_t art;
    ScreenRect area;
};
const ItemArea ITEM_AREAS[] = {
    {7, {30, 30, 270, 170}},   {9, {20, 85, 124, 196}},   {60, {44, 65, 186, 159}},  {61, {29, 34, 137, 128}},
    {62, {33, 36, 142, 148}},  {63, {19, 47, 182, 123}},  {64, {16, 38, 152, 125}},  {65, {35, 38, 145, 116}},
    {66, {18, 105, 162, 178}}, {73, {18, 105, 162, 178}}, {74, {18, 105, 162, 178}}, {67, {16, 51, 184, 124}},
    {75, {16, 51, 184, 124}},  {68, {20, 10, 170, 100}},  {71, {16, 10, 148, 138}},  {72, {16, 10, 154, 94}},
    {81, {16, 10, 154, 94}},   {76, {46, 74, 196, 184}},  {77, {76, 12, 140, 68}},   {78, {24, 96, 196, 152}},
    {79, {24, 96, 196, 152}},  {82, {0, 0, 110, 62}},     {2330, {0, 0, 282, 230}},  {2350, {0, 0, 282, 210}},
};

// Container item graphics (inclusive ranges) and the gump art each opens on.
struct ContainerArt {
    uint16_t first, last;
    int16_t art;
};
const ContainerArt CONTAINER_ARTS[] = {
    {2448, 2448, 65}, {2476, 2476, 65}, {2481, 2481, 65},   {2472, 2472, 75},   {3712, 3712, 75},
    {2473, 2473, 68}, {3644, 3647, 68}, {3710, 3710, 68},   {2474, 2474, 67},   {3709, 3709, 67},
    {2475, 2475, 74}, {3708, 3708, 74}, {2480, 2480, 60},   {2482, 2482, 60},   {3701, 3701, 60},
    {3705, 3705, 60}, {2604, 2607, 81}, {2612, 2615, 81},   {2620, 2635, 81},   {2608, 2611, 72},
    {2616, 2619, 72}, {2636, 2637, 78}, {2640, 2641, 78},   {2638, 2639, 79},   {2642, 2643, 79},
    {2711, 2718, 77}, {3612, 3612, 2350}, {4013, 4013, 2350}, {3648, 3649, 66}, {3650, 3651, 73},
    {3702, 3702, 61}, {3703, 3704, 62}, {3707, 3707, 62},   {3711, 3711, 62},   {3715, 3715, 62},
    {4011, 4011, 62}, {4014, 4014, 62}, {4104, 4104, 62},   {5453, 5453, 62},   {6464, 6464, 62},
    {6870, 6871, 62}, {3706, 3706, 63}, {4006, 4006, 2330}, {7774, 7774, 82},   {11000, 11000, 71},
    {15973, 15973, 76}, {16019, 16019, 76}, {16046, 16046, 76}, {16057, 16057, 76},
};

} // namespace

// --- the plain picture ---

CDumbGump::CDumbGump(int32_t gx, int32_t gy, int32_t w, int32_t h, int32_t image, const uint16_t* pixels,
                     int32_t art)
    : CGump(gx, gy, nullptr, nullptr, 1, std::max(w, 0), std::max(h, 0)), artImage(image) {
    label = "dumb gump";
    gumpArt = 0;
    stride = width;
    frames[0] = makeBitmap(width, height);
    FrameBitmap& b = *frames[0];
    if (pixels) std::copy(pixels, pixels + size_t(width) * size_t(height), b.pixels.begin());
    if (art != -1) DrawGumpArt(CopySpan, art, 0, 0, b.surface());
}

void CDumbGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    if (drawArtImage) {
        int32_t sx = 0, sy = 0;
        GumpToScreenCoords(this, &sx, &sy);
        const CGumpManager::GumpPiece& p = CGumpManager::CurrentPiece();
        const Surface target =
            ClippedSurface(p.back, ScreenRect{rect.left - p.x, rect.top - p.y, rect.right - p.x, rect.bottom - p.y});
        SkipDraw(target, CopySpan, GetArtImage(artImage), sx - p.x, sy - p.y);
        return;
    }
    drawBitmap(this, rect, translucent ? TranslucentSpanTransparent : CopySpanTransparent);
}

// --- the sign ---

void GetContainerItemArea(int32_t art, ScreenRect* area) {
    if (!area) return;
    *area = ScreenRect{0, 0, 200, 200};
    for (const ItemArea& a : ITEM_AREAS)
        if (a.art == art) *area = a.area;
}

int32_t GetContainerGumpArt(int32_t graphic) {
    const uint16_t g = uint16_t(graphic);
    for (const ContainerArt& c : CONTAINER_ARTS)
        if (g >= c.first && g <= c.last) return c.art;
    return 9;
}

CSignGump::CSignGump(int32_t gx, int32_t gy, int32_t art, const char* text, CObj* signOwner)
    : CGump(gx, gy, nullptr, signOwner, 1, 0, 0) {
    label = "sign gump";
    gumpArt = art;
    GetGumpArtSize(art, &width, &height);
    stride = width;
    frames[0] = makeBitmap(width, height);
    FrameBitmap& b = *frames[0];
    DrawGumpArt(CopySpanTransparent, art, 0, 0, b.surface());
    ScreenRect area;
    GetContainerItemArea(art, &area);
    if (text && area.right > area.left)
        FontManager::DrawstringBuf(ClippedSurface(b.surface(), area), area.left, area.top, 1, TEXT_HUE, text,
                                   area.right - area.left + 1);
}

void CSignGump::Draw(const ScreenRect& rect) {
    if (visible) drawBitmap(this, rect, CopySpanTransparent);
}

int32_t CSignGump::HitTest(int32_t hx, int32_t hy) {
    return WindowSteps::OpaqueAt(WindowSteps::FirstFrame(*this), hx, hy);
}

void CSignGump::OnLButtonDown(int32_t lx, int32_t ly) {
    BringToFront(this, 0);
    dragging = 1;
    dragX = lx;
    dragY = ly;
}

void CSignGump::OnLButtonUp(int32_t, int32_t) {
    dragging = 0;
    MouseManager::SetCapture(nullptr);
}

void CSignGump::OnMouseDrag(int32_t lx, int32_t ly) {
    if (dragging) MoveBy(this, lx - dragX, ly - dragY, 1);
}

void CSignGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    Destroy(1);
}

// --- the message box ---

CWaitingGump::CWaitingGump(int32_t, int32_t, const char* boxText, CGump* hidden, int32_t progress, int32_t large,
                           int32_t toMenu)
    : CGump(0, 0, nullptr, nullptr, 2, 0, 0), largeLayout(large), returnToMenu(toMenu), hiddenGump(hidden) {
    text = boxText ? boxText : "";
    if (text.size() > TEXT_BYTES - 1) text.resize(TEXT_BYTES - 1);
    build(progress);
}

CWaitingGump::CWaitingGump(int32_t, int32_t, const char16_t* boxText, CGump* hidden, int32_t progress,
                           int32_t large, int32_t toMenu)
    : CGump(0, 0, nullptr, nullptr, 2, 0, 0), largeLayout(large), returnToMenu(toMenu), hiddenGump(hidden),
      unicode(1) {
    textW = boxText ? boxText : u"";
    if (textW.size() > TEXT_BYTES / 2 - 1) textW.resize(TEXT_BYTES / 2 - 1);
    build(progress);
}

void CWaitingGump::build(int32_t progress) {
    label = "waiting gump";
    gumpArt = BACKGROUND_ART;
    previousFocus = CGumpManager::focusGump;
    CGumpManager::SetFocusGump(this);

    int32_t fw = 0, fh = 0;
    GetGumpArtSize(BACKGROUND_ART, &fw, &fh);
    width = largeLayout ? 2 * fw + 268 : 2 * fw + 115;
    height = largeLayout ? 2 * fh + 124 : 2 * fh + 33;
    stride = width;
    if (AppState::inWorld) {
        x = GraphicManager::getGameplayWindowPixelWidth() / 2 - width / 2;
        y = GraphicManager::getGameplayWindowPixelHeight() / 2 - height / 2;
    } else {
        x = 320 - width / 2;
        y = 240 - height / 2;
    }

    frames[1] = makeBitmap(width, height);
    FillNinePieceBackground(BACKGROUND_ART, *frames[1], 0);
    frames[0] = std::make_unique<FrameBitmap>(*frames[1]);
    const Surface face = frames[0]->surface();
    const ScreenRect textBox = largeLayout ? ScreenRect{44, 44, 312, 168} : ScreenRect{44, 44, 159, 77};
    const int32_t wrap = largeLayout ? 268 : 115;
    if (unicode) {
        const int32_t font = UnicodeGetFont(), space = UnicodeGetSpaceWidth();
        const bool shade = UnicodeGetShade();
        UnicodeSetFont(0);
        UnicodeSetSpaceWidth(6);
        UnicodeSetShade(false);
        UnicodeDrawWrapped(ClippedSurface(face, textBox), wrap, textW.c_str(), 44, 44,
                           HueManager::GetHueColor(TEXT_HUE, 31), false);
        UnicodeSetFont(font);
        UnicodeSetSpaceWidth(space);
        UnicodeSetShade(shade);
    } else {
        FontManager::DrawstringBuf(ClippedSurface(face, textBox), 44, 44, largeLayout ? 2 : 1, TEXT_HUE, text.c_str(),
                                   wrap);
    }

    int32_t bw = 0, bh = 0;
    GetGumpArtSize(1150, &bw, &bh);
    const bool busyForm = progress == 1;
    auto* button = new CButtonGump((width - bw) / 2, height - 2 * bh, CButtonGump::PUSH, 0, WaitingGumpButtonCallback,
                                   busyForm ? 1150 : 1153, busyForm ? 1152 : 1155, 0);
    button->hoverArt = busyForm ? 1151 : 1154;
    Link(button, this);
    if (busyForm && largeLayout) {
        busy = 1;
        MouseManager::BeginBusy();
        MouseManager::SetCursor(MouseManager::CURSOR_BUSY);
    }
}

CWaitingGump::~CWaitingGump() {
    if (IsAlive()) Close();
}

void CWaitingGump::Close() {
    if (!IsAlive()) return;
    if (busy) {
        busy = 0;
        MouseManager::EndBusy();
        MouseManager::SetCursor(0);
    }
    CGumpManager::ForgetRoles(this);
    CGump* back = previousFocus;
    previousFocus = nullptr;
    if (back && !AppState::quitting && ValidGump(back, __LINE__)) {
        CGumpManager::SetFocusGump(back);
        // The field that has the focus again shows its caret.
        if (back->IsInputControl()) static_cast<CInputControlGump*>(back)->Redraw();
        else if (back->IsUnicodeInputControl()) static_cast<CUnicodeInputControlGump*>(back)->Redraw();
    } else if (CGumpManager::focusGump == this) {
        CGumpManager::ReleaseFocusGump();
    }
    CGump::Close();
}

void CWaitingGump::ForgetReference(CGump* closing) {
    if (hiddenGump == closing) hiddenGump = nullptr;
    if (previousFocus == closing) previousFocus = nullptr;
}

int32_t CWaitingGump::HitTest(int32_t hx, int32_t hy) {
    if (largeLayout) return 1;
    return WindowSteps::OpaqueAt(WindowSteps::FirstFrame(*this), hx, hy);
}

void CWaitingGump::OnLButtonDown(int32_t lx, int32_t ly) {
    if (CGumpManager::modalGump != this) BringToFront(this, 0);
    dragging = 1;
    dragX = lx;
    dragY = ly;
}

void CWaitingGump::OnLButtonUp(int32_t, int32_t) {
    dragging = 0;
    MouseManager::SetCapture(nullptr);
}

void CWaitingGump::OnMouseDrag(int32_t lx, int32_t ly) {
    if (dragging && !largeLayout) MoveBy(this, lx - dragX, ly - dragY, 1);
}

int32_t CWaitingGump::OnKey(int32_t key) {
    if (key == 13) WaitingGumpButtonCallback(this);
    return 0;
}

void WaitingGumpButtonCallback(CGump* g) {
    if (!ValidGump(g, __LINE__) || !g->IsWaitingGump()) return;
    auto* box = static_cast<CWaitingGump*>(g);
    if (box->hiddenGump && ValidGump(box->hiddenGump, __LINE__)) box->hiddenGump->visible = 1;
    if (CGumpManager::waitingGump == box) CGumpManager::waitingGump = nullptr;
    if (box->returnToMenu) uiHooks.returnToMainMenu();
    else box->Destroy(1);
}

void ForgetWaitingReference(CGump* waiting, CGump* closing) {
    if (waiting && waiting->IsWaitingGump()) static_cast<CWaitingGump*>(waiting)->ForgetReference(closing);
}
