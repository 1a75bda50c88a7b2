// The fighting-style window: two radio toggles choose between two fighting styles; the
// first style has two settings (0 to 100) set with sliders. Apply sends the choice to the
// server with the war-mode message (0x72) and keeps it process-wide (the war-mode settings,
// which every war-mode request sends too), so the window shows it again when reopened. One
// such window exists at a time; it has a minimised form.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CButtonGump;
class CThumbGump;

class CFightingGump : public CGump {
public:
    // The player's fighting style, kept process-wide: it names nothing of a world.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t ART = 2110, MINIMIZED_ART = 2131;

    // The window at (x, y) from the settings; the opener links it.
    CFightingGump(int32_t x, int32_t y);
    ~CFightingGump() override;

    // The value a slider stands for: 0 at its track's start, 100 at its end (0 for a track
    // without length).
    static int32_t SliderValue(const CThumbGump* slider);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void OnChildChanged(CGump* child) override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 1; }
    int32_t IsFightingGump() override { return 1; }

    int32_t clickMoved = 0;
    int32_t leftHeld = 0;
    uint32_t clickDownTick = 0;
    int32_t clickState = 0;
    CThumbGump* slider1 = nullptr;
    CThumbGump* slider2 = nullptr;
    CButtonGump* style2Toggle = nullptr;
    CButtonGump* style1Toggle = nullptr;

protected:
    void Close() override;

private:
    // The sliders are shown exactly while the first style is chosen.
    void showSliders();
};

// Opens the window at (x, y), or raises the open one.
CFightingGump* OpenFightingGump(int32_t x, int32_t y);
// Message 0x72 with the player's war-mode flag, the style and the two values.
void SendFightingStyle(uint8_t style, uint8_t value1, uint8_t value2);
void FightingApplyCallback(CGump* window);
void FightingOkCallback(CGump* window);
void FightingDefaultCallback(CGump* window);
void SliderStepLeft1Callback(CGump* window);
void SliderStepRight1Callback(CGump* window);
void SliderStepLeft2Callback(CGump* window);
void SliderStepRight2Callback(CGump* window);
