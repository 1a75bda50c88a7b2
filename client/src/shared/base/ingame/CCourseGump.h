// The course map of a map item: a rectangle of the world drawn from a fixed gump art or,
// for art 5021, from the world-map image mzododap.rle as land of graded darkness over a
// nine-piece background, with the item's pins drawn over it as numbered markers joined by
// lines. In edit mode (granted by the server) the player adds, inserts, moves and removes
// pins with the mouse and clears the course; each change goes to the server as 0x56 and is
// applied to the local pins at once.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/CGump.h"

class CButtonGump;
class CMapItem;
struct MapPin;

class CCourseGump : public CGump {
public:
    GumpLife Life() override { return GumpLife::Object; }
    static constexpr int32_t WORLD_ART = 5021, PIN_ART = 5020, CLEAR_ART = 5018, PLOT_OFF = 5016, PLOT_ON = 5017;
    static constexpr int32_t MAP_X = 24, MAP_Y = 31;
    static constexpr int32_t MAX_PINS = 50;
    // Larger map images would overflow the frame's sizes.
    static constexpr int32_t MAX_SIZE = 2048;

    // Use Open: it checks the values first.
    CCourseGump(int32_t x, int32_t y, int32_t art, CMapItem* map, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                int32_t width, int32_t height);
    // The course map of a map item for the server's 0x90 values (x1, y1, x2, y2, width,
    // height); an open one of the item closes first. Null (logged) for an art below 5021 or a
    // size above 2048.
    static CCourseGump* Open(CMapItem* map, int32_t art, const int32_t values[6]);

    void DrawWorldMapImage();
    void SetEditMode(bool on);
    // A single click at a point of the frame: a pin inserted on a segment near it, or
    // appended (edit mode, fewer than 50 pins).
    void AddPin(int32_t x, int32_t y);
    void BeginPinDrag();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    int32_t IsCourseGump() override { return 1; }

    // The map item, while it still names this gump (null once it is going).
    CMapItem* Map() const;
    uint32_t Serial() const { return serial; }
    // The pins as the gump sees them (in gump coordinates, in order).
    struct Point {
        int32_t x = 0, y = 0;
        bool operator==(const Point&) const = default;
    };
    std::vector<Point> Pins() const;

    uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, mapWidth = 0, mapHeight = 0;
    std::unique_ptr<FrameBitmap> backup;
    CButtonGump* clearButton = nullptr;
    CButtonGump* plotButton = nullptr;
    // The lifted pin (its place while dragged) and its neighbours' numbers (0 none).
    bool pinLifted = false;
    int32_t pressedPin = -1; // index of the pin under the press, -1 none
    Point dragPoint;
    int32_t nextNumber = 0, prevNumber = 0;
    Point nextPoint, prevPoint;
    bool hoverMark = false;
    Point hover;
    bool rubberShown = false;
    Point rubberLast;
    Point press;
    int32_t mouseDown = 0;
    int32_t clickState = 0;
    uint32_t firstClickTime = 0;
    int32_t moved = 0;
    int32_t editMode = 0;
    // Set when a container window releasing its contents closes the gump: no 0x56 then.
    bool closedWithContents = false;

protected:
    void Close() override;

private:
    void send(int32_t action, int32_t pin, int32_t x, int32_t y);
    void drawCourse(FrameBitmap& frame);
    void drawPin(FrameBitmap& frame, const Point& p, int32_t number);
    void drawRubberBand(int32_t px, int32_t py);
    void eraseRubberBand();
    int32_t pinAt(int32_t x, int32_t y) const;
    // The segment whose first pin has number n (1..count-1) within `reach` of the point, or
    // 0; its midpoint in `mid`.
    int32_t segmentNear(int32_t x, int32_t y, int32_t reach, int32_t boxReach, Point* mid) const;
    bool insideFrame(int32_t x, int32_t y) const;

    uint32_t serial = 0;
    int32_t art = 0;
};

// The world-map image's land within a world rectangle as a grid of counts (the set pixels of
// the image falling into each grid cell, at most 255): the columns W x x1 / 5120 up to (not
// including) W x x2 / 5120, the rows likewise, scaled to width x height. A rectangle of no
// width or height, a reversed one, or an image of no size gives no land; runs past the
// image's pixels or the data's end are ignored. `highest` gets the largest count (at least 1).
std::vector<uint8_t> WorldImageDensity(const uint8_t* data, size_t size, int32_t x1, int32_t y1, int32_t x2,
                                       int32_t y2, int32_t width, int32_t height, int32_t* highest);

// Fills the hooks of the course map: 0x90's opener and 0x56's redraw and edit mode.
void InstallCourseHooks();

void CourseClearCallback(CGump* owner);
void CoursePlotCallback(CGump* owner);
