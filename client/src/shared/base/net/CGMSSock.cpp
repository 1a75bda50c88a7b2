/*
 * Keeps a non-blocking TCP link to the configured messenger server and cuts its byte stream into
 * zero-terminated lines of 16-bit text. SelectPoll drives it: without a socket it runs the
 * throttled Reconnect, otherwise it reads into m_in, sends m_out through Flush and lets
 * ProcessInput hand complete lines to netHooks.messengerLine. Both buffers are filled from index
 * 0, and consumed bytes are closed up by moving the rest to the front.
 */
#include "net/CGMSSock.h"

#include "core/KVReport.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "net/CClientSock.h"
#include "net/NetHooks.h"
#include "platform/Clock.h"
#include "platform/Net.h"

#include <cstdlib>
#include <cstring>
#include <string>

CGMSSock* g_messengerSocket = nullptr;

namespace {
// Means something only once g_attempted is true; without that flag a first attempt at clock
// reading 30 would be held back, since 30 - 0 is within 60.
uint32_t g_lastAttempt = 0; // wall-clock seconds
bool g_attempted = false;
} // namespace

int32_t MessengerState = 0;

CGMSSock::CGMSSock() {
    KVReport::message("CGMSSock::CGMSSock(): begin.\n");
    m_sock = -1;
    if (!plat::netLocalIPv4(m_localAddress)) m_localAddress = 0;
}

CGMSSock::~CGMSSock() = default;

namespace {

// The MessengerServer setting: "host:port" (the port may be left out). False when empty or
// malformed.
bool messengerServer(uint32_t& address, uint16_t& port) {
    std::string text = MessengerServer;
    if (text.empty()) return false;
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        const std::string number = text.substr(colon + 1);
        char* end = nullptr;
        const long value = std::strtol(number.c_str(), &end, 10);
        // A non-zero *end rejects trailing characters such as "80x", and the range check keeps the
        // cast to 16 bits lossless. Without a colon the caller's port stays as it was.
        if (number.empty() || *end || value <= 0 || value > 65535) {
            KVReport::error("CGMSSock::Connect: the MessengerServer setting \"%s\" has no valid port.\n", MessengerServer);
            return false;
        }
        port = uint16_t(value);
        text.resize(colon);
    }
    if (!plat::netResolveIPv4(text.c_str(), address)) {
        KVReport::error("CGMSSock::Connect: the messenger server \"%s\" was not found.\n", text.c_str());
        return false;
    }
    return true;
}

} // namespace

bool CGMSSock::Connect(uint16_t port) {
    // Without a configured server the connection stays closed (the reconnect step tries
    // again later). A connect that has started completes in the background.
    uint32_t address = 0;
    // True also comes back when a socket is already open or no usable address was found, so it
    // does not prove that a connection exists.
    if (m_sock != -1 || !messengerServer(address, port)) return true;
    m_sock = plat::netTcpSocket();
    if (m_sock == -1) return false;
    if (!plat::netSetNonBlocking(m_sock, true) ||
        (plat::netConnect(m_sock, address, port) != 0 && plat::netLastError() != plat::WSAEWOULDBLOCK)) {
        KVReport::error("CGMSSock::Connect: the connection to the messenger server failed.\n");
        Close();
        return false;
    }
    // A new connection starts with empty buffers, so half a line or unsent bytes of the previous
    // one cannot run into its stream.
    m_inLength = m_outLength = 0;
    m_discarding = false;
    return true;
}

// Works on g_messengerSocket, not on this object, and clears MessengerState before the early
// returns, so the state drops to 0 even when no attempt follows.
void CGMSSock::Reconnect(const char*) {
    MessengerState = 0;
    if (!g_currentSocket || !g_currentSocket->IsOpen()) return;
    if (MessengerUserNumber < 0) return;
    const uint32_t now = plat::secondsNow();
    // A last attempt at 1000 still blocks at 1060 and allows one at 1061. The signed 64-bit
    // difference goes negative when the clock is set back, which waits as well.
    if (g_attempted && int64_t(now) - int64_t(g_lastAttempt) <= 60) return;
    if (!g_messengerSocket) g_messengerSocket = new CGMSSock();
    g_messengerSocket->Connect(MESSENGER_PORT);
    // Stored whatever Connect returned, so failed attempts are throttled too.
    g_lastAttempt = now;
    g_attempted = true;
}

