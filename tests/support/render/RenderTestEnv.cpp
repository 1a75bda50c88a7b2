/*
 * Puts the renderer's global state back to fixed values between tests. It assigns settings, hooks,
 * back buffer and draw lists in place, so a caller has nothing to hold or tear down and can simply
 * call it again.
 */
#include "support/render/RenderTestEnv.h"

#include "core/Settings.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "render/SkipDrawHandler.h"

namespace kvtest {

void resetRenderState(int32_t bufferWidth, int32_t bufferHeight) {
    ResetSettingsToStartValues();
    GraphicManager::setUse565(false);
    GraphicManager::setDeathFadeCounter(0);
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    // No connection and no application object behind the frame.
    const RenderHooks defaults;
    // Only these four hooks go back to their defaults; artRecord is left alone, so a living
    // ArtStore keeps serving its records.
    renderHooks.hasClientConnection = defaults.hasClientConnection;
    renderHooks.sendDeathChoice = defaults.sendDeathChoice;
    renderHooks.redrawInputLine = defaults.redrawInputLine;
    renderHooks.isInWorld = defaults.isInWorld;
    ReleaseDirectDraw();
    Display::SetPresentTarget(nullptr);
    Display::SetWindowViewOffsets(0, 0);
    BackBuffer.width = bufferWidth;
    BackBuffer.height = bufferHeight;
    RecreateBackBuffer();
    DirtyRectList.count = 0;
    SetFullRedrawPending(false);
    ViewOffset = ViewOffsetXY{};
    DrawManager::ClearTable();
    SelectBlendTable(1);
}

} // namespace kvtest
