// The desktop file and its restore state (see ui/Desktop.h): reading and writing the records,
// the pending placements and the queue of windows to ask the server for. Which windows are
// saved and what each record opens is app/DesktopStore.cpp's.
#include "ui/Desktop.h"

#include <algorithm>

#include "core/AppState.h"
#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "net/ClientMessages.h"
#include "platform/Clock.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

KV_HOOK_TABLE(DesktopHooks, desktopHooks)
bool desktopRestoreFinished = true;

// --- the file ---------------------------------------------------------------------------

namespace {

// The cast keeps only the low 8 bits, which lets put16 and put32 pass shifted values without
// masking them: put32 of 0x12345678 writes 78 56 34 12.
void put8(std::string& out, uint32_t v) { out += char(uint8_t(v)); }
void put16(std::string& out, uint32_t v) {
    put8(out, v);
    put8(out, v >> 8);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v);
    put16(out, v >> 16);
}
void putS32(std::string& out, int32_t v) { put32(out, uint32_t(v)); }

// The payload of a record from the reader; false when the bytes ran out.
bool readPayload(ByteReader& r, DesktopRecord& d) {
    // A record carries no length, so the widths and order read here must match AppendDesktopRecord
    // field for field. One byte too many or too few would shift every record after it.
    switch (d.type) {
    case DSK_PAPERDOLL: case DSK_STATUS: case DSK_CLIENTCFG: case DSK_FIGHTING:
        d.x = r.s32le();
        d.y = r.s32le();
        d.minimized = r.u8();
        break;
    case DSK_TEXT: case DSK_SKILLS:
        d.x = r.s32le();
        d.y = r.s32le();
        d.minimized = r.u8();
        d.width = r.u16le();
        d.height = r.u16le();
        break;
    case DSK_CONTAINER:
        d.x = r.s32le();
        d.y = r.s32le();
        d.serial = r.u32le();
        d.minimized = r.u8();
        break;
    case DSK_SPELLBOOK:
        d.x = r.s32le();
        d.y = r.s32le();
        d.minimized = r.u8();
        d.page = r.u8();
        d.serial = r.u32le();
        break;
    case DSK_SPELLICON:
        d.x = r.s32le();
        d.y = r.s32le();
        d.spell = r.u8();
        break;
    case DSK_HELPPOSITION:
        d.x = r.s32le();
        d.y = r.s32le();
        break;
    // The two flags take four bytes each here, not one as in the gump records above, so the
    // payload is eight 32-bit values, 32 bytes.
    case DSK_CHAT:
        d.x = r.s32le();
        d.y = r.s32le();
        d.width = r.s32le();
        d.height = r.s32le();
        d.words[0] = r.s32le();
        d.words[1] = r.s32le();
        d.minimized = r.s32le();
        d.open = r.s32le();
        break;
    case DSK_GMCHAT: case DSK_WEBPAGE: case DSK_MESSENGER:
        d.x = r.s32le();
        d.y = r.s32le();
        d.width = r.s32le();
        d.height = r.s32le();
        d.minimized = r.s32le();
        d.open = r.s32le();
        break;
    case DSK_RADAR:
        d.x = r.s32le();
        d.y = r.s32le();
        d.largeRadar = r.u8();
        break;
    case DSK_GEOMETRY_OLD: case DSK_GEOMETRY:
        d.offsetX = r.s32le();
        d.offsetY = r.s32le();
        d.windowX = r.s32le();
        d.windowY = r.s32le();
        d.screenWidth = r.s32le();
        d.screenHeight = r.s32le();
        // Both geometry types share the first 24 bytes. Only DSK_GEOMETRY has a 25th, and reading
        // it for the old type would swallow the next record's type byte.
        if (d.type == DSK_GEOMETRY) d.maximized = r.u8();
        break;
    // An unknown type has no payload: just its type byte is consumed, and the byte after it is
    // taken as the next type.
    default: break;
    }
    return r.ok();
}

} // namespace

// The output is reset first, so a false return leaves an empty file rather than an earlier one's
// records. Four bytes are enough for success, with no records.
bool ReadDesktopFile(const uint8_t* data, size_t size, DesktopFile& out) {
    out = DesktopFile{};
    ByteReader r(data, size);
    out.serial = r.u32le();
    if (!r.ok()) return false;
    while (r.remaining() > 0) {
        DesktopRecord d;
        d.type = r.u8();
        if (!readPayload(r, d)) {
            KVReport::warning("CGumpManager::LoadDesktop: record of type %u cut short by the end of the file; "
                              "the records before it are kept.\n",
                              unsigned(d.type));
            break;
        }
        out.records.push_back(d);
    }
    return true;
}

