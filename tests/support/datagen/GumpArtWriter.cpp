#include "support/datagen/GumpArtWriter.h"
#include "support/datagen/ReaderFiles.h"
#include "support/ui/BookWindowData.h"

#include "support/datagen/FrontEndArt.h"
#include "support/datagen/CreationFiles.h"
#include "support/datagen/DemoMobiles.h"

#include "support/datagen/ByteAppend.h"
#include "support/datagen/GumpLook.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace kvtest {

namespace {



// The box background 2600-2608: the top row holds a messenger window's title (drawn from
// y 16, clipped to the row) and its title buttons, the bottom row its action buttons.
constexpr NinePieceSize BOX_BACKGROUND{20, 40, 36};

std::vector<GumpRun> rowRuns(const uint16_t* row, int w) {
    std::vector<GumpRun> runs;
    for (int x = 0; x < w;) {
        int end = x;
        while (end < w && row[end] == row[x] && end - x < 0xffff) ++end;
        runs.push_back({row[x], uint16_t(end - x)});
        x = end;
    }
    return runs;
}

} // namespace

Bytes makeGumpArtFromRuns(const std::vector<std::vector<GumpRun>>& rows, const std::vector<uint32_t>& offsets) {
    Bytes b;
    uint32_t at = uint32_t(rows.size());
    for (size_t y = 0; y < rows.size(); ++y) {
        appendLE32(b, y < offsets.size() ? offsets[y] : at);
        at += uint32_t(rows[y].size());
    }
    for (const auto& row : rows)
        for (const GumpRun& r : row) appendLE32(b, uint32_t(r.color) | (uint32_t(r.length) << 16));
    return b;
}

Bytes makeGumpArt(int w, int h, const std::vector<uint16_t>& pixels) {
    std::vector<std::vector<GumpRun>> rows;
    for (int y = 0; y < h; ++y) rows.push_back(rowRuns(pixels.data() + size_t(y) * size_t(w), w));
    return makeGumpArtFromRuns(rows);
}

int32_t gumpArtExtra(int w, int h) { return int32_t((uint32_t(w) << 16) | (uint32_t(h) & 0xffff)); }

uint16_t gumpIdColor(int32_t id) {
    const uint32_t u = uint32_t(id);
    return rgb555(int(6 + (u * 7) % 22), int(6 + (u * 13 + 5) % 22), int(6 + (u * 17 + 11) % 22));
}

std::vector<uint16_t> readableGumpPixels(int32_t id, int w, int h, bool hole) {
    std::vector<uint16_t> px = gumpLookPixels(id, w, h);
    if (hole)
        for (int y = h / 3; y < 2 * h / 3; ++y)
            for (int x = w / 3; x < 2 * w / 3; ++x) px[size_t(y) * size_t(w) + size_t(x)] = 0;
    return px;
}

void GumpArtWriter::add(int32_t id, int w, int h, const std::vector<uint16_t>& pixels) {
    m_mul.add(id, makeGumpArt(w, h, pixels), gumpArtExtra(w, h));
    m_arts[id] = Art{w, h, pixels};
}

void GumpArtWriter::addReadable(int32_t id, int w, int h, bool hole) { add(id, w, h, readableGumpPixels(id, w, h, hole)); }

void GumpArtWriter::addNinePiece(int32_t base, NinePieceSize size, bool ornaments) {
    const int c = size.corner, e = size.edge, b = size.band > 0 ? size.band : c;
    const int sizes[9][2] = {{c, b}, {e, b}, {c, b}, {c, e}, {e, e}, {c, e}, {c, b}, {e, b}, {c, b}};
    addNinePieceOfSizes(base, sizes);
    if (!ornaments) return;
    for (int i = 11; i <= 18; ++i) {
        const bool side = i >= 13 && i <= 16;
        add(base + i, side ? 8 : 12, side ? 12 : 8, ornamentLookPixels(base + i, side ? 8 : 12, side ? 12 : 8));
    }
}

