/*
 * Keeps and draws the ground of map cells. SetTile fills a tile, AddToDrawList lists it by height,
 * and Draw paints it at its world-screen place minus the origin. A flat tile blits its diamond
 * art. A stretched tile settles its split, corner light and highest corners in SetTile, then
 * rasterises both triangles into an image of pixel runs that later draws copy; the show-below-z
 * mode draws the triangles directly instead. Corners 0 to 3 are (x, y), (x+1, y), (x+1, y+1) and
 * (x, y+1): top, right, bottom and left on screen.
 */
#include "world/LandTile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/GraphicManager.h"
#include "world/DrawPass.h"
#include "render/LandTileBlitter.h"
#include "render/SkipDrawHandler.h"
#include "world/CDHDCache.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/TileData.h"
#include "world/obj_mem.h"

namespace {

// The land art of an id as a raw diamond, or null when it is missing or too short.
const uint8_t* landImage(int32_t artId) {
    ArtImage img = GraphicManager::getArtOrDefault(artId);
    // The blitter gets a bare pointer without a length, so short art has to be refused here.
    if (!img || img.size < size_t(LandTileBlit::TILE_IMAGE_BYTES)) return nullptr;
    return img.data;
}

} // namespace

void DrawLandTile(const Surface& target, int32_t artId, int32_t x, int32_t y) {
    if (const uint8_t* img = landImage(artId)) DrawLandTileImage(target, img, x, y);
}

void DrawLandTileGrey(const Surface& target, int32_t artId, int32_t x, int32_t y) {
    if (const uint8_t* img = landImage(artId)) DrawLandTileImage(target, img, x, y, GraphicManager::greyTable);
}

// ---- flat tile -------------------------------------------------------------------------

void CLandTile::SetTile(int32_t g, int32_t px, int32_t py, int32_t pz) {
    graphic = g;
    x = int16_t(px);
    y = int16_t(py);
    z = int16_t(pz);
}

void CLandTile::Release() {
    if (inList) RemoveFromDrawList();
    ObjMem::FreeLandTile(this);
}

void CLandTile::UpdateBounds() {
    // Adding 6144 keeps the column from going negative at the map's west edge, and each unit of z
    // lifts the tile 4 pixels: x 100, y 100, z 5 gives left 135146 and top 4380.
    screenRect.left = 22 * (x - y + 6144) - 22;
    screenRect.right = screenRect.left + 44;
    screenRect.top = 22 * (x + y) - 4 * z;
    screenRect.bottom = screenRect.top + 44;
}

void CLandTile::AddToDrawList() {
    if (inList == 1) RemoveFromDrawList();
    ListWithKey(z - 1);
}

bool CLandTile::IsHidden() {
    if (inList == 0) return true;
    // A tile exactly at the limit still shows: with limit 16, z 16 is drawn and z 17 is hidden.
    return DrawManager::showBelowZ && z > DrawManager::showBelowZLimit;
}

void CLandTile::Draw(const Surface& target, int32_t originX, int32_t originY) {
    if (graphic == 2) return;
    const int32_t sx = screenRect.left - originX, sy = screenRect.top - originY;
    if (CObjectManager::PlayerIsGhost()) DrawLandTileGrey(target, graphic, sx, sy);
    else DrawLandTile(target, graphic, sx, sy);
}

// ---- stretched tile --------------------------------------------------------------------

