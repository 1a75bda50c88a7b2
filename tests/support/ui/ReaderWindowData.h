// The gump art of the radar, course map, profile, tips and help windows, for their tests
// and the kvgumps scenes: readable art of fixed sizes (tests compute their points from
// them). The radar frames hold the key colour 0x0421 inside a 3-pixel border.
#pragma once
#include <cstdint>

namespace kvtest {

class GumpArtWriter;

namespace RW {
constexpr uint16_t RADAR_KEY = 0x0421;
constexpr int32_t RADAR_BORDER = 3;
constexpr int32_t RADAR_W = 96, RADAR_H = 96;          // 5010, square
constexpr int32_t RADAR_WIDE_W = 120, RADAR_WIDE_H = 80; // 5011, wider than high
} // namespace RW

// A radar frame of w x h: a readable border of RADAR_BORDER pixels around the key colour.
void addRadarFrame(GumpArtWriter& w, int32_t id, int32_t width, int32_t height);
// 5010 and 5011.
void addRadarArts(GumpArtWriter& w);

} // namespace kvtest
