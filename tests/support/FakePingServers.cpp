/*
 * Answers UDP datagrams on several loopback addresses that share one port, so the address alone
 * tells the servers apart. Nothing happens by itself: poll empties each socket and treats every
 * datagram by its server's mode, and release sends off what Hold has kept. The sockets, modes,
 * counters and held lists are parallel vectors with one index.
 */
#include "support/FakePingServers.h"

#include "platform/Net.h"

namespace kvtest {

FakePingServers::FakePingServers(int count) {
    m_ok = true;
    for (int i = 0; i < count && m_ok; ++i) {
        const int s = plat::netUdpSocket();
        // m_port is still 0 for the first server, which lets the system choose a free port; the
        // others must then get that same one. If a bind fails, the sockets already open stay until
        // the destructor closes them.
        if (s == -1 || !plat::netBind(s, address(i), m_port)) {
            if (s != -1) plat::netClose(s);
            m_ok = false;
            break;
        }
        if (i == 0) m_port = plat::netLocalPort(s);
        plat::netSetNonBlocking(s, true);
        m_socks.push_back(s);
    }
    // Sized by the sockets that opened, so check ok() before using an index up to the requested
    // count.
    m_modes.assign(m_socks.size(), Mode::Echo);
    m_received.assign(m_socks.size(), 0);
    m_held.assign(m_socks.size(), {});
}

FakePingServers::~FakePingServers() {
    for (int s : m_socks) plat::netClose(s);
}

void FakePingServers::poll() {
    for (size_t i = 0; i < m_socks.size(); ++i) {
        for (;;) {
            Datagram d;
            d.bytes.resize(512);
            const int n = plat::netRecvFrom(m_socks[i], d.bytes.data(), int(d.bytes.size()), &d.fromAddress, &d.fromPort);
            // Only a negative result ends the loop; an empty datagram gives 0 and is counted and
            // treated like the others.
            if (n < 0) break;
            d.bytes.resize(size_t(n));
            ++m_received[i];
            switch (m_modes[i]) {
            case Mode::Echo: sendFrom(int(i), d.bytes, d.fromAddress, d.fromPort); break;
            case Mode::Duplicate:
                sendFrom(int(i), d.bytes, d.fromAddress, d.fromPort);
                sendFrom(int(i), d.bytes, d.fromAddress, d.fromPort);
                break;
            case Mode::Hold: m_held[i].push_back(d); break;
            case Mode::Drop: break;
            }
        }
    }
}

void FakePingServers::release(int index) {
    for (const Datagram& d : m_held[size_t(index)]) sendFrom(index, d.bytes, d.fromAddress, d.fromPort);
    m_held[size_t(index)].clear();
}

bool FakePingServers::sendFrom(int index, const std::vector<uint8_t>& bytes, uint32_t address, uint16_t port) {
    return plat::netSendTo(m_socks[size_t(index)], bytes.data(), int(bytes.size()), address, port) == int(bytes.size());
}

} // namespace kvtest
