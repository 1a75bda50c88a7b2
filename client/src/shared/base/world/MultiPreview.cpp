/*
 * Holds one list of offsets and graphics in g_state and turns it into short-lived CMultiCompObj
 * ghosts. Both loaders build a complete new list and hand it to setList, which replaces the old
 * one and raises the placing flag. Every Place needs a RemoveGhosts before the next one, or the
 * ghosts pile up.
 */
#include "world/MultiPreview.h"

#include <vector>

#include "world/CMultiCompObj.h"
#include "world/CObjectManager.h"
#include "world/MultiComponents.h"

namespace MultiPreview {

namespace {

struct State {
    int32_t placing = 0;
    bool hasList = false;
    std::vector<Component> list;
};
State g_state;

void setList(std::vector<Component>&& list) {
    g_state.list = std::move(list);
    g_state.hasList = true;
    g_state.placing = 1;
}

} // namespace

void Create() { g_state = State{}; }
void Shutdown() { g_state = State{}; }

int32_t LoadMulti(int32_t multi, int32_t xOffset, int32_t yOffset, int32_t zOffset) {
    std::vector<MultiRecordEntry> entries;
    if (!ReadMultiRecord(multi, entries)) return 0;
    std::vector<Component> list;
    list.reserve(entries.size());
    for (const MultiRecordEntry& e : entries)
        list.push_back(Component{int16_t(e.x - xOffset), int16_t(e.y - yOffset), int16_t(e.z - zOffset), e.graphic, 0});
    setList(std::move(list));
    return 1;
}

int32_t LoadObjList(int32_t count, const ObjListEntry* records, int32_t xOffset, int32_t yOffset, int32_t zOffset) {
    std::vector<Component> list;
    if (records && count > 0) {
        list.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            const ObjListEntry& r = records[i];
            // The inner cast restores the sign of a 16-bit value: an x of 0xFFFF becomes -1, and
            // with an xOffset of 2 the stored dx is -3.
            list.push_back(Component{int16_t(int16_t(r.x) - xOffset), int16_t(int16_t(r.y) - yOffset),
                                     int16_t(int16_t(r.z) - zOffset), uint16_t(r.art), uint16_t(r.second)});
        }
    }
    // An empty list still counts as held and raises the placing flag; Place then creates nothing.
    setList(std::move(list));
    return 1;
}

void Clear() {
    g_state.list.clear();
    // clear() alone would keep the capacity. The placing flag is left as it is.
    g_state.list.shrink_to_fit();
    g_state.hasList = false;
}

bool HasComponentList() { return g_state.hasList; }
int32_t IsPlacing() { return g_state.placing; }
void SetPlacing(int32_t placing) { g_state.placing = placing; }
int32_t ComponentCount() { return int32_t(g_state.list.size()); }
const Component* Components() { return g_state.list.data(); }

void Place(FrameCell at) {
    if (!g_state.hasList) return;
    for (const Component& c : g_state.list) {
        const int32_t gx = at.x + c.dx, gy = at.y + c.dy;
        // No pointer is kept here; RemoveGhosts finds the ghosts again through
        // CObjectManager::ghostList.
        auto* ghost = new CMultiCompObj(c.art, gx, gy);
        if (ghost->prevDraw) ghost->prevDraw->Invalidate();
    }
}

void RemoveGhosts() {
    // The head is read anew on each pass, so the loop relies on a deleted ghost leaving the list.
    while (CMultiCompObj* ghost = CObjectManager::ghostList.head) {
        if (ghost->prevDraw) ghost->prevDraw->Invalidate();
        delete ghost;
    }
}

} // namespace MultiPreview
