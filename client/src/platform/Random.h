// Pseudo-random numbers: one generator for the process, giving the same sequence on every
// run until it is seeded. Tests seed it, or put a generator of their own in its place. A
// process started with KV_RANDOM_SEED (a decimal number) is seeded with it once and then
// ignores seedRandom, so that a whole run draws known numbers.
#pragma once
#include <cstdint>

namespace plat {

// A number from 0 to 0x7ffffffe.
uint32_t randomNumber();
void seedRandom(uint32_t seed);

// Test generator: while set, randomNumber returns what fn returns; null restores the
// process's generator (which keeps its place in its sequence).
using RandomFn = uint32_t (*)();
void setRandomSource(RandomFn fn);

} // namespace plat
