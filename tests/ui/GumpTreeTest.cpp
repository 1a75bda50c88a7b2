// The gump tree: hit tests and the deepest gump at a point, the modal gump, click-through
// barks, bringing to front, moving with clamping, the minimise grid, and closing (roles
// cleared, children closed, freeing deferred past the handler that closed).
#include "core/AppState.h"
#include "core/Settings.h"
#include "render/BackBuffer.h"
#include "support/ReportLog.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/TestGumps.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/objects.h"

#include <gtest/gtest.h>

namespace {

using kvtest::linked;
using kvtest::TestGump;

class GumpTree : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::resetRenderState(640, 480);
        kvtest::resetGumps();
        // The gump framework alone, on purpose: its barks are test gumps, which the client's
        // own bark answers would take for speech barks.
        uiHooks = {};
    }
    void TearDown() override {
        kvtest::resetGumps();
        ResetSettingsToStartValues();
    }
};

TEST_F(GumpTree, DeepestGumpAtAPoint) {
    // A window with children of every kind the walk looks at.
    TestGump* window = linked<TestGump>(nullptr, 100, 100, 200, 150, 0x1111);
    window->page = 1;
    TestGump* page2 = linked<TestGump>(window, 10, 10, 30, 30, 0x2222);
    page2->page = 2;
    TestGump* allPages = linked<TestGump>(window, 50, 10, 30, 30, 0x3333);
    TestGump* hidden = linked<TestGump>(window, 90, 10, 40, 40, 0x4444);
    hidden->SetVisible(false);
    linked<TestGump>(hidden, 5, 5, 10, 10, 0x4545); // inside a hidden parent
    TestGump* minButton = linked<TestGump>(window, 10, 60, 20, 20, 0x5555);
    minButton->button = 1;
    minButton->minimizedState = 1;
    TestGump* normalButton = linked<TestGump>(window, 40, 60, 20, 20, 0x5656);
    normalButton->button = 1;
    TestGump* holed = linked<TestGump>(window, 70, 60, 30, 30, 0x6666, ScreenRect{10, 10, 20, 20});
    TestGump* plain = linked<TestGump>(window, 110, 60, 30, 30, 0x7777, ScreenRect{10, 10, 20, 20});
    plain->colourKeyed = 0;
    // 13 pixels wide: rows are 16 pixels apart. Its pixel (12, 1) is transparent.
    TestGump* narrow = linked<TestGump>(window, 150, 60, 13, 4, 0x7878, ScreenRect{12, 1, 13, 2});
    ASSERT_EQ(narrow->frames[0]->pitch, 16);
    TestGump* grandchild = linked<TestGump>(allPages, 2, 2, 8, 8, 0x3434);

    struct Case {
        const char* what;
        int32_t x, y;
        CGump* want;
    } cases[] = {
        {"a child of another page", 115, 115, window},
        {"a child on every page", 165, 125, allPages},
        {"its child", 153, 113, grandchild},
        {"a hidden child and its child", 197, 117, window},
        {"a button of the minimised state", 115, 165, window},
        {"a button of the normal state", 145, 165, normalButton},
        {"a colour-keyed hole", 185, 175, window},
        {"beside the hole", 175, 165, holed},
        {"a hole of a gump that is not colour-keyed", 225, 175, plain},
        {"the narrow gump's transparent last column", 262, 161, window},
        {"the narrow gump beside it", 261, 161, narrow},
        {"the narrow gump's last column on another row", 262, 162, narrow},
        {"outside every gump", 50, 50, nullptr},
        {"the window's last column", 299, 249, window},
        {"just past it", 300, 249, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(CGumpManager::GetGumpAt(c.x, c.y, nullptr, 1), c.want) << c.what;
    // Minimised, the other button answers; on page 2 the page child does.
    window->minimized = 1;
    EXPECT_EQ(CGumpManager::GetGumpAt(115, 165, nullptr, 1), minButton);
    EXPECT_EQ(CGumpManager::GetGumpAt(145, 165, nullptr, 1), window);
    window->page = 2;
    EXPECT_EQ(CGumpManager::GetGumpAt(115, 115, nullptr, 1), page2);
    // An excluded child is looked through.
    EXPECT_EQ(CGumpManager::GetGumpAt(165, 125, allPages, 1), window);
    // Negative points never hit.
    EXPECT_EQ(window->HitTest(-1, 5), 0);
}

TEST_F(GumpTree, FramesWithoutBitmapOrOutsideTheTableHitNothing) {
    TestGump* g = linked<TestGump>(nullptr, 0, 0, 40, 40, 0x1234);
    g->currentFrame = 5;
    EXPECT_EQ(g->HitTest(3, 3), 0);
    g->currentFrame = -1;
    EXPECT_EQ(g->HitTest(3, 3), 0);
    g->currentFrame = 0;
    g->frames[0] = std::make_unique<FrameBitmap>(10, 10); // smaller than the gump
    std::fill(g->frames[0]->pixels.begin(), g->frames[0]->pixels.end(), uint16_t(7));
    EXPECT_EQ(g->HitTest(9, 9), 1);
    EXPECT_EQ(g->HitTest(20, 20), 0);
    g->frames[0].reset();
    EXPECT_EQ(g->HitTest(3, 3), 0);
}

TEST_F(GumpTree, ModalGumpAndClickThroughBarks) {
    TestGump* below = linked<TestGump>(nullptr, 0, 0, 300, 300, 0x1111);
    TestGump* itemBark = linked<TestGump>(nullptr, 10, 10, 50, 20, 0x2222);
    itemBark->bark = 1;
    EXPECT_EQ(CGumpManager::GetGumpAt(20, 15, nullptr, 1), below); // speech of an item or the system
    EXPECT_EQ(CGumpManager::GetGumpAt(20, 15, nullptr, 0), itemBark); // the tooltip lookup stops at it
    struct Mobile : CDynamicObj {
        bool IsMobile() override { return true; }
    } speaker;
    static CObj* s_speaker;
    s_speaker = &speaker;
    uiHooks.barkSpeaker = [](CGump*) -> CObj* { return s_speaker; };
    EXPECT_EQ(CGumpManager::GetGumpAt(20, 15, nullptr, 1), itemBark); // a mobile's speech takes clicks

    TestGump* modal = linked<TestGump>(nullptr, 200, 200, 50, 50, 0x3333);
    TestGump* button = linked<TestGump>(modal, 5, 5, 10, 10, 0x4444);
    CGumpManager::modalGump = modal;
    EXPECT_EQ(CGumpManager::GetGumpAt(20, 15, nullptr, 1), nullptr);
    EXPECT_EQ(CGumpManager::GetGumpAt(100, 100, nullptr, 1), nullptr);
    EXPECT_EQ(CGumpManager::GetGumpAt(207, 207, nullptr, 1), button);
    CGumpManager::modalGump = nullptr;
}

TEST_F(GumpTree, BringToFrontAndTheListEnds) {
    TestGump* a = linked<TestGump>(nullptr, 0, 0, 10, 10, 1);
    TestGump* b = linked<TestGump>(nullptr, 0, 0, 10, 10, 2);
    TestGump* c = linked<TestGump>(nullptr, 0, 0, 10, 10, 3);
    auto order = [] {
        std::vector<CGump*> v;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) v.push_back(g);
        std::vector<CGump*> up;
        for (CGump* g = CGumpManager::bottomGump; g; g = g->prevSibling) up.insert(up.begin(), g);
        EXPECT_EQ(v, up); // both directions agree
        return v;
    };
    EXPECT_EQ(order(), (std::vector<CGump*>{c, b, a}));
    CGump::BringToFront(a, 0);
    EXPECT_EQ(order(), (std::vector<CGump*>{a, c, b}));
    CGump::BringToFront(a, 0);
    EXPECT_EQ(order(), (std::vector<CGump*>{a, c, b}));
    // A bark attached to a window comes along; the focus is let go unless kept.
    TestGump* bark = linked<TestGump>(nullptr, 0, 0, 5, 5, 4);
    bark->bark = 1;
    CGump::Link(bark, nullptr);
    CGump::BringToFront(b, 1);
    static CGump* s_attached;
    s_attached = c;
    uiHooks.barkAttachedGump = [](CGump* g) -> CGump* { return static_cast<TestGump*>(g)->bark ? s_attached : nullptr; };
    CGumpManager::focusGump = b;
    CGump::BringToFront(c, 0);
    EXPECT_EQ(order(), (std::vector<CGump*>{bark, c, b, a}));
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
    // Barks move with their window, by what the window moved after clamping.
    CGump::MoveBy(c, -1000, 5, 1);
    EXPECT_EQ(c->x, 0); // a 10-pixel gump stops at 0
    EXPECT_EQ(bark->x, 0);
    EXPECT_EQ(bark->y, 5);
}

// Bringing a gump forward keeps the keyboard only in a control of that gump: a window that
// holds it itself, or a control of another window, loses it (ending its editing), also
// when the window comes forward through a control inside it. With keepFocus nothing is
// released.
TEST_F(GumpTree, BringToFrontKeepsTheFocusOnlyInAControlOfTheGumpBroughtForward) {
    enum Who { other, holder, holdersChild, holdersGrandchild, childOfFront };
    const struct {
        Who front;
        int32_t keepFocus;
        bool kept;
    } cases[] = {{other, 0, false},         {holder, 0, false},      {holdersChild, 0, false},
                 {holdersGrandchild, 0, false}, {childOfFront, 0, true}, {other, 1, true},
                 {holdersChild, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.front) << " keep " << c.keepFocus);
        TestGump* window = linked<TestGump>(nullptr, 0, 0, 100, 100, 1);
        TestGump* list = linked<TestGump>(window, 5, 5, 50, 50, 2);
        TestGump* arrow = linked<TestGump>(list, 1, 1, 5, 5, 3);
        TestGump* another = linked<TestGump>(nullptr, 200, 0, 100, 100, 4);
        TestGump* field = linked<TestGump>(another, 1, 1, 20, 10, 5);
        CGump* front = c.front == other ? another : c.front == holder ? window : c.front == holdersChild ? list : arrow;
        CGumpManager::focusGump = window;
        if (c.front == childOfFront) CGumpManager::focusGump = field, front = another;
        CGump* const holding = CGumpManager::focusGump;
        CGump::BringToFront(front, c.keepFocus);
        EXPECT_EQ(CGumpManager::focusGump, c.kept ? holding : nullptr);
        CGumpManager::focusGump = nullptr;
        kvtest::resetGumps();
    }
}

