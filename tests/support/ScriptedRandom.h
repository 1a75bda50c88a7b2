// A scripted stand-in for the process's random numbers: while it lives, randomNumber
// returns the queued values in order, then the fallback value. One at a time.
#pragma once
#include <cstdint>
#include <cstddef>
#include <deque>
#include <initializer_list>

namespace kvtest {

class ScriptedRandom {
public:
    explicit ScriptedRandom(uint32_t fallback = 0, std::initializer_list<uint32_t> values = {});
    ~ScriptedRandom();
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    // Values for the next calls, after those already queued.
    void push(std::initializer_list<uint32_t> values);
    void setFallback(uint32_t fallback);
    // Calls answered so far, and values still queued.
    int64_t calls() const;
    size_t queued() const;
};

} // namespace kvtest
