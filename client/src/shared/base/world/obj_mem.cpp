#include "world/obj_mem.h"

#include <cstddef>
#include <new>

#include "core/KVReport.h"
#include "core/MemoryManager.h"
#include "world/CObjectManager.h"
#include "world/LandTile.h"
#include "world/TileData.h"
#include "world/objects.h"

namespace ObjMem {

bool staticPoolFilling = false;
bool dynamicPoolFilling = false;
PoolCounters staticPool;
PoolCounters dynamicPool;
PoolCounters landPool;
PoolCounters stretchedPool;

namespace {

CObj* g_freeStatics = nullptr;
CDynamicObj* g_freeDynamics = nullptr;
CLandTile* g_freeLand = nullptr;
CStretchedLandTile* g_freeStretched = nullptr;

// A block: a header padded to the elements' alignment, then the elements, constructed in
// place. The pool owns every block it made, chained through their headers from
// g_blocks, and keeps them to the end of the process: an object handed out stays the
// pool's memory whoever holds it, and at exit the blocks are held, not lost, whatever
// still uses their objects (their destructors never run, so nothing frees them then).
struct BlockHeader {
    BlockHeader* next;
    int32_t count;
};
BlockHeader* g_blocks = nullptr;

template <class T> T* allocateBlock(int32_t n) {
    constexpr size_t align = alignof(std::max_align_t);
    constexpr size_t header = (sizeof(BlockHeader) + align - 1) / align * align;
    static_assert(alignof(T) <= align);
    uint8_t* raw = static_cast<uint8_t*>(MemoryManager::GetMem(int32_t(header + size_t(n) * sizeof(T))));
    auto* block = new (raw) BlockHeader{g_blocks, n};
    g_blocks = block;
    T* elements = reinterpret_cast<T*>(raw + header);
    for (int32_t i = 0; i < n; ++i) new (&elements[i]) T();
    return elements;
}

// Free-list links: a static object and a dynamic item chain through the links that only
// a live object in the world or the registry uses; a land tile through its draw link.
void pushFreeStatic(CObj* obj) {
    obj->worldNext = g_freeStatics;
    g_freeStatics = obj;
}
void pushFreeDynamic(CDynamicObj* obj) {
    obj->registryNext = g_freeDynamics;
    g_freeDynamics = obj;
}
template <class T> void pushFreeTile(T*& freeList, T* tile) {
    tile->nextDraw = freeList;
    freeList = tile;
}

} // namespace

// An object handed back leaves the live count here and nowhere else; after this call
// its memory belongs to the pool again.
void FreeStatic(CObj* obj) {
    --staticPool.live;
    pushFreeStatic(obj);
}

void FreeDynamic(CDynamicObj* obj) {
    --dynamicPool.live;
    pushFreeDynamic(obj);
}

void FreeLandTile(CLandTile* tile) {
    --landPool.live;
    pushFreeTile(g_freeLand, tile);
}

void FreeStretchedLandTile(CStretchedLandTile* tile) {
    --stretchedPool.live;
    pushFreeTile(g_freeStretched, tile);
}

namespace {

CObj* takeStatic() {
    if (!g_freeStatics) {
        staticPoolFilling = true;
        CObj* p = allocateBlock<CObj>(STATIC_BLOCK);
        staticPool.capacity += STATIC_BLOCK;
        staticPoolFilling = false;
        for (int32_t i = STATIC_BLOCK - 1; i >= 1; --i) {
            if (!MemoryManager::validateRawPointer(&p[i], p[i].liveTag, __FILE__, __LINE__))
                KVReport::error("NewStaticObj: either pointer '&(p[i])' is not valid, or the data it points to is not "
                                "valid. the program may crash!\n");
            pushFreeStatic(&p[i]);
        }
        ++staticPool.live;
        return &p[0];
    }
    CObj* o = g_freeStatics;
    g_freeStatics = o->worldNext;
    o->worldNext = nullptr;
    ++staticPool.live;
    return o;
}

CDynamicObj* takeDynamic() {
    if (!g_freeDynamics) {
        dynamicPoolFilling = true;
        CDynamicObj* p = allocateBlock<CDynamicObj>(DYNAMIC_BLOCK);
        dynamicPool.capacity += DYNAMIC_BLOCK;
        dynamicPoolFilling = false;
        for (int32_t i = DYNAMIC_BLOCK - 1; i >= 1; --i) pushFreeDynamic(&p[i]);
        ++dynamicPool.live;
        return &p[0];
    }
    CDynamicObj* o = g_freeDynamics;
    g_freeDynamics = o->registryNext;
    o->registryNext = nullptr;
    ++dynamicPool.live;
    return o;
}

template <class T> T* takeTile(T*& freeList, PoolCounters& counters) {
    if (!freeList) {
        T* p = allocateBlock<T>(LAND_BLOCK);
        counters.capacity += LAND_BLOCK;
        for (int32_t i = LAND_BLOCK - 1; i >= 1; --i) pushFreeTile(freeList, &p[i]);
        ++counters.live;
        return &p[0];
    }
    T* t = freeList;
    freeList = static_cast<T*>(t->nextDraw);
    t->nextDraw = nullptr;
    ++counters.live;
    return t;
}

} // namespace
} // namespace ObjMem

CObj* NewStaticObj(int32_t graphic) {
    const int32_t remapped = SeasonMapStaticId(graphic);
    CObj* o = ObjMem::takeStatic();
    o->ResetStaticDefaults();
    o->graphic = uint16_t(remapped & 0x3fff);
    if (const ItemTileData* e = TileData::Item(o->graphic)) {
        o->amount = uint16_t(e->amount & 0xffff);
        o->hue = e->hue;
    } else {
        o->amount = 0;
        o->hue = 0;
    }
    return o;
}

CDynamicObj* NewDynamicObj(uint32_t serial, int32_t graphic, int32_t increment) {
    CDynamicObj* o = ObjMem::takeDynamic();
    o->LinkRegistry();
    o->ClearDynamicFields();
    o->serial = serial;
    CObjectManager::RegistryChanged();
    o->graphic = uint16_t(graphic & 0x3fff);
    o->graphicIncrement = int8_t(increment);
    return o;
}

CLandTile* NewLandTile(int32_t graphic, int32_t x, int32_t y, int32_t z) {
    CLandTile* t = ObjMem::takeTile(ObjMem::g_freeLand, ObjMem::landPool);
    t->SetTile(graphic, x, y, z);
    return t;
}

CStretchedLandTile* NewStretchedLandTile(int32_t graphic, int32_t x, int32_t y, int32_t z, const int8_t corners[4]) {
    CStretchedLandTile* t = ObjMem::takeTile(ObjMem::g_freeStretched, ObjMem::stretchedPool);
    t->SetTile(graphic, x, y, z, corners);
    return t;
}
