// Effect art turned and blended at angle 37 beside its unturned drawing and a memcpy of the
// same pixel bytes, for a 128 x 128 and a 44 x 44 image; and a static drawn through the
// circle of transparency beside its plain drawing.
#include "render/CircleTrans.h"
#include "render/EffectBlit.h"
#include "render/SkipDrawHandler.h"
#include "support/datagen/RenderData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

struct Art {
    kvtest::Bytes record;
    int size;
    explicit Art(int s) : size(s) {
        std::vector<uint16_t> px(size_t(s) * s);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                // A round blob with a few gaps, like effect art.
                const int dx = x - s / 2, dy = y - s / 2;
                const bool in = dx * dx + dy * dy < s * s / 4 && (x % 7) != 3;
                px[size_t(y) * s + x] = in ? uint16_t(0x4210 + ((x * 3 + y) & 0x3ff)) : 0;
            }
        record = kvtest::makeArtImage(s, s, px);
    }
    ArtImage image() const { return ArtImage{record.data(), record.size()}; }
};

const Art& art(int s) {
    static Art big(128), small(44);
    return s == 128 ? big : small;
}

constexpr int T = 200; // the target is larger than any turned box

// range(0): image size; range(1): 0 unturned blend, 1 turned blend (angle 37), 2 turned plain.
void BM_EffectArt(benchmark::State& state) {
    const Art& a = art(int(state.range(0)));
    std::vector<uint16_t> target(size_t(T) * T, 0x1234);
    const Surface surface = WholeSurface(target.data(), T, T, T);
    const ScreenRect frame{0, 0, a.size, a.size};
    const int kind = int(state.range(1));
    const uint8_t angle = kind == 0 ? 0 : 37;
    const int32_t mode = kind == 2 ? 0 : 3;
    const ArtImage img = a.image();
    for (auto _ : state) {
        DrawEffectArt(surface, img, frame, 30, 30, angle, 0, mode);
        benchmark::ClobberMemory();
    }
    static const char* names[] = {"unturned blend", "turned blend", "turned plain"};
    state.SetLabel(names[kind]);
    state.SetBytesProcessed(int64_t(state.iterations()) * a.size * a.size * 2);
}
BENCHMARK(BM_EffectArt)->ArgsProduct({{128, 44}, {0, 1, 2}});

void BM_EffectMemcpy(benchmark::State& state) {
    const size_t n = size_t(state.range(0)) * size_t(state.range(0));
    std::vector<uint16_t> a(n, 1), b(n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * 2);
}
BENCHMARK(BM_EffectMemcpy)->Arg(128)->Arg(44);

// A 128 x 128 static over the middle of the circle (radius 64), through the circle and plain.
void BM_CircleStatic(benchmark::State& state) {
    const Art& a = art(128);
    std::vector<uint16_t> target(size_t(T) * T, 0x1234);
    const Surface surface = WholeSurface(target.data(), T, T, T);
    CircleTrans::Init(T, T);
    CircleTrans::SetRadius(state.range(1) ? 64 : 60); // the shifting and the dividing blend
    const ArtImage img = a.image();
    const bool circle = state.range(0) != 0;
    for (auto _ : state) {
        if (circle) CircleTrans::BlitSprite(surface, 0, 0, CopySpan, img, 36, 36, 0);
        else SkipDraw(surface, CopySpan, img, 36, 36);
        benchmark::ClobberMemory();
    }
    state.SetLabel(circle ? (state.range(1) ? "through the circle (shift)" : "through the circle (divide)") : "plain");
    state.SetBytesProcessed(int64_t(state.iterations()) * 128 * 128 * 2);
}
BENCHMARK(BM_CircleStatic)->ArgsProduct({{0, 1}, {0, 1}});

} // namespace
