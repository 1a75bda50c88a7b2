/*
 * Shows the fighting-style window and moves the player's choice between its controls and the
 * shared three-byte settings. The constructor reads the bytes into two toggles and two sliders;
 * toggle changes arrive in OnChildChanged(), which also has showSliders() decide whether the
 * sliders are seen. The controls are only a draft until Apply or OK runs apply(), which writes the
 * bytes back and sends them. The callbacks defined here receive a plain CGump pointer and go
 * through asWindow() before touching it. CGumpManager::fightingGump names the open window, so that
 * OpenFightingGump() raises it instead of building a second.
 */
#include "ingame/CFightingGump.h"

#include <algorithm>

#include "ingame/IngameHooks.h"
#include "net/ClientMessages.h"
#include "net/SendOnCurrent.h"
#include "render/SkipDrawHandler.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CThumbGump.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "ui/WindowSteps.h"

namespace {

constexpr int32_t FIRST_STYLE = 1;

// ValidGump() comes before the virtual IsFightingGump() call, so a pointer it rejects is not asked
// for its type. Callers must handle null.
CFightingGump* asWindow(CGump* g) {
    return g && ValidGump(g, __LINE__) && g->IsFightingGump() ? static_cast<CFightingGump*>(g) : nullptr;
}

CThumbGump* makeSlider(int32_t x, int32_t y, int32_t value) {
    auto* s = new CThumbGump(x, y, 0, 197, 2117);
    s->hoverArt = 2118;
    // A stored byte can be as high as 255 while the scale ends at 100, so 180 is shown as 100.
    CThumbGump::SetPosition(s, std::clamp(value, 0, 100), 100);
    return s;
}

// One pixel along the track, while the slider is shown and not at that end.
void step(CGump* window, bool second, int32_t dx) {
    CFightingGump* w = asWindow(window);
    if (!w) return;
    CThumbGump* s = second ? w->slider2 : w->slider1;
    if (!s || !s->visible) return;
    // The step is in pixels, not in percent; SliderValue() converts the position when the settings
    // are applied. Both ends of the track can be reached.
    const int32_t to = s->x + dx;
    if (to < s->minX || to > s->maxX) return;
    s->x = to;
}

void apply(CGump* window) {
    CFightingGump* w = asWindow(window);
    if (!w) return;
    uint8_t* settings = ingameHooks.fightingSettings();
    // The slider values are stored even while the second style hides them, so they are there again
    // when the window is reopened. SliderValue() stays within 0 to 100, so the casts to a byte
    // lose nothing.
    settings[0] = w->style1Toggle && w->style1Toggle->currentFrame ? 1 : 0;
    settings[1] = uint8_t(CFightingGump::SliderValue(w->slider1));
    settings[2] = uint8_t(CFightingGump::SliderValue(w->slider2));
    SendFightingStyle(settings[0], settings[1], settings[2]);
}

} // namespace

CFightingGump::CFightingGump(int32_t gx, int32_t gy) : CGump(gx, gy, nullptr, nullptr, 2, 0, 0) {
    label = "fightingstyle gump";
    gumpArt = ART;
    GetGumpArtSize(ART, &width, &height);
    GetGumpArtSize(MINIMIZED_ART, &minimizedWidth, &minimizedHeight);
    stride = width;
    // Frame 0 is the full window and frame 1 the minimised one; Draw() and HitTest() choose by
    // these indexes.
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    DrawGumpArt(CopySpanTransparent, ART, 0, 0, frames[0]->surface());
    frames[1] = std::make_unique<FrameBitmap>(minimizedWidth, minimizedHeight, minimizedWidth);
    DrawGumpArt(CopySpanTransparent, MINIMIZED_ART, 0, 0, frames[1]->surface());
    CGumpManager::fightingGump = this;

    const uint8_t* settings = ingameHooks.fightingSettings();
    const bool first = settings[0] == FIRST_STYLE;
    slider1 = makeSlider(92, 107, settings[1]);
    Link(slider1, this);
    slider2 = makeSlider(92, 150, settings[2]);
    Link(slider2, this);
    const struct {
        int32_t left, top, right, bottom;
        ButtonCallback callback;
    } steps[] = {{81, 108, 91, 121, SliderStepLeft1Callback},
                 {198, 108, 206, 121, SliderStepRight1Callback},
                 {81, 150, 91, 164, SliderStepLeft2Callback},
                 {198, 150, 206, 164, SliderStepRight2Callback}};
    for (const auto& s : steps)
        Link(new CButtonGump(s.left, s.top, s.right, s.bottom, CButtonGump::REPEAT, 0, s.callback, 0), this);
    style1Toggle = new CButtonGump(151, 64, CButtonGump::TOGGLE, first ? 1 : 0, nullptr, 2111, 2112, 0);
    style1Toggle->hoverArt = 2113;
    Link(style1Toggle, this);
    style2Toggle = new CButtonGump(85, 64, CButtonGump::TOGGLE, first ? 0 : 1, nullptr, 2114, 2115, 0);
    style2Toggle->hoverArt = 2116;
    Link(style2Toggle, this);
    Link(new CButtonGump(254, 20, 277, 44, CButtonGump::PUSH, 0, CGump::Minimize, 0), this);
    const struct {
        int32_t x, y, normal, pressed, hover;
        ButtonCallback callback;
    } buttons[] = {{25, 177, 2119, 2120, 2121, CloseGumpCallback},
                   {88, 178, 2122, 2123, 2124, FightingApplyCallback},
                   {151, 177, 2125, 2126, 2127, FightingDefaultCallback},
                   {213, 177, 2128, 2129, 2130, FightingOkCallback}};
    for (const auto& b : buttons) {
        auto* button = new CButtonGump(b.x, b.y, CButtonGump::PUSH, 0, b.callback, b.normal, b.pressed, 0);
        button->hoverArt = b.hover;
        Link(button, this);
    }
    showSliders();
}

