/*
 * Converts between 16-bit pixels and uncompressed 24-bit BMP files, in both directions. The writer
 * builds the whole file in memory, taking each colour from bmpColour, and the reader accepts that
 * layout back. The back buffer dump unrolls the circular buffer into packed rows first and then
 * goes through the same writer.
 */
#include "support/Bmp16.h"
#include "support/TempDir.h"
#include "support/datagen/ByteAppend.h"

#include "core/ByteReader.h"
#include "render/BackBuffer.h"
#include "core/Settings.h"

#include <cstdio>

namespace kvtest {

namespace {
// The top bits are repeated at the bottom so that the full range is reached: 31 gives 248 | 7 =
// 255, where a shift alone would stop at 248.
uint8_t expand5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
uint8_t expand6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }
} // namespace

uint32_t bmpColour(uint16_t pixel, bool is565) {
    const uint32_t p = pixel;
    const uint32_t r = is565 ? expand5((p >> 11) & 31) : expand5((p >> 10) & 31);
    const uint32_t g = is565 ? expand6((p >> 5) & 63) : expand5((p >> 5) & 31);
    return (r << 16) | (g << 8) | expand5(p & 31);
}

bool writeBmp16(const std::string& path, const uint16_t* pixels, int width, int height, int pitch, bool is565) {
    if (!pixels || width <= 0 || height <= 0) return false;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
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
        // The pitch counts pixels, not bytes, because it is added to a uint16_t pointer.
        const uint16_t* row = pixels + size_t(y) * size_t(pitch);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = bmpColour(row[x], is565);
            // BMP stores blue first, then green and red.
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
            b.push_back(uint8_t(c >> 16));
        }
        for (uint32_t pad = uint32_t(width) * 3; pad < rowBytes; ++pad) b.push_back(0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The file is closed even after a short write, and a failing close counts as failure too,
    // since buffered data may only reach the disk there.
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

bool readBmp24(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels) {
    const std::string file = readFile(path);
    ByteReader r(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    const uint16_t magic = r.u16le();
    r.skip(8);
    const uint32_t dataOffset = r.u32le();
    r.skip(4);
    const int32_t w = r.s32le(), h = r.s32le();
    r.skip(2);
    const uint16_t bits = r.u16le();
    if (!r.ok() || magic != 0x4d42 || bits != 24 || w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
    const size_t rowBytes = (size_t(w) * 3 + 3) & ~size_t(3);
    // The offset is compared first so that the unsigned subtraction cannot wrap. The outputs are
    // not touched before this check has passed.
    if (dataOffset > file.size() || file.size() - dataOffset < rowBytes * size_t(h)) return false;
    pixels.assign(size_t(w) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = reinterpret_cast<const uint8_t*>(file.data()) + dataOffset + size_t(h - 1 - y) * rowBytes;
        for (int32_t x = 0; x < w; ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 |
                                                        uint32_t(row[3 * x + 2]) << 16;
    }
    width = w;
    height = h;
    return true;
}

std::vector<uint16_t> backBufferScreenPixels() {
    std::vector<uint16_t> out;
    if (!BackBuffer.bits) return out;
    const size_t total = size_t(BackBuffer.pixelCount());
    out.resize(total);
    // With 10 pixels and a start of 8, out[0] is bits[8] and out[2] wraps to bits[0].
    for (size_t i = 0; i < total; ++i) out[i] = BackBuffer.bits[(i + size_t(BackBuffer.start)) % total];
    return out;
}

bool writeBackBufferBmp(const std::string& path) {
    std::vector<uint16_t> px = backBufferScreenPixels();
    return writeBmp16(path, px.data(), BackBuffer.width, BackBuffer.height, BackBuffer.width,
                      use565 != 0);
}

} // namespace kvtest
