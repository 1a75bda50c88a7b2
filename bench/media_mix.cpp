// One second of output mixed from eight streamed sound channels (64 KB rings at 22,048 Hz,
// resampled to the output rate, each at its own volume and pan), beside a memcpy of the
// 176,400 bytes of that second. Mixing is done in the audio callback's chunks of 1,024
// frames, as the device asks for them.
#include "platform/Audio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kFrames = plat::AUDIO_OUTPUT_RATE;
constexpr int32_t kChunk = 1024;
constexpr size_t kBytes = size_t(kFrames) * 4;

void BM_MemcpyOneSecond(benchmark::State& state) {
    std::vector<uint8_t> a(kBytes, 1), b(kBytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_MemcpyOneSecond);

void BM_MixEightChannelsOneSecond(benchmark::State& state) {
    plat::closeAudio();
    plat::setAudioBackend(plat::AudioBackend::Manual);
    plat::openAudio();
    plat::playPrimary();
    std::vector<std::unique_ptr<plat::AudioBuffer>> channels;
    for (int c = 0; c < 8; ++c) {
        std::unique_ptr<plat::AudioBuffer> b(plat::AudioBuffer::create(65536, 1, 22048));
        void *p1, *p2;
        uint32_t n1, n2;
        b->lock(0, b->size(), &p1, &n1, &p2, &n2);
        int16_t* s = static_cast<int16_t*>(p1);
        for (uint32_t i = 0; i < n1 / 2; ++i) s[i] = int16_t(8000 * std::sin(0.01 * (c + 1) * i));
        b->unlock();
        b->setPan(-2500 + c * 700);
        b->setVolume(-300 * c);
        b->play(true);
        channels.push_back(std::move(b));
    }
    std::vector<int16_t> out(size_t(kChunk) * 2);
    for (auto _ : state) {
        for (int32_t done = 0; done < kFrames; done += kChunk) {
            const int32_t n = std::min(kChunk, kFrames - done);
            std::memset(out.data(), 0, size_t(n) * 4);
            plat::mixAudio(out.data(), n);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    // The goal: one second mixed in at most 1/500 of a second.
    state.counters["realtime_fraction"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    channels.clear();
    plat::closeAudio();
}
BENCHMARK(BM_MixEightChannelsOneSecond)->Unit(benchmark::kMicrosecond);

} // namespace
