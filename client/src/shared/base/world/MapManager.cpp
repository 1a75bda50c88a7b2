#include "world/MapManager.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/ByteReader.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "world/WorldHooks.h"
#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "world/DrawPass.h"
#include "world/CDHDCache.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/LandTile.h"
#include "world/MapGeometry.h"
#include "world/TileData.h"
#include "world/obj_mem.h"
#include "world/objects.h"

using namespace MapGeometry;

namespace MapManager {
namespace {

constexpr int32_t NO_CORNER = -9999;
constexpr int32_t WINDOW_BLOCKS = 6;
constexpr int32_t LOADED_SLOTS = WINDOW_BLOCKS * WINDOW_BLOCKS;
constexpr int32_t RADIUS = 18;
constexpr int32_t DIGEST_TABLE_BYTES = BLOCK_COUNT / 2;

// Of the world: each placement's SetCenter sets the centre; Reset forgets the loaded window.
int32_t g_centerX = 0, g_centerY = 0, g_centerZ = 0;
int32_t g_cornerX = NO_CORNER, g_cornerY = NO_CORNER;
bool g_windowEast = false; // the part of the map the loaded window's blocks come from
int32_t g_loaded[LOADED_SLOTS];
int32_t g_area = -1;
int8_t g_corners[4];

// Kept for the program: the check, once the server has switched it on, stays on, and each
// block is digested once a run, whichever shard asked.
bool g_digestRequested = false;
std::vector<uint8_t> g_expectedDigests;
std::vector<bool> g_digested;

void forgetWindow() {
    g_cornerX = g_cornerY = NO_CORNER;
    std::fill(std::begin(g_loaded), std::end(g_loaded), -1);
}

// The block record of an in-map cell, or null when the data has none.
const uint8_t* blockOf(MapCell cell, int32_t& block) {
    block = BlockNumber(cell);
    return CDHDCache::GetRecord(0, block);
}

void checkDigest(int32_t block, const uint8_t* data) {
    if (!IsBlockDigestCheckOn() || g_digested[size_t(block)]) return;
    g_digested[size_t(block)] = true;
    const uint8_t packed = g_expectedDigests[size_t(block) >> 1];
    const uint8_t expected = (block & 1) ? (packed & 0x0f) : (packed >> 4);
    if (BlockDigestNibble(data) == expected) return;
    KVReport::warning("MapManager::GetLandZ: map block %d does not match its digest\n", block);
    worldHooks.sendBlockReport(block, data);
}

int8_t readZ(MapCell cell, bool digest) {
    int32_t block;
    const uint8_t* rec = blockOf(cell, block);
    if (!rec) return 0; // no record: empty land
    if (digest) checkDigest(block, rec);
    return static_cast<int8_t>(rec[CellOffset(cell) + 2]);
}

bool hasLandAt(FrameCell cell) {
    for (CDrawItem* e = DrawMapThingie::table[cell.y & 63][cell.x & 63]; e; e = e->nextDraw)
        if (e->IsLand() && e->x == cell.x && e->y == cell.y) return true;
    return false;
}

// Makes and lists a tile of graphic g at (x, y) from its corners; `stretch` says whether
// the texture and the neighbourhood call for a stretched tile.
void makeTile(int32_t g, FrameCell at, const int8_t c[4], bool stretch) {
    if (!stretch) {
        NewLandTile(g & 0x7fff, at.x, at.y, c[0])->AddToDrawList();
        return;
    }
    const int32_t z = FloorDiv(c[0] + c[1] + c[2] + c[3], 4);
    NewStretchedLandTile(g & 0x7fff, at.x, at.y, z, c)->AddToDrawList();
}

bool hasTexture(int32_t g) {
    const LandTileData* land = TileData::Land(g & 0x7fff);
    return land && land->texture != 0;
}

void updateShowBelowZ() {
    int32_t landZ = 0;
    for (CDrawItem* e = DrawMapThingie::table[g_centerY & 63][g_centerX & 63]; e; e = e->nextDraw)
        if (e->IsLand()) {
            landZ = e->z;
            break;
        }
    const int32_t limit = g_centerZ + 16;
    if (limit < landZ) {
        if (!DrawManager::showBelowZ) {
            // The game view is cleared first: RedrawAll clears it only when no redraw is
            // pending and no death fade runs.
            ClearViewRect({0, 0, GraphicManager::getGameplayWindowPixelWidth(), GraphicManager::getGameplayWindowPixelHeight()});
            DrawManager::showBelowZ = true;
            DrawManager::showBelowZLimit = limit;
            RedrawAll();
        } else if (DrawManager::showBelowZLimit != limit) {
            DrawManager::showBelowZLimit = limit;
            RedrawAll();
        }
    } else if (DrawManager::showBelowZ) {
        DrawManager::showBelowZ = false;
        RedrawAll();
    }
}

} // namespace

void startup() {
    KVReport::message("MapManager::startup: begin.\n");
    g_centerX = g_centerY = g_centerZ = 0;
    forgetWindow();
    g_area = -1;
    g_digestRequested = false;
    g_expectedDigests.clear();
    g_digested.assign(size_t(BLOCK_COUNT), false);
    LoadExpectedDigestTable();
}

void LoadExpectedDigestTable() {
    // Looked for first: a file that is gone since an earlier start is no table either.
    FILE* f = FileManager::findFile(DIGEST_FILE) ? FileManager::open(DIGEST_FILE, "rb") : nullptr;
    if (!f) {
        KVReport::verbose("MapManager: no %s; the map-block check cannot run\n", DIGEST_FILE);
        return;
    }
    std::vector<uint8_t> table(static_cast<size_t>(DIGEST_TABLE_BYTES));
    const size_t got = std::fread(table.data(), 1, table.size(), f);
    FileManager::close(f);
    SetExpectedDigestTable(table.data(), int32_t(got));
}

void shutdown() {}

void Reset() {
    forgetWindow();
    g_area = -1;
    DrawManager::ClearAllCells();
}

void ForgetLoadedArea() { forgetWindow(); }

int32_t GetCenterX() { return g_centerX; }
int32_t GetCenterY() { return g_centerY; }
int32_t GetCenterZ() { return g_centerZ; }
int32_t GetMapArea() { return g_area; }

namespace {
int32_t g_areaBounds[4] = {0, 0, 0, 0};
} // namespace

void SetAreaBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
    g_areaBounds[0] = x;
    g_areaBounds[1] = y;
    g_areaBounds[2] = width;
    g_areaBounds[3] = height;
}

