/*
 * Shows a map item's course and lets the player edit its pins with the mouse. The pins live in the
 * map item: painting reads them afresh through Pins(), and edits go through EditPins with a packet
 * to the server beside them. Open checks the server's values and builds the gump, and
 * DrawWorldMapImage then repaints all of frame 0 after each change. The mouse handlers share the
 * press, click and lift state, and OnHoverTick decides what a lone click or a long press means.
 * Lifting a pin takes it out of the local list at once, but the server hears of it only on
 * release.
 */
#include "ingame/CCourseGump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/ByteReader.h"
#include "core/CMMF.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "ingame/CContainerGump.h"
#include "ingame/ServerWindows.h"
#include "ingame/WindowMessages.h"
#include "net/ClientMessages.h"
#include "net/ObjectMessageHooks.h"
#include "net/SendOnCurrent.h"
#include "platform/Clock.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"
#include "world/CContainerObj.h"
#include "world/CObjectManager.h"

namespace {

constexpr const char* WORLD_IMAGE_FILE = "mzododap.rle";
// The world rectangle is given on this scale, whatever size the image itself has: in an image 2560
// wide, x1 = 1024 falls on column 512.
constexpr int32_t WORLD_W = 5120, WORLD_H = 4096;
constexpr int32_t DENSITY_HUE = 348;
constexpr uint16_t LINE_COLOR = 0x7fff;


// A 5-5-5 colour in the display's format.
uint16_t displayColor(uint16_t c) {
    if (!GraphicManager::getUse565()) return c;
    // Red and green move up one bit and blue stays; the new lowest green bit repeats green's top
    // bit, so full green stays full: 0x7fff becomes 0xffff.
    return uint16_t(((c & 0x7fe0) << 1) | ((c & 0x0200) ? 0x20 : 0) | (c & 0x1f));
}

// The callbacks and hooks come through here, so a null, dead or different gump is ignored instead
// of being cast.
CCourseGump* asCourse(CGump* g) {
    return g && g->IsAlive() && g->IsCourseGump() ? static_cast<CCourseGump*>(g) : nullptr;
}

// Squared distance from p to the segment a-b, and whether p's projection falls inside it.
bool nearSegment(double px, double py, double ax, double ay, double bx, double by, double reach) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // Two pins on one point make no segment.
    if (len2 <= 0) return false;
    // t is how far along a-b the projection falls, 0 at a and 1 at b. With a (0,0), b (10,0) and
    // reach 10, the point (5,3) gives t = 0.5 and a squared distance of 9, so it is near; (12,0)
    // gives t = 1.2 and is refused although b is only 2 away.
    const double t = ((px - ax) * dx + (py - ay) * dy) / len2;
    if (t < 0 || t > 1) return false;
    const double cx = ax + t * dx - px, cy = ay + t * dy - py;
    return cx * cx + cy * cy <= reach * reach;
}

} // namespace

