// The container window: the items of a world container (a backpack, a chest, a corpse, the
// bank box, a trade box) on the container's gump art, each at its container position, the
// item under the pointer highlighted. Items are clicked (name), double-clicked (used),
// dragged out (picked up) and dropped in; the window plays an opening and a closing sound
// by its art. Art 60 can be minimised to art 80.
#pragma once
#include <cstdint>

#include "ingame/PlayerWindows.h"
#include "render/ScreenRect.h"
#include "ui/CGump.h"

class CContainerObj;
class CDynamicObj;

class CContainerGump : public CGump {
public:
    GumpLife Life() override { return GumpLife::Object; }
    // The hue entry the item under the pointer is drawn in (hue 53).
    static constexpr int32_t HOVER_HUE_ENTRY = 52;

    // Frame 0 at width x height (20 more for art 2330, whose art starts 20 down); the caller
    // links it. The player's bank box makes the bank window, which the next step closes.
    CContainerGump(int32_t x, int32_t y, CGump* parent, CContainerObj* container, int32_t frameCount, int32_t width,
                   int32_t height, int32_t art);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void Update() override;
    int32_t IsDropTarget() override { return 1; }
    int32_t IsContainerGump() override { return 1; }

    // Redraws a rectangle of frame 0 (frame coordinates; clipped to the frame).
    void DrawContents(const ScreenRect& rect);
    // The item under a point of the window, or null.
    CDynamicObj* GetItemAt(int32_t x, int32_t y);
    // Drops the held item at a point of the window; 1 when a drop was sent.
    int32_t DropAt(int32_t x, int32_t y);
    // Redraws the item's rectangle (nothing while the contents are being replaced).
    void RedrawItem(CDynamicObj* item);
    // The container shown, or null once it is gone.
    CContainerObj* Container() const;

    int32_t closing = 0;
    int32_t topMargin = 0;
    CDynamicObj* hoverItem = nullptr;
    CGump* tradeOwner = nullptr;
    int32_t partnerView = 0; // the trade partner's side of a trade window: no pick-ups or drops
    int32_t clickMoved = 0;
    int32_t leftHeld = 0;
    uint32_t clickDownTick = 0;
    int32_t clickState = 0;
    int32_t blinkTicks = 0;
    int32_t blinkFrame = 0;
    int32_t blinkInterval = 10;
    int32_t isBankWindow = 0;
    int32_t art = 0;

protected:
    void Close() override;

private:
    ItemPicture pictureOf(CDynamicObj* item, bool hovered) const;
    ScreenRect itemRect(CDynamicObj* item) const;
    void pickUpPressed();
    void singleClick();
    CGump* raiseTarget();
};

// The bank window that is open, or null (the walk closes it).
CContainerGump* BankWindow();
// True while a closing container window releases the objects it held.
bool ContainerReleasingContents();
// The opening and closing sounds of a container art (0: none).
int32_t ContainerOpenSound(int32_t art);
int32_t ContainerCloseSound(int32_t art);
// Whether an item inside a container is hidden there: hair and beard (worn layers 11, 16).
bool HiddenInContainer(CDynamicObj* item);
