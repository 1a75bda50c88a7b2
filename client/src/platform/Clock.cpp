#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {

namespace {
std::atomic<bool> g_fake{false};
std::atomic<uint32_t> g_fakeNow{0};
std::atomic<bool> g_fakeSecondsOn{false};
std::atomic<uint32_t> g_fakeSeconds{0};
std::atomic<bool> g_fakeSleep{false};
std::atomic<uint64_t> g_fakeSlept{0};
std::atomic<bool> g_fakeSleepYields{true};

// Read from the environment once, at first use. With 4294967000 the tick count reaches 0 after 296
// ms.
uint32_t startOffset() {
    static const uint32_t offset = [] {
        const char* s = std::getenv("KV_TICK_START");
        return s ? uint32_t(std::strtoul(s, nullptr, 10)) : 0u;
    }();
    return offset;
}

struct Timer {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};
std::mutex g_timersLock;
std::map<uint32_t, std::unique_ptr<Timer>> g_timers;
uint32_t g_nextId = 1;
} // namespace

uint32_t getTickCount() {
    if (g_fake) return g_fakeNow;
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    uint64_t ms = uint64_t(duration_cast<milliseconds>(steady_clock::now() - start).count());
    return uint32_t(ms) + startOffset();
}

void setFakeClock(bool on, uint32_t now) {
    // The value goes in before the flag, so a reader that sees the fake on never gets an older
    // value.
    g_fakeNow = now;
    g_fake = on;
}
void advanceFakeClock(uint32_t ms) { g_fakeNow += ms; }
bool fakeClockOn() { return g_fake; }

uint32_t secondsNow() {
    if (g_fakeSecondsOn) return g_fakeSeconds;
    using namespace std::chrono;
    return uint32_t(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

void setFakeSeconds(bool on, uint32_t now) {
    g_fakeSeconds = now;
    g_fakeSecondsOn = on;
}

void sleepMs(uint32_t ms) {
    if (!g_fakeSleep) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    g_fakeSlept += ms;
    if (g_fake) g_fakeNow += ms;
    if (g_fakeSleepYields) std::this_thread::yield();
}

void setFakeSleep(bool on, bool yield) {
    g_fakeSlept = 0;
    g_fakeSleepYields = yield;
    g_fakeSleep = on;
}
uint64_t fakeSleptMs() { return g_fakeSlept; }

uint32_t startPeriodicTimer(uint32_t periodMs, TimerFn fn) {
    if (!fn || periodMs == 0) return 0;
    auto t = std::make_unique<Timer>();
    Timer* raw = t.get();
    raw->thread = std::thread([raw, periodMs, fn] {
        auto next = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> g(raw->lock);
        while (!raw->stop) {
            // Deadlines advance from the previous deadline, not from now, so callback time adds no
            // drift. If a 100 ms timer's callback takes 250 ms, the two deadlines it missed fire
            // back to back.
            next += std::chrono::milliseconds(periodMs);
            if (raw->wake.wait_until(g, next, [raw] { return raw->stop; })) break;
            // The callback runs unlocked, so a stop request need not wait for it to finish.
            g.unlock();
            fn();
            g.lock();
        }
    });
    std::lock_guard<std::mutex> g(g_timersLock);
    uint32_t id = g_nextId++;
    // Id 0 means failure to callers, so the counter skips it on wrapping.
    if (g_nextId == 0) g_nextId = 1;
    g_timers[id] = std::move(t);
    return id;
}

void requestTimerStop(uint32_t id) {
    std::lock_guard<std::mutex> g(g_timersLock);
    auto it = g_timers.find(id);
    if (it == g_timers.end()) return;
    {
        std::lock_guard<std::mutex> t(it->second->lock);
        it->second->stop = true;
    }
    // The entry stays in the map, so killTimer can still find and join the thread.
    it->second->wake.notify_all();
}

void killTimer(uint32_t id) {
    std::unique_ptr<Timer> t;
    {
        std::lock_guard<std::mutex> g(g_timersLock);
        auto it = g_timers.find(id);
        if (it == g_timers.end()) return;
        // Taking ownership out of the map lets the join below run without the map lock.
        t = std::move(it->second);
        g_timers.erase(it);
    }
    {
        std::lock_guard<std::mutex> g(t->lock);
        t->stop = true;
    }
    t->wake.notify_all();
    if (t->thread.joinable()) t->thread.join();
}

} // namespace plat
