// Little-endian field writers for building synthetic data files in memory.
#pragma once
#include <cstdint>

namespace kvtest {

// Container: any sequence of bytes or chars with push_back (std::string, std::vector<uint8_t>).
template <typename Container>
void appendLE16(Container& out, uint16_t v) {
    out.push_back(static_cast<typename Container::value_type>(v & 0xff));
    out.push_back(static_cast<typename Container::value_type>(v >> 8));
}

template <typename Container>
void appendLE32(Container& out, uint32_t v) {
    appendLE16(out, static_cast<uint16_t>(v));
    appendLE16(out, static_cast<uint16_t>(v >> 16));
}

} // namespace kvtest
