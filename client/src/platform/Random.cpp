#include "platform/Random.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>

namespace plat {

namespace {
std::mutex g_lock;
std::minstd_rand g_generator; // seeded with 1 until seedRandom
std::atomic<RandomFn> g_source{nullptr};

// KV_RANDOM_SEED, read once: a run with it draws the same numbers every time, whatever the
// program seeds later (the clock-based seeds are ignored).
bool fixedSeed() {
    static const bool fixed = [] {
        const char* text = std::getenv("KV_RANDOM_SEED");
        if (!text || !*text) return false;
        char* end = nullptr;
        const unsigned long seed = std::strtoul(text, &end, 10);
        if (!end || *end) return false;
        std::lock_guard<std::mutex> g(g_lock);
        g_generator.seed(uint32_t(seed));
        return true;
    }();
    return fixed;
}
} // namespace

uint32_t randomNumber() {
    if (RandomFn fn = g_source) return fn();
    fixedSeed();
    std::lock_guard<std::mutex> g(g_lock);
    // minstd_rand yields 1 .. 2^31 - 2.
    return uint32_t(g_generator() - 1);
}

void seedRandom(uint32_t seed) {
    if (fixedSeed()) return;
    std::lock_guard<std::mutex> g(g_lock);
    g_generator.seed(seed);
}

void setRandomSource(RandomFn fn) { g_source = fn; }

} // namespace plat