void GumpArtWriter::addNinePieceOfSizes(int32_t base, const int sizes[9][2]) {
    for (int i = 0; i < 9; ++i) add(base + i, sizes[i][0], sizes[i][1], ninePieceLookPixels(base, i, sizes));
}

void GumpArtWriter::addThreePieceBar(int32_t base, int cap, int middle, int height) {
    addReadable(base, cap, height);
    addReadable(base + 1, middle, height);
    addReadable(base + 2, cap, height);
}

void GumpArtWriter::addRecord(int32_t id, const Bytes& record, int32_t extra) {
    m_mul.add(id, record, extra);
    m_arts.erase(id);
}

void GumpArtWriter::setRaw(int32_t id, int32_t offset, int32_t length, int32_t extra) {
    m_mul.setRaw(id, offset, length, extra);
    m_arts.erase(id);
}

void GumpArtWriter::makePlain() {
    for (auto& [id, art] : m_arts) {
        const uint16_t colour = gumpIdColor(id);
        for (uint16_t& p : art.pixels)
            if (p) p = colour;
        m_mul.add(id, makeGumpArt(art.w, art.h, art.pixels), gumpArtExtra(art.w, art.h));
    }
}

void GumpArtWriter::sizeOf(int32_t id, int* w, int* h) const {
    auto it = m_arts.find(id);
    *w = it == m_arts.end() ? 0 : it->second.w;
    *h = it == m_arts.end() ? 0 : it->second.h;
}

const std::vector<uint16_t>& GumpArtWriter::pixelsOf(int32_t id) const {
    static const std::vector<uint16_t> none;
    auto it = m_arts.find(id);
    return it == m_arts.end() ? none : it->second.pixels;
}

bool GumpArtWriter::write(const std::string& folder) const {
    return m_mul.write(folder + "gumpidx.mul", folder + "gumpart.mul");
}

std::vector<BadGumpRecord> addBadGumpRecords(GumpArtWriter& writer, int32_t first) {
    std::vector<BadGumpRecord> list;
    int32_t id = first;
    auto add = [&](const char* fault, const Bytes& record, int32_t extra) {
        writer.addRecord(id, record, extra);
        list.push_back({id++, fault});
    };
    const uint16_t c = gumpIdColor(first);
    const std::vector<std::vector<GumpRun>> good4x3(3, {{c, 4}});

    add("row offset past the record's end", makeGumpArtFromRuns(good4x3, {3, 100000, 5}), gumpArtExtra(4, 3));
    add("row offset 0xFFFFFFFF", makeGumpArtFromRuns(good4x3, {0xffffffffu, 4, 5}), gumpArtExtra(4, 3));
    add("row offsets inside the row table", makeGumpArtFromRuns(good4x3, {0, 1, 2}), gumpArtExtra(4, 3));
    add("runs longer than the width", makeGumpArtFromRuns({{{c, 30}}, {{c, 2}, {c, 40}}}), gumpArtExtra(10, 2));
    add("runs past 1,024 pixels", makeGumpArtFromRuns({{{c, 2000}}, {{c, 1000}, {c, 1000}}}), gumpArtExtra(2000, 2));
    add("zero-length runs", makeGumpArtFromRuns({{{c, 0}, {c, 0}, {c, 0}}, {{c, 0}}}), gumpArtExtra(8, 2));
    // The last row's runs stop short of the width where the record ends.
    add("runs cut by the record's end", makeGumpArtFromRuns({{{c, 8}}, {{c, 3}}}), gumpArtExtra(8, 2));
    Bytes shortTable;
    appendLE32(shortTable, 3);
    appendLE32(shortTable, uint32_t(c) | (4u << 16));
    add("record shorter than its row table", shortTable, gumpArtExtra(4, 50));
    add("empty record", Bytes{}, gumpArtExtra(4, 4));
    add("width 0", makeGumpArtFromRuns({{{c, 0}}, {{c, 0}}}), gumpArtExtra(0, 2));
    add("height 0", makeGumpArtFromRuns({}), gumpArtExtra(10, 0));
    Bytes ragged = makeGumpArtFromRuns(good4x3);
    ragged.resize(ragged.size() - 2);
    add("length not a multiple of 4", ragged, gumpArtExtra(4, 3));
    add("size 65535 x 65535 over a small record", makeGumpArtFromRuns(good4x3), gumpArtExtra(0xffff, 0xffff));
    return list;
}

