#include "ingame/CMapGump.h"

#include "render/GraphicManager.h"

// Made hidden at start-up; entering the world shows it.
CMapGump::CMapGump() {
    label = "map gump";
    width = GraphicManager::getGameplayWindowPixelWidth();
    height = GraphicManager::getGameplayWindowPixelHeight();
    visible = 0;
}

void CMapGump::WalkTowardCursor() {}
