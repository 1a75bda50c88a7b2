// What the world asks of the layers above it: the in-game windows when an object changes
// and the connection for the map-block report.
// The composition root (app) fills the table at start-up; every entry starts as a safe
// do-nothing, so the world runs alone in tests, which set fakes where they need them.
#pragma once
#include "core/HookTable.h"
#include <cstdint>

#include "render/ScreenRect.h"
#include "world/OverheadText.h"

class CObj;
class CDynamicObj;
class CContainerObj;
class CGump;

// What a gump attached to a world object is, as far as the world must tell them apart.
enum class WorldGumpKind { None, Container, Spellbook, BulletinBoard, Other };

// A sound of the world: played centred (the player's own) or at a map position.
struct WorldSound {
    int32_t id = 0;
    bool centred = false;
    int32_t x = 0, y = 0, z = 0;
    int32_t volume = 0;          // hundredths of a decibel, for a centred sound
    int32_t pitchVariation = 0;  // per cent
};

struct WorldHooks {
    // --- the in-game windows (nothing is open until they are built) ---
    // An object left its parent: every open container gump of the old parent redraws `rect`
    // (the object's rectangle inside it) and a buy list of the vendor notes the change.
    void (*objectLeftParent)(CDynamicObj* obj, CDynamicObj* oldParent, const ScreenRect& rect) =
        [](CDynamicObj*, CDynamicObj*, const ScreenRect&) { HookNotWired("WorldHooks::objectLeftParent"); };
    // The object's equipment changed: every open paperdoll of the mobile redraws.
    void (*refreshPaperdolls)(CDynamicObj* mobile) = [](CDynamicObj*) {
        HookNotWired("WorldHooks::refreshPaperdolls");
    };
    // The object left the world: its attached gumps are closed or detached. False when the
    // remaining steps are to be skipped (a status bar of a party member or the player stays).
    bool (*detachGumps)(CDynamicObj* obj) = [](CDynamicObj*) {
        HookNotWired("WorldHooks::detachGumps");
        return true;
    };
    // The object is released: gumps that point back at it forget it.
    void (*forgetObject)(CDynamicObj* obj) = [](CDynamicObj*) { HookNotWired("WorldHooks::forgetObject"); };
    // A mobile became hidden: every top-level gump showing it closes.
    void (*closeGumpsShowing)(CDynamicObj* obj) = [](CDynamicObj*) { HookNotWired("WorldHooks::closeGumpsShowing"); };
    // Makes a speech bark over the speaker (inside the holder gump when one is given),
    // linked as the speaker's newest text, or null when none can be shown. The world
    // destroys barks itself (through their destructor, which unlinks them).
    COverheadText* (*makeBark)(CObj* speaker, const char* text, int32_t hue, int32_t font, CGump* holder,
                               int32_t userValue, BarkJournal journal) =
        [](CObj*, const char*, int32_t, int32_t, CGump*, int32_t, BarkJournal) -> COverheadText* {
        HookNotWired("WorldHooks::makeBark");
        return nullptr;
    };
    // Re-renders the radar map when one is open (an object placed or removed, the light
    // changed, the area loaded anew); the radar may gather the requests of a tick into one.
    void (*renderRadar)() = [] { HookNotWired("WorldHooks::renderRadar"); };
    // What an attached gump is.
    WorldGumpKind (*gumpKind)(CGump* gump) = [](CGump*) {
        HookNotWired("WorldHooks::gumpKind");
        return WorldGumpKind::None;
    };
    // A container gump redraws one item's rectangle; a spellbook gump redraws.
    void (*redrawContainerItem)(CGump* gump, CDynamicObj* item) = [](CGump*, CDynamicObj*) {
        HookNotWired("WorldHooks::redrawContainerItem");
    };
    void (*redrawSpellbook)(CGump* gump) = [](CGump*) { HookNotWired("WorldHooks::redrawSpellbook"); };
    // An item of the vendor's stock container arrived or changed: every open buy list of the
    // vendor notes the quantity and redraws its list.
    void (*buyListItemChanged)(CDynamicObj* vendor, CDynamicObj* item) = [](CDynamicObj*, CDynamicObj*) {
        HookNotWired("WorldHooks::buyListItemChanged");
    };
    // Closes a gump the world object kept (a container gump, detached first from a trade
    // window holding it; a map gump).
    void (*closeGump)(CGump* gump) = [](CGump*) { HookNotWired("WorldHooks::closeGump"); };
    void (*bringToFront)(CGump* gump) = [](CGump*) { HookNotWired("WorldHooks::bringToFront"); };
    // Opens the amount-choice gump for a stack, its grab point at the gump's centre and with
    // the mouse capture. False when none opened.
    bool (*openStackGump)(CDynamicObj* stack) = [](CDynamicObj*) {
        HookNotWired("WorldHooks::openStackGump");
        return false;
    };
    // The drag gump of the item just asked for (from CObjectManager::pickUp).
    void (*startDrag)() = [] { HookNotWired("WorldHooks::startDrag"); };
    // The game view forgets the item it highlights for a pick-up.
    void (*clearPickupHighlight)() = [] { HookNotWired("WorldHooks::clearPickupHighlight"); };
    // The secure-trade window of a mobile: the serial of its first container, and closing it
    // (the window forgets its mobile first).
    uint32_t (*tradeContainerSerial)(CGump* trade) = [](CGump*) {
        HookNotWired("WorldHooks::tradeContainerSerial");
        return uint32_t(0);
    };
    void (*closeTrade)(CGump* trade) = [](CGump*) { HookNotWired("WorldHooks::closeTrade"); };
    // A mobile is going: its moving effects and missiles die and the game view forgets it as
    // the mobile under the pointer.
    void (*forgetMobile)(CDynamicObj* mobile) = [](CDynamicObj*) { HookNotWired("WorldHooks::forgetMobile"); };
    // The map centre moved to a new place: every effect in the world ends.
    void (*deleteAllEffects)() = [] { HookNotWired("WorldHooks::deleteAllEffects"); };
    // The map's frame moved by (dx, dy) cells across the wrap seam: the effects' map
    // positions move with it (their draw parts' cells are moved with the draw lists).
    void (*shiftEffects)(int32_t dx, int32_t dy) = [](int32_t, int32_t) { HookNotWired("WorldHooks::shiftEffects"); };

