// The server messages of the login exchange and the client's answers: the login refusal,
// the shard lists (0xA8 and the older combined 0x81), the relay to the game server, the
// character lists, the character refusal and update, the login confirmation that places
// the player, login-complete (the enter-world routine), and the two version queries a
// server may send at any time.
#pragma once
#include <cstdint>

#include "net/LoginState.h"
#include "net/PingServers.h"

class CClientSock;
struct HardwareProfile;
struct ShardConnection;

namespace LoginHandshake {

// The handlers (built into PacketManager's table).
void HandleLoginConfirm(const uint8_t* message, int32_t length);    // 0x1B
void HandleLoginComplete(const uint8_t* message, int32_t length);   // 0x55
void HandleCombinedLoginList(const uint8_t* message, int32_t length);    // 0x81
void HandleLoginRefused(const uint8_t* message, int32_t length);    // 0x82
void HandleCharacterRefused(const uint8_t* message, int32_t length); // 0x85
void HandleCharacterListUpdate(const uint8_t* message, int32_t length); // 0x86
void HandleRelay(const uint8_t* message, int32_t length);           // 0x8C
void HandleServerList(const uint8_t* message, int32_t length);      // 0xA8
void HandleCharacterList(const uint8_t* message, int32_t length);   // 0xA9
void HandleVersionRequest(const uint8_t* message, int32_t length);  // 0xBD
void HandleValueRequest(const uint8_t* message, int32_t length);    // 0xBE

// Two hardware profiles count as the same computer (the processor count is not compared).
bool SameSystemInfo(const HardwareProfile& a, const HardwareProfile& b);

// The protocol half of the shard choice: the login connection takes the shard's name, the
// name is kept for titles and notices, and 0xA0 goes out with the server's index.
void ChooseShard(uint16_t serverIndex, const char* shardName);

// A server of the list as the shard list shows it: its id (an index with the top bit of
// its low byte set is greyed, in hue 995, and listed as that byte negated), its text
// ("Unknown Server" without a name) and its hue. The list is filled and re-sorted with it.
struct ShardEntry {
    int32_t id = 0;
    const char* text = "";
    int32_t hue = 0;
};
ShardEntry ShardEntryOf(const LoginState::Server& server);

// The last server list as the pinger measures it: the addresses of LoginState::servers in
// their order, the sums into their pingSum. The shard choice's ping button starts the
// measurement with it (PingServers::start); a new server list cancels it.
PingServers::ServerList& PingList();

// The enter-world routine (login complete, and the front end after a desktop restore).
void FinishLogin();

// The character played on a connection becomes the one played: the shard's name and its
// own (the folder of its files), its list and its index there, its slot (the settings'
// DefaultChar) and that slot's text hues. A connection on which none was played yet leaves
// the character name empty and changes nothing after it.
void UseConnectionCharacter(const ShardConnection& connection);

// The distance of a server in time zone `zone` from a client in `client`.
int32_t TimeZoneDistance(int32_t zone, int32_t client);

// Connecting: every connect of the login exchange and the login stages goes through this
// function, which tests replace. The default is CClientSock::Connect.
using Connector = bool (*)(CClientSock& socket, uint32_t address, uint16_t port);
void SetConnector(Connector connector); // null: the default
bool Connect(CClientSock& socket, uint32_t address, uint16_t port);

// Keeps a closed connection as the old connection (dropped at the next login
// confirmation). The one held before is dropped now unless it is still in use: the
// current connection, listed, or the connection whose input is being processed.
void HoldOldConnection(CClientSock* socket);
// Drops the old connection unless it is in use (it then stays held).
void DropOldConnection();

} // namespace LoginHandshake
