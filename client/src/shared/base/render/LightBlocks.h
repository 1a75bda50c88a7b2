// The pixel work of the light pass: a darkness buffer per block of at most 64 x 48 pixels,
// filled with the ambient level, cut by the shapes of the light sources that reach the
// block, then applied to the block's pixels through the shade table.
#pragma once
#include <cstdint>
#include <vector>

#include "render/ScreenRect.h"
#include "render/Surface.h"

namespace LightBlocks {

constexpr int32_t BLOCK_WIDTH = 64;
constexpr int32_t BLOCK_HEIGHT = 48;

// How a source tints the light of the coloured pass.
enum LightClass : int32_t {
    LIGHT_WHITE = 0,
    LIGHT_1 = 1,
    LIGHT_2 = 2,
    LIGHT_6 = 6,
    LIGHT_30 = 30,
    LIGHT_31 = 31,
    LIGHT_40 = 40,
    LIGHT_60 = 60,
    LIGHT_61 = 61,
    LIGHT_62 = 62,
};

// The class of a light-list object's graphic (without increment).
LightClass LightClassOf(int32_t graphic);

// What a source of `cls` takes from the red, green and blue darkness for shape byte v
// (0..31; other bytes are clamped into that range).
void ClassSubtraction(LightClass cls, int32_t v, int32_t out[3]);

// Curves of the coloured pass, indexed by the shape byte 0..31.
extern const uint8_t CURVE_A[32];
extern const uint8_t CURVE_B[32];
extern const uint8_t CURVE_C[32];
extern const uint8_t CURVE_D[32];

// Ambient darkness from the global level g and the personal level p.
int32_t AmbientDarkness(int32_t g, int32_t p, bool darkNights, bool playerIsGhost);

// A light shape: width x height signed strength bytes, row by row.
struct LightShape {
    int32_t width = 0;
    int32_t height = 0;
    const int8_t* data = nullptr;
};

// One source as the pass sees it: its shape's rectangle in view pixels, the shape and
// the class it is tinted with.
struct LightSourceBox {
    ScreenRect rect;
    LightShape shape;
    LightClass cls = LIGHT_WHITE;
    // The coloured pass's darkness taken per channel at each shape byte (ShapeTakes of the
    // shape and class), or null to look each byte up as it is met.
    const uint8_t* take[3] = {nullptr, nullptr, nullptr};
};

// What a source of the class takes from the red, green and blue darkness at each byte of
// the shape (width x height bytes a channel), for LightSourceBox::take.
void ShapeTakes(const LightShape& shape, LightClass cls, std::vector<uint8_t> out[3]);

// The shape rectangle of a shape centred on (cx, cy).
ScreenRect ShapeRect(int32_t cx, int32_t cy, int32_t width, int32_t height);

// Lights the target's clip in blocks counted from the clip's top-left; target pixel (0, 0)
// is view pixel (x, y), and the sources' rectangles are in view pixels. The coloured pass
// tints by class, the plain pass keeps one darkness per pixel. With use565 the shaded
// pixels are packed 5-6-5.
void LightRect(const Surface& target, int32_t x, int32_t y, int32_t ambient, const LightSourceBox* sources,
               int32_t count, bool coloured, bool use565);

} // namespace LightBlocks
