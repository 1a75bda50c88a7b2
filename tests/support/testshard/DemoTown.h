// The demo town's people and things beyond the reading corner and the vendor, and what they
// answer: a skill trainer, a healer (and a restless spirit whose touch kills, so the healer
// has someone to raise), Corwin (a second player who trades and joins parties), a guide
// stone (a server-described gump with pages, an HTML box, a check box, a text field and
// buttons that lead to a string menu for the weather, a text query, the tinker's item menu,
// a prompt for a secret word and the pointer toward the healer), a journal the player writes
// in (its title, author and pages kept as sent), the tinker's tools, a dye tub (the hue
// picker), the town's banner (a sign), the spells of the spellbook (a target, then their
// effects and sounds), the region east of the town with its own music, the weather that comes and goes
// and the map-block check.
#pragma once

#include "support/testshard/ShardMessages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

namespace demo {
// Mobiles.
constexpr uint32_t TRAINER = 0x00000110, HEALER = 0x00000111, CORWIN = 0x00000112, SPIRIT = 0x00000113;
// Items on the ground.
constexpr uint32_t GUIDE = 0x400000B0, TOOLS = 0x400000B1, TUB = 0x400000B2, BANNER = 0x400000B3;
// A journal the player may write in (a whole, editable book of blank pages).
constexpr uint32_t JOURNAL = 0x400000B4;
constexpr uint16_t JOURNAL_PAGES = 4;
// The trade containers (worn out of sight on layer 28) and what Corwin offers.
constexpr uint32_t OWN_TRADE = 0x400000C0, CORWIN_TRADE = 0x400000C1, CORWIN_OFFER = 0x400000C2;
constexpr uint8_t TRADE_LAYER = 28;
// Where they stand, as offsets from the player's first cell.
constexpr int TRAINER_DX = 2, TRAINER_DY = -3, HEALER_DX = -3, HEALER_DY = -3, CORWIN_DX = 3, CORWIN_DY = -1;
constexpr int SPIRIT_DX = -1, SPIRIT_DY = -4, GUIDE_DX = -4, GUIDE_DY = 2, TOOLS_DX = -2, TOOLS_DY = 3;
constexpr int TUB_DX = -3, TUB_DY = 1, BANNER_DX = 0, BANNER_DY = -3, JOURNAL_DX = -2, JOURNAL_DY = 1;
// The art of the banner's sign.
constexpr uint16_t BANNER_SIGN_ART = 2070;
// The guide's gump, the menus and queries it leads to, and the target cursors the shard asks for.
constexpr uint32_t GUIDE_GUMP = 0x0DE0;
constexpr uint16_t WEATHER_MENU = 1, TOOLS_MENU = 2, MOTTO_QUERY = 3;
constexpr uint32_t SECRET_PROMPT = 0x0DE1;
constexpr uint16_t DYE_VALUE = 0x0DE2, TUB_HUE = 0x0021;
constexpr uint32_t SPELL_CURSOR = 0x5000, PARTY_CURSOR = 0x6001;
// Cells east of the first cell by this much or more are the fields, with their own song.
constexpr int FIELDS_DX = 6;
constexpr uint16_t TOWN_SONG = 5, FIELDS_SONG = 11;
// The sounds of the spells, the healer and the tools.
constexpr uint16_t SOUND_FIRE = 520, SOUND_THUNDER = 41, SOUND_HEAL = 498, SOUND_MAGIC = 510, SOUND_TOOLS = 42;
// The skill the trainer teaches (an index from 0) and its first value (tenths).
constexpr uint16_t TAUGHT_SKILL = 25, TAUGHT_START = 312;

// What the town sends when the player arrives around (px, py).
std::vector<Bytes> townsfolk(uint32_t player, uint16_t px, uint16_t py);
// The name a single click shows, or null for a serial of no town object.
const char* townName(uint32_t serial);
// Corwin's status (0x11), for his bars.
Bytes corwinStatus();
// The weather of step `n` of the demo's cycle (rain, clear, snow, clear, storm, clear).
Bytes weatherStep(unsigned n);
} // namespace demo

// What the town remembers of the player between messages.
struct DemoTown {
    int homeX = 64, homeY = 64, x = 64, y = 64;
    uint8_t facing = 4;
    bool dead = false, inFields = false, inParty = false, trading = false, accepted = false;
    uint32_t offered = 0; // the item the player put into the trade
    uint16_t offeredGraphic = 0;
    uint16_t tubHue = demo::TUB_HUE;
    // An item the player may move, and where it lies: in a container (at x, y), on the
    // ground (GROUND, the cell x, y at z) or somewhere the town does not follow (0).
    static constexpr uint32_t GROUND = 0xFFFFFFFF;
    struct Movable {
        uint32_t serial = 0;
        uint16_t graphic = 0, amount = 1;
        uint32_t in = 0;
        uint16_t x = 0, y = 0;
        int8_t z = 0;
    };
    Movable held;
    // What the town knows better than its table: items made by the tools, traded, split off
    // a stack or put down somewhere; looked up first.
    std::vector<Movable> gained;
    // The journal's title, author and pages, as the player last sent them.
    std::string journalTitle = "My journal", journalAuthor;
    std::vector<std::vector<std::string>> journal;
    // The player's posts on the board.
    struct Post {
        uint32_t serial = 0, parent = 0;
        std::string subject;
        std::vector<std::string> lines;
    };
    std::vector<Post> posts;
    uint16_t skills[49] = {};
    uint8_t locks[49] = {};
    uint32_t nextSerial = 0x400000D0;
    DemoTown();
    // Moved to a new first cell (the login's placement).
    void placeAt(int px, int py);
};

namespace demo {
// The items of the demo's scripts that the player may pick up.
const std::vector<DemoTown::Movable>& movables();
} // namespace demo

struct DemoPlayer;
// The town's answers to one message from the client; false when the message is not the
// town's (the reading corner and the vendor may take it).
bool answerTown(DemoPlayer& player, const Bytes& message, std::vector<Bytes>& out);

} // namespace kvtest