void addControlArts(GumpArtWriter& w) {
    const struct {
        int32_t first, last;
        int width, height;
    } runs[] = {
        {250, 253, 16, 16}, {254, 254, 16, 10}, {255, 255, 16, 8}, {256, 256, 16, 12}, {257, 257, 16, 8},
        {1150, 1155, 40, 20}, {2151, 2154, 20, 20}, {2360, 2362, 12, 12}, {2363, 2371, 100, 20},
        {2437, 2437, 8, 8}, {5009, 5009, 8, 8}, {2443, 2444, 160, 24}, {2445, 2445, 120, 24}, {2446, 2446, 140, 24},
    };
    for (const auto& r : runs)
        for (int32_t id = r.first; id <= r.last; ++id) w.addReadable(id, r.width, r.height);
    w.addNinePiece(2600, BOX_BACKGROUND, true);
    // The fields' background has no ornaments: clasps at random places along a 30-pixel
    // field read as specks, not as a border.
    w.addNinePiece(3000, {4, 8});
}

void addOptionsArts(GumpArtWriter& w) {
    const struct {
        int32_t first, last;
        int width, height;
    } runs[] = {
        {202, 202, 40, 480}, {203, 203, 45, 480}, {208, 211, 16, 16}, {213, 213, 10, 12}, {214, 214, 20, 12},
        {215, 215, 10, 12},  {216, 216, 8, 12},   {238, 249, 60, 22}, {250, 253, 16, 16}, {254, 254, 16, 10},
        {255, 255, 16, 8},   {256, 256, 16, 12},  {257, 257, 16, 8},  {2151, 2154, 20, 20}, {2430, 2431, 170, 100},
        {2432, 2434, 170, 130}, {2435, 2436, 10, 8}, {2440, 2446, 120, 24}, {2450, 2471, 40, 20}, {2472, 2474, 30, 20},
        {2485, 2485, 100, 10},
        {5000, 5001, 30, 30},
    };
    for (const auto& r : runs)
        for (int32_t id = r.first; id <= r.last; ++id) w.addReadable(id, r.width, r.height);
    // The swatch: a 2-pixel rim around a transparent middle that takes the colour.
    std::vector<uint16_t> swatch(20 * 20, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (x < 2 || y < 2 || x >= 18 || y >= 18) swatch[size_t(y * 20 + x)] = 0x4210;
    w.add(212, 20, 20, swatch);
    // The tabs, their top-left corner transparent.
    for (int32_t id = 217; id <= 237; ++id) {
        std::vector<uint16_t> px = readableGumpPixels(id, 47, 60);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) px[size_t(y * 47 + x)] = 0;
        w.add(id, 47, 60, px);
    }
    w.addNinePiece(2600, BOX_BACKGROUND, true);
}

void addListArts(GumpArtWriter& w) {
    const struct {
        int32_t id;
        int width, height;
    } arts[] = {
        {2485, 100, 10}, {2486, 80, 6}, {2487, 80, 5}, {2488, 80, 7}, {2489, 100, 8}, // the list frame
        {2490, 100, 10}, {2494, 100, 8},                                              // no middle pieces
        {5109, 6, 14},   {5110, 6, 14},                                               // the highlight masks
        {2435, 10, 8},   {2436, 10, 8},  {2438, 8, 8},                                // scroll arrows
        {2425, 170, 130}, {2426, 170, 130}, {5031, 16, 16},                           // the 8-bit edit list
        {2430, 170, 100}, {2431, 170, 100},                                           // the UTF-16 edit list
    };
    for (const auto& a : arts) w.addReadable(a.id, a.width, a.height);
}

