// The bounds-checked reader through which every field of a server message or a data
// file is read. A read past the end sets the failed flag and yields zeros; callers check
// ok() (or the bool results) before they use what they read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}

    size_t size() const { return m_size; }
    size_t pos() const { return m_pos; }
    size_t remaining() const { return m_pos <= m_size ? m_size - m_pos : 0; }
    bool ok() const { return !m_failed; }
    bool failed() const { return m_failed; }
    const uint8_t* data() const { return m_data; }
    const uint8_t* current() const { return m_data ? m_data + m_pos : nullptr; }

    bool has(size_t n) const { return !m_failed && n <= remaining(); }
    bool seek(size_t pos) {
        if (pos > m_size) return fail();
        m_pos = pos;
        return true;
    }
    bool skip(size_t n) {
        if (!has(n)) return fail();
        m_pos += n;
        return true;
    }

    uint8_t u8() {
        if (!has(1)) return fail(), 0;
        return m_data[m_pos++];
    }
    int8_t s8() { return static_cast<int8_t>(u8()); }

    uint16_t u16le() {
        if (!has(2)) return fail(), 0;
        uint16_t v = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    uint16_t u16be() {
        if (!has(2)) return fail(), 0;
        uint16_t v = static_cast<uint16_t>((m_data[m_pos] << 8) | m_data[m_pos + 1]);
        m_pos += 2;
        return v;
    }
    int16_t s16le() { return static_cast<int16_t>(u16le()); }
    int16_t s16be() { return static_cast<int16_t>(u16be()); }

    uint32_t u32le() {
        if (!has(4)) return fail(), 0;
        const uint8_t* p = m_data + m_pos;
        m_pos += 4;
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
    }
    uint32_t u32be() {
        if (!has(4)) return fail(), 0;
        const uint8_t* p = m_data + m_pos;
        m_pos += 4;
        return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
               (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
    }
    int32_t s32le() { return static_cast<int32_t>(u32le()); }
    int32_t s32be() { return static_cast<int32_t>(u32be()); }

    // Copies n bytes; on a short input copies nothing, zero-fills and fails.
    bool bytes(void* dst, size_t n) {
        if (!has(n)) {
            if (dst && n) std::memset(dst, 0, n);
            return fail();
        }
        if (n) std::memcpy(dst, m_data + m_pos, n);
        m_pos += n;
        return true;
    }

    // Reads a fixed field of `field` bytes as text into dst (capacity dstSize, always
    // terminated; text stops at the first zero of the field).
    bool fixedString(char* dst, size_t dstSize, size_t field) {
        if (!has(field)) {
            if (dst && dstSize) dst[0] = 0;
            return fail();
        }
        size_t n = 0;
        while (n < field && m_data[m_pos + n]) ++n;
        if (dst && dstSize) {
            size_t c = n < dstSize - 1 ? n : dstSize - 1;
            std::memcpy(dst, m_data + m_pos, c);
            dst[c] = 0;
        }
        m_pos += field;
        return true;
    }

    // Reads a zero-terminated text into dst (always terminated, cut to fit). A missing
    // terminator inside the input fails.
    bool cString(char* dst, size_t dstSize) {
        size_t n = 0;
        while (m_pos + n < m_size && m_data[m_pos + n]) ++n;
        if (m_failed || m_pos + n >= m_size) {
            if (dst && dstSize) dst[0] = 0;
            return fail();
        }
        if (dst && dstSize) {
            size_t c = n < dstSize - 1 ? n : dstSize - 1;
            std::memcpy(dst, m_data + m_pos, c);
            dst[c] = 0;
        }
        m_pos += n + 1;
        return true;
    }

    // A sub-reader over the next n bytes (fails and returns an empty reader when short).
    ByteReader sub(size_t n) {
        if (!has(n)) {
            fail();
            ByteReader r;
            r.m_failed = true;
            return r;
        }
        ByteReader r(m_data + m_pos, n);
        m_pos += n;
        return r;
    }

private:
    bool fail() {
        m_failed = true;
        return false;
    }
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    bool m_failed = false;
};

// Little- and big-endian writers into a caller's buffer.
namespace bytes {
inline void put16le(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put32le(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24); }
inline void put16be(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void put32be(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v); }
inline uint16_t get16le(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32le(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
inline uint16_t get16be(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t get32be(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]); }
} // namespace bytes
