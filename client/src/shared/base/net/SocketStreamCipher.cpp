/*
 * XORs a byte stream with a table that Twofish encrypts over itself, each one made from the one
 * before. Init keys the cipher and makes the first table; Crypt then carries m_position across
 * calls, so how the data is split does not change the output.
 */
#include "net/SocketStreamCipher.h"

#include "core/KVReport.h"

#include <gcrypt.h>

#include <cstring>

namespace {
bool g_gcryptReady = false;

void ensureGcrypt() {
    if (g_gcryptReady) return;
    // Another user of libgcrypt in the process may have finished its set-up already; it is then
    // left alone.
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
    g_gcryptReady = true;
}
} // namespace

SocketStreamCipher::~SocketStreamCipher() {
    if (m_cipher) gcry_cipher_close(m_cipher);
}

bool SocketStreamCipher::Init(uint32_t seedNetworkOrder) {
    ensureGcrypt();
    const ProtocolSettings& s = ProtocolConstants::get();
    uint8_t seed[4];
    std::memcpy(seed, &seedNetworkOrder, 4);
    uint8_t key[STREAM_KEY_SIZE];
    ProtocolConstants::streamKeyFromSeed(s, seed, key);
    if (m_cipher) {
        gcry_cipher_close(m_cipher);
        m_cipher = nullptr;
    }
    gcry_error_t err = gcry_cipher_open(&m_cipher, GCRY_CIPHER_TWOFISH128, GCRY_CIPHER_MODE_ECB, 0);
    if (!err) err = gcry_cipher_setkey(m_cipher, key, sizeof key);
    std::memset(key, 0, sizeof key);
    if (err) {
        KVReport::error("SocketStreamCipher::Init: Twofish set-up failed: %s\n", gcry_strerror(err));
        if (m_cipher) gcry_cipher_close(m_cipher);
        m_cipher = nullptr;
        return false;
    }
    std::memcpy(m_table, s.streamStartTable, sizeof m_table);
    Renew();
    return true;
}

void SocketStreamCipher::Renew() {
    // A null input encrypts in place; 256 bytes are 16 whole Twofish blocks, as ECB needs.
    if (m_cipher) gcry_cipher_encrypt(m_cipher, m_table, sizeof m_table, nullptr, 0);
}

void SocketStreamCipher::Crypt(uint8_t* buffer, int length) {
    for (int i = 0; i < length; ++i) {
        // Renewed only when a further byte needs it: from position 250, ten bytes use entries 250
        // to 255, then 0 to 3 of the next table.
        if (m_position == STREAM_TABLE_SIZE) {
            Renew();
            m_position = 0;
        }
        buffer[i] ^= m_table[m_position++];
    }
}