void GetAreaBounds(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    x = g_areaBounds[0];
    y = g_areaBounds[1];
    width = g_areaBounds[2];
    height = g_areaBounds[3];
}

int32_t LoadedBlockCount() {
    return int32_t(std::count_if(std::begin(g_loaded), std::end(g_loaded), [](int32_t b) { return b >= 0; }));
}

namespace {

// The shift that brings the old frame beside a new centre across the seam: a move of more
// than half the part's size is the shorter way round.
int32_t seamShift(int32_t d, int32_t size) {
    if (d > size / 2) return size;
    if (d < -size / 2) return -size;
    return 0;
}

} // namespace

void SetMapArea(int32_t area) {
    RedrawAll();
    g_area = area;
}

bool SetCenter(MapCell cell, int32_t z, int32_t area) {
    // Draw items keep their cells in 16 bits and the frame is loaded around the centre: a
    // centre off the map would never find its land again and shift the world at every step.
    if (!InMap(cell)) {
        KVReport::error("MapManager::SetCenter: (%d, %d) is not on the map; the centre stays\n", int(cell.x),
                        int(cell.y));
        return false;
    }
    RedrawAll();
    const int32_t x = cell.x, y = cell.y;
    // A jump over the seam of the wrapping part (a teleport a few cells across it) keeps
    // what stands near: the loaded frame is shifted to the new centre's side, as a step
    // over the seam shifts it. Nothing is loaded after a reset or a season change.
    if (g_cornerX != NO_CORNER && g_centerX < WRAP_WIDTH && x < WRAP_WIDTH) {
        const int32_t sx = seamShift(x - g_centerX, WRAP_WIDTH), sy = seamShift(y - g_centerY, MAP_HEIGHT);
        if (sx || sy) ShiftObjects(sx, sy);
    }
    // A jump between the map's two parts: the frame's cells near the line between them
    // are the other part's (beyond 5119 the wrapping part shows its first columns, the
    // eastern part shows the empty land west of 5120), so the land and the objects placed
    // in the old frame go, as after a far jump; the statics go as the window is loaded.
    if (g_cornerX != NO_CORNER && (g_centerX >= WRAP_WIDTH) != (x >= WRAP_WIDTH)) DrawManager::ClearAllCells();
    g_centerX = x;
    g_centerY = y;
    g_centerZ = z;
    g_area = area;
    if (CObjectManager::PlayerInWorld()) {
        LoadArea();
        worldHooks.deleteAllEffects();
    }
    return true;
}

