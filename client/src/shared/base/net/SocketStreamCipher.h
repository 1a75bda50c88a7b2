// The second game-phase layer of a connection's output: an XOR with a 256-byte keystream
// table that Twofish (128-bit key from the connection seed, ECB) renews each time it has
// been used up.
#pragma once
#include <cstdint>

#include "net/ProtocolConstants.h"

struct gcry_cipher_handle;

class SocketStreamCipher {
public:
    SocketStreamCipher() = default;
    ~SocketStreamCipher();
    SocketStreamCipher(const SocketStreamCipher&) = delete;
    SocketStreamCipher& operator=(const SocketStreamCipher&) = delete;

    // Keys Twofish from the seed (a 32-bit value whose bytes are in network order) and fills
    // the table with the encrypted starting table. The position is kept.
    bool Init(uint32_t seedNetworkOrder);
    // XORs the buffer in place with the keystream.
    void Crypt(uint8_t* buffer, int length);

    int Position() const { return m_position; }
    const uint8_t* Table() const { return m_table; }

private:
    void Renew();
    gcry_cipher_handle* m_cipher = nullptr;
    uint8_t m_table[STREAM_TABLE_SIZE] = {};
    int m_position = 0;
};
