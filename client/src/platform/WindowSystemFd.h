// The descriptor of the window system's connection behind an SDL window, for waiting on its
// events together with other descriptors. Kept apart from Window.cpp: the X11 headers it
// needs define names (Window, Status, None, ...) that clash with the window layer's own.
#pragma once

struct SDL_Window;

namespace plat {

// The X11 connection's descriptor of `window`; -1 for another window system, or when the
// X11 headers were not there at build time.
int windowSystemDescriptor(SDL_Window* window);

} // namespace plat
