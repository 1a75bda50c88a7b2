// The client's side of a test shard session: a connection made through the connection
// list, the current socket, the seed sent, and the shard's pump polling the connections;
// and its end.
#pragma once
#include "support/testshard/TestShard.h"

class CClientSock;

namespace kvtest {

// Sleeping is faked for the session. Null when the connection or the seed failed.
CClientSock* connectClient(TestShard& shard);
// The same, with the client and the shard in the game phase (no login keystream).
CClientSock* connectGameClient(TestShard& shard);
// Drops every connection and resets the current socket, the seed, the network hooks and
// the message handlers.
void disconnectClient(TestShard& shard);

} // namespace kvtest
