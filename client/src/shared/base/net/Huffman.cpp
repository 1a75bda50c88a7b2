#include "net/Huffman.h"

#include "core/KVReport.h"

#include <cstring>

namespace {

// The code of each symbol as its bit string, first bit sent first.
const char* const kCodes[HUFFMAN_SYMBOLS] = {
    // 0x00-0x0F
    "00", "11111", "100010", "0110100", "1110101", "101000", "111011", "0110010",
    "11100000", "01100010", "1010110", "01111001", "110011101", "10010111", "101010", "1010111",
    // 0x10-0x1F
    "01110001", "01011011", "111001100", "10100111", "0100101", "1001111", "01100110", "01111101",
    "110010001", "111001110", "0111111", "010010000", "01011001", "01111011", "10010001", "11000110",
    // 0x20-0x2F
    "101101", "110000110", "01101111", "010010011", "0111001100", "01011010", "0110101110", "0111000000",
    "101001000", "101001010", "010000010", "0110011111", "101110001", "100100000", "011100111", "0111110011",
    // 0x30-0x3F
    "101001011", "100000000", "110010000", "010011", "101100001", "100100101", "100110011", "110010101",
    "101110011", "111001010", "010000110", "111101001", "011011011", "111101100", "010001011", "010000101",
    // 0x40-0x4F
    "01010", "10010110", "10011100", "111000011", "110011100", "010001111", "110001111", "010010001",
    "010000111", "011000110", "101110111", "010001001", "011010110", "010001100", "111101110", "111101011",
    // 0x50-0x5F
    "010000100", "101100100", "101110101", "111001101", "01011110", "010001000", "100101011", "101110010",
    "100001010", "010001101", "100111010", "100011100", "0111100001", "0111100000", "110000111", "0111011100",
    // 0x60-0x6F
    "0111011111", "1110100", "110011111", "10001101", "11100100", "1111001", "011101010", "011100001",
    "01000000", "1000001", "100001011", "010110000", "01101010", "11000001", "1110001", "1111000",
    // 0x70-0x7F
    "10110001", "101001100", "1000011", "01110110", "1100110", "1001101", "010001010", "101111",
    "11001001", "011001110", "101001001", "101100000", "0110111010", "0110011110", "1110011111", "011100101",
    // 0x80-0x8F
    "110010100", "110000100", "100100110", "0110000", "01101100", "100100001", "111101000", "0111000001",
    "0100011101", "0101100011", "1110000101", "1111011011", "0101111101", "0100000110", "1110010111", "1001001110",
    // 0x90-0x9F
    "0101110", "10011000", "1100111100", "1100101110", "0111101001", "010111111", "1111011111", "0111011101",
    "1100101101", "1011101101", "1100001011", "0100000111", "1011101000", "1111011110", "0100100101", "0111101000",
    // 0xA0-0xAF
    "011101001", "0111001101", "0110110101", "101100101", "1000110010", "1011100001", "01110101110", "01111000110",
    "01111100010", "1000000101", "1010011010", "1001001000", "1011001101", "1000111011", "01111000101", "1001010001",
    // 0xB0-0xBF
    "1011101001", "1001010010", "111101010", "01110100000", "01110010001", "1000111100", "01110010010", "01111010101",
    "1000110011", "1011001100", "01110010000", "0110111011", "01110100001", "01111000100", "1000010001", "1000000011",
    // 0xC0-0xCF
    "100101010", "1000110001", "01111100000", "1010011011", "01111010111", "1000000010", "01110101101", "1000010011",
    "1001010011", "1100101100", "1000111101", "1000111111", "1100101111", "0100011100", "1110000100", "1100011100",
    // 0xD0-0xDF
    "0101111100", "1100001010", "1011100000", "1001110110", "1001010000", "01111100011", "1110010110", "0110001111",
    "1000000100", "1000000110", "1000110000", "1001100101", "1000010010", "1000111110", "01110101100", "01110010011",
    // 0xE0-0xEF
    "01111100001", "0111011110", "01111010110", "1100011101", "01111100101", "01111100100", "1000000111", "01111000111",
    "1001110111", "01111010100", "11000000", "0101100010", "1111011010", "0100100100", "0110110100", "1001100100",
    // 0xF0-0xFF
    "1100111101", "0111010001", "0110101111", "1110011110", "1001001111", "01101110011", "1001001001", "01101110010",
    "101100111", "1000010000", "1000111010", "0110111000", "01110101111", "0110001110", "1011101100", "1100010",
    // 0x100: end of message
    "1101",
};

constexpr int kMaxNodes = 2 * HUFFMAN_SYMBOLS - 1;
HuffmanNode g_nodes[kMaxNodes];
int g_nodeCount = 0;
bool g_built = false;
HuffmanCode g_codes[HUFFMAN_SYMBOLS];

// Decoding by the next HUFFMAN_MAX_BITS bits: symbol in the low 16 bits, code length above.
uint32_t g_lookup[1u << HUFFMAN_MAX_BITS];
// The same window decoded as far as whole codes of bytes fit into it, at most four: the
// bits they take in bits 0-7 (so that the entry itself is the shift count), their number
// in bits 8-15, the bytes from bit 16 up in order. A window that starts with the end
// symbol has the count kEndMark and the end code's length.
constexpr uint64_t kEndMark = 0xff;
constexpr int kWindowSymbols = 4;
uint64_t g_window[1u << HUFFMAN_MAX_BITS];

int newNode() {
    HuffmanNode& n = g_nodes[g_nodeCount];
    n.symbol = -1;
    n.child[0] = n.child[1] = -1;
    return g_nodeCount++;
}

void buildCodes() {
    for (int s = 0; s < HUFFMAN_SYMBOLS; ++s) {
        const char* c = kCodes[s];
        int bits = static_cast<int>(std::strlen(c));
        uint16_t value = 0;
        for (int i = 0; i < bits; ++i) value = static_cast<uint16_t>((value << 1) | (c[i] == '1'));
        g_codes[s].bits = static_cast<uint8_t>(bits);
        g_codes[s].value = value;
    }
}

} // namespace

