// The rubber-band outline of a window being resized: a transparent top-level gump over the
// window that holds the mouse capture, draws a white two-pixel rectangle following the
// pointer between a minimum and a maximum size and, on release, hands the last size to the
// window's Resize. A window that closes while its outline is up ends the outline with it.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CDumbGump;

class CResizeGump : public CGump {
public:
    // The outline of the window it resizes, which ends it when it closes.
    GumpLife Life() override { return GumpLife::Part; }
    // The initial size is raised to the minimum and lowered to the maximum; every width is
    // made even, the maximum is never below the minimum and no size is below 1. The outline
    // is placed at the target's last press point and takes the capture; the caller links it.
    CResizeGump(int32_t x, int32_t y, int32_t initialWidth, int32_t initialHeight, int32_t minWidth,
                int32_t minHeight, int32_t maxWidth, int32_t maxHeight, CGump* target, int32_t resizeFlag);

    void SaveUnder(const ScreenRect& rect) override;
    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t, int32_t) override { return 0; }
    void OnLButtonUp(int32_t x, int32_t y) override;
    // Every tick while the outline holds the capture: the corner follows the pointer.
    void OnMouseDrag(int32_t x, int32_t y) override { SetCorner(x, y); }
    int32_t IsClosable() override { return 0; }

    // The outline's size from a pointer point (gump coordinates), within the limits.
    void SetCorner(int32_t x, int32_t y);

    int32_t curWidth = 0, curHeight = 0;
    int32_t prevWidth = 0, prevHeight = 0;
    int32_t minWidth = 0, minHeight = 0;
    int32_t maxWidth = 0, maxHeight = 0;
    CGump* target = nullptr;
    int32_t resizeFlag = 0;

protected:
    void Close() override;

private:
    void drawEdges();
    CDumbGump* m_edges[4] = {}; // top, right, bottom, left
};

// The resize button's callback of the windows that change only in height (journal,
// profile, tips): an outline over the owner with the owner's width as both width limits,
// a minimum height of 220 and a maximum of the screen height - y - 20 (never below the
// minimum), linked at the top.
void StartResizeCallback(CGump* owner);
// The outline whose target is `gump` ends (the target is closing).
void EndResizeOf(CGump* gump);
