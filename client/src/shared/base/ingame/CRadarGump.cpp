#include "ingame/CRadarGump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/ByteReader.h"
#include "core/CMMF.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/OpenGump.h"
#include "ingame/PlayerWindows.h"
#include "ui/WindowSteps.h"
#include "net/ObjectMessageHooks.h"
#include "platform/Clock.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "render/hue.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/Desktop.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CDHDCache.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapGeometry.h"
#include "world/MapManager.h"
#include "world/WorldHooks.h"
#include "world/objects.h"
#include "world/thelightthingie.h"

using namespace MapGeometry;

namespace {

constexpr const char* RADAR_COLORS_FILE = "radarcol.mul";

int32_t clampLevel(int32_t level) { return std::clamp(level, 0, 31); }

// x modulo m, never negative.
int32_t positiveMod(int32_t x, int32_t m) {
    const int32_t r = x % m;
    return r < 0 ? r + m : r;
}

} // namespace

int32_t RadarLightLevel(int32_t global, int32_t personal, int32_t body) {
    if (body == 402 || body == 403) return 0;
    // The personal level is an accumulated value and the global one a server byte: either
    // may leave the shade tables' 32 levels.
    return clampLevel(global - personal);
}

uint16_t RadarPixelColor(uint16_t c, int32_t level, bool use565) {
    if (c == 0x7fff) {
        constexpr uint32_t v = 243;
        return use565 ? uint16_t(((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3))
                      : uint16_t(((v >> 3) << 10) | ((v >> 3) << 5) | (v >> 3));
    }
    const int32_t l = clampLevel(level);
    const uint32_t r = RadarShadeRed[(c >> 10) & 31][l];
    const uint32_t g = RadarShadeGreen[(c >> 5) & 31][l];
    const uint32_t b = RadarShadeBlue[c & 31][l];
    const uint32_t out = use565 ? ((r << 1) | (g << 1) | b) : (r | g | b);
    return uint16_t(out | 1);
}

uint16_t RadarHuedColor(uint16_t c, uint16_t hue) {
    return HueManager::GetHueByNumber(hue).colors[(c >> 10) & 31];
}

CRadarGump* CRadarGump::Make(int32_t gx, int32_t gy, int32_t frameArt) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(frameArt, &w, &h);
    // Half the art's size is the map's size: an art of less than 2 x 2 leaves no map.
    if (w < 2 || h < 2) {
        KVReport::error("CRadarGump::CRadarGump: frame art %d has no picture (%d x %d); no radar.\n", int(frameArt),
                        int(w), int(h));
        return nullptr;
    }
    return new CRadarGump(gx, gy, frameArt, w, h);
}

CRadarGump::CRadarGump(int32_t gx, int32_t gy, int32_t frameArt, int32_t w, int32_t h)
    : CGump(gx, gy, nullptr, nullptr, 2, w, h), art(frameArt) {
    label = "radar gump";
    gumpArt = frameArt;
    keyColor = GraphicManager::getUse565() ? 0x0841 : 0x0421;
    CGumpManager::radarGump = this;
    stride = width;
    mapWidth = uint16_t(width / 2);
    mapHeight = uint16_t(height / 2);
    minimizedWidth = MIN_W;
    minimizedHeight = MIN_H;
    frames[0] = std::make_unique<FrameBitmap>(mapWidth, mapHeight);
    frames[1] = std::make_unique<FrameBitmap>(MIN_W, MIN_H);
    std::fill(frames[1]->pixels.begin(), frames[1]->pixels.end(), MINIMIZED_COLOR);
    rotatedFrame = std::make_unique<FrameBitmap>(width, height);
    DrawGumpArt(CopySpanTransparent, art, 0, 0, rotatedFrame->surface());
    zBuffer.assign(size_t(mapWidth) * mapHeight, 0);
    loadColors();
    Render();
}

CRadarGump::~CRadarGump() {
    // A radar opened over this one has taken the pointer: only our own is forgotten.
    if (CGumpManager::radarGump == this) CGumpManager::radarGump = nullptr;
}

