// The pools of the objects the map and the server create and drop constantly: statics,
// plain dynamic items and the two land-tile classes. Each pool hands out objects from a
// free list and, when that is empty, constructs one more block of them; blocks are never
// returned: the pool keeps every one of them to the end of the process.
#pragma once
#include <cstdint>

class CObj;
class CDynamicObj;
class CLandTile;
class CStretchedLandTile;

// Kept by the pool alone: live rises when an object is handed out and falls when it is
// handed back; capacity counts every object of the pool's blocks.
struct PoolCounters {
    int32_t live = 0;
    int32_t capacity = 0;
};

namespace ObjMem {
constexpr int32_t STATIC_BLOCK = 512;
constexpr int32_t DYNAMIC_BLOCK = 64;
constexpr int32_t LAND_BLOCK = 128;

// Set while a block of the pool is being constructed.
extern bool staticPoolFilling;
extern bool dynamicPoolFilling;

extern PoolCounters staticPool;
extern PoolCounters dynamicPool;
extern PoolCounters landPool;
extern PoolCounters stretchedPool;

// Release paths return objects here, as their last step: each call lowers the pool's live
// count, and the object must not be touched after it.
void FreeStatic(CObj* obj);
void FreeDynamic(CDynamicObj* obj);
void FreeLandTile(CLandTile* tile);
void FreeStretchedLandTile(CStretchedLandTile* tile);
} // namespace ObjMem

CObj* NewStaticObj(int32_t graphic);
CDynamicObj* NewDynamicObj(uint32_t serial, int32_t graphic, int32_t increment);
CLandTile* NewLandTile(int32_t graphic, int32_t x, int32_t y, int32_t z);
CStretchedLandTile* NewStretchedLandTile(int32_t graphic, int32_t x, int32_t y, int32_t z, const int8_t corners[4]);
