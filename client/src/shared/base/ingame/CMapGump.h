// The game view gump: the world view's place among the gumps. It draws nothing itself (the
// world is drawn under every gump); it turns the mouse over the play area into requests:
// single clicks (after the double-click time), double clicks, pick-ups and status-bar pulls
// by dragging, target picks, walking toward the pointer while the right button is held, a
// found path after a right double click, following with Alt+click and the object help
// request. It keeps the mobile and the movable item under the pointer for the world drawing
// to highlight. Around the play area lie four edge strips by which the player drags the
// whole play area inside the main window.
#pragma once
#include "core/HookTable.h"
#include <cstdint>

#include "ui/CGump.h"
#include "world/DrawPass.h"

class CDrawItem;
class CDynamicObj;
class CMobile;

class CMapGump : public CGump {
public:
    // The game view: shown or hidden by the login steps, it draws whatever world there is.
    GumpLife Life() override { return GumpLife::Program; }
    CMapGump();
    ~CMapGump() override;

    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    // HandleMouseMove and HandleMouseMoveAway.
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    int32_t IsDropTarget() override { return 1; }
    int32_t UsesAreaOffset() override { return 1; }
    int32_t IsMapGump() override { return 1; }
    bool AddDrawState(DrawKey& key) override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 0; }

    // The single click at a view point: a target pick while a target cursor is up, else the
    // name or the single-click message of the object there (Alt: follow, Shift: its vislist).
    void HandleSingleClick(int32_t x, int32_t y);
    // The double-click action on an object (also the barks' for their speaker).
    static void HandleDoubleClick(CObj* object);
    // A left drag from a view point: pulls a mobile's status bar or picks an item up.
    void StartDrag(int32_t x, int32_t y);
    // A right double click: a path to the place under the point.
    void PathfindToPoint(int32_t x, int32_t y);
    // Every world tick: one step along the active path.
    static void StepAlongPath();
    // The path being walked is dropped (the world it leads through has gone).
    static void DropPath();
    // The yes/no questions before an attack on an innocent and before a target pick that
    // may flag the player criminal.
    static void AskAttackInnocent(uint32_t serial);
    static void AskCriminalAction(uint32_t serial);
    // The open question goes with the world its mobile is in (CApp::ResetWorld): it closes
    // unanswered, sending nothing, and its serial is forgotten.
    static void CloseQuestion();
    // A target pick of the mobile under NotorietyQuery, when the target cursor's criminal
    // check says it may flag the player: the cursor is cleared and the criminal question
    // asked instead (answers true). Otherwise nothing happens and the pick goes on.
    static bool AskBeforeTargeting(CMobile* mobile);
    // The object is going: neither highlight may keep it.
    void ForgetObject(CObj* object);
    // Drops the mobile highlight (war mode is changing), redrawing where it was.
    void ClearHighlightedMobile();
    // Drops the item highlight (the item is being picked up), redrawing where it was.
    void ClearHighlightedItem();

    // Per world tick: the step along a found path (walking toward the pointer itself runs
    // in the hover tick while the right button is held).
    static void WalkTowardCursor();

    uint32_t pressedSerial = 0;
    int32_t leftDragActive = 0;
    int32_t leftHeld = 0;
    int32_t dragBegun = 0;
    uint32_t leftDownTick = 0;
    int32_t leftClickState = 0;
    int32_t rightHeld = 0;
    int32_t rightStepPending = 0;
    uint32_t rightDownTick = 0;
    int32_t rightClickState = 0;
    int32_t rightDownX = 0, rightDownY = 0;
    int32_t lastMouseX = 0, lastMouseY = 0;
    CMobile* highlightedMobile = nullptr;
    CDynamicObj* highlightedItem = nullptr;

protected:
    void Close() override;

private:
    void SetHighlights(CMobile* mobile, CDynamicObj* item);
    // The item highlight, kept where the world drawing reads it too.
    void KeepItem(CDynamicObj* item);
    // The highlights after validation: an invalid one is reported and dropped.
    void ValidateHighlights(const char* where);
};

// The one game view (null before the start gumps are made and after it is closed).
extern CMapGump* mapGump;


