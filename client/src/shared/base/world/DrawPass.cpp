#include "world/DrawPass.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "render/CellOrder.h"
#include "world/MobileDraw.h"
#include "render/CircleTrans.h"
#include "render/SkipDrawHandler.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/LandTile.h"
#include "world/MapGeometry.h"
#include "world/TileData.h"
#include "core/Settings.h"
#include "world/objects.h"

namespace DrawManager {

int32_t roofCutoff = 127;
int32_t roofLevel = 127;
bool recomputingFoliage = false;

namespace {

uint8_t g_visited[64][64];

// Multi-cell trees: objects of one group hide together.
const int32_t kTreeGroups[][2] = {{3397, 3404}, {3405, 3411}, {3420, 3426}, {3427, 3433}, {3443, 3449},
                                  {3450, 3455}, {3463, 3467}, {3468, 3472}, {4798, 4807}, {0, 0}};

CDrawItem* cellHead(int32_t entry) {
    const int32_t cell = CellOrder::Cells()[entry];
    const int32_t col = cell & 63, row = cell >> 6;
    return DrawMapThingie::table[(DrawMapThingie::startRow + row) & 63][(DrawMapThingie::startColumn + col) & 63];
}

CDrawItem* cellTail(int32_t entry) {
    CDrawItem* e = cellHead(entry);
    while (e && e->nextDraw) e = e->nextDraw;
    return e;
}

// True when every cell's list is empty.
bool noneListed() {
    static_assert(DrawMapThingie::SIZE * DrawMapThingie::SIZE % 8 == 0, "the heads are read eight at a time");
    CDrawItem* const* head = &DrawMapThingie::table[0][0];
    for (int32_t i = 0; i < DrawMapThingie::SIZE * DrawMapThingie::SIZE; i += 8) {
        if (head[i] || head[i + 1] || head[i + 2] || head[i + 3] || head[i + 4] || head[i + 5] || head[i + 6] ||
            head[i + 7])
            return false;
    }
    return true;
}

inline bool strictOverlap(const ScreenRect& a, const ScreenRect& b) {
    return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

inline bool contains(const ScreenRect& r, int32_t px, int32_t py) {
    return px >= r.left && px < r.right && py >= r.top && py < r.bottom;
}

// The foliage rule: is the object in front of the player and over it?
bool foliageHidden(CObj* obj, CDynamicObj* player) {
    const int32_t g = obj->graphic;
    const ScreenRect& pr = player->screenRect;
    for (int32_t i = 0; kTreeGroups[i][0] != 0; ++i) {
        const int32_t lo = kTreeGroups[i][0], hi = kTreeGroups[i][1];
        if (g < lo || g > hi) continue;
        for (CObj* o = CObjectManager::seasonList.head; o; o = o->seasonNext) {
            if (!o->inList || o->graphic < lo || o->graphic > hi) continue;
            if (!strictOverlap(pr, o->screenRect)) continue;
            if (MapGeometry::Distance(o->x, o->y, obj->x, obj->y) != std::abs(o->graphic - g)) continue;
            if (player->x + player->y < o->x + o->y && o->x + o->y == obj->x + obj->y) return true;
        }
        return false;
    }
    return strictOverlap(pr, obj->screenRect) && player->x + player->y < obj->x + obj->y;
}

// The rectangles overlap, edges touching included (the draw pass's test).
inline bool touches(const ScreenRect& a, const ScreenRect& s) {
    return !(a.bottom < s.top || a.top > s.bottom || a.right < s.left || a.left > s.right);
}

void drawItem(CDrawItem* item, const Surface& target, int32_t originX, int32_t originY) {
    if (!item->IsHidden()) {
        item->Draw(target, originX, originY);
    } else if (item->IsObj()) {
        CObj* o = static_cast<CObj*>(item);
        if (ItemTileFlags(o->graphic) & TileFlag::FOLIAGE) o->DrawSeeThrough(target, originX, originY);
    }
}

// The draw lists as one run of the world passes finds them: the items that touch the view,
// in drawing order, with their rectangles, and for each band of BAND view rows the items
// that touch it. The lists do not change while the passes run, so the rectangles of a frame
// (a walking frame has a hundred and more) each look at the items of their bands instead of
// walking every cell of the table again. Bands of 64 rows: a rectangle of the 16-pixel cover
// mostly lies in one, and one in several pays for merging their lists.
struct PassItems {
    static constexpr int32_t BAND = 64;
    uint32_t serial = 0;
    ScreenRect view{};
    std::vector<CDrawItem*> items;
    std::vector<ScreenRect> rects;
    std::vector<std::vector<int32_t>> bands;
    std::vector<int32_t> picked;

    void build(uint32_t passSerial, const ScreenRect& v) {
        serial = passSerial;
        view = v;
        items.clear();
        rects.clear();
        const int32_t count = (v.bottom - v.top) / BAND + 1;
        bands.resize(size_t(count));
        for (auto& b : bands) b.clear();
        const int32_t n = CellOrder::Count();
        for (int32_t i = 0; i < n; ++i)
            for (CDrawItem* item = cellHead(i); item; item = item->nextDraw) {
                const ScreenRect& s = item->screenRect;
                if (!touches(view, s)) continue;
                const int32_t index = int32_t(items.size());
                items.push_back(item);
                rects.push_back(s);
                const int32_t first = band(s.top), last = band(s.bottom);
                for (int32_t b = first; b <= last; ++b) bands[size_t(b)].push_back(index);
            }
    }
    int32_t band(int32_t worldY) const {
        return std::clamp((worldY - view.top) / BAND, 0, int32_t(bands.size()) - 1);
    }
    // The indices of the items that touch R (inside the view), in drawing order.
    const std::vector<int32_t>& touching(const ScreenRect& R) {
        picked.clear();
        const int32_t first = band(R.top), last = band(R.bottom);
        for (int32_t b = first; b <= last; ++b)
            for (int32_t index : bands[size_t(b)])
                if (touches(R, rects[size_t(index)])) picked.push_back(index);
        if (first != last) {
            std::sort(picked.begin(), picked.end());
            picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        }
        return picked;
    }
};
PassItems g_pass;

} // namespace

void InitCellOrder() { CellOrder::Build(); }

void DrawRect(const Surface& target, int32_t x, int32_t y) {
    if (!CellOrder::Count()) CellOrder::Build();
    const ScreenRect& clip = target.clip;
    if (!target.pixels || clip.empty()) return;
    if (showBelowZ) {
        for (int32_t yy = clip.top; yy < clip.bottom; ++yy)
            std::memset(target.row(yy) + clip.left, 0, size_t(clip.right - clip.left) * 2);
    }
    // World-screen point of the target's pixel (0, 0), and the clip in world-screen pixels.
    const int32_t originX = ViewOffset.x + x, originY = ViewOffset.y + y;
    const ScreenRect R{clip.left + originX, clip.top + originY, clip.right + originX, clip.bottom + originY};
    // Within a run of the world passes the items found for its first rectangle serve them all.
    if (const uint32_t pass = WorldPassSerial()) {
        const ScreenRect view{ViewOffset.x, ViewOffset.y, ViewOffset.x + BackBuffer.width, ViewOffset.y + BackBuffer.height};
        if (g_pass.serial != pass || g_pass.view.left != view.left || g_pass.view.top != view.top ||
            g_pass.view.right != view.right || g_pass.view.bottom != view.bottom)
            g_pass.build(pass, view);
        if (R.left >= view.left && R.top >= view.top && R.right <= view.right && R.bottom <= view.bottom) {
            for (int32_t index : g_pass.touching(R)) {
                CDrawItem* item = g_pass.items[size_t(index)];
                if (touches(R, item->screenRect)) drawItem(item, target, originX, originY);
            }
            return;
        }
    }
    const int32_t n = CellOrder::Count();
    for (int32_t i = 0; i < n; ++i) {
        for (CDrawItem* item = cellHead(i); item; item = item->nextDraw) {
            if (touches(R, item->screenRect)) drawItem(item, target, originX, originY);
        }
    }
}

bool IsMobileHidden(CDrawItem* mobile) {
    if (!mobile->inList) return true;
    if (mobile->z >= roofCutoff) return true;
    // The land before the mobile in the list it is in (a stepping or wide mobile is listed
    // in a cell beside its own).
    if (showBelowZ) {
        for (CDrawItem* e = mobile->prevDraw; e; e = e->prevDraw)
            if (e->IsLand() && e->z > showBelowZLimit) return true;
    }
    static const int32_t cells[5][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {2, 2}};
    for (const auto& c : cells) {
        bool covered = false;
        for (CDrawItem* e = DrawMapThingie::table[(mobile->y + c[1]) & 63][(mobile->x + c[0]) & 63]; e && !covered;
             e = e->nextDraw) {
            if (e->z < mobile->z + 20 || e->IsMobile() || e->IsLand() || e->IsBigMobComponent() || e->IsHidden())
                continue;
            covered = (e->GetTileFlags() & (TileFlag::ROOF | TileFlag::SURFACE)) != 0;
        }
        if (!covered) return false;
    }
    return true;
}

int32_t FloodRoof(int32_t lowest, int32_t x, int32_t y, int32_t referenceZ) {
    uint8_t& seen = g_visited[y & 63][x & 63];
    if (seen) return lowest;
    seen = 1;
    CDrawItem* found = nullptr;
    for (CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->nextDraw) {
        if (!e->IsObj() || e->IsMobile()) continue;
        if (!(ItemTileFlags(static_cast<CObj*>(e)->DisplayedGraphic()) & TileFlag::ROOF)) continue;
        if (std::abs(referenceZ - e->z) > 6) continue;
        found = e;
        break;
    }
    if (!found) return lowest;
    const int32_t z = found->z;
    int32_t m = std::min(z, lowest);
    m = FloodRoof(m, x - 1, y, z);
    m = FloodRoof(m, x + 1, y, z);
    m = FloodRoof(m, x, y - 1, z);
    m = FloodRoof(m, x, y + 1, z);
    return m;
}

void UpdateRoofCutoff() {
    const int32_t oldCutoff = roofCutoff, oldLevel = roofLevel;
    roofCutoff = roofLevel = 127;
    CDynamicObj* player = CObjectManager::GetPlayer();
    if (!player || !player->inList) return;
    const int32_t px = player->x, py = player->y, pz = player->z;
    for (CDrawItem* e = DrawMapThingie::table[py & 63][px & 63]; e; e = e->nextDraw) {
        if (e->IsLand() || e->IsMobile()) continue;
        if (e->z >= roofCutoff || e->z <= pz + 14) continue;
        const uint32_t f = e->GetTileFlags();
        if (f & (TileFlag::FOLIAGE | TileFlag::NO_OCCLUDE)) continue;
        if ((f & TileFlag::ROOF) && !(f & TileFlag::SURFACE)) continue;
        roofCutoff = e->z;
    }
    roofLevel = roofCutoff;
    for (CDrawItem* e = DrawMapThingie::table[(py + 1) & 63][(px + 1) & 63]; e; e = e->nextDraw) {
        if (e->IsLand() || e->IsMobile()) continue;
        if (e->z >= roofCutoff || e->z <= pz + 14) continue;
        const uint32_t f = e->GetTileFlags();
        if (!(f & TileFlag::ROOF) || (f & (TileFlag::SURFACE | TileFlag::NO_OCCLUDE))) continue;
        roofCutoff = e->z;
        std::memset(g_visited, 0, sizeof g_visited);
        roofLevel = FloodRoof(e->z, e->x, e->y, e->z);
    }
    recomputingFoliage = true;
    for (CObj* o = CObjectManager::seasonList.head; o; o = o->seasonNext) {
        if (!o->inList) continue;
        const uint32_t before = o->cachedHidden;
        const bool now = o->IsHidden();
        if (uint32_t(now) != before)
            DirtyRect({o->screenRect.left - ViewOffset.x, o->screenRect.top - ViewOffset.y,
                       o->screenRect.right - ViewOffset.x, o->screenRect.bottom - ViewOffset.y});
    }
    recomputingFoliage = false;
    roofCutoff = std::max(roofLevel, pz + 16);
    if (roofCutoff != oldCutoff || roofLevel != oldLevel) RedrawAll();
}

CDrawItem* PickObject(int32_t x, int32_t y, bool objectsOnly) {
    if (!CellOrder::Count()) CellOrder::Build();
    // With nothing listed at all (out of the world, as at the front end) nothing is under the
    // point. The heads are read in memory order, which costs far less than visiting every
    // cell in drawing order; the first listed item ends the look.
    if (noneListed()) return nullptr;
    const int32_t px = x + ViewOffset.x, py = y + ViewOffset.y;
    for (int32_t i = CellOrder::Count() - 1; i >= 0; --i) {
        for (CDrawItem* item = cellTail(i); item; item = item->prevDraw) {
            const ScreenRect& s = item->screenRect;
            if (!contains(s, px, py)) continue;
            if (item->IsHidden() || item->IsBigMobComponent() || item->IsMissile()) continue;
            const int32_t dx = px - s.left, dy = py - s.top;
            if (item->IsLand()) {
                if (objectsOnly || (showBelowZ && item->z > showBelowZLimit)) continue;
                if (LandDiamondHit(dx, dy)) return item;
                continue;
            }
            if (!item->IsObj()) continue;
            CObj* o = static_cast<CObj*>(item);
            if (UseCircleTrans && InTransparencyCircle(o)) continue;
            if (o->IsCorpse() || o->IsMobile()) {
                if (AnimHitTest(o, px, py)) return item;
                continue;
            }
            if (o->graphic == 1 || (o->graphic >= 8600 && o->graphic <= 8610)) continue;
            ArtImage img = (CensorFlesh && o->IsCensoredFlesh()) ? GetArtImage(24871) : o->GetArt();
            if (img) {
                if (GetArtPixel(img, dx, dy) != 0) return item;
                if (o->IsDrawnAsStack() && GetArtPixel(img, dx - 5, dy - 5) != 0) return item;
            } else if (LandDiamondHit(dx, dy)) {
                return item;
            }
        }
    }
    return nullptr;
}

CDrawItem* PickLandTile(int32_t x, int32_t y) {
    if (!CellOrder::Count()) CellOrder::Build();
    const int32_t px = x + ViewOffset.x, py = y + ViewOffset.y;
    CDrawItem* best = nullptr;
    int32_t bestD = 9999;
    for (int32_t i = CellOrder::Count() - 1; i >= 0; --i) {
        for (CDrawItem* item = cellHead(i); item; item = item->nextDraw) {
            if (!item->IsLand() || !contains(item->screenRect, px, py)) continue;
            const ScreenRect& s = item->screenRect;
            const int32_t d = std::abs(px - (s.left + s.right) / 2) + std::abs(py - (s.top + s.bottom) / 2);
            if (d < bestD) {
                bestD = d;
                best = item;
            }
        }
    }
    return best;
}

} // namespace DrawManager

bool CObj::IsHidden() {
    if (inList == 0) return true;
    CDynamicObj* player = CObjectManager::GetPlayer();
    if (!player) return true;
    using namespace DrawManager;
    if (showBelowZ) {
        if (z >= showBelowZLimit) return true;
        // The land before the object in the list it is in: a wide corpse is listed in a cell
        // beside its own, as a stepping mobile is.
        for (CDrawItem* e = prevDraw; e; e = e->prevDraw)
            if (e->IsLand() && e->z >= showBelowZLimit) return true;
    }
    const uint32_t flags = GetTileFlags();
    if ((flags & TileFlag::ROOF) && roofCutoff != 127) return true;
    if (z >= roofCutoff) return true;
    if (flags & TileFlag::NO_DRAW) return true;
    if (flags & TileFlag::FOLIAGE) {
        if (!recomputingFoliage) return cachedHidden != 0;
        cachedHidden = foliageHidden(this, player) ? 1 : 0;
        return cachedHidden != 0;
    }
    return false;
}
