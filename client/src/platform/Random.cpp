#include "platform/Random.h"

#include <atomic>
#include <mutex>
#include <random>

namespace plat {

namespace {
std::mutex g_lock;
std::minstd_rand g_generator; // seeded with 1 until seedRandom
std::atomic<RandomFn> g_source{nullptr};
} // namespace

uint32_t randomNumber() {
    if (RandomFn fn = g_source) return fn();
    std::lock_guard<std::mutex> g(g_lock);
    // minstd_rand yields 1 .. 2^31 - 2.
    return uint32_t(g_generator() - 1);
}

void seedRandom(uint32_t seed) {
    std::lock_guard<std::mutex> g(g_lock);
    g_generator.seed(seed);
}

void setRandomSource(RandomFn fn) { g_source = fn; }

} // namespace plat
