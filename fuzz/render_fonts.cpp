// Feeds arbitrary bytes as fonts.mul and as a verdata font patch to the 8-bit font loader,
// then measures, wraps, cuts and draws with every loaded font: nothing may be read outside
// the input or written outside the target.
// Input: one byte of the patched slot, a 16-bit little-endian patch length, the patch, then
// the rest as fonts.mul.
#include "render/FontManager.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// An exact-size copy, so that a read past the bytes is caught.
std::unique_ptr<uint8_t[]> copyOf(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> b(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(b.get(), data, size);
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int32_t slot = data[0] % 26; // 25 is outside the table
    size_t patchLength = size_t(data[1] | (data[2] << 8));
    if (patchLength > size - 3) patchLength = size - 3;
    const auto patch = copyOf(data + 3, patchLength);
    const auto file = copyOf(data + 3 + patchLength, size - 3 - patchLength);
    FontManager::LoadFontsFromBytes(file.get(), size - 3 - patchLength);
    FontManager::SetColorModes();
    FontManager::ApplyPatch(slot, patch.get(), int32_t(patchLength));

    // Every character 1..255, blanks between.
    char text[300];
    int n = 0;
    for (int c = 1; c < 256 && n < 298; ++c) {
        text[n++] = char(c);
        if (c % 7 == 0) text[n++] = ' ';
    }
    text[n] = 0;
    constexpr int W = 64, H = 48;
    std::vector<uint16_t> target(size_t(W) * H);
    const Surface s = WholeSurface(target.data(), W, W, H);
    for (int32_t font = 0; font < 25; ++font) {
        if (!FontManager::IsFontLoaded(font)) continue;
        (void)FontManager::CalcInfo(font, text);
        (void)FontManager::CharsInWidth(font, text, 40);
        (void)FontManager::FindWrapPoint(font, text, 30);
        (void)FontManager::CalcInfoWrap(font, text, 20, 3);
        (void)FontManager::FitStringInBox(font, text, 25, 12, 30);
        FontManager::DrawString(s, -2, 10, font, 3, text);
        FontManager::DrawstringBuf(ClippedSurface(s, ScreenRect{4, 4, 60, 44}), 4, 4, font, 7, text, 50, 2, 0, true);
        FontManager::DrawStringBufEllips(ClippedSurface(s, ScreenRect{0, 20, 30, 40}), 0, 30, font, 0, text);
    }
    FontManager::FreeFonts();
    return 0;
}
