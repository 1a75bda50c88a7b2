/*
 * Decides whether the player can enter a cell and at what height it then stands. TestStep picks
 * the mode, has GetStartZ measure the footing in the cell being left, then lists the target cell
 * through CollectSurfaces and sweeps that list upward for a surface with 16 units of room above
 * it. GetStartZ uses the same collector, so both cells are judged by one mode. Nothing is kept
 * between calls: the lists live on the stack, and the draw table and mobile list are read afresh.
 */
#include "world/StepTest.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/LandTile.h"
#include "world/TileData.h"
#include "world/WorldHooks.h"
#include "world/objects.h"

namespace StepTest {
namespace {

constexpr int32_t NO_Z = -128;

// Land with one of these graphics gets no entry, so it neither blocks nor carries a walker and
// only objects can offer a surface there.
bool isSkippedLand(int32_t graphic) {
    return graphic == 2 || (graphic >= 430 && graphic <= 437) || graphic == 475;
}

// The caller must have checked IsLand, as the second cast takes whatever is not stretched land.
int32_t landGraphic(CDrawItem* e) {
    if (e->IsStretchedLand()) return static_cast<CStretchedLandTile*>(e)->graphic;
    return static_cast<CLandTile*>(e)->graphic;
}

bool isLooseBlocker(int32_t graphic) {
    return graphic == 1682 || graphic == 1781 || graphic == 1782 || graphic == 2118 || graphic == 2163;
}

StepSurface landSurface(CDrawItem* e, int32_t mode) {
    StepSurface s;
    if (mode == 2) {
        s.flags = StepSurface::STANDABLE | StepSurface::CLIMBABLE;
    } else {
        const LandTileData* land = TileData::Land(landGraphic(e) & 0x3fff);
        const bool impassable = land && (land->flags & TileFlag::IMPASSABLE);
        // Passable land blocks too, since no body fits through the ground. Being climbable, land
        // from 0 to 6 can be entered with a step limit of 2, because its bottom is compared as
        // well as its top.
        s.flags = impassable ? StepSurface::BLOCKS : (StepSurface::BLOCKS | StepSurface::STANDABLE | StepSurface::CLIMBABLE);
    }
    s.bottom = int16_t(e->GetMinZ());
    s.top = int16_t(e->GetTopZ());
    s.height = int16_t(s.top - s.bottom);
    s.item = e;
    return s;
}

// Flags of a world object, 0 when it is no obstacle and no surface.
uint16_t objectFlags(CObj* o, int32_t mode) {
    if (mode == 2) return StepSurface::STANDABLE | StepSurface::CLIMBABLE;
    const uint32_t f = o->GetTileFlags();
    uint16_t flags = (f & (TileFlag::IMPASSABLE | TileFlag::SURFACE)) ? StepSurface::BLOCKS : 0;
    if (!(f & TileFlag::IMPASSABLE)) {
        if (f & TileFlag::SURFACE) flags |= StepSurface::STANDABLE;
        if (f & TileFlag::BRIDGE) flags |= StepSurface::CLIMBABLE;
    }
    const int32_t g = o->graphic;
    // Only BLOCKS is cleared, so a passable surface can still be stood on but no longer takes room
    // from others.
    if (mode == 1 && (isLooseBlocker(g) || (o->IsDynamic() && o->IsMovable()) || (f & 0x20000000u)))
        flags &= uint16_t(~StepSurface::BLOCKS);
    if (o->IsDynamic() && ((g >= 14662 && g <= 14692) || g == 130)) flags &= uint16_t(~StepSurface::BLOCKS);
    return flags;
}

} // namespace

int32_t PlayerMode() {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!player) return 0;
    return (player->HasBody402or403() || player->graphic == 987) ? 1 : 0;
}

int32_t CollectSurfaces(StepSurface* list, int32_t x, int32_t y, int32_t mode) {
    int32_t count = 0, seen = 0;
    for (CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e && seen < MAX_CELL_ENTRIES; e = e->nextDraw, ++seen) {
        if (e->IsMissile()) continue;
        if (e->IsLand()) {
            if (isSkippedLand(landGraphic(e))) continue;
            list[count++] = landSurface(e, mode);
            continue;
        }
        if (!e->IsObj() || e->IsPlayer() || e->IsMobile()) continue;
        CObj* o = static_cast<CObj*>(e);
        const uint16_t flags = objectFlags(o, mode);
        if (!flags) continue;
        StepSurface s;
        s.flags = flags;
        s.bottom = o->z;
        s.top = int16_t(o->GetTopZ());
        s.height = int16_t(o->GetHeight());
        s.item = o;
        list[count++] = s;
    }
    // Mobiles block only in walking mode, on the first facet, while the player is not
    // rested.
    if (mode != 0 || worldHooks.mapFacet() != 0) return count;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player && player->stamina == player->maxStamina) return count;
    // Mobiles whose spans overlap make one blocker of their joint span; beyond the bound a
    // mobile widens the nearest blocker (blocking a little more, never less).
    const int32_t first = count;
    for (CMobile* m = CObjectManager::mobileList.head; m; m = m->mobileNext) {
        if (m == player || m->x != x || m->y != y || m->HasBody402or403()) continue;
        const int32_t bottom = m->z, top = m->z + 16;
        StepSurface* into = nullptr;
        int32_t nearest = INT32_MAX;
        for (int32_t i = first; i < count; ++i) {
            // A positive gap is the free distance between the spans. With 0 to 16 listed, a mobile
            // at 20 gives 4 and gets its own entry, while one at 16 gives 0 and widens the entry
            // to 0 to 32.
            const int32_t gap = std::max(list[i].bottom - top, bottom - list[i].top);
            if (gap <= 0 || (count - first >= MAX_CELL_MOBILES && gap < nearest)) {
                into = &list[i];
                nearest = gap;
                if (gap <= 0) break;
            }
        }
        if (!into && count - first < MAX_CELL_MOBILES) {
            into = &list[count++];
            *into = StepSurface{};
            // Without STANDABLE or CLIMBABLE a mobile can only take room away, never be the height
            // a step ends at.
            into->flags = StepSurface::BLOCKS;
            into->bottom = int16_t(bottom);
            into->top = int16_t(top);
        }
        if (!into) continue;
        into->bottom = int16_t(std::min<int32_t>(into->bottom, bottom));
        into->top = int16_t(std::max<int32_t>(into->top, top));
        into->height = int16_t(into->top - into->bottom);
    }
    return count;
}

