#include "support/datagen/DemoMobiles.h"

#include <vector>

#include "support/datagen/AnimWriter.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/TileDataWriter.h"
#include "support/datagen/WorldArt.h"

namespace kvtest {

using namespace DemoMobile;

namespace {

// Actions a human shows: walking, running, standing, war, deaths and the mounted poses.
const std::vector<int32_t> kMoving = {0, 1, 2, 3, 15, 23, 24};
const std::vector<int32_t> kStill = {4, 7, 8, 25};
const std::vector<int32_t> kDeaths = {21, 22};
// The idle fidgets a standing human starts now and then (5 frames each); without their
// records a fidgeting figure would not be drawn at all.
const std::vector<int32_t> kIdle = {5, 6};
constexpr int32_t IDLE_FRAMES = 5;
// What a human does at the server's word: attacks, casting, bowing, saluting, eating, being
// hit (7 frames each); without their records a figure would vanish while it acts.
const std::vector<int32_t> kActs = {9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 31, 32, 33, 34};
constexpr int32_t ACT_FRAMES = 7;

FigureSpec humanShape() {
    FigureSpec s;
    s.width = 22;
    s.height = 56;
    s.centreX = 11;
    s.person = true;
    return s;
}

// The shape of the fidgets and the acts: the figure stays as it stands (what it does shows
// in the server's effects, and a fidget does not stir the picture).
FigureSpec stillShape() {
    FigureSpec s = humanShape();
    s.swing = 0.0;
    return s;
}

FigureSpec lyingShape() {
    FigureSpec s;
    s.width = 54;
    s.height = 16;
    s.centreX = 27;
    s.centreY = -8;
    s.person = true;
    return s;
}

void addHuman(AnimFilesWriter& w, int32_t body) {
    w.addBody(body, kMoving, 9, humanShape());
    w.addBody(body, kStill, 1, humanShape());
    w.addBody(body, kDeaths, 6, lyingShape());
    w.addBody(body, kIdle, IDLE_FRAMES, stillShape());
    w.addBody(body, kActs, ACT_FRAMES, stillShape());
}

void addEquipment(AnimFilesWriter& w, int32_t anim, const OverlaySpec& standing, const OverlaySpec& lying) {
    w.addOverlay(anim, kMoving, 9, humanShape(), standing);
    w.addOverlay(anim, kStill, 1, humanShape(), standing);
    w.addOverlay(anim, kDeaths, 6, lyingShape(), lying);
    w.addOverlay(anim, kIdle, IDLE_FRAMES, stillShape(), standing);
    w.addOverlay(anim, kActs, ACT_FRAMES, stillShape(), standing);
}

Bytes solidArt(int w, int h, uint16_t colour, uint16_t edge) {
    std::vector<uint16_t> px(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? edge : colour;
    return makeArtImage(w, h, px);
}

} // namespace

void addDemoMobileTiles(TileDataWriter& tiles, ArtFilesWriter& art) {
    auto item = [&](int32_t g, const char* name, uint32_t flags, int32_t layer, int32_t anim) {
        ItemTileSpec& t = tiles.item(g);
        t.name = name;
        t.flags = flags;
        t.layer = uint8_t(layer);
        t.animation = uint16_t(anim);
        t.weight = 1;
        t.height = 1;
    };
    constexpr uint32_t WEARABLE = 0x400000, LIGHT = 0x800000, PARTIAL = 0x40000;
    item(ROBE, "hooded robe", WEARABLE | PARTIAL, 22, ROBE_ANIM);
    item(HAIR, "hair", WEARABLE, 11, HAIR_ANIM);
    item(TORCH, "torch", WEARABLE | LIGHT, 2, TORCH_ANIM);
    item(AXE, "war axe", WEARABLE, 1, AXE_ANIM);
    item(SHIRT, "shirt", WEARABLE, 5, SHIRT_ANIM);
    item(PANTS, "trousers", WEARABLE, 4, PANTS_ANIM);
    item(HORSE, "horse", 0, 25, HORSE_ANIM);
    item(CORPSE, "corpse", 0x200000, 0, 0);
    item(CHAIR, "chair", 0, 0, 0);
    tiles.item(CHAIR).height = 5;
    item(BENCH, "bench", 0, 0, 0);
    tiles.item(BENCH).height = 5;
    art.addItem(CHAIR, solidArt(26, 44, rgb555(15, 9, 4), rgb555(6, 3, 1)));
    art.addItem(BENCH, solidArt(44, 30, rgb555(17, 11, 5), rgb555(6, 3, 1)));
}

bool writeDemoAnimFiles(const std::string& folder) {
    AnimFilesWriter w;
    addHuman(w, HUMAN);
    addHuman(w, HUMAN_FEMALE);
    // The horse: its own walking, running and standing records.
    FigureSpec horse;
    horse.width = 50;
    horse.height = 34;
    horse.centreX = 25;
    horse.centreY = -4;
    w.addOverlay(HORSE_ANIM, {23, 24}, 9, horse, {0, 8, 50, 38, AnimPalette::HORSE});
    w.addOverlay(HORSE_ANIM, {25}, 1, horse, {0, 8, 50, 38, AnimPalette::HORSE});
    // The tall creature: a column reaching 120 pixels below its feet.
    FigureSpec tall;
    tall.width = 30;
    tall.height = 70;
    tall.centreX = 15;
    tall.reachBelow = 120;
    w.addBody(TALL, {0, 1}, 5, tall);
    w.addBody(TALL, {2}, 1, tall);
    w.addBody(TALL, {9, 10}, IDLE_FRAMES, tall); // its idle fidgets
    FigureSpec tallLying = lyingShape();
    tallLying.reachBelow = 60;
    w.addBody(TALL, {8, 12}, 6, tallLying);
    // Equipment over the human shape (22 x 56, head rows 0..6) and over the lying shape.
    addEquipment(w, ROBE_ANIM, {0, 0, 22, 52, AnimPalette::ROBE}, {8, 2, 46, 14, AnimPalette::ROBE});
    addEquipment(w, HAIR_ANIM, {6, 0, 16, 4, AnimPalette::HAIR}, {0, 4, 6, 12, AnimPalette::HAIR});
    addEquipment(w, TORCH_ANIM, {17, 10, 22, 40, AnimPalette::WOOD}, {40, 0, 54, 5, AnimPalette::WOOD});
    addEquipment(w, AXE_ANIM, {0, 12, 5, 44, AnimPalette::STEEL}, {10, 0, 30, 4, AnimPalette::STEEL});
    addEquipment(w, SHIRT_ANIM, {2, 8, 20, 30, AnimPalette::SHIRT}, {10, 4, 30, 12, AnimPalette::SHIRT});
    addEquipment(w, PANTS_ANIM, {3, 30, 19, 55, AnimPalette::PANTS}, {30, 4, 50, 12, AnimPalette::PANTS});
    return w.write(folder);
}

} // namespace kvtest
