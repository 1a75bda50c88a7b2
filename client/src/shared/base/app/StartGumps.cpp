#include "app/StartGumps.h"

#include "frontend/LoginScreens.h"
#include "ingame/CMapGump.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"

namespace StartGumps {

namespace {
CGump* g_gameView = nullptr;
} // namespace

void create() {
    g_gameView = new CMapGump();
    CGumpManager::CreateTextDC();
    FrontEnd::CreateMainMenu();
}

CGump* gameView() { return g_gameView; }
CGump* mainMenu() { return FrontEnd::mainMenuGump; }

} // namespace StartGumps