std::vector<uint8_t> WorldImageDensity(const uint8_t* data, size_t size, int32_t x1, int32_t y1, int32_t x2,
                                       int32_t y2, int32_t width, int32_t height, int32_t* highest) {
    // Sized before the input is checked, so every early return still hands back width x height
    // zero cells, which the caller indexes without looking at the size.
    std::vector<uint8_t> grid(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
    int32_t m = 1;
    ByteReader r(data, data ? size : 0);
    const int32_t W = r.s32le(), H = r.s32le();
    if (highest) *highest = 1;
    if (!r.ok() || W <= 0 || H <= 0 || width <= 0 || height <= 0) return grid;
    // Half-open column and row ranges, in 64 bits: a large image times a large cell overflows.
    const int64_t c1 = int64_t(W) * x1 / WORLD_W, c2 = int64_t(W) * x2 / WORLD_W;
    const int64_t r1 = int64_t(H) * y1 / WORLD_H, r2 = int64_t(H) * y2 / WORLD_H;
    if (c2 <= c1 || r2 <= r1) return grid;
    // Cells per image column and row in 1/256 units, keeping the arithmetic whole: 400 columns
    // onto 200 cells give 128, so the 300th column past c1 lands in cell 300 * 128 / 256 = 150.
    const int64_t xf = int64_t(width) * 256 / std::max<int64_t>(c2 - c1, 1);
    const int64_t yf = int64_t(height) * 256 / std::max<int64_t>(r2 - r1, 1);
    const int64_t total = int64_t(W) * H;
    int64_t p = 0;
    while (p < total && r.remaining() > 0) {
        // Each byte is one run of pixels in row order, continuing from one row into the next: the
        // top bit marks land, the low seven bits give the length. 0x85 is five land pixels, 0x05
        // skips five. A run of length 0 still uses up its byte, so the loop ends.
        const uint8_t b = r.u8();
        const int64_t run = std::min<int64_t>(b & 0x7f, total - p);
        if (b & 0x80) {
            for (int64_t i = 0; i < run; ++i) {
                const int64_t col = (p + i) % W, row = (p + i) / W;
                if (col < c1 || col >= c2 || row < r1 || row >= r2) continue;
                const int64_t gx = (col - c1) * xf / 256, gy = (row - r1) * yf / 256;
                if (gx < 0 || gy < 0 || gx >= width || gy >= height) continue;
                uint8_t& cell = grid[size_t(gy) * size_t(width) + size_t(gx)];
                // The count stops at 255; one more would wrap to 0 and turn the densest cell into
                // empty land.
                if (cell < 255) ++cell;
                m = std::max<int32_t>(m, cell);
            }
        }
        p += run;
    }
    if (highest) *highest = m;
    return grid;
}

CCourseGump* CCourseGump::Open(CMapItem* map, int32_t art, const int32_t v[6]) {
    if (!map || art < WORLD_ART) return nullptr;
    if (v[4] > MAX_SIZE || v[5] > MAX_SIZE || v[4] < 0 || v[5] < 0) {
        KVReport::error("CCourseGump::CCourseGump: a map image of %d x %d is larger than %d x %d; nothing opened.\n",
                        int(v[4]), int(v[5]), int(MAX_SIZE), int(MAX_SIZE));
        return nullptr;
    }
    // Other arts take the frame's size from their picture, so one without a picture is refused.
    // The world art takes its size from the map's width and height instead.
    if (art != WORLD_ART && (GumpArtWidth(art) <= 0 || GumpArtHeight(art) <= 0)) {
        KVReport::error("CCourseGump::CCourseGump: map art %d has no picture; nothing opened.\n", int(art));
        return nullptr;
    }
    // A second map of the item replaces the first.
    if (CGump* open = map->mapGump.get())
        if (ValidGump(open, __LINE__)) open->Destroy(1);
    auto* g = new CCourseGump(0, 0, art, map, v[0], v[1], v[2], v[3], v[4], v[5]);
    CGump::Link(g, nullptr);
    // Map() answers only once mapGump names this gump, so the picture painted in the constructor
    // has no pins; they show from the next DrawWorldMapImage on.
    map->mapGump.set(g);
    return g;
}

CCourseGump::CCourseGump(int32_t gx, int32_t gy, int32_t mapArt, CMapItem* map, int32_t ax1, int32_t ay1, int32_t ax2,
                         int32_t ay2, int32_t w, int32_t h)
    : CGump(gx, gy, nullptr, nullptr, 2, 1, 1), x1(uint16_t(ax1)), y1(uint16_t(ay1)), x2(uint16_t(ax2)),
      y2(uint16_t(ay2)), mapWidth(uint16_t(std::clamp(w, 0, MAX_SIZE))), mapHeight(uint16_t(std::clamp(h, 0, MAX_SIZE))),
      serial(map ? map->serial : 0), art(mapArt) {
    label = "Course gump";
    gumpArt = art;
    if (art == WORLD_ART) {
        // The map image starts at (MAP_X, MAP_Y) = (24, 31), which leaves 20 to its right and 30
        // below: a 200 x 200 map makes a 244 x 261 frame.
        width = mapWidth + 44;
        height = mapHeight + 61;
    } else {
        width = std::max(GumpArtWidth(art), 1);
        height = std::max(GumpArtHeight(art), 1);
    }
    stride = width;
    minimizedWidth = 40;
    minimizedHeight = 20;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    frames[1] = std::make_unique<FrameBitmap>(40, 20);
    // Must match frame 0 in size, since the rubber band is erased by copying the same coordinates
    // back from here.
    backup = std::make_unique<FrameBitmap>(width, height);
    clearButton = new CButtonGump(width / 2 - 55, height - 24, CButtonGump::PUSH, 0, CourseClearCallback, CLEAR_ART,
                                  CLEAR_ART, 0);
    clearButton->SetVisible(false);
    CGump::Link(clearButton, this);
    plotButton = new CButtonGump(width / 2 - 70, 5, CButtonGump::TOGGLE, 0, CoursePlotCallback, PLOT_OFF, PLOT_ON, 0);
    CGump::Link(plotButton, this);
    // Needs frame 0 and the map's sizes, so it comes after they are set.
    DrawWorldMapImage();
}

CMapItem* CCourseGump::Map() const {
    // Looked up by serial at each call, with no pointer kept, so an item that has gone gives null.
    // An item now showing another gump gives null too.
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    if (!obj || !obj->IsMapItem()) return nullptr;
    auto* map = static_cast<CMapItem*>(obj);
    return map->mapGump == this ? map : nullptr;
}

// A copy, so positions taken from it stay valid while EditPins changes the list. Coordinates are
// read as signed 16-bit values: 65535 comes out as -1.
std::vector<CCourseGump::Point> CCourseGump::Pins() const {
    std::vector<Point> out;
    if (CMapItem* map = Map())
        for (const MapPin* p = map->FirstPin(); p; p = p->next) out.push_back({int16_t(p->x), int16_t(p->y)});
    return out;
}

bool CCourseGump::insideFrame(int32_t px, int32_t py) const { return px >= 0 && py >= 0 && px < width && py < height; }

// Actions as used here: 1 appends, 2 inserts, 3 moves, 4 removes, 5 clears and 6 asks for edit
// mode to switch. The pin is a zero-based index, held to the one byte it travels in.
void CCourseGump::send(int32_t action, int32_t pin, int32_t px, int32_t py) {
    const uint32_t s = serial;
    SendOnCurrentSocket<Msg{0x56}>([&](MessageWriter& m) {
        BuildMapPinPacket(m, s, uint8_t(action), uint8_t(std::clamp(pin, 0, 255)), px, py);
    });
}

void CCourseGump::drawPin(FrameBitmap& frame, const Point& p, int32_t number) {
    const Surface s = frame.surface();
    DrawGumpArt(CopySpanTransparent, PIN_ART, p.x - GumpArtWidth(PIN_ART) / 2, p.y - GumpArtHeight(PIN_ART) / 2, s);
    char digits[16];
    const int32_t n = std::snprintf(digits, sizeof digits, "%d", int(number));
    // The number starts 16 to the left of the pin for each digit, so 7 starts 16 left and 12
    // starts 32 left.
    FontManager::DrawString(s, p.x - 16 * std::max(n, 0), p.y - 5, 3, 0, digits);
}

void CCourseGump::drawCourse(FrameBitmap& frame) {
    const Surface s = frame.surface();
    const std::vector<Point> pins = Pins();
    // The lifted pin is already out of the list, so its old neighbours now follow each other.
    // Lifting pin 3 of 5 sets nextNumber to 3, and the line skipped is the one at i = 1, from pin
    // 2 to the new pin 3. With the first or last pin lifted, no line is skipped.
    for (size_t i = 0; i + 1 < pins.size(); ++i) {
        // While a pin is lifted its neighbours are joined through the pointer instead.
        if (pinLifted && nextNumber > 0 && int32_t(i + 2) == nextNumber) continue;
        DrawLine16(pins[i].x, pins[i].y, pins[i + 1].x, pins[i + 1].y, LINE_COLOR, s);
    }
    // After all the lines, so the markers cover the line ends.
    for (size_t i = 0; i < pins.size(); ++i) drawPin(frame, pins[i], int32_t(i + 1));
    if (hoverMark)
        DrawGumpArt(TranslucentSpanTransparent, PIN_ART, hover.x - GumpArtWidth(PIN_ART) / 2, hover.y - GumpArtHeight(PIN_ART) / 2, s);
}

void CCourseGump::DrawWorldMapImage() {
    if (!frames[0]) return;
    FrameBitmap& frame = *frames[0];
    std::fill(frame.pixels.begin(), frame.pixels.end(), uint16_t(0));
    if (art == WORLD_ART) {
        FillNinePieceBackground(5170, frame, 0);
        const char* path = FileManager::findFile(WORLD_IMAGE_FILE);
        CMMF file(path ? path : "");
        const uint8_t* data = path ? file.Open() : nullptr;
        if (!data) KVReport::warning("CCourseGump::DrawWorldMapImage: no %s; the map shows no land.\n", WORLD_IMAGE_FILE);
        int32_t m = 1;
        const std::vector<uint8_t> grid =
            WorldImageDensity(data, data ? size_t(std::max(file.size(), 0)) : 0, x1, y1, x2, y2, mapWidth, mapHeight, &m);
        const HueEntry& hue = HueManager::GetHueEntry(DENSITY_HUE);
        for (int32_t gy = 0; gy < mapHeight; ++gy)
            for (int32_t gx = 0; gx < mapWidth; ++gx) {
                const int32_t d = grid[size_t(gy) * mapWidth + size_t(gx)];
                if (!d) continue;
                // The fullest cell gets colour 0 and thinner ones higher entries: with m = 5, a
                // count of 5 gives 0 and a count of 1 gives 31 * 4 / 5 = 24. Empty cells were
                // skipped and m is at least 1, so the index stays within 0 to 30.
                const int32_t shade = 31 * (m - d) / m;
                const int32_t fx = MAP_X + gx, fy = MAP_Y + gy;
                if (fx < frame.width && fy < frame.height)
                    frame.pixels[size_t(fy) * size_t(frame.pitch) + size_t(fx)] = displayColor(hue.colors[shade]);
            }
        file.Close();
    } else {
        DrawGumpArt(CopySpanTransparent, art, 0, 0, frame.surface());
    }
    drawCourse(frame);
    DrawGumpArt(CopySpanTransparent, WORLD_ART, width - GumpArtWidth(WORLD_ART) - 26, height - GumpArtHeight(WORLD_ART) - 34,
                frame.surface());
    // The repaint has wiped the rubber band's lines, so eraseRubberBand has nothing to put back.
    rubberShown = false;
}

void CCourseGump::SetEditMode(bool on) {
    editMode = on ? 1 : 0;
    if (plotButton && plotButton->IsAlive()) {
        // The toggle button flips its face on the click itself; this sets it to the mode actually
        // granted. The size and centring are worked out again because the two faces are separate
        // pictures.
        plotButton->currentFrame = editMode;
        const int32_t face = editMode ? PLOT_ON : PLOT_OFF;
        plotButton->width = std::max(GumpArtWidth(face), 1);
        plotButton->height = std::max(GumpArtHeight(face), 1);
        plotButton->x = width / 2 - plotButton->width / 2;
    }
    if (clearButton && clearButton->IsAlive()) clearButton->SetVisible(editMode);
}

int32_t CCourseGump::pinAt(int32_t px, int32_t py) const {
    const std::vector<Point> pins = Pins();
    const int32_t hw = GumpArtWidth(PIN_ART) / 2, hh = GumpArtHeight(PIN_ART) / 2;
    // Where markers overlap, the pin with the lowest index wins.
    for (size_t i = 0; i < pins.size(); ++i)
        if (std::abs(px - pins[i].x) <= hw && std::abs(py - pins[i].y) <= hh) return int32_t(i);
    return -1;
}

int32_t CCourseGump::segmentNear(int32_t px, int32_t py, int32_t reach, int32_t boxReach, Point* mid) const {
    const std::vector<Point> pins = Pins();
    for (size_t i = 0; i + 1 < pins.size(); ++i) {
        const Point a = pins[i], b = pins[i + 1];
        // A quick box test before the distance test; a boxReach of 0 turns it off.
        if (boxReach > 0 && (px < std::min(a.x, b.x) - boxReach || px > std::max(a.x, b.x) + boxReach ||
                             py < std::min(a.y, b.y) - boxReach || py > std::max(a.y, b.y) + boxReach))
            continue;
        if (!nearSegment(px, py, a.x, a.y, b.x, b.y, reach)) continue;
        if (mid) *mid = Point{(a.x + b.x) / 2, (a.y + b.y) / 2};
        return int32_t(i + 1);
    }
    return 0;
}

void CCourseGump::AddPin(int32_t px, int32_t py) {
    CMapItem* map = Map();
    if (!editMode || !map || map->PinCount() >= MAX_PINS) return;
    Point mid;
    // The number of the segment's first pin is also the index the new pin takes. With pins at
    // (100,100) and (140,100), a click at (115,104) finds segment 1 and puts the pin at index 1,
    // on the midpoint (120,100) and not at the click.
    if (const int32_t first = segmentNear(px, py, 10, 0, &mid)) {
        send(2, first, mid.x, mid.y);
        map->EditPins(2, first, mid.x, mid.y);
    } else {
        send(1, 0, px, py);
        map->EditPins(1, 0, px, py);
    }
    DrawWorldMapImage();
}

// The neighbours are read before EditPins removes the pin, because their indices shift afterwards.
// pinLifted is set before the repaint so that drawCourse leaves the gap open, and the backup is
// taken last so that it holds the picture without a rubber band. Nothing is sent yet; OnLButtonUp
// reports the outcome.
void CCourseGump::BeginPinDrag() {
    CMapItem* map = Map();
    if (!map || pressedPin < 0 || pressedPin >= map->PinCount()) return;
    const std::vector<Point> pins = Pins();
    const size_t i = size_t(pressedPin);
    dragPoint = pins[i];
    prevNumber = i > 0 ? int32_t(i) : 0;
    if (prevNumber) prevPoint = pins[i - 1];
    nextNumber = i + 1 < pins.size() ? int32_t(i + 1) : 0; // its number once the pin is out
    if (nextNumber) nextPoint = pins[i + 1];
    map->EditPins(4, pressedPin, 0, 0);
    pinLifted = true;
    hoverMark = false;
    DrawWorldMapImage();
    *backup = *frames[0];
}

void CCourseGump::eraseRubberBand() {
    if (!rubberShown) return;
    const Surface s = frames[0]->surface(), b = backup->surface();
    // Restores exactly the pixels drawn last, so the neighbours and rubberLast must not change
    // between drawing and erasing.
    if (prevNumber) CopyLine16(prevPoint.x, prevPoint.y, rubberLast.x, rubberLast.y, s, b);
    if (nextNumber) CopyLine16(nextPoint.x, nextPoint.y, rubberLast.x, rubberLast.y, s, b);
    rubberShown = false;
}

void CCourseGump::drawRubberBand(int32_t px, int32_t py) {
    eraseRubberBand();
    // Outside the frame no band is shown; a release there removes the pin.
    if (!insideFrame(px, py)) return;
    const Surface s = frames[0]->surface();
    if (prevNumber) DrawBlendedLine16(prevPoint.x, prevPoint.y, px, py, s);
    if (nextNumber) DrawBlendedLine16(nextPoint.x, nextPoint.y, px, py, s);
    if (prevNumber) drawPin(*frames[0], prevPoint, prevNumber);
    // Labelled with the number it had before the lift, and has again once the pin is put back:
    // with pin 3 lifted, the next one shows 4.
    if (nextNumber) drawPin(*frames[0], nextPoint, nextNumber + 1);
    rubberLast = Point{px, py};
    rubberShown = true;
}

void CCourseGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    currentFrame = minimized ? 1 : 0;
    DrawFrame(rect);
    if (!minimized) DrawChildren(rect);
}