void ComputeCornerLight(MapCell cell, int32_t out[4]) {
    // Normals of the nine cells around the cell, the cell (i - 1, j - 1) from it at [j][i]:
    // its neighbours on the map, across the seam the wrapping part's first or last columns.
    int32_t n[3][3][3];
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i) {
            // GetCornerZ returns one shared buffer that its next call overwrites, so e must be
            // used up within this pass.
            const int8_t* e = MapManager::GetCornerZ(MapManager::Beside(cell, i - 1, j - 1));
            // Half the cross product of the cell's screen diagonals, (44, 0, 4(e1 - e3)) and (0,
            // 44, 4(e2 - e0)). A level cell gives (0, 0, 968).
            n[j][i][0] = 88 * (e[3] - e[1]);
            n[j][i][1] = 88 * (e[0] - e[2]);
            n[j][i][2] = 968;
        }
    // The four cells that share each corner: (i, j) offsets of their top-left cell.
    static const int32_t cornerCell[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t c = 0; c < 4; ++c) {
        const int32_t i0 = cornerCell[c][0], j0 = cornerCell[c][1];
        int32_t s[3] = {0, 0, 0};
        for (int32_t dj = 0; dj < 2; ++dj)
            for (int32_t di = 0; di < 2; ++di)
                for (int32_t k = 0; k < 3; ++k) s[k] += n[j0 + dj][i0 + di][k];
        for (int32_t k = 0; k < 3; ++k) s[k] >>= 2;
        const double len = std::sqrt(double(s[0]) * s[0] + double(s[1]) * s[1] + double(s[2]) * s[2]);
        // The third component is 968 for each cell, so the averaged length is at least 968.
        const double scale = len > 0 ? 256.0 / len : 0.0;
        const int32_t nx = int32_t(s[0] * scale), ny = int32_t(s[1] * scale), nz = int32_t(s[2] * scale);
        // Level ground has nx = ny = 0 and gets 23 * 256 / 1000 = 5. An even slope with corner 3
        // eleven above corner 1 gives nx = nz = 181, which makes 22 and is clamped to 15.
        out[c] = std::clamp((100 * nx - 30 * ny + 23 * nz) / 1000, 0, 15);
    }
}

void CStretchedLandTile::SetTile(int32_t g, int32_t px, int32_t py, int32_t pz, const int8_t corners[4]) {
    graphic = g;
    x = int16_t(px);
    y = int16_t(py);
    z = int16_t(pz);
    for (int32_t i = 0; i < 4; ++i) cornerZ[i] = corners[i];
    // Draw's test for a stale image does not compare heights or light, so an image left from the
    // tile's earlier use would be drawn again.
    image.reset();
    const int32_t h0 = cornerZ[0], h1 = cornerZ[1], h2 = cornerZ[2], h3 = cornerZ[3];
    // Corner 2 lies 44 pixels below corner 0 on level ground, and 11 units of height lift it by
    // 44, so from there on it is level with corner 0 or above it.
    backFacing = h2 >= h0 + 11 ? 1 : 0;
    // The light comes from the map around the tile's map cell.
    ComputeCornerLight(MapManager::ToMapCell(FrameCell(px, py)), cornerLight);
    // True splits along corners 0 and 2, false along 1 and 3. GetTopZ repeats this test, so both
    // must keep the same argument order.
    const bool topBottom = LandTileSplitDiagonal(cornerZ[0], cornerZ[1], cornerZ[2], cornerZ[3]);
    if (topBottom) {
        firstTriangle[0] = 0, firstTriangle[1] = 1, firstTriangle[2] = 2;
        secondTriangle[0] = 2, secondTriangle[1] = 3, secondTriangle[2] = 0;
    } else {
        firstTriangle[0] = 0, firstTriangle[1] = 1, firstTriangle[2] = 3;
        secondTriangle[0] = 1, secondTriangle[1] = 2, secondTriangle[2] = 3;
    }
    // Finds the highest corner of each triangle, which the show-below-z tests use. Heights 0, 5,
    // 10, 3 split along 0 and 2 give corner 2 for both triangles.
    firstTopCorner = h1 > h0 ? 1 : 0;
    const int32_t third1 = topBottom ? 2 : 3;
    if (cornerZ[third1] > cornerZ[firstTopCorner]) firstTopCorner = third1;
    secondTopCorner = h3 > h2 ? 3 : 2;
    const int32_t third2 = topBottom ? 0 : 1;
    if (cornerZ[third2] > cornerZ[secondTopCorner]) secondTopCorner = third2;
}

void CStretchedLandTile::Release() {
    if (inList) RemoveFromDrawList();
    ObjMem::FreeStretchedLandTile(this);
}

int32_t CStretchedLandTile::GetTopZ() {
    const bool topBottom = LandTileSplitDiagonal(cornerZ[0], cornerZ[1], cornerZ[2], cornerZ[3]);
    // The middle of the split diagonal, not the highest corner: heights 0, 5, 10, 3 split along 0
    // and 2 give 5. The draw key is built from this value.
    return topBottom ? (cornerZ[0] + cornerZ[2]) / 2 : (cornerZ[1] + cornerZ[3]) / 2;
}