    // --- the application ---
    // Starts a prompt (CApp::StartPrompt): its name, type and number.
    void (*startPrompt)(const char* name, int32_t type, int32_t number) = [](const char*, int32_t, int32_t) {
        HookNotWired("WorldHooks::startPrompt");
    };

    // --- the player's walking ---
    // The pointer lies inside the walking ellipse around the game view's centre (walking,
    // not running, toward it).
    bool (*cursorNearCenter)() = [] {
        HookNotWired("WorldHooks::cursorNearCenter");
        return true;
    };
    // After each walk request: the container gump of what the player wears on layer 29 and
    // every container gump the player can no longer reach close.
    void (*closeContainersAfterStep)() = [] { HookNotWired("WorldHooks::closeContainersAfterStep"); };
    // The view moved by (dx, dy) world-screen pixels: weather particles and moving effects
    // move with it; then the texts over heads are placed again.
    void (*viewMoved)(int32_t dx, int32_t dy) = [](int32_t, int32_t) { HookNotWired("WorldHooks::viewMoved"); };
    void (*placeOverheadTexts)() = [] { HookNotWired("WorldHooks::placeOverheadTexts"); };
    // The hue and font of the player's own speech.
    void (*speechStyle)(int32_t& hue, int32_t& font) = [](int32_t& hue, int32_t& font) {
        HookNotWired("WorldHooks::speechStyle");
        hue = 995;
        font = 3;
    };
    // A system text in the journal and over the game view.
    void (*showSystemText)(int32_t hue, int32_t font, const char* text) = [](int32_t, int32_t, const char*) {
        HookNotWired("WorldHooks::showSystemText");
    };
    // The facet the server put the player on (mobiles block steps only on facet 0).
    int32_t (*mapFacet)() = [] {
        HookNotWired("WorldHooks::mapFacet");
        return int32_t(0);
    };

    // --- sound ---
    void (*playSound)(const WorldSound& sound) = [](const WorldSound&) { HookNotWired("WorldHooks::playSound"); };

