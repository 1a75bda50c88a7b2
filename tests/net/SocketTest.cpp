// The small socket classes: the stream socket, the messenger socket, the error texts.
#include "messenger/Messenger.h"
#include "net/CClientSock.h"
#include "net/CGMSSock.h"
#include "net/CNetInfo.h"
#include "net/CStreamSock.h"
#include "net/NetHooks.h"
#include "platform/Net.h"
#include "support/HookScope.h"
#include "support/ReportCapture.h"
#include "support/testshard/TestShard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Connect() starts or continues a non-blocking attempt and returns true once the stream is up, so
// the test calls it repeatedly. A further call on the open stream just returns true again.
TEST(CStreamSock, ConnectsWithoutBlockingAndReceivesWhatWaits) {
    kvtest::TestShard server;
    CStreamSock s(server.address(), server.port());
    ASSERT_NE(s.m_sock, -1);
    bool connected = s.Connect(); // on loopback it may complete at once
    int calls = 1;
    // With 200 calls 2 ms apart, a connection that never completes fails the test after about 0.4
    // s instead of hanging it.
    while (!connected && calls < 200) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        connected = s.Connect();
        ++calls;
    }
    ASSERT_TRUE(connected);
    EXPECT_NE(s.m_sock, -1);
    EXPECT_TRUE(s.Connect()); // already connected
    ASSERT_TRUE(server.accept());

    EXPECT_EQ(s.Receive(), 0); // nothing waiting: no reportable error
    EXPECT_NE(s.LastError(), plat::WSAEWOULDBLOCK);
    ASSERT_TRUE(server.sendRaw({'a', 'b', 'c'}));
    int n = 0;
    // Bytes sent on loopback still need a moment to arrive, so 0 means "try again" here. The loop
    // stops at the first nonzero result, which is then expected to hold all three bytes.
    for (int i = 0; i < 200 && n == 0; ++i) {
        n = s.Receive();
        if (!n) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Buffer()), 3), "abc");
    EXPECT_TRUE(s.Send("xyz", 3));
    kvtest::Bytes got;
    ASSERT_TRUE(server.receiveBytes(3, got));
    // The total since the connection was accepted is 3, so nothing but "xyz" has gone out on this
    // stream.
    EXPECT_EQ(server.wireBytesRead(), 3u);
}