void BuildHuffmanTree() {
    if (g_built) return;
    buildCodes();
    g_nodeCount = 0;
    newNode();
    bool sound = true;
    for (int s = 0; s < HUFFMAN_SYMBOLS && sound; ++s) {
        int node = 0;
        const HuffmanCode& code = g_codes[s];
        for (int i = code.bits - 1; i >= 0; --i) {
            int bit = (code.value >> i) & 1;
            if (g_nodes[node].symbol >= 0 || g_nodeCount >= kMaxNodes) {
                sound = false;
                break;
            }
            if (g_nodes[node].child[bit] < 0) {
                int n = newNode();
                g_nodes[node].child[bit] = n;
            }
            node = g_nodes[node].child[bit];
        }
        if (!sound || g_nodes[node].child[0] >= 0 || g_nodes[node].child[1] >= 0) sound = false;
        else g_nodes[node].symbol = s;
    }
    // The code must be complete as well as prefix-free: every inner node has two children.
    for (int i = 0; i < g_nodeCount && sound; ++i)
        if (g_nodes[i].symbol < 0 && (g_nodes[i].child[0] < 0 || g_nodes[i].child[1] < 0)) sound = false;
    if (!sound) KVReport::fatal("BuildHuffmanTree: the code table is not a complete prefix code\n");

    // The lookup table: walk the tree for every pattern of the longest code's length.
    for (uint32_t pattern = 0; pattern < (1u << HUFFMAN_MAX_BITS); ++pattern) {
        int node = 0;
        int len = 0;
        while (g_nodes[node].symbol < 0) {
            int bit = (pattern >> (HUFFMAN_MAX_BITS - 1 - len)) & 1;
            node = g_nodes[node].child[bit];
            ++len;
        }
        g_lookup[pattern] = (static_cast<uint32_t>(len) << 16) | static_cast<uint32_t>(g_nodes[node].symbol);
    }
    for (uint32_t pattern = 0; pattern < (1u << HUFFMAN_MAX_BITS); ++pattern) {
        uint32_t first = g_lookup[pattern];
        if ((first & 0xffff) == HUFFMAN_END) {
            g_window[pattern] = (first >> 16) | (kEndMark << 8);
            continue;
        }
        uint64_t entry = 0;
        uint32_t used = 0;
        int count = 0;
        while (count < kWindowSymbols) {
            // The next whole code inside the window, if there is one and it is a byte.
            int node = 0;
            uint32_t len = used;
            while (len < HUFFMAN_MAX_BITS && g_nodes[node].symbol < 0) {
                int bit = (pattern >> (HUFFMAN_MAX_BITS - 1 - len)) & 1;
                node = g_nodes[node].child[bit];
                ++len;
            }
            int sym = g_nodes[node].symbol;
            if (sym < 0 || sym == HUFFMAN_END) break;
            entry |= static_cast<uint64_t>(sym) << (16 + 8 * count);
            used = len;
            ++count;
        }
        g_window[pattern] = entry | used | (static_cast<uint64_t>(count) << 8);
    }
    g_built = true;
}