TEST_F(GumpTree, MoveClampsAndMinimiseGrid) {
    struct Case {
        int32_t w, h, dx, dy, x, y;
    } cases[] = {{20, 20, -5000, 0, 0, 0},   {300, 200, -5000, 0, -250, 0}, {300, 200, 5000, 5000, 590, 430},
                 {40, 30, 0, -5000, 0, 0},   {100, 100, 0, -5000, 0, -50}, {100, 100, 30000, -30000, 590, -50}};
    for (const Case& c : cases) {
        TestGump* g = linked<TestGump>(nullptr, 0, 0, c.w, c.h, 1);
        CGump::MoveBy(g, c.dx, c.dy, 1);
        EXPECT_EQ(g->x, c.x) << c.w << "x" << c.h << " by " << c.dx;
        EXPECT_EQ(g->y, c.y) << c.w << "x" << c.h << " by " << c.dy;
        CGump::MoveBy(g, 7, 9, 0);
        EXPECT_EQ(g->x, c.x + 7); // without clamping
        g->Destroy(1);
    }
    AutoArrangeMinimized = 1;
    TestGump* a = linked<TestGump>(nullptr, 300, 300, 50, 50, 1);
    TestGump* b = linked<TestGump>(nullptr, 310, 310, 50, 50, 1);
    CGump::Minimize(a);
    CGump::Minimize(b);
    EXPECT_EQ(a->x, 16);
    EXPECT_EQ(a->y, 16);
    EXPECT_EQ(b->x, 16);
    EXPECT_EQ(b->y, 80);
    CGump::Restore(a);
    EXPECT_EQ(a->x, 300);
    EXPECT_EQ(a->minimized, 0);
    TestGump* c = linked<TestGump>(nullptr, 0, 0, 50, 50, 1);
    CGump::Minimize(c);
    EXPECT_EQ(c->x, 16);
    EXPECT_EQ(c->y, 16);
    // Without arranging, a gump minimises to where it was minimised last.
    AutoArrangeMinimized = 0;
    TestGump* d = linked<TestGump>(nullptr, 200, 220, 50, 50, 1);
    CGump::Minimize(d);
    EXPECT_EQ(d->x, 200);
    CGump::MoveBy(d, 11, 0, 0);
    CGump::Restore(d);
    CGump::Minimize(d);
    EXPECT_EQ(d->x, 211);
}

