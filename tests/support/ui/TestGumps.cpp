/*
 * Provides gumps with predictable pixels and a reset that gives each test a fresh framework.
 * TestGump's handlers turn input into event strings through record, which then runs the test's
 * reaction, while ArtGump draws real gump art and its children. resetGumps empties the old gump
 * list before it restores the hooks and starts the managers again.
 */
#include "support/ui/TestGumps.h"

#include <algorithm>
#include <memory>

namespace kvtest {

TestGump::TestGump(int32_t gx, int32_t gy, int32_t w, int32_t h, uint16_t colour, ScreenRect hole)
    : CGump(gx, gy, nullptr, nullptr, 1, w, h) {
    label = "test gump";
    auto bitmap = std::make_unique<FrameBitmap>(w, h, stride);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool inHole = x >= hole.left && x < hole.right && y >= hole.top && y < hole.bottom;
            // Rows are pitch pixels apart, not w: a frame 10 wide has rows 16 apart. The hole's
            // right and bottom edges are outside it.
            bitmap->pixels[size_t(y) * size_t(bitmap->pitch) + size_t(x)] = inHole ? 0 : colour;
        }
    frames[0] = std::move(bitmap);
}

// The event is stored before the reaction runs, so a reaction that calls count already finds it.
void TestGump::record(const std::string& event) {
    events.push_back(event);
    if (react) react(*this, event);
}

int32_t TestGump::count(const std::string& event) const {
    // Matches by prefix: "ldown" counts presses at any point, but "ldown 1,2" also counts one at
    // "1,20".
    return int32_t(std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(event, 0) == 0; }));
}

void TestGump::OnLButtonDown(int32_t x, int32_t y) { record("ldown " + std::to_string(x) + "," + std::to_string(y)); }
void TestGump::OnLButtonUp(int32_t x, int32_t y) {
    // The base handler runs before the event is recorded, so a reaction sees the capture already
    // freed unless keepCaptureOnRelease is set.
    if (!keepCaptureOnRelease) CGump::OnLButtonUp(x, y);
    record("lup " + std::to_string(x) + "," + std::to_string(y));
}
void TestGump::OnRButtonDown(int32_t x, int32_t y) { record("rdown " + std::to_string(x) + "," + std::to_string(y)); }
void TestGump::OnRButtonUp(int32_t x, int32_t y) {
    if (!keepCaptureOnRelease) CGump::OnRButtonUp(x, y);
    record("rup " + std::to_string(x) + "," + std::to_string(y));
}
void TestGump::OnMouseOver(int32_t x, int32_t y) {
    CGump::OnMouseOver(x, y);
    record("over");
}
void TestGump::OnMouseLeave() {
    CGump::OnMouseLeave();
    record("leave");
}
void TestGump::OnMouseDrag(int32_t x, int32_t y) { record("drag " + std::to_string(x) + "," + std::to_string(y)); }
void TestGump::OnHoverTick() { record("hover"); }
void TestGump::Update() { record("update"); }

uint16_t testGumpPixel(const TestGump& g, int32_t x, int32_t y) {
    // The empty check comes before frames[0] is read, and the bounds check keeps padding pixels
    // beyond the width from being returned.
    if (x < 0 || y < 0 || x >= g.width || y >= g.height || g.frames.empty() || !g.frames[0]) return 0;
    return g.frames[0]->at(x, y);
}

} // namespace kvtest

#include "core/AppState.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "support/Wiring.h"

namespace kvtest {

void resetGumps() {
    {
        // The inner block ends the dispatch scope before FreeClosedGumps runs. The loop relies on
        // Destroy taking the top gump off the list.
        CGumpManager::DispatchScope scope;
        while (CGumpManager::topGump) CGumpManager::topGump->Destroy(1);
    }
    CGumpManager::FreeClosedGumps();
    // The gumps start from the client's own wiring (tests override single entries).
    kvtest::restoreProductionWiring(uiHooks);
    CGumpManager::startup();
    CGumpManager::backBufferNotReady = 0;
    MouseManager::startup();
    AppState::inWorld = false;
}

} // namespace kvtest

namespace kvtest {

ArtGump::ArtGump(int32_t gx, int32_t gy, int32_t art) {
    x = gx;
    y = gy;
    gumpArt = art;
    // The window takes its size from the art, so the gump data must be open before one is made.
    GetGumpArtSize(art, &width, &height);
    label = "art gump";
}

void ArtGump::Draw(const ScreenRect& rect) {
    // Hiding the window hides its children too; otherwise they are drawn after the art and lie
    // over it.
    if (!visible) return;
    DrawArt(gumpArt, rect);
    DrawChildren(rect);
}

} // namespace kvtest
