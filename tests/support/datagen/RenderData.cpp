/*
 * Builds the renderer's data records as byte vectors and writes the demo's hue, palette and
 * animation speed files. HuesFile and AnimDataFile hold editable entries and serialise them on
 * request, either as the whole file or as a single group for a patch. The art functions are
 * stateless: makeArtImage turns pixels into runs and passes them to makeArtImageFromRuns, which
 * lays out the record and can also be called directly with odd runs or offsets. demoHues fills a
 * HuesFile in two passes, and writeRenderDemoFiles saves it with the other two files.
 */
#include "support/datagen/RenderData.h"
#include "support/datagen/ByteAppend.h"

#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kvtest {

namespace {
// Writes 88 bytes: 64 of colours, 4 for the two table ends and 20 of name. A shorter name is
// padded with zeros; one of 20 characters or more fills the field and leaves no terminator.
void putEntry(Bytes& b, const HueSpec& e) {
    for (uint16_t c : e.colors) appendLE16(b, c);
    appendLE16(b, e.tableStart);
    appendLE16(b, e.tableEnd);
    char name[20] = {};
    std::memcpy(name, e.name.data(), e.name.size() < 20 ? e.name.size() : 20);
    b.insert(b.end(), name, name + 20);
}
} // namespace

HuesFile::HuesFile() : m_entries(3000) {}

void HuesFile::setRamp(int index, uint16_t light, const std::string& name) {
    HueSpec& e = entry(index);
    const int r = (light >> 10) & 31, g = (light >> 5) & 31, b = light & 31;
    // Each channel is scaled by itself and rounded down, so a channel of 10 gives 5 at shade 16
    // (160 / 31). Shade 0 is always 0 and shade 31 is exactly `light`.
    for (int k = 0; k < 32; ++k)
        e.colors[k] = uint16_t(((r * k / 31) << 10) | ((g * k / 31) << 5) | (b * k / 31));
    e.tableStart = e.colors[0];
    e.tableEnd = e.colors[31];
    e.name = name;
}

Bytes HuesFile::bytes(size_t limit) const {
    Bytes b;
    b.reserve(375 * 708);
    // A group is 4 + 8 x 88 = 708 bytes, and the 375 groups use up the 3000 entries the
    // constructor made. Changing either count means changing the other.
    for (int g = 0; g < 375; ++g) {
        appendLE32(b, uint32_t(0x1000 + g));
        for (int i = 0; i < 8; ++i) putEntry(b, m_entries[size_t(g * 8 + i)]);
    }
    if (limit < b.size()) b.resize(limit);
    return b;
}

// The header word starts from 0x2000, where bytes() uses 0x1000, so a group from here differs from
// the same group in the file even with equal entries. A group outside 0..374 makes at() throw.
Bytes HuesFile::groupPayload(int group) const {
    Bytes b;
    appendLE32(b, uint32_t(0x2000 + group));
    for (int i = 0; i < 8; ++i) putEntry(b, m_entries.at(size_t(group * 8 + i)));
    return b;
}

bool HuesFile::write(const std::string& path, size_t limit) const { return writeBytes(path, bytes(limit)); }

void landTilePixelPositions(std::vector<std::pair<int, int>>& out) {
    out.clear();
    // Row 0 has 2 pixels from x = 21 and row 21 has 44 from x = 0. Row 22 repeats the full width
    // and the rows then narrow back to 2 pixels at row 43. The order of the pairs is the order of
    // the stored pixels, which makeLandTile relies on.
    for (int row = 0; row < 44; ++row) {
        const int width = row < 22 ? 2 * (row + 1) : 2 * (44 - row);
        const int start = row < 22 ? 21 - row : row - 22;
        for (int i = 0; i < width; ++i) out.emplace_back(start + i, row);
    }
}

Bytes makeLandTile(const std::function<uint16_t(int x, int y)>& pixel) {
    std::vector<std::pair<int, int>> pos;
    landTilePixelPositions(pos);
    Bytes b;
    for (auto [x, y] : pos) appendLE16(b, pixel(x, y));
    return b;
}

