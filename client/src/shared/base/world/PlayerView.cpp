/*
 * Turns the player's cell, drawn height and step offset into the view offset that keeps the player
 * near mid-view.
 */
#include "world/PlayerView.h"

#include "render/GraphicManager.h"

ViewOffsetXY PlayerViewOffset(int32_t x, int32_t y, int32_t drawnHeight, int32_t stepX, int32_t stepY) {
    ViewOffsetXY v;
    v.x = (x - y + 6144) * 22 - (GraphicManager::getGameplayWindowPixelHalfWidth() - 1) + stepX;
    v.y = (x + y) * 22 - 4 * drawnHeight - (GraphicManager::getGameplayWindowPixelHalfHeight() - 23) + stepY;
    return v;
}
