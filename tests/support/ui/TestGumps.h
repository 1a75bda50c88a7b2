// Gumps for the framework's tests, tools and benchmarks: a plain window of one frame in one
// colour with an optional transparent hole, which records the events it receives and can be
// told to react to one (close itself, close another gump) from inside its own handler.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "render/ScreenRect.h"
#include "ui/CGump.h"

namespace kvtest {

class TestGump : public CGump {
public:
    // A w x h frame of `colour` (pitch: w raised to a multiple of 8, as the full constructor
    // sets the stride), with the pixels of `hole` (gump coordinates) 0.
    TestGump(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour, ScreenRect hole = {});

    // A test's window belongs to what the test says (the program, unless told).
    GumpLife Life() override { return life; }
    int32_t IsColorKeyed() override { return colourKeyed; }
    int32_t IsButton() override { return button; }
    int32_t MinimizedState() override { return minimizedState; }
    int32_t IsBark() override { return bark; }
    int32_t UsesAreaOffset() override { return areaOffset; }

    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void Update() override;

    // The events received, as "ldown 3,4", "lup", "rdown", "rup", "over", "leave", "drag",
    // "hover", "update".
    std::vector<std::string> events;
    int32_t count(const std::string& event) const;
    // Called after an event is recorded (the gump may be closed by it).
    std::function<void(TestGump&, const std::string& event)> react;
    // Base handlers: the release slots also go through CGump's (which free the capture).
    bool keepCaptureOnRelease = false;

    GumpLife life = GumpLife::Program;
    int32_t colourKeyed = 1;
    int32_t button = 0;
    int32_t minimizedState = 0;
    int32_t bark = 0;
    int32_t areaOffset = 0;

private:
    void record(const std::string& event);
};

// The colour a TestGump shows at gump pixel (x, y) (0 in the hole or outside).
uint16_t testGumpPixel(const TestGump& g, int32_t x, int32_t y);

} // namespace kvtest

namespace kvtest {
// Puts the gump framework back to its start: every gump closed and freed, the manager and
// the mouse started again, the hook table at its defaults, the cursor drawing off.
void resetGumps();
// A gump made with new and linked (under `parent`, or as the topmost top-level gump).
template <class G, class... Args>
G* linked(CGump* parent, Args&&... args) {
    G* g = new G(std::forward<Args>(args)...);
    CGump::Link(g, parent);
    return g;
}
} // namespace kvtest

namespace kvtest {
// A window showing one gump-art picture (hit where the art has a pixel), with children.
class ArtGump : public CGump {
public:
    ArtGump(int32_t x, int32_t y, int32_t art);
    GumpLife Life() override { return GumpLife::Program; }
    void Draw(const ScreenRect& rect) override;
};
} // namespace kvtest
