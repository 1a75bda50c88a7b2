// The amount window: how many items of a stack to pick up. It shows the amount as text with
// a caret, a horizontal slider and an OK button; the amount starts at the whole stack,
// digits and the slider change it, OK or Enter picks up that many (none for 0). One window a
// stack: the stack points back at it, and the window closes when the stack goes.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CDynamicObj;
class CThumbGump;

class CStackGump : public CGump {
public:
    GumpLife Life() override { return GumpLife::Object; }
    static constexpr int32_t ART = 2140;

    // At (x, y) for the stack; takes the keyboard focus.
    CStackGump(int32_t x, int32_t y, CDynamicObj* stack);
    ~CStackGump() override;

    // Redraws the face: the art, the amount and, with the focus, a caret after it.
    static void DrawAmount(CStackGump* gump);
    // The stack the window picks from, or null when it is gone.
    CDynamicObj* Stack();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnScrollThumbMoved(int32_t position, int32_t range, CGump* thumb) override;
    int32_t OnKey(int32_t key) override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 1; }
    int32_t IsStackGump() override { return 1; }

    int32_t held = 0;
    int32_t typed = 0;
    int32_t amount = 0;
    int32_t maxAmount = 0;
    char amountText[8] = {};
    CThumbGump* slider = nullptr;

private:
    void setAmount(int32_t value);
};

// OK: the window closes and, for an amount above 0, that many of the stack are picked up.
void StackOkCallback(CGump* gump);
// Opens the amount window of a stack at the pointer - (50, 37), or raises its open one.
// Null when none can be made.
CStackGump* OpenStackGump(CDynamicObj* stack);
// The pick-up of a whole stack: its amount window (opened or raised as above) holds the
// mouse with its middle under the pointer, so that it is carried until the button is let go.
CStackGump* CarryStackGump(CDynamicObj* stack);
// The stack goes: its window closes.
void ForgetStackOf(CDynamicObj* stack);
