/*
 * Replaces entries of the world's hook table with lambdas that append their arguments to the
 * recorder's lists, and answers the calls that return something from fields a test can set. The
 * lambdas capture nothing and reach the recorder through one global pointer, so one recorder may
 * live at a time.
 */
#include "support/WorldHookRecorder.h"

namespace kvtest {

namespace {
WorldHookRecorder* g_recorder = nullptr;
WorldHookRecorder& r() { return *g_recorder; }
} // namespace

// m_scope takes hold of the table before the body below overwrites its entries.
WorldHookRecorder::WorldHookRecorder() : m_scope(worldHooks) {
    g_recorder = this;
    WorldHooks& h = worldHooks;
    h.makeBark = [](CObj* speaker, const char* text, int32_t hue, int32_t font, CGump*, int32_t userValue,
                    BarkJournal journal) -> COverheadText* {
        // A null text is recorded as an empty string, while the overhead text gets the pointer as
        // it came.
        r().barks.push_back({speaker, text ? text : "", hue, font, userValue, journal});
        return new COverheadText(speaker, text, hue, font, userValue);
    };
    h.refreshPaperdolls = [](CDynamicObj* m) { r().paperdollRefreshes.push_back(m); };
    h.objectLeftParent = [](CDynamicObj* obj, CDynamicObj* parent, const ScreenRect&) {
        r().leftParents.push_back({obj, parent});
    };
    h.detachGumps = [](CDynamicObj* obj) {
        r().detached.push_back(obj);
        return true;
    };
    // Does nothing and leaves no record; the entry just has to be callable.
    h.forgetObject = [](CDynamicObj*) {};
    h.closeGumpsShowing = [](CDynamicObj* obj) { r().hiddenShowing.push_back(obj); };
    h.closeContainersAfterStep = [] { ++r().containerClosesAfterStep; };
    h.gumpKind = [](CGump*) { return r().gumpKind; };
    h.redrawContainerItem = [](CGump* g, CDynamicObj* item) { r().redrawnItems.push_back({g, item}); };
    h.redrawSpellbook = [](CGump* g) { r().redrawnSpellbooks.push_back(g); };
    h.closeGump = [](CGump* g) { r().closedGumps.push_back(g); };
    h.bringToFront = [](CGump* g) { r().broughtToFront.push_back(g); };
    // The request is recorded even when stackGumpOpens makes the answer false.
    h.openStackGump = [](CDynamicObj* o) {
        r().stackGumps.push_back(o);
        return r().stackGumpOpens;
    };
    h.startDrag = [] { ++r().drags; };
    h.clearPickupHighlight = [] { ++r().highlightClears; };
    h.tradeContainerSerial = [](CGump*) { return r().tradeContainer; };
    h.closeTrade = [](CGump* g) { r().closedTrades.push_back(g); };
    h.forgetMobile = [](CDynamicObj* m) { r().forgottenMobiles.push_back(m); };
    h.startPrompt = [](const char* name, int32_t type, int32_t number) {
        r().prompts.push_back({name ? name : "", type, number});
    };
    h.playSound = [](const WorldSound& s) { r().sounds.push_back(s); };
    h.sendUse = [](uint32_t serial) { r().uses.push_back(serial); };
    h.sendPickUp = [](uint32_t serial, uint16_t amount) { r().pickUps.push_back({serial, amount}); };
    h.sendTradeClose = [](uint32_t serial) { r().tradeCloses.push_back(serial); };
    h.sendBoardRequest = [](uint8_t sub, uint32_t board, uint32_t item) {
        r().boardRequests.push_back({sub, board, item});
    };
}

// This body runs before m_scope is destroyed, so the pointer is null while the fakes are still in
// the table; no hook may be called in between.
WorldHookRecorder::~WorldHookRecorder() { g_recorder = nullptr; }

} // namespace kvtest
