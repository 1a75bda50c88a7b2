#include "support/render/RenderTestEnv.h"

#include "app/FileManager.h"
#include "platform/Registry.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/RenderSettings.h"
#include "render/SkipDrawHandler.h"

namespace kvtest {

void resetRenderState(int32_t bufferWidth, int32_t bufferHeight) {
    GetRenderSettings() = RenderSettings{};
    GraphicManager::setUse565(false);
    GraphicManager::setDeathFadeCounter(0);
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    GraphicManager::setFrameLinks({});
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
    SkipDrawHandler::setCurrentHue(0);
    SelectBlendTable(1);
}

void useInstallFolder(const std::string& folder) {
    std::string exe = folder + "kvclient.exe";
    for (char& c : exe)
        if (c == '/') c = '\\';
    plat::regSetString("SOFTWARE\\Tollworks\\Kelvarn Online\\1.0", "ExePath", exe);
    FileManager::shutdown();
    FileManager::startup();
}

} // namespace kvtest
