// What the handlers of the world-object messages ask of the layers above the connection:
// gumps that open, redraw or close, the drag effect, the death screen's song and peace
// request, status and health bars, and the client messages they answer with. The
// composition root (app) fills what exists; every entry starts as a safe do-nothing (the
// two client messages go out on the current connection), so the handlers run alone in tests.
#pragma once
#include "core/HookTable.h"
#include <cstdint>

class CGump;
class CObj;
class CDynamicObj;

// Which status value a message carries.
enum class StatusValue { Hits, Mana, Stamina };

struct ObjectMessageHooks {
    // --- gumps ---
    // The deleted serial was the last target: the target gumps of kinds 1, 2 and 3 close.
    void (*closeTargetGumpsOf)(uint32_t serial) = [](uint32_t) {
        HookNotWired("ObjectMessageHooks::closeTargetGumpsOf");
    };
    // The container gump of the container in the player's layer 29 closes.
    void (*closeBackpackGump)() = [] { HookNotWired("ObjectMessageHooks::closeBackpackGump"); };
    // Opens gump `number` without an object, or for an object (`asContainer`: as the
    // container's gump, an open one raised). Null when none opened.
    CGump* (*openGump)(int32_t number, CDynamicObj* obj, bool asContainer) = [](int32_t, CDynamicObj*, bool) -> CGump* {
        HookNotWired("ObjectMessageHooks::openGump");
        return nullptr;
    };
    // Makes the spellbook gump of a container and links it. Null when none opened.
    CGump* (*openSpellbook)(CDynamicObj* book) = [](CDynamicObj*) -> CGump* {
        HookNotWired("ObjectMessageHooks::openSpellbook");
        return nullptr;
    };
    // The radar gump of a number opens; the open radar closes.
    void (*openRadar)(int32_t number) = [](int32_t) { HookNotWired("ObjectMessageHooks::openRadar"); };
    void (*closeRadar)() = [] { HookNotWired("ObjectMessageHooks::closeRadar"); };
    // While a desktop restore runs, an opened gump takes its saved placement.
    void (*applySavedPlacement)(CGump* gump) = [](CGump*) { HookNotWired("ObjectMessageHooks::applySavedPlacement"); };
    // A container gump redraws over its full area (the spellbook's redraw is the world's).
    void (*redrawContainerGump)(CGump* gump) = [](CGump*) { HookNotWired("ObjectMessageHooks::redrawContainerGump"); };
    // The shop list attached to a mobile closes (when its attached gump is a shop gump).
    void (*closeShopListOf)(CDynamicObj* mobile) = [](CDynamicObj*) {
        HookNotWired("ObjectMessageHooks::closeShopListOf");
    };
    // The gump of the item on the mouse (the drag gump) closes.
    void (*closeDragGump)() = [] { HookNotWired("ObjectMessageHooks::closeDragGump"); };
    // The death screen: every closable top-level gump but the party chat; the modal gump.
    void (*closeAllButPartyChat)() = [] { HookNotWired("ObjectMessageHooks::closeAllButPartyChat"); };
    void (*closeModalGump)() = [] { HookNotWired("ObjectMessageHooks::closeModalGump"); };
    // Every system line at the bottom of the view goes.
    void (*clearSystemLines)() = [] { HookNotWired("ObjectMessageHooks::clearSystemLines"); };
    // The map gump of a map item with its gump art and the six values, linked to it.
    void (*openMapGump)(CDynamicObj* map, int32_t art, const int32_t values[6]) =
        [](CDynamicObj*, int32_t, const int32_t*) { HookNotWired("ObjectMessageHooks::openMapGump"); };
    // --- bars ---
    // A status bar of the mobile is open.
    bool (*hasStatusBar)(CDynamicObj* mobile) = [](CDynamicObj*) {
        HookNotWired("ObjectMessageHooks::hasStatusBar");
        return false;
    };
    // Every status bar of the player redraws.
    void (*redrawPlayerStatusBars)() = [] { HookNotWired("ObjectMessageHooks::redrawPlayerStatusBars"); };
    // Every open health bar of the serial takes the hits.
    void (*updateHealthBars)(uint32_t serial, int32_t hits, int32_t maxHits) = [](uint32_t, int32_t, int32_t) {
        HookNotWired("ObjectMessageHooks::updateHealthBars");
    };
    // The first status bar of the mobile takes a value (or all six with `all`) and redraws.
    void (*updateStatusBar)(CDynamicObj* mobile, StatusValue which, int32_t current, int32_t maximum) =
        [](CDynamicObj*, StatusValue, int32_t, int32_t) { HookNotWired("ObjectMessageHooks::updateStatusBar"); };
    void (*updateStatusBarAll)(CDynamicObj* mobile, const int32_t values[6]) = [](CDynamicObj*, const int32_t*) {
        HookNotWired("ObjectMessageHooks::updateStatusBarAll");
    };
    // --- effects, music, the application ---
    // The moving effect of an item from a source to a target: a mobile or, when null, the
    // point (speed 5, fixed direction 1, no explosion).
    void (*dragEffect)(int32_t graphic, CDynamicObj* source, int32_t sx, int32_t sy, int32_t sz, CDynamicObj* target,
                       int32_t tx, int32_t ty,
                       int32_t tz) = [](int32_t, CDynamicObj*, int32_t, int32_t, int32_t, CDynamicObj*, int32_t,
                                        int32_t, int32_t) { HookNotWired("ObjectMessageHooks::dragEffect"); };
    void (*playSong)(int32_t song) = [](int32_t) { HookNotWired("ObjectMessageHooks::playSong"); };
    // The player update ends the weather at once (WeatherManager::Clear).
    void (*clearWeather)() = [] { HookNotWired("ObjectMessageHooks::clearWeather"); };
    void (*requestPeace)() = [] { HookNotWired("ObjectMessageHooks::requestPeace"); };
    // --- client messages ---
    // The mobile query 0x34 for the status of a mobile, and the single click 0x09.
    void (*sendStatusQuery)(uint32_t serial) = [](uint32_t) { HookNotWired("ObjectMessageHooks::sendStatusQuery"); };
    void (*sendSingleClick)(uint32_t serial) = [](uint32_t) { HookNotWired("ObjectMessageHooks::sendSingleClick"); };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("closeTargetGumpsOf", &ObjectMessageHooks::closeTargetGumpsOf);
        visit("closeBackpackGump", &ObjectMessageHooks::closeBackpackGump);
        visit("openGump", &ObjectMessageHooks::openGump);
        visit("openSpellbook", &ObjectMessageHooks::openSpellbook);
        visit("openRadar", &ObjectMessageHooks::openRadar);
        visit("closeRadar", &ObjectMessageHooks::closeRadar);
        visit("applySavedPlacement", &ObjectMessageHooks::applySavedPlacement);
        visit("redrawContainerGump", &ObjectMessageHooks::redrawContainerGump);
        visit("closeShopListOf", &ObjectMessageHooks::closeShopListOf);
        visit("closeDragGump", &ObjectMessageHooks::closeDragGump);
        visit("closeAllButPartyChat", &ObjectMessageHooks::closeAllButPartyChat);
        visit("closeModalGump", &ObjectMessageHooks::closeModalGump);
        visit("clearSystemLines", &ObjectMessageHooks::clearSystemLines);
        visit("openMapGump", &ObjectMessageHooks::openMapGump);
        visit("hasStatusBar", &ObjectMessageHooks::hasStatusBar);
        visit("redrawPlayerStatusBars", &ObjectMessageHooks::redrawPlayerStatusBars);
        visit("updateHealthBars", &ObjectMessageHooks::updateHealthBars);
        visit("updateStatusBar", &ObjectMessageHooks::updateStatusBar);
        visit("updateStatusBarAll", &ObjectMessageHooks::updateStatusBarAll);
        visit("dragEffect", &ObjectMessageHooks::dragEffect);
        visit("playSong", &ObjectMessageHooks::playSong);
        visit("clearWeather", &ObjectMessageHooks::clearWeather);
        visit("requestPeace", &ObjectMessageHooks::requestPeace);
        visit("sendStatusQuery", &ObjectMessageHooks::sendStatusQuery);
        visit("sendSingleClick", &ObjectMessageHooks::sendSingleClick);
    }
};
static_assert(HookTableListsEveryEntry<ObjectMessageHooks>());

// The table in force.
extern ObjectMessageHooks objectMessageHooks;

// The connection's own senders of the status query and the single click.
void InstallObjectMessageSenders();
