// One ghost component of a multi shown at the cursor while the player places it: a static
// object drawn see-through, kept in the ghost list of the object manager.
#pragma once
#include <cstdint>

#include "world/objects.h"

class CMultiCompObj : public CObj {
public:
    // Placed at once on the ground of (x, y).
    CMultiCompObj(int32_t graphic, int32_t px, int32_t py);
    ~CMultiCompObj() override;

    void Release() override;
    void Draw(const Surface& target, int32_t originX, int32_t originY) override;

    CMultiCompObj* ghostNext = nullptr;
    CMultiCompObj* ghostPrev = nullptr;
};
