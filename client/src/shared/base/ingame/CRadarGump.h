// The radar: an overview of the land around the player, one pixel a map cell, coloured from
// radarcol.mul, darkened by the light, turned 45 degrees to match the game view and shown
// through the key-coloured pixels of a frame art (5010 or 5011). A blinking white dot marks
// the player in the middle. At most one is open (CGumpManager::radarGump).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/CGump.h"

class CRadarGump : public CGump {
public:
    // Draws the map around the player, whatever world the player stands in.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t COLOR_COUNT = 0x10000;
    static constexpr int32_t MIN_W = 40, MIN_H = 20;
    static constexpr uint16_t MINIMIZED_COLOR = 0x1414;
    static constexpr uint32_t RENDER_INTERVAL = 500;
    // Pixels of the window that stay on the screen while it is dragged.
    static constexpr int32_t KEEP_VISIBLE = 160;

    // Use Make: a frame art without a picture gives no radar.
    CRadarGump(int32_t x, int32_t y, int32_t art, int32_t artWidth, int32_t artHeight);
    ~CRadarGump() override;
    // The radar of frame art `art` at (x, y), registered as the radar; null (logged) when the
    // art has no picture.
    static CRadarGump* Make(int32_t x, int32_t y, int32_t art);

    void Render();
    // Asks for a render at the next update: the world's changes of one tick (hundreds of
    // placements) make one picture.
    void RequestRender() { renderPending = true; }
    // Renders when asked since the last render, or when 500 ms have passed.
    void UpdateThrottled();
    void BlinkPlayerDot();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 1; }
    int32_t IsRadarGump() override { return 1; }

    // The flat map image (frame 0) and the picture the window shows.
    FrameBitmap* MapImage() { return frames[0].get(); }
    FrameBitmap* RotatedFrame() { return rotatedFrame.get(); }
    uint16_t KeyColor() const { return keyColor; }
    int32_t ArtId() const { return art; }

    int32_t dragging = 0;
    int32_t mouseDown = 0;
    uint32_t firstClickTime = 0;
    int32_t clickState = 0;
    std::vector<uint16_t> radarColors;
    uint16_t mapWidth = 0, mapHeight = 0;
    std::unique_ptr<FrameBitmap> rotatedFrame;
    std::vector<uint8_t> zBuffer;
    uint16_t savedCenterPixel = 0;
    bool dotShown = false;
    uint16_t blinkCounter = 0;
    uint32_t lastRenderTime = 0;
    bool renderPending = false;

private:
    void loadColors();
    void rotate();
    // Colour `entry` of the table (hue 0: unhued) lit for `level`, with the z test against the
    // cell's buffer value.
    void plot(int32_t cx, int32_t cy, int32_t z, int32_t entry, uint16_t hue, int32_t level);
    void plotInto(uint16_t* pixels, int32_t pitch, uint8_t* zs, int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t z,
                  int32_t entry, uint16_t hue, int32_t level) const;
    void renderGround(uint16_t* pixels, int32_t pitch, uint8_t* zs, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t bw,
                      int32_t bh, int32_t level, bool east, bool use565) const;

    // The land and statics kept around the area (Render), and what they were made for.
    static constexpr int32_t GROUND_MARGIN = 16;
    struct GroundKey {
        int32_t level = 0;
        bool east = false, use565 = false, patches = false;
        uint32_t content = 0, hues = 0;
        bool operator==(const GroundKey&) const = default;
    };
    GroundKey groundKey;
    bool groundKept = false;
    int32_t groundX = 0, groundY = 0, groundW = 0, groundH = 0;
    std::vector<uint16_t> groundPixels;
    std::vector<uint8_t> groundZ;

    int32_t art = 0;
    uint16_t keyColor = 0x0421;
};

// The colour of radar colour `c` in the screen's format (5-6-5 with `use565`) at light
// level `level` (clamped to 0..31); 0x7FFF is a fixed light grey, every other colour has
// bit 0 set.
uint16_t RadarPixelColor(uint16_t c, int32_t level, bool use565);
// The light level the radar draws with: global less personal, 0 below 0 or for a ghost,
// at most 31.
int32_t RadarLightLevel(int32_t global, int32_t personal, int32_t body);
// The radar colour of a hued cell: entry (red component of `c`) of hue `hue` (1..1024).
uint16_t RadarHuedColor(uint16_t c, uint16_t hue);

// Fills the hooks that open, close, update and re-render the radar (the server's 0x24
// 5010/5011 with serial 1 or 0, the gump manager's update, the world's changes).
void InstallRadarHooks();
// The desktop's seam: opens the radar of the form (5010 or 5011) at (x, y); null when none.
CGump* OpenRadarAt(int32_t form, int32_t x, int32_t y);
