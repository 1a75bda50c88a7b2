// Buttons in the real gump tree, driven through the window procedure (kvtest::InputDriver):
// what each kind does on press and release (callbacks, face, the owner's pressed id and
// change notice), auto-repeat, toggles without callbacks, pixel hit tests, minimised
// pages, rectangle sizes, flashing and the faces in the presented frame.
#include "core/AppState.h"
#include "render/hue.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kvtest::ControlOwner;
using kvtest::linked;

constexpr int32_t HOLE_ART = 9000; // 30 x 30, hollow middle third

// Filled by recordCall with the gump handed to each callback, so its size is the number of
// callbacks fired. It outlives a single test, so SetUp empties it, and tests that loop over cases
// empty it again for each one.
std::vector<CGump*> g_calls;
void recordCall(CGump* owner) { g_calls.push_back(owner); }

class Buttons : public ::testing::Test {
protected:
    void SetUp() override {
        AppState::inWorld = true;
        g_calls.clear();
    }
    void TearDown() override { AppState::inWorld = false; }
    kvtest::InputDriver input;
    // Adds the hollow art to the control art for each test, though only the transparent pixel test
    // uses it.
    kvtest::ControlData data{[](kvtest::GumpArtWriter& w) { w.addReadable(HOLE_ART, 30, 30, true); }};

    // The presented frame's pixel after a full redraw.
    uint16_t shown(int32_t x, int32_t y) {
        // Tests change button fields directly, so everything is redrawn before the pixel is read;
        // otherwise the frame could still show the earlier state.
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1);
        return input.target().frameAt(x, y);
    }
};

TEST_F(Buttons, KindsOnPressAndRelease) {
    // The frame and the call count are taken twice, while the button is held and after release.
    // callsAfter is a running total: REPEAT has 1 and 1 because its call comes at the press and
    // the release adds none, while PUSH has 0 and then 1.
    struct Case {
        int32_t kind;
        bool disabled;
        bool releaseOutside;
        int32_t frameWhileHeld, callsWhileHeld, frameAfter, callsAfter, changed;
    };
    // Each pair of rows differs only in where the release happens, and the results are the same: a
    // press that began on the button completes even when the pointer has left it. Disabled rows
    // change nothing.
    const Case cases[] = {
        {CButtonGump::PUSH, false, false, 1, 0, 0, 1, 0},   {CButtonGump::PUSH, false, true, 1, 0, 0, 1, 0},
        {CButtonGump::PUSH, true, false, 0, 0, 0, 0, 0},    {CButtonGump::PUSH, true, true, 0, 0, 0, 0, 0},
        {CButtonGump::TOGGLE, false, false, 0, 0, 1, 1, 1}, {CButtonGump::TOGGLE, false, true, 0, 0, 1, 1, 1},
        {CButtonGump::TOGGLE, true, false, 0, 0, 0, 0, 0},  {CButtonGump::TOGGLE, true, true, 0, 0, 0, 0, 0},
        {CButtonGump::REPEAT, false, false, 1, 1, 0, 1, 0}, {CButtonGump::REPEAT, false, true, 1, 1, 0, 1, 0},
        {CButtonGump::REPEAT, true, false, 0, 0, 0, 0, 0},  {CButtonGump::REPEAT, true, true, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.disabled ? " disabled" : "")
                                        << (c.releaseOutside ? " released outside" : ""));
        kvtest::resetGumps();
        AppState::inWorld = true;
        g_calls.clear();
        auto* owner = linked<ControlOwner>(nullptr, 100, 100, 200, 100);
        // The button sits at (10, 10) of an owner at (100, 100), so its corner is at screen (110,
        // 110) and the press at (120, 115) lands on its pixel (10, 5).
        auto* b = linked<CButtonGump>(owner, 10, 10, c.kind, 0, recordCall, 1150, 1152, 0);
        b->id = 7;
        b->storeIdInOwner = 1;
        b->disabled = c.disabled;
        input.press(120, 115);
        // Holds for disabled buttons too: they take the capture but neither change face nor call
        // back.
        EXPECT_EQ(MouseManager::GetCapture(), b);
        EXPECT_EQ(b->currentFrame, c.frameWhileHeld);
        EXPECT_EQ(int32_t(g_calls.size()), c.callsWhileHeld);
        // (500, 400) is outside the owner as well, which covers 100 to 300 by 100 to 200, so only
        // the capture can bring this release to the button.
        if (c.releaseOutside) input.release(500, 400);
        else input.release(120, 115);
        EXPECT_EQ(b->currentFrame, c.frameAfter);
        EXPECT_EQ(int32_t(g_calls.size()), c.callsAfter);
        for (CGump* called : g_calls) EXPECT_EQ(called, owner); // the owner, never the button
        // The id is stored only when the button fires; a disabled one leaves the owner's 0.
        EXPECT_EQ(owner->pressedButtonId, c.callsAfter ? 7 : 0);
        EXPECT_EQ(owner->count("changed"), c.changed);
        if (c.changed) {
            EXPECT_EQ(owner->lastChild, b);
        }
        EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    }
}

