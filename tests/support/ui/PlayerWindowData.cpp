/*
 * Makes the gump pictures, item pictures and tile records for the player's windows and puts them
 * into writers the caller owns. The skill, shop and party functions each call addPlayerWindowArts
 * before adding their own arts, so a caller using one of them need not add the base set first.
 * Item art and tile data go into separate writers but are keyed by the same PW graphics, so a new
 * item needs its entry in both.
 */
#include "support/ui/PlayerWindowData.h"

#include "support/datagen/RenderData.h"
#include "world/TileData.h"

namespace kvtest {

namespace {
struct ItemArt {
    int32_t graphic;
    int w, h;
};
// The coin pictures are 10, 12 and 14 pixels square, so the size alone tells which amount art was
// drawn.
const ItemArt ITEMS[] = {
    {PW::CHEST, 40, 30}, {PW::BAG, 30, 30},  {PW::COIN, 10, 10},  {PW::COIN + 1, 12, 12}, {PW::COIN + 2, 14, 14},
    {PW::LOAF, 20, 20},  {PW::SHIRT, 20, 20}, {PW::HELM, 20, 20}, {PW::HAIR, 20, 20},     {PW::BOULDER, 200, 200},
    {PW::TABLE, 44, 30}, {PW::WALL, 44, 60},  {0, 8, 8},
};
} // namespace

// For the graphics used here the result stays within 0x0401 to 0x73FF, so it is never 0 and the
// top bit stays clear. Graphic 3821 gives 141377, which leaves 0x6841 after the modulo and becomes
// 0x6C41.
uint16_t itemColour(int32_t graphic) { return uint16_t(0x0400 + (graphic * 37) % 0x7000) | 0x0001; }

void addPlayerWindowArts(GumpArtWriter& w) {
    // The paperdoll, the status bars and the containers: the demo's arts.
    addPlayerWindowFrameArts(w);
    w.addReadable(12, 100, 200, true);
    w.addReadable(13, 100, 200, true);
    // Wear arts, drawn at (8, 19): the shirt on the chest, the helm on the head, the pack behind.
    auto wear = [&w](int32_t id, int x0, int y0, int ww, int hh) {
        // The picture runs from the origin to the block's far corner, with zeros outside the
        // block, so arts drawn at one shared point keep their places on the body. The shirt, 40 x
        // 40 at (30, 60), makes a 70 x 100 picture coloured in columns 30 to 69 and rows 60 to 99.
        std::vector<uint16_t> px(size_t(x0 + ww) * size_t(y0 + hh), 0);
        for (int y = y0; y < y0 + hh; ++y)
            for (int x = x0; x < x0 + ww; ++x) px[size_t(y) * size_t(x0 + ww) + size_t(x)] = gumpIdColor(id);
        w.add(id, x0 + ww, y0 + hh, px);
    };
    wear(50000 + PW::SHIRT_ANIM, 30, 60, 40, 40);
    wear(60000 + PW::SHIRT_ANIM, 30, 60, 40, 40);
    wear(50000 + PW::HELM_ANIM, 35, 5, 30, 20);
    wear(50000 + PW::PACK_ANIM, 0, 100, 20, 30);
    // The journal.
    w.addReadable(2080, 300, 200);
    for (int32_t id : {2084, 2085, 2092, 2093, 2094, 2095}) w.addReadable(id, 16, 16);
    for (int32_t id : {2090, 2091}) w.addReadable(id, 20, 10);
    w.addReadable(2096, 100, 30);
    w.addReadable(31, 16, 10);
    addToolTipArts(w);
}

void addSkillWindowArts(GumpArtWriter& w) {
    addPlayerWindowArts(w);
    auto add = [&w](int32_t id, int ww, int hh) {
        int ew = 0, eh = 0;
        w.sizeOf(id, &ew, &eh);
        // A width still 0 means the writer lacks the art; one added earlier keeps its size.
        if (ew == 0) w.addReadable(id, ww, hh);
    };
    add(8000, 340, 100);
    add(8001, 340, 40);
    add(8002, 340, 40);
    add(8003, 340, 60);
    for (int32_t id : {2086, 2087, 2436, 2438, 2103, 2104}) add(id, 12, 12);
    add(2088, 16, 16);
    add(2100, 100, 16);
    add(2101, 4, 4);
    add(2102, 200, 20);
    add(2105, 120, 30);
    add(2106, 80, 20);
    for (int32_t id : {210, 211}) add(id, 14, 14);
    // The group dialog's buttons.
    for (int32_t id : {5050, 5051, 5052, 5053}) add(id, 40, 16);
}

void addShopArts(GumpArtWriter& w) {
    addPlayerWindowArts(w);
    w.addReadable(2160, 260, 250);
    w.addReadable(2162, 260, 250);
    w.addReadable(2161, 260, 230);
    w.addReadable(2163, 260, 230);
    w.addReadable(57, 4, 4);
    w.addReadable(58, 8, 4);
    w.addReadable(59, 4, 4);
    w.addReadable(55, 14, 14);
    w.addReadable(56, 14, 14);
    w.addReadable(2088, 16, 16);
    w.addReadable(2150, 300, 220);
    for (int32_t id = 2151; id <= 2154; ++id) w.addReadable(id, 14, 14);
    w.addReadable(82, 100, 70);
}

void addPartyArts(GumpArtWriter& w) {
    addPlayerWindowArts(w);
    addChatArts(w);
    w.addReadable(202, 20, 20);
    w.addReadable(203, 25, 20);
    w.addReadable(1141, 200, 20);
    for (int32_t id = 4002; id <= 4031; ++id) w.addReadable(id, 20, 20);
    for (int32_t id = 241; id <= 249; ++id) w.addReadable(id, 40, 20);
}

void addPlayerWindowItems(ArtFilesWriter& art) {
    for (const ItemArt& i : ITEMS)
        art.addItem(i.graphic,
                    makeArtImage(i.w, i.h, std::vector<uint16_t>(size_t(i.w) * size_t(i.h), itemColour(i.graphic))));
}

// The values are positional: after the flags, the second is the layer, the fourth the worn
// animation and the seventh the height. The bag thus has layer 21, PACK_ANIM and height 3.
void addPlayerWindowTiles(TileDataWriter& tiles) {
    tiles.item(PW::CHEST) = {TileFlag::CONTAINER, 50, 0, 0, 0, 0, 0, 3, "chest"};
    for (int32_t g : {3702, 3706, 3648, 4006, 9999}) tiles.item(g) = {TileFlag::CONTAINER, 50, 0, 0, 0, 0, 0, 3, "box"};
    tiles.item(PW::BAG) = {TileFlag::CONTAINER | TileFlag::WEARABLE, 3, 21, 0, PW::PACK_ANIM, 0, 0, 3, "bag"};
    for (int32_t g = PW::COIN; g <= PW::COIN + 2; ++g)
        tiles.item(g) = {TileFlag::STACKABLE, 0, 0, 0, 0, 0, 0, 0, "gold coin%s%"};
    tiles.item(PW::LOAF) = {TileFlag::STACKABLE, 1, 0, 0, 0, 0, 0, 1, "loa%ves/f%"};
    tiles.item(PW::SHIRT) = {TileFlag::WEARABLE | TileFlag::PARTIAL_HUE, 1, 5, 0, PW::SHIRT_ANIM, 0, 0, 1, "shirt"};
    tiles.item(PW::HELM) = {TileFlag::WEARABLE, 1, 22, 0, PW::HELM_ANIM, 0, 0, 1, "helm"};
    tiles.item(PW::HAIR) = {TileFlag::WEARABLE, 0, 11, 0, 0, 0, 0, 1, "hair"};
    tiles.item(PW::BOULDER) = {0, 255, 0, 0, 0, 0, 0, 10, "boulder"};
    tiles.item(PW::TABLE) = {TileFlag::SURFACE, 255, 0, 0, 0, 0, 0, 6, "table"};
    tiles.item(PW::WALL) = {TileFlag::IMPASSABLE, 255, 0, 0, 0, 0, 0, 20, "wall"};
}

} // namespace kvtest
