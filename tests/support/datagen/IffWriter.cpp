/*
 * Assembles IFF blocks as nested byte strings: chunk and form both prefix their contents through
 * header, whose size is big-endian, while int32le and u16z supply little-endian payload.
 */
#include "support/datagen/IffWriter.h"

#include <cstring>

namespace kvtest::iff {

std::string header(const char* tag, int32_t size) {
    std::string s(tag, 4);
    return s + int32be(size);
}

std::string chunk(const char* tag, const std::string& data) {
    std::string s = header(tag, static_cast<int32_t>(data.size())) + data;
    // The pad byte is not counted in the size: 5 data bytes give a size of 5 and 14 bytes in all.
    if (data.size() & 1) s += '\0';
    return s;
}

std::string form(const char* type, const std::string& children) {
    // The size counts the four type bytes as well as the children.
    return header("FORM", static_cast<int32_t>(children.size() + 4)) + std::string(type, 4) + children;
}

std::string int32le(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
}

std::string int32be(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8), static_cast<char>(u)};
}

std::string cstr(const std::string& text) { return text + '\0'; }

std::string u16z(const std::u16string& text) {
    std::string s;
    for (char16_t c : text) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s + std::string(2, '\0');
}

} // namespace kvtest::iff
