// The check box: a two-state art face (off, on; hover and disabled forms) with a label to
// its right, composed into frame 0. A click flips the state and tells the owner through
// OnChildChanged; the owner reads `isOn`.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CToggleControlGump : public CControlGump {
public:
    CToggleControlGump(int32_t x, int32_t y, int32_t offArt, int32_t onArt, int32_t font, int32_t hue,
                       const char* label, int32_t initialState, int32_t disabledOffArt, int32_t disabledOnArt);

    // Recomposes the face (the owner calls it after changing isOn itself).
    void Render();

    void Draw(const ScreenRect& rect) override;
    bool AddDrawState(DrawKey& key) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t, int32_t) override {}
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    int32_t IsToggleControl() override { return 1; }

    int32_t onArt = 0;
    int32_t disabledOffArt = 0;
    int32_t disabledOnArt = 0;
    int32_t hoverOffArt = 0;
    int32_t hoverOnArt = 0;
    int32_t pressed = 0;
    int32_t hovering = 0;
    uint8_t isOn = 0;
    int32_t disabled = 0;
};