int32_t CStretchedLandTile::GetMinZ() {
    return std::min(std::min(cornerZ[0], cornerZ[1]), std::min(cornerZ[2], cornerZ[3]));
}

int32_t CStretchedLandTile::GetZAt(int32_t d) {
    d &= 7;
    // Odd directions name a corner, even ones the middle of an edge: 1 gives corner 1, 7 wraps to
    // corner 0, and 0 averages corners 0 and 1.
    const int32_t a = cornerZ[(d / 2 + 1) % 4];
    if (d & 1) return a;
    return (a + cornerZ[d / 2]) / 2;
}

void CStretchedLandTile::AddToDrawList() {
    if (inList == 1) RemoveFromDrawList();
    ListWithKey(int16_t(GetTopZ() - 1));
}

void CStretchedLandTile::UpdateBounds() {
    const int32_t iy = 22 * (x + y);
    screenRect.left = 22 * (x - y + 6144) - 22;
    screenRect.right = screenRect.left + 44;
    const int32_t c[4] = {iy - 4 * cornerZ[0], iy + 22 - 4 * cornerZ[1], iy + 44 - 4 * cornerZ[2],
                          iy + 22 - 4 * cornerZ[3]};
    // Any corner can be the extreme one. With iy 4400 and heights 0, 5, 10, 3 the rows are 4400,
    // 4402, 4404 and 4410, so the bottom comes from corner 3.
    screenRect.top = *std::min_element(c, c + 4);
    screenRect.bottom = *std::max_element(c, c + 4);
}

bool CStretchedLandTile::IsHidden() {
    if (inList == 0) return true;
    // The whole tile is hidden only when both triangles reach above the limit; if just one does,
    // Draw leaves that one out.
    return DrawManager::showBelowZ && cornerZ[firstTopCorner] > DrawManager::showBelowZLimit &&
           cornerZ[secondTopCorner] > DrawManager::showBelowZLimit;
}

void CStretchedLandTile::corners(int32_t L, int32_t Y, TriangleVertex P[4]) const {
    P[0] = {L + 22, Y - 4 * cornerZ[0] - 1, 1};
    P[1] = {L + 46, Y - 4 * cornerZ[1] + 22, 2};
    P[2] = {L + 23, Y - 4 * cornerZ[2] + 45, 3};
    P[3] = {L, Y - 4 * cornerZ[3] + 22, 4};
}

// The two triangles drawn into a box around the corners (the rasteriser reaches one column
// left of the leftmost corner), every pixel they write kept as runs.
void CStretchedLandTile::makeImage(const uint8_t* tex, int32_t textureId, int32_t sizeCode, const uint16_t* grey) {
    TriangleVertex P[4];
    corners(0, 0, P);
    int32_t top = P[0].y, bottom = P[0].y;
    for (const TriangleVertex& p : P) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // The corners span columns 0 to 46, so a box over columns -2 to 49 leaves spare room on both
    // sides.
    constexpr int32_t LEFT = -2, WIDTH = 52;
    // Taken before top moves up, this leaves one spare row at each end: corner rows -1 to 45 give
    // height 49, covering rows -2 to 46.
    const int32_t height = bottom - top + 3;
    --top;
    constexpr uint16_t UNWRITTEN = 0xffff; // the triangles write 5-5-5 pixels only
    std::vector<uint16_t> box(size_t(WIDTH) * size_t(height), UNWRITTEN);
    const Surface surface = WholeSurface(box.data(), WIDTH, WIDTH, height);
    for (TriangleVertex& p : P) {
        p.x -= LEFT;
        p.y -= top;
    }
    auto triangle = [&](const int32_t t[3]) {
        DrawTexturedTriangle(surface, tex, sizeCode, P[t[0]], P[t[1]], P[t[2]], cornerLight[t[0]], cornerLight[t[1]],
                             cornerLight[t[2]], grey);
    };
    triangle(firstTriangle);
    // Must stay between the two calls, so that only the second triangle sees corner 0 moved a
    // column right. It applies to heights such as 0, 0, 0, 21, and matters only when the split
    // runs along 0 and 2.
    if (cornerZ[0] == cornerZ[1] && cornerZ[1] == cornerZ[2] && cornerZ[3] - cornerZ[0] > 20) P[0].x += 1;
    triangle(secondTriangle);

    if (!image) image = std::make_unique<StretchedTileImage>();
    StretchedTileImage& im = *image;
    im.texture = tex;
    im.textureId = textureId;
    im.sizeCode = sizeCode;
    im.grey = grey;
    im.left = LEFT;
    im.top = top;
    im.runs.clear();
    im.pixels.clear();
    for (int32_t r = 0; r < height; ++r) {
        const uint16_t* row = box.data() + size_t(r) * WIDTH;
        for (int32_t c = 0; c < WIDTH;) {
            if (row[c] == UNWRITTEN) {
                ++c;
                continue;
            }
            const int32_t start = c;
            while (c < WIDTH && row[c] != UNWRITTEN) ++c;
            // The first index is the pixel count before this run is appended. Written columns 3 to
            // 5 and 8 to 9 become two runs, of 3 and 2 pixels.
            im.runs.push_back({int16_t(r), int16_t(start), int16_t(c - start), int32_t(im.pixels.size())});
            im.pixels.insert(im.pixels.end(), row + start, row + c);
        }
    }
}

