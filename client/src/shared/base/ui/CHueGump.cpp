/*
 * Paints two colour pickers into their own frame bitmaps and turns pointer positions into hue
 * numbers. Pointer and slider events change selectedHue and then repaint the frame from that
 * state, so Draw only has to show the result. The grid control tells its owner gump during the
 * pointer events, while the swatch window keeps its result until Destroy, which sends the dye
 * reply or informs the options window. In the swatch window selectedHue and shade must change
 * together, because the swatches, the cross and the slider are all placed from them.
 */
#include "ui/CHueGump.h"

#include <algorithm>

#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "platform/Random.h"
#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CThumbGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "ui/WindowSteps.h"
#include "world/TileData.h"

int32_t hueGumpCancelled = 0;

namespace {

// Set by a left press on a swatch: the drag that follows picks swatches instead of moving
// the window.
int32_t g_onSwatch = 0;

// Colour 16 of a hue table entry, in the screen's layout.
uint16_t swatchColour(int32_t entry) {
    const uint16_t c = HueManager::GetHueColor(entry, 16);
    return GraphicManager::getUse565() ? Widen565(c) : c;
}

// Starts from the 5-5-5 white and widens it like the swatch colours, so markers and cells share
// the layout of the screen.
uint16_t white() { return GraphicManager::getUse565() ? Widen565(0x7fff) : uint16_t(0x7fff); }

// Clips the block to the frame, so callers may pass positions partly outside it: x = -5 with w = 8
// fills only columns 0 to 2. The count is held at 0 because a block wholly beside the frame would
// otherwise give a negative one.
void fillBlock(FrameBitmap& frame, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour) {
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + w, frame.width), y1 = std::min(y + h, frame.height);
    for (int32_t row = y0; row < y1; ++row)
        std::fill_n(frame.pixels.begin() + ptrdiff_t(row) * frame.pitch + x0, std::max(x1 - x0, 0), colour);
}

void putPixel(FrameBitmap& frame, int32_t x, int32_t y, uint16_t colour) {
    if (x >= 0 && y >= 0 && x < frame.width && y < frame.height) frame.pixels[size_t(y) * frame.pitch + x] = colour;
}

struct ModeShape {
    int32_t rows, columns, first, last;
};

// The last hue also tells the constructor how to fill the cells: 1001 there means the 50 x 20
// grid. Mode 0 has 1001 as its first hue, which does not count.
ModeShape modeShape(int32_t mode) {
    switch (mode) {
    case 1:
    case 2: return {8, 6, 1101, 1148};
    case 3:
    case 4:
    case 5: return {50, 20, 1, 1001};
    default: return {8, 8, 1001, 1057};
    }
}

// The left arrow gets the "up" callback and lowers the shade; the right one raises it. The casts
// are unchecked, so these callbacks fit only buttons linked to a CHueGump.
void HueScrollUpCallback(CGump* owner) { static_cast<CHueGump*>(owner)->ShadeDown(); }
void HueScrollDownCallback(CGump* owner) { static_cast<CHueGump*>(owner)->ShadeUp(); }
void okCallback(CGump* owner) { owner->Destroy(1); }

} // namespace

// ---- CHueControlGump ----

CHueControlGump::CHueControlGump(int32_t gx, int32_t gy, int32_t w, int32_t h, int32_t gridMode, CGump* owner,
                                 int32_t background, int32_t randomStart)
    : CControlGump(gx, gy, nullptr, nullptr, 1, std::max(w, 1), std::max(h, 1)) {
    label = "hue control";
    gumpArt = CHueGump::ART;
    mode = gridMode >= 0 && gridMode <= 5 ? gridMode : 0;
    ownerGump = owner;
    backgroundArt = background;
    const ModeShape shape = modeShape(mode);
    rows = shape.rows;
    columns = shape.columns;
    firstHue = shape.first;
    lastHue = shape.last;
    // A control narrower than its grid still gets cells of one pixel, so a point always maps
    // to a cell.
    cellWidth = std::max(width / columns, 1);
    cellHeight = std::max(height / rows, 1);
    // Division leaves a remainder that is split around the grid: width 165 with 20 columns gives
    // 8-pixel cells, a 160-pixel grid and gridX 2. When the control is narrower than its grid,
    // gridX turns negative and the painting helpers clip the overhang.
    gridWidth = cellWidth * columns;
    gridHeight = cellHeight * rows;
    gridX = (width - gridWidth) / 2;
    gridY = (height - gridHeight) / 2;

    m_cells.assign(size_t(rows) * size_t(columns), 0);
    if (lastHue == 1001) {
        // Row starts double (201, 401, 801) and then restart one higher (102, 202, ...).
        int32_t e = 1, f = 100;
        for (int32_t i = 0; i < rows; ++i) {
            f *= 2;
            int32_t h0 = e + f;
            if (h0 > 1001) {
                f = 100;
                h0 = e + 101;
                ++e;
            }
            // Neighbours in a row are five hues apart, so the first row runs 201, 206, up to 296.
            for (int32_t j = 0; j < columns; ++j) m_cells[size_t(i) * columns + j] = std::min(h0 + 5 * j, 1001);
        }
    } else {
        // The smaller grids count down each column: in mode 1 the first column is 1101 to 1108 and
        // the second starts at 1109. Mode 0 would run past its end, so the whole last column is
        // held at 1057.
        for (int32_t i = 0; i < rows; ++i)
            for (int32_t j = 0; j < columns; ++j)
                m_cells[size_t(i) * columns + j] = std::min(firstHue + i + rows * j, lastHue);
    }
    if (randomStart) {
        selectedRow = int32_t(plat::randomNumber() % uint32_t(rows));
        selectedColumn = int32_t(plat::randomNumber() % uint32_t(columns));
    }
    // Needs the filled cells and the final row and column; without a random start this is the top
    // left cell.
    selectedHue = uint16_t(CellValue(selectedRow, selectedColumn));

    frames[0] = std::make_unique<FrameBitmap>(width, height);
    Render();
}