void CRadarGump::loadColors() {
    // Missing or short, the colours not read stay 0 (black).
    radarColors.assign(COLOR_COUNT, 0);
    const char* path = FileManager::findFile(RADAR_COLORS_FILE);
    if (!path) {
        KVReport::error("CRadarGump::CRadarGump: cannot open file ''.\n");
        return;
    }
    CMMF file(path);
    const uint8_t* data = file.Open();
    const size_t got = data ? std::min(size_t(std::max(file.size(), 0)), size_t(COLOR_COUNT) * 2) : 0;
    if (got < size_t(COLOR_COUNT) * 2)
        KVReport::warning("CRadarGump::CRadarGump: %s holds %zu of %zu bytes; the rest of the colours are 0.\n",
                          RADAR_COLORS_FILE, got, size_t(COLOR_COUNT) * 2);
    const uint8_t* bytesIn = data;
    for (size_t i = 0; i + 1 < got; i += 2) radarColors[i / 2] = bytes::get16le(bytesIn + i);
}

// Colour `entry` (hue 0: unhued) lit for `level` at (cx, cy) of a w x h picture with its
// z-buffer (rows `pitch` pixels and `w` heights apart), where it is at least as high.
void CRadarGump::plotInto(uint16_t* pixels, int32_t pitch, uint8_t* zs, int32_t w, int32_t h, int32_t cx, int32_t cy,
                          int32_t z, int32_t entry, uint16_t hue, int32_t level) const {
    // Graphics from 0xC000 on have no colour entry.
    if (cx < 0 || cy < 0 || cx >= w || cy >= h || entry < 0 || entry >= COLOR_COUNT) return;
    const size_t at = size_t(cy) * size_t(w) + size_t(cx);
    const int32_t zz = z + 128;
    if (zz < zs[at]) return;
    zs[at] = uint8_t(std::clamp(zz, 0, 255));
    uint16_t c = radarColors[size_t(entry)];
    if (hue != 0 && hue <= 1024) c = RadarHuedColor(c, hue);
    pixels[size_t(cy) * size_t(pitch) + size_t(cx)] = RadarPixelColor(c, level, GraphicManager::getUse565());
}

void CRadarGump::plot(int32_t cx, int32_t cy, int32_t z, int32_t entry, uint16_t hue, int32_t level) {
    FrameBitmap& map = *frames[0];
    plotInto(map.pixels.data(), map.pitch, zBuffer.data(), mapWidth, mapHeight, cx, cy, z, entry, hue, level);
}

