// The containers' gump art: the art a container item opens on, and the area of each art
// where the container's items lie.
#pragma once
#include <cstdint>

#include "render/ScreenRect.h"

// The item area of a container's gump art (gump coordinates); 0, 0, 200, 200 for art the
// table does not list.
void GetContainerItemArea(int32_t art, ScreenRect* area);
// The gump art a container of an item graphic (taken as 16 bits) opens on; 9 for graphics
// the table does not list.
int32_t GetContainerGumpArt(int32_t graphic);
