#include "net/SocketCipher.h"

// The low-level Blowfish interface is deprecated in OpenSSL 3 but is the one that offers
// cipher feedback with a caller-kept register and position.
#define OPENSSL_SUPPRESS_DEPRECATED
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>

#include <cstring>

namespace {
BF_KEY g_schedules[CIPHER_KEY_COUNT];
// The keys the schedules were made from: a key schedule costs hundreds of block
// encryptions, so they are made again only when the protocol's keys have changed.
uint8_t g_scheduledKeys[CIPHER_KEY_COUNT][BLOWFISH_KEY_SIZE];
bool g_scheduled = false;
} // namespace

void SocketCipher::Init(int direction, int keyIndex) {
    const ProtocolSettings& s = ProtocolConstants::get();
    if (!g_scheduled || std::memcmp(g_scheduledKeys, s.blowfishKeys, sizeof g_scheduledKeys) != 0) {
        for (int i = 0; i < CIPHER_KEY_COUNT; ++i) BF_set_key(&g_schedules[i], BLOWFISH_KEY_SIZE, s.blowfishKeys[i]);
        std::memcpy(g_scheduledKeys, s.blowfishKeys, sizeof g_scheduledKeys);
        g_scheduled = true;
    }
    int index = keyIndex % CIPHER_KEY_COUNT;
    if (index < 0) index += CIPHER_KEY_COUNT;
    std::memcpy(m_vector, direction == 1 ? s.vectors1[index] : s.vectors0[index], CIPHER_VECTOR_SIZE);
    m_position = 0;
    m_keyIndex = static_cast<uint8_t>(index);
}

void SocketCipher::Encrypt(const uint8_t* in, uint8_t* out, int length) {
    if (length <= 0) return;
    BF_cfb64_encrypt(in, out, length, &g_schedules[m_keyIndex], m_vector, &m_position, BF_ENCRYPT);
}

#pragma GCC diagnostic pop
