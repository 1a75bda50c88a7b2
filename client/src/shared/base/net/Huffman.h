// The fixed Huffman code with which game servers compress what they send. Symbols 0-255
// are the byte values, symbol 256 ends a message; after it the rest of its byte is padding.
#pragma once
#include <cstdint>

constexpr int HUFFMAN_SYMBOLS = 257;
constexpr int HUFFMAN_END = 256;
constexpr int HUFFMAN_MAX_BITS = 11;

struct HuffmanNode {
    int32_t symbol;   // -1 for an inner node
    int32_t child[2]; // node indexes for bit 0 and bit 1, -1 when none
};

// Builds the decoding tree once (a second call does nothing). Never freed.
void BuildHuffmanTree();
const HuffmanNode* HuffmanTree(); // node 0 is the root; null before BuildHuffmanTree
int HuffmanTreeSize();

// The code of a symbol: bit count and value, sent from its most significant bit down.
struct HuffmanCode {
    uint8_t bits;
    uint16_t value;
};
const HuffmanCode& HuffmanCodeOf(int symbol);

// Decodes raw bytes, starting at bit `bitPosition` (0-7, counted from the most
// significant bit) of raw[0], into out[outLength..outCapacity). Stops at the end of the
// input, at an incomplete code (whose bits stay unconsumed) or when out is full. Returns
// the number of whole raw bytes consumed; bitPosition becomes the consumed bit count
// modulo 8 and outLength grows by the bytes produced. An end symbol consumes the rest of
// its byte.
int HuffmanDecode(const uint8_t* raw, int rawLength, int& bitPosition, uint8_t* out, int& outLength, int outCapacity);
