/*
 * Runs a single-client TCP server without threads: nothing is accepted or read unless the test
 * calls poll or pollUntil. Each pass accepts a client if there is none, drains the socket into
 * m_in and lets the derived class's takeInput consume what is complete. Both sockets are
 * non-blocking, and -1 marks one that is absent.
 */
#include "support/LoopbackServer.h"

#include "platform/Net.h"

#include <chrono>

namespace kvtest {

LoopbackServer::LoopbackServer(uint16_t port, bool listenNow) {
    m_listener = plat::netTcpSocket();
    if (m_listener == -1) return;
    plat::netSetReuseAddress(m_listener);
    if (!plat::netBind(m_listener, 0x7F000001u, port)) {
        plat::netClose(m_listener);
        m_listener = -1;
        return;
    }
    // Read back from the socket, since binding to port 0 lets the system choose the number.
    m_port = plat::netLocalPort(m_listener);
    plat::netSetNonBlocking(m_listener, true);
    if (listenNow) listen();
}

LoopbackServer::~LoopbackServer() {
    closeClient();
    if (m_listener != -1) plat::netClose(m_listener);
}

bool LoopbackServer::listen() { return m_listener != -1 && plat::netListen(m_listener, 4); }

// Unconsumed input goes with the client, so the next one starts on an empty buffer; m_received
// keeps counting across clients.
void LoopbackServer::closeClient() {
    if (m_client != -1) plat::netClose(m_client);
    m_client = -1;
    m_in.clear();
}

void LoopbackServer::poll(int waitMs) {
    plat::NetReady ready;
    if (m_client == -1) {
        if (m_listener == -1) return;
        if (waitMs > 0) plat::netWait(m_listener, true, false, waitMs, ready);
        const int c = plat::netAccept(m_listener);
        if (c == -1) return;
        m_client = c;
        plat::netSetNonBlocking(m_client, true);
        // The wait was spent on the accept, so this pass reads only what the new client has
        // already sent.
        waitMs = 0;
    }
    if (waitMs > 0) plat::netWait(m_client, true, false, waitMs, ready);
    uint8_t buffer[4096];
    for (;;) {
        const int n = plat::netRecv(m_client, buffer, sizeof buffer);
        if (n > 0) {
            m_in.insert(m_in.end(), buffer, buffer + n);
            m_received += size_t(n);
            continue;
        }
        // Peer closed or a real error: takeInput sees the last bytes before closeClient clears
        // them. A would-block result only means the socket is drained.
        if (n == 0 || plat::netLastError() != plat::WSAEWOULDBLOCK) {
            takeInput(m_in);
            closeClient();
            return;
        }
        break;
    }
    takeInput(m_in);
}

// The predicate is tested before the clock, so one that already holds returns true without
// polling.
bool LoopbackServer::pollUntil(const std::function<bool()>& pred, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        poll(5);
    }
    return true;
}

// A partial send advances the offset and a full socket is retried until the deadline. Without a
// client only an empty message counts as sent.
bool LoopbackServer::sendRaw(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m_client != -1 && sent < bytes.size()) {
        const int n = plat::netSend(m_client, bytes.data() + sent, int(bytes.size() - sent));
        if (n > 0) sent += size_t(n);
        else if (n < 0 && plat::netLastError() != plat::WSAEWOULDBLOCK) return false;
        if (std::chrono::steady_clock::now() > end) return false;
    }
    return sent == bytes.size();
}

} // namespace kvtest
