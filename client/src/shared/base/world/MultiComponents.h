// Multis: a world item that stands for a whole building or ship. Its look is the list of
// static components of its multi record (multi.idx/multi.mul), each at an offset from the
// multi's own position; MzodoDanager makes one world object per component and moves the
// components with the multi. The placement preview reads the same records.
#pragma once
#include <cstdint>
#include <vector>

class CObj;
class CDynamicObj;

// One 12-byte entry of a multi record: item graphic, x, y, z offset, flags (1 = a visible
// component).
struct MultiRecordEntry {
    uint16_t graphic = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    uint32_t flags = 0;
};

// The entries of multi `id` (record length / 12 of them; a trailing partial entry is left
// out). False, with the list emptied, when the record is missing or holds no whole entry.
bool ReadMultiRecord(int32_t id, std::vector<MultiRecordEntry>& out);

// A component: its world object (made singly, released into the static pool) and offsets.
struct CMultiCompNode {
    CObj* obj = nullptr;
    int16_t dx = 0;
    int16_t dy = 0;
    int16_t dz = 0;
    CMultiCompNode* prev = nullptr;
    CMultiCompNode* next = nullptr;
};

// The component list of one multi object.
class CMultiCompList {
public:
    CMultiCompList() = default;
    ~CMultiCompList() { Clear(); }
    CMultiCompList(const CMultiCompList&) = delete;
    CMultiCompList& operator=(const CMultiCompList&) = delete;

    // Places every component at the position plus its offset; sets the placed flag.
    void PlaceAll(int32_t px, int32_t py, int32_t pz);
    // Frees every node. Without the no-delete flag every component object is released;
    // with it the components that are out of the world are released and the placed ones
    // are left to the caller's walk of the world list, so no component outlives its multi.
    // Then no nodes, multi id -1, placed flag 0.
    void Clear();
    void Reset() { Clear(); }
    void SetNoDelete(int32_t flag) { noDelete = flag; }
    // Appends a component; the largest distance grows with its offset.
    void Append(CObj* obj, int16_t ox, int16_t oy, int16_t oz);
    int32_t Count() const;

    CMultiCompNode* first = nullptr;
    CMultiCompNode* last = nullptr;
    int32_t multiId = -1;
    int32_t noDelete = 0;
    int32_t largestDistance = 0;
    int32_t placed = 0;
};

namespace MzodoDanager {
// Logs its start; nothing else.
void startup();
// Reads multi `id` into a new component list of `obj` (the old list, if any, is cleared
// and freed first). The first entry's graphic becomes the object's graphic; every later
// entry with flags exactly 1 becomes a component. 1 on success, 0 (nothing changed) when
// the record cannot be read.
int32_t LoadMulti(int32_t id, CDynamicObj* obj);
// Keeps the multi object and its components where the server says; without components
// the object is simply moved.
void UpdateMultiObject(CDynamicObj* obj, int32_t x, int32_t y, int32_t z, int32_t multi);

// The list operations for the object classes (each takes a null list as empty).
void PlaceAll(CMultiCompList* list, int32_t x, int32_t y, int32_t z);
// Clears the list and frees it.
void FreeList(CMultiCompList* list);
// The largest distance of a component from the multi's own cell (0 without a list).
int32_t LargestComponentDistance(const CMultiCompList* list);
// When set, clearing the list keeps the placed component objects alive.
void SetNoDelete(CMultiCompList* list, bool noDelete);
} // namespace MzodoDanager
