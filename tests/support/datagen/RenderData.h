// Writers of the renderer's data formats: hues.mul, art records (raw land diamonds and
// run-length item images), palette.mul and animinfo.mul. Records come back as bytes, so
// that they can be put into any record source (an index/data file pair, verdata, a test's
// in-memory art store).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

using Bytes = std::vector<uint8_t>;

// A 5-5-5 colour from its channels 0..31.
inline uint16_t rgb555(int r, int g, int b) { return uint16_t((r << 10) | (g << 5) | b); }

// hues.mul: 375 groups of a 4-byte header and 8 entries of 88 bytes.
struct HueSpec {
    uint16_t colors[32] = {};
    uint16_t tableStart = 0;
    uint16_t tableEnd = 0;
    std::string name;
};
class HuesFile {
public:
    HuesFile();
    HueSpec& entry(int index) { return m_entries.at(size_t(index)); }
    // Entry `index` as a ramp from black to `light` (a 5-5-5 colour), shade k = light * k / 31.
    void setRamp(int index, uint16_t light, const std::string& name = "");
    // The whole file, or only its first `bytes` bytes when that is smaller.
    Bytes bytes(size_t limit = SIZE_MAX) const;
    // One verdata hue-group payload (header and 8 entries) for group g.
    Bytes groupPayload(int group) const;
    bool write(const std::string& path, size_t limit = SIZE_MAX) const;

private:
    std::vector<HueSpec> m_entries;
};

// A raw land diamond (1012 pixels, 44 rows of 2, 4, ..., 44, 44, ..., 2 pixels, each
// centred in the 44 x 44 box) taking pixel(x, y) at each stored box position.
Bytes makeLandTile(const std::function<uint16_t(int x, int y)>& pixel);
// Box position of each stored pixel of a land record, in order.
void landTilePixelPositions(std::vector<std::pair<int, int>>& out);

// A run-length item image of w x h pixels (row-major, 0 = transparent) with the header
// word `header`.
Bytes makeArtImage(int w, int h, const std::vector<uint16_t>& pixels, uint32_t header = 0);
// Hand-built run-length rows, for malformed records: each row is a list of runs {skip,
// pixels}; the row table holds the given word offsets when `offsets` is not empty.
struct ArtRun {
    uint16_t skip = 0;
    std::vector<uint16_t> pixels;
    uint16_t countOverride = 0; // a count that differs from pixels.size() when non-zero
};
Bytes makeArtImageFromRuns(int w, int h, const std::vector<std::vector<ArtRun>>& rows,
                           const std::vector<uint16_t>& offsets = {});

// palette.mul: 256 red, green, blue triples.
Bytes makePalette(const std::function<void(int index, uint8_t& r, uint8_t& g, uint8_t& b)>& colour);
// animinfo.mul: 1000 {walk, run} signed byte pairs; entries not given are {4, 2}.
Bytes makeAnimInfo(const std::vector<std::pair<int, std::pair<int8_t, int8_t>>>& entries);

// animdata.mul: groups of a 4-byte header and 8 entries of 68 bytes (64 signed frame
// offsets, a byte kept as read, the frame count, the frame interval, the start delay).
struct AnimDataSpec {
    std::vector<int8_t> offsets; // up to 64
    uint8_t kept = 0;
    uint8_t frameCount = 0;
    uint8_t interval = 0;
    uint8_t startDelay = 0;
};
class AnimDataFile {
public:
    AnimDataSpec& entry(int graphic) { return m_entries[graphic]; }
    // `groups` groups (2048 is the whole table); a file may be cut short with `limit`.
    Bytes bytes(int groups = 2048, size_t limit = SIZE_MAX) const;
    // One group as a verdata patch carries it.
    Bytes group(int index) const;
    bool write(const std::string& path, int groups = 2048) const;

private:
    std::map<int, AnimDataSpec> m_entries;
};

bool writeBytes(const std::string& path, const Bytes& bytes);

// The demo's hues (those of its hues.mul).
HuesFile demoHues();
// The demo install folder's hues.mul, palette.mul and animinfo.mul.
bool writeRenderDemoFiles(const std::string& folder);

} // namespace kvtest
