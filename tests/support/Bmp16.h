// Writes 16-bit pixels (5-5-5 or 5-6-5) as a 24-bit BMP file for a person to look at.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

bool writeBmp16(const std::string& path, const uint16_t* pixels, int width, int height, int pitch, bool is565);
// The 24-bit colour (0xRRGGBB) writeBmp16 writes for a pixel.
uint32_t bmpColour(uint16_t pixel, bool is565);
// Reads a 24-bit BMP as writeBmp16 writes it: the pixels as 0xRRGGBB, rows from the top.
// False (nothing read) for anything else or a file cut short.
bool readBmp24(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels);
// The back buffer as the screen shows it: the circular layout unrolled from its start
// offset (width x height pixels, rows packed).
std::vector<uint16_t> backBufferScreenPixels();
// Dumps the back buffer in screen order.
bool writeBackBufferBmp(const std::string& path);

} // namespace kvtest
