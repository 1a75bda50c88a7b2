/*
 * Asks SDL for the native X11 display behind a window and returns its connection's descriptor, or
 * -1 if any step fails.
 */
#include "platform/WindowSystemFd.h"

#include <SDL.h>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#ifndef SDL_VIDEO_DRIVER_X11
#define SDL_VIDEO_DRIVER_X11 1 // the X11 members of SDL's window information
#endif
#include <SDL_syswm.h>
#define KV_HAVE_X11_HEADERS 1
#endif

namespace plat {

int windowSystemDescriptor(SDL_Window* window) {
#ifdef KV_HAVE_X11_HEADERS
    if (!window) return -1;
    SDL_SysWMinfo info;
    // SDL reads this version to learn the caller's struct layout, so it must be set before the
    // query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return -1;
    return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
    return -1;
#endif
}

} // namespace plat
