#include "net/LoginKeystream.h"
#include "net/ProtocolConstants.h"
#include "net/SocketCipher.h"
#include "net/SocketStreamCipher.h"
#include "support/ReportCapture.h"
#include "support/TempDir.h"
#include "support/testshard/TestShard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using kvtest::Bytes;

Bytes hex(const char* h) {
    Bytes out;
    for (size_t i = 0; h[i] && h[i + 1]; i += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(h + i, 2), nullptr, 16)));
    return out;
}

struct ConstantsGuard {
    ~ConstantsGuard() { ProtocolConstants::reset(); }
};

TEST(SocketCipher, BlowfishKnownAnswersThroughTheWrapper) {
    ConstantsGuard guard;
    // Published Blowfish vectors: the variable-key set's 6-byte key F0E1D2C3B4A5 on
    // FEDCBA9876543210, and the all-zero key on zero. In CFB64 the first block is the
    // encryption of the register XOR the plain text, so zero plain text shows it.
    const struct {
        const char* key;
        const char* block;
        const char* cipher;
    } cases[] = {
        {"F0E1D2C3B4A5", "FEDCBA9876543210", "9457AA83B1928C0D"},
        {"000000000000", "0000000000000000", "4EF997456198DD78"},
    };
    for (const auto& c : cases) {
        ProtocolSettings s = ProtocolConstants::defaults();
        Bytes key = hex(c.key), block = hex(c.block);
        std::memcpy(s.blowfishKeys[3], key.data(), 6);
        std::memcpy(s.vectors1[3], block.data(), 8);
        ProtocolConstants::set(s);
        SocketCipher cipher;
        cipher.Init(1, 3);
        uint8_t zero[8] = {}, out[8];
        cipher.Encrypt(zero, out, 8);
        EXPECT_EQ(Bytes(out, out + 8), hex(c.cipher)) << c.key;
        EXPECT_EQ(cipher.Position(), 0);
    }
}

TEST(SocketCipher, KeyIndexIsTakenModulo25AndDirectionPicksTheTable) {
    SocketCipher a, b;
    a.Init(1, 27);
    b.Init(1, 2);
    EXPECT_EQ(a.KeyIndex(), 2);
    EXPECT_EQ(0, std::memcmp(a.Vector(), ProtocolConstants::get().vectors1[2], CIPHER_VECTOR_SIZE));
    b.Init(0, 2);
    EXPECT_EQ(0, std::memcmp(b.Vector(), ProtocolConstants::get().vectors0[2], CIPHER_VECTOR_SIZE));
    // Feedback continues across calls: 3 + 10 bytes equal 13 at once.
    uint8_t in[13], one[13], two[13];
    for (int i = 0; i < 13; ++i) in[i] = static_cast<uint8_t>(i * 7);
    a.Init(1, 5);
    a.Encrypt(in, one, 13);
    a.Init(1, 5);
    a.Encrypt(in, two, 3);
    a.Encrypt(in + 3, two + 3, 10);
    EXPECT_EQ(0, std::memcmp(one, two, 13));
}

TEST(SocketStreamCipher, TwofishKnownAnswersAndRenewalAfter256Bytes) {
    ConstantsGuard guard;
    // With a zero key mask, seed 0 and a zero starting table, the table is the Twofish
    // encryption of zero blocks under the zero key (the published first vector), and its
    // renewal encrypts it again (the published second vector).
    ProtocolSettings s = ProtocolConstants::defaults();
    std::memset(s.streamKeyMask, 0, sizeof s.streamKeyMask);
    std::memset(s.streamStartTable, 0, sizeof s.streamStartTable);
    ProtocolConstants::set(s);
    SocketStreamCipher c;
    ASSERT_TRUE(c.Init(0));
    std::vector<uint8_t> buf(257, 0);
    c.Crypt(buf.data(), 256);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 16), hex("9F589F5CF6122C32B6BFEC2F2AE8C35A"));
    EXPECT_EQ(Bytes(buf.begin() + 240, buf.begin() + 256), hex("9F589F5CF6122C32B6BFEC2F2AE8C35A"));
    EXPECT_EQ(c.Position(), 256); // renewed only when the next byte comes
    c.Crypt(buf.data() + 256, 1);
    EXPECT_EQ(buf[256], 0xD4); // first entry of the renewed table
    EXPECT_EQ(Bytes(c.Table(), c.Table() + 16), hex("D491DB16E7B1C39E86CB086B789F5419"));
    EXPECT_EQ(c.Position(), 1);
}

