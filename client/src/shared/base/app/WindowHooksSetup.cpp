/*
 * Points the hook tables of the world, network and in-game layers at the stack, target-bar and
 * pointer windows, so that those layers can open, update and close windows through the tables
 * alone. Both hit-point hooks, one for object messages and one for server windows, end in
 * SetTargetGumpHits.
 */
#include "app/WindowHooksSetup.h"

#include "app/CApp.h"
#include "ingame/CPointerGump.h"
#include "ingame/CStackGump.h"
#include "ingame/CTargetGump.h"
#include "ingame/IngameHooks.h"
#include "ingame/PlayerWindows.h"
#include "ingame/ServerWindows.h"
#include "net/ObjectMessageHooks.h"
#include "world/WorldHooks.h"
#include "world/objects.h"

void InstallWindowHooks() {
    worldHooks.openStackGump = [](CDynamicObj* stack) { return OpenStackGump(stack) != nullptr; };
    worldHooks.forgetObject = ForgetStackOf;
    // Gump kind 49 asked of the window opener: the amount window at the place it is given.
    playerWindowHooks.makeStackGump = [](CObj* stack, int32_t x, int32_t y) -> CGump* {
        // The cast to CDynamicObj is valid only for a dynamic object; for anything else the opener
        // gets null and no window is made.
        if (!stack || !stack->IsDynamic()) return nullptr;
        return new CStackGump(x, y, static_cast<CDynamicObj*>(stack));
    };
    objectMessageHooks.closeTargetGumpsOf = CloseTargetGumpsOf;
    objectMessageHooks.updateHealthBars = [](uint32_t serial, int32_t hits, int32_t maxHits) {
        SetTargetGumpHits(serial, hits, maxHits);
    };
    serverWindows.setTargetBarValues = [](uint32_t serial, uint16_t hits, uint16_t maxHits) {
        SetTargetGumpHits(serial, hits, maxHits);
    };
    serverWindows.closeTargetBars = CloseAllTargetGumps;
    // Returns a pointer to the bytes and not a copy, so a reader sees what HandleWarMode last
    // stored.
    ingameHooks.fightingSettings = [] { return CApp::warModeBytes; };
    serverWindows.openAttackTargetGump = [](CObj* mobile) { OpenAttackTargetGump(mobile); };
    serverWindows.showPointerGump = ShowPointerGump;
}
