// The tips and notices window: the lines of a numbered tip of the day or a notice from the
// server on gump art 2080, in a scrolling window that changes only in height, with a
// minimise button and a minimised form. A tip also has buttons for the previous and the next
// tip (0xA7) and a "Don't show again" box that switches the ShowTips setting when the
// window closes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/CGump.h"

class CThumbGump;
class CToggleControlGump;

class CTipsGump : public CGump {
public:
    // Shows the connection's tip.
    GumpLife Life() override { return GumpLife::Connection; }
    static constexpr int32_t ART = 2080;
    static constexpr int32_t OPEN_HEIGHT = 300;
    static constexpr int32_t MAX_LINES = 100;
    static constexpr size_t LINE_BYTES = 80;
    static constexpr int32_t FONT = 6;
    static constexpr int32_t LINE_STEP = 14;
    static constexpr int32_t PAGE_LINES = 10;

    // A tip at (x, y); a notice at (20, 20). Lines past 100 are not kept, each is cut to 80
    // bytes.
    CTipsGump(int32_t x, int32_t y, const std::vector<std::string>& lines, bool isTip);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void OnScrollThumbMoved(int32_t position, int32_t trackLength, CGump* thumb) override;
    void Resize(int32_t width, int32_t height, int32_t flag) override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 1; }

    void Layout();
    // Pages ten lines up or down at a point of the track column (a held press).
    void PageAt(int32_t x, int32_t y);
    const std::vector<std::string>& Lines() const { return lines; }

    int32_t dragging = 0;
    int32_t mouseDown = 0;
    uint32_t firstClickTime = 0;
    int32_t clickState = 0;
    CToggleControlGump* dontShowBox = nullptr;
    int32_t textLeft = 38, textTop = 68, textRight = 0, textBottom = 0;
    CThumbGump* thumb = nullptr;
    std::vector<std::string> lines;
    int32_t topLine = 0;
    int32_t lineCount = 0;
    int32_t pageCounter = 0;
    int32_t isTip = 0;

protected:
    void Close() override;

private:
    void setTextArea();
    void placeThumb();
};

// The tip buttons: 0xA7 with the current tip number (LastTip) and 1 (next) or 0 (previous),
// then the window closes.
void NextTipCallback(CGump* owner);
void PreviousTipCallback(CGump* owner);

// Fills serverWindows.openTips: the window of the tip handler, placed beside the game view
// when asked.
void InstallTipsHooks();
