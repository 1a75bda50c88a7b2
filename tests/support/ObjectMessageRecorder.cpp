/*
 * Replaces entries of three global hook tables with captureless lambdas that reach the living
 * recorder through g_recorder. Calls with arguments worth checking go into typed vectors, plain
 * ones go by name into calls, and queries are answered from fields the test sets. The HookScope
 * members hold the previous tables and put them back on destruction.
 */
#include "support/ObjectMessageRecorder.h"

#include <algorithm>

#include "world/objects.h"

namespace kvtest {

namespace {
// Set only while a recorder lives; a second one alive at the same time would take over the
// recording, so tests use one at a time.
ObjectMessageRecorder* g_recorder = nullptr;
ObjectMessageRecorder& r() { return *g_recorder; }
// A distinct fake gump pointer for each opening (never dereferenced).
CGump* fakeGump() {
    static char gumps[64];
    return reinterpret_cast<CGump*>(&gumps[r().opened.size() % 64]);
}
void note(const char* call) { r().calls.emplace_back(call); }
} // namespace

// The scopes copy the tables in the initialiser list, before the body overwrites any entry.
// Entries not assigned below keep the value they had.
ObjectMessageRecorder::ObjectMessageRecorder() : m_scope(objectMessageHooks), m_movement(movementHooks), m_net(netHooks) {
    g_recorder = this;
    ObjectMessageHooks& h = objectMessageHooks;
    h.closeTargetGumpsOf = [](uint32_t serial) { r().targetCloses.push_back(serial); };
    h.closeBackpackGump = [] { note("closeBackpackGump"); };
    h.openGump = [](int32_t number, CDynamicObj* obj, bool asContainer) {
        note("openGump");
        // Picked before the push, so the slot follows the index of the new entry in opened: the
        // first opening gets slot 0, the 64th slot 63 and the 65th slot 0 again.
        CGump* g = fakeGump();
        r().opened.push_back({number, obj, asContainer});
        return g;
    };
    h.openSpellbook = [](CDynamicObj* book) {
        note("openSpellbook");
        r().spellbooks.push_back(book);
        return fakeGump();
    };
    h.openRadar = [](int32_t number) { r().radars.push_back(number); };
    // Shares the list with openRadar, which keeps openings and closings in their relative order.
    h.closeRadar = [] { r().radars.push_back(0); };
    h.applySavedPlacement = [](CGump* g) { r().placements.push_back(g); };
    h.redrawContainerGump = [](CGump* g) { r().containerRedraws.push_back(g); };
    h.closeShopListOf = [](CDynamicObj* m) { r().shopCloses.push_back(m); };
    h.closeDragGump = [] { note("closeDragGump"); };
    h.closeAllButPartyChat = [] { note("closeAllButPartyChat"); };
    h.closeModalGump = [] { note("closeModalGump"); };
    h.clearSystemLines = [] { note("clearSystemLines"); };
    h.openMapGump = [](CDynamicObj*, int32_t art, const int32_t*) {
        ++r().mapGumps;
        r().mapGumpArt = art;
    };
    // Looked up at the time of the call, so a test may change the set between two messages.
    h.hasStatusBar = [](CDynamicObj* m) { return r().statusBarsOpen.count(m) != 0; };
    h.redrawPlayerStatusBars = [] { note("redrawPlayerStatusBars"); };
    h.updateHealthBars = [](uint32_t serial, int32_t hits, int32_t maxHits) {
        r().healthBars.push_back({serial, 0, hits, maxHits});
    };
    h.updateStatusBar = [](CDynamicObj* m, StatusValue which, int32_t current, int32_t maximum) {
        r().statusBars.push_back({m->serial, int32_t(which), current, maximum});
    };
    // Element 1 is stored as current and element 0 as maximum: an array starting {50, 30} is
    // recorded as 30 of 50. Kind 6 tells it from single-value updates.
    h.updateStatusBarAll = [](CDynamicObj* m, const int32_t* v) { r().statusBars.push_back({m->serial, 6, v[1], v[0]}); };
    h.dragEffect = [](int32_t graphic, CDynamicObj* s, int32_t sx, int32_t sy, int32_t sz, CDynamicObj* t, int32_t tx,
                      int32_t ty, int32_t tz) { r().drags.push_back({graphic, s, sx, sy, sz, t, tx, ty, tz}); };
    h.playSong = [](int32_t song) { r().songs.push_back(song); };
    h.requestPeace = [] { note("requestPeace"); };
    h.sendStatusQuery = [](uint32_t serial) { r().statusQueries.push_back(serial); };
    h.sendSingleClick = [](uint32_t serial) { r().singleClicks.push_back(serial); };

    MovementHooks& m = movementHooks;
    m.isPartyMember = [](uint32_t serial) { return r().partyMembers.count(serial) != 0; };
    m.walkStepsPending = [] { return r().stepsPending; };
    m.lastWalkRequestSecond = [] { return r().lastWalkSecond; };
    m.sendWalkRequest = [](int32_t direction) { r().walkRequests.push_back(direction); };
    m.followSpeaker = [](CObj* speaker) { r().followed.push_back(speaker); };

    // A null text is recorded as an empty string, because constructing a std::string from null is
    // undefined.
    netHooks.showSystemMessage = [](int32_t hue, int32_t font, const char* text) {
        r().systemLines.push_back({hue, font, text ? text : ""});
    };
}

// The body runs before the members are destroyed, so the hooks are still installed for a moment
// while g_recorder is already null. No hook may be called in between.
ObjectMessageRecorder::~ObjectMessageRecorder() { g_recorder = nullptr; }

// Counts only hooks that go through note(); playSong, for instance, leaves its trace in songs and
// counts as 0 here.
int32_t ObjectMessageRecorder::count(const std::string& call) const {
    return int32_t(std::count(calls.begin(), calls.end(), call));
}

} // namespace kvtest
