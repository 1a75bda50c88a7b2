// The gump tree and the gump pass of each frame.
#pragma once
#include <cstdint>

#include "render/ScreenRect.h"

class CGump;

namespace CGumpManager {

// Head of the top-level list: the topmost gump.
extern CGump* topGump;
// The gump that receives keys, or null.
extern CGump* focusGump;

// The manager's start and its exit handler (deletes every gump).
void startup();
void shutdown();
// Writes the current character's desktop (nothing to write while no gump is saved).
void SaveDesktop();

// Per input tick: expired overhead texts, the radar, and CGump::Update of every top-level gump.
void Update();
// A modal waiting gump showing the text (the second flag selects the "Closing..." variant);
// the caller keeps it as the current waiting gump.
CGump* OpenWaitingGump(const char* text, CGump* parent, int32_t modal, int32_t closing, int32_t value);

// The gump pass over the back buffer: saves the pixels under the gumps, draws them bottom
// to top, presents the frame (PresentGumpFrame) and puts the saved pixels back.
void DrawAllGumps(const ScreenRect& rect, int32_t flag);
// Rebuilds the drawing context of gump text and presenting, and with it the back buffer.
void CreateTextDC();
// The gump under a screen point, or null.
CGump* GetGumpAt(int32_t x, int32_t y, int32_t a, int32_t b);

} // namespace CGumpManager

// One step of the desktop restore: at most one open request every 3 seconds. Called every
// world tick while the restore is not finished.
void SendNextGumpRequest();
// The restore's finished flag: set at start, cleared when a desktop is loaded.
extern bool desktopRestoreFinished;

// After the gumps are drawn: advances the animations, refreshes the status bars and presents.
void PresentGumpFrame();
