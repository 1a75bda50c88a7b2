// The options window's vertical scroll bar: an up and a down arrow (repeat buttons), a
// track of gump art and a thumb between the arrows. A press on the track stands for the
// arrow on that side of the thumb, held like it. Steps and drags go to the options window
// (through the hook table, the window living in a layer above).
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CButtonGump;
class CThumbGump;

class OptScrollBar : public CControlGump {
public:
    static constexpr int32_t TRACK_TOP = 257, TRACK_MIDDLE = 256, TRACK_BOTTOM = 255, THUMB_ART = 254;

    // A 1 x 1 bar at (0, 0) under `owner`, with its arrows and a thumb without room.
    explicit OptScrollBar(CGump* owner);
    // The real placement: the bar at (x, y), `height` high, its track drawn, the down
    // arrow at its bottom and a new thumb between the arrows.
    void Layout(int32_t x, int32_t y, int32_t height);

    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void OnScrollThumbMoved(int32_t position, int32_t length, CGump* thumb) override;
    void HandleButtonPress(int32_t buttonId) override;

    CButtonGump* upButton = nullptr;
    CButtonGump* downButton = nullptr;
    CButtonGump* pressedArrow = nullptr;
    CThumbGump* thumb = nullptr;
    uint8_t trackPressed = 0;

protected:
    void Close() override;
    // The down arrow at the bar's bottom and a new thumb between the arrows (after the bar
    // got its height).
    void PlaceArrowsAndThumb();
};

// Places the thumb of a scroll bar of this layout at position out of count (0 counts as 1).
void SetScrollBarPosition(OptScrollBar* bar, int32_t position, int32_t count);