int32_t CCourseGump::HitTest(int32_t hx, int32_t hy) {
    // Set here as well as in Draw, so that the test reads the bitmap of the present state.
    currentFrame = minimized ? 1 : 0;
    return WindowSteps::OpaqueAt(CurrentBitmap(), hx, hy) ? 1 : 0;
}

void CCourseGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump::BringToFront(this, 0);
    mouseDown = 1;
    moved = 0;
    press = Point{px, py};
    dragX = px;
    dragY = py;
    pressedPin = editMode ? pinAt(px, py) : -1;
    CountPress(&clickState, &firstClickTime);
}

void CCourseGump::OnMouseOver(int32_t px, int32_t py) {
    if (!editMode || mouseDown) return;
    Point mid;
    const bool mark = pinAt(px, py) < 0 && segmentNear(px, py, 10, 9, &mid) > 0;
    // A repaint redraws the whole frame, and for the world art reads the image file again, so it
    // is done only when the mark appears, vanishes or moves.
    if (mark == hoverMark && (!mark || (mid.x == hover.x && mid.y == hover.y))) return;
    hoverMark = mark;
    if (mark) hover = mid;
    DrawWorldMapImage();
}

void CCourseGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!mouseDown) return;
    if (pinLifted) {
        drawRubberBand(px, py);
        return;
    }
    // Small jitters still count as a click: the pointer must go more than 4 across or 5 down from
    // the press.
    const bool far = std::abs(px - press.x) > 4 || std::abs(py - press.y) > 5;
    if (pressedPin >= 0) {
        if (far) {
            // Ends the pending click, or OnHoverTick would later add a pin where the drag began.
            clickState = 0;
            BeginPinDrag();
            drawRubberBand(px, py);
        }
        return;
    }
    if (far && !moved) {
        moved = 1;
        clickState = 0;
    }
    if (moved) CGump::MoveBy(this, px - dragX, py - dragY, 1);
}

