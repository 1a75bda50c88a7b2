// The game view gump: the world view's place among the gumps.
#pragma once
#include "ui/CGump.h"

class CMapGump : public CGump {
public:
    CMapGump();

    // Per world tick: walks toward the pointer, or along a found path, while the button is
    // held over the game view.
    static void WalkTowardCursor();
};
