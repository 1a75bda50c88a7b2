/*
 * Checks the message length table and the functions that build and read messages with it. The
 * table is tested for its own order, then against a list of literal lengths and against the test
 * shard's table. The writer tests follow a MessageWriter's position from PacketInit through the
 * adds, and on to writes that no longer fit. The reader tests pass an offset that counts from
 * behind the header and must not lead outside the message.
 */
#include "net/MessageTable.h"
#include "net/PacketCodec.h"
#include "net/PacketManager.h"
#include "support/ReportCapture.h"
#include "support/testshard/ShardTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(MessageTable, EntriesAreInIdOrderWithOnlyTheVariableMarkerNegative) {
    int variable = 0;
    for (int id = 0; id < MESSAGE_TABLE_SIZE; ++id) {
        EXPECT_EQ(MessageTable[id].id, id);
        EXPECT_EQ(MessageTable[id].unused, 0);
        if (MessageTable[id].length < 0) {
            EXPECT_EQ(MessageTable[id].length, MESSAGE_VARIABLE);
            ++variable;
        } else {
            EXPECT_GE(MessageTable[id].length, 1) << id;
        }
    }
    EXPECT_GT(variable, 50);
    EXPECT_FALSE(MessageIdKnown(0xC7));
    EXPECT_EQ(MessageFixedLength(0xC7), 0);
}

TEST(MessageTable, KnownLengths) {
    const struct {
        int id;
        int length; // 0 = variable
    } cases[] = {
        {0x80, 62}, {0xA4, 149}, {0x91, 65}, {0x5D, 73}, {0x00, 104}, {0x1B, 37}, {0x8C, 11}, {0xC5, 203},
        {0x01, 5},  {0x4F, 2},   {0x33, 2},  {0x16, 1},  {0xC6, 1},   {0x35, 653}, {0x03, 0}, {0xBF, 0},
        {0xB2, 0},  {0x1C, 0},   {0xC1, 0},  {0xAE, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageIsVariable(c.id), c.length == 0) << std::hex << c.id;
        if (c.length) {
            EXPECT_EQ(MessageFixedLength(c.id), c.length) << std::hex << c.id;
        }
        // The header is the id byte alone for a fixed message, or the id and a two-byte length for
        // a variable one.
        EXPECT_EQ(PacketManager::MessageHeaderSize(c.id), c.length ? 1 : 3);
    }
}

TEST(MessageTable, ClientAndShardAgreeOnEveryLength) {
    // Covers every one-byte id, not just those in the table, so both sides must also agree on
    // which ids are unknown.
    for (int id = 0; id <= 0xFF; ++id) {
        EXPECT_EQ(MessageIdKnown(id), kvtest::shard::messageKnown(id)) << std::hex << id;
        EXPECT_EQ(MessageIsVariable(id), kvtest::shard::messageVariable(id)) << std::hex << id;
        EXPECT_EQ(MessageFixedLength(id), kvtest::shard::messageLength(id)) << std::hex << id;
    }
}

TEST(PacketCodec, BuildsFixedAndVariableMessages) {
    uint8_t m[64] = {};
    MessageWriter mw(m);
    PacketInit(mw, 0x03);
    EXPECT_EQ(PacketGetLength(mw), 3); // variable with no add: just the header
    EXPECT_EQ(PacketHostLength(m), 3);
    PacketAddShort(mw, 0x1234);
    PacketAddLong(mw, 0xA1B2C3D4);
    PacketAddBytes(mw, "xy", 2);
    PacketAddByte(mw, 0x7F);
    EXPECT_EQ(PacketGetLength(mw), 3 + 2 + 4 + 2 + 1);
    // The length field in the buffer keeps up with the writer without a closing call: 3 after
    // PacketInit, 12 after the adds.
    EXPECT_EQ(PacketHostLength(m), 3 + 2 + 4 + 2 + 1);
    const uint8_t body[] = {0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 'x', 'y', 0x7F};
    EXPECT_EQ(0, std::memcmp(m + 3, body, sizeof body)); // high byte first

    // Each message has its own position: a second one built meanwhile changes nothing.
    uint8_t f[8] = {};
    MessageWriter fw(f);
    PacketInit(fw, 0x01);
    EXPECT_EQ(PacketGetLength(fw), 1);
    uint8_t other[2];
    MessageWriter ow(other);
    PacketInit(ow, 0x73);
    PacketAddByte(ow, 0);
    PacketAddLong(fw, 0xDEADBEEF);
    EXPECT_EQ(PacketGetLength(fw), 5); // the table length of 0x01
    EXPECT_EQ(PacketGetLength(fw), MessageFixedLength(0x01));
    EXPECT_TRUE(PacketSetLength(fw, 2));
    EXPECT_EQ(PacketGetLength(fw), 2);
    EXPECT_TRUE(fw.ok() && ow.ok() && mw.ok());
}