// The land and the statics of the w x h cells from (x0, y0) into a picture and its z-buffer
// (rows `pitch` pixels and `w` heights apart), with the statics of the blocks from
// (x0 / 8, y0 / 8) to (x0 / 8 + bw, y0 / 8 + bh).
void CRadarGump::renderGround(uint16_t* pixels, int32_t pitch, uint8_t* zs, int32_t x0, int32_t y0, int32_t w, int32_t h,
                              int32_t bw, int32_t bh, int32_t level, bool east, bool use565) const {
    // Land, a row at a time.
    for (int32_t yy = 0; yy < h; ++yy) {
        int32_t recordBlock = -1;
        const uint8_t* rec = nullptr;
        uint16_t* row = pixels + size_t(yy) * size_t(pitch);
        uint8_t* zrow = zs + size_t(yy) * size_t(w);
        for (int32_t xx = 0; xx < w; ++xx) {
            int32_t cx = x0 + xx, cy = y0 + yy;
            if (east) {
                if (cx < WRAP_WIDTH || cx >= MAP_WIDTH || cy < 0 || cy >= MAP_HEIGHT) {
                    row[xx] = keyColor;
                    zrow[xx] = 128;
                    continue;
                }
            } else {
                cx = positiveMod(cx, WRAP_WIDTH);
                cy = positiveMod(cy, MAP_HEIGHT);
            }
            uint16_t tile = 0;
            int8_t z = 0;
            // The area's cell as the map's own (wrapped above in the wrapping part).
            const MapCell cell(cx, cy);
            // Cells of one block in a row read one record.
            const int32_t block = BlockNumber(cell);
            if (block != recordBlock) {
                recordBlock = block;
                rec = CDHDCache::GetRecord(0, block);
            }
            if (rec) {
                tile = bytes::get16le(rec + CellOffset(cell));
                z = int8_t(rec[CellOffset(cell) + 2]);
            }
            row[xx] = (tile >= 0x4000 || tile == 2) ? keyColor : RadarPixelColor(radarColors[tile], level, use565);
            zrow[xx] = uint8_t(z + 128);
        }
    }

    // Statics of the blocks under the area, without wrapping, on the player's side of 5120.
    const int32_t bx0 = std::max(FloorDiv(x0, 8), 0), by0 = std::max(FloorDiv(y0, 8), 0);
    const int32_t bx1 = std::min(FloorDiv(x0, 8) + bw, BLOCKS_X - 1);
    const int32_t by1 = std::min(FloorDiv(y0, 8) + bh, BLOCKS_Y - 1);
    std::vector<uint8_t> records;
    for (int32_t bx = bx0; bx <= bx1; ++bx) {
        if ((bx * 8 >= WRAP_WIDTH) != east) continue;
        for (int32_t by = by0; by <= by1; ++by) {
            int32_t length = 0, extra = 0;
            const uint8_t* item = CDHDCache::GetCacheItem(1, 2, bx * BLOCKS_Y + by, &length, &extra);
            if (!item || length <= 0) continue;
            // Copied: the next cache read may evict the item.
            records.assign(item, item + length);
            ByteReader r(records.data(), records.size());
            while (r.remaining() >= size_t(STATIC_RECORD_BYTES)) {
                const int32_t graphic = r.u16le();
                const int32_t sx = r.u8(), sy = r.u8();
                const int8_t sz = r.s8();
                uint16_t hue = r.u16le();
                if (hue > 1024) hue = 0;
                plotInto(pixels, pitch, zs, w, h, bx * 8 + sx - x0, by * 8 + sy - y0, sz, graphic + 0x4000, hue, level);
            }
        }
    }
}

