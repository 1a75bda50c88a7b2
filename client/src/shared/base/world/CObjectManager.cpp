/*
 * Holds the client's live objects in linked lists and applies server messages to them. A message's
 * serial goes through FindObject; HandleMove then updates or builds the object, while
 * AddItemToContainer replaces an existing one with a new one from MakeObject. Mobiles normally get
 * a queued move instead of jumping. Overhead texts are kept by serial, so that an object made
 * again gets them back. The look-up cache is shared state: whatever changes the registry must call
 * RegistryChanged. startup has to run before there are objects, because it empties the lists
 * without releasing anything.
 */
#include "world/CObjectManager.h"
#include "world/PathManager.h"

#include <cstdio>
#include <deque>
#include <string>
#include <unordered_map>

#include "core/KVReport.h"
#include "platform/Clock.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CMultiCompObj.h"
#include "world/DrawPass.h"
#include "world/MapManager.h"
#include "world/MultiComponents.h"
#include "world/TileData.h"
#include "world/WorldHooks.h"
#include "world/obj_mem.h"
#include "world/objects.h"

namespace CObjectManager {

// The links are fields of the objects themselves (registryNext, worldPrev, ghostNext), so an
// object must leave its lists before its memory goes.
ListEnds<CObj> worldList;
ListEnds<CDynamicObj> registry;
ListEnds<CObj> lightList;
ListEnds<CObj> animatedList;
ListEnds<CObj> seasonList;
ListEnds<CObj> multiCompList;
ListEnds<CMobile> mobileList;
ListEnds<CMultiCompObj> ghostList;

// Filled by GetObject from the object just before it is released; afterwards this is the record of
// what was picked up and from where.
PickupMemory pickup;
bool holding = false;
uint32_t lastUsedSerial = 0;
uint16_t lastUsedGraphic = 0;

namespace {

CPlayerMobile* g_player = nullptr;
// Kept apart from the player object: SetPlayer(nullptr) leaves the last serial here, which is why
// FindObject tests g_player before comparing with it.
uint32_t g_playerSerial = 0;

// Refers to its object by serial and not by pointer, since the object may be deleted before the
// text is restored.
struct SavedOverheadText {
    uint32_t serial = 0;
    uint8_t age = 0;
    std::string text;
    uint16_t hue = 0;
    uint16_t font = 0;
    uint32_t createdTick = 0;
    uint32_t displayTime = 0;
};
std::deque<SavedOverheadText> g_saved;

bool validObject(CDrawItem* obj, const char* where) {
    char text[192];
    std::snprintf(text, sizeof text,
                  "%s: either pointer 'pObj' is not valid, or the data it points to is not valid. the program may "
                  "crash!\n",
                  where);
    return ValidateObject(obj, text);
}

// Climbs the parent chain to the outermost holder, or gives the object itself when it has none.
// The limit of 256 steps ends the climb even if the chain were a loop.
CDynamicObj* topHolder(CDynamicObj* obj) {
    for (int32_t depth = 0; obj->parent && depth < 256; ++depth) obj = obj->parent;
    return obj;
}

// The mobile's state as a move, for comparing with a new one.
QueuedMove ownState(const CMobile* m) {
    QueuedMove q;
    q.x = m->x;
    q.y = m->y;
    q.z = m->z;
    q.graphic = m->graphic;
    // Running is folded into bit 7, the form a message's direction has: direction 3 while running
    // gives 0x83. Without it a change between walking and running would compare as equal.
    q.direction = uint8_t((m->direction & 0x7f) | (m->running ? 0x80 : 0));
    q.status = m->statusFlags;
    return q;
}

bool sameMove(const QueuedMove& a, const QueuedMove& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.graphic == b.graphic && a.direction == b.direction &&
           a.status == b.status;
}

void moveMobile(CMobile* m, int32_t graphic, int32_t x, int32_t y, int32_t z, uint8_t direction, uint16_t hue,
                uint8_t status) {
    m->lastActivity = plat::getTickCount();
    // A mobile that is not standing in the world on its own (made inside a container) is
    // put there first.
    if (m->parent || m->notInWorld) {
        if (!m->notInWorld) m->RemoveFromWorld();
        m->PlaceAt(x, y, z);
    }
    if (m->queuedCount >= CMobile::MAX_QUEUED_MOVES) {
        // A fifth move: the queue is dropped and the mobile jumps.
        if (m->inList) m->RemoveFromDrawList();
        // The mobile has left the draw list while its old position still stood, and enters it
        // again below once all new values are set.
        m->x = int16_t(x);
        m->y = int16_t(y);
        m->z = int16_t(z);
        m->graphic = uint16_t(graphic & 0x3fff);
        m->direction = uint8_t(direction & 0x7f);
        m->hue = NormalizeHue(hue);
        m->stepFramesLeft = 1;
        m->queuedCount = 0;
        CDynamicObj::SetStatusFlags(m, status);
        m->standing = 0;
        m->AddToDrawList();
        return;
    }
    if (m->standing) {
        m->standing = 0;
        if (m->inList) m->AddToDrawList();
    }
    QueuedMove move;
    move.x = int16_t(x);
    move.y = int16_t(y);
    move.z = int16_t(z);
    move.graphic = uint16_t(graphic);
    move.direction = direction;
    move.status = status;
    // The comparison is with where the mobile will end up, not where it is drawn. With the mobile
    // at (10, 10) and (11, 10) queued, a second (11, 10) is dropped, but a return to (10, 10) is
    // queued. The index stays in range because a full queue returned above.
    const QueuedMove reference = m->queuedCount > 0 ? m->queue[m->queuedCount - 1] : ownState(m);
    if (!sameMove(move, reference)) m->queue[m->queuedCount++] = move;
}

} // namespace

void startup() {
    KVReport::message("CObjectManager::startup: begin.\n");
    ClearLists();
    TileData::Clear();
    TileData::LoadTileData();
    holding = false;
    CMobile::liveCount = 0;
}

void shutdown() {
    ClearSavedTexts();
    DeathTable::Clear();
    TileData::Clear();
}

CPlayerMobile* GetPlayer() { return g_player; }

// A null player leaves the stored serial as it was.
void SetPlayer(CPlayerMobile* player) {
    g_player = player;
    if (player) g_playerSerial = player->serial;
}

uint32_t PlayerSerial() { return g_playerSerial; }

void SetPlayerSerial(uint32_t serial) {
    g_playerSerial = serial;
    if (g_player) g_player->serial = serial;
    // A serial has changed although no object joined or left the registry, so remembered answers
    // may no longer fit.
    RegistryChanged();
}

bool PlayerIsGhost() { return g_player && (g_player->graphic == 402 || g_player->graphic == 403); }
bool PlayerInWorld() { return g_player && !g_player->notInWorld; }

namespace {
// The answers of look-ups since the registry last changed (null for a serial not found):
// the registry is walked again only for a serial not asked about since.
std::unordered_map<uint32_t, CDynamicObj*> g_found;
constexpr size_t FOUND_LIMIT = 4096; // a flood of unknown serials does not grow it further
} // namespace

// Needed after each change to the registry. A remembered null would hide a newly added object, and
// a remembered pointer to a deleted one would be read by FindObject's serial check.
void RegistryChanged() { g_found.clear(); }

// Answers for the player first, without the registry. Otherwise it uses the remembered answer,
// null included, and walks the registry only when there is none or when the remembered object now
// has another serial.
CDynamicObj* FindObject(uint32_t serial) {
    if (g_player && serial == g_playerSerial) return g_player;
    if (auto it = g_found.find(serial); it != g_found.end() && (!it->second || it->second->serial == serial))
        return it->second;
    CDynamicObj* found = nullptr;
    for (CDynamicObj* o = registry.head; o; o = o->registryNext)
        if (o->serial == serial) {
            found = o;
            break;
        }
    // At the limit the whole memory is emptied, not a single entry; the next look-ups walk the
    // registry again and refill it.
    if (g_found.size() >= FOUND_LIMIT) g_found.clear();
    g_found[serial] = found;
    return found;
}

// Bit 30 of the serial separates items from mobiles: 0x40000001 is an item, 0x00000001 a mobile.
// The order of the tests matters: a corpse is known by its graphic before any flag is read, and a
// graphic flagged both as map and container becomes a map. The caller must still place the result
// or release it.
CDynamicObj* MakeObject(uint32_t serial, int32_t graphic, int32_t increment) {
    if (!(serial & 0x40000000u)) return new CMobile(serial, graphic, increment);
    if (graphic == 8198) return new CCorpse(serial, graphic);
    const uint32_t flags = ItemTileFlags(graphic);
    if (flags & TileFlag::MAP_ITEM) return new CMapItem(serial, graphic, increment, true);
    if (flags & TileFlag::CONTAINER) return new CContainerObj(serial, graphic, increment, true);
    return NewDynamicObj(serial, graphic, increment);
}

void HandleMove(uint32_t serial, int32_t graphic, int32_t increment, int32_t amount, MapCell at, int32_t z,
                uint8_t direction, uint16_t hue, uint8_t status) {
    // The wrap of the world's main part: an object across the seam from the centre is placed
    // beside it, however far it reaches (a large house just beyond the seam stands whole).
    const FrameCell cell = MapManager::ToFrame(at);
    const int32_t x = cell.x, y = cell.y;
    int32_t multi = -1;
    if (graphic >= 0x4000) {
        // Graphics from 0x4000 up name a multi: 0x4064 gives multi 100, and the object itself
        // carries graphic 1.
        multi = graphic - 0x4000;
        graphic = 1;
    }

    bool created = false;
    CDynamicObj* obj = FindObject(serial);
    if (obj) {
        // The player's position is not taken from this message; the player is never queued a move
        // here.
        if (obj == g_player) {
            KVReport::error("CObjectManager::HandleMove: a move for the player's serial 0x%08x is dropped.\n", serial);
            return;
        }
        if (!validObject(obj, "CObjectManager::HandleMove")) return;
        // A plain item leaves the world before its fields change and is placed anew below. Mobiles
        // stay, since they move through their queue, and an object with multi components is left
        // to UpdateMultiObject.
        if (!obj->IsMobile() && !obj->multiComponents && !obj->notInWorld) obj->RemoveFromWorld();
    } else if (serial & 0x40000000u) {
        obj = MakeObject(serial, graphic, increment);
        obj->direction = direction;
        obj->hue = NormalizeHue(hue);
        obj->amount = uint16_t(amount);
        CDynamicObj::SetStatusFlags(obj, status);
        created = true;
    } else {
        CMobile* m = new CMobile(serial, graphic, increment);
        // A new mobile also passes through moveMobile below, which compares it with the message.
        // Position, direction and running are therefore set first, as a difference would queue a
        // step at once. A direction of 0x83 is split into running 1 and direction 3.
        m->running = (direction & 0x80) ? 1 : 0;
        m->direction = uint8_t(direction & 0x7f);
        m->stepOffsetX = m->stepOffsetY = 0;
        m->hue = NormalizeHue(hue);
        m->drawnHeight = z;
        m->PlaceAt(x, y, z);
        CDynamicObj::SetStatusFlags(m, status);
        m->standing = 0;
        obj = m;
        created = true;
    }
    if (!validObject(obj, "CObjectManager::HandleMove")) return;

    if (!obj->IsMobile()) {
        obj->graphicIncrement = int8_t(increment);
        obj->direction = direction;
        obj->amount = uint16_t(amount);
        CDynamicObj::SetStatusFlags(obj, status);
        obj->hue = NormalizeHue(hue);
        if (multi < 0) {
            obj->graphic = uint16_t(graphic & 0x3fff);
            obj->PlaceAt(x, y, z);
        } else {
            MzodoDanager::UpdateMultiObject(obj, x, y, z, multi);
        }
    } else {
        moveMobile(static_cast<CMobile*>(obj), graphic, x, y, z, direction, hue, status);
        // On false the object is not touched again: neither the saved texts nor the range check
        // follow.
        if (!FollowMobileStep(static_cast<CMobile*>(obj))) return;
    }

    if (created) RestoreOverheadTexts(obj);
    // Must stay last, as the object may be gone afterwards. Components of a multi are exempt from
    // the range limit.
    if (!obj->IsInRange(KEEP_RANGE) && !obj->IsMultiComponent()) obj->Release();
}

void AddItemToContainer(uint32_t serial, int32_t graphic, int32_t increment, int32_t amount, int32_t x, int32_t y,
                        uint32_t containerSerial, uint16_t hue) {
    CDynamicObj* holder = FindObject(containerSerial);
    if (!holder || !holder->IsContainer()) return;
    CContainerObj* container = static_cast<CContainerObj*>(holder);
    // An item already known under this serial is not moved but released and built anew. That is
    // refused where the release would take the player, the container or one of the container's
    // holders.
    if (CDynamicObj* existing = FindObject(serial)) {
        if (existing == g_player || existing == container || container->IsInside(existing)) {
            KVReport::error("CObjectManager::AddItemToContainer: item 0x%08x would release the player, the container "
                            "0x%08x or one of its holders; the message is dropped.\n",
                            serial, containerSerial);
            return;
        }
        existing->Release();
        // The release may take the container along (a trade partner closes the trade and
        // its boxes): it is looked up again.
        holder = FindObject(containerSerial);
        if (!holder || !holder->IsContainer()) {
            KVReport::error("CObjectManager::AddItemToContainer: container 0x%08x went with the item 0x%08x it "
                            "replaced; the message is dropped.\n",
                            containerSerial, serial);
            return;
        }
        container = static_cast<CContainerObj*>(holder);
    }
    CDynamicObj* item = MakeObject(serial, graphic, increment);
    item->hue = NormalizeHue(hue);
    item->amount = uint16_t(amount);
    // An item the container refuses has neither holder nor place, so it is released at once.
    if (!CContainerObj::AddContent(item, container, x, y, 0)) item->Release();
}

// ---- saved overhead texts --------------------------------------------------------------

void SaveOverheadTexts(CObj* obj) {
    if (!obj || !obj->IsDynamic()) return;
    const uint32_t serial = static_cast<CDynamicObj*>(obj)->serial;
    // Runs from the first text to ever older ones, so the store receives them in that order;
    // RestoreOverheadTexts relies on it.
    for (COverheadText* t = obj->overheadTexts; t; t = t->older()) {
        SavedOverheadText s;
        s.serial = serial;
        s.text = t->text();
        s.hue = uint16_t(t->hue());
        s.font = uint16_t(t->font());
        s.createdTick = t->createdTick;
        s.displayTime = t->displayTime;
        g_saved.push_back(std::move(s));
    }
}

void RestoreOverheadTexts(CObj* obj) {
    if (!obj || !obj->IsDynamic()) return;
    const uint32_t serial = static_cast<CDynamicObj*>(obj)->serial;
    // Backwards, so that the oldest text is added first: texts A, B, C, with C the newest, are
    // saved as C, B, A and come back as A, B, C. Erasing entry i also leaves the entries still to
    // be visited in place.
    for (size_t i = g_saved.size(); i-- > 0;) {
        if (g_saved[i].serial != serial) continue;
        // A copy, because the erase below destroys the entry.
        const SavedOverheadText s = g_saved[i];
        g_saved.erase(g_saved.begin() + std::ptrdiff_t(i));
        if (COverheadText* t = obj->AddOverheadText(s.text.c_str(), s.hue, s.font, nullptr, 0, BarkJournal::NotRecorded)) {
            // The original times are put back so that the text does not count as newly spoken.
            t->createdTick = s.createdTick;
            t->displayTime = s.displayTime;
        }
    }
}

void AgeSavedOverheadTexts() {
    for (size_t i = 0; i < g_saved.size();) {
        // A text starts at age 0, survives four calls and is dropped by the fifth. After an erase
        // the index stays, since the next entry has moved into it.
        if (++g_saved[i].age > 4) g_saved.erase(g_saved.begin() + std::ptrdiff_t(i));
        else ++i;
    }
}

int32_t SavedTextCount() { return int32_t(g_saved.size()); }
void ClearSavedTexts() { g_saved.clear(); }

// ---- server switch ---------------------------------------------------------------------

// Layers 26 to 29 (the bank box, the trade box and what they hold) stay through the reset:
// a reset within one session of one character (its second login confirmation on the same
// connection) is the same world, whose boxes are still what they were. Where the next world
// is another's, ReleaseKeptLayers has let them go first (the session's end: a switch, a lost
// connection, the main menu; the login confirmation of another character): an object of the
// next world with a box's serial would otherwise be found with the old world's items in it.
// The server sends the box again when it is opened.
void RemoveAllButPlayer() {
    if (g_player) {
        if (!g_player->notInWorld) g_player->RemoveFromWorld();
        // Only what is worn in layers 0 to 25 goes; the player object itself is kept.
        for (int32_t l = 0; l <= 25; ++l)
            if (CDynamicObj* worn = g_player->layers[l]) worn->Release();
    }
    auto release = [](CObj* o) {
        if (o->IsDynamic()) {
            CDynamicObj* d = static_cast<CDynamicObj*>(o);
            // A multi's components are in the world list themselves and go one by one.
            if (d->multiComponents) MzodoDanager::SetNoDelete(d->multiComponents, true);
            d->shown = 1; // a hidden object must leave its lists too
        }
        o->Release();
    };
    // Everything in the world.
    while (CObj* o = worldList.head) {
        if (o == g_player) break; // cannot be: the player left first
        release(o);
        // If the same object is still at the head, the loop would never end, so it is reported and
        // left.
        if (worldList.head == o) {
            KVReport::error("CObjectManager::RemoveAllButPlayer: an object did not leave the world list.\n");
            break;
        }
    }
    // And what is registered out of the world (hidden party members, unplaced objects),
    // except what the player holds.
    for (CDynamicObj* o = registry.head; o;) {
        if (o == g_player || topHolder(o) == g_player) {
            o = o->registryNext;
            continue;
        }
        // The outermost holder is released instead of the object found, so that contents are not
        // taken out of a holder that is itself about to go.
        CDynamicObj* top = topHolder(o);
        release(top);
        // Starts again from the head, because the release may have taken neighbouring entries with
        // it and a saved next pointer could be dead.
        o = registry.head;
    }
}

void ReleaseKeptLayers() {
    if (!g_player) return;
    // Covers the layers above 25 that RemoveAllButPlayer leaves in place.
    for (int32_t l = 26; l < CMobile::LAYERS; ++l)
        if (CDynamicObj* worn = g_player->layers[l]) worn->Release();
}

CObj* GetObjectAt(int32_t x, int32_t y, int32_t z) {
    // Searches from the tail, so of several matches the one latest in the world list wins. The
    // height range excludes its top: an object at z 10 with height 15 answers for 10 to 24 but not
    // 25, and one of height 0 never matches.
    for (CObj* o = worldList.tail; o; o = o->worldPrev)
        if (o->x == x && o->y == y && z >= o->z && z < o->z + o->GetHeight()) return o;
    return nullptr;
}

// ---- the player's use, naming and pick-up ----------------------------------------------

void UseObject(CObj* obj) {
    if (!obj || !obj->IsDynamic()) return;
    CDynamicObj* d = static_cast<CDynamicObj*>(obj);
    // Remembered before the cases divide, so it also holds when only a window is raised or a
    // prompt opened.
    lastUsedSerial = d->serial;
    lastUsedGraphic = d->graphic;
    if (d->IsMapItem()) {
        CMapItem* map = static_cast<CMapItem*>(d);
        // An open map is brought to the front without asking the server again.
        if (CGump* open = map->mapGump.get()) worldHooks.bringToFront(open);
        else worldHooks.sendUse(d->serial & 0x7fffffffu);
        return;
    }
    int32_t prompt = -1;
    // These graphics start a prompt on the client in place of the use message; for all others
    // prompt stays -1 and the message is sent.
    switch (d->graphic) {
    case 899:
    case 3831:
    case 3832: prompt = 2; break;
    case 3827:
    case 3828: prompt = 1; break;
    case 3829:
    case 3830:
    case 3833: prompt = 0; break;
    default: break;
    }
    if (prompt >= 0) worldHooks.startPrompt("scroll", prompt, int32_t(d->serial));
    else worldHooks.sendUse(d->serial & 0x7fffffffu);
}

void ShowObjectName(CObj* obj) {
    // Names only objects that are not dynamic, and only while they show no text, so repeated
    // requests do not pile up names.
    if (!obj || obj->IsDynamic() || obj->overheadTexts) return;
    const bool plural = (obj->GetTileFlags() & TileFlag::STACKABLE) && obj->amount > 1;
    const char* name = GetTileName(obj->DisplayedGraphic(), plural);
    char text[96];
    if (plural) std::snprintf(text, sizeof text, "%d %s", int(obj->amount), name);
    else std::snprintf(text, sizeof text, "%s", name);
    obj->AddOverheadText(text, 995, 3, nullptr, 0, BarkJournal::WithoutSpeaker);
}

// Picks up amount pieces, or the whole object when amount is zero or less. A stack without a
// chosen amount opens the stack window and returns with nothing picked up; a call with a positive
// amount passes that step.
void GetObject(CObj* obj, int32_t amount) {
    if (!obj || !obj->IsDynamic() || obj == g_player || !obj->CanReach()) return;
    CDynamicObj* d = static_cast<CDynamicObj*>(obj);
    if (amount <= 0 && d->amount > 1 && (d->GetTileFlags() & TileFlag::STACKABLE)) {
        if (!worldHooks.openStackGump(d))
            KVReport::warning("CObjectManager::GetObject: Prevented client crash by testing for return value from "
                              "'(CStackGump*)CGumpManager::OpenGump(pObj, 49, NULL, FALSE);'. It is NULL! Returning "
                              "from function.\n");
        return;
    }
    PickupMemory& p = pickup;
    // Everything needed later is copied now, because the object is released below. Resetting the
    // record first keeps a holder from an earlier pick-up out of it.
    p = PickupMemory{};
    p.x = d->x;
    p.y = d->y;
    p.z = d->z;
    p.graphic = d->graphic;
    p.increment = d->graphicIncrement;
    p.serial = d->serial;
    p.hue = d->hue;
    p.amount = uint16_t(amount > 0 ? amount : d->amount);
    p.status = d->statusFlags;
    p.tileFlags = d->GetTileFlags();
    // A worn object records its wearer and layer, a contained one its container; an object lying
    // in the world records neither.
    if (d->parent) {
        if (d->IsEquipped()) {
            p.wearerSerial = d->parent->serial;
            p.layer = d->layer;
        } else {
            p.containerSerial = d->parent->serial;
        }
    }
    // Copied out before the release, as the object may not be read after it.
    const uint32_t serial = d->serial & 0x7fffffffu;
    d->Release();
    worldHooks.clearPickupHighlight();
    holding = true;
    worldHooks.sendPickUp(serial, p.amount);
    worldHooks.startDrag();
}

// Forgets the list ends without releasing or unlinking the objects. The look-up memory must be
// emptied with the registry, or FindObject would go on returning its old objects.
void ClearLists() {
    worldList = {};
    registry = {};
    RegistryChanged();
    lightList = {};
    animatedList = {};
    seasonList = {};
    multiCompList = {};
    mobileList = {};
    ghostList = {};
}

// If the item picked is not a world object the answer is null; nothing beneath it is tried.
CObj* GetObjAtScreenLoc(int32_t x, int32_t y) {
    CDrawItem* item = DrawManager::PickObject(x, y, true);
    if (item && !ValidateObject(item, "CObjectManager::GetObjAtScreenLoc: either pointer 'pItem' is not valid, or the "
                                      "data it points to is not valid. setting 'pItem = 0'.\n"))
        return nullptr;
    return item && item->IsObj() ? static_cast<CObj*>(item) : nullptr;
}

} // namespace CObjectManager
