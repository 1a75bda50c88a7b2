// The open connections of the application: one ShardConnection per server connection, in
// list order, the one being polled or serviced (the active connection), and the walk of
// the list that the main loop runs once per pass.
//
// Ownership: the connection list owns every server connection (CClientSock) it made or was
// given, whether it has a record in the list, is the main connection before it has one, is
// the old connection kept after a server switch, or is waiting for deletion. Everything
// else (g_currentSocket, g_oldConnection, ShardConnection::socket, handlers) only points at
// them and never deletes one. A connection is deleted by asking for it with Drop: it is
// closed at once, loses its record, and stays a valid object (IsDropped) until Collect
// deletes it after the poll, so a connection dropped inside its own dispatch is never freed
// under the code that is dispatching.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <vector>

#include "net/LoginState.h"
#include "platform/Window.h"

class CClientSock;

struct ShardConnection {
    char* shardName = nullptr;     // owned copy; null for the login-server connection
    CClientSock* socket = nullptr; // owned by the connection list, not by the record
    int32_t playerSerial = -1;
    // The character played on that shard (at most 29 characters); empty until chosen.
    char characterName[32] = {};
    // The character list the shard's game server sent, and the character played from it:
    // its index in that list and the slot it was shown in (the slot its files go by); -1
    // until one is played. The current connection's are LoginState's and the settings' as
    // well: the main connection's login confirmation keeps them here, and a switch puts a
    // connection's back (LoginHandshake::UseConnectionCharacter). An extra connection's
    // list never takes the place of the one played.
    LoginState::CharacterSlot characters[LoginState::CHARACTER_SLOTS];
    int32_t characterIndex = -1;
    int32_t characterSlot = -1;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    uint16_t facet = 0;
    int32_t season = 0;
    uint8_t direction = 0;
    uint32_t walkKeys[5] = {};
    std::set<uint32_t> markedSerials;
    int32_t closeFlag = 0;
    // Set when "con" names this shard while its connection is still logging in: its login
    // confirmation switches the game to it.
    bool markedForSelection = false;
    // The shard's login complete (0x55) came: its character has entered the world there, so
    // a switch to it reads that character's files at once (else its login complete does).
    bool loginComplete = false;
};

namespace ShardConnections {

// A new unconnected connection, owned by the list (it has no record until Add).
CClientSock* Create();
// Takes ownership of a connection made elsewhere and returns it.
CClientSock* Adopt(std::unique_ptr<CClientSock> socket);
// True while the list owns `socket` (also while it waits for deletion).
bool Owns(const CClientSock* socket);
// Asks for a connection to be deleted: it is closed and marked dropped, its record (if
// any) leaves the list and is freed, and it is deleted by the next Collect. Null, a
// connection already dropped, or one the list does not own (reported) is not deleted.
void Drop(CClientSock* socket);
// Deletes every dropped connection; g_currentSocket and g_oldConnection become null when
// they point at one. PollAll runs it after its walk; while a poll runs it does nothing.
void Collect();
// Connections dropped and not yet deleted.
int DroppedCount();

// Appends a new record for `socket` (name copied; null for none) and returns it. The
// socket must be owned by the list (Create, Adopt); otherwise nothing is added (reported)
// and the result is null.
ShardConnection* Add(CClientSock* socket, const char* shardName);
// Gives a record another shard name (a copy; null for none).
void SetName(ShardConnection* connection, const char* shardName);
// Takes every list node of the record out of the list (the record itself stays).
void Remove(ShardConnection* connection);
// Frees a record and its name (not its socket, which the list owns).
void Free(ShardConnection* connection);
ShardConnection* FindBySocket(const CClientSock* socket);
ShardConnection* First();
int Count();
const std::list<ShardConnection*>& List();

ShardConnection* Active();
void SetActive(ShardConnection* connection);

// One pass of the main loop over the list: each entry becomes the active connection, its
// socket is closed first when its close flag is set, then polled. A poll that drops its
// connection (clearing the active connection) ends the walk. Afterwards none is active and
// the connections dropped meanwhile are deleted.
void PollAll();
// Appends what the main loop's wait watches for each open connection of the list (see
// CClientSock::WaitFor), so that server input is taken as it arrives.
void AddWaitSockets(std::vector<plat::WaitSocket>& out);

// Deletes every record and every connection the list owns; g_currentSocket and
// g_oldConnection become null (program end, tests).
void DeleteAll();

} // namespace ShardConnections