void GetStartZ(int32_t& startZ, int32_t& stepLimit, int32_t x, int32_t y, int32_t z, int32_t direction,
               int32_t mode) {
    const int32_t d = direction & 7;
    StepSurface list[MAX_SURFACES];
    const int32_t n = CollectSurfaces(list, x - DX[d], y - DY[d], mode);
    startZ = NO_Z;
    stepLimit = z;
    for (int32_t i = 0; i < n; ++i) {
        const StepSurface& s = list[i];
        if (s.top > z) continue;
        if (s.item && s.item->IsLand()) {
            // Land counts with its height toward the step direction, so facing up a slope raises
            // the limit for the next cell.
            const int32_t edge = s.item->GetZAt(d);
            startZ = std::max(startZ, edge);
            stepLimit = std::max(stepLimit, edge);
            continue;
        }
        if (s.flags & StepSurface::BLOCKS) startZ = std::max(startZ, int32_t(s.top));
        if ((s.flags & StepSurface::CLIMBABLE) && s.top == z) {
            stepLimit = std::max(stepLimit, s.bottom + s.height);
            // On top of a climbable piece, room is measured from its base: a piece from 0 to 10
            // under z 10 can lower the start to 0, and the limit becomes at least 12.
            if (startZ > s.bottom) startZ = s.bottom;
        }
    }
    stepLimit += 2;
}

} // namespace StepTest

bool TestStep(int32_t x, int32_t y, int32_t z, int32_t direction, int32_t& newZ) {
    using namespace StepTest;
    const int32_t mode = PlayerMode();
    int32_t startZ, stepLimit;
    GetStartZ(startZ, stepLimit, x, y, z, direction, mode);
    StepSurface list[MAX_SURFACES];
    int32_t n = CollectSurfaces(list, x, y, mode);
    // The sweep needs ascending bottoms, since candidates are sought only before the blocker. On
    // equal bottoms the lower entry comes first, so flat land precedes stairs standing on it.
    std::sort(list, list + n, [](const StepSurface& a, const StepSurface& b) {
        return a.bottom != b.bottom ? a.bottom < b.bottom : a.height < b.height;
    });
    StepSurface& closing = list[n++];
    closing = StepSurface{};
    closing.flags = StepSurface::BLOCKS;
    // A ceiling above any signed 8-bit height, so that the room over the topmost surface is tested
    // too.
    closing.bottom = closing.top = closing.height = 128;

    if (z < startZ) z = startZ;
    // currentTop starts at the footing, so a blocker less than 16 above it opens no gap;
    // highestTop counts only blockers already swept.
    int32_t bestDistance = 1000000, result = NO_Z, highestTop = NO_Z, currentTop = startZ;
    for (int32_t b = 0; b < n; ++b) {
        const StepSurface& blocker = list[b];
        if (!(blocker.flags & StepSurface::BLOCKS)) continue;
        if (blocker.bottom - currentTop >= 16) {
            for (int32_t c = b - 1; c >= 0; --c) {
                const StepSurface& cand = list[c];
                if (!(cand.flags & (StepSurface::STANDABLE | StepSurface::CLIMBABLE))) continue;
                // Drops a candidate buried under an earlier blocker's top, or with less than a
                // body's 16 units below this blocker.
                if (cand.top < highestTop || blocker.bottom - cand.top < 16) continue;
                const bool onTop = (cand.flags & StepSurface::STANDABLE) && cand.top <= stepLimit;
                const bool fromBottom = (cand.flags & StepSurface::CLIMBABLE) && cand.bottom <= stepLimit;
                if (!onTop && !fromBottom) continue;
                const int32_t distance = std::abs(z - cand.top);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    result = cand.top;
                }
            }
        }
        currentTop = std::max(currentTop, int32_t(blocker.top));
        highestTop = std::max(highestTop, int32_t(blocker.top));
    }
    // On failure newZ keeps the caller's value.
    if (result == NO_Z) return false;
    newZ = result;
    return true;
}