// A restored window holds no cell of the grid: minimised again it takes a free cell, not the
// one another window took meanwhile, and closing it frees only the cell it holds.
TEST_F(GumpTree, ARestoredWindowGivesItsMinimiseCellUpForGood) {
    AutoArrangeMinimized = 1;
    TestGump* a = linked<TestGump>(nullptr, 300, 300, 50, 50, 1);
    TestGump* b = linked<TestGump>(nullptr, 310, 310, 50, 50, 1);
    CGump::Minimize(a);
    CGump::Minimize(b);
    CGump::Restore(a);
    TestGump* c = linked<TestGump>(nullptr, 0, 0, 50, 50, 1);
    CGump::Minimize(c);
    EXPECT_EQ(c->x, 16);
    EXPECT_EQ(c->y, 16);
    CGump::Minimize(a);
    EXPECT_EQ(a->x, 16);
    EXPECT_EQ(a->y, 144) << "two minimised windows in one cell";
    CGump::Restore(a);
    a->Destroy(1);
    TestGump* e = linked<TestGump>(nullptr, 0, 0, 50, 50, 1);
    CGump::Minimize(e);
    EXPECT_EQ(e->x, 16);
    EXPECT_EQ(e->y, 144) << "the close freed another window's cell";
    AutoArrangeMinimized = 0;
}