void addWindowArts(GumpArtWriter& w) {
    const struct {
        int32_t first, last;
        int width, height;
    } runs[] = {
        {2140, 2140, 170, 64}, {2117, 2118, 8, 14}, {2141, 2142, 30, 20}, {2076, 2076, 30, 20},  // amount
        {2110, 2110, 290, 220}, {2131, 2131, 60, 30}, {2111, 2116, 20, 20}, {2119, 2130, 40, 20}, // fighting
        {4200, 4200, 40, 8}, {4201, 4201, 40, 6},                                               // target bar
    };
    for (const auto& r : runs)
        for (int32_t id = r.first; id <= r.last; ++id) w.addReadable(id, r.width, r.height);
    // The eight arrows, each of a size of its own.
    for (int32_t i = 0; i < 8; ++i) w.addReadable(4500 + i, 16 + 2 * i, 24 - 2 * i);
}

void addChatArts(GumpArtWriter& w) {
    w.addReadable(2642, 48, 36, true);
    w.addReadable(2643, 48, 36, true);
    w.addReadable(2700, 32, 4);
    w.addReadable(2701, 4, 32);
    w.addReadable(2703, 8, 8);
    for (int32_t id : {2708, 2709, 2710, 2711}) w.addReadable(id, 14, 16);
    w.addReadable(2714, 28, 16);
    w.addReadable(2715, 28, 16);
}

void addMailbagArts(GumpArtWriter& w) {
    w.addReadable(4000, 40, 30, true);
    w.addReadable(4001, 40, 30, true);
    for (int32_t id = 4002; id <= 4031; ++id) w.addReadable(id, 30, 16);
}

void addMessengerArts(GumpArtWriter& w) {
    addChatArts(w);
    w.addNinePiece(3500, {16, 32});
    addMailbagArts(w);
    w.addReadable(210, 14, 14);
    w.addReadable(211, 14, 14);
}

void addToolTipArts(GumpArtWriter& w) {
    const int sizes[9][2] = {{4, 4}, {245, 4}, {4, 4}, {4, 244}, {240, 240}, {4, 244}, {4, 4}, {245, 4}, {4, 4}};
    w.addNinePieceOfSizes(3000, sizes);
}

void addPaperdollButtonArts(GumpArtWriter& w) {
    w.addReadable(2002, 20, 30);
    w.addReadable(2030, 100, 30);
    for (int32_t id = 2006; id <= 2029; ++id) w.addReadable(id, 20, 20);
    for (int32_t id = 2031; id <= 2033; ++id) w.addReadable(id, 20, 20);
}

namespace {

// The full status window with the names of the values engraved beside them: each name ends
// 6 pixels before its value's column (86 and 173) on the value's row (12 pixels apart from
// row 62, the name's at 43).
std::vector<uint16_t> statusFormPixels(int w, int h) {
    std::vector<uint16_t> px = readableGumpPixels(2050, w, h);
    const struct {
        const char* label;
        int column, top;
    } labels[] = {
        {"NAME", 86, 43}, {"STR", 86, 62},  {"DEX", 86, 74},  {"INT", 86, 86},   {"SEX", 86, 98},  {"AR", 86, 110},
        {"HITS", 173, 62}, {"MANA", 173, 74}, {"STAM", 173, 86}, {"GOLD", 173, 98}, {"WT", 173, 110},
    };
    for (const auto& l : labels) {
        const int x = l.column - 6 - lookTextWidth(l.label);
        drawLookText(px, w, h, x + 1, l.top + 1, l.label, rgb555(2, 2, 4));
        drawLookText(px, w, h, x, l.top, l.label, rgb555(29, 23, 9));
    }
    return px;
}

} // namespace

