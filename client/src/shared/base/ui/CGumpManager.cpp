#include "ui/CGumpManager.h"

#include "core/KVReport.h"
#include "render/Display.h"
#include "ui/CGump.h"

namespace CGumpManager {

CGump* topGump = nullptr;
CGump* focusGump = nullptr;

void startup() { KVReport::verbose("CGumpManager::startup\n"); }

void shutdown() {
    KVReport::verbose("CGumpManager::shutdown\n");
    while (topGump) delete topGump; // each gump unlinks itself
    focusGump = nullptr;
}

void SaveDesktop() {}

void Update() {
    // A gump may delete itself in its update: the next one is taken first.
    for (CGump* g = topGump; g;) {
        CGump* next = g->next;
        g->Update();
        g = next;
    }
}

// The waiting gump is not built yet: its text goes to the log.
CGump* OpenWaitingGump(const char* text, CGump*, int32_t, int32_t, int32_t) {
    KVReport::message("CGumpManager::OpenWaitingGump: %s\n", text ? text : "");
    return nullptr;
}

// No gump draws itself yet: the pass presents the world as it is.
void DrawAllGumps(const ScreenRect&, int32_t) { PresentGumpFrame(); }

void CreateTextDC() { RecreateBackBuffer(); }

CGump* GetGumpAt(int32_t x, int32_t y, int32_t, int32_t) {
    for (CGump* g = topGump; g; g = g->next)
        if (g->visible && x >= g->x && x < g->x + g->width && y >= g->y && y < g->y + g->height) return g;
    return nullptr;
}

} // namespace CGumpManager

bool desktopRestoreFinished = true;

void SendNextGumpRequest() {}

void PresentGumpFrame() { PresentFrame(); }
