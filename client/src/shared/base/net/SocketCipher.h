// The first game-phase layer of a connection's output: Blowfish in 64-bit cipher-feedback
// mode, with one of 25 built-in keys and an initial vector from one of two tables.
#pragma once
#include <cstdint>

#include "net/ProtocolConstants.h"

class SocketCipher {
public:
    // Rebuilds the 25 global key schedules, reduces the key index modulo 25, takes the
    // initial vector from the first table for direction 1 and the second for direction 0,
    // and starts at feedback position 0.
    void Init(int direction, int keyIndex);
    // Encrypts `length` bytes, continuing the feedback register and position.
    void Encrypt(const uint8_t* in, uint8_t* out, int length);

    int KeyIndex() const { return m_keyIndex; }
    int Position() const { return m_position; }
    const uint8_t* Vector() const { return m_vector; }

private:
    uint8_t m_vector[CIPHER_VECTOR_SIZE] = {};
    int m_position = 0;
    uint8_t m_keyIndex = 0;
};
