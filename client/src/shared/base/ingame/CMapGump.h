// The game view gump: the world view's place among the gumps.
#pragma once
#include "ui/CGump.h"

class CMapGump : public CGump {
public:
    CMapGump();
};
