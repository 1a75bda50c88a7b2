// The server pinger: times 20 UDP round trips to each of the first 32 servers of a list and
// leaves a sum per server, so that the shard choice can order the servers by it.
//
// It is a state machine polled by the main loop after the socket polls (poll()): it sends
// what can go, reads the replies that came (during the sends too), and ends when every
// datagram was answered or 8 s after the last pass went out. Nothing waits.
//
// Datagram, 40 bytes, sent and expected back unchanged:
//   0  2  the local port, big-endian
//   2  1  the server's position in the list (0-based)
//   3  1  the pass, 0..19
//   4  36 zero
#pragma once
#include "core/HookTable.h"
#include <cstdint>
#include <vector>

namespace PingServers {

constexpr int MAX_SERVERS = 32;
constexpr int PASSES = 20;
constexpr int DATAGRAM_SIZE = 40;
constexpr uint16_t DEFAULT_PORT = 12000;
constexpr uint32_t SEND_GIVE_UP_MS = 4000;
constexpr uint32_t RECEIVE_WAIT_MS = 8000;
constexpr uint32_t UNANSWERED_MS = 200;   // what an unanswered datagram adds to the sum
constexpr uint16_t UNMEASURED = 65535;    // the sum of a server beyond the 32nd, or saturated

// Where the pinger sends from and to. Defaults: any local address, port 12000, servers'
// port 12000.
struct Settings {
    uint32_t localAddress = 0; // host order
    uint16_t localPort = DEFAULT_PORT;
    uint16_t serverPort = DEFAULT_PORT;
};
extern Settings settings;

// The list the pinger measures: the servers' IPv4 addresses (host order) in list order.
// The server list of the login handshake hands its addresses over through this.
class ServerList {
public:
    virtual ~ServerList() = default;
    virtual int32_t count() const = 0;
    virtual uint32_t address(int32_t index) const = 0;
    // The measurement's result for server `index`.
    virtual void setPingSum(int32_t index, uint16_t sum) = 0;
};

// What the pinger asks of the windows, filled by the composition root.
struct Hooks {
    // A notice to the user (CGumpManager::OpenWaitingGump).
    void (*notice)(const char* text) = [](const char*) { HookNotWired("PingServers::Hooks::notice"); };
    // The busy cursor on and off.
    void (*beginBusy)() = [] { HookNotWired("PingServers::Hooks::beginBusy"); };
    void (*endBusy)() = [] { HookNotWired("PingServers::Hooks::endBusy"); };
    // The measurement ended and the sums are in the list: the shard choice sorts it.
    void (*finished)(ServerList& list) = [](ServerList&) { HookNotWired("PingServers::Hooks::finished"); };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("notice", &Hooks::notice);
        visit("beginBusy", &Hooks::beginBusy);
        visit("endBusy", &Hooks::endBusy);
        visit("finished", &Hooks::finished);
    }
};
static_assert(HookTableListsEveryEntry<Hooks>());
extern Hooks hooks;

// Starts measuring the list (a measurement under way is cancelled first). The list must
// live until the measurement ends or is cancelled.
void start(ServerList& list);
// A new server list came: the measurement of the old one stops, its sums untouched.
void cancel();
// One step; called by the main loop after the socket polls.
void poll();
bool running();

// The reply time of server i in pass r of the last measurement (0: no answer).
uint32_t replyTime(int server, int pass);

} // namespace PingServers