int32_t CHueControlGump::CellValue(int32_t row, int32_t column) const {
    if (row < 0 || column < 0 || row >= rows || column >= columns) return 0;
    return m_cells[size_t(row) * columns + column];
}

void CHueControlGump::Render() {
    FrameBitmap* frame = CurrentBitmap();
    if (!frame) return;
    std::fill(frame->pixels.begin(), frame->pixels.end(), uint16_t(0));
    TileGumpArt(backgroundArt, *frame);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
            fillBlock(*frame, gridX + j * cellWidth, gridY + i * cellHeight, cellWidth, cellHeight,
                      swatchColour(CellValue(i, j)));
    // One pixel near the middle of the cell marks the selection; in an 8 x 8 cell it is at (3, 4).
    // It is painted after the cells, which would cover it.
    putPixel(*frame, gridX + selectedColumn * cellWidth + cellWidth / 2 - 1,
             gridY + selectedRow * cellHeight + cellHeight / 2, white());
}

void CHueControlGump::Destroy(int32_t flags) { CGump::Destroy(flags); }

void CHueControlGump::Draw(const ScreenRect& rect) { DrawControlFrameAndChildren(this, rect); }

int32_t CHueControlGump::HitTest(int32_t lx, int32_t ly) {
    return visible && lx >= 0 && ly >= 0 && lx < width && ly < height ? 1 : 0;
}

// Clamping sends a point in the margin around the grid to the nearest edge cell, so the selection
// stays inside m_cells.
void CHueControlGump::selectAt(int32_t lx, int32_t ly) {
    selectedColumn = std::clamp((lx - gridX) / cellWidth, 0, columns - 1);
    selectedRow = std::clamp((ly - gridY) / cellHeight, 0, rows - 1);
    selectedHue = uint16_t(CellValue(selectedRow, selectedColumn));
}

void CHueControlGump::OnLButtonDown(int32_t lx, int32_t ly) {
    selectAt(lx, ly);
    // The owner is told while the grid is still shown. Once hidden, the grid fails its own
    // HitTest.
    if (ownerGump) ownerGump->OnChildChanged(this);
    SetVisible(false);
    Render();
}

void CHueControlGump::OnLButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void CHueControlGump::OnRButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }

// Hovering changes the selection itself, not a separate preview value, so the last cell pointed at
// stays selected when the pointer leaves.
void CHueControlGump::OnMouseOver(int32_t lx, int32_t ly) {
    selectAt(lx, ly);
    Render();
    if (ownerGump) ownerGump->OnChildChanged(this);
}

// ---- CHueGump ----

CHueGump::CHueGump(int32_t gx, int32_t gy, int32_t art, int32_t text, const char* titleText, int32_t initialHue)
    : CGump(gx, gy, nullptr, nullptr, 1, 0, 0), m_life(GumpLife::Part) {
    artPreview = text ? 0 : 1;
    textPreview = text ? 1 : 0;
    previewArt = art;
    if (titleText) title = titleText;
    selectedHue = uint16_t(initialHue);
    // The shade that shows the initial hue within its group of five.
    shade = uint16_t(((initialHue - 2) % 5 + 5) % 5);
    build();
}

CHueGump::CHueGump(uint32_t dyeSerial, uint16_t value, uint16_t graphic)
    : CGump(0, 0, nullptr, nullptr, 1, 0, 0), m_life(GumpLife::Connection) {
    itemPreview = 1;
    replyFlag = 1;
    serial = dyeSerial;
    replyValue = value;
    itemGraphic = graphic;
    selectedHue = 3;
    shade = 1;
    // build paints the preview at once, so the preview flag, graphic, hue and shade must be set
    // before it. Centring comes after, since build finds the width and height.
    build();
    x = (BackBuffer.width - width) / 2;
    y = (BackBuffer.height - height) / 2;
}