void CRadarGump::Render() {
    if (!frames[0] || !rotatedFrame) return;
    FrameBitmap& map = *frames[0];
    const bool use565 = GraphicManager::getUse565();
    CPlayerMobile* player = CObjectManager::GetPlayer();
    const int32_t px = player ? player->x : MapManager::GetCenterX();
    const int32_t py = player ? player->y : MapManager::GetCenterY();
    const int32_t body = player ? player->graphic : 0;
    const int32_t level = RadarLightLevel(thelightthingie::GetGlobalLightLevel(),
                                          thelightthingie::GetPersonalLightLevel(), body);
    const bool east = px >= WRAP_WIDTH;
    const int32_t x0 = px - mapWidth / 2, y0 = py - mapHeight / 2;

    std::fill(zBuffer.begin(), zBuffer.end(), uint8_t(0));
    std::fill(map.pixels.begin(), map.pixels.end(), uint16_t(0));
    // A cell's land and statics do not depend on where the area lies when the area is whole
    // blocks wide and high (its statics are then those of every block it meets): they are
    // made for the area and a margin of GROUND_MARGIN cells around it, and taken from there
    // while the area stays inside and the light, the format, the hues and the data files'
    // bytes stay the same.
    if (mapWidth % 8 != 0 || mapHeight % 8 != 0) {
        renderGround(map.pixels.data(), map.pitch, zBuffer.data(), x0, y0, mapWidth, mapHeight, mapWidth / 8, mapHeight / 8,
                     level, east, use565);
    } else {
        const GroundKey key{level, east, use565, UseVerData != 0, CDHDCache::ContentGeneration(), HueManager::Generation()};
        if (!(groundKept && key == groundKey && x0 >= groundX && y0 >= groundY && x0 + mapWidth <= groundX + groundW &&
              y0 + mapHeight <= groundY + groundH)) {
            groundX = x0 - GROUND_MARGIN;
            groundY = y0 - GROUND_MARGIN;
            groundW = mapWidth + 2 * GROUND_MARGIN;
            groundH = mapHeight + 2 * GROUND_MARGIN;
            groundPixels.assign(size_t(groundW) * size_t(groundH), 0);
            groundZ.assign(size_t(groundW) * size_t(groundH), 0);
            // Blocks from the first cell's to the last cell's.
            renderGround(groundPixels.data(), groundW, groundZ.data(), groundX, groundY, groundW, groundH,
                         FloorDiv(groundX + groundW - 1, 8) - FloorDiv(groundX, 8),
                         FloorDiv(groundY + groundH - 1, 8) - FloorDiv(groundY, 8), level, east, use565);
            groundKey = key;
            groundKept = true;
        }
        for (int32_t yy = 0; yy < mapHeight; ++yy) {
            const size_t from = size_t(y0 - groundY + yy) * size_t(groundW) + size_t(x0 - groundX);
            std::copy_n(groundPixels.data() + from, mapWidth, map.pixels.data() + size_t(yy) * size_t(map.pitch));
            std::copy_n(groundZ.data() + from, mapWidth, zBuffer.data() + size_t(yy) * size_t(mapWidth));
        }
    }

    // The objects of the world.
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext) {
        int32_t dx = o->x - x0, dy = o->y - y0;
        if (!east) {
            // An object across the wrapped edge lies beside the player.
            if (dx < 0) dx += WRAP_WIDTH;
            else if (dx >= WRAP_WIDTH) dx -= WRAP_WIDTH;
            if (dy < 0) dy += MAP_HEIGHT;
            else if (dy >= MAP_HEIGHT) dy -= MAP_HEIGHT;
        }
        uint16_t hue = o->hue;
        if (hue > 1024) hue = 0;
        plot(dx, dy, o->z, int32_t(o->graphic) + 0x4000, hue, level);
    }

    lastRenderTime = plat::getTickCount();
    renderPending = false;
    rotate();
}

void CRadarGump::rotate() {
    FrameBitmap& out = *rotatedFrame;
    std::fill(out.pixels.begin(), out.pixels.end(), uint16_t(0));
    DrawGumpArt(CopySpanTransparent, art, 0, 0, out.surface());
    savedCenterPixel = 0;
    dotShown = false;
    blinkCounter = 100;
    const FrameBitmap& map = *frames[0];
    const int32_t W = out.width, H = out.height;
    for (int32_t r = 0; r < mapHeight; ++r) {
        const uint16_t* src = map.pixels.data() + size_t(r) * size_t(map.pitch);
        for (int32_t second = 0; second < 2; ++second) {
            const int32_t sx = W / 2 - 1 - r, sy = r + second;
            for (int32_t j = 1; j < mapWidth; ++j) {
                const int32_t x = sx + j, y = sy + j;
                // A tall art starts its lower rows left of the picture, a wide one runs them
                // below it: only pixels inside are written.
                if (x >= W || y >= H) break;
                if (x < 0 || y < 0) continue;
                uint16_t& p = out.pixels[size_t(y) * size_t(out.pitch) + size_t(x)];
                if (p == keyColor) p = src[j];
            }
        }
    }
}

void CRadarGump::UpdateThrottled() {
    if (renderPending || plat::getTickCount() - lastRenderTime >= RENDER_INTERVAL) Render();
}

