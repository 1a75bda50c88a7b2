// Writers of the radar's colour table and the world-map image, from their layouts:
// radarcol.mul (65,536 little-endian 16-bit colours: land tiles by id, then items at
// graphic + 0x4000) and mzododap.rle (width and height as 32-bit little-endian words, then
// run bytes row after row: bit 7 set, a run of (byte & 0x7F) land pixels; clear, a run of
// water pixels; a run may go on into the next row), and the gump art of the radar,
// course map, profile, tips and help windows: readable art of fixed sizes (tests compute
// their points from them). The radar frames hold the key colour 0x0421 inside a 3-pixel
// border.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/datagen/RenderData.h"

namespace kvtest {

class GumpArtWriter;

class RadarColorWriter {
public:
    RadarColorWriter() : m_colors(0x10000, 0) {}
    void setLand(int32_t id, uint16_t colour) { set(id, colour); }
    void setItem(int32_t graphic, uint16_t colour) { set(graphic + 0x4000, colour); }
    void set(int32_t entry, uint16_t colour) {
        if (entry >= 0 && entry < 0x10000) m_colors[size_t(entry)] = colour;
    }
    // The file's bytes, cut to `limit` bytes (a short file).
    Bytes bytes(size_t limit = SIZE_MAX) const;
    bool write(const std::string& path, size_t limit = SIZE_MAX) const;

private:
    std::vector<uint16_t> m_colors;
};

// A world-map image of w x h pixels, all water until set.
class WorldImageWriter {
public:
    WorldImageWriter(int32_t w, int32_t h) : m_w(w), m_h(h), m_land(size_t(w) * size_t(h), 0) {}
    void setLand(int32_t x, int32_t y, bool land = true) {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h) m_land[size_t(y) * size_t(m_w) + size_t(x)] = land;
    }
    bool land(int32_t x, int32_t y) const { return m_land[size_t(y) * size_t(m_w) + size_t(x)] != 0; }
    int32_t width() const { return m_w; }
    int32_t height() const { return m_h; }
    // Runs of at most 127 pixels; `headerW`/`headerH` replace the header's size (a header
    // that lies about the runs).
    Bytes bytes() const;
    Bytes bytes(int32_t headerW, int32_t headerH) const;
    bool write(const std::string& path) const;

private:
    int32_t m_w, m_h;
    std::vector<uint8_t> m_land;
};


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
// The scrolling text windows (profile, tips): the vertical frame 2080 (top 270 x 60,
// middles 2081-2082 270 x 60, bottom 2083 270 x 50), track buttons 2084/2085 (12 x 12),
// the rule 2091 (200 x 4), minimise 2093 (20 x 16), resize 2094/2095 (20 x 20), the thumb
// 31 (14 x 10), the tips' title 2506 (100 x 20) and notice title 2514 (120 x 20), their
// minimised pictures 2507/2515 (60 x 30), previous/next 2508/2509 (24 x 16), the box
// 2510/2511 (16 x 16), the profile's minimised picture 2516 (60 x 30) and its dividers
// 92-94 and 95-97 (caps 10 x 6, middle 20 x 6).
void addTextWindowArts(GumpArtWriter& w);
// The course map: the plot toggle 5016/5017 (30 x 16, 40 x 16), clear 5018 (40 x 16), the
// pin 5020 (10 x 10), the world art 5021 (30 x 30), a fixed map 5022 (200 x 150) and the
// nine-piece background 5170-5178 (corners 16, edges 32); the help popup's strips 2700
// (32 x 4) and 2701 (4 x 32) and the scroll bar 250-257 come with the chat and control arts.
void addCourseArts(GumpArtWriter& w);
// Every art of these windows (the demo has them all).
void addReaderArts(GumpArtWriter& w);

// The demo's radar colours (a colour per demo land id and static) and world-map image
// (the demo map's land and water, 1280 x 1024, four cells a pixel), into `folder`.
bool writeReaderDemoFiles(const std::string& folder);

} // namespace kvtest
