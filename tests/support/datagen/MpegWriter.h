// Writer of MPEG-1 program streams through FFmpeg's encoders: a picture of four coloured
// quadrants (red top left, green top right, blue bottom left, white bottom right) at any even
// size, or a picture of the caller's, with an optional stereo MPEG audio track carrying a
// steady tone.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvtest {

// An 8-bit RGB colour: the quadrants' and a picture's.
struct QuadrantColour {
    uint8_t r, g, b;
};

struct MpegSpec {
    int32_t width = 320;
    int32_t height = 240;
    int32_t frames = 25; // at 25 frames a second
    bool audio = true;   // 44,100 Hz stereo, a 440 Hz tone
};

// The colour of a pixel (x, y) of frame `frame`.
using MpegPicture = std::function<QuadrantColour(int x, int y, int frame)>;

// The file's bytes; empty (with the reason on standard error) when encoding failed.
std::vector<uint8_t> mpegQuadrants(const MpegSpec& spec);
// The same with a picture of the caller's.
std::vector<uint8_t> mpegMovie(const MpegSpec& spec, const MpegPicture& picture);
bool writeMpegQuadrants(const std::string& path, const MpegSpec& spec);
// The demo's intro.mpg: 3 s of 320x240 with sound, as folder + "music/intro.mpg".
bool writeDemoIntroMpeg(const std::string& folder);

// The quadrant colours, for tests that check where each lands.
extern const QuadrantColour MPEG_QUADRANTS[4];

} // namespace kvtest