void CHueGump::build() {
    label = "hue gump";
    gumpArt = ART;
    GetGumpArtSize(ART, &width, &height);
    width = std::max(width, 1);
    height = std::max(height, 1);
    stride = (width + 7) & ~7;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    FrameBitmap& frame = *frames[0];
    // The background art is painted only here. Later repaints go over it, so RenderSwatches must
    // not clear the frame.
    DrawGumpArt(CopySpanTransparent, ART, 0, 0, frame.surface());
    RenderSwatches();

    thumb = new CThumbGump(38, 142, 0, 186, 2117);
    thumb->hoverArt = 2118;
    Link(thumb, this);
    placeThumb();
    leftButton = new CButtonGump(26, 142, 39, 158, CButtonGump::PUSH, 0, HueScrollUpCallback, 0);
    Link(leftButton, this);
    rightButton = new CButtonGump(184, 142, 197, 158, CButtonGump::PUSH, 0, HueScrollDownCallback, 0);
    Link(rightButton, this);
    auto* ok = new CButtonGump(208, 138, CButtonGump::PUSH, 0, okCallback, 2311, 2312, 0);
    ok->hoverArt = 2313;
    Link(ok, this);
}

void CHueGump::placeThumb() { CThumbGump::SetPosition(thumb, shade, 4); }

// Swatches are numbered row by row, 20 to a row. Swatch k shows table entry shade + 1 + 5k, one
// less than the hue it stands for: with shade 1 the first swatch shows entry 2 and means hue 3.
// Refilling them all also wipes the old cross.
void CHueGump::RenderSwatches() {
    FrameBitmap* frame = CurrentBitmap();
    if (!frame) return;
    int32_t k = 0;
    for (int32_t sy = SWATCH_TOP; sy <= SWATCH_BOTTOM; sy += 8)
        for (int32_t sx = SWATCH_LEFT; sx <= SWATCH_RIGHT; sx += 8, ++k)
            fillBlock(*frame, sx, sy, 8, 8, swatchColour(shade + 1 + 5 * k));
    // The cross on the swatch of the selected hue's group of five.
    const int32_t m = int32_t(selectedHue) - 2;
    // Hues 0 and 1 belong to no swatch and get no cross. A row spans 100 hues, so hue 218 gives m
    // = 216: row 2, column 3. Hue 1002 would fall in an eleventh row and is stopped by the test on
    // y0.
    if (m >= 0) {
        const int32_t x0 = SWATCH_LEFT + 3 + ((m % 100) / 5) * 8;
        const int32_t y0 = SWATCH_TOP + 3 + (m / 100) * 8;
        if (y0 <= SWATCH_BOTTOM) {
            for (int32_t i = 0; i < 3; ++i) {
                putPixel(*frame, x0 + i, y0 + 1, white());
                putPixel(*frame, x0 + 1, y0 + i, white());
            }
        }
    }
    drawPreview(*frame);
}

void CHueGump::drawPreview(FrameBitmap& frame) {
    const Surface target = frame.surface();
    if (artPreview) {
        // Hue 0 means unhued here; without this case the entry passed on would be -1.
        if (selectedHue != 0)
            DrawGumpArt(HueSpanTransparent, previewArt, SWATCH_RIGHT - 40, SWATCH_TOP - 70, target, selectedHue - 1);
        else
            DrawGumpArt(CopySpanTransparent, previewArt, SWATCH_RIGHT - 40, SWATCH_TOP - 70, target);
    } else if (textPreview) {
        if (title.empty()) return;
        const FontWrapInfo info = FontManager::CalcInfoWrap(3, title.c_str(), 54);
        // Centres the wrapped text in the 50 rows from y 50: a height of 20 starts at y 65.
        FontManager::DrawstringBuf(target, 200, 50 + (50 - info.height) / 2, 3, selectedHue, title.c_str(), 54);
    } else if (itemPreview) {
        // A missing picture is item art 0, never a land image (those are not run-length data).
        ArtImage art = itemGraphic < 0x4000 ? GetArtImage(0x4000 + itemGraphic) : ArtImage{};
        if (!art) art = GetArtImage(0x4000);
        if (!art) return;
        const int32_t w = art.width(), h = art.height();
        const int32_t px = SWATCH_RIGHT + (width - SWATCH_RIGHT - w) / 2 - 10;
        const int32_t py = (height - h) / 2;
        const SpanFn span = (TileData::GetTileFlags(itemGraphic) & TileFlag::PARTIAL_HUE) ? PartialHueSpan : HueSpan;
        if (!GraphicManager::getUse565()) {
            SkipDraw(target, span, art, px, py, selectedHue - 1);
            return;
        }
        // The hue spans work in 5-5-5: draw into a cleared picture and widen what was drawn.
        if (w <= 0 || h <= 0) return;
        FrameBitmap temp(w, h);
        SkipDraw(temp.surface(), span, art, 0, 0, selectedHue - 1);
        // A zero pixel in the temporary picture counts as not drawn, which leaves the window's
        // background showing around the item.
        for (int32_t ty = 0; ty < h; ++ty)
            for (int32_t tx = 0; tx < w; ++tx)
                if (const uint16_t p = temp.at(tx, ty)) putPixel(frame, px + tx, py + ty, Widen565(p));
    }
}