TEST(CStreamSock, SendAfterAResetFailsWithoutASignal) {
    kvtest::TestShard server;
    CStreamSock s(server.address(), server.port());
    for (int i = 0; i < 200 && !s.Connect(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(server.accept());
    server.reset();
    // Gives the reset time to reach this end; sends made before it arrives would still be accepted
    // and not count as failures.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int failures = 0;
    for (int i = 0; i < 5; ++i) failures += s.Send("abc", 3) ? 0 : 1; // a broken pipe must not end the process
    // One of the five sends may still succeed, because the system can take the data before the
    // broken connection is reported. From then on each has to fail.
    EXPECT_GE(failures, 4);
    EXPECT_TRUE(s.LastError() == plat::WSAESHUTDOWN || s.LastError() == plat::WSAECONNRESET) << s.LastError();
}

TEST(CStreamSock, RefusedConnectClosesTheSocket) {
    // The shard in the inner block takes a free port and is destroyed at the closing brace, which
    // leaves a port number nobody listens on.
    uint16_t port;
    { kvtest::TestShard gone; port = gone.port(); }
    CStreamSock s(0x7F000001, port);
    bool connected = false;
    // A refusal shows as m_sock turning -1 during one of the Connect() calls, so the loop watches
    // the socket as well as the result.
    for (int i = 0; i < 200 && s.m_sock != -1 && !connected; ++i) {
        connected = s.Connect();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(connected);
    EXPECT_EQ(s.m_sock, -1);
    // The error code has to survive the closing of the socket, since callers read it afterwards.
    EXPECT_EQ(s.LastError(), plat::WSAECONNREFUSED);
}

TEST(SocketErrors, TextsByCode) {
    EXPECT_STREQ(SocketErrorText(10056), "The socket is already connected.");
    EXPECT_STREQ(SocketErrorText(10061), "The attempt to connect was forcefully rejected.");
    EXPECT_STREQ(SocketErrorText(10022), "The socket is already bound to an address.");
    EXPECT_STREQ(SocketErrorText(12345), "UNKNOWN ERROR.");
    kvtest::ReportCapture capture;
    CClientSock::ReportSocketError(10060);
    EXPECT_TRUE(capture.saw("Attempt to connect timed out without establishing a connection.\n"));
}

TEST(CNetInfo, StartsTheSocketLibrary) {
    kvtest::ReportCapture capture;
    CNetInfo info;
    EXPECT_TRUE(info.Started());
    EXPECT_TRUE(capture.saw("CNetInfo::CNetInfo(): begin.\n"));
}

// The line hook is a plain function and cannot capture, so it reaches the test's vector through
// this pointer. It is set only around ProcessInput(), and recordLine does not check it for null.
std::vector<std::u16string>* g_lines = nullptr;
// The length is in bytes and includes the two-byte terminator, which the loop leaves out: "hi"
// comes as 6 bytes, so i takes 0 and 2 and stops at 4. Units are put together low byte first.
void recordLine(const uint8_t* buffer, int32_t length) {
    std::u16string line;
    for (int32_t i = 0; i + 1 < length - 2; i += 2) line += static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
    g_lines->push_back(line);
}

TEST(CGMSSock, LinesInOneReceiveAreHandledInOrderAndAnIncompleteOneWaits) {
    kvtest::ReportCapture capture;
    CGMSSock s;
    EXPECT_TRUE(capture.saw("CGMSSock::CGMSSock(): begin.\n"));
    EXPECT_EQ(s.m_sock, -1);
    EXPECT_TRUE(s.Connect(CGMSSock::MESSENGER_PORT));
    EXPECT_EQ(s.m_sock, -1); // its connect opens nothing

    // "hi", "yo" (followed by a second zero unit), then "w" without its terminator.
    const uint8_t in[] = {'h', 0, 'i', 0, 0, 0, 'y', 0, 'o', 0, 0, 0, 0, 0, 'w', 0};
    // These 16 bytes are 6 for "hi", 8 for "yo" with its extra zero unit, and 2 for "w". The extra
    // zero unit must not show up as an empty line.
    ASSERT_TRUE(s.PutInput(in, sizeof in));
    std::vector<std::u16string> lines;
    kvtest::HookScope<NetHooks> restore(netHooks);
    netHooks.messengerLine = recordLine;
    g_lines = &lines;
    s.ProcessInput();
    g_lines = nullptr;
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"hi", u"yo"}));
    EXPECT_EQ(s.InputLength(), 2); // "w" waits
    const uint8_t rest[] = {0, 0};
    ASSERT_TRUE(s.PutInput(rest, 2));
    g_lines = &lines;
    s.ProcessInput();
    g_lines = nullptr;
    EXPECT_EQ(lines.back(), u"w");
    EXPECT_EQ(s.InputLength(), 0);

    // Appending: text and terminator, low byte first, only when both fit.
    EXPECT_TRUE(s.AppendText(u"A\u0102"));
    // Two units of text and the terminator, two bytes each. U+0102 is the second unit, so its low
    // byte 0x02 stands at offset 2 and 0x01 at offset 3.
    ASSERT_EQ(s.OutputLength(), 6);
    EXPECT_EQ(s.Output()[2], 0x02);
    EXPECT_EQ(s.Output()[3], 0x01);
    // This text alone fills BUFFER_SIZE bytes, which leaves no room for its terminator even in an
    // empty buffer. A refused append must leave the 6 bytes already there untouched.
    std::u16string big(CGMSSock::BUFFER_SIZE / 2, u'x');
    EXPECT_FALSE(s.AppendText(big.c_str()));
    EXPECT_EQ(s.OutputLength(), 6);
}

TEST(CGMSSock, ReconnectOnlyResetsTheStateWhileTheUserNumberIsUnknown) {
    CGMSSock s;
    CClientSock main;
    g_currentSocket = &main;
    MessengerState = 5;
    MessengerUserNumber = -1;
    s.SelectPoll(); // closed: the reconnect step
    EXPECT_EQ(MessengerState, 0);
    EXPECT_EQ(g_messengerSocket, nullptr); // nothing made: no open main connection either
    // The global points at a local of this test and has to be cleared before that local goes away.
    g_currentSocket = nullptr;
}

} // namespace

namespace {

TEST(CClientSock, ConstructionLogsInOrderAndStartsInTheLoginPhase) {
    // The first message may make the report facility log lines of its own. Sending one before the
    // capture begins keeps them out of the exact comparison below.
    KVReport::message("start the report facility first\n");
    kvtest::ReportCapture capture;
    CClientSock s;
    std::vector<std::string> expect = {"CSocket::CSocket() begin.\n", "GroupedPackets::GroupedPackets(): begin.\n",
                                       "CClientSock::CClientSock(): begin.\n"};
    EXPECT_EQ(capture.texts(), expect);
    EXPECT_EQ(s.m_sock, -1);
    EXPECT_FALSE(s.IsGamePhase());
    EXPECT_FALSE(s.IsLoginKeystreamOn());
    EXPECT_EQ(s.Cipher().KeyIndex(), static_cast<int>(ProtocolConstants::get().initialKeyIndex % CIPHER_KEY_COUNT));
    EXPECT_EQ(s.Keystream().k1, 0u);
    EXPECT_EQ(s.Keystream().k2, 0u);
}

} // namespace
