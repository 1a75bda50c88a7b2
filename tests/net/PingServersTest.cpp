// The server pinger on the fake clock against fake ping servers on 127.0.0.2 onwards.
#include "net/LoginHandshake.h"
#include "net/LoginState.h"
#include "net/PingServers.h"
#include "platform/Clock.h"
#include "platform/Net.h"
#include "support/FakePingServers.h"
#include "support/testshard/ShardMessages.h"
#include "support/ui/TestGumps.h"
#include "ui/MouseManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using kvtest::FakePingServers;
using Mode = kvtest::FakePingServers::Mode;

namespace {

std::vector<std::string> g_notices;
int g_finished = 0;

struct List : PingServers::ServerList {
    std::vector<uint32_t> addresses;
    std::vector<uint16_t> sums;
    explicit List(int n) : sums(size_t(n), 0) {
        for (int i = 0; i < n; ++i) addresses.push_back(FakePingServers::address(i));
    }
    int32_t count() const override { return int32_t(addresses.size()); }
    uint32_t address(int32_t i) const override { return addresses[size_t(i)]; }
    void setPingSum(int32_t i, uint16_t sum) override { sums[size_t(i)] = sum; }
};

class Pinger : public ::testing::Test {
protected:
    void SetUp() override {
        savedHooks = PingServers::hooks;
        savedSettings = PingServers::settings;
        PingServers::hooks.notice = [](const char* t) { g_notices.push_back(t); };
        PingServers::hooks.finished = [](PingServers::ServerList&) { ++g_finished; };
        g_notices.clear();
        g_finished = 0;
        PingServers::settings.localAddress = 0x7F000001u;
        PingServers::settings.localPort = 0;
        plat::setFakeClock(true, 5000);
    }
    void TearDown() override {
        // The shard lists of the login exchange open the shard choice.
        kvtest::resetGumps();
        PingServers::cancel();
        plat::setFakeClock(false);
        PingServers::hooks = savedHooks;
        PingServers::settings = savedSettings;
    }
    void start(FakePingServers& fakes, List& list) {
        ASSERT_TRUE(fakes.ok());
        PingServers::settings.serverPort = fakes.port();
        PingServers::start(list);
    }
    // Polls pinger and servers for a while of real time with the fake clock standing still,
    // so loopback round trips complete "within the same millisecond".
    static void settle(FakePingServers& fakes, int rounds = 300) {
        for (int i = 0; i < rounds && PingServers::running(); ++i) {
            PingServers::poll();
            fakes.poll();
            PingServers::poll();
            if (i % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Then lets fake time pass until the measurement ends.
    static int runOut(FakePingServers& fakes) {
        int steps = 0;
        while (PingServers::running() && steps < 100) {
            plat::advanceFakeClock(1000);
            PingServers::poll();
            fakes.poll();
            ++steps;
        }
        return steps;
    }
    PingServers::Hooks savedHooks;
    PingServers::Settings savedSettings;
};

} // namespace

TEST_F(Pinger, FastServerSumsOneAPassSilentOneFourThousand) {
    FakePingServers fakes(2);
    fakes.setMode(1, Mode::Drop);
    List list(2);
    start(fakes, list);
    settle(fakes);
    EXPECT_TRUE(PingServers::running()); // the silent server keeps it waiting, the loop runs on
    // The client's busy cursor shows while it measures.
    EXPECT_EQ(MouseManager::BusyCount(), 1);
    EXPECT_EQ(MouseManager::GetCursor(), MouseManager::CURSOR_BUSY);
    EXPECT_EQ(fakes.received(0), 20u);
    EXPECT_EQ(fakes.received(1), 20u);
    const int steps = runOut(fakes);
    EXPECT_EQ(steps, 8); // gives up 8 s after the last pass went out
    EXPECT_EQ(list.sums[0], 20);  // each reply within its send's millisecond counts 1
    EXPECT_EQ(list.sums[1], 4000);
    EXPECT_EQ(g_finished, 1);
    EXPECT_TRUE(g_notices.empty());
    EXPECT_EQ(MouseManager::BusyCount(), 0);
    EXPECT_NE(MouseManager::GetCursor(), MouseManager::CURSOR_BUSY);
}

TEST_F(Pinger, TheDatagramCarriesPortPositionAndPass) {
    FakePingServers fakes(2);
    fakes.setMode(0, Mode::Hold);
    fakes.setMode(1, Mode::Hold);
    List list(2);
    start(fakes, list);
    settle(fakes, 50);
    ASSERT_EQ(fakes.held(1).size(), 20u);
    const auto& d = fakes.held(1)[7];
    ASSERT_EQ(d.bytes.size(), 40u);
    EXPECT_EQ(d.fromAddress, 0x7F000001u);
    EXPECT_EQ(d.bytes[0] << 8 | d.bytes[1], d.fromPort); // the local port
    EXPECT_EQ(d.bytes[2], 1);
    EXPECT_EQ(d.bytes[3], 7);
    EXPECT_EQ(std::vector<uint8_t>(d.bytes.begin() + 4, d.bytes.end()), std::vector<uint8_t>(36, 0));
}

TEST_F(Pinger, ForeignOrMalformedRepliesChangeNothingAndNoticeOnce) {
    FakePingServers fakes(2);
    fakes.setMode(0, Mode::Hold);
    List list(1); // 127.0.0.3 is not in the list
    start(fakes, list);
    settle(fakes, 50);
    ASSERT_EQ(fakes.held(0).size(), 20u);
    const auto d = fakes.held(0)[0]; // a copy: release() empties the list
    std::vector<uint8_t> pass20 = d.bytes, position35 = d.bytes, shortOne(d.bytes.begin(), d.bytes.begin() + 39);
    pass20[3] = 20;
    position35[2] = 35;
    struct Forgery {
        int from;
        std::vector<uint8_t> bytes;
    } forgeries[] = {{0, pass20}, {0, position35}, {1, d.bytes}, {0, shortOne}};
    for (const auto& f : forgeries) ASSERT_TRUE(fakes.sendFrom(f.from, f.bytes, d.fromAddress, d.fromPort));
    settle(fakes, 50);
    for (int r = 0; r < PingServers::PASSES; ++r) EXPECT_EQ(PingServers::replyTime(0, r), 0u) << r;
    EXPECT_EQ(g_notices, std::vector<std::string>{"Bogus return ping"});
    // The real replies still count, each once, however often they come.
    plat::advanceFakeClock(3);
    fakes.release(0);
    fakes.sendFrom(0, d.bytes, d.fromAddress, d.fromPort);
    settle(fakes);
    EXPECT_FALSE(PingServers::running());
    EXPECT_EQ(list.sums[0], 60);
    EXPECT_EQ(g_notices.size(), 1u);
}

// A bogus reply stands for one of the replies waited for: answered in full by good and bogus
// replies, the measurement ends at once rather than after 8 s.
TEST_F(Pinger, BogusRepliesCountAmongTheRepliesWaitedFor) {
    FakePingServers fakes(2);
    fakes.setMode(1, Mode::Hold);
    List list(2);
    start(fakes, list);
    settle(fakes, 50);
    ASSERT_EQ(fakes.held(1).size(), 20u);
    const std::vector<FakePingServers::Datagram> held = fakes.held(1);
    ASSERT_TRUE(PingServers::running());
    for (const auto& d : held) {
        std::vector<uint8_t> bogus = d.bytes;
        bogus[3] = 20; // no such pass
        ASSERT_TRUE(fakes.sendFrom(1, bogus, d.fromAddress, d.fromPort));
    }
    settle(fakes, 50);
    EXPECT_FALSE(PingServers::running());
    EXPECT_EQ(list.sums[0], 20);
    EXPECT_EQ(list.sums[1], 4000);
    EXPECT_EQ(g_notices, std::vector<std::string>{"Bogus return ping"});
}

TEST_F(Pinger, OnlyTheFirst32ServersArePingedAndASlowOneSaturates) {
    FakePingServers fakes(40);
    fakes.setMode(3, Mode::Hold);
    List list(40);
    start(fakes, list);
    settle(fakes, 100);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(fakes.received(i), i < 32 ? 20u : 0u) << i;
    plat::advanceFakeClock(7000); // 20 replies of 7 s overflow 16 bits
    fakes.release(3);
    settle(fakes);
    EXPECT_FALSE(PingServers::running());
    EXPECT_EQ(list.sums[0], 20);
    EXPECT_EQ(list.sums[3], 65535);
    for (int i = 32; i < 40; ++i) EXPECT_EQ(list.sums[size_t(i)], PingServers::UNMEASURED) << i;
}

TEST_F(Pinger, ANewListCancelsAndAFailedBindSumsNothing) {
    FakePingServers fakes(1);
    fakes.setMode(0, Mode::Drop);
    List first(1), second(1);
    first.sums[0] = 77;
    start(fakes, first);
    settle(fakes, 20);
    PingServers::start(second); // a new server list came
    EXPECT_EQ(first.sums[0], 77);
    runOut(fakes);
    EXPECT_EQ(second.sums[0], 4000);
    EXPECT_EQ(g_finished, 1);

    // The local port is taken: a notice, no sums, no sort.
    const int taken = plat::netUdpSocket();
    ASSERT_TRUE(plat::netBind(taken, 0x7F000001u, 0));
    PingServers::settings.localPort = plat::netLocalPort(taken);
    List third(1);
    third.sums[0] = 9;
    PingServers::start(third);
    EXPECT_FALSE(PingServers::running());
    EXPECT_EQ(g_notices, std::vector<std::string>{"Bind Failed"});
    EXPECT_EQ(third.sums[0], 9);
    EXPECT_EQ(g_finished, 1);
    plat::netClose(taken);
}

// The server list of the login exchange (0xA8) is what the pinger measures, and the next
// list cancels a measurement under way.
TEST_F(Pinger, MeasuresTheShardListAndANewListCancels) {
    FakePingServers fakes(3);
    ASSERT_TRUE(fakes.ok());
    fakes.setMode(2, Mode::Drop);
    std::vector<kvtest::shardmsg::Server> servers;
    for (int i = 0; i < 3; ++i)
        servers.push_back({uint16_t(i), "Shard" + std::to_string(i), 10, 0, FakePingServers::address(i)});
    const kvtest::Bytes list = kvtest::shardmsg::serverList(0, servers);
    LoginHandshake::HandleServerList(list.data(), int32_t(list.size()));
    ASSERT_EQ(LoginState::serverCount, 3);
    PingServers::settings.serverPort = fakes.port();
    PingServers::start(LoginHandshake::PingList());
    settle(fakes);
    runOut(fakes);
    EXPECT_EQ(g_finished, 1);
    for (int i = 0; i < 3; ++i) {
        const bool silent = LoginState::servers[i].address == FakePingServers::address(2);
        EXPECT_EQ(LoginState::servers[i].pingSum, silent ? 4000 : 20) << i;
    }

    PingServers::start(LoginHandshake::PingList());
    settle(fakes, 20);
    ASSERT_TRUE(PingServers::running());
    LoginHandshake::HandleServerList(list.data(), int32_t(list.size()));
    EXPECT_FALSE(PingServers::running());
    EXPECT_EQ(g_finished, 1);
    LoginState::Reset();
}
