// What the login exchange keeps between its messages, shared by the login stages and the
// front-end screens: the account as typed, the shard list, the character slots and the
// start cities of the last lists, and the flags that separate the login-server half of
// the exchange from the game-server half.
//
// The password fields are secrets: nothing writes them to a report or a log.
#pragma once
#include <cstddef>
#include <cstdint>

namespace LoginState {

constexpr size_t TEXT_SIZE = 30;        // account name, passwords, character names
constexpr size_t SERVER_NAME_SIZE = 16; // 15 characters and a terminator
constexpr int MAX_SERVERS = 255;
constexpr int CHARACTER_SLOTS = 5;
constexpr int MAX_CITIES = 255;
constexpr size_t CITY_TEXT_SIZE = 64;   // "town: area", each at most 30 characters
constexpr int NO_TIME_ZONE = 50;        // a server whose zone byte is 50 is listed last

struct Server {
    uint16_t index = 0;
    char name[SERVER_NAME_SIZE] = {};
    uint8_t percentFull = 0;
    int8_t timeZone = 0;
    uint32_t address = 0;
    int32_t distance = 0;
    uint16_t pingSum = 0; // left by the server pinger (PingServers)
};

struct CharacterSlot {
    char name[TEXT_SIZE] = {};
    char password[TEXT_SIZE] = {};
};

struct StartCity {
    char text[CITY_TEXT_SIZE] = {};
    uint8_t index = 0;
};

// The account as typed on the account screen (sent by every account login and the game
// login).
extern char accountName[TEXT_SIZE];
extern char password[TEXT_SIZE];
// The shard chosen last, as the shard list named it (window titles, notices).
extern char shardName[SERVER_NAME_SIZE];

// The last server list, in the order shown (sorted by distance), and its count.
extern Server servers[MAX_SERVERS];
extern int serverCount;
// The last character list.
extern CharacterSlot characters[CHARACTER_SLOTS];
extern int characterCount;
// The played character: its position in the server's list (not the slot it is shown in,
// which the DefaultChar setting keeps), set when a character is played or made.
extern int32_t currentCharacterIndex;
// The start cities of the last character list.
extern StartCity cities[MAX_CITIES];
extern int cityCount;

// Set when the game login (0x91) has been queued; cleared by the front end and on a
// failed attach.
extern bool gameLoginSent;
// Set by the enter-world routine, cleared by the main menu.
extern bool inGame;
// Set by the account login when the saved password is not to be kept: the character's own
// settings forget it too when its desktop is loaded.
extern bool forgetSavedPassword;

// Copies a text into a fixed field: at most size - 1 characters, always terminated.
void CopyText(char* field, size_t size, const char* text);
// Empties the shard list, the character slots and the start cities.
void ClearLists();
// Forgets everything (tests, a new session). The account fields are wiped.
void Reset();

} // namespace LoginState
