// Text layout and drawing: a page of 30 lines of 60 characters wrapped and drawn into a
// 480 x 540 bitmap in an 8-bit and in a Unicode font, beside a memcpy of that bitmap; and the
// fits of a 255-character and a 2000-unit text into a box, each beside one wrap of the same
// text.
#include "render/FontManager.h"
#include "render/UnicodeFont.h"
#include "support/datagen/FontFiles.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t W = 480, H = 540;

struct Fonts {
    kvtest::Bytes unifont;
    Fonts() {
        const kvtest::Bytes fonts = kvtest::demoFontsFile().bytes();
        FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
        FontManager::SetColorModes();
        unifont = kvtest::demoUnifont(0).bytes();
        UnicodeUseFontData(0, unifont.data(), unifont.size());
        UnicodeUseFontData(1, nullptr, 0);
        UnicodeUseFontData(2, nullptr, 0);
        UnicodeSetSpaceWidth(4);
    }
};
void useFonts() { static Fonts fonts; }

// Words of 1 to 9 letters and blanks, `n` characters.
std::string words(size_t n, int seed) {
    std::string s;
    for (int i = seed; s.size() < n; ++i) {
        s += std::string(size_t(1 + (i * 7) % 9), char('a' + (i * 5) % 26));
        s += ' ';
    }
    s.resize(n);
    return s;
}

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void BM_MemcpyPageBitmap(benchmark::State& state) {
    std::vector<uint16_t> a(size_t(W) * H, 0x1234), b(size_t(W) * H);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint16_t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyPageBitmap);

// Thirty 60-character lines, each wrapped to the page's width and drawn below the last.
void BM_PageFont8(benchmark::State& state) {
    useFonts();
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) lines.push_back(words(60, i));
    std::vector<uint16_t> page(size_t(W) * H);
    const Surface s = WholeSurface(page.data(), W, W, H);
    for (auto _ : state) {
        int32_t y = 0;
        for (const std::string& line : lines) y += FontManager::DrawstringBuf(s, 0, y, 0, 38, line.c_str(), W);
        benchmark::DoNotOptimize(y);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageFont8);

// The thirty lines as one text, line ends between them, wrapped and drawn in one call.
void BM_PageUnicode(benchmark::State& state) {
    useFonts();
    std::u16string text;
    for (int i = 0; i < 30; ++i) text += wide(words(60, i)) + (i < 29 ? u"\n" : u"");
    std::vector<uint16_t> page(size_t(W) * H);
    const Surface s = WholeSurface(page.data(), W, W, H);
    int32_t w = 0, h = 0, third = 0;
    UnicodeCalcWrapInfo(text.c_str(), W, &w, &h, &third);
    state.SetLabel(std::to_string(h / UNICODE_LINE_HEIGHT) + " lines");
    for (auto _ : state) {
        UnicodeDrawWrapped(s, W, text.c_str(), 0, 0, 0x7FFF, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageUnicode);

void BM_Font8Wrap255(benchmark::State& state) {
    useFonts();
    const std::string text = words(255, 1);
    for (auto _ : state) benchmark::DoNotOptimize(FontManager::CalcInfoWrap(0, text.c_str(), 120));
}
BENCHMARK(BM_Font8Wrap255);

void BM_FitStringInBox255(benchmark::State& state) {
    useFonts();
    const std::string text = words(255, 1);
    for (auto _ : state) benchmark::DoNotOptimize(FontManager::FitStringInBox(0, text.c_str(), 120, 60, 40));
}
BENCHMARK(BM_FitStringInBox255);

void BM_UnicodeWrap2000(benchmark::State& state) {
    useFonts();
    const std::u16string text = wide(words(2000, 2));
    int32_t w = 0, h = 0, third = 0;
    for (auto _ : state) {
        UnicodeCalcWrapInfo(text.c_str(), 200, &w, &h, &third);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_UnicodeWrap2000);

void BM_UnicodeFitInBox2000(benchmark::State& state) {
    useFonts();
    const std::u16string text = wide(words(2000, 2));
    for (auto _ : state) benchmark::DoNotOptimize(UnicodeFitInBox(text.c_str(), 200, 100, 400));
}
BENCHMARK(BM_UnicodeFitInBox2000);

} // namespace