const HuffmanNode* HuffmanTree() { return g_built ? g_nodes : nullptr; }
int HuffmanTreeSize() { return g_built ? g_nodeCount : 0; }

const HuffmanCode& HuffmanCodeOf(int symbol) {
    if (!g_built) BuildHuffmanTree();
    if (symbol < 0 || symbol >= HUFFMAN_SYMBOLS) symbol = HUFFMAN_END;
    return g_codes[symbol];
}

int HuffmanDecode(const uint8_t* raw, int rawLength, int& bitPosition, uint8_t* out, int& outLength,
                  int outCapacity) {
    if (!g_built) BuildHuffmanTree();
    if (rawLength <= 0) return 0;
    const uint64_t totalBits = static_cast<uint64_t>(rawLength) * 8;
    uint64_t bit = static_cast<uint64_t>(bitPosition & 7);
    int produced = outLength;
    // Fast path while at least 8 raw bytes remain behind the current one and twenty more
    // bytes fit: a 64-bit window holds at least 57 bits, so five lookups of at most
    // HUFFMAN_MAX_BITS bits each run without checks; each decodes every whole code (up to
    // four) within its bits. An end symbol goes on at the next byte boundary.
    const uint64_t fastLimit = rawLength >= 8 ? (static_cast<uint64_t>(rawLength) - 8) * 8 : 0;
    while (bit < fastLimit && produced + 5 * kWindowSymbols <= outCapacity) {
        uint64_t w;
        std::memcpy(&w, raw + (bit >> 3), 8);
        w = __builtin_bswap64(w) << (bit & 7);
        for (int k = 0; k < 5; ++k) {
            uint64_t e = g_window[w >> (64 - HUFFMAN_MAX_BITS)];
            uint32_t count = static_cast<uint32_t>(e >> 8) & 0xff;
            bit += e & 0xff;
            if (count == kEndMark) {
                bit = (bit + 7) & ~uint64_t(7);
                break;
            }
            w <<= (e & 63); // the length is below 64
            uint32_t symbols = static_cast<uint32_t>(e >> 16);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            std::memcpy(out + produced, &symbols, 4); // the first byte lands first
#else
            for (int i = 0; i < kWindowSymbols; ++i) out[produced + i] = static_cast<uint8_t>(symbols >> (8 * i));
#endif
            produced += static_cast<int>(count);
        }
    }
    // The tail, where a code may be cut off by the end of the input.
    while (bit < totalBits && produced < outCapacity) {
        uint32_t window = 0;
        uint64_t byte = bit >> 3;
        for (int i = 0; i < 3; ++i) {
            window <<= 8;
            if (byte + i < static_cast<uint64_t>(rawLength)) window |= raw[byte + i];
        }
        uint32_t peek = (window >> (24 - HUFFMAN_MAX_BITS - (bit & 7))) & ((1u << HUFFMAN_MAX_BITS) - 1);
        uint32_t e = g_lookup[peek];
        uint32_t len = e >> 16;
        if (bit + len > totalBits) break; // incomplete code: decoded again with more input
        uint32_t sym = e & 0xffff;
        bit += len;
        if (sym == HUFFMAN_END)
            bit = (bit + 7) & ~uint64_t(7);
        else
            out[produced++] = static_cast<uint8_t>(sym);
    }
    outLength = produced;
    bitPosition = static_cast<int>(bit & 7);
    return static_cast<int>(bit >> 3);
}
