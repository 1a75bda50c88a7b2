/*
 * Checks the Huffman decoder the client uses against the compressor and the code table of the test
 * shard. The tests first prove the shape of the tree and its codes, then decode what the shard
 * compressed, whole, split in two and into an output that fills up. Decoding state lives with the
 * caller: the bit position and the output length go in by reference and are carried from one call
 * to the next, while the return value says how many whole bytes to drop. The last test compares
 * the decoder with a plain walk of the same tree.
 */
#include "net/Huffman.h"
#include "support/testshard/ShardTables.h"
#include "support/testshard/TestShard.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using kvtest::Bytes;

TEST(Huffman, TreeIsACompletePrefixCodeOfBoundedLengths) {
    BuildHuffmanTree();
    BuildHuffmanTree(); // a second call changes nothing
    // A binary tree whose inner nodes have two children each holds one inner node fewer than it
    // has leaves, so n symbols make 2n - 1 nodes.
    EXPECT_EQ(HuffmanTreeSize(), 2 * HUFFMAN_SYMBOLS - 1);
    const HuffmanNode* t = HuffmanTree();
    ASSERT_NE(t, nullptr);
    int leaves = 0;
    for (int i = 0; i < HuffmanTreeSize(); ++i) {
        if (t[i].symbol >= 0) {
            ++leaves;
            EXPECT_EQ(t[i].child[0], -1);
        } else {
            EXPECT_GE(t[i].child[0], 0);
            EXPECT_GE(t[i].child[1], 0);
        }
    }
    EXPECT_EQ(leaves, HUFFMAN_SYMBOLS);
    for (int s = 0; s < HUFFMAN_SYMBOLS; ++s) {
        EXPECT_GE(HuffmanCodeOf(s).bits, 2);
        EXPECT_LE(HuffmanCodeOf(s).bits, HUFFMAN_MAX_BITS);
    }
    EXPECT_EQ(HuffmanCodeOf(0x00).bits, 2);
    EXPECT_EQ(HuffmanCodeOf(HUFFMAN_END).bits, 4);
    // The value is right-aligned with the code's first bit highest: 1101 over four bits is 13.
    EXPECT_EQ(HuffmanCodeOf(HUFFMAN_END).value, 0xD); // 1101
}

// Decodes in a single call from bit 0 and cuts the result to the length reported, so bytes the
// decoder did not write never reach a comparison.
Bytes decodeAll(const Bytes& wire, int* bitPosition = nullptr, int* consumed = nullptr) {
    std::vector<uint8_t> out(65536);
    int len = 0, bit = 0;
    int c = HuffmanDecode(wire.data(), static_cast<int>(wire.size()), bit, out.data(), len, 65536);
    if (bitPosition) *bitPosition = bit;
    if (consumed) *consumed = c;
    return Bytes(out.begin(), out.begin() + len);
}

TEST(Huffman, ClientAndShardWriteTheSameCode) {
    // Two transcriptions of one code: a slip in either shows here by symbol.
    for (int symbol = 0; symbol < HUFFMAN_SYMBOLS; ++symbol) {
        EXPECT_EQ(HuffmanCodeOf(symbol).bits, kvtest::shard::codeOf(symbol).bits) << symbol;
        EXPECT_EQ(HuffmanCodeOf(symbol).value, kvtest::shard::codeOf(symbol).value) << symbol;
    }
}

TEST(Huffman, RoundTripOfEveryByteValueAndTwoMessagesInOneBuffer) {
    Bytes a(256);
    for (int i = 0; i < 256; ++i) a[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    Bytes b = {0x1B, 0x00, 0xFF, 0x42};
    Bytes wire = kvtest::join({kvtest::huffmanCompress(a), kvtest::huffmanCompress(b)});
    int bit = -1, consumed = 0;
    EXPECT_EQ(decodeAll(wire, &bit, &consumed), kvtest::join({a, b}));
    EXPECT_EQ(consumed, static_cast<int>(wire.size())); // padding after each end symbol skipped
    EXPECT_EQ(bit, 0);
}

TEST(Huffman, CodeSplitAtEveryBytePositionDecodesTheSame) {
    std::mt19937 rng(7);
    Bytes msg(200);
    for (auto& b : msg) b = static_cast<uint8_t>(rng());
    Bytes wire = kvtest::join({kvtest::huffmanCompress(msg), kvtest::huffmanCompress({0x33, 0x01})});
    Bytes expect = kvtest::join({msg, {0x33, 0x01}});
    // Both ends are included: at cut 0 the first call gets no input, at the full size it gets the
    // whole wire.
    for (size_t cut = 0; cut <= wire.size(); ++cut) {
        // First call with the first part only; the rest arrives behind what stayed.
        std::vector<uint8_t> out(65536);
        int len = 0, bit = 0;
        Bytes raw(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(cut));
        int c = HuffmanDecode(raw.data(), static_cast<int>(raw.size()), bit, out.data(), len, 65536);
        ASSERT_LE(c, static_cast<int>(cut));
        // The byte holding the next undecoded bit is not among the c dropped, so `bit` still
        // counts from raw[0] after the rest is appended.
        raw.erase(raw.begin(), raw.begin() + c);
        raw.insert(raw.end(), wire.begin() + static_cast<std::ptrdiff_t>(cut), wire.end());
        c = HuffmanDecode(raw.data(), static_cast<int>(raw.size()), bit, out.data(), len, 65536);
        EXPECT_EQ(c, static_cast<int>(raw.size())) << cut;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + len), expect) << cut;
    }
}