TEST_F(GumpTree, ClosingGivesUpEveryRoleAndFreesLater) {
    CDynamicObj owner;
    TestGump* other = linked<TestGump>(nullptr, 200, 0, 10, 10, 3); // below the window
    TestGump* window = linked<TestGump>(nullptr, 0, 0, 100, 100, 1);
    TestGump* child = linked<TestGump>(window, 5, 5, 10, 10, 2);
    CDynamicObj shown; // an object the window names itself in without being its owner
    window->owner = &owner;
    owner.attachedGump.set(window);
    owner.stackGump.set(child);
    shown.secondAttachedGump.set(window);
    child->owner = &owner;
    MouseManager::SetCapture(child);
    CGumpManager::focusGump = child;
    CGumpManager::mouseonGump = window;
    CGumpManager::modalGump = window;
    CGumpManager::closeLoopNext = window;
    GumpRef late;
    {
        CGumpManager::DispatchScope step;
        window->Destroy(1);
        // Closed at once: out of the tree, every reference gone, tags dead...
        EXPECT_EQ(CGumpManager::topGump, other);
        EXPECT_EQ(CGumpManager::bottomGump, other);
        EXPECT_EQ(MouseManager::GetCapture(), nullptr);
        EXPECT_EQ(CGumpManager::focusGump, nullptr);
        EXPECT_EQ(CGumpManager::mouseonGump, nullptr);
        EXPECT_EQ(CGumpManager::modalGump, nullptr);
        EXPECT_EQ(CGumpManager::closeLoopNext, other);
        EXPECT_EQ(owner.attachedGump.get(), nullptr);
        EXPECT_EQ(owner.stackGump.get(), nullptr);
        EXPECT_EQ(shown.secondAttachedGump.get(), nullptr);
        kvtest::ReportLog log;
        EXPECT_FALSE(ValidGump(window, __LINE__));
        EXPECT_FALSE(ValidGump(child, __LINE__));
        // ...but freed only when the step ends.
        EXPECT_EQ(CGumpManager::PendingFreeCount(), 2);
        window->Destroy(1); // closing twice is nothing
        // Named after its close, it is let go of when it is freed.
        late.set(window);
    }
    EXPECT_EQ(CGumpManager::PendingFreeCount(), 0);
    EXPECT_EQ(late.get(), nullptr);
    CGumpManager::closeLoopNext = nullptr;
}