TEST(SocketStreamCipher, SeedChangesTheKeystreamAndInitKeepsThePosition) {
    SocketStreamCipher a, b;
    ASSERT_TRUE(a.Init(0x01020304));
    ASSERT_TRUE(b.Init(0x01020305));
    EXPECT_NE(0, std::memcmp(a.Table(), b.Table(), 16));
    uint8_t x[5] = {};
    a.Crypt(x, 5);
    ASSERT_TRUE(a.Init(0x01020304));
    EXPECT_EQ(a.Position(), 5);
}

TEST(LoginKeystream, StepsAsTheServerUndoesIt) {
    // The client's keystream against the test shard's own implementation.
    LoginKeystream ks;
    ks.Init(0xC0A80102);
    Bytes plain(300);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 31 + 5);
    Bytes wire = plain;
    ks.Apply(wire.data(), static_cast<int>(wire.size()));
    EXPECT_NE(wire, plain);
    kvtest::ShardDecipher server;
    server.start(0xC0A80102);
    server.decipher(wire.data(), wire.size());
    EXPECT_EQ(wire, plain);
    // The first byte is XORed with the low byte of K1 = ~seed ^ mask.
    LoginKeystream k2;
    k2.Init(0);
    EXPECT_EQ(k2.Apply(0x00), static_cast<uint8_t>(~0u ^ ProtocolConstants::get().loginSeedMask1));
}

TEST(ProtocolConstants, SettingsFileReplacesValuesAndRejectsBadLines) {
    ConstantsGuard guard;
    kvtest::TempDir dir;
    kvtest::ReportCapture capture;
    std::string path = dir.write("protocol.cfg",
                                 "# comment\r\n"
                                 "RekeyInterval=100\r\n"
                                 "KeyIndexStep = 0x5\n"
                                 "BlowfishKey04=0102030405 06\n"
                                 "BlowfishKey05=01020304\n"  // too short
                                 "KeyIndexModulus=0\n"       // must not be zero
                                 "NoSuchKey=1\n"
                                 "StreamKeyMask=000102030405060708090a0b0c0d0e0f\n");
    ASSERT_TRUE(ProtocolConstants::loadFile(path.c_str()));
    const ProtocolSettings& s = ProtocolConstants::get();
    const ProtocolSettings& d = ProtocolConstants::defaults();
    EXPECT_EQ(s.rekeyInterval, 100u);
    EXPECT_EQ(s.keyIndexStep, 5u);
    EXPECT_EQ(Bytes(s.blowfishKeys[4], s.blowfishKeys[4] + 6), hex("010203040506"));
    EXPECT_EQ(0, std::memcmp(s.blowfishKeys[5], d.blowfishKeys[5], 6));
    EXPECT_EQ(s.keyIndexModulus, d.keyIndexModulus);
    EXPECT_EQ(s.streamKeyMask[15], 0x0f);
    EXPECT_TRUE(capture.sawPart("bad value for 'BlowfishKey05'"));
    EXPECT_TRUE(capture.sawPart("bad value for 'KeyIndexModulus'"));
    EXPECT_TRUE(capture.sawPart("unknown key 'NoSuchKey'"));
    EXPECT_FALSE(ProtocolConstants::loadFile(dir.file("missing.cfg").c_str()));
}

TEST(ProtocolConstants, DefaultsAreUsable) {
    const ProtocolSettings& d = ProtocolConstants::defaults();
    EXPECT_GT(d.rekeyInterval, 0u);
    EXPECT_GT(d.keyIndexModulus, 0u);
    EXPECT_LT(d.initialKeyIndex, 25u);
    // Distinct keys and vectors: a table of repeated entries would weaken every connection.
    for (int i = 0; i < CIPHER_KEY_COUNT; ++i)
        for (int j = i + 1; j < CIPHER_KEY_COUNT; ++j) {
            EXPECT_NE(0, std::memcmp(d.blowfishKeys[i], d.blowfishKeys[j], BLOWFISH_KEY_SIZE));
            EXPECT_NE(0, std::memcmp(d.vectors1[i], d.vectors1[j], CIPHER_VECTOR_SIZE));
            EXPECT_NE(0, std::memcmp(d.vectors0[i], d.vectors0[j], CIPHER_VECTOR_SIZE));
        }
}

} // namespace
