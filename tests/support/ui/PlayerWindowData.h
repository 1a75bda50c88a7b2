// What the player's own windows are tested and shown with: their gump arts (containers 9,
// 60, 62, 2330, 2350; the paperdoll 2000-2033, bodies 12/13 and 50000+/60000+ wear arts;
// the status bar; the journal; the tooltip frame 3000-3008 at its fixed sizes), item art
// of one colour each, and tile data of wearable, stackable, surface, partial-hue and
// amount-art tiles.
#pragma once
#include <cstdint>

#include "support/datagen/GumpArtWriter.h"
#include "support/datagen/TileDataWriter.h"
#include "support/datagen/WorldArt.h"

namespace kvtest {

namespace PW {
constexpr int32_t CHEST = 3703;   // container on art 62
constexpr int32_t BAG = 3701;     // container on art 60 (also the backpack, worn in layer 21)
constexpr int32_t COIN = 3821;    // amount art 3821-3823
constexpr int32_t LOAF = 4155;    // stackable
constexpr int32_t SHIRT = 5399;   // wearable, layer 5, animation 100
constexpr int32_t HELM = 5138;    // wearable, layer 22, animation 101
constexpr int32_t HAIR = 8251;    // wearable, layer 11
constexpr int32_t BOULDER = 4963; // 200 x 200
constexpr int32_t TABLE = 2940;   // surface, 6 high
constexpr int32_t WALL = 1801;    // impassable, 20 high
constexpr int32_t GUMP_ITEM = 13700; // shown as gump art 2331
constexpr int32_t SHIRT_ANIM = 100, HELM_ANIM = 101, PACK_ANIM = 102;
} // namespace PW

// The colour an item graphic's art is painted in.
uint16_t itemColour(int32_t graphic);
// The gump arts of the windows (added after the control arts, so the tooltip frame takes
// its fixed sizes).
void addPlayerWindowArts(GumpArtWriter& w);
// The skills window's arts (background 8000-8003, arrows, lock faces, use buttons, the
// "Show Real" box), added after addPlayerWindowArts where it lacks them.
void addSkillWindowArts(GumpArtWriter& w);
// The shop, bill and trade arts (frames 2160-2163, dividers 57-59, quantity buttons 55/56,
// the thumb 2088; the trade frame 2150, its boxes 2151-2154 and the view art 82) beside
// addPlayerWindowArts.
void addShopArts(GumpArtWriter& w);
// The party windows' arts beside addPlayerWindowArts: the spacers 202/203 (20 and 25 wide)
// that widen the party window to 500, the row strip 1141 (200 x 20), the party buttons and
// loot faces 4002-4031 (20 x 20), OK 247-249 and cancel 241/243 (40 x 20), and the chat
// frame strips and grip of addChatArts.
void addPartyArts(GumpArtWriter& w);
// The item arts.
void addPlayerWindowItems(ArtFilesWriter& art);
// The tile data of those items.
void addPlayerWindowTiles(TileDataWriter& tiles);

} // namespace kvtest