// The counterpart of readPayload; a field added to one needs the same place and width in the
// other. A radar record, for example, is 10 bytes: the type, two 32-bit coordinates and the
// one-byte flag.
void AppendDesktopRecord(std::string& out, const DesktopRecord& d) {
    put8(out, d.type);
    switch (d.type) {
    case DSK_PAPERDOLL: case DSK_STATUS: case DSK_CLIENTCFG: case DSK_FIGHTING:
        putS32(out, d.x);
        putS32(out, d.y);
        put8(out, uint32_t(d.minimized));
        break;
    case DSK_TEXT: case DSK_SKILLS:
        putS32(out, d.x);
        putS32(out, d.y);
        put8(out, uint32_t(d.minimized));
        // Sizes are cut to 16 bits in these records, so a width above 65535 would not come back as
        // it was.
        put16(out, uint32_t(d.width));
        put16(out, uint32_t(d.height));
        break;
    case DSK_CONTAINER:
        putS32(out, d.x);
        putS32(out, d.y);
        put32(out, d.serial);
        put8(out, uint32_t(d.minimized));
        break;
    case DSK_SPELLBOOK:
        putS32(out, d.x);
        putS32(out, d.y);
        put8(out, uint32_t(d.minimized));
        put8(out, uint32_t(d.page));
        put32(out, d.serial);
        break;
    case DSK_SPELLICON:
        putS32(out, d.x);
        putS32(out, d.y);
        put8(out, uint32_t(d.spell));
        break;
    case DSK_HELPPOSITION:
        putS32(out, d.x);
        putS32(out, d.y);
        break;
    case DSK_CHAT:
        for (int32_t v : {d.x, d.y, d.width, d.height, d.words[0], d.words[1], d.minimized, d.open}) putS32(out, v);
        break;
    case DSK_GMCHAT: case DSK_WEBPAGE: case DSK_MESSENGER:
        for (int32_t v : {d.x, d.y, d.width, d.height, d.minimized, d.open}) putS32(out, v);
        break;
    case DSK_RADAR:
        putS32(out, d.x);
        putS32(out, d.y);
        put8(out, uint32_t(d.largeRadar));
        break;
    case DSK_GEOMETRY_OLD: case DSK_GEOMETRY:
        for (int32_t v : {d.offsetX, d.offsetY, d.windowX, d.windowY, d.screenWidth, d.screenHeight}) putS32(out, v);
        if (d.type == DSK_GEOMETRY) put8(out, uint32_t(d.maximized));
        break;
    default: break;
    }
}

std::string WriteDesktopFile(const DesktopFile& file) {
    std::string out;
    put32(out, file.serial);
    for (const DesktopRecord& d : file.records) AppendDesktopRecord(out, d);
    return out;
}

// --- the restore state ------------------------------------------------------------------

namespace Desktop {

RestoreState state;

// The check comes before the push, so 50 entries fit and the 51st is refused. A push may move the
// vector's storage, which makes pointers from FindPending invalid.
bool AddPending(const PendingPlacement& placement) {
    if (int32_t(state.pending.size()) >= MAX_PENDING) {
        KVReport::warning("CGumpManager::LoadDesktop: more than %d windows wait for their place; the rest are "
                          "dropped.\n",
                          MAX_PENDING);
        return false;
    }
    state.pending.push_back(placement);
    return true;
}

// The flag and the vector change together, since SendNextGumpRequest looks at both. A serial
// queued twice is held twice, and ApplySavedGumpPlacement removes one entry per window.
void Enqueue(uint32_t serial) {
    state.queue.push_back(serial);
    state.queueEmpty = false;
    state.backpackOpened = false;
    desktopRestoreFinished = false;
}

void Reset() {
    RestoreState& s = state;
    s.pending.clear();
    s.queue.clear();
    s.queueEmpty = true;
    // With zero here the first request need not wait, as long as the tick count has itself reached
    // 3000.
    s.lastRequestTick = 0;
    s.backpackOpened = false;
    s.restoreInProgress = false;
    s.windowPlacementPending = false;
    s.defaultDesktop = false;
    s.paperdollBesideView = false;
    s.restoredRadar.set(nullptr);
    s.restoredStatus.set(nullptr);
    // With nothing queued there is nothing to wait for; Enqueue turns this false again with the
    // first serial.
    desktopRestoreFinished = true;
}

const PendingPlacement* FindPending(uint8_t type, uint32_t serial) {
    // Other types ignore the serial argument, so their first entry matches whatever serial it
    // holds. The pointer returned points into the pending vector and holds only until that vector
    // changes.
    const bool bySerial = type == DSK_CONTAINER || type == DSK_SPELLBOOK;
    for (const PendingPlacement& p : state.pending)
        if (p.type == type && (!bySerial || p.serial == serial)) return &p;
    return nullptr;
}

bool TakePending(uint8_t type, PendingPlacement& out, uint32_t serial) {
    const PendingPlacement* found = FindPending(type, serial);
    if (!found) return false;
    // The copy must come before the erase, which shifts later entries down over the found one. The
    // pointer's distance from data() gives the index to erase.
    out = *found;
    state.pending.erase(state.pending.begin() + (found - state.pending.data()));
    if (state.pending.empty()) state.restoreInProgress = false;
    return true;
}

} // namespace Desktop

