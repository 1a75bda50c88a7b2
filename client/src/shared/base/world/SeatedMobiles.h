// Humans sitting on chairs, benches and stools. The animation files have no seated pose,
// so it is composed: the body and its equipment are drawn standing (or in the mounted pose
// for the north and west facings) into a small private picture, the picture is folded
// through a table so that the legs bend, and the result is copied into the back buffer;
// for some seats the seat's front part is drawn again over the sitter. The same picture
// answers hit tests.
#pragma once
#include <cstdint>

#include "render/AnimFrames.h"
#include "render/Surface.h"

class CMobile;

namespace Seats {

struct SeatRow {
    int32_t graphic;
    int32_t mask; // 1 north, 2 east, 4 south, 8 west; 0x10: only while standing
    int32_t eastSouthY;
    int32_t northWestY;
    int32_t frontWidth;
};
// The seat table, ended by a row of graphic 0.
const SeatRow* SeatTable();
// The first row of a graphic with a non-zero mask, or -1.
int32_t FindSeatRow(int32_t graphic);

// True when the mobile stands still on a seat; the row found is remembered for the seated
// drawing, bounds and hit test that follow.
bool FindSeatUnderMobile(CMobile* mobile);
// The seated facing for a facing on the current seat row (or on `row`).
int32_t GetSeatFacing(int32_t facing);
int32_t GetSeatFacingForRow(int32_t facing, int32_t row);
int32_t CurrentSeatRow();

// The pose record of a body or equipment animation number for a seated facing.
int32_t PoseRecordIndex(int32_t animation, int32_t facing);

// Builds the fold tables (once; every use builds them when needed).
void InitSeatTables();

// The composer's picture: 64 x 128 pixels, the animation anchor at column 32, row 80.
namespace SitComposer {
constexpr int32_t WIDTH = 64;
constexpr int32_t HEIGHT = 128;
constexpr int32_t ANCHOR_X = 32;
constexpr int32_t ANCHOR_Y = 80;
// Clears the picture for a facing; (viewX, viewY) is the target position of its top-left.
void Begin(int32_t facing, bool mirror, int32_t viewX, int32_t viewY);
void AddFrame(uint32_t hue, const AnimFrames::Frame& frame);
// Copies the folded picture into the target within its clip (seat y offset applied).
void Present(const Surface& target);
// The folded picture's pixel at target point (x, y), 0 outside.
uint16_t PixelAt(int32_t x, int32_t y);
// The picture as composed (row-major), for tests.
const uint16_t* Picture();
// Source index into the picture of destination (row, column) of a facing's fold table.
int32_t FoldSource(int32_t facing, int32_t row, int32_t column);
} // namespace SitComposer

} // namespace Seats
