#include "support/datagen/CreationFiles.h"

#include "support/datagen/GumpArtWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace kvtest {

namespace {

std::string lines(const std::vector<std::string>& text) {
    std::string out;
    for (const std::string& l : text) out += l + "\r\n";
    return out;
}

// A w x h art of the id's colour filled where `inside` holds, transparent elsewhere.
template <class Inside> void addShape(GumpArtWriter& w, int32_t id, int width, int height, Inside inside) {
    const std::vector<uint16_t> readable = readableGumpPixels(id, width, height);
    std::vector<uint16_t> px(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inside(x, y)) px[size_t(y) * size_t(width) + size_t(x)] = readable[size_t(y) * size_t(width) + size_t(x)];
    w.add(id, width, height, px);
}

bool in(const PreviewPiece& p, int x, int y) { return x >= p.left && x < p.right && y >= p.top && y < p.bottom; }

bool inEllipse(int x, int y, double cx, double cy, double rx, double ry) {
    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// The preview's person, facing the viewer: head, neck, shoulders and trunk, arms at the
// sides, legs apart below the hips, feet.
} // namespace

bool previewPerson(int x, int y) {
    const int dx = std::abs(x - 80);
    // The chin stops above the middle of the beard's place and the hair's place is above
    // the head: without them, those stay empty.
    if (inEllipse(x, y, 80, 36, 17, 14)) return true;                  // the head
    if (y >= 55 && y < 64 && dx < 8) return true;                       // the neck
    if (y >= 60 && y < 172) {
        const int half = y < 80 ? 30 : y < 130 ? 30 - (y - 80) / 8 : 24 + (y - 130) / 10;
        if (dx < half) return true;                                     // the trunk
        if (y >= 66 && y < 166 && dx >= 32 && dx < 42) return true;     // the arms
    }
    if (y >= 172 && y < 284 && dx < 28 && (y < 236 || dx > 3)) return true; // the legs
    return y >= 284 && y < 292 && dx > 3 && dx < 32;                    // the feet
}

namespace {

} // namespace

std::string demoProfessionText() {
    return lines({
        "# The professions of the demo world",
        "Begin",
        "Name warrior",
        "TrueName \"Warrior\"",
        "Desc 0",
        "TopLevel true",
        "Gump 5571",
        "Type Profession",
        "Stat Str 35",
        "Stat Dex 20",
        "Stat Int 10",
        "Skill Swordsmanship 50",
        "Skill Tactics 30",
        "Skill Healing 20",
        "End",
        "Begin",
        "Name mage",
        "TrueName \"Mage\"",
        "Desc 1",
        "TopLevel true",
        "Gump 5573",
        "Type Profession",
        "Stat Str 10",
        "Stat Dex 20",
        "Stat Int 35",
        "Skill Magery 50",
        "Skill Meditation 30",
        "Skill EvaluateIntelligence 20",
        "End",
        "Begin",
        "Name crafts",
        "TrueName \"Crafts\"",
        "Desc 2",
        "TopLevel true",
        "Gump 5575",
        "Type Category",
        "Children blacksmith, tailor",
        "End",
        "Begin",
        "Name blacksmith",
        "TrueName \"Blacksmith\"",
        "Desc 3",
        "Gump 5577",
        "Type Profession",
        "Stat Str 40",
        "Stat Dex 15",
        "Stat Int 10",
        "Skill Blacksmith 50",
        "Skill Mining 30",
        "Skill ArmsLore 20",
        "End",
        "Begin",
        "Name tailor",
        "TrueName \"Tailor\"",
        "Desc 4",
        "Gump 5579",
        "Type Profession",
        "Stat Str 20",
        "Stat Dex 30",
        "Stat Int 15",
        "Skill Tailoring 50",
        "Skill Tinkering 30",
        "Skill Cooking 20",
        "End",
    });
}

std::vector<std::u16string> demoProfessionTexts() {
    return {
        u"Advanced",
        u"Warrior",
        u"Mage",
        u"Crafts",
        u"Blacksmith",
        u"Tailor",
        u"",
        u"Choose a profession for your character, or make your own with Advanced.",
        u"Set the three stats and pick any three skills.",
        u"Warriors live by the sword and heal their own wounds.",
        u"Mages bend the world with words of power.",
        u"The crafts make what others use.",
        u"Blacksmiths mine ore and forge arms.",
        u"Tailors sew cloth and leather.",
    };
}

std::vector<std::u16string> demoCityTexts() {
    std::vector<std::u16string> out{u"Choose the city where your journey begins.", u".END"};
    const char16_t* const cities[9][2] = {
        {u"Bryholm", u"A harbour town of traders and sailors."},
        {u"Gasku", u"A fortress city on the northern pass."},
        {u"Halvena", u"The white city of the old kings."},
        {u"Dunreath", u"A mining town under the grey hills."},
        {u"Corvale", u"Farms and mills along the river."},
        {u"Telvoran", u"The city of mages and their towers."},
        {u"Pirsto", u"A free port of the southern isles."},
        {u"Wendle Fen", u"Rangers' huts among the marshes."},
        {u"Ostrel", u"A market town at the crossroads."},
    };
    for (const auto& c : cities) {
        out.push_back(c[0]);
        out.push_back(c[1]);
        out.push_back(u".END");
    }
    return out;
}

std::string demoCreditsText() {
    return lines({
        "! song 3 song 5",
        "! font 1 color #FFD070",
        "Kelvarn Online",
        "",
        "! defaultfont 0 defaultcolor #C0C0C0",
        "Made by the people of the demo world",
        "",
        "! color #FF0000",
        "With thanks to every player",
        "Farewell",
    });
}

void addCreationArts(GumpArtWriter& w) {
    const struct {
        int32_t first, last;
        int width, height;
    } runs[] = {
        // The profession screen: the up button, the pictures (normal and pressed), the title art.
        {4506, 4506, 40, 30}, {4509, 4510, 40, 30}, {5504, 5504, 60, 44}, {5506, 5506, 60, 44}, {5545, 5545, 60, 44},
        {5571, 5580, 60, 44}, {1419, 1419, 100, 80},
        // The slider bar and its knob.
        {213, 213, 8, 12}, {214, 214, 32, 12}, {215, 215, 8, 12}, {216, 216, 8, 16},
        // The creation screen: the preview's backdrop, the name ornaments, the gender buttons.
        {1801, 1801, 80, 8}, {1802, 1802, 6, 26}, {1803, 1803, 204, 6}, {1804, 1804, 6, 26},
        {1805, 1810, 30, 26},
        // The start-city map, its markers; the credits' background.
        {5528, 5528, 380, 380}, {1209, 1210, 10, 10}, {1280, 1280, 640, 480},
    };
    for (const auto& r : runs)
        for (int32_t id = r.first; id <= r.last; ++id) w.addReadable(id, r.width, r.height);
    const int W = 160, H = 300;
    // The preview's backdrop: a border, open inside so that only the pieces fill it.
    addShape(w, 1800, W, H, [](int x, int y) { return x < 3 || y < 3 || x >= 157 || y >= 297; });
    // The paperdoll: bodies, the plain layer, clothes, hair and beards at one origin, each
    // piece the part of a person's shape that it covers.
    for (int32_t body : {1888, 1889}) addShape(w, body, W, H, previewPerson);
    for (int32_t plain : {1890, 1891}) addShape(w, plain, W, H, [](int x, int y) { return x >= 60 && x < 100 && y >= 160 && y < 176; });
    addShape(w, 1848, W, H, [](int x, int y) { return in(PREVIEW_LEGS, x, y) && previewPerson(x, y); });
    addShape(w, 1892, W, H, [](int x, int y) { return in(PREVIEW_LEGS, x, y) && y < 240 && std::abs(x - 80) < 24 + (y - 170) / 5; });
    for (int32_t shirt : {1849, 1812})
        addShape(w, shirt, W, H, [](int x, int y) { return in(PREVIEW_SHIRT, x, y) && previewPerson(x, y); });
    for (int32_t hair : {1875, 1847, 1876, 1842, 1879, 1845, 1877, 1843, 1871, 1844, 1841, 1873, 1839, 1880, 1846, 1870,
                         1836, 1874, 1840})
        addShape(w, hair, W, H, [](int x, int y) { return in(PREVIEW_HAIR, x, y) && inEllipse(x, y, 80, 28, 27, 26); });
    for (int32_t beard = 1881; beard <= 1887; ++beard)
        addShape(w, beard, W, H, [](int x, int y) { return in(PREVIEW_BEARD, x, y) && inEllipse(x, y, 80, 48, 16, 15); });
}

bool writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

bool writeCreationDemoFiles(const std::string& folder) {
    return writeTextFile(folder + "prof.txt", demoProfessionText()) &&
           writeTextFile(folder + "credits.dat", demoCreditsText());
}

} // namespace kvtest