namespace {

// The one place that ends the queue, so its flags stay in step. The pending placements are left
// alone: windows that are not queued can still take theirs afterwards.
void queueEmptied() {
    Desktop::state.queue.clear();
    Desktop::state.queueEmpty = true;
    Desktop::state.restoreInProgress = false;
    desktopRestoreFinished = true;
}

} // namespace

void ClearGumpRequestQueue() { queueEmptied(); }

void SendNextGumpRequest() {
    Desktop::RestoreState& s = Desktop::state;
    // The functions here keep queueEmpty in step with the vector, and the call to front() below
    // relies on that.
    if (s.queueEmpty && s.queue.empty()) return;
    // The tick clock, not the wall clock: a clock set back does not stall the restore.
    const uint32_t now = plat::getTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000B00 is
    // 0xC00, or 3072 ms, so the request is due.
    if (uint32_t(now - s.lastRequestTick) < Desktop::REQUEST_INTERVAL_MS) return;
    // Outside the world nothing can be opened, so the rest of the queue is given up and the
    // restore counts as finished.
    if (!AppState::inWorld) {
        queueEmptied();
        return;
    }
    const uint32_t serial = s.queue.front();
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (obj && player && obj->IsInside(player)) {
        // The serial stays queued: the request repeats until its window arrives.
        s.lastRequestTick = now;
        SendDoubleClick(serial);
        return;
    }
    // No longer carried (dropped, traded, unknown): it is not asked for.
    s.queue.erase(s.queue.begin());
    if (s.queue.empty()) queueEmptied();
}

namespace {
// A saved window comes back where it was saved, in the form it was saved in: a minimised one
// at its saved place (not moved into the minimise grid), opening where the server put it
// when it is restored.
void placeSaved(CGump* g, const Desktop::PendingPlacement& p) {
    // The server's position has to be kept before x and y are overwritten. A window opened at 100,
    // 80 and saved minimised at 10, 400 shows at 10, 400 and restores to 100, 80. One already
    // minimised keeps the restore position it has.
    if (p.minimized && !g->minimized) {
        g->restoreX = g->x;
        g->restoreY = g->y;
        g->minimized = 1;
    }
    g->x = p.x;
    g->y = p.y;
}
} // namespace

void ApplySavedGumpPlacement(uint32_t serial, CGump* containerGump, CGump* spellbookGump) {
    Desktop::RestoreState& s = Desktop::state;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    CDynamicObj* pack = player ? player->layers[21] : nullptr;
    auto at = std::find(s.queue.begin(), s.queue.end(), serial);
    // This stands before the queue check, so the backpack's opening is noted even when its serial
    // was not queued.
    if (pack && pack->serial == serial) s.backpackOpened = true;
    // A window that was not queued stays where it is, even if a pending entry has its serial.
    if (at == s.queue.end()) return;
    s.queue.erase(at);
    // Ending the queue before the loop is harmless to it, because queueEmptied does not clear the
    // pending entries.
    if (s.queue.empty()) queueEmptied();
    // Entries are read here but not removed, unlike in TakePending. If several match the same
    // serial and type, the last one decides the position.
    for (const Desktop::PendingPlacement& p : s.pending) {
        if (p.serial != serial) continue;
        if (spellbookGump && p.type == DSK_SPELLBOOK) {
            // Pages count from 1, so a saved 0 means no page to turn to.
            if (p.page > 0) desktopHooks.setSpellbookPage(spellbookGump, p.page);
            placeSaved(spellbookGump, p);
        }
        if (containerGump && p.type == DSK_CONTAINER) {
            placeSaved(containerGump, p);
            // This runs after placeSaved so that, for a default desktop, the place beside the game
            // view has the last word.
            if (s.defaultDesktop) CGump::PlaceBesideGameView(containerGump);
        }
    }
}
