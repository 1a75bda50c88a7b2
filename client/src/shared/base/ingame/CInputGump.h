// The speech-line gump at the bottom left of the game view: it shows what the typed-input
// line holds (its prefix, the text and the caret), in an 8-bit font or, for Unicode input, in
// the bark font with a dark outline. With the FrameCounter setting on, the 8-bit form shows
// the frame rate first. The input line makes it, redraws it on every change and forgets it
// when it closes.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class CInputGump : public CGump {
public:
    // The speech line.
    GumpLife Life() override { return GumpLife::Program; }
    // Placed at (0, play-area height), linked at the top, drawn once.
    CInputGump(const char* text, const char16_t* wide, int32_t hue, int32_t font);

    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    int32_t UsesAreaOffset() override { return 1; }
    int32_t IsInputGump() override { return 1; }
    int32_t IsColorKeyed() override { return 1; }

    // Redraw the line: raised to the top, sized to the text (at least 2 x 1), its bottom on
    // the play area's bottom.
    static void Redraw(CInputGump* gump, const char* text, int32_t hue, int32_t font);
    static void RedrawUnicode(CInputGump* gump, const char16_t* text, int32_t hue);

    // The bytes the line's pixels hold: they grow with a longer line and never shrink.
    size_t PixelBytes() const;

protected:
    void Close() override;

private:
    // Sizes the frame to width x height (cleared) and places the gump.
    FrameBitmap& Prepare(int32_t w, int32_t h, const char* who);
};

// The input line's gump entry (make or redraw): the line gump, made when `line` is null.
CGump* ShowInputLine(CGump* line, const char* narrow, const char16_t* wide, int32_t hue, int32_t font);