// `pixels` must hold at least w x h values. Zeros before a run become its skip, counted from the
// end of the previous run: the row 0, 0, A, B, 0, C gives {2, [A, B]} and {1, [C]}. Zeros after
// the last run are not stored, and an empty row gets no runs at all.
Bytes makeArtImage(int w, int h, const std::vector<uint16_t>& pixels, uint32_t header) {
    std::vector<std::vector<ArtRun>> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        int x = 0, gap = 0;
        while (x < w) {
            uint16_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
            if (p == 0) {
                ++gap;
                ++x;
                continue;
            }
            ArtRun run;
            run.skip = uint16_t(gap);
            while (x < w && pixels[size_t(y) * size_t(w) + size_t(x)] != 0)
                run.pixels.push_back(pixels[size_t(y) * size_t(w) + size_t(x++)]);
            rows[size_t(y)].push_back(run);
            gap = 0;
        }
    }
    Bytes b = makeArtImageFromRuns(w, h, rows);
    // makeArtImageFromRuns leaves the header word 0, so it is filled in here, low byte first.
    b[0] = uint8_t(header);
    b[1] = uint8_t(header >> 8);
    b[2] = uint8_t(header >> 16);
    b[3] = uint8_t(header >> 24);
    return b;
}

Bytes makeArtImageFromRuns(int w, int h, const std::vector<std::vector<ArtRun>>& rows,
                           const std::vector<uint16_t>& offsets) {
    Bytes runs;
    std::vector<uint16_t> table;
    for (int y = 0; y < h; ++y) {
        // Offsets count 16-bit words from the start of the run data, not bytes and not from the
        // start of the record. A row with one run of 3 pixels takes 2 + 3 + 2 = 7 words, so the
        // next row starts at 7. The table wraps past 65,535 words.
        table.push_back(uint16_t(runs.size() / 2));
        if (size_t(y) < rows.size())
            for (const ArtRun& r : rows[size_t(y)]) {
                appendLE16(runs, r.skip);
                appendLE16(runs, r.countOverride ? r.countOverride : uint16_t(r.pixels.size()));
                for (uint16_t p : r.pixels) appendLE16(runs, p);
            }
        // A skip and a count of 0 close the row, so a run with no skip and no pixels would itself
        // read as the end.
        appendLE16(runs, 0); // end of row
        appendLE16(runs, 0);
    }
    Bytes b;
    appendLE32(b, 0);
    appendLE16(b, uint16_t(w));
    appendLE16(b, uint16_t(h));
    // Given offsets replace the computed ones row by row; rows beyond the end of `offsets` keep
    // their real position.
    for (int y = 0; y < h; ++y) appendLE16(b, size_t(y) < offsets.size() ? offsets[size_t(y)] : table[size_t(y)]);
    b.insert(b.end(), runs.begin(), runs.end());
    return b;
}

Bytes makePalette(const std::function<void(int index, uint8_t& r, uint8_t& g, uint8_t& b)>& colour) {
    Bytes b;
    for (int i = 0; i < 256; ++i) {
        // The channels start at 0, so a callback that sets only some of them leaves the others
        // dark.
        uint8_t r = 0, g = 0, bl = 0;
        colour(i, r, g, bl);
        b.push_back(r);
        b.push_back(g);
        b.push_back(bl);
    }
    return b;
}

Bytes makeAnimInfo(const std::vector<std::pair<int, std::pair<int8_t, int8_t>>>& entries) {
    Bytes b(2000);
    for (size_t i = 0; i < 1000; ++i) {
        b[i * 2] = 4;
        b[i * 2 + 1] = 2;
    }
    // A body given twice keeps its last pair, and a body outside 0..999 makes at() throw.
    for (auto& [body, v] : entries) {
        b.at(size_t(body) * 2) = uint8_t(v.first);
        b.at(size_t(body) * 2 + 1) = uint8_t(v.second);
    }
    return b;
}

bool writeBytes(const std::string& path, const Bytes& bytes) { return writeFile(path, bytes.data(), bytes.size()); }

