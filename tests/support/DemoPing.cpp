/*
 * One thread runs the three ping servers, polling them about every 2 ms until the destructor stops
 * and joins it. The modes are set before that thread starts, so from then on it alone works the
 * sockets and the held datagrams, while ok() and port() read values fixed at construction.
 */
#include "support/DemoPing.h"

#include "support/FakePingServers.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kvtest {

struct DemoPing::Running {
    FakePingServers servers{SERVERS};
    std::atomic<bool> stop{false};
    std::thread thread;

    void run() {
        using Clock = std::chrono::steady_clock;
        // A default time point stands for "nothing held". Timing starts at the first poll that
        // finds a datagram, and the release takes along whatever arrived during those 40 ms.
        Clock::time_point heldSince{};
        while (!stop) {
            servers.poll();
            // The slow server sends what it holds once the oldest datagram has waited.
            if (servers.held(1).empty()) heldSince = {};
            else if (heldSince == Clock::time_point{}) heldSince = Clock::now();
            else if (Clock::now() - heldSince >= std::chrono::milliseconds(SLOW_MS)) servers.release(1), heldSince = {};
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

DemoPing::DemoPing() : m_running(std::make_unique<Running>()) {
    Running& r = *m_running;
    // Without all the sockets no thread is started, which is why the destructor asks joinable()
    // first.
    if (!r.servers.ok()) return;
    r.servers.setMode(1, FakePingServers::Mode::Hold);
    r.servers.setMode(2, FakePingServers::Mode::Drop);
    r.thread = std::thread([&r] { r.run(); });
}

DemoPing::~DemoPing() {
    m_running->stop = true;
    if (m_running->thread.joinable()) m_running->thread.join();
}

bool DemoPing::ok() const { return m_running->servers.ok(); }
uint16_t DemoPing::port() const { return m_running->servers.port(); }
uint32_t DemoPing::address(int index) { return FakePingServers::address(index); }

} // namespace kvtest
