/*
 * Composes a check box into frame 0 in two layers: the constructor prints the label once, and
 * Render replaces only the art to its left. Clicks and hovering change fields and then call
 * Render; Draw merely shows the frame. A click counts on release, where the state flips and is
 * redrawn before the parent is told.
 */
#include "ui/CToggleControlGump.h"

#include <algorithm>
#include <typeinfo>

#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "ui/DrawKey.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"

CToggleControlGump::CToggleControlGump(int32_t tx, int32_t ty, int32_t offArt, int32_t on, int32_t font,
                                       int32_t hue, const char* labelText, int32_t initialState,
                                       int32_t disabledOff, int32_t disabledOn)
    : CControlGump(tx, ty, nullptr, nullptr, 1, 0, 0), onArt(on), disabledOffArt(disabledOff),
      disabledOnArt(disabledOn), isOn(initialState != 0) {
    label = "ToggleControl gump";
    gumpArt = offArt;
    int32_t aw = 0, ah = 0;
    GetGumpArtSize(offArt, &aw, &ah);
    const char* text = labelText ? labelText : "";
    const FontLineInfo info = FontManager::CalcInfo(font, text);
    const int64_t w = int64_t(aw) + info.width + 4;
    // Rounded up to an even width and capped at 0x7ffe: art 19 wide and text 50 wide give 73, made
    // 74.
    width = int32_t(std::min<int64_t>(w + (w & 1), 0x7ffe));
    height = ah;
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    FontManager::DrawString(frames[0]->surface(), aw + 4, (ah - info.height) / 2 + info.baseline + 2, font, hue, text);
    Render();
}

void CToggleControlGump::Render() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& face = *frames[0];
    int32_t aw = 0, ah = 0;
    GetGumpArtSize(gumpArt, &aw, &ah);
    const Surface s = face.surface();
    // The art is copied with transparency, so the old face must be cleared first. Only its columns
    // go, or the label would be lost: art 19 wide clears 20 columns, and the label starts at 23.
    ClearSurface(ClippedSurface(s, ScreenRect{0, 0, aw + (aw & 1), ah}));
    int32_t art = 0;
    // A set hoverOffArt puts the hover pair ahead of the disabled pair while the mouse is over the
    // box.
    if (hoverOffArt && hovering) art = isOn ? hoverOnArt : hoverOffArt;
    else if (disabled) art = isOn ? disabledOnArt : disabledOffArt;
    else art = isOn ? onArt : gumpArt;
    DrawGumpArt(CopySpanTransparent, art, 0, 0, s);
}

void CToggleControlGump::Draw(const ScreenRect& rect) { DrawControlFrame(this, rect); }

bool CToggleControlGump::AddDrawState(DrawKey& key) {
    // Exact type only: a derived class may draw more than frame 0, which this key would not cover.
    if (typeid(*this) != typeid(CToggleControlGump)) return false;
    key.addPixels(frames.empty() ? nullptr : frames[0].get());
    return true;
}

int32_t CToggleControlGump::HitTest(int32_t hx, int32_t hy) {
    if (frames.empty() || !frames[0]) return 0;
    return hx >= 0 && hy >= 0 && hx < frames[0]->width && hy < frames[0]->height;
}

void CToggleControlGump::OnLButtonDown(int32_t lx, int32_t ly) {
    if (parent) BringToFront(parent, 0);
    pressed = 1;
    dragX = lx;
    dragY = ly;
}

void CToggleControlGump::OnLButtonUp(int32_t, int32_t) {
    pressed = 0;
    // Before the disabled test, so that a disabled box lets go of the mouse too.
    MouseManager::SetCapture(nullptr);
    if (disabled) return;
    isOn = !isOn;
    Render();
    // Comes last: the owner reads the new isOn, and no member is touched after its handler has
    // run.
    if (parent && ValidGump(parent, __LINE__)) parent->OnChildChanged(this);
}

void CToggleControlGump::OnRButtonUp(int32_t lx, int32_t ly) {
    MouseManager::SetCapture(nullptr);
    if (parent) parent->OnRButtonUp(lx, ly);
}

void CToggleControlGump::OnMouseOver(int32_t, int32_t) {
    // Recomposes only on entry, not on each further call while the mouse stays.
    if (!hovering) {
        hovering = 1;
        if (hoverOffArt) Render();
    }
    if (!disabled) MouseManager::SetCursor(MouseManager::CURSOR_DEFAULT);
}

void CToggleControlGump::OnMouseLeave() {
    hovering = 0;
    if (hoverOffArt) Render();
}