void addPlayerWindowFrameArts(GumpArtWriter& w) {
    for (int32_t id : {2000, 2001}) w.addReadable(id, 262, 324);
    addPaperdollButtonArts(w);
    w.add(2050, 276, 140, statusFormPixels(276, 140));
    w.addReadable(2051, 160, 60);
    w.addReadable(2055, 160, 60);
    w.addReadable(2052, 160, 50);
    for (int32_t id : {40, 41, 2053, 2054, 2056, 2057}) w.addReadable(id, 109, 11);
    const int containers[][3] = {{9, 140, 200},  {60, 200, 180}, {61, 150, 140},   {62, 160, 160},   {63, 200, 140},
                                 {64, 160, 140}, {65, 180, 140}, {66, 180, 190},   {2330, 282, 230}, {2350, 282, 210},
                                 {80, 60, 40},   {69, 10, 10},   {70, 10, 10},     {2331, 30, 30}};
    for (const auto& c : containers) w.addReadable(c[0], c[1], c[2]);
}

bool writeGumpDemoFiles(const std::string& folder) {
    GumpArtWriter gumps;
    addDemoGumpArts(gumps);
    return gumps.write(folder);
}

const GumpArtWriter& demoGumpArts() {
    static const GumpArtWriter arts = [] {
        GumpArtWriter w;
        addDemoGumpArts(w);
        return w;
    }();
    return arts;
}

namespace {

// The paperdoll's person (12 male, 13 female) and what it wears (50000 + the item's
// animation number), cut from the creation preview's person at three quarters of its size:
// the body in a skin tone, the clothes in greys, which the items' hues colour.
void addPaperdollFigureArts(GumpArtWriter& gumps) {
    const int W = 120, H = 225;
    auto art = [&](int32_t id, int base, const std::function<bool(int, int)>& covers, bool skin = false) {
        std::vector<uint16_t> px(size_t(W) * H, 0);
        auto on = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= W || y >= H) return false;
            const int sx = x * 160 / W, sy = y * 300 / H;
            return previewPerson(sx, sy) && covers(sx, sy);
        };
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (!on(x, y)) continue;
                const bool edge = !on(x - 1, y) || !on(x + 1, y) || !on(x, y - 1) || !on(x, y + 1);
                const int shade = edge ? base / 3 : std::clamp(base + 3 - std::abs(x - W / 2) / 8 + int((x * 7 + y * 13) % 5 == 0), 1, 31);
                px[size_t(y) * W + x] = skin ? rgb555(shade, shade * 3 / 4, shade * 3 / 5) : rgb555(shade, shade, shade);
            }
        gumps.add(id, W, H, px);
    };
    auto any = [](int, int) { return true; };
    art(12, 26, any, true);
    art(13, 26, [](int x, int y) { return y < 180 || std::abs(x - 80) > 2; }, true);
    art(50000 + DemoMobile::SHIRT_ANIM, 26, [](int, int y) { return y >= 60 && y < 150; });
    art(50000 + DemoMobile::PANTS_ANIM, 12, [](int, int y) { return y >= 150 && y < 284; });
    art(50000 + DemoMobile::ROBE_ANIM, 14, [](int x, int y) { return y >= 8 && !(y >= 18 && y < 52 && std::abs(x - 80) < 13); });
    art(50000 + DemoMobile::HAIR_ANIM, 10, [](int x, int y) { return y < 24 || (y < 40 && std::abs(x - 80) > 13); });
}

} // namespace

