#include "net/MessageTable.h"
#include "net/PacketCodec.h"
#include "net/PacketManager.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>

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
        EXPECT_EQ(PacketManager::MessageHeaderSize(c.id), c.length ? 1 : 3);
    }
}

TEST(PacketCodec, BuildsFixedAndVariableMessages) {
    uint8_t m[64] = {};
    PacketInit(m, 0x03);
    EXPECT_EQ(PacketGetLength(m), 3); // variable with no add: just the header
    EXPECT_EQ(PacketHostLength(m), 3);
    PacketAddShort(m, 0x1234);
    PacketAddLong(m, 0xA1B2C3D4);
    PacketAddBytes(m, "xy", 2);
    PacketAddByte(m, 0x7F);
    EXPECT_EQ(PacketGetLength(m), 3 + 2 + 4 + 2 + 1);
    const uint8_t body[] = {0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 'x', 'y', 0x7F};
    EXPECT_EQ(0, std::memcmp(m + 3, body, sizeof body)); // high byte first

    uint8_t f[8] = {};
    PacketInit(f, 0x01);
    EXPECT_EQ(PacketWriteCursor, 1);
    PacketAddLong(f, 0xDEADBEEF);
    EXPECT_EQ(PacketWriteCursor, 5); // the table length of 0x01
    EXPECT_EQ(PacketWriteCursor, MessageFixedLength(0x01));
    PacketSetLength(f, 2);
    EXPECT_EQ(PacketGetLength(f), 2);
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
    EXPECT_EQ(b, 0);
    EXPECT_EQ(off, 1);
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
    uint16_t s = 1;
    EXPECT_FALSE(PacketGetShort(v, off, s)); // only 0 bytes left of the 8 (0xEE lies beyond)
    EXPECT_EQ(s, 0);
    const uint8_t* data = nullptr;
    off = 0;
    EXPECT_TRUE(PacketGetData(v, off, data, 5));
    EXPECT_EQ(data, v + 3);
    off = 0;
    EXPECT_FALSE(PacketGetData(v, off, data, 6));
    EXPECT_EQ(data, nullptr);
    off = -1;
    EXPECT_FALSE(PacketGetByte(v, off, b));

    ByteReader r = PacketBodyReader(v);
    EXPECT_EQ(r.size(), 5u);
    EXPECT_EQ(r.u8(), 0xAA);
}

} // namespace
