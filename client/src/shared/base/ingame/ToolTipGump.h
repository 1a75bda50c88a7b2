// The tooltip box: a small framed box of UTF-16 text shown beside the pointer when it rests
// over a gump with a tooltip (the gump manager decides when and where). Its size follows the
// text (at least 1.6 times as wide as high, in steps of 16), its frame is nine arts of fixed
// size (3000-3008), its text outlined in the tooltip font and colour. A right click or the
// pointer leaving it deletes it.
#pragma once
#include <cstdint>

#include "ui/CGump.h"

class ToolTipGump : public CGump {
public:
    // Lives within one redraw.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t FIRST_ART = 3000;

    // Wrong-sized frame arts end the program with exit code 1 after a message box.
    ToolTipGump(int32_t x, int32_t y, const char16_t* text);

    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    int32_t IsToolTipGump() override { return 1; }

    // The box's text width for a text: from the widest word, 16 more while not above 1.6
    // times the text's height; the text's height at that width.
    static void Layout(const char16_t* text, int32_t* textWidth, int32_t* textHeight, int32_t* wrapWidth);

    int32_t frameLeft = 4, frameTop = 4;
    int32_t innerWidth = 0, innerHeight = 0;
    int32_t textX = 4, textY = 4;
};

// Whether the nine frame arts have their fixed sizes.
bool ToolTipArtsValid();
