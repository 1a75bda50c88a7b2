// HTML text: the parse and paint of a 30,000-character document in a 400 x 400 box, and
// one key (typed, then taken back) in an editable box of 1,000 characters, each beside a
// memcpy of the box's bitmap.
#include "render/UnicodeFont.h"
#include "support/render/BlockFonts.h"
#include "ui/HTMLBox.h"
#include "ui/HTMLDocument.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t W = 400, H = 400;

void useFonts() {
    static kvtest::BlockFonts fonts(7, 5, 3);
    fonts.use();
}

// Words and markup: bold, italic, links, line breaks and a centred block, `n` characters.
std::u16string document(size_t n) {
    std::u16string s;
    static const char16_t* const pieces[] = {u"plain words here ", u"<b>bold text</b> ", u"<i>italic</i> ",
                                              u"<a href=\"http://example.com/p\">a link</a> ", u"<br>",
                                              u"<center>centred line</center>", u"<u>under</u> "};
    for (size_t i = 0; s.size() < n; ++i) s += pieces[(i * 5) % 7];
    s.resize(n);
    return s;
}

void BM_MemcpyBoxBitmap(benchmark::State& state) {
    std::vector<uint16_t> a(size_t(W) * H, 0x1234), b(size_t(W) * H);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_MemcpyBoxBitmap);

void BM_ParseAndPaint30000(benchmark::State& state) {
    useFonts();
    const std::u16string text = document(30000);
    std::vector<uint16_t> bitmap(size_t(W) * H);
    for (auto _ : state) {
        HTMLDocument doc(text.c_str(), 0, 0x7FFF);
        benchmark::DoNotOptimize(doc.Paint(bitmap.data(), W, H, ScreenRect{0, 0, W, H}, 0, -1, -1, false));
    }
}
BENCHMARK(BM_ParseAndPaint30000)->Unit(benchmark::kMicrosecond);

void BM_KeyInEditableBox1000(benchmark::State& state) {
    useFonts();
    std::u16string text;
    while (text.size() < 1000) text += u"some words to edit ";
    text.resize(1000);
    HTMLBox box(nullptr, 1, HTMLFlags::PLAIN_TEXT | HTMLFlags::BORDERLESS | HTMLFlags::NO_SCROLLBAR, 0, false);
    box.Resize(0, 0, W, H);
    box.SetText(text.c_str(), 0x7FFF);
    box.placeholder = 0;
    box.caret = box.selectionEnd = 500;
    for (auto _ : state) {
        box.OnKey('x');
        box.OnKey(8);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeyInEditableBox1000)->Unit(benchmark::kMicrosecond);

} // namespace
