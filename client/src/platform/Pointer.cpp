#include "platform/Pointer.h"

#include "platform/System.h"

#include <SDL.h>
#include <atomic>

namespace plat {

namespace {
std::atomic<int32_t> g_headlessX{0};
std::atomic<int32_t> g_headlessY{0};
} // namespace

bool pointerPosition(int32_t& x, int32_t& y) {
    // The cursor timer asks 40 times a second; whether the run is headless is settled by its
    // environment at start.
    static const bool headless = isHeadless();
    if (headless) {
        x = g_headlessX.load();
        y = g_headlessY.load();
        return true;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_GetMouseFocus()) return false;
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    x = mx;
    y = my;
    return true;
}

void setHeadlessPointer(int32_t x, int32_t y) {
    g_headlessX = x;
    g_headlessY = y;
}

} // namespace plat
