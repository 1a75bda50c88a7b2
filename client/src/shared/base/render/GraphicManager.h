// What the whole renderer shares: the game view's size, the 16-bit pixel format and its
// colour functions, the grey table, the animation-timing table, and the per-frame drawing
// step with the death fade (what it needs of the layers above comes through RenderHooks).
#pragma once
#include <cstdint>

#include "render/SkipDrawHandler.h"

namespace GraphicManager {

void startup();
void shutdown();

int32_t getGameplayWindowPixelWidth();
int32_t getGameplayWindowPixelHeight();
int32_t getGameplayWindowPixelHalfWidth();
int32_t getGameplayWindowPixelHalfHeight();
// Only 640 x 480 and 800 x 600; anything else is fatal.
void setGameplayWindowPixelWidthAndHeight(int32_t w, int32_t h);

// Pixel format. The shifts never change: art and blitters are 5-5-5 throughout; use565
// only selects a 5-6-5 back buffer. Reading the use565 setting (any value) sets the masks:
// the configuration reader calls setUse565 with the value it read.
void setUse565(bool on);
bool getUse565();
extern int32_t redShift;
extern int32_t greenShift;
extern uint16_t blendMaskHalf;    // 0x7bde
extern uint16_t blendMaskQuarter; // 0x739c
extern uint16_t blendMaskHalfShifted; // 0x3def

// Grey level of a 5-5-5 colour, as a 5-5-5 grey.
extern uint16_t greyTable[32768];
inline uint16_t grey(uint16_t c) { return greyTable[c & 0x7fff]; }

// Ticks one cell of movement takes for a body: walking and running.
struct AnimInfo {
    int8_t walk;
    int8_t run;
};
constexpr int32_t ANIMINFO_COUNT = 1000;
// Body ids outside 0..999 read the entry of body 50, as the movement code maps them.
AnimInfo getAnimInfo(int32_t body);
// palette.mul (256 red, green, blue triples); kept for 8-bit desktops only.
const uint8_t* getPalette();

// Lowers each channel of each pixel by one step, never below 0 (5-6-5 with use565).
void darkenPixels(uint16_t* pixels, int32_t count);

// Map x, y to a view point.
void TileToScreen(int32_t mapX, int32_t mapY, int32_t& x, int32_t& y);

// The art image of id & 0x7fff, or image 0 when that id has none (land tiles).
ArtImage getArtOrDefault(int32_t id);

// Death fade: 0 when none runs. The death-screen message starts it with 1.
int32_t getDeathFadeCounter();
void setDeathFadeCounter(int32_t v);
// Ends a running fade at once, without its text or its reply, and redraws the view.
void EndDeathFade();

// One frame: world in the dirty rectangles (or one step of the death fade), the gump pass
// with the present, the typed-input line.
void drawFrame();

} // namespace GraphicManager

uint16_t MakeColor16(uint8_t red, uint8_t green, uint8_t blue);
// 5-5-5 to 5-6-5: red and green move up one bit, the new lowest green bit is 0.
inline uint16_t Widen555To565(uint16_t p) { return uint16_t((p & 0x001f) | ((p & 0xffe0) << 1)); }