// The four strips of gump art round the play area (0 top, 1 bottom, 2 left, 3 right); a
// press and a drag on one move the play area, which never leaves the window.
class GameAreaEdgeGump : public CGump {
public:
    // The play area's edges, which stay with the game view.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t HORIZONTAL_ART = 2700;
    static constexpr int32_t VERTICAL_ART = 2701;

    explicit GameAreaEdgeGump(int32_t which);
    ~GameAreaEdgeGump() override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void Draw(const ScreenRect& rect) override;
    bool AddDrawState(DrawKey& key) override;
    int32_t UsesAreaOffset() override { return 1; }
    int32_t IsGameAreaEdge() override { return 1; }

    // Makes and links the four strips.
    static void CreateAll();
    // Closes the four, redraws, makes them again and redraws again (the play area moved).
    static void RecreateAll();
    // The strips in force (null when not made).
    static GameAreaEdgeGump* edges[4];

    int32_t which = 0;
    int32_t dragging = 0;
    int32_t grabX = 0, grabY = 0;

protected:
    void Close() override;

private:
    // Places the strip round the play area and tiles its art into frame 0.
    void Compose();
};

// What the game view asks of the application: its targeting state, the yes/no question, the
// play area's place in the window and the status bars. The composition root fills the table;
// the defaults target nothing, ask nothing, keep the play area at the window's top-left in a
// window of the play area's size, and pull no status bar.
struct MapGumpHooks {
    // The front-most draw item at a view point (land tiles only when not `objectsOnly`).
    CDrawItem* (*pick)(int32_t x, int32_t y, bool objectsOnly) = [](int32_t, int32_t, bool) -> CDrawItem* {
        HookNotWired("MapGumpHooks::pick");
        return nullptr;
    };
    // A target cursor is up and something waits for its pick.
    bool (*targetReady)() = [] {
        HookNotWired("MapGumpHooks::targetReady");
        return false;
    };
    // The kind of the target the cursor asks for: 1 a place of the ground, else an object.
    int32_t (*targetKind)() = [] {
        HookNotWired("MapGumpHooks::targetKind");
        return int32_t(0);
    };
    // Hands the pick (a world object, a land tile, or null for nothing) to whatever waits
    // for it.
    void (*targetPicked)(CDrawItem* pick) = [](CDrawItem*) { HookNotWired("MapGumpHooks::targetPicked"); };
    // The modal yes/no question, linked, or null; each answer receives the question gump
    // and closes it.
    CGump* (*askYesNo)(const char* question, void (*yes)(CGump*), void (*no)(CGump*), uint32_t value) =
        [](const char*, void (*)(CGump*), void (*)(CGump*), uint32_t) -> CGump* {
        HookNotWired("MapGumpHooks::askYesNo");
        return nullptr;
    };
    // Moves the play area to (x, y) of the window; and the window's client size.
    void (*setPlayAreaOffset)(int32_t x, int32_t y) = [](int32_t, int32_t) {
        HookNotWired("MapGumpHooks::setPlayAreaOffset");
    };
    void (*windowSize)(int32_t* width, int32_t* height) = [](int32_t* width, int32_t* height) {
        HookNotWired("MapGumpHooks::windowSize");
        *width = *height = 0;
    };
    // The open status bar of a mobile, else a new one in its small form, linked; either is
    // held as by a left press. Null when none can be made.
    CGump* (*statusBarFor)(CMobile* mobile) = [](CMobile*) -> CGump* {
        HookNotWired("MapGumpHooks::statusBarFor");
        return nullptr;
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("pick", &MapGumpHooks::pick);
        visit("targetReady", &MapGumpHooks::targetReady);
        visit("targetKind", &MapGumpHooks::targetKind);
        visit("targetPicked", &MapGumpHooks::targetPicked);
        visit("askYesNo", &MapGumpHooks::askYesNo);
        visit("setPlayAreaOffset", &MapGumpHooks::setPlayAreaOffset);
        visit("windowSize", &MapGumpHooks::windowSize);
        visit("statusBarFor", &MapGumpHooks::statusBarFor);
    }
};
static_assert(HookTableListsEveryEntry<MapGumpHooks>());
extern MapGumpHooks mapGumpHooks;
// What the game view answers for the world drawing (the mobile under the pointer, the item
// highlight a pick-up drops) and for its own target picks (the kind of target the server
// asked for); it picks with the draw list's own pick (DrawManager::PickObject).
void InstallGameViewHooks();
