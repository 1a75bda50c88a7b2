// The draggable thumb of a scroll track: a child gump of one gump art sliding between a
// smallest and a largest position on one axis inside its owner, telling the owner where it
// is (relative to the smallest, out of the axis length) while dragged and on release.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CThumbGump : public CControlGump {
public:
    // (x, y) is the thumb's place and the track's start; the track ends where the thumb's
    // far edge may reach. A track shorter than the thumb leaves it no room to move.
    CThumbGump(int32_t x, int32_t y, int32_t vertical, int32_t trackEnd, int32_t art);

    // Places the thumb at index out of count along its track (count 0 or less counts as 1,
    // a negative index as 0). The caller redraws.
    static void SetPosition(CThumbGump* thumb, int32_t index, int32_t count);
    // Places the thumb of a scrolled text: (above + offset) of total pixels.
    static void SetPositionFromScroll(CThumbGump* thumb, int64_t heightAbove, int64_t scrollOffset,
                                      int64_t totalHeight);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    int32_t IsThumb() override { return 1; }

    // The position on the thumb's axis relative to its smallest, and the axis length.
    int32_t AxisPosition() const;
    int32_t AxisLength() const;

    int32_t vertical = 1;
    int32_t hovering = 0;
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    uint16_t hoverArt = 0;
    int32_t dragging = 0;
};
