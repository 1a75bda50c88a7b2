#include "world/StepHeights.h"

#include <algorithm>

#include "platform/System.h"
#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "render/LandTileBlitter.h"
#include "world/CMobile.h"
#include "world/MapGeometry.h"
#include "world/MapManager.h"
#include "world/PlayerView.h"
#include "world/StepTest.h"
#include "world/TileData.h"
#include "world/Walking.h"
#include "world/objects.h"

namespace {

bool g_offsetBoxShown = false;

int32_t edgeZ(const int8_t c[4], int32_t d) {
    const int32_t next = c[(d / 2 + 1) % 4];
    if (d & 1) return next;
    return (c[d / 2] + next) >> 1;
}

// The first thing of cell (x, y) whose top is at height z (mobiles and effects are no
// ground).
CDrawItem* groundAt(int32_t x, int32_t y, int32_t z) {
    for (CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->nextDraw) {
        if (e->IsMobile() || e->IsMissile()) continue;
        if (!e->IsLand() && !e->IsObj()) continue;
        if (e->GetTopZ() == z) return e;
    }
    return nullptr;
}

// The land height of frame cell (x, y) at a step fraction, from its map cell's corners as
// the land tile there takes them.
int32_t landZ(int32_t x, int32_t y, int32_t o, int32_t facing) {
    // The fraction counts frames from the nearer cell's centre and only reaches 0..2 for a
    // step of up to five frames: a body whose walking value is 6 or more goes past it (and a
    // player's step of 6 ticks or more below 0). Held at the edge or the centre instead, the
    // height stays on the land and no error box stops the game at every such step.
    o = std::clamp(o, 0, 2);
    int8_t c[4];
    const int8_t* corners = MapManager::GetCornerZ(MapManager::ToMapCell(FrameCell(x, y)));
    for (int32_t i = 0; i < 4; ++i) c[i] = corners[i];
    return GetZVal(c, LandTileSplitDiagonal(c[0], c[1], c[2], c[3]), o, facing);
}

enum class Ground { None, Land, Stairs, Other };

Ground classify(CDrawItem* e) {
    if (!e) return Ground::None;
    if (e->IsLand()) return Ground::Land;
    if (e->GetTileFlags() & TileFlag::BRIDGE) return Ground::Stairs;
    return Ground::Other;
}

int32_t stairsOf(CDrawItem* e, int32_t facing, int32_t o) {
    CObj* obj = static_cast<CObj*>(e);
    return StairsZ(obj->z, obj->GetHeight(), obj->GetTileFlags(), facing, o);
}

} // namespace

int32_t GetZVal(const int8_t c[4], bool split02, int32_t offset, int32_t direction) {
    const int32_t a = split02 ? (c[0] + c[2]) >> 1 : (c[1] + c[3]) >> 1;
    if (offset < 0 || offset > 2) {
        if (!g_offsetBoxShown) {
            g_offsetBoxShown = true;
            plat::messageBox("Someone tried to call GetZVal with theOffset not between 0 and 2", "Bugger");
        }
        return a;
    }
    if (direction < 0 || direction > 7) {
        plat::messageBox("Someone tried to call GetZVal with theDir not between 0 and 7", "Bugger");
        return a;
    }
    if (offset == 0) return a;
    const int32_t e = edgeZ(c, direction);
    return offset == 1 ? (a + e) >> 1 : e;
}

int32_t StairsZ(int32_t z, int32_t v, uint32_t tileFlags, int32_t facing, int32_t o) {
    int32_t r = facing;
    switch (tileFlags & 0xC0000000u) {
    case 0x40000000u: r = facing - 2; break;
    case 0x80000000u: r = facing + 2; break;
    case 0xC0000000u: r = facing - 4; break;
    default: break;
    }
    r &= 7;
    if (r == 2 || r == 6) return z + (v >> 1);
    const bool up = r == 0 || r == 1 || r == 7;
    if (o == 1) return up ? z + v - (v >> 2) : z + (v >> 2);
    if (o == 2) return up ? z + v : z;
    return z + (v >> 1);
}

int32_t FallZ(int32_t startZ, int32_t targetZ, int32_t t, int32_t n) {
    if (t < 2) return startZ;
    // A step of two ticks or fewer has no fall to show: it lands at once.
    if (n - 2 <= 0) return targetZ;
    return startZ + (targetZ - startZ) * (t - 2) / (n - 2);
}

int32_t CMobile::UpdateStepPosition() {
    const int32_t facing = direction & 7;
    const int32_t L = GetFramesPerCell(), F = stepFramesLeft;
    int32_t rx = x, ry = y, rz = z, rf = facing, o;
    if (F == 0) {
        o = 0;
    } else if (F > L / 2) {
        rx = previousX;
        ry = previousY;
        rz = previousZ;
        o = L - F;
    } else {
        rf = facing ^ 4;
        o = F;
    }
    CDrawItem* ground = groundAt(rx, ry, rz);
    const Ground kind = classify(ground);
    if (kind == Ground::Stairs) {
        drawnHeight = stairsOf(ground, rf, o);
    } else if (kind == Ground::None) {
        drawnHeight = rz;
    } else if (highStep) {
        drawnHeight = z + highStepDrop;
        const int32_t done = L - F;
        // A step of two frames or fewer shows no fall: it lands at once.
        if (done > 1) drawnHeight = L - 2 <= 0 ? z : drawnHeight + (done - 2) * (z - (z + highStepDrop)) / (L - 2);
    } else if (kind == Ground::Land) {
        drawnHeight = landZ(rx, ry, o, rf);
    } else {
        drawnHeight = ground->GetTopZ();
    }
    return drawnHeight;
}

int32_t CPlayerMobile::UpdateStepPosition() {
    const WalkState& w = GetWalkState();
    const int32_t facing = direction & 7;
    const int32_t T = w.stepTicks;
    // The x part of the view does not depend on the height.
    ViewOffset.x = PlayerViewOffset(x, y, 0, w.pixelX, w.pixelY).x;
    int32_t rx = x, ry = y, rz = z, rf = facing, o = T;
    if (T >= 3 && w.position < w.length) {
        const WalkStep& s = w.steps[w.position];
        rx = x + StepTest::DX[s.direction & 7];
        ry = y + StepTest::DY[s.direction & 7];
        rz = s.newZ;
        rf = facing ^ 4;
        o = 4 - T;
    }
    const int32_t n = w.stepLength;
    CDrawItem* ground = groundAt(rx, ry, rz);
    switch (classify(ground)) {
    case Ground::Land: drawnHeight = w.falling ? FallZ(w.fallStartZ, w.fallTargetZ, T, n) : landZ(rx, ry, o, rf); break;
    case Ground::Stairs: drawnHeight = stairsOf(ground, rf, o); break;
    case Ground::Other: drawnHeight = w.falling ? FallZ(w.fallStartZ, w.fallTargetZ, T, n) : ground->GetTopZ(); break;
    case Ground::None: drawnHeight = w.falling ? FallZ(w.fallStartZ, w.fallTargetZ, T, n) : rz; break;
    }
    ViewOffset.y = PlayerViewOffset(x, y, drawnHeight, w.pixelX, w.pixelY).y;
    return ViewOffset.y;
}
