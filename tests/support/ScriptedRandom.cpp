/*
 * Installs next() as the platform's random source and feeds it from a queue at file scope. The
 * state is shared by the whole process, so a second instance would overwrite the first one's
 * script.
 */
#include "support/ScriptedRandom.h"

#include "platform/Random.h"

namespace kvtest {

namespace {
std::deque<uint32_t> g_values;
uint32_t g_fallback = 0;
int64_t g_calls = 0;

uint32_t next() {
    // Fallback answers count too: two queued values and five requests give calls() 5 and queued()
    // 0.
    ++g_calls;
    if (g_values.empty()) return g_fallback;
    const uint32_t v = g_values.front();
    g_values.pop_front();
    return v;
}
} // namespace

ScriptedRandom::ScriptedRandom(uint32_t fallback, std::initializer_list<uint32_t> values) {
    g_values.assign(values.begin(), values.end());
    g_fallback = fallback;
    g_calls = 0;
    plat::setRandomSource(next);
}

ScriptedRandom::~ScriptedRandom() {
    // Unhooked before the queue is emptied.
    plat::setRandomSource(nullptr);
    g_values.clear();
}

void ScriptedRandom::push(std::initializer_list<uint32_t> values) { g_values.insert(g_values.end(), values); }
void ScriptedRandom::setFallback(uint32_t fallback) { g_fallback = fallback; }
int64_t ScriptedRandom::calls() const { return g_calls; }
size_t ScriptedRandom::queued() const { return g_values.size(); }

} // namespace kvtest
