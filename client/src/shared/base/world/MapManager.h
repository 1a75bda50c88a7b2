// The part of the map around the player: land tiles and statics of the cells within 18
// cells of the centre, put into the draw lists; land heights, corner heights and land
// graphics of any cell; distances and lines of sight; the wrap-around of the world's main
// part; and, once the server switches it on and a table of expected digests is known,
// the check of each map block's digest.
#pragma once
#include <cstdint>
#include <functional>

#include "world/MapGeometry.h"

namespace MapManager {

void startup();
void shutdown();
// Forgets the loaded area and empties every draw-list cell.
void Reset();
// The centre is a map cell (the frame is loaded around it). One off the map (x outside
// 0..6143 or y outside 0..4095) is refused with a report and changes nothing: false.
bool SetCenter(MapCell cell, int32_t z, int32_t area);
// A new area number alone (the map-area message), with a redraw.
void SetMapArea(int32_t area);
// A step of the centre; one that would leave the eastern part (which ends at its edges) is
// refused with a report and changes nothing.
void MoveCenter(int32_t dx, int32_t dy, int32_t z);
// Whether a cell of the centre's frame lies on the map in the centre's part, so that a step
// may reach it: around a centre in the wrapping part every cell does (the part wraps); the
// eastern part ends at its edges and does not meet the wrapping part.
bool InCentrePart(FrameCell cell);
void LoadArea();
void LoadStatics();
// Forgets the loaded statics window, so that the next load rebuilds it.
void ForgetLoadedArea();

int32_t GetCenterX();
int32_t GetCenterY();
int32_t GetCenterZ();
int32_t GetMapArea();
// The bounds of the map area the server placed the player in (its login confirmation).
void SetAreaBounds(int32_t x, int32_t y, int32_t width, int32_t height);
void GetAreaBounds(int32_t& x, int32_t& y, int32_t& width, int32_t& height);

// The readers of the map's data, by map cell. A cell off the map reads as land at height 0
// (graphic 32769).
int8_t GetLandZ(MapCell cell);
// Heights at the cell and its neighbours east, south-east and south (Beside): one shared
// buffer that the next call overwrites; all 0 off the map.
const int8_t* GetCornerZ(MapCell cell);
int32_t GetLandGraphic(MapCell cell);
// The map cell (dx, dy) from a cell, in the cell's own part: the wrapping part wraps (east of
// 5119 lies column 0), the eastern part ends at its edges and meets nothing west of 5120
// (beyond them lies a cell off the map).
MapCell Beside(MapCell cell, int32_t dx, int32_t dy);
// Between two cells of the centre's frame: it meets the objects standing there.
bool LineOfSight(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, uint32_t mask);

// A map cell the server names, as the centre's frame shows it: around a centre in the
// wrapping part, the copy across the seam when that lies nearer the centre (the centre at
// x 10 shows cell 5110 at x -10). Cells of the eastern part, and cells off the map, keep their
// numbers.
FrameCell ToFrame(MapCell cell);
// A cell of the centre's frame as the map's own cell, the one the server knows: in the
// wrapping part x is brought into 0..5119 and y into 0..4095. A cell of the eastern part
// far from the frame stays as it is.
MapCell ToMapCell(FrameCell cell);

// The land tile of a frame cell, from its map cell, in the wrapping part's frame and in the
// eastern part's.
void MakeLandTile(FrameCell cell);
void MakeEastLandTile(FrameCell cell);
void ShiftObjects(int32_t dx, int32_t dy);

// The block digest check. Enabling (server message 0xC6) takes effect only once a table
// of expected digests (one 4-bit value per block, two to a byte, the high half for an
// even block) has been configured; it is never switched off again.
void EnableBlockDigestCheck();
bool IsBlockDigestCheckOn();
void SetExpectedDigestTable(const uint8_t* table, int32_t size);
// The table comes with the map data, in this file of the data folder; startup reads it.
// A missing or short file leaves no table (reported), so the check never runs.
inline constexpr const char* DIGEST_FILE = "mapdigest.mul";
void LoadExpectedDigestTable();
// The 4-bit value of a block's 196 bytes that the table holds (low half of the first
// MD5 byte).
uint8_t BlockDigestNibble(const uint8_t* block);
// A mismatching block is reported through worldHooks.sendBlockReport (WorldHooks.h).

// The number of loaded statics blocks (for checks).
int32_t LoadedBlockCount();

} // namespace MapManager

struct MapPoint {
    int32_t x = 0;
    int32_t y = 0;
};
int32_t MapDistance(const MapPoint& a, const MapPoint& b);
int32_t MapDistanceTo(const MapPoint& a, int32_t x, int32_t y);
