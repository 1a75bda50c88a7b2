/*
 * Holds the login exchange's shared state as plain globals and empties it: ClearLists drops only
 * the lists, while Reset also wipes the account, shard name, character index and flags.
 */
#include "net/LoginState.h"

#include <cstring>

namespace LoginState {

char accountName[TEXT_SIZE] = {};
char password[TEXT_SIZE] = {};
char shardName[SERVER_NAME_SIZE] = {};
Server servers[MAX_SERVERS];
int serverCount = 0;
CharacterSlot characters[CHARACTER_SLOTS];
int characterCount = 0;
int32_t currentCharacterIndex = 0;
StartCity cities[MAX_CITIES];
int cityCount = 0;
bool gameLoginSent = false;
bool inGame = false;
bool forgetSavedPassword = false;

void CopyText(char* field, size_t size, const char* text) {
    if (!field || size == 0) return;
    size_t n = text ? std::strlen(text) : 0;
    // A 40-character text in a 30-byte field keeps its first 29.
    if (n > size - 1) n = size - 1;
    // memmove allows text to overlap the field; bytes beyond the new terminator keep their old
    // content.
    if (n) std::memmove(field, text, n);
    field[n] = '\0';
}

void ClearLists() {
    // Clears the whole array, not just serverCount entries, so nothing stale stays behind the
    // count.
    for (Server& s : servers) s = Server{};
    serverCount = 0;
    // The character passwords are overwritten with the names.
    for (CharacterSlot& c : characters) c = CharacterSlot{};
    characterCount = 0;
    for (StartCity& c : cities) c = StartCity{};
    cityCount = 0;
}

void Reset() {
    // The account fields are overwritten, not only cut short.
    std::memset(accountName, 0, sizeof accountName);
    std::memset(password, 0, sizeof password);
    std::memset(shardName, 0, sizeof shardName);
    ClearLists();
    currentCharacterIndex = 0;
    gameLoginSent = false;
    inGame = false;
    forgetSavedPassword = false;
}

} // namespace LoginState
