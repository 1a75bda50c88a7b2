// The lower part of a tall picture (a corpse, or a creature of a body below 400) cut into
// 44-pixel bands, one per cell row below its feet. Each band is a draw item listed in the
// cell that covers it on the screen, drawn after the land and objects of that cell would
// have painted over the owner, and draws the owner again clipped to its band.
#pragma once
#include <cstdint>

#include "render/DrawItem.h"

class CContainerObj;

class CBigMobComponent : public CDrawItem {
public:
    // The most bands an owner gets: one more would land in the owner's own cell of the
    // 64-cell ring.
    static constexpr int32_t MAX_BANDS = 63;
    static constexpr int32_t BAND_HEIGHT = 44;

    CBigMobComponent(int32_t x, int32_t y, int32_t bandTop, int32_t bandBottom, CContainerObj* myOwner);
    ~CBigMobComponent() override;

    void Release() override;
    void Draw(const Surface& target, int32_t originX, int32_t originY) override;
    void UpdateBounds() override {}
    bool IsBigMobComponent() override { return true; }
    bool IsHidden() override;

    // Cuts the owner's picture below its draw base line into bands and lists them (the
    // owner is listed already, its rectangle and cell shift up to date). Bands the owner
    // still holds are dropped first.
    static void MakeBands(CContainerObj* owner, int32_t cellX, int32_t cellY);
    // Releases every band of the owner; its list is empty afterwards.
    static void ReleaseBands(CContainerObj* owner, const char* warning);

    int32_t bandTop;
    int32_t bandBottom;
    CContainerObj* owner;
    CBigMobComponent* nextMobComp = nullptr;
    CBigMobComponent* prevMobComp = nullptr;

private:
    void Unlink();
};
