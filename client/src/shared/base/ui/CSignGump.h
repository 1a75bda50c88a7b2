// A sign: a draggable gump-art picture with a text printed into its item area; a right click
// closes it.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CSignGump : public CGump {
public:
    // A sign or notice of the world the player stands in (the text of one of its objects): it
    // answers nothing, but goes with that world rather than stand over the next one.
    GumpLife Life() override { return GumpLife::World; }
    // The art with the 8-bit text in font 1, hue 902, wrapped and clipped to the art's item
    // area. The creator links it.
    CSignGump(int32_t x, int32_t y, int32_t art, const char* text, CObj* owner);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    int32_t IsSignGump() override { return 1; }

    static constexpr int32_t SIGN_TEXT_HUE = 902;

    int32_t dragging = 0;
};
