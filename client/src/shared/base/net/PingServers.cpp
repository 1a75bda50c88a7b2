#include "net/PingServers.h"

#include "core/KVReport.h"
#include "platform/Clock.h"
#include "platform/Net.h"

#include <algorithm>
#include <cstring>

namespace PingServers {

Settings settings;
KV_HOOK_TABLE(PingServers::Hooks, hooks)

namespace {

enum class Phase { Idle, Sending, Receiving };

struct State {
    Phase phase = Phase::Idle;
    ServerList* list = nullptr;
    int sock = -1;
    uint16_t localPort = 0;
    int servers = 0; // measured: min(count, 32)
    int pass = 0, server = 0; // the next datagram to send
    bool retrying = false;    // the next datagram's first send did not go out
    uint32_t firstTry = 0;
    uint32_t receiveStart = 0;
    int answered = 0, sent = 0;
    bool bogusShown = false;
    uint32_t sendTime[MAX_SERVERS][PASSES] = {};
    uint32_t replies[MAX_SERVERS][PASSES] = {};
    bool wasSent[MAX_SERVERS][PASSES] = {};
};

State g;

void finish(bool sum) {
    if (g.sock != -1) plat::netClose(g.sock);
    g.sock = -1;
    ServerList* list = g.list;
    g.phase = Phase::Idle;
    g.list = nullptr;
    if (sum && list) {
        const int32_t count = list->count();
        for (int32_t i = 0; i < count; ++i) {
            if (i >= g.servers) {
                list->setPingSum(i, UNMEASURED);
                continue;
            }
            uint32_t total = 0;
            for (int r = 0; r < PASSES; ++r) total += g.replies[i][r] ? g.replies[i][r] : UNANSWERED_MS;
            list->setPingSum(i, uint16_t(std::min<uint32_t>(total, UNMEASURED)));
        }
    }
    hooks.endBusy();
    if (sum && list) hooks.finished(*list);
}

void readReplies() {
    uint8_t buffer[DATAGRAM_SIZE + 1];
    for (int guard = 0; guard < 4 * MAX_SERVERS * PASSES; ++guard) {
        uint32_t from = 0;
        uint16_t fromPort = 0;
        const int n = plat::netRecvFrom(g.sock, buffer, sizeof buffer, &from, &fromPort);
        if (n < 0) return; // nothing more now (or an error report of an earlier datagram)
        const uint32_t now = plat::getTickCount();
        const int index = buffer[2];
        const int pass = buffer[3];
        // Only a whole datagram of this measurement, from the server it names, not yet answered.
        const bool valid = n == DATAGRAM_SIZE && index < g.servers && pass < PASSES &&
                           from == g.list->address(index) && fromPort == settings.serverPort &&
                           g.wasSent[index][pass] && !g.replies[index][pass];
        // Every datagram takes the place of one expected reply, a bogus one too, so that a
        // measurement with bogus replies does not wait out the full time for them.
        ++g.answered;
        if (!valid) {
            // Once a measurement: each notice is a box of its own, and a stream of stray
            // datagrams would stack one for each.
            if (!g.bogusShown) hooks.notice("Bogus return ping");
            g.bogusShown = true;
            continue;
        }
        g.replies[index][pass] = std::max<uint32_t>(1, now - g.sendTime[index][pass]);
    }
}

void advance() {
    if (++g.server >= g.servers) {
        g.server = 0;
        ++g.pass;
    }
    g.retrying = false;
}

// Sends at most one pass a poll, so the replies of a pass are read before the next goes.
void sendSome() {
    const int passBefore = g.pass;
    while (g.pass < PASSES && g.pass == passBefore) {
        const uint32_t now = plat::getTickCount();
        uint8_t datagram[DATAGRAM_SIZE] = {};
        datagram[0] = uint8_t(g.localPort >> 8);
        datagram[1] = uint8_t(g.localPort);
        datagram[2] = uint8_t(g.server);
        datagram[3] = uint8_t(g.pass);
        if (!g.retrying) {
            g.replies[g.server][g.pass] = 0;
            g.firstTry = now;
        }
        const int n = plat::netSendTo(g.sock, datagram, DATAGRAM_SIZE, g.list->address(g.server), settings.serverPort);
        if (n == DATAGRAM_SIZE) {
            g.sendTime[g.server][g.pass] = plat::getTickCount();
            g.wasSent[g.server][g.pass] = true;
            ++g.sent;
            advance();
            continue;
        }
        if (n < 0 && plat::netLastError() != plat::WSAEWOULDBLOCK && plat::netLastError() != plat::WSAENOBUFS) {
            // A hard error for this destination: the datagram counts as unanswered.
            advance();
            continue;
        }
        if (now - g.firstTry >= SEND_GIVE_UP_MS) {
            hooks.notice("Couldn't send for 4 seconds.");
            g.server = 0;
            ++g.pass;
            g.retrying = false;
            continue;
        }
        g.retrying = true;
        return; // try again at the next poll
    }
}

} // namespace

void start(ServerList& list) {
    cancel();
    std::memset(g.replies, 0, sizeof g.replies);
    std::memset(g.sendTime, 0, sizeof g.sendTime);
    std::memset(g.wasSent, 0, sizeof g.wasSent);
    g.list = &list;
    g.servers = std::clamp<int32_t>(list.count(), 0, MAX_SERVERS);
    g.pass = g.server = 0;
    g.retrying = false;
    g.answered = g.sent = 0;
    g.bogusShown = false;
    hooks.beginBusy();
    g.phase = Phase::Sending;
    g.sock = plat::netUdpSocket();
    if (g.sock == -1) {
        hooks.notice("Socket Creation Failed");
        finish(false);
        return;
    }
    if (!plat::netBind(g.sock, settings.localAddress, settings.localPort)) {
        hooks.notice("Bind Failed");
        finish(false); // a failed bind measured nothing, so nothing is summed
        return;
    }
    g.localPort = plat::netLocalPort(g.sock);
    plat::netSetNonBlocking(g.sock, true);
    if (g.servers == 0) g.pass = PASSES;
    poll();
}

void cancel() {
    if (g.phase == Phase::Idle) return;
    finish(false);
}

void poll() {
    if (g.phase == Phase::Idle) return;
    readReplies();
    if (g.phase == Phase::Sending) {
        sendSome();
        readReplies();
        if (g.pass < PASSES) return;
        g.phase = Phase::Receiving;
        g.receiveStart = plat::getTickCount();
    }
    if (g.answered >= g.sent || plat::getTickCount() - g.receiveStart >= RECEIVE_WAIT_MS) finish(true);
}

bool running() { return g.phase != Phase::Idle; }

uint32_t replyTime(int server, int pass) {
    if (server < 0 || server >= MAX_SERVERS || pass < 0 || pass >= PASSES) return 0;
    return g.replies[server][pass];
}

} // namespace PingServers
