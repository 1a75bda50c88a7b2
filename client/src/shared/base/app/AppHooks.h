// The composition root's wiring: fills the hook table of every lower layer (RenderHooks,
// WorldHooks, NetHooks, InputWindowHooks, IngameHooks, MediaHooks) and the server-message handlers of the layers above
// the connections with the real functions. WinMain runs it first in the start-up
// sequence; the test main runs it too, and tests replace single entries with fakes.
#pragma once

namespace AppHooks {
void install();
} // namespace AppHooks
