// Ping answers for the demo's shard list: three UDP servers on 127.0.0.2 to 127.0.0.4 (one
// port, FakePingServers) on a thread of their own. The first echoes at once, the second
// after a short wait, the third never, so that the shard list's sort by ping has times to
// order.
#pragma once
#include <cstdint>
#include <memory>

namespace kvtest {

class DemoPing {
public:
    static constexpr int SERVERS = 3;
    static constexpr int SLOW_MS = 40; // the second server's wait
    DemoPing();
    ~DemoPing();
    DemoPing(const DemoPing&) = delete;
    DemoPing& operator=(const DemoPing&) = delete;

    bool ok() const;
    uint16_t port() const;
    static uint32_t address(int index);

private:
    struct Running;
    std::unique_ptr<Running> m_running;
};

} // namespace kvtest
