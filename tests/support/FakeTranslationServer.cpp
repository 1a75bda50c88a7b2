#include "support/FakeTranslationServer.h"

#include "platform/Net.h"

#include <chrono>

namespace kvtest {

std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 128 ? char(c) : '?');
    return out;
}

FakeTranslationServer::FakeTranslationServer(uint16_t port, bool listenNow) {
    m_listener = plat::netTcpSocket();
    if (m_listener == -1) return;
    plat::netSetReuseAddress(m_listener);
    if (!plat::netBind(m_listener, 0x7F000001u, port)) {
        plat::netClose(m_listener);
        m_listener = -1;
        return;
    }
    m_port = plat::netLocalPort(m_listener);
    plat::netSetNonBlocking(m_listener, true);
    if (listenNow) listen();
}

FakeTranslationServer::~FakeTranslationServer() {
    closeClient();
    if (m_listener != -1) plat::netClose(m_listener);
}

bool FakeTranslationServer::listen() { return m_listener != -1 && plat::netListen(m_listener, 4); }

void FakeTranslationServer::closeClient() {
    if (m_client != -1) plat::netClose(m_client);
    m_client = -1;
    m_in.clear();
}

void FakeTranslationServer::poll(int waitMs) {
    plat::NetReady ready;
    if (m_client == -1) {
        if (m_listener == -1) return;
        if (waitMs > 0) plat::netWait(m_listener, true, false, waitMs, ready);
        const int c = plat::netAccept(m_listener);
        if (c == -1) return;
        m_client = c;
        plat::netSetNonBlocking(m_client, true);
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
        if (n == 0 || plat::netLastError() != plat::WSAEWOULDBLOCK) closeClient();
        break;
    }
    takeRequests();
}

bool FakeTranslationServer::pollUntil(const std::function<bool()>& pred, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        poll(5);
    }
    return true;
}

void FakeTranslationServer::takeRequests() {
    for (;;) {
        size_t end = 12;
        while (end + 2 <= m_in.size() && (m_in[end] || m_in[end + 1])) end += 2;
        if (end + 2 > m_in.size()) return;
        Request r;
        r.bytes.assign(m_in.begin(), m_in.begin() + ptrdiff_t(end + 2));
        r.id = int32_t(uint32_t(m_in[0]) | uint32_t(m_in[1]) << 8 | uint32_t(m_in[2]) << 16 | uint32_t(m_in[3]) << 24);
        r.sourceId = m_in[4];
        r.sourceLetter = m_in[6];
        r.targetId = m_in[8];
        r.targetLetter = m_in[10];
        for (size_t i = 12; i < end; i += 2) r.text.push_back(char16_t(m_in[i] | m_in[i + 1] << 8));
        m_in.erase(m_in.begin(), m_in.begin() + ptrdiff_t(end + 2));
        m_requests.push_back(r);
        if (m_answer) sendRaw(reply(r.id, m_answer(r)));
    }
}

std::vector<uint8_t> FakeTranslationServer::reply(int32_t id, const std::u16string& text, bool terminated) {
    std::vector<uint8_t> b(12, 0);
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(uint32_t(id) >> (8 * i));
    for (char16_t c : text) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
    }
    if (terminated) b.insert(b.end(), {0, 0});
    return b;
}

bool FakeTranslationServer::sendRaw(const std::vector<uint8_t>& bytes) {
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
