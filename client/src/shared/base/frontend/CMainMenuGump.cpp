#include "frontend/CMainMenuGump.h"

#include "frontend/LoginScreens.h"

#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "ui/CGumpManager.h"

// The menu is shown at 640 x 480: the back buffer and the game view take that size, the
// picture is redrawn and the text context and buffer are rebuilt.
CMainMenuGump::CMainMenuGump() {
    label = "main menu";
    BackBuffer.width = 640;
    BackBuffer.height = 480;
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    RedrawAll();
    CGumpManager::CreateTextDC();
    width = 640;
    height = 480;
}

void CMainMenuGump::Close() {
    if (FrontEnd::mainMenuGump == this) FrontEnd::mainMenuGump = nullptr;
    CGump::Close();
}
