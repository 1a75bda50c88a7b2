// The server's messages that fill the world, built from their formats by the test shard:
// items on the ground, mobiles with equipment, moves, deletions, equipment, corpses,
// marks, containers and their contents, pick-up answers, the drag animation, the death
// screen, status values, group notices and map displays; and the scripts that play them
// ("populate", "walkers", "pick-up", the hostile cases).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/testshard/ShardMessages.h"

namespace kvtest::shardmsg {

// 0x1A. Optional fields are written, and their flag bits set, when `has*` is true.
struct WorldItem {
    uint32_t serial = 0x40000001;
    uint16_t graphic = 0x0eed;
    bool hasIncrement = false;
    int8_t increment = 0;
    bool hasAmount = false;
    uint16_t amount = 1;
    uint16_t x = 100, y = 100;
    bool hasDirection = false;
    uint8_t direction = 0;
    int8_t z = 0;
    bool hasHue = false;
    uint16_t hue = 0;
    bool hasStatus = false;
    uint8_t status = 0;
};
Bytes worldItem(const WorldItem& item);

// 0x1D.
Bytes deleteObject(uint32_t serial);
// 0x2E.
Bytes equipItem(uint32_t item, uint16_t graphic, int8_t increment, uint8_t layer, uint32_t mobile, uint16_t hue);
// 0x76.
Bytes mapArea(uint8_t area);

struct Mobile {
    uint32_t serial = 2;
    uint16_t body = 400;
    uint16_t x = 100, y = 100;
    int8_t z = 0;
    uint8_t direction = 0; // bit 7: running
    uint16_t hue = 0;
    uint8_t status = 0;
    uint8_t notoriety = 1;
};
// 0x77.
Bytes mobileMoving(const Mobile& m);

struct Equipment {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t layer = 0;
    bool hasHue = false; // sets graphic bit 15 and writes the hue
    uint16_t hue = 0;
};
// 0x78; `terminator` false leaves the closing serial 0 out.
Bytes incomingMobile(const Mobile& m, const std::vector<Equipment>& equipment, bool terminator = true);

struct CorpseEntry {
    uint8_t layer = 0;
    uint32_t serial = 0;
};
// 0x89; a layer byte 0 is appended when `terminator`.
Bytes corpseEquipment(uint32_t corpse, const std::vector<CorpseEntry>& entries, bool terminator = true);
// 0xC4.
Bytes objectMark(uint32_t serial, uint8_t mark);

// 0x23.
Bytes dragAnimation(uint16_t graphic, uint8_t increment, uint32_t source, uint16_t sx, uint16_t sy, int8_t sz,
                    uint32_t target, uint16_t tx, uint16_t ty, int8_t tz);
// 0x24.
Bytes openContainer(uint32_t serial, uint16_t gump);
// 0x88: the title fills its 60-byte field (cut to it).
Bytes paperdoll(uint32_t mobile, const std::string& title, uint8_t flags = 0);

struct ContainerItem {
    uint32_t serial = 0x40000100;
    uint16_t graphic = 0x0eed;
    int8_t increment = 0;
    uint16_t amount = 1;
    uint16_t x = 0, y = 0;
    uint32_t container = 0;
    uint16_t hue = 0;
};
// 0x25.
Bytes containerItem(const ContainerItem& item);
// 0x3C; `countField` replaces the entry count (default: the number of entries).
Bytes containerContents(const std::vector<ContainerItem>& items, int countField = -1);
// 0x27, 0x28, 0x29, 0x2C.
Bytes pickUpRefused(uint8_t reason);
Bytes dropRefused();
Bytes dropAccepted();
Bytes deathScreen(uint8_t action);
// 0x2D: maximum hits, hits, maximum mana, mana, maximum stamina, stamina.
Bytes mobileAttributes(uint32_t serial, const uint16_t values[6]);
// 0xA1, 0xA2, 0xA3.
Bytes statusValue(uint8_t id, uint32_t serial, uint16_t maximum, uint16_t current);
// 0x2F, 0x39, 0x90.
Bytes combatant(uint32_t opponent);
Bytes group(uint32_t first, uint32_t second);
Bytes mapDisplay(uint32_t map, uint16_t art, const uint16_t values[6]);

// The scripts. `player` is the player's placement (serial and cell).
namespace script {
// Serials the scripts use.
constexpr uint32_t BACKPACK = 0x40000010;
constexpr uint32_t BAG = 0x40000011;      // inside the backpack
constexpr uint32_t BAG_COINS = 0x40000012; // inside the bag
constexpr uint32_t CHEST = 0x40000020;
constexpr uint32_t COINS = 0x40000001; // 250 gold coins on the ground, two cells east
constexpr int COINS_DX = 2, COINS_DY = 0;
constexpr uint32_t CORPSE = 0x40000030;
constexpr uint32_t WALKER = 0x00000101;
constexpr uint32_t RUNNER = 0x00000102;
constexpr uint32_t JUMPER = 0x00000103;
constexpr uint32_t QUEUER = 0x00000104;
// The neighbours of the player (see neighbours()).
constexpr uint32_t NEIGHBOUR = 0x00000105;
constexpr uint32_t NEIGHBOUR_ITEM = 0x40000060;
constexpr uint32_t CORPSE_A = 0x40000061;
constexpr uint32_t CORPSE_B = 0x40000062;
// Where they stand, as offsets from the player's cell: on screen the mobile is 44 pixels
// right of the player, the item 44 pixels left, the two corpses 44 pixels below.
constexpr int NEIGHBOUR_DX = 1, NEIGHBOUR_DY = -1;
constexpr int NEIGHBOUR_ITEM_DX = -1, NEIGHBOUR_ITEM_DY = 1;
constexpr int CORPSES_DX = 1, CORPSES_DY = 1;
// A vendor two cells west of the player (44 pixels up and left on screen) with its shop
// containers (layer 26: its stock, layer 27: what it bought) and two offers in its stock.
constexpr uint32_t VENDOR = 0x00000106;
constexpr uint32_t VENDOR_STOCK = 0x400000A0;
constexpr uint32_t VENDOR_RESALE = 0x400000A1;
constexpr uint32_t VENDOR_SHIRTS = 0x400000A2; // 5 shirts at 12 gold
constexpr uint32_t VENDOR_CRATES = 0x400000A3; // 2 crates at 30 gold
constexpr int VENDOR_DX = -2, VENDOR_DY = 0;
// The stack of coins on the ground (0x1A with its amount).
Bytes coins(uint16_t px, uint16_t py);
// Items of the demo world around the player (the coins first), a chest with contents, a
// corpse with its equipment, and mobiles with equipment.
// Ends with neighbours().
std::vector<Bytes> populate(uint32_t player, uint16_t px, uint16_t py);
// Beside the player: a second mobile (an innocent, the one that answers the player's
// speech), a movable item, and two corpses lying on one cell.
std::vector<Bytes> neighbours(uint16_t px, uint16_t py);
// The vendor, its containers and its stock.
std::vector<Bytes> vendor(uint16_t px, uint16_t py);
// Its offer: the prices and names of its stock (0x74) and the shop window (0x24, gump
// 0x30), as a double click on the vendor gets them.
std::vector<Bytes> vendorOffer();
// The player's backpack (0x2E, layer 21) holding a bag.
std::vector<Bytes> carriedPack(uint32_t player);
// A double click on the backpack or the bag: its contents (0x3C: the bag, or a stack of
// coins in the bag), then its window (0x24, art 60). Nothing for another serial.
std::vector<Bytes> openCarried(uint32_t serial);
// Steps of the mobiles of "populate": a walk, a run, a two-cell jump and five queued moves.
std::vector<Bytes> walkers(uint16_t px, uint16_t py);
// Each pick-up refusal reason, 0 to 5.
std::vector<Bytes> pickUpRefusals();
// Short, miscounted and unknown-serial messages that must be dropped unharmed.
std::vector<Bytes> hostile(uint32_t player, uint16_t px, uint16_t py);
} // namespace script

} // namespace kvtest::shardmsg