bool InCentrePart(FrameCell cell) {
    if (g_centerX < WRAP_WIDTH) return true;
    return cell.x >= WRAP_WIDTH && cell.x < MAP_WIDTH && cell.y >= 0 && cell.y < MAP_HEIGHT;
}

FrameCell ToFrame(MapCell cell) {
    int32_t x = cell.x, y = cell.y;
    if (g_centerX < WRAP_WIDTH && x >= 0 && x < WRAP_WIDTH) {
        x += seamShift(g_centerX - x, WRAP_WIDTH);
        if (y >= 0 && y < MAP_HEIGHT) y += seamShift(g_centerY - y, MAP_HEIGHT);
    }
    return FrameCell(x, y);
}

MapCell ToMapCell(FrameCell cell) {
    int32_t x = cell.x, y = cell.y;
    if (g_centerX >= WRAP_WIDTH) return MapCell(x, y);
    // The frame's cells lie within half the part of its centre: a cell of the eastern part
    // (a last target kept from there) is none of them and stays.
    if (x < 0 || (x >= WRAP_WIDTH && x - g_centerX < WRAP_WIDTH / 2)) x = WrapOnce(x, WRAP_WIDTH);
    y = WrapOnce(y, MAP_HEIGHT);
    return MapCell(x, y);
}

void MoveCenter(int32_t dx, int32_t dy, int32_t z) {
    if (g_centerX >= WRAP_WIDTH) {
        if (!InCentrePart(FrameCell(g_centerX + dx, g_centerY + dy))) {
            KVReport::error("MapManager::MoveCenter: a step from (%d, %d) by (%d, %d) leaves the map's eastern part; "
                            "refused\n",
                            int(g_centerX), int(g_centerY), int(dx), int(dy));
            return;
        }
        g_centerX += dx;
        g_centerY += dy;
    } else {
        g_centerX += dx;
        g_centerY += dy;
        if (g_centerX > WRAP_WIDTH - 1) {
            g_centerX -= WRAP_WIDTH;
            ShiftObjects(-WRAP_WIDTH, 0);
        } else if (g_centerX < 0) {
            g_centerX += WRAP_WIDTH;
            ShiftObjects(WRAP_WIDTH, 0);
        }
        if (g_centerY > MAP_HEIGHT - 1) {
            g_centerY -= MAP_HEIGHT;
            ShiftObjects(0, -MAP_HEIGHT);
        } else if (g_centerY < 0) {
            g_centerY += MAP_HEIGHT;
            ShiftObjects(0, MAP_HEIGHT);
        }
    }
    g_centerZ = z;
    if (CObjectManager::PlayerInWorld()) LoadArea();
}

