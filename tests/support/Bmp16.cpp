#include "support/Bmp16.h"
#include "support/datagen/ByteAppend.h"

#include "render/BackBuffer.h"
#include "core/Settings.h"

#include <cstdio>

namespace kvtest {

namespace {
uint8_t expand5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
uint8_t expand6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }
} // namespace

bool writeBmp16(const std::string& path, const uint16_t* pixels, int width, int height, int pitch, bool is565) {
    if (!pixels || width <= 0 || height <= 0) return false;
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> b;
    b.reserve(54 + rowBytes * uint32_t(height));
    b.push_back('B');
    b.push_back('M');
    appendLE32(b, 54 + rowBytes * uint32_t(height));
    appendLE32(b, 0);
    appendLE32(b, 54);
    appendLE32(b, 40);
    appendLE32(b, uint32_t(width));
    appendLE32(b, uint32_t(height)); // bottom-up rows
    appendLE16(b, 1);
    appendLE16(b, 24);
    appendLE32(b, 0);
    appendLE32(b, rowBytes * uint32_t(height));
    appendLE32(b, 2835);
    appendLE32(b, 2835);
    appendLE32(b, 0);
    appendLE32(b, 0);
    for (int y = height - 1; y >= 0; --y) {
        const uint16_t* row = pixels + size_t(y) * size_t(pitch);
        for (int x = 0; x < width; ++x) {
            uint32_t p = row[x];
            uint8_t r, g, bl;
            if (is565) {
                r = expand5((p >> 11) & 31);
                g = expand6((p >> 5) & 63);
            } else {
                r = expand5((p >> 10) & 31);
                g = expand5((p >> 5) & 31);
            }
            bl = expand5(p & 31);
            b.push_back(bl);
            b.push_back(g);
            b.push_back(r);
        }
        for (uint32_t pad = uint32_t(width) * 3; pad < rowBytes; ++pad) b.push_back(0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint16_t> backBufferScreenPixels() {
    std::vector<uint16_t> out;
    if (!BackBuffer.bits) return out;
    const size_t total = size_t(BackBuffer.pixelCount());
    out.resize(total);
    for (size_t i = 0; i < total; ++i) out[i] = BackBuffer.bits[(i + size_t(BackBuffer.start)) % total];
    return out;
}

bool writeBackBufferBmp(const std::string& path) {
    std::vector<uint16_t> px = backBufferScreenPixels();
    return writeBmp16(path, px.data(), BackBuffer.width, BackBuffer.height, BackBuffer.width,
                      use565 != 0);
}

} // namespace kvtest