void CGMSSock::SelectPoll() {
    if (m_sock == -1) {
        if (!AppState::quitting) Reconnect("dunno, select with invalid socket");
        return;
    }
    plat::NetReady ready;
    // Write readiness is asked for only while output waits; an idle connected socket would
    // otherwise count as writable on every poll.
    if (plat::netSelect(m_sock, true, m_outLength > 0, true, ready) < 0) return;
    if (ready.error) {
        Close();
        Reconnect("exception state on socket");
        return;
    }
    if (ready.readable) {
        for (;;) {
            int space = BUFFER_SIZE - m_inLength;
            if (space <= 0) break;
            int n = plat::netRecv(m_sock, m_in + m_inLength, space);
            if (n <= 0) {
                if (n < 0 && plat::netLastError() == plat::WSAEWOULDBLOCK) break;
                Close();
                Reconnect("Exiting due to closed connection.");
                return;
            }
            m_inLength += n;
            // A short read means nothing more waits now, and a read that filled the space ends the
            // loop at the space check above.
            if (n != space) break;
        }
    }
    if (ready.writable) {
        Flush();
        if (m_sock == -1) return;
    }
    if (m_inLength > 0) ProcessInput();
}

// True means that bytes are still queued: with 100 queued and 60 sent, the last 40 move to the
// front and the result is true.
bool CGMSSock::Flush() {
    if (m_sock == -1) {
        if (!AppState::quitting) Reconnect("dunno, select with invalid socket");
        return false;
    }
    if (m_outLength == 0) return false;
    int n = plat::netSend(m_sock, m_out, m_outLength);
    if (n < 0) {
        Close();
        Reconnect("socket error in send");
        return false;
    }
    std::memmove(m_out, m_out + n, static_cast<size_t>(m_outLength - n));
    m_outLength -= n;
    return m_outLength > 0;
}

bool CGMSSock::AppendText(const char16_t* text) {
    if (!text) return false;
    int units = 0;
    while (text[units]) ++units;
    // Counts the terminator, so "abc" needs (3 + 1) * 2 = 8 bytes.
    int64_t need = (static_cast<int64_t>(units) + 1) * 2;
    if (need > BUFFER_SIZE - m_outLength) return false;
    for (int i = 0; i <= units; ++i) {
        m_out[m_outLength++] = static_cast<uint8_t>(text[i] & 0xff);
        m_out[m_outLength++] = static_cast<uint8_t>(text[i] >> 8);
    }
    return true;
}

bool CGMSSock::PutInput(const void* data, int length) {
    // The negative check must come before the cast to size_t, which would turn -1 into a huge
    // length.
    if (length < 0 || length > BUFFER_SIZE - m_inLength) return false;
    std::memcpy(m_in + m_inLength, data, static_cast<size_t>(length));
    m_inLength += length;
    return true;
}

void CGMSSock::ProcessInput() {
    // Steps by whole units from the front, so the bytes 41 00 00 42 hold no terminator although
    // two zeros are adjacent.
    int pos = 0;
    while (pos + 1 < m_inLength && pos < BUFFER_SIZE) {
        if (m_in[pos] != 0 || m_in[pos + 1] != 0) {
            pos += 2;
            continue;
        }
        // A complete line at the front: hand it over with its terminator (the rest of a line
        // too long for the buffer is dropped up to its terminator).
        if (m_discarding) m_discarding = false;
        else netHooks.messengerLine(m_in, pos + 2);
        // Skips zero units that directly follow, so they do not count as empty lines. With 41 00
        // 00 00 00 00 42 00, four bytes are handed over, next becomes 6 and two bytes remain.
        int next = pos + 2;
        while (next + 1 < m_inLength && m_in[next] == 0 && m_in[next + 1] == 0) next += 2;
        std::memmove(m_in, m_in + next, static_cast<size_t>(m_inLength - next));
        m_inLength -= next;
        pos = 0;
    }
    // A full buffer without a terminator would never complete: its line is dropped.
    if (m_inLength >= BUFFER_SIZE) {
        if (!m_discarding) KVReport::error("CGMSSock::ProcessInput: a line longer than the input buffer was dropped.\n");
        // BUFFER_SIZE is even, so whole units are dropped and the next bytes still start on a unit
        // boundary.
        m_inLength = 0;
        m_discarding = true;
    }
}