void ShiftObjects(int32_t dx, int32_t dy) {
    RedrawAll();
    // The statics window moves with the frame; its blocks stay loaded.
    if (g_cornerX != NO_CORNER) {
        g_cornerX += dx / BLOCK_CELLS;
        g_cornerY += dy / BLOCK_CELLS;
    }
    std::vector<CDrawItem*> items, relisted;
    for (auto& row : DrawMapThingie::table)
        for (CDrawItem* head : row)
            for (CDrawItem* e = head; e; e = e->nextDraw) {
                items.push_back(e);
                // The bands of a tall mobile or a corpse are its own: it frees them as it is
                // taken out and makes new ones as it is listed again, so they are not relisted.
                if (!e->IsBigMobComponent()) relisted.push_back(e);
            }
    for (CDrawItem* e : items) {
        e->x = int16_t(e->x + dx);
        e->y = int16_t(e->y + dy);
    }
    // Objects on no draw list stand in the same frame: hidden objects of the world list, multi
    // components out of the world (a far part of a house), objects registered out of the world
    // on their own (a far party member). Each is shifted once, whichever lists hold it; what
    // has a holder keeps its place in the holder.
    std::vector<CObj*> unlisted;
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext)
        if (!o->inList) unlisted.push_back(o);
    for (CObj* o = CObjectManager::multiCompList.head; o; o = o->multiCompNext)
        if (!o->inList) unlisted.push_back(o);
    for (CDynamicObj* o = CObjectManager::registry.head; o; o = o->registryNext)
        if (!o->inList && !o->parent && o->notInWorld) unlisted.push_back(o);
    std::sort(unlisted.begin(), unlisted.end());
    unlisted.erase(std::unique(unlisted.begin(), unlisted.end()), unlisted.end());
    for (CObj* o : unlisted) {
        o->x = int16_t(o->x + dx);
        o->y = int16_t(o->y + dy);
    }
    // A mobile's moves still to be played and the cell its step comes from.
    for (CMobile* m = CObjectManager::mobileList.head; m; m = m->mobileNext) {
        for (int32_t i = 0; i < m->queuedCount && i < CMobile::MAX_QUEUED_MOVES; ++i) {
            m->queue[i].x = int16_t(m->queue[i].x + dx);
            m->queue[i].y = int16_t(m->queue[i].y + dy);
        }
        if (!m->parent) {
            m->previousX = int16_t(m->previousX + dx);
            m->previousY = int16_t(m->previousY + dy);
        }
    }
    // An item picked up from the ground goes back to its cell when the server refuses it.
    CObjectManager::PickupMemory& held = CObjectManager::pickup;
    if (held.serial && !held.containerSerial && !held.wearerSerial) {
        held.x += dx;
        held.y += dy;
    }
    worldHooks.shiftEffects(dx, dy);
    // The view's corner is a world-screen point of the same frame: moved with the cells, the
    // view shows what it showed, and the next step scrolls it by that step only. (Moved
    // first: an effect's bounds are its place in the view.)
    ViewOffset.x += 22 * (dx - dy);
    ViewOffset.y += 22 * (dx + dy);
    for (CDrawItem* e : relisted) {
        e->RemoveFromDrawList();
        e->AddToDrawList();
    }
}

void LoadArea() {
    DrawManager::ScrollCells(g_centerX, g_centerY);
    LoadStatics();
    const bool east = g_centerX >= WRAP_WIDTH;
    for (int32_t y = g_centerY - RADIUS; y <= g_centerY + RADIUS; ++y)
        for (int32_t x = g_centerX - RADIUS; x <= g_centerX + RADIUS; ++x) {
            const FrameCell cell(x, y);
            if (hasLandAt(cell)) continue;
            if (east) MakeEastLandTile(cell);
            else MakeLandTile(cell);
        }
    worldHooks.renderRadar();
    updateShowBelowZ();
}

namespace {

// The map block whose statics stand at window block (bx, by) of the centre's frame, -1 for
// none. Around a centre in the wrapping part the blocks wrap as the land does, so the block
// east of column 639 is column 0; the eastern part does not wrap, and a block outside it
// has no statics there, as its land is the empty graphic.
int32_t frameBlock(int32_t bx, int32_t by, bool east) {
    constexpr int32_t WRAP_BLOCKS_X = WRAP_WIDTH / BLOCK_CELLS;
    if (east) {
        if (bx < WRAP_BLOCKS_X || bx >= BLOCKS_X || by < 0 || by >= BLOCKS_Y) return -1;
    } else {
        bx = WrapOnce(bx, WRAP_BLOCKS_X);
        by = WrapOnce(by, BLOCKS_Y);
        if (bx < 0 || bx >= WRAP_BLOCKS_X || by < 0 || by >= BLOCKS_Y) return -1;
    }
    return bx * BLOCKS_Y + by;
}

} // namespace

