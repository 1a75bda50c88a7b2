// The composition root's wiring: every module that answers hooks of the layers below it
// fills them from one install function beside its code; install() calls those in the order
// of Installs() and does nothing else. WinMain runs it first in the start-up sequence; the
// test main runs it too, and tests replace single entries with fakes.
//
// No two installs fill the same entry (a test checks it), so the order only decides what
// runs first; where two modules must both see one event, one install's entry calls both.
#pragma once
#include <cstddef>

namespace AppHooks {

struct Install {
    const char* name;
    void (*run)();
};

// The installs in the order install() calls them.
const Install* Installs(size_t* count);

void install();

} // namespace AppHooks