void addDemoGumpArts(GumpArtWriter& gumps) {
    // The options window first: the ids it shares with others take theirs.
    addOptionsArts(gumps);
    // The reading corner's windows first: an id another window also draws keeps that
    // window's picture.
    addBookArts(gumps);
    addSpellbookArts(gumps);
    addBoardArts(gumps);
    addChatArts(gumps);
    addMailbagArts(gumps);
    addListArts(gumps);
    addWindowArts(gumps);
    // The controls' arts, then the nine-piece backgrounds and frames of the windows, each
    // family in sizes of its own.
    addControlArts(gumps);
    // The field background shares its pieces with the tooltip box, which needs its sizes.
    addToolTipArts(gumps);
    addReaderArts(gumps);
    gumps.addNinePiece(3500, {16, 32});
    gumps.addNinePiece(3600, {12, 24});
    gumps.addNinePiece(5054, {10, 30});
    gumps.addNinePiece(5100, {14, 28}, true);
    gumps.addNinePiece(5170, {18, 36});
    // Single pictures: buttons, fields and panels.
    const struct {
        int32_t id;
        int w, h;
    } singles[] = {
        {1140, 60, 24}, {1141, 60, 24}, {1417, 80, 60}, {1418, 120, 40}, {1419, 100, 80},
        {2070, 200, 120}, {5000, 320, 240}, {5500, 64, 32}, {5536, 64, 32},
    };
    for (const auto& s : singles) gumps.addReadable(s.id, s.w, s.h);
    // The paperdoll, the status bars and the container windows, as the tests have them.
    addPlayerWindowFrameArts(gumps);
    // The shop and bill (purchase and sale frames, the row dividers, the quantity buttons and
    // the thumb) and the secure-trade frame with its container view.
    const int shop[][3] = {{2160, 260, 250}, {2162, 260, 250}, {2161, 260, 230}, {2163, 260, 230}, {57, 4, 4},
                           {58, 8, 4},       {59, 4, 4},       {55, 14, 14},     {56, 14, 14},     {2088, 16, 16},
                           {2150, 300, 220}, {82, 100, 70}};
    for (const auto& a : shop) gumps.addReadable(a[0], a[1], a[2]);
    addFrontEndArts(gumps);
    addPaperdollFigureArts(gumps);
    // The item menus, the text query and the dye tub's hue picker: the picture strip's frame,
    // the string menu's toggles and buttons, the query's buttons and its field's other arts,
    // the picker's frame and OK button.
    const int menus[][3] = {{2320, 296, 130}, {5002, 20, 20}, {5003, 20, 20}, {5042, 60, 22}, {5043, 60, 22},
                            {5200, 60, 22},   {5201, 60, 22}, {1142, 60, 24}, {1143, 60, 24}, {2310, 260, 170},
                            {2311, 40, 20},   {2312, 40, 20}, {2313, 40, 20}};
    for (const auto& a : menus) gumps.addReadable(a[0], a[1], a[2]);
    for (int32_t id = 1144; id <= 1149; ++id) gumps.addReadable(id, 60, 22);
    // Lightning: ten jagged bolts, 40 x 120, on a transparent ground.
    for (int32_t i = 0; i < 10; ++i) {
        const int w = 40, h = 120;
        std::vector<uint16_t> px(size_t(w * h), 0);
        int x = 20;
        for (int y = 0; y < h; ++y) {
            x += ((y * 7 + i * 13) % 11) / 4 - 1;
            x = x < 3 ? 3 : x > w - 4 ? w - 4 : x;
            for (int dx = -2; dx <= 2; ++dx) px[size_t(y * w + x + dx)] = dx == 0 ? rgb555(31, 31, 31) : rgb555(20, 22, 31);
        }
        gumps.add(20000 + i, w, h, px);
    }
    // The snowflake arts of the weather: 6001 must exist for snow; a flake's look is the
    // top-left 3 x 3 of 6000.
    const uint16_t w = 0x7fff, b = rgb555(22, 26, 31);
    gumps.add(6000, 3, 3, {b, w, b, w, w, w, b, w, b});
    gumps.add(6001, 3, 3, {0, w, 0, w, b, w, 0, w, 0});
}

} // namespace kvtest