// Covers a window deleted without being closed first, which would leave CGumpManager::fightingGump
// pointing at freed memory.
CFightingGump::~CFightingGump() {
    if (IsAlive()) Close();
}

void CFightingGump::Close() {
    if (!IsAlive()) return;
    if (CGumpManager::fightingGump == this) CGumpManager::fightingGump = nullptr;
    // Cleared before the base class closes the window, so that later calls of showSliders() or
    // SliderValue() meet null, which both accept.
    slider1 = slider2 = nullptr;
    style1Toggle = style2Toggle = nullptr;
    CGump::Close();
}

int32_t CFightingGump::SliderValue(const CThumbGump* slider) {
    if (!slider) return 0;
    const int64_t length = slider->AxisLength();
    if (length <= 0) return 0;
    // Widened to 64 bits before multiplying, then rounded down: position 37 on a track of 106
    // gives 3700 / 106 = 34. The clamp covers a position beyond the track.
    return int32_t(std::clamp<int64_t>(int64_t(slider->AxisPosition()) * 100 / length, 0, 100));
}

void CFightingGump::showSliders() {
    const int32_t on = style1Toggle && style1Toggle->currentFrame ? 1 : 0;
    if (slider1) slider1->SetVisible(on);
    if (slider2) slider2->SetVisible(on);
}

void CFightingGump::Draw(const ScreenRect& rect) {
    currentFrame = minimized ? 1 : 0;
    DrawFrame(rect);
    if (!minimized) DrawChildren(rect);
}

// Only a non-zero pixel counts as a hit, so clicks on the empty parts of the art miss the window.
// The bounds are those of the frame in use, as the two forms have their own sizes.
int32_t CFightingGump::HitTest(int32_t hx, int32_t hy) {
    const FrameBitmap* f = frames.size() > 1 ? frames[minimized ? 1 : 0].get() : nullptr;
    if (!f || hx < 0 || hy < 0 || hx >= f->width || hy >= f->height) return 0;
    return f->at(hx, hy) != 0;
}

void CFightingGump::OnLButtonDown(int32_t px, int32_t py) {
    BringToFront(this, 0);
    dragX = px;
    dragY = py;
    leftHeld = 1;
    clickMoved = 0;
    CountPress(&clickState, &clickDownTick);
}

void CFightingGump::OnMouseDrag(int32_t px, int32_t py) { WindowSteps::HeldMove(*this, px, py); }

void CFightingGump::OnLButtonUp(int32_t, int32_t) {
    WindowSteps::HeldRelease(*this);
    MouseManager::SetCapture(nullptr);
}

void CFightingGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    Destroy(1);
}

void CFightingGump::OnHoverTick() {
    int32_t ignored = 0;
    ExpireFirstClick(&clickState, clickDownTick, leftHeld, &ignored);
}

// Clicking the second toggle while the first is on brings it here with frame 1: the first goes to
// 0 and the sliders vanish. Clicking the second again brings it with frame 0, and it is put back
// to 1.
void CFightingGump::OnChildChanged(CGump* child) {
    const bool toggle = child && (child == style1Toggle || child == style2Toggle);
    if (!toggle || static_cast<CButtonGump*>(child)->currentFrame) {
        // Radio behaviour: the other toggle goes off.
        for (CButtonGump* t : {style1Toggle, style2Toggle})
            if (t && t != child) t->currentFrame = 0;
    } else {
        // One toggle is always on: clicking the one that is on leaves it on.
        static_cast<CButtonGump*>(child)->currentFrame = 1;
    }
    showSliders();
}

CFightingGump* OpenFightingGump(int32_t x, int32_t y) {
    if (CGump* open = CGumpManager::fightingGump; open && ValidGump(open, __LINE__)) {
        CGump::BringToFront(open, 0);
        return static_cast<CFightingGump*>(open);
    }
    auto* g = new CFightingGump(x, y);
    CGump::Link(g, nullptr);
    return g;
}

void SendFightingStyle(uint8_t style, uint8_t value1, uint8_t value2) {
    const uint8_t settings[3] = {style, value1, value2};
    // The message carries the war mode too, so the present flag is read and repeated rather than a
    // different mode being asked for.
    const uint8_t war = uiHooks.playerInWarMode() ? 1 : 0;
    SendOnCurrentSocket<Msg{0x72}>([&](MessageWriter& m) { BuildWarModePacket(m, war, settings); });
}

void FightingApplyCallback(CGump* window) { apply(window); }

void FightingOkCallback(CGump* window) {
    apply(window);
    // Closing has to come after apply(): Close() nulls the controls, and the settings would then
    // be stored as zeros.
    if (CFightingGump* w = asWindow(window)) w->Destroy(1);
}

void FightingDefaultCallback(CGump* window) {
    CFightingGump* w = asWindow(window);
    if (!w || !w->style2Toggle) return;
    // Set before the call, because OnChildChanged() turns the other toggle off only when this one
    // already shows 1. Nothing is sent until Apply or OK, and the sliders keep their positions.
    w->style2Toggle->currentFrame = 1;
    w->OnChildChanged(w->style2Toggle);
}

void SliderStepLeft1Callback(CGump* window) { step(window, false, -1); }
void SliderStepRight1Callback(CGump* window) { step(window, false, 1); }
void SliderStepLeft2Callback(CGump* window) { step(window, true, -1); }
void SliderStepRight2Callback(CGump* window) { step(window, true, 1); }
