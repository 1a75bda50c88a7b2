/*
 * Keeps connections in two collections: g_owned holds the sockets through unique_ptr, g_list holds
 * records that only point at them. Drop closes and marks a socket and frees its record, but the
 * object stays in g_owned until Collect takes it out. PollAll raises g_polling for its walk, which
 * holds Collect back, and calls Collect itself once the walk is over. A null g_active is also the
 * signal that ends that walk.
 */
#include "net/ShardConnection.h"

#include "core/KVReport.h"
#include "net/CClientSock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
std::list<ShardConnection*> g_list;
int g_count = 0;
ShardConnection* g_active = nullptr;
// Every connection the list owns, dropped ones included.
std::vector<std::unique_ptr<CClientSock>> g_owned;
int g_dropped = 0;
// A depth and not a flag: if a handler runs PollAll again, the inner call's Collect still sees 1
// and deletes nothing the outer walk is using.
int g_polling = 0;

// Clears the pointers that name a connection about to be deleted.
void forget(const CClientSock* socket) {
    if (g_currentSocket == socket) g_currentSocket = nullptr;
    if (g_oldConnection == socket) g_oldConnection = nullptr;
}

void freeRecords() {
    std::list<ShardConnection*> all;
    all.swap(g_list);
    g_count = 0;
    g_active = nullptr;
    for (ShardConnection* c : all) ShardConnections::Free(c);
}
} // namespace

namespace ShardConnections {

CClientSock* Create() { return Adopt(std::make_unique<CClientSock>()); }

CClientSock* Adopt(std::unique_ptr<CClientSock> socket) {
    if (!socket) return nullptr;
    g_owned.push_back(std::move(socket));
    return g_owned.back().get();
}

bool Owns(const CClientSock* socket) {
    if (!socket) return false;
    for (const auto& s : g_owned)
        if (s.get() == socket) return true;
    return false;
}

void Drop(CClientSock* socket) {
    if (!socket || socket->IsDropped()) return;
    if (!Owns(socket)) {
        KVReport::error("ShardConnections::Drop: a connection the list does not own is not deleted\n");
        return;
    }
    // Marked before closing, so a Drop of the same socket reached from Close returns at the first
    // test and g_dropped counts it once.
    socket->MarkDropped();
    socket->Close();
    if (ShardConnection* record = FindBySocket(socket)) {
        Remove(record);
        Free(record);
    }
    ++g_dropped;
}

void Collect() {
    if (g_polling > 0 || g_dropped == 0) return;
    // Taken out first: a destructor never runs while the vector is being changed.
    std::vector<std::unique_ptr<CClientSock>> gone;
    // A partition keeps the dropped pointers intact behind keep, where std::remove_if would leave
    // unspecified values; being stable, it leaves the survivors in order.
    auto keep = std::stable_partition(g_owned.begin(), g_owned.end(),
                                      [](const std::unique_ptr<CClientSock>& s) { return !s->IsDropped(); });
    std::move(keep, g_owned.end(), std::back_inserter(gone));
    g_owned.erase(keep, g_owned.end());
    g_dropped = 0;
    // Runs while gone still holds the sockets, so the globals stop naming them before a destructor
    // starts.
    for (const auto& s : gone) forget(s.get());
}

int DroppedCount() { return g_dropped; }

ShardConnection* Add(CClientSock* socket, const char* shardName) {
    if (socket && !Owns(socket)) {
        KVReport::error("ShardConnections::Add: the connection is not owned by the list; no record added\n");
        return nullptr;
    }
    ShardConnection* c = new ShardConnection();
    c->socket = socket;
    SetName(c, shardName);
    g_list.push_back(c);
    ++g_count;
    return c;
}

void SetName(ShardConnection* connection, const char* shardName) {
    if (!connection) return;
    char* copy = nullptr;
    if (shardName) {
        size_t n = std::strlen(shardName);
        copy = new char[n + 1];
        std::memcpy(copy, shardName, n + 1);
    }
    // The old name goes only after the copy is made, so a caller may pass the record's own
    // shardName.
    delete[] connection->shardName;
    connection->shardName = copy;
}

void Remove(ShardConnection* connection) {
    size_t before = g_list.size();
    g_list.remove(connection);
    // Falls by the nodes really taken out: a record that is not in the list leaves the count
    // alone.
    g_count -= static_cast<int>(before - g_list.size());
    if (g_active == connection) g_active = nullptr;
}

void Free(ShardConnection* connection) {
    if (!connection) return;
    delete[] connection->shardName;
    delete connection;
}

ShardConnection* FindBySocket(const CClientSock* socket) {
    for (ShardConnection* c : g_list)
        if (c->socket == socket) return c;
    return nullptr;
}

ShardConnection* First() { return g_list.empty() ? nullptr : g_list.front(); }
int Count() { return g_count; }
const std::list<ShardConnection*>& List() { return g_list; }

ShardConnection* Active() { return g_active; }
void SetActive(ShardConnection* connection) { g_active = connection; }

void PollAll() {
    ++g_polling;
    auto it = g_list.begin();
    while (it != g_list.end()) {
        ShardConnection* c = *it;
        g_active = c;
        if (c->socket) {
            if (c->closeFlag) c->socket->Close();
            c->socket->SelectPoll();
        }
        // Remove clears g_active when the polled record goes, and c may then be freed, so the walk
        // stops before using it again. The records behind it wait for the next pass.
        if (!g_active) break;
        // Go on behind this entry, wherever it is now (handlers may have changed the list).
        it = std::find(g_list.begin(), g_list.end(), c);
        if (it == g_list.end()) break;
        ++it;
    }
    g_active = nullptr;
    --g_polling;
    Collect();
}

void AddWaitSockets(std::vector<plat::WaitSocket>& out) {
    for (const ShardConnection* c : g_list)
        if (c->socket && (c->socket->IsOpen() || c->socket->IsConnecting())) out.push_back(c->socket->WaitFor());
}

void DeleteAll() {
    // Records go first, so none is left pointing at a destroyed socket.
    freeRecords();
    std::vector<std::unique_ptr<CClientSock>> all;
    all.swap(g_owned);
    g_dropped = 0;
    for (const auto& s : all) forget(s.get());
}

} // namespace ShardConnections
