// What the world asks of the layers above it: the in-game windows when an object changes
// and the connection for the map-block report.
// The composition root (app) fills the table at start-up; every entry starts as a safe
// do-nothing, so the world runs alone in tests, which set fakes where they need them.
#pragma once
#include <cstdint>

#include "render/ScreenRect.h"

class CObj;
class CDynamicObj;

struct WorldHooks {
    // --- the in-game windows (nothing is open until they are built) ---
    // An object left its parent: every open container gump of the old parent redraws `rect`
    // (the object's rectangle inside it) and a buy list of the vendor notes the change.
    void (*objectLeftParent)(CDynamicObj* obj, CDynamicObj* oldParent, const ScreenRect& rect) =
        [](CDynamicObj*, CDynamicObj*, const ScreenRect&) {};
    // The object's equipment changed: every open paperdoll of the mobile redraws.
    void (*refreshPaperdolls)(CDynamicObj* mobile) = [](CDynamicObj*) {};
    // The object left the world: its attached gumps are closed or detached. False when the
    // remaining steps are to be skipped (a status bar of a party member or the player stays).
    bool (*detachGumps)(CDynamicObj* obj) = [](CDynamicObj*) { return true; };
    // The object is released: gumps that point back at it forget it.
    void (*forgetObject)(CDynamicObj* obj) = [](CDynamicObj*) {};
    // A mobile became hidden: every top-level gump showing it closes.
    void (*closeGumpsShowing)(CDynamicObj* obj) = [](CDynamicObj*) {};
    // Destroys every speech bark over the object.
    void (*destroyOverheadTexts)(CObj* obj) = [](CObj*) {};
    // Re-renders the radar map when one is open.
    void (*renderRadar)() = [] {};

    // --- the connection ---
    // A statics block whose digest does not match: the client message 0xC5 with the block's
    // number and its 196 bytes on the current connection. Without a connection it is only logged.
    void (*sendBlockReport)(int32_t block, const uint8_t* data) = [](int32_t, const uint8_t*) {};
};

// The table in force.
extern WorldHooks worldHooks;