void LoadStatics() {
    const int32_t cx = FloorDiv(g_centerX - RADIUS, 8), cy = FloorDiv(g_centerY - RADIUS, 8);
    const bool east = g_centerX >= WRAP_WIDTH;
    if (cx == g_cornerX && cy == g_cornerY && east == g_windowEast) return;
    // The map blocks of the window; the loaded list holds map blocks, so what is loaded
    // stays loaded whichever frame shows it (the window has fewer blocks than either
    // part's width, so no block shows twice).
    int32_t window[LOADED_SLOTS];
    for (int32_t j = 0; j < WINDOW_BLOCKS; ++j)
        for (int32_t i = 0; i < WINDOW_BLOCKS; ++i) window[j * WINDOW_BLOCKS + i] = frameBlock(cx + i, cy + j, east);
    // After a jump over the line between the parts the frame's cells near it are the other
    // part's: nothing loaded stays.
    const bool samePart = east == g_windowEast;
    auto inWindow = [&](int32_t bx, int32_t by) {
        return samePart && bx >= cx && bx < cx + WINDOW_BLOCKS && by >= cy && by < cy + WINDOW_BLOCKS;
    };
    for (CObj* o = CObjectManager::worldList.head; o;) {
        CObj* next = o->worldNext;
        if (!o->IsDynamic() && !o->IsMultiComponent() && !inWindow(FloorDiv(o->x, 8), FloorDiv(o->y, 8))) o->Release();
        o = next;
    }
    for (int32_t& b : g_loaded)
        if (b >= 0 && (!samePart || std::find(std::begin(window), std::end(window), b) == std::end(window))) b = -1;

    std::vector<uint8_t> records;
    for (int32_t by = cy; by < cy + WINDOW_BLOCKS; ++by)
        for (int32_t bx = cx; bx < cx + WINDOW_BLOCKS; ++bx) {
            const int32_t block = window[(by - cy) * WINDOW_BLOCKS + (bx - cx)];
            if (block < 0) continue;
            if (std::find(std::begin(g_loaded), std::end(g_loaded), block) != std::end(g_loaded)) continue;
            int32_t length = 0, extra = 0;
            const uint8_t* item = CDHDCache::GetCacheItem(1, 2, block, &length, &extra);
            // Copied first: making the objects reads art, which may evict the cached item.
            records.assign(item && length > 0 ? item : nullptr, item && length > 0 ? item + length : nullptr);
            ByteReader r(records.data(), records.size());
            while (r.remaining() >= size_t(STATIC_RECORD_BYTES)) {
                int32_t g = r.u16le();
                const int8_t sx = r.s8(), sy = r.s8(), sz = r.s8();
                const uint16_t hue = r.u16le();
                if (g >= 0x4000) g = 1;
                CObj* o = NewStaticObj(g);
                if (o->GetTileFlags() & TileFlag::LIGHT_SOURCE) {
                    if (const ItemTileData* e = TileData::Item(o->DisplayedGraphic())) o->direction = e->layer;
                }
                o->hue = hue;
                // Placed in the frame, beside the land of its window block.
                o->PlaceAt(bx * 8 + sx, by * 8 + sy, sz);
            }
            for (int32_t& b : g_loaded)
                if (b < 0) {
                    b = block;
                    break;
                }
        }
    g_cornerX = cx;
    g_cornerY = cy;
    g_windowEast = east;
}

int8_t GetLandZ(MapCell cell) {
    if (!InMap(cell)) return 0;
    return readZ(cell, true);
}

MapCell Beside(MapCell cell, int32_t dx, int32_t dy) {
    auto wrap = [](int32_t v, int32_t size) { return ((v % size) + size) % size; };
    if (InWrappingPart(cell)) return MapCell(wrap(cell.x + dx, WRAP_WIDTH), wrap(cell.y + dy, MAP_HEIGHT));
    const MapCell to(cell.x + dx, cell.y + dy);
    // West of the eastern part lies the wrapping part's last column, which it does not meet.
    if (InMap(cell) && to.x < WRAP_WIDTH) return MapCell(-1, -1);
    return to;
}

const int8_t* GetCornerZ(MapCell cell) {
    if (!InMap(cell)) {
        std::memset(g_corners, 0, sizeof g_corners);
        return g_corners;
    }
    const int8_t a = GetLandZ(cell), b = GetLandZ(Beside(cell, 1, 0)), c = GetLandZ(Beside(cell, 1, 1)),
                 d = GetLandZ(Beside(cell, 0, 1));
    g_corners[0] = a;
    g_corners[1] = b;
    g_corners[2] = c;
    g_corners[3] = d;
    return g_corners;
}

