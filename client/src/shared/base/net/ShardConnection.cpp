#include "net/ShardConnection.h"

#include "net/CClientSock.h"

#include <algorithm>
#include <cstring>

namespace {
std::list<ShardConnection*> g_list;
int g_count = 0;
ShardConnection* g_active = nullptr;
} // namespace

namespace ShardConnections {

ShardConnection* Add(CClientSock* socket, const char* shardName) {
    ShardConnection* c = new ShardConnection();
    c->socket = socket;
    if (shardName) {
        size_t n = std::strlen(shardName);
        c->shardName = new char[n + 1];
        std::memcpy(c->shardName, shardName, n + 1);
    }
    g_list.push_back(c);
    ++g_count;
    return c;
}

void Remove(ShardConnection* connection) {
    size_t before = g_list.size();
    g_list.remove(connection);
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
    auto it = g_list.begin();
    while (it != g_list.end()) {
        ShardConnection* c = *it;
        g_active = c;
        if (c->socket) {
            if (c->closeFlag) c->socket->Close();
            c->socket->SelectPoll();
        }
        if (!g_active) break;
        // Go on behind this entry, wherever it is now (handlers may have changed the list).
        it = std::find(g_list.begin(), g_list.end(), c);
        if (it == g_list.end()) break;
        ++it;
    }
    g_active = nullptr;
}

void DeleteAll() {
    std::list<ShardConnection*> all;
    all.swap(g_list);
    g_count = 0;
    g_active = nullptr;
    for (ShardConnection* c : all) {
        if (c->socket == g_currentSocket) g_currentSocket = nullptr;
        if (c->socket == g_oldConnection) g_oldConnection = nullptr;
        delete c->socket;
        Free(c);
    }
}

} // namespace ShardConnections
