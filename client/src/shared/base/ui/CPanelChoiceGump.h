// A frameless sibling of the scrolling choice list: text items drawn straight into a
// transparent bitmap the size of the panel, without frame, track or buttons. Panels of one
// item serve as clickable captions: the caption lights (hue 33) while the pointer is over
// the panel, and a press tells the opener at once and, through the pick, again while the
// button stays down. A panel with a target fills it as the list does, and stays open.
//
// Rows are drawn as high as "Aq" in font 9 and hit as high as "Aq" in font 5; a font that
// is missing counts as one pixel high.
#pragma once
#include <cstdint>

#include "ui/CScrollChoiceGump.h"

class CPanelChoiceGump : public CScrollChoiceGump {
public:
    GumpLife Life() override { return GumpLife::Part; }
    static constexpr int32_t DRAW_FONT = 9, HIT_FONT = 5;
    static constexpr int32_t HOVER_HUE = 33;

    CPanelChoiceGump(int32_t x, int32_t y, int32_t width, int32_t height, CGump* opener, CInputControlGump* target,
                     int32_t art, int32_t unicodeTexts, const char* title = nullptr);

    // Draws the title and the items over what the bitmap holds (it is never cleared).
    void Refresh() override;
    void PickAt(int32_t x, int32_t y) override;

    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t, int32_t) override {}
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;

    int32_t panelHover = 0;
};