void CCourseGump::OnHoverTick() {
    int32_t longPress = 0;
    // Kept because ExpireFirstClick changes the state: going from 1 to 0 here means that no second
    // press came, which makes it a single click.
    const int32_t before = clickState;
    ExpireFirstClick(&clickState, firstClickTime, mouseDown, &longPress);
    if (longPress) {
        // Held past the double-click time: a pressed pin is lifted, else the gump is dragged.
        if (pressedPin >= 0 && !pinLifted) BeginPinDrag();
        else moved = 1;
        return;
    }
    // A single click decided after the release.
    if (before == 1 && clickState == 0 && !mouseDown && !moved) AddPin(press.x, press.y);
}

void CCourseGump::OnLButtonUp(int32_t px, int32_t py) {
    mouseDown = 0;
    MouseManager::ReleaseCaptureOf(this);
    if (pinLifted) {
        // Must come before the neighbours' numbers are cleared, as they tell which lines to
        // restore.
        eraseRubberBand();
        pinLifted = false;
        CMapItem* map = Map();
        // The server may have changed the pins meanwhile: the place is kept within the list.
        const int32_t index = map ? std::min(pressedPin, map->PinCount()) : pressedPin;
        if (insideFrame(px, py)) {
            send(3, pressedPin, px, py);
            // The server is told of a move, but locally the pin left the list when it was lifted,
            // so it is inserted again. If the list has shrunk to 2 pins while pin index 4 was
            // held, it goes in at 2.
            if (map) map->EditPins(2, index, px, py);
        } else {
            // Dropped outside the frame: the local list already lacks the pin, so only the server
            // needs telling.
            send(4, pressedPin, MAP_X, MAP_Y);
        }
        pressedPin = -1;
        prevNumber = nextNumber = 0;
        clickState = 0;
        DrawWorldMapImage();
        return;
    }
    pressedPin = -1;
    if (moved) {
        moved = 0;
        // The release that ends a window drag must not be taken for a click by OnHoverTick.
        clickState = 0;
        return;
    }
    if (clickState == 2) {
        clickState = 0;
        if (minimized) CGump::Restore(this);
    }
    // A single click waits for the double-click time (OnHoverTick).
}

void CCourseGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

void CCourseGump::Close() {
    if (!IsAlive()) return;
    // Going with the contents of a closing container window: the server is not told.
    if (ContainerReleasingContents()) closedWithContents = true;
    // Action 6 is the same request the plot button sends, so it goes out only while edit mode is
    // on.
    if (editMode && !closedWithContents) send(6, 0, MAP_X, MAP_Y);
    // Cleared before the base class closes, so that a later SetEditMode finds no buttons to touch.
    clearButton = nullptr;
    plotButton = nullptr;
    CGump::Close();
}

void CourseClearCallback(CGump* owner) {
    CCourseGump* g = asCourse(owner);
    if (!g || !g->editMode) return;
    SendOnCurrentSocket<Msg{0x56}>([&](MessageWriter& m) { BuildMapPinPacket(m, g->Serial(), 5, 0, CCourseGump::MAP_X, CCourseGump::MAP_Y); });
    // The local pins are cleared at once, without waiting for an answer.
    if (CMapItem* map = g->Map()) map->EditPins(5, 0, 0, 0);
    g->DrawWorldMapImage();
}

void CoursePlotCallback(CGump* owner) {
    CCourseGump* g = asCourse(owner);
    // No check of editMode, unlike the clear button: this is also how the player asks to enter
    // that mode.
    if (!g) return;
    // The button has flipped its face; the server decides the mode (0x56 action 7).
    SendOnCurrentSocket<Msg{0x56}>([&](MessageWriter& m) { BuildMapPinPacket(m, g->Serial(), 6, 0, CCourseGump::MAP_X, CCourseGump::MAP_Y); });
}

void InstallCourseHooks() {
    // Only map items get a course map; other objects are passed over, and Open's result is not
    // needed because the item itself keeps the gump.
    objectMessageHooks.openMapGump = [](CDynamicObj* obj, int32_t art, const int32_t values[6]) {
        if (obj && obj->IsMapItem()) CCourseGump::Open(static_cast<CMapItem*>(obj), art, values);
    };
    windowMessages.redrawMapPins = [](CGump* g) {
        if (CCourseGump* c = asCourse(g)) c->DrawWorldMapImage();
    };
    windowMessages.setMapEditMode = [](CGump* g, bool on) {
        if (CCourseGump* c = asCourse(g)) c->SetEditMode(on);
    };
}
