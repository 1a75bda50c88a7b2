// The demo world: a small readable piece of map around cell (64, 64) with grass, a hill
// of rock and earth (so that stretched tiles show), a lake, two roads, three houses of
// statics with floors, walls and roofs, trees and lamps that light the night. Every kind
// of land has its own colour; the items the server sends are drawn as what they are (a
// chest, coins, a book, a backpack, ...).
#pragma once
#include <string>

namespace kvtest {

// Map cells worth looking at.
struct DemoSpot {
    const char* name;
    int x, y, z;
};
extern const DemoSpot DEMO_SPOTS[];
extern const int DEMO_SPOT_COUNT;

// Graphics of the demo (land and items), for tests that look for them.
namespace DemoGraphic {
constexpr int GRASS = 3, ROAD = 4, WATER = 5, ROCK = 6, SAND = 7;
constexpr int WALL_X = 1000, WALL_Y = 1001, FLOOR = 1002, ROOF = 1003, DOOR = 1004;
constexpr int TREE = 1010, BUSH = 1011, LAMP = 1020, BRAZIER = 2555, MARKER = 1030;
// Items the server puts into the world (the test shard's scripts): a chest (a container), a
// crate, a stack of coins, a shirt worn in layer 5.
constexpr int ITEM_CHEST = 1040, ITEM_CRATE = 1041, ITEM_COINS = 1042, ITEM_SHIRT = 1043;
// The reading corner of the demo shard: a bulletin board (a container of messages), a book,
// a spellbook (a container of spells) and what they hold.
constexpr int ITEM_BOARD = 1044, ITEM_BOOK = 1045, ITEM_SPELLBOOK = 1046, ITEM_MESSAGE = 1047, ITEM_SPELL = 1048;
// A map item (tile flag 0x100000): its course map opens with a double click.
constexpr int ITEM_MAP = 1049;
// What the player carries: a backpack (worn in layer 21) and a bag inside it.
constexpr int ITEM_BACKPACK = 1050, ITEM_BAG = 1051;
// Effects: an arrow pointing along +x (its turn shows), a fireball of five frames (the
// tile quality byte), a flickering banner of animated art standing in the town, and the
// explosions that end flights (four frames each).
constexpr int ARROW = 1060, FIREBALL = 1061, BANNER = 1070;
constexpr int EXPLOSION = 14001, MOBILE_EXPLOSION = 14027;
} // namespace DemoGraphic

// Writes map0.mul, staidx0.mul/statics0.mul, artidx.mul/art.mul (with the cursor arts),
// texidx.mul/texmaps.mul, tiledata.mul and lightidx.mul/light.mul into `folder` (ending
// in '/').
bool writeWorldDemoFiles(const std::string& folder);

} // namespace kvtest