int32_t GetLandGraphic(MapCell cell) {
    if (!InMap(cell)) return 32769;
    int32_t block;
    const uint8_t* rec = blockOf(cell, block);
    if (!rec) return 0; // no record: empty land
    return SeasonMapLandId(bytes::get16le(rec + CellOffset(cell)));
}

namespace {

// Whether the land of the 4 x 4 cells from (-1, -1) to (2, 2) around a cell, in the cell's
// part, differs in height from z; a cell off the map among them leaves the tile flat.
bool neighbourhoodDiffers(MapCell cell, int32_t z) {
    for (int32_t j = -1; j <= 2; ++j)
        for (int32_t i = -1; i <= 2; ++i) {
            const MapCell n = Beside(cell, i, j);
            if (!InMap(n)) return false;
            if (GetLandZ(n) != z) return true;
        }
    return false;
}

} // namespace

void MakeLandTile(FrameCell at) {
    const MapCell cell = ToMapCell(at);
    const int32_t g = GetLandGraphic(cell);
    int8_t c[4];
    std::memcpy(c, GetCornerZ(cell), 4);
    bool stretch = false;
    if (hasTexture(g)) stretch = c[0] != c[1] || c[1] != c[2] || c[2] != c[3] || neighbourhoodDiffers(cell, c[0]);
    makeTile(g, at, c, stretch);
}

void MakeEastLandTile(FrameCell at) {
    // A frame cell outside the eastern part is no cell of that part: the empty land, flat.
    const MapCell own = ToMapCell(at);
    const bool inEast = own.x >= WRAP_WIDTH && InMap(own);
    const MapCell cell = inEast ? own : MapCell(-1, -1);
    const int32_t g = inEast ? GetLandGraphic(cell) : 580;
    int8_t c[4];
    std::memcpy(c, GetCornerZ(cell), 4);
    bool stretch = false;
    if (hasTexture(g)) stretch = c[0] != c[1] || c[1] != c[2] || c[2] != c[3] || neighbourhoodDiffers(cell, c[0]);
    makeTile(g, at, c, stretch);
}

bool LineOfSight(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, uint32_t mask) {
    if (x1 == x2 && y1 == y2 && z1 == z2) return true;
    const int32_t dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    const int32_t n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0) return true;
    const int64_t sx = int64_t(dx) * 65536 / n, sy = int64_t(dy) * 65536 / n, sz = int64_t(dz) * 65536 / n;
    int64_t px = int64_t(x1) * 65536, py = int64_t(y1) * 65536, pz = int64_t(z1) * 65536;
    for (int32_t i = 1; i < n; ++i) {
        px += sx;
        py += sy;
        pz += sz;
        CObj* o = CObjectManager::GetObjectAt(int32_t(px >> 16), int32_t(py >> 16), int32_t(pz >> 16));
        if (o && (o->GetTileFlags() & mask)) return false;
    }
    return true;
}

void EnableBlockDigestCheck() { g_digestRequested = true; }

bool IsBlockDigestCheckOn() {
    return g_digestRequested && int32_t(g_expectedDigests.size()) >= DIGEST_TABLE_BYTES &&
           int32_t(g_digested.size()) == BLOCK_COUNT;
}

void SetExpectedDigestTable(const uint8_t* table, int32_t size) {
    if (!table || size < DIGEST_TABLE_BYTES) {
        KVReport::error("MapManager::SetExpectedDigestTable: the table needs %d bytes, got %d\n", DIGEST_TABLE_BYTES,
                        table ? size : 0);
        return;
    }
    g_expectedDigests.assign(table, table + DIGEST_TABLE_BYTES);
    if (int32_t(g_digested.size()) != BLOCK_COUNT) g_digested.assign(size_t(BLOCK_COUNT), false);
}

uint8_t BlockDigestNibble(const uint8_t* block) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(block, BLOCK_BYTES, md, &len, EVP_md5(), nullptr) || len == 0) return 0;
    return md[0] & 0x0f;
}


} // namespace MapManager

int32_t MapDistance(const MapPoint& a, const MapPoint& b) { return Distance(a.x, a.y, b.x, b.y); }
int32_t MapDistanceTo(const MapPoint& a, int32_t x, int32_t y) { return Distance(a.x, a.y, x, y); }