// A group is 4 zero header bytes and 8 entries of 68 bytes, 548 in all. Graphics that were never
// set come out as zeros, and the lookup does not add them to the map. Offsets past the 64th are
// dropped.
Bytes AnimDataFile::group(int index) const {
    Bytes out(4, 0);
    for (int i = 0; i < 8; ++i) {
        const auto it = m_entries.find(index * 8 + i);
        const AnimDataSpec none;
        const AnimDataSpec& e = it == m_entries.end() ? none : it->second;
        for (size_t k = 0; k < 64; ++k) out.push_back(uint8_t(k < e.offsets.size() ? e.offsets[k] : 0));
        out.insert(out.end(), {e.kept, e.frameCount, e.interval, e.startDelay});
    }
    return out;
}

Bytes AnimDataFile::bytes(int groups, size_t limit) const {
    Bytes out;
    for (int g = 0; g < groups; ++g) {
        const Bytes b = group(g);
        out.insert(out.end(), b.begin(), b.end());
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

bool AnimDataFile::write(const std::string& path, int groups) const { return writeBytes(path, bytes(groups)); }

HuesFile demoHues() {
    // A spread of readable ramps, each entry lit towards a different colour from a dark
    // shade of it (never 0, which would draw as transparent).
    HuesFile hues;
    // setRamp supplies the name, but its ramp starts at 0, so the colours are replaced by one that
    // starts at 1 in each channel. The full channels lie in 8..31; for 8, shade 0 is 1, shade 16
    // is 4 and shade 31 is 8. The table ends must be set again, as setRamp took them from the old
    // colours.
    for (int i = 0; i < 3000; ++i) {
        const int r = 8 + (i * 7) % 24, g = 8 + (i * 13) % 24, b = 8 + (i * 5) % 24;
        hues.setRamp(i, uint16_t((r << 10) | (g << 5) | b), "hue " + std::to_string(i + 1));
        HueSpec& e = hues.entry(i);
        for (int k = 0; k < 32; ++k)
            e.colors[k] = uint16_t(((1 + (r - 1) * k / 31) << 10) | ((1 + (g - 1) * k / 31) << 5) | (1 + (b - 1) * k / 31));
        e.tableStart = e.colors[0];
        e.tableEnd = e.colors[31];
    }
    // The hues the screens write their words in read on the panels behind them: the front
    // end's labels (847) gold, the shard list's (1153) white, the names and values of the
    // character slots and the status window (902) cream. Their ramps reach the full colour
    // at the grey of the fonts' ink (24 and up).
    const struct {
        int hue, r, g, b;
    } texts[] = {{847, 31, 25, 8}, {1153, 31, 31, 31}, {902, 31, 29, 21}};
    for (const auto& t : texts) {
        // Hue numbers count from 1 and entries from 0, so hue 847 is entry 846.
        HueSpec& e = hues.entry(t.hue - 1);
        for (int k = 0; k < 32; ++k) {
            // Shades 24 to 31 all get the full colour. A channel of 31 is 1 at shade 0, 16 at
            // shade 12 and 31 from shade 24 on.
            const int f = std::min(k, 24);
            e.colors[k] = rgb555(1 + (t.r - 1) * f / 24, 1 + (t.g - 1) * f / 24, 1 + (t.b - 1) * f / 24);
        }
        e.tableStart = e.colors[0];
        e.tableEnd = e.colors[31];
    }
    return hues;
}

// `folder` is joined to the names as it stands, so it must end in '/'. The first failed write
// stops the rest, and files already written stay.
bool writeRenderDemoFiles(const std::string& folder) {
    const HuesFile hues = demoHues();
    Bytes palette = makePalette([](int i, uint8_t& r, uint8_t& g, uint8_t& b) {
        r = uint8_t(i);
        g = uint8_t(i);
        b = uint8_t(i);
    });
    // Body 200 moves slower than the default {4, 2}, so a reader can tell the file was read.
    Bytes anim = makeAnimInfo({{400, {4, 2}}, {401, {4, 2}}, {200, {6, 3}}});
    return hues.write(folder + "hues.mul") && writeBytes(folder + "palette.mul", palette) &&
           writeBytes(folder + "animinfo.mul", anim);
}

} // namespace kvtest