TEST(PacketCodec, WritesPastTheCapacityAreRefusedAndFailTheMessage) {
    // The guard bytes behind each buffer must stay untouched.
    const struct {
        const char* what;
        size_t capacity;
        void (*build)(MessageWriter&);
        // With capacity 4 the 3-byte header fits but the short would end at 5, so the position
        // stays at 3. With capacity 8 the position is 3 + 1 = 4 when the eight bytes are refused.
        // The single byte after them would fit, yet the position is still 4: a message that has
        // failed takes no further writes.
        size_t lengthAfter; // the position stays where the last write that fitted left it
    } cases[] = {
        {"a short one byte short", 4, [](MessageWriter& w) { PacketInit(w, 0x03); PacketAddShort(w, 1); }, 3},
        {"a long, then a byte past the end", 5, [](MessageWriter& w) { PacketInit(w, 0x01); PacketAddLong(w, 1); PacketAddByte(w, 2); }, 5},
        {"bytes after a fitting field", 8,
         [](MessageWriter& w) { PacketInit(w, 0x12); PacketAddByte(w, 1); PacketAddBytes(w, "abcdefgh", 8); PacketAddByte(w, 0); }, 4},
        {"a position past the end", 31, [](MessageWriter& w) { PacketInit(w, 0x80); PacketSetLength(w, 62); }, 1},
        {"no room for the header", 2, [](MessageWriter& w) { PacketInit(w, 0x03); PacketAddByte(w, 1); }, 0},
        {"beyond a 16-bit length, however large the buffer", 70000,
         [](MessageWriter& w) { PacketInit(w, 0x03); PacketSetLength(w, 65535); PacketAddByte(w, 1); }, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, so each one has to produce its own report.
        kvtest::ReportCapture capture;
        std::vector<uint8_t> buffer(c.capacity + 16, 0xEE);
        MessageWriter w(buffer.data(), c.capacity);
        c.build(w);
        EXPECT_FALSE(w.ok());
        EXPECT_EQ(w.length(), c.lengthAfter);
        EXPECT_TRUE(capture.sawPart("it is not sent"));
        for (size_t i = c.capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
    }
}

TEST(PacketCodec, ReadersCountFromBehindTheHeaderAndStayInsideTheMessage) {
    kvtest::ReportCapture capture;
    const uint8_t light[2] = {0x4F, 0x09};
    int32_t off = 0;
    uint8_t b = 0;
    ASSERT_TRUE(PacketGetByte(light, off, b));
    EXPECT_EQ(b, 0x09);
    EXPECT_EQ(off, 1);
    EXPECT_FALSE(PacketGetByte(light, off, b)); // past the 2-byte message
    // A failed read zeroes the output and leaves the offset where it was.
    EXPECT_EQ(b, 0);
    EXPECT_EQ(off, 1);
    // The report gives the offset behind the header, 1, not the position in the buffer, which
    // would be 2.
    EXPECT_TRUE(capture.sawPart("PacketGetByte: field at 1"));

    // A received variable-length message: length field in host order, 3-byte header.
    uint8_t v[9] = {0xBF, 0, 0, 0xAA, 0x01, 0x02, 0x03, 0x04, 0xEE};
    PacketSetHostLength(v, 8);
    off = 0;
    ASSERT_TRUE(PacketGetByte(v, off, b));
    EXPECT_EQ(b, 0xAA);
    uint32_t l = 0;
    ASSERT_TRUE(PacketGetLong(v, off, l));
    EXPECT_EQ(l, 0x01020304u);
    // Starts at 1 so that the zero written by the failed read shows.
    uint16_t s = 1;
    EXPECT_FALSE(PacketGetShort(v, off, s)); // only 0 bytes left of the 8 (0xEE lies beyond)
    EXPECT_EQ(s, 0);
    const uint8_t* data = nullptr;
    off = 0;
    // Five bytes are exactly the body, 8 less the header's 3. The pointer leads into the message
    // itself; nothing is copied. A sixth byte would be the 0xEE.
    EXPECT_TRUE(PacketGetData(v, off, data, 5));
    EXPECT_EQ(data, v + 3);
    off = 0;
    EXPECT_FALSE(PacketGetData(v, off, data, 6));
    EXPECT_EQ(data, nullptr);
    // Offset -1 would land in the header, which is inside the buffer but not a field.
    off = -1;
    EXPECT_FALSE(PacketGetByte(v, off, b));

    ByteReader r = PacketBodyReader(v);
    EXPECT_EQ(r.size(), 5u);
    EXPECT_EQ(r.u8(), 0xAA);
}

} // namespace