void CStretchedLandTile::drawImage(const Surface& target, int32_t L, int32_t Y) const {
    const StretchedTileImage& im = *image;
    const ScreenRect& clip = target.clip;
    const int32_t x0 = L + im.left, y0 = Y + im.top;
    for (const StretchedTileImage::Run& run : im.runs) {
        const int32_t ty = y0 + run.row;
        if (ty < clip.top || ty >= clip.bottom) continue;
        const int32_t tx = x0 + run.column;
        // Clips the run by columns: one of 10 pixels starting at -3 with clip.left 0 skips its
        // first 3 and copies 7, or 14 bytes.
        const int32_t from = std::max(tx, clip.left), to = std::min(tx + run.count, clip.right);
        if (from >= to) continue;
        std::memcpy(target.row(ty) + from, im.pixels.data() + run.first + (from - tx), size_t(to - from) * 2);
    }
}

void CStretchedLandTile::Draw(const Surface& target, int32_t originX, int32_t originY) {
    if (backFacing || graphic == 2) return;
    const LandTileData* land = TileData::Land(graphic);
    if (!land || land->texture == 0 || land->texture >= 4096) return;
    int32_t length = 0, extra = 0;
    const uint8_t* tex = CDHDCache::GetCacheItem(9, 10, land->texture, &length, &extra);
    const int32_t side = TextureSide(extra);
    // The rasteriser is given no byte count, so the texture must hold side * side 16-bit pixels; a
    // side of 64 needs 8192 bytes.
    if (!tex || length <= 0 || length < side * side * 2) return;

    const int32_t L = screenRect.left - originX;
    // Not taken from screenRect.top, which follows the highest corner; corners() subtracts the
    // heights from the cell's zero-height row itself.
    const int32_t Y = 22 * (x + y) - originY;
    const bool ghost = CObjectManager::PlayerIsGhost();
    const uint16_t* grey = ghost ? GraphicManager::greyTable : nullptr;
    if (!DrawManager::showBelowZ) {
        // The texture id is compared as well as the address, because the cache may evict an item
        // and its memory can then hold another texture. The grey table changes as the player
        // becomes a ghost or stops being one.
        if (!image || image->texture != tex || image->textureId != land->texture || image->sizeCode != extra ||
            image->grey != grey)
            makeImage(tex, land->texture, extra, grey);
        drawImage(target, L, Y);
        return;
    }
    // The image holds both triangles merged and cannot show just one, so this mode rasterises
    // straight into the target.
    TriangleVertex P[4];
    corners(L, Y, P);
    auto triangle = [&](const int32_t t[3]) {
        DrawTexturedTriangle(target, tex, extra, P[t[0]], P[t[1]], P[t[2]], cornerLight[t[0]], cornerLight[t[1]],
                             cornerLight[t[2]], grey);
    };
    {
        // With limit 16 and triangle tops at 10 and 21, only the first triangle is drawn.
        if (cornerZ[firstTopCorner] <= DrawManager::showBelowZLimit) triangle(firstTriangle);
        if (cornerZ[secondTopCorner] <= DrawManager::showBelowZLimit) triangle(secondTriangle);
    }
}
