// The light keystream that covers everything the client sends in the login phase: each
// byte is XORed with the low byte of K1, then both words step.
#pragma once
#include <cstdint>

#include "net/ProtocolConstants.h"

struct LoginKeystream {
    uint32_t k1 = 0;
    uint32_t k2 = 0;

    // K1 and K2 from the connection seed (host order).
    void Init(uint32_t seed, const ProtocolSettings& s = ProtocolConstants::get()) {
        k1 = ~seed ^ s.loginSeedMask1;
        k2 = seed ^ s.loginSeedMask2;
    }

    uint8_t Apply(uint8_t in, const ProtocolSettings& s = ProtocolConstants::get()) {
        uint8_t out = static_cast<uint8_t>(in ^ static_cast<uint8_t>(k1));
        uint32_t oldK1 = k1;
        uint32_t oldK2 = k2;
        uint32_t k1Bit = (oldK1 & 1u) << 31;
        k1 = ((oldK1 >> 1) | ((oldK2 & 1u) << 31)) ^ s.loginStep1;
        uint32_t t = ((oldK2 >> 1) | k1Bit) ^ s.loginStep2;
        k2 = ((t >> 1) | k1Bit) ^ s.loginStep3;
        return out;
    }

    void Apply(uint8_t* data, int length, const ProtocolSettings& s = ProtocolConstants::get()) {
        for (int i = 0; i < length; ++i) data[i] = Apply(data[i], s);
    }
};
