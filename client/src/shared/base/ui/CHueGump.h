// The two hue pickers. CHueControlGump is a grid of coloured cells inside another window
// (the new character's colour choices): pointing at a cell previews it at once, clicking
// chooses it and hides the grid; the owner hears both through OnChildChanged. CHueGump is a
// movable window of 200 swatches, each standing for five consecutive hue numbers of which a
// shade slider picks one, with a preview and an OK button; it answers a server's dye request
// (the dye reply goes out when it closes) or the options window's colour choice.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/CGump.h"

class CButtonGump;
class CThumbGump;

class CHueControlGump : public CControlGump {
public:
    // Modes: 0 (8 x 8 of hues 1001-1057), 1 and 2 (8 x 6 of 1101-1148), 3 to 5 (50 x 20 of
    // 1-1001); any other mode is taken as 0. `randomStart` selects a random cell first.
    CHueControlGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mode, CGump* owner,
                    int32_t backgroundArt, int32_t randomStart);

    // Repaints the frame: background, cells, the selected cell's dot.
    void Render();
    int32_t CellValue(int32_t row, int32_t column) const;

    void Destroy(int32_t flags) override;
    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    int32_t IsHueGump() override { return 1; }

    int32_t gridX = 0, gridY = 0;
    int32_t gridWidth = 0, gridHeight = 0;
    int32_t selectedRow = 0, selectedColumn = 0;
    uint16_t selectedHue = 0;
    int32_t rows = 0, columns = 0;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t firstHue = 0, lastHue = 0;
    int32_t mode = 0;
    CGump* ownerGump = nullptr;
    int32_t backgroundArt = 0;

private:
    void selectAt(int32_t x, int32_t y);
    std::vector<int32_t> m_cells; // rows x columns, row by row
};

class CHueGump : public CGump {
    const GumpLife m_life;

public:
    static constexpr int32_t ART = 2310;
    static constexpr int32_t SWATCH_LEFT = 34, SWATCH_TOP = 34, SWATCH_RIGHT = 193, SWATCH_BOTTOM = 113;

    // The options window's picker: previews `previewArt` (or, with `textPreview`, the title
    // text) in the chosen hue; reports the choice to the options window when it closes.
    CHueGump(int32_t x, int32_t y, int32_t previewArt, int32_t textPreview, const char* title, int32_t initialHue);
    // A dye request: centred in the back buffer, the item previewed; closing sends the dye
    // reply with the request's serial and value.
    CHueGump(uint32_t serial, uint16_t replyValue, uint16_t itemGraphic);

    // The dye request answers its connection; the options window's picker is a pop-up of that
    // window.
    GumpLife Life() override { return m_life; }
    // A dye request closes unanswered when its session ends: the player chose no colour, and
    // the answer would dye the item of one world on the shard of another.
    void EndOfLife() override;

    // Repaints the swatches, the marker of the selected hue's group and the preview.
    void RenderSwatches();
    // The arrow buttons: one shade down or up.
    void ShadeDown();
    void ShadeUp();

    void Destroy(int32_t flags) override;
    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnScrollThumbMoved(int32_t position, int32_t trackLength, CGump* thumb) override;
    int32_t IsHueGump() override { return 1; }

    CThumbGump* thumb = nullptr;
    CButtonGump* leftButton = nullptr;
    CButtonGump* rightButton = nullptr;
    int32_t artPreview = 0, textPreview = 0, itemPreview = 0;
    int32_t replyFlag = 0;
    uint8_t reportToOptions = 0;
    uint32_t serial = 0;
    uint16_t replyValue = 0;
    uint16_t itemGraphic = 0;
    std::string title; // empty: none
    int32_t previewArt = 0;
    uint16_t selectedHue = 3;
    uint16_t shade = 1;
    int32_t dragging = 0;

private:
    void build();
    void placeThumb();
    bool selectSwatchAt(int32_t x, int32_t y);
    void drawPreview(FrameBitmap& frame);
};

// Set by a right click that closes the options picker (it then reports -1); cleared when a
// hue window closes.
extern int32_t hueGumpCancelled;
