// What the handlers of the world-object messages ask of the layers above the connection:
// gumps that open, redraw or close, the drag effect, the death screen's song and peace
// request, status and health bars, and the client messages they answer with. The
// composition root (app) fills what exists; every entry starts as a safe do-nothing (the
// two client messages go out on the current connection), so the handlers run alone in tests.
#pragma once
#include <cstdint>

class CGump;
class CObj;
class CDynamicObj;

// Which status value a message carries.
enum class StatusValue { Hits, Mana, Stamina };

struct ObjectMessageHooks {
    // --- gumps ---
    // The deleted serial was the last target: the target gumps of kinds 1, 2 and 3 close.
    void (*closeTargetGumpsOf)(uint32_t serial) = [](uint32_t) {};
    // The container gump of the container in the player's layer 29 closes.
    void (*closeBackpackGump)() = [] {};
    // Opens gump `number` without an object, or for an object (`asContainer`: as the
    // container's gump, an open one raised). Null when none opened.
    CGump* (*openGump)(int32_t number, CDynamicObj* obj, bool asContainer) =
        [](int32_t, CDynamicObj*, bool) -> CGump* { return nullptr; };
    // Makes the spellbook gump of a container and links it. Null when none opened.
    CGump* (*openSpellbook)(CDynamicObj* book) = [](CDynamicObj*) -> CGump* { return nullptr; };
    // The radar gump of a number opens; the open radar closes.
    void (*openRadar)(int32_t number) = [](int32_t) {};
    void (*closeRadar)() = [] {};
    // While a desktop restore runs, an opened gump takes its saved placement.
    void (*applySavedPlacement)(CGump* gump) = [](CGump*) {};
    // A container gump redraws over its full area (the spellbook's redraw is the world's).
    void (*redrawContainerGump)(CGump* gump) = [](CGump*) {};
    // The shop list attached to a mobile closes (when its attached gump is a shop gump).
    void (*closeShopListOf)(CDynamicObj* mobile) = [](CDynamicObj*) {};
    // The gump of the item on the mouse (the drag gump) closes.
    void (*closeDragGump)() = [] {};
    // The death screen: every closable top-level gump but the party chat; the modal gump.
    void (*closeAllButPartyChat)() = [] {};
    void (*closeModalGump)() = [] {};
    // Every system line at the bottom of the view goes.
    void (*clearSystemLines)() = [] {};
    // The map gump of a map item with its gump art and the six values, linked to it.
    void (*openMapGump)(CDynamicObj* map, int32_t art, const int32_t values[6]) = [](CDynamicObj*, int32_t,
                                                                                     const int32_t*) {};
    // --- bars ---
    // A status bar of the mobile is open.
    bool (*hasStatusBar)(CDynamicObj* mobile) = [](CDynamicObj*) { return false; };
    // Every status bar of the player redraws.
    void (*redrawPlayerStatusBars)() = [] {};
    // Every open health bar of the serial takes the hits.
    void (*updateHealthBars)(uint32_t serial, int32_t hits, int32_t maxHits) = [](uint32_t, int32_t, int32_t) {};
    // The first status bar of the mobile takes a value (or all six with `all`) and redraws.
    void (*updateStatusBar)(CDynamicObj* mobile, StatusValue which, int32_t current, int32_t maximum) =
        [](CDynamicObj*, StatusValue, int32_t, int32_t) {};
    void (*updateStatusBarAll)(CDynamicObj* mobile, const int32_t values[6]) = [](CDynamicObj*, const int32_t*) {};
    // --- effects, music, the application ---
    // The moving effect of an item from a source to a target: a mobile or, when null, the
    // point (speed 5, fixed direction 1, no explosion).
    void (*dragEffect)(int32_t graphic, CDynamicObj* source, int32_t sx, int32_t sy, int32_t sz, CDynamicObj* target,
                       int32_t tx, int32_t ty, int32_t tz) = [](int32_t, CDynamicObj*, int32_t, int32_t, int32_t,
                                                                CDynamicObj*, int32_t, int32_t, int32_t) {};
    void (*playSong)(int32_t song) = [](int32_t) {};
    // The player update ends the weather at once (WeatherManager::Clear).
    void (*clearWeather)() = [] {};
    void (*requestPeace)() = [] {};
    // --- client messages ---
    // The mobile query 0x34 for the status of a mobile, and the single click 0x09.
    void (*sendStatusQuery)(uint32_t serial);
    void (*sendSingleClick)(uint32_t serial);

    ObjectMessageHooks();
};

// The table in force.
extern ObjectMessageHooks objectMessageHooks;
