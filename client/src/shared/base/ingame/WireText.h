// Texts as server messages carry them, copied out of the message (which handlers never
// change): each ends at its terminator, at a limit, or at the end of its field, whichever
// comes first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace WireText {

constexpr size_t NO_LIMIT = static_cast<size_t>(-1);

// 8-bit characters from `size` bytes.
std::string Narrow(const uint8_t* data, size_t size);
// UTF-16 big-endian units from `size` bytes, at most `limit` units; an odd last byte is
// dropped.
std::u16string WideBigEndian(const uint8_t* data, size_t size, size_t limit = NO_LIMIT);

} // namespace WireText
