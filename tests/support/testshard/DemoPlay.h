// The demo shard's answers once the player is in the world: what a person trying the demo
// gets back for walking, speaking, clicking and asking for status.
#pragma once

#include "support/testshard/DemoTown.h"
#include "support/testshard/LoginShard.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/TestShard.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvtest {

// The reading corner near the player: a bulletin board with a thread and its reply, a book
// whose pages the client fetches as it shows them, and a spellbook of five spells.
namespace demo {
constexpr uint32_t BOARD = 0x40000070, BOARD_THREAD = 0x40000071, BOARD_REPLY = 0x40000072;
constexpr uint32_t BOOK = 0x40000080;
constexpr uint16_t BOOK_PAGES = 3;
constexpr uint32_t SPELLBOOK = 0x40000090, FIRST_SPELL = 0x40000091;
constexpr uint16_t SPELLS[] = {1, 2, 5, 9, 18};
// Offsets of the three from the player's cell.
constexpr int BOARD_DX = -3, BOARD_DY = 0, BOOK_DX = 0, BOOK_DY = 1, SPELLBOOK_DX = -1, SPELLBOOK_DY = 2;
// The items on the ground and the board's messages.
std::vector<Bytes> readingCorner(uint16_t px, uint16_t py);
// The readers: a map item beside the player (its course map: 0x90 for a double click, edit
// mode granted and taken back for each 0x56 action 6), profiles for 0xB8 requests, help
// texts for 0xB6 and the next or previous tip for 0xA7.
constexpr uint32_t MAP = 0x400000A8;
constexpr int MAP_DX = 2, MAP_DY = 1;
// The course map covers the demo's land (128 columns) and a strip of the sea east of it, a
// pixel a cell, so every cell of the world-map image lands on its own pixel.
constexpr uint16_t MAP_VALUES[6] = {0, 0, 160, 128, 160, 128};
std::vector<Bytes> readers(uint16_t px, uint16_t py);
} // namespace demo

struct DemoPlayer {
    shardmsg::StatusFields status; // its serial and name too
    uint16_t body = 0x190;
    DemoTown town; // where it stands and what the town remembers of it
};

// The answers to one message from the client (none for a message the demo ignores, or one
// that is too short for its kind):
//   0x02 walk          accepted (0x22 with its sequence)
//   0x03, 0xAD speech  said back by the player (0x1C, 0xAE), so it shows over the head
//   0x06 double click  the player's paperdoll (0x88), the demo containers' windows (0x24),
//                      the carried backpack and its bag (0x3C, 0x24), the board (0x71 0),
//                      the book (0x93) or the spellbook (0x3C, 0x24)
//   0x09 single click  the name of the player or a demo object over it (0x1C, a label)
//   0x66 page request  the book's page (0x66)
//   0x71 board         a message's summary (sub 4 -> 1) or body (sub 3 -> 2)
//   0x34 status        the player's status (0x11)
//   0x73 keep-alive    echoed
//   0xB8 profile       a profile (0xB8) for a request; an update is taken
//   0xB6 help          the object's help text (0xB7)
//   0xA7 tip           the next or previous tip (0xA6)
//   0x56 map pin       action 6 grants or takes back edit mode (0x56 7); edits are taken
//   0xB3, 0xB5 chat    the chat script (testshard/ChatMessages.h: the window, a conference,
//                      typed lines echoed by another user)
// and first the town's answers (testshard/DemoTown.h): steps, the townsfolk, spells,
// targets, trade, party, the skills window and locks, menus, queries and the guide's gump.
std::vector<Bytes> answerDemoMessage(DemoPlayer& player, const Bytes& message);

struct DemoSpot;
// The demo shard's login world for `shard`: its accounts (demo/demo, guest/guest, new/new
// without characters), the nine start cities, the relay as `relay` says ("same", "game" or
// "auto": the login connection exactly when a client here takes the game listener's address
// for its own), the player placed at `spot` with light and time of day, and its greeting
// (a system line, a numbered message, its status). `player` gets the player's status and body.
LoginWorld demoLoginWorld(LoginShard& shard, const char* relay, const DemoSpot& spot, DemoPlayer& player);
// What the demo shard sends once the player is in the world around it: the populate script,
// the reading corner, the readers and the vendor (the backpack came before login complete).
void sendDemoWorld(TestShard& connection, const shardmsg::Placement& placement);

// Answers the client on `connection` until it leaves (true) or `timeoutMs` passes.
// The weather changes every `weatherMs` (0: never) through the demo's cycle. `first`, when
// given, answers a message before the demo's own answers do (its empty answer leaves the
// message to them).
bool serveDemoWorld(TestShard& connection, DemoPlayer& player, int timeoutMs, int weatherMs = 0,
                    const std::function<std::vector<Bytes>(const Bytes&)>& first = {});

} // namespace kvtest
