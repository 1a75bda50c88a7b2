// The message box: a framed text with one button, centred, holding the keyboard focus while it
// is open; the large form also takes every click.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/CGump.h"

class CWaitingGump : public CGump {
public:
    // A message box: its button or the login step that opened it closes it; the box of a lost
    // connection stays to be read.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t BACKGROUND_ART = 2600;
    static constexpr size_t TEXT_BYTES = 512;
    static constexpr int32_t TEXT_HUE = 902;

    // The box for an 8-bit or a UTF-16 text (cut to 511 bytes or 255 units). It takes the
    // keyboard focus and places itself (x and y are not used); the caller links it.
    // progress 1: the busy form of the button (and, large, the busy cursor while it lasts).
    CWaitingGump(int32_t x, int32_t y, const char* text, CGump* hiddenGump, int32_t progress, int32_t largeLayout,
                 int32_t returnToMenu);
    CWaitingGump(int32_t x, int32_t y, const char16_t* text, CGump* hiddenGump, int32_t progress,
                 int32_t largeLayout, int32_t returnToMenu);
    ~CWaitingGump() override;

    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    int32_t OnKey(int32_t key) override;
    int32_t UsesAreaOffset() override { return 1; }
    int32_t IsClosable() override { return 0; }
    int32_t IsWaitingGump() override { return 1; }

    // A gump that is closing stops being referred to (the gump shown again, the focus given
    // back).
    void ForgetReference(CGump* closing);

    int32_t dragging = 0;
    int32_t largeLayout = 0;
    int32_t returnToMenu = 0;
    std::string text;
    std::u16string textW;
    CGump* hiddenGump = nullptr;
    CGump* previousFocus = nullptr;
    int32_t busy = 0;
    uint8_t unicode = 0;

protected:
    void Close() override;

private:
    void build(int32_t progress);
};

// The box's button and Enter: shows the hidden gump again, forgets the box as the front
// end's progress box, then returns to the main menu or closes the box.
void WaitingGumpButtonCallback(CGump* waiting);
// Called for every waiting gump when another gump closes.
void ForgetWaitingReference(CGump* waiting, CGump* closing);
