// Fake ping servers for the pinger's tests: UDP sockets on 127.0.0.2, 127.0.0.3, ... all on
// one port, each echoing, holding, dropping or duplicating the datagrams it gets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvtest {

class FakePingServers {
public:
    enum class Mode { Echo, Hold, Drop, Duplicate };
    struct Datagram {
        std::vector<uint8_t> bytes;
        uint32_t fromAddress = 0;
        uint16_t fromPort = 0;
    };

    // `count` servers on 127.0.0.2 onwards, on one free port.
    explicit FakePingServers(int count);
    ~FakePingServers();
    FakePingServers(const FakePingServers&) = delete;
    FakePingServers& operator=(const FakePingServers&) = delete;

    bool ok() const { return m_ok; }
    int count() const { return int(m_socks.size()); }
    uint16_t port() const { return m_port; }
    static uint32_t address(int index) { return 0x7F000002u + uint32_t(index); }
    void setMode(int index, Mode mode) { m_modes[size_t(index)] = mode; }
    // Takes what came to every server and answers as its mode says.
    void poll();
    // Sends the datagrams a holding server kept, and forgets them.
    void release(int index);
    size_t received(int index) const { return m_received[size_t(index)]; }
    const std::vector<Datagram>& held(int index) const { return m_held[size_t(index)]; }
    // Sends bytes to (address, port) from server `index`'s socket.
    bool sendFrom(int index, const std::vector<uint8_t>& bytes, uint32_t address, uint16_t port);

private:
    bool m_ok = false;
    uint16_t m_port = 0;
    std::vector<int> m_socks;
    std::vector<Mode> m_modes;
    std::vector<size_t> m_received;
    std::vector<std::vector<Datagram>> m_held;
};

} // namespace kvtest