TEST_F(GumpTree, GumpsClosingInTheirOwnHandlers) {
    // Update: the first closes itself and the one below it; the walk goes on with the rest.
    TestGump* bottom = linked<TestGump>(nullptr, 0, 0, 10, 10, 1);
    TestGump* middle = linked<TestGump>(nullptr, 0, 0, 10, 10, 2);
    TestGump* top = linked<TestGump>(nullptr, 0, 0, 10, 10, 3);
    top->react = [middle](TestGump& g, const std::string& e) {
        if (e != "update") return;
        middle->Destroy(1);
        g.Destroy(1);
    };
    CGumpManager::Update();
    EXPECT_EQ(CGumpManager::topGump, bottom);
    EXPECT_EQ(bottom->count("update"), 1);
    // A close-all whose closes close others.
    TestGump* a = linked<TestGump>(nullptr, 0, 0, 10, 10, 4);
    TestGump* b = linked<TestGump>(nullptr, 0, 0, 10, 10, 5);
    b->react = nullptr;
    a->react = nullptr;
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(CGumpManager::topGump, nullptr);

    // The mouse: a gump that closes itself when the pointer comes over it, and a button that
    // closes its window in its release handler (a callback).
    kvtest::resetGumps();
    AppState::inWorld = true;
    TestGump* vanishing = linked<TestGump>(nullptr, 0, 0, 50, 50, 1);
    vanishing->react = [](TestGump& g, const std::string& e) {
        if (e == "over") g.Destroy(1);
    };
    MouseManager::SetPosition(10, 10);
    MouseManager::Update();
    EXPECT_EQ(CGumpManager::topGump, nullptr);
    EXPECT_EQ(CGumpManager::mouseonGump, nullptr);

    TestGump* window = linked<TestGump>(nullptr, 0, 0, 100, 100, 1);
    TestGump* close = linked<TestGump>(window, 10, 10, 20, 20, 2);
    close->react = [window](TestGump&, const std::string& e) {
        if (e.rfind("lup", 0) == 0) window->Destroy(1);
    };
    MouseManager::OnLButtonDown(15, 15);
    EXPECT_EQ(MouseManager::GetCapture(), close);
    MouseManager::OnLButtonUp(15, 15);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    EXPECT_EQ(CGumpManager::topGump, nullptr);
    EXPECT_EQ(CGumpManager::PendingFreeCount(), 0);
}

TEST_F(GumpTree, CoordinatesThroughTheChainAndThePlayArea) {
    TestGump* view = linked<TestGump>(nullptr, 3, 4, 100, 100, 1);
    view->areaOffset = 1;
    TestGump* child = linked<TestGump>(view, 10, 20, 10, 10, 2);
    uiHooks.playAreaOffset = [](int32_t* x, int32_t* y) {
        *x = 100;
        *y = 50;
    };
    int32_t x = 1, y = 2;
    CGump::GumpToScreenCoords(child, &x, &y);
    EXPECT_EQ(x, 1 + 10 + 3 + 100);
    EXPECT_EQ(y, 2 + 20 + 4 + 50);
    CGump::ScreenToGumpCoords(child, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    CGump::GumpToScreenCoords(nullptr, &x, &y);
    EXPECT_EQ(x, 1);
}

} // namespace