    // --- the connection ---
    // A statics block whose digest does not match: the client message 0xC5 with the block's
    // number and its 196 bytes on the current connection. Without a connection it is only logged.
    void (*sendBlockReport)(int32_t block, const uint8_t* data) = [](int32_t, const uint8_t*) {
        HookNotWired("WorldHooks::sendBlockReport");
    };
    // A game connection is current (walk requests are made only then).
    bool (*hasConnection)() = [] {
        HookNotWired("WorldHooks::hasConnection");
        return false;
    };
    // The walk request 0x02 (the direction byte with bit 0x80 for running, the sequence and
    // the fast-walk key) and the resynchronisation request 0x22.
    void (*sendWalkRequest)(uint8_t direction, uint8_t sequence, uint32_t key) = [](uint8_t, uint8_t, uint32_t) {
        HookNotWired("WorldHooks::sendWalkRequest");
    };
    void (*sendWalkResync)() = [] { HookNotWired("WorldHooks::sendWalkResync"); };
    // The use request 0x06 (double click) and the pick-up request 0x07.
    void (*sendUse)(uint32_t serial) = [](uint32_t) { HookNotWired("WorldHooks::sendUse"); };
    void (*sendPickUp)(uint32_t serial, uint16_t amount) = [](uint32_t, uint16_t) {
        HookNotWired("WorldHooks::sendPickUp");
    };
    // The secure-trade message 0x6F with action 1 (close) for the trade's first container.
    void (*sendTradeClose)(uint32_t containerSerial) = [](uint32_t) { HookNotWired("WorldHooks::sendTradeClose"); };
    // The bulletin-board request 0x71: a subcommand, the board's serial and an item's serial.
    void (*sendBoardRequest)(uint8_t subcommand, uint32_t board, uint32_t item) = [](uint8_t, uint32_t, uint32_t) {
        HookNotWired("WorldHooks::sendBoardRequest");
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("objectLeftParent", &WorldHooks::objectLeftParent);
        visit("refreshPaperdolls", &WorldHooks::refreshPaperdolls);
        visit("detachGumps", &WorldHooks::detachGumps);
        visit("forgetObject", &WorldHooks::forgetObject);
        visit("closeGumpsShowing", &WorldHooks::closeGumpsShowing);
        visit("makeBark", &WorldHooks::makeBark);
        visit("renderRadar", &WorldHooks::renderRadar);
        visit("gumpKind", &WorldHooks::gumpKind);
        visit("redrawContainerItem", &WorldHooks::redrawContainerItem);
        visit("redrawSpellbook", &WorldHooks::redrawSpellbook);
        visit("buyListItemChanged", &WorldHooks::buyListItemChanged);
        visit("closeGump", &WorldHooks::closeGump);
        visit("bringToFront", &WorldHooks::bringToFront);
        visit("openStackGump", &WorldHooks::openStackGump);
        visit("startDrag", &WorldHooks::startDrag);
        visit("clearPickupHighlight", &WorldHooks::clearPickupHighlight);
        visit("tradeContainerSerial", &WorldHooks::tradeContainerSerial);
        visit("closeTrade", &WorldHooks::closeTrade);
        visit("forgetMobile", &WorldHooks::forgetMobile);
        visit("deleteAllEffects", &WorldHooks::deleteAllEffects);
        visit("shiftEffects", &WorldHooks::shiftEffects);
        visit("startPrompt", &WorldHooks::startPrompt);
        visit("cursorNearCenter", &WorldHooks::cursorNearCenter);
        visit("closeContainersAfterStep", &WorldHooks::closeContainersAfterStep);
        visit("viewMoved", &WorldHooks::viewMoved);
        visit("placeOverheadTexts", &WorldHooks::placeOverheadTexts);
        visit("speechStyle", &WorldHooks::speechStyle);
        visit("showSystemText", &WorldHooks::showSystemText);
        visit("mapFacet", &WorldHooks::mapFacet);
        visit("playSound", &WorldHooks::playSound);
        visit("sendBlockReport", &WorldHooks::sendBlockReport);
        visit("hasConnection", &WorldHooks::hasConnection);
        visit("sendWalkRequest", &WorldHooks::sendWalkRequest);
        visit("sendWalkResync", &WorldHooks::sendWalkResync);
        visit("sendUse", &WorldHooks::sendUse);
        visit("sendPickUp", &WorldHooks::sendPickUp);
        visit("sendTradeClose", &WorldHooks::sendTradeClose);
        visit("sendBoardRequest", &WorldHooks::sendBoardRequest);
    }
};
static_assert(HookTableListsEveryEntry<WorldHooks>());

// The table in force.
extern WorldHooks worldHooks;
