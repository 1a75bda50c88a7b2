// Builds IFF bytes: FORM blocks and chunks with four-character tags and big-endian sizes,
// odd-sized chunks padded with one byte. The raw helpers write any header, for files
// that are meant to be malformed.
#pragma once
#include <cstdint>
#include <string>

namespace kvtest::iff {

// A chunk: tag, size, data and a pad byte when the size is odd.
std::string chunk(const char* tag, const std::string& data);
// A FORM of the type holding the concatenated children.
std::string form(const char* type, const std::string& children);
// A block header with any size, nothing else.
std::string header(const char* tag, int32_t size);

std::string int32le(int32_t v);
std::string int32be(int32_t v);
// 8-bit text and its terminator.
std::string cstr(const std::string& text);
// UTF-16 little-endian units and a zero unit.
std::string u16z(const std::u16string& text);

} // namespace kvtest::iff
