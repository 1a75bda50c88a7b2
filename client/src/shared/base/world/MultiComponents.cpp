/*
 * Turns a multi's record into world objects and keeps them at their offsets from the object that
 * owns them. LoadMulti decodes the record through ReadMultiRecord, gives the owner a new
 * CMultiCompList and enters each component both there and on the world's multi-component list.
 * UpdateMultiObject drops a list built for another multi id, moves the owner and then has the
 * components placed. Both lists point at the same objects, so Clear, which also runs on
 * destruction, has to decide which of them it releases.
 */
#include "world/MultiComponents.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "world/CDHDCache.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/obj_mem.h"
#include "world/objects.h"

namespace {

constexpr int32_t MULTI_INDEX_FILE = 13;
constexpr int32_t MULTI_DATA_FILE = 14;
constexpr int32_t ENTRY_BYTES = 12;

// A component still belongs to its multi while it is on the world's multi-component list:
// releasing it (by the caller's walk of the world list) takes it off.
bool onMultiCompList(const CObj* obj) {
    // The head of the list has no previous link either, so a null link alone does not prove that
    // the object is off the list.
    return obj->multiCompPrev != nullptr || CObjectManager::multiCompList.head == obj;
}

} // namespace

bool ReadMultiRecord(int32_t id, std::vector<MultiRecordEntry>& out) {
    out.clear();
    if (id < 0) return false;
    int32_t length = 0, extra = 0;
    const uint8_t* data = CDHDCache::GetCacheItem(MULTI_INDEX_FILE, MULTI_DATA_FILE, id, &length, &extra);
    if (!data || length < ENTRY_BYTES) return false;
    // A partial tail is reported but does not fail the read: 30 bytes give two entries and 6
    // ignored bytes.
    if (length % ENTRY_BYTES != 0)
        KVReport::warning("ReadMultiRecord: multi %d is %d bytes long, not a whole number of entries; the last %d "
                          "bytes are ignored.\n",
                          id, length, length % ENTRY_BYTES);
    ByteReader r(data, size_t(length));
    const int32_t count = length / ENTRY_BYTES;
    out.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        MultiRecordEntry e;
        e.graphic = r.u16le();
        e.x = r.s16le();
        e.y = r.s16le();
        e.z = r.s16le();
        e.flags = r.u32le();
        if (!r.ok()) break;
        out.push_back(e);
    }
    return !out.empty();
}

// ---- CMultiCompList --------------------------------------------------------------------

void CMultiCompList::Append(CObj* obj, int16_t ox, int16_t oy, int16_t oz) {
    // From here the list answers for the object, since Clear releases it along with its node.
    auto* node = new CMultiCompNode;
    node->obj = obj;
    node->dx = ox;
    node->dy = oy;
    node->dz = oz;
    node->prev = last;
    if (last) last->next = node;
    else first = node;
    last = node;
    // Only the x and y offsets count toward the distance; height plays no part.
    const int32_t d = MapDistanceTo(MapPoint{ox, oy}, 0, 0);
    if (d > largestDistance) largestDistance = d;
}

int32_t CMultiCompList::Count() const {
    int32_t n = 0;
    for (const CMultiCompNode* p = first; p; p = p->next) ++n;
    return n;
}

void CMultiCompList::PlaceAll(int32_t px, int32_t py, int32_t pz) {
    for (CMultiCompNode* p = first; p; p = p->next) {
        CObj* o = p->obj;
        if (!o) continue;
        // An object already standing in the world is taken out first, so PlaceAt starts from the
        // same state for every component. A multi at 1000, 2000 puts an offset of -3, 4 at 997,
        // 2004.
        if (!o->notInWorld) o->RemoveFromWorld();
        o->PlaceAt(px + p->dx, py + p->dy, pz + p->dz);
    }
    placed = 1;
}

void CMultiCompList::Clear() {
    for (CMultiCompNode* p = first; p;) {
        // The link is read before the node is deleted.
        CMultiCompNode* next = p->next;
        if (CObj* o = p->obj) {
            if (!noDelete) o->Release();
            else if (o->notInWorld && onMultiCompList(o)) o->Release();
        }
        delete p;
        p = next;
    }
    first = last = nullptr;
    multiId = -1;
    placed = 0;
}

// ---- MzodoDanager ----------------------------------------------------------------------

namespace MzodoDanager {

void startup() { KVReport::message("MzodoDanager::startup: begin.\n"); }

int32_t LoadMulti(int32_t id, CDynamicObj* obj) {
    if (!obj) return 0;
    std::vector<MultiRecordEntry> entries;
    // The record is read before the old list is touched, so a failed read leaves the object as it
    // was.
    if (!ReadMultiRecord(id, entries)) return 0;
    if (obj->multiComponents) {
        FreeList(obj->multiComponents);
        obj->multiComponents = nullptr;
    }
    auto* list = new CMultiCompList;
    list->multiId = id;
    list->placed = 1;
    obj->multiComponents = list;
    // Entry 0 is the object itself, which is why the loop starts at 1. A successful read holds at
    // least one entry, so the index is valid.
    obj->graphic = uint16_t(entries[0].graphic & 0x3fff);
    for (size_t i = 1; i < entries.size(); ++i) {
        const MultiRecordEntry& e = entries[i];
        if (e.flags != 1) continue;
        // Made singly, not from the pool, but released into it: it counts as live from here.
        CObj* c = new CObj();
        ++ObjMem::staticPool.live;
        c->graphic = uint16_t(e.graphic & 0x3fff);
        c->SetMultiComponent();
        list->Append(c, e.x, e.y, e.z);
        AddMultiComp(c);
    }
    // Cleared once the list is built, so the early return in UpdateMultiObject cannot be taken
    // before the components have been placed.
    list->placed = 0;
    return 1;
}

void UpdateMultiObject(CDynamicObj* obj, int32_t x, int32_t y, int32_t z, int32_t multi) {
    if (!obj) return;
    if (obj->multiComponents && obj->multiComponents->multiId != multi) {
        FreeList(obj->multiComponents);
        obj->multiComponents = nullptr;
    }
    if (!obj->EnsureMultiComponents(multi)) {
        obj->MoveTo(x, y, z);
        return;
    }
    const CMultiCompList* list = obj->multiComponents;
    // A repeated update for the same spot ends here, which spares taking every component out and
    // placing it again.
    if (list->placed && obj->inList && !obj->notInWorld && obj->x == x && obj->y == y && obj->z == z) return;
    obj->MoveTo(x, y, z);
    obj->PlaceMultiComponents(x, y, z);
}

void PlaceAll(CMultiCompList* list, int32_t x, int32_t y, int32_t z) {
    if (list) list->PlaceAll(x, y, z);
}

void FreeList(CMultiCompList* list) { delete list; }

int32_t LargestComponentDistance(const CMultiCompList* list) { return list ? list->largestDistance : 0; }

void SetNoDelete(CMultiCompList* list, bool noDelete) {
    if (list) list->SetNoDelete(noDelete ? 1 : 0);
}

} // namespace MzodoDanager