void CRadarGump::BlinkPlayerDot() {
    if (++blinkCounter <= 4) return;
    blinkCounter = 0;
    FrameBitmap& out = *rotatedFrame;
    const int32_t cx = out.width / 2, cy = out.height / 2;
    if (cx >= out.width || cy >= out.height) return;
    uint16_t& p = out.pixels[size_t(cy) * size_t(out.pitch) + size_t(cx)];
    if (!dotShown) {
        savedCenterPixel = p;
        dotShown = true;
        p = GraphicManager::getUse565() ? 0xffff : 0x7fff;
    } else {
        p = savedCenterPixel;
        savedCenterPixel = 0;
        dotShown = false;
    }
}

void CRadarGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    if (minimized) {
        currentFrame = 1;
        DrawFrame(rect);
        return;
    }
    // The rotated picture is drawn through frame slot 0 for the blit, then the slot gets
    // the flat map back.
    std::swap(frames[0], rotatedFrame);
    currentFrame = 0;
    DrawFrame(rect);
    std::swap(frames[0], rotatedFrame);
}

int32_t CRadarGump::HitTest(int32_t hx, int32_t hy) {
    const FrameBitmap* b = minimized ? frames[1].get() : rotatedFrame.get();
    if (!b || hx < 0 || hy < 0 || hx >= b->width || hy >= b->height) return 0;
    return b->at(hx, hy) != 0 ? 1 : 0;
}

void CRadarGump::OnLButtonDown(int32_t px, int32_t py) { WindowSteps::Press(*this, px, py); }

void CRadarGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!mouseDown) return;
    if (std::abs(px - dragX) > 4 || std::abs(py - dragY) > 4) dragging = 1;
    const int32_t W = BackBuffer.width, H = BackBuffer.height;
    const int32_t w = minimized ? MIN_W : width, h = minimized ? MIN_H : height;
    // Whatever the pointer does, KEEP_VISIBLE pixels of the window stay on the screen.
    const int32_t nx = std::clamp(x + px - dragX, KEEP_VISIBLE - w, std::max(W - KEEP_VISIBLE, KEEP_VISIBLE - w));
    const int32_t ny = std::clamp(y + py - dragY, KEEP_VISIBLE - h, std::max(H - KEEP_VISIBLE, KEEP_VISIBLE - h));
    if (nx != x || ny != y) CGump::MoveBy(this, nx - x, ny - y, 0);
}

void CRadarGump::OnHoverTick() { WindowSteps::ExpirePress(*this); }

void CRadarGump::OnLButtonUp(int32_t, int32_t) {
    WindowSteps::Release(*this);
    MouseManager::ReleaseCaptureOf(this);
}

void CRadarGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

CGump* OpenRadarAt(int32_t form, int32_t gx, int32_t gy) {
    CGump* radar = CGumpManager::OpenGump(nullptr, form == 5011 ? 5011 : 5010, nullptr, 0, 0);
    if (radar && radar->IsAlive()) CGump::MoveBy(radar, gx - radar->x, gy - radar->y, 0);
    return radar;
}

void InstallRadarHooks() {
    desktopHooks.radarIsLarge = [](CGump* g) {
        return g && g->IsAlive() && g->IsRadarGump() && static_cast<CRadarGump*>(g)->ArtId() == 5010;
    };
    playerWindowHooks.makeRadarGump = [](int32_t kind) -> CGump* { return CRadarGump::Make(0, 0, kind); };
    objectMessageHooks.openRadar = [](int32_t number) { CGumpManager::OpenGump(nullptr, number, nullptr, 0, 0); };
    objectMessageHooks.closeRadar = [] {
        CGump* radar = CGumpManager::radarGump;
        if (radar && ValidGump(radar, __LINE__)) radar->Destroy(1);
    };
    uiHooks.radarUpdate = [](CGump* g) {
        if (!g || !g->IsAlive() || !g->IsRadarGump()) return;
        auto* radar = static_cast<CRadarGump*>(g);
        radar->UpdateThrottled();
        radar->BlinkPlayerDot();
    };
    worldHooks.renderRadar = [] {
        CGump* g = CGumpManager::radarGump;
        if (g && g->IsAlive() && g->IsRadarGump()) static_cast<CRadarGump*>(g)->RequestRender();
    };
}
