// The open connections of the application: one ShardConnection per server connection, in
// list order, the one being polled or serviced (the active connection), and the walk of
// the list that the main loop runs once per pass.
#pragma once
#include <cstdint>
#include <list>
#include <set>

class CClientSock;

struct ShardConnection {
    char* shardName = nullptr;     // owned copy; null for the login-server connection
    CClientSock* socket = nullptr; // owned
    int32_t playerSerial = -1;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    uint16_t facet = 0;
    int32_t season = 0;
    uint8_t direction = 0;
    uint32_t walkKeys[5] = {};
    std::set<uint32_t> markedSerials;
    int32_t closeFlag = 0;
};

namespace ShardConnections {

// Appends a new record for `socket` (name copied; null for none) and returns it.
ShardConnection* Add(CClientSock* socket, const char* shardName);
// Takes every list node of the record out of the list (the record itself stays).
void Remove(ShardConnection* connection);
// Frees a record and its name (not its socket).
void Free(ShardConnection* connection);
ShardConnection* FindBySocket(const CClientSock* socket);
ShardConnection* First();
int Count();
const std::list<ShardConnection*>& List();

ShardConnection* Active();
void SetActive(ShardConnection* connection);

// One pass of the main loop over the list: each entry becomes the active connection, its
// socket is closed first when its close flag is set, then polled. A poll that drops its
// connection (clearing the active connection) ends the walk. Afterwards none is active.
void PollAll();

// Deletes every record and its socket (program end, tests).
void DeleteAll();

} // namespace ShardConnections