TEST(Huffman, IncompleteCodeIsNotConsumedAndAFullOutputStops) {
    // 0x01 is 11111 and the end symbol 1101: FE 80 on the wire. With only FE the end
    // code is cut after "110": 0x01 comes out, its five bits count as consumed, the rest
    // waits with the bit position at 5 and is decoded again with the next byte.
    Bytes wire = kvtest::huffmanCompress({0x01});
    ASSERT_EQ(wire, (Bytes{0xFE, 0x80}));
    std::vector<uint8_t> out(8);
    int len = 0, bit = 0;
    int c = HuffmanDecode(wire.data(), 1, bit, out.data(), len, 8);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(bit, 5);
    ASSERT_EQ(len, 1);
    EXPECT_EQ(out[0], 0x01);
    // Nothing was dropped, so the same start is passed with bit 5, which keeps 0x01 from coming
    // out twice. The end code takes the position to 9, and the padding skip to 16: two bytes.
    c = HuffmanDecode(wire.data(), 2, bit, out.data(), len, 8);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(bit, 0);
    EXPECT_EQ(len, 1);

    // Decoding stops as soon as the output is full; the rest stays for later.
    Bytes msg(10, 0x00); // ten 2-bit codes
    Bytes w = kvtest::huffmanCompress(msg);
    len = 0;
    bit = 0;
    c = HuffmanDecode(w.data(), static_cast<int>(w.size()), bit, out.data(), len, 4);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(c, 1); // 8 bits consumed
    EXPECT_EQ(bit, 0);
    // The limit is a total and not the room left: len enters as 4, so a limit of 8 lets four more
    // codes out.
    c = HuffmanDecode(w.data() + 1, static_cast<int>(w.size()) - 1, bit, out.data(), len, 8);
    EXPECT_EQ(len, 8);
    EXPECT_EQ(c, 1);
}

} // namespace

namespace {

// The decoding as a walk of the tree bit by bit, for comparison.
int referenceDecode(const uint8_t* raw, int rawLength, int& bitPosition, uint8_t* out, int& outLength, int cap) {
    const HuffmanNode* t = HuffmanTree();
    long total = static_cast<long>(rawLength) * 8;
    long bit = bitPosition, consumed = bitPosition;
    int node = 0;
    while (bit < total && outLength < cap) {
        // Bits are taken from the highest down: bit 5 is in byte 0, shifted right by 2.
        int b = (raw[bit >> 3] >> (7 - (bit & 7))) & 1;
        ++bit;
        node = t[node].child[b];
        if (t[node].symbol < 0) continue;
        // An end symbol moves to the next byte boundary, 9 to 16, while a position already at 16
        // stays.
        if (t[node].symbol == HUFFMAN_END) bit = (bit + 7) & ~7L;
        else out[outLength++] = static_cast<uint8_t>(t[node].symbol);
        // Moves on only at a finished symbol, so a code cut off by the end of input is left to be
        // read again.
        consumed = bit;
        node = 0;
    }
    // Whole bytes are returned and the remainder stays as the bit position: 13 bits consumed give
    // 1 and 5.
    bitPosition = static_cast<int>(consumed & 7);
    return static_cast<int>(consumed >> 3);
}

TEST(Huffman, FastDecodingMatchesTheTreeWalkOnAnyInput) {
    BuildHuffmanTree();
    std::mt19937 rng(12345);
    for (int round = 0; round < 2000; ++round) {
        Bytes raw(1 + rng() % 300);
        if (round % 2) {
            for (auto& b : raw) b = static_cast<uint8_t>(rng());
        } else {
            Bytes msg(rng() % 200);
            for (auto& b : msg) b = static_cast<uint8_t>(rng() % 3 ? rng() % 4 : rng());
            raw = kvtest::huffmanCompress(msg);
            // Cuts off up to two bytes but never the whole buffer, since the remainder is below
            // the size; this leaves messages without their end.
            raw.resize(raw.size() - rng() % std::min<size_t>(raw.size(), 3));
        }
        int startBit = static_cast<int>(rng() % 8);
        int cap = static_cast<int>(1 + rng() % 400);
        std::vector<uint8_t> a(static_cast<size_t>(cap)), b(static_cast<size_t>(cap));
        int la = 0, lb = 0, ba = startBit, bb = startBit;
        int ca = HuffmanDecode(raw.data(), static_cast<int>(raw.size()), ba, a.data(), la, cap);
        int cb = referenceDecode(raw.data(), static_cast<int>(raw.size()), bb, b.data(), lb, cap);
        ASSERT_EQ(ca, cb) << round;
        ASSERT_EQ(ba, bb) << round;
        ASSERT_EQ(la, lb) << round;
        // The buffers are compared to their full capacity, so a stray write behind the reported
        // length shows as well.
        ASSERT_EQ(a, b) << round;
    }
}

} // namespace