// The count is one call at the press plus one for each tick after the fifth: 20 ticks give 1 + 15
// = 16, 6 give 2, and 3 or 5 give only the first.
TEST_F(Buttons, RepeatFiresOnPressThenEveryTickAfterFive) {
    const struct {
        int32_t ticks, calls;
    } cases[] = {{20, 16}, {3, 1}, {5, 1}, {6, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        kvtest::resetGumps();
        AppState::inWorld = true;
        g_calls.clear();
        auto* owner = linked<ControlOwner>(nullptr, 100, 100, 200, 100);
        linked<CButtonGump>(owner, 10, 10, CButtonGump::REPEAT, 0, recordCall, 250, 251, 0);
        input.press(115, 115);
        for (int32_t t = 0; t < c.ticks; ++t) input.run(33); // one input step each
        input.release(115, 115);
        input.run(200); // released: no more
        EXPECT_EQ(int32_t(g_calls.size()), c.calls);
    }
}

// The 1 after the kind is the starting frame, so the first click brings the toggle to 0 and the
// second back to 1, with a notice to the owner each time.
TEST_F(Buttons, ToggleWithoutCallbackFlipsAndNotifies) {
    auto* owner = linked<ControlOwner>(nullptr, 100, 100, 200, 100);
    auto* b = linked<CButtonGump>(owner, 10, 10, CButtonGump::TOGGLE, 1, nullptr, 2151, 2153, 0);
    input.click(115, 115);
    EXPECT_EQ(b->currentFrame, 0);
    input.click(115, 115);
    EXPECT_EQ(b->currentFrame, 1);
    EXPECT_EQ(owner->count("changed"), 2);
}

// A toggle runs its callback before it notifies the owner. Here the callback closes that owner, so
// the notice must be left out.
TEST_F(Buttons, ToggleWhoseCallbackClosesItsOwnerTellsNobody) {
    CGumpManager::DispatchScope keep; // the closed owner is freed only when the test ends
    auto* owner = linked<ControlOwner>(nullptr, 100, 100, 200, 100);
    linked<CButtonGump>(owner, 10, 10, CButtonGump::TOGGLE, 0, CloseGumpCallback, 2151, 2153, 0);
    input.click(115, 115);
    EXPECT_FALSE(owner->IsAlive());
    EXPECT_EQ(owner->count("changed"), 0);
}

TEST_F(Buttons, TransparentPixelsPassTheClickOn) {
    // Both buttons cover the same 30 x 30 pixels, and the hollow one is linked later, so it is
    // asked first. The click at (125, 125) is its pixel (15, 15), inside the hollow third from 10
    // to 19.
    auto* owner = linked<ControlOwner>(nullptr, 100, 100, 200, 100);
    // An invisible button under the hollow one.
    auto* under = linked<CButtonGump>(owner, 10, 10, 39, 39, CButtonGump::PUSH, 0, recordCall, 0);
    under->id = 1;
    under->storeIdInOwner = 1;
    auto* hollow = linked<CButtonGump>(owner, 10, 10, CButtonGump::PUSH, 0, recordCall, HOLE_ART, HOLE_ART, 0);
    hollow->id = 2;
    hollow->storeIdInOwner = 1;
    input.click(125, 125); // the middle of the hole
    EXPECT_EQ(owner->pressedButtonId, 1);
    input.click(111, 111); // the art's rim
    EXPECT_EQ(owner->pressedButtonId, 2);
    // Without the pixel test the whole rectangle counts, so the hole now belongs to the upper
    // button; a click passed on would have set the id back to 1.
    hollow->pixelHitTest = 0;
    input.click(125, 125);
    EXPECT_EQ(owner->pressedButtonId, 2);
    under->Destroy(1);
    hollow->pixelHitTest = 1;
    input.click(125, 125); // nothing below but the owner
    // A total of one also shows that none of the earlier clicks got through to the owner.
    EXPECT_EQ(owner->count("ldown"), 1);
}

// The last constructor argument is the page. A button takes clicks only while its page equals the
// owner's minimized state: page 1 is passed over until the owner is minimized, and page 0 is
// passed over from then on. A click passed over goes to the owner.
TEST_F(Buttons, MinimizedPageDecidesWhichButtonsTakeClicks) {
    auto* owner = linked<ControlOwner>(nullptr, 100, 100, 200, 100);
    auto* b = linked<CButtonGump>(owner, 10, 10, CButtonGump::PUSH, 0, recordCall, 1150, 1152, 1);
    input.click(115, 115);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(owner->count("ldown"), 1);
    owner->minimized = 1;
    input.click(115, 115);
    EXPECT_EQ(g_calls.size(), 1u);
    b->minimizedPage = 0;
    input.click(115, 115);
    EXPECT_EQ(g_calls.size(), 1u);
}

// Both edges count, and the width is then rounded up to an even number: 10 to 20 is 11 pixels and
// becomes 12, while 10 to 21 is already 12. Heights are not rounded, and a right edge one less
// than the left gives 0.
TEST_F(Buttons, RectangleButtonsAreEvenAndCornersIncluded) {
    const struct {
        int32_t left, top, right, bottom, width, height;
    } cases[] = {{10, 5, 20, 5, 12, 1}, {10, 0, 21, 9, 12, 10}, {0, 0, 0, 0, 2, 1}, {3, 3, 2, 2, 0, 0}};
    for (const auto& c : cases) {
        CButtonGump b(c.left, c.top, c.right, c.bottom, CButtonGump::PUSH, 0, nullptr, 0);
        EXPECT_EQ(b.width, c.width) << c.left << ".." << c.right;
        EXPECT_EQ(b.height, c.height);
        EXPECT_EQ(b.stride, b.width);
        EXPECT_EQ(b.pixelHitTest, 0);
        EXPECT_EQ(b.x, c.left);
    }
}

// Update is called directly on an unlinked button, so the cycle counts calls and not time: ten
// off, then two on.
TEST_F(Buttons, FlashShowsTwoTicksInTwelve) {
    CButtonGump b(0, 0, CButtonGump::PUSH, 0, nullptr, 1150, 1152, 0);
    std::vector<int32_t> on;
    for (int32_t tick = 1; tick <= 36; ++tick) {
        b.Update();
        if (b.flashOn) on.push_back(tick);
    }
    EXPECT_EQ(on, (std::vector<int32_t>{11, 12, 23, 24, 35, 36}));
}

TEST_F(Buttons, FacesInThePresentedFrame) {
    auto* owner = linked<ControlOwner>(nullptr, 100, 100, 200, 100);
    auto* b = linked<CButtonGump>(owner, 10, 10, CButtonGump::PUSH, 0, recordCall, 1150, 1152, 0);
    constexpr int32_t PX = 20, PY = 12, SX = 110 + PX, SY = 110 + PY; // inside the art, past its number
    EXPECT_EQ(shown(SX, SY), data.artPixel(1150, PX, PY));
    b->hoverArt = 1151;
    input.move(SX, SY);
    input.run(33);
    EXPECT_EQ(b->hovering, 1);
    EXPECT_EQ(shown(SX, SY), data.artPixel(1151, PX, PY));
    input.press(SX, SY);
    // The pointer is still over the button, so the pressed face takes precedence over the hover
    // face.
    EXPECT_EQ(shown(SX, SY), data.artPixel(1152, PX, PY));
    input.release(SX, SY);
    b->flashArt = 1153;
    b->flashOn = 1;
    // The pointer leaves first, so that the flash face is checked without hovering.
    input.move(0, 0);
    input.run(33);
    EXPECT_EQ(shown(SX, SY), data.artPixel(1153, PX, PY));
    b->flashOn = 0;
    // Disabled: the normal face through hue table entry 960, the hover face never.
    b->disabled = 1;
    const uint16_t src = data.artPixel(1150, PX, PY);
    // The source pixel's top five colour bits, 0 to 31, choose the entry within the hue; a pixel
    // of 0x7C00 would take entry 31.
    EXPECT_EQ(shown(SX, SY), kvtest::controlHueColor(CButtonGump::DISABLED_HUE, (src >> 10) & 31));
    input.move(SX, SY);
    input.run(33);
    EXPECT_EQ(shown(SX, SY), kvtest::controlHueColor(CButtonGump::DISABLED_HUE, (src >> 10) & 31));
    b->currentFrame = 1; // a toggle's pressed state shows through the hue too
    const uint16_t pressedSrc = data.artPixel(1152, PX, PY);
    EXPECT_EQ(shown(SX, SY), kvtest::controlHueColor(CButtonGump::DISABLED_HUE, (pressedSrc >> 10) & 31));
}

} // namespace
