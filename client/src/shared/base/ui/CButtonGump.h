// The one button class: a child gump with up to four gump-art faces (normal, pressed,
// hover, flash) or an invisible rectangle, reaching its owner (its parent) through one
// callback that receives the owner. Push buttons fire on release (wherever the pointer then
// is: the capture routes the release to them), repeat buttons on the press and again while
// held, toggle buttons flip on release and tell the owner through OnChildChanged.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

// A button callback: called with the button's owner, never with the button.
using ButtonCallback = void (*)(CGump* owner);

class CButtonGump : public CControlGump {
public:
    enum Kind : int32_t { PUSH = 0, TOGGLE = 1, REPEAT = 2 };
    // Ticks a held repeat button waits after its press before it fires again.
    static constexpr int32_t REPEAT_DELAY = 5;
    // The hue table entry a disabled face is drawn through.
    static constexpr int32_t DISABLED_HUE = 960;

    // A button of gump art at (x, y) of its owner, as large as the normal art (the pressed
    // art when there is no normal art).
    CButtonGump(int32_t x, int32_t y, int32_t kind, int32_t initialFrame, ButtonCallback callback, int32_t normalArt,
                int32_t pressedArt, int32_t minimizedPage);
    // An invisible button covering left..right x top..bottom (corners included); its width
    // is made even.
    CButtonGump(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t kind, int32_t initialFrame,
                ButtonCallback callback, int32_t minimizedPage);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnHoverTick() override;
    void Update() override;
    int32_t IsButton() override { return 1; }
    bool AddDrawState(DrawKey& key) override;
    int32_t MinimizedState() override { return minimizedPage; }

    int32_t kind = PUSH;
    int32_t repeatDelay = 0;
    int32_t id = 0;
    int32_t pressedArt = 0;
    int32_t hoverArt = 0;
    int32_t flashPeriod = 10;
    int32_t flashLength = 1;
    int32_t flashArt = 0;
    int32_t storeIdInOwner = 0;
    int32_t disabled = 0;
    int32_t minimizedPage = 0;
    int32_t drawsFrames = 0;
    int32_t hovering = 0;
    int32_t pixelHitTest = 1;
    ButtonCallback callback = nullptr;
    int32_t held = 0;
    int32_t flashOn = 0;
    int32_t flashCounter = 0;

private:
    // Writes the id into the owner when asked to, then calls the callback with the owner.
    void fire();
    void drawFace(int32_t art, const ScreenRect& rect, bool disabledHue);
};
