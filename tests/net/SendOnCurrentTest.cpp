// A client message sent on the current connection into a buffer of the message table's
// size: a build that writes the named message goes out whole; one that writes another id,
// or a fixed-length message of another length, is reported and not sent. (A size given to a
// fixed-length id, or none to a variable-length one, does not compile.)
#include "net/ClientMessages.h"
#include "net/SendOnCurrent.h"
#include "support/ReportLog.h"
#include "support/ShardClient.h"
#include "support/testshard/TestShard.h"

#include <gtest/gtest.h>

namespace {

using kvtest::Bytes;

TEST(SendOnCurrent, OnlyTheNamedMessageAtItsTableLengthGoesOut) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    kvtest::ReportLog log;
    static_assert(MessageBufferSize<Msg{0xB5}>() == 64 && MessageBufferSize<Msg{0x12}, 100>() == 100);
    // The double click (0x06, 5 bytes) as it is built.
    SendOnCurrentSocket<Msg{0x06}>([](MessageWriter& m) { BuildDoubleClickPacket(m, 0x1234); });
    // A single click (0x09) built where a double click was named; a double click left short.
    SendOnCurrentSocket<Msg{0x06}>([](MessageWriter& m) { BuildSingleClickPacket(m, 0x1234); });
    SendOnCurrentSocket<Msg{0x06}>([](MessageWriter& m) {
        m.start(0x06);
        if (uint8_t* p = m.claim(2, "test")) p[0] = 0x00, p[1] = 0x12;
    });
    g_currentSocket->FlushAll();
    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m));
    EXPECT_EQ(m, (Bytes{0x06, 0x00, 0x00, 0x12, 0x34}));
    EXPECT_TRUE(shard.quietFor(100));
    EXPECT_TRUE(log.sawPart("message 0x06 built as 0x09 of 5 bytes is not sent")) << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(log.sawPart("message 0x06 built as 0x06 of 3 bytes is not sent"));
    kvtest::disconnectClient(shard);
}

} // namespace