// Shade and hue step together, so the selection stays on the same swatch: hue 3 with shade 1
// becomes hue 2 with shade 0. At the end of the range nothing changes.
void CHueGump::ShadeDown() {
    if (shade == 0) return;
    --shade;
    --selectedHue;
    RenderSwatches();
    placeThumb();
}

void CHueGump::ShadeUp() {
    if (shade >= 4) return;
    ++shade;
    ++selectedHue;
    RenderSwatches();
    placeThumb();
}

void CHueGump::OnScrollThumbMoved(int32_t position, int32_t trackLength, CGump* from) {
    if (from != thumb) return;
    // Taking off the old shade gives the first hue of the swatch, to which the new shade is added:
    // hue 13 with shade 1 goes back to 12, and position 50 of 100 gives shade 2 and hue 14. Shade
    // 4 needs the full track length, as the division rounds down.
    selectedHue = uint16_t(selectedHue - shade);
    shade = uint16_t(trackLength > 0 ? std::clamp(4 * position / trackLength, 0, 4) : 0);
    selectedHue = uint16_t(selectedHue + shade);
    RenderSwatches();
}

bool CHueGump::selectSwatchAt(int32_t lx, int32_t ly) {
    if (lx < SWATCH_LEFT || lx > SWATCH_RIGHT || ly < SWATCH_TOP || ly > SWATCH_BOTTOM) return false;
    // The reverse of the painting order: the point (60, 50) is column 3, row 2, so swatch 43, and
    // with shade 1 that is hue 43 * 5 + 1 + 2 = 218.
    selectedHue = uint16_t(((lx - SWATCH_LEFT) / 8 + ((ly - SWATCH_TOP) / 8) * 20) * 5 + shade + 2);
    RenderSwatches();
    return true;
}

void CHueGump::OnLButtonDown(int32_t lx, int32_t ly) {
    BringToFront(this, 0);
    dragging = 1;
    dragX = lx;
    dragY = ly;
    if (selectSwatchAt(lx, ly)) {
        // The choice between picking and moving is made once per press, so a drag begun on a
        // swatch never moves the window, even after leaving the swatches; the last hue touched
        // then stays.
        g_onSwatch = 1;
    } else {
        g_onSwatch = 0;
        MouseManager::SetCursor(MouseManager::CURSOR_DEFAULT);
    }
}

void CHueGump::OnMouseDrag(int32_t lx, int32_t ly) {
    if (!dragging) return;
    if (!g_onSwatch) {
        MouseManager::SetCursor(MouseManager::CURSOR_DEFAULT);
        MoveBy(this, lx - dragX, ly - dragY, 1);
    } else {
        selectSwatchAt(lx, ly);
    }
}

void CHueGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }

void CHueGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    // A dye request always gets its answer: only the OK button closes that picker.
    if (replyFlag) return;
    // Must be set before Destroy, which reads it to report -1 and then clears it for the next hue
    // window.
    hueGumpCancelled = 1;
    Destroy(1);
}

void CHueGump::Destroy(int32_t flags) {
    // Only the first call on a living window answers, so a repeated Destroy sends no second reply.
    // Without a socket the dye reply is dropped.
    if (IsAlive()) {
        if (replyFlag) {
            uint8_t buffer[9];
            MessageWriter message(buffer);
            BuildDyeReplyPacket(message, serial, replyValue, selectedHue);
            if (g_currentSocket) g_currentSocket->SendPacket(message);
        }
        if (reportToOptions) uiHooks.optionsColorPicked(hueGumpCancelled ? -1 : int32_t(selectedHue));
        hueGumpCancelled = 0;
    }
    CGump::Destroy(flags);
}

void CHueGump::EndOfLife() {
    // Has to come before Destroy, which would otherwise send the dye reply.
    replyFlag = 0;
    Destroy(1);
}

void CHueGump::Draw(const ScreenRect& rect) { DrawControlFrameAndChildren(this, rect); }

// The whole rectangle takes the pointer, including places where the background art is transparent.
int32_t CHueGump::HitTest(int32_t lx, int32_t ly) { return lx >= 0 && ly >= 0 && lx < width && ly < height ? 1 : 0; }
