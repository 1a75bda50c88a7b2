#include "app/StartGumps.h"

#include "frontend/CMainMenuGump.h"
#include "ingame/CMapGump.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"

namespace StartGumps {

namespace {
CGump* g_gameView = nullptr;
CGump* g_mainMenu = nullptr;
} // namespace

void create() {
    g_gameView = new CMapGump();
    CGumpManager::CreateTextDC();
    g_mainMenu = new CMainMenuGump();
    CGump::Link(g_mainMenu, nullptr);
}

CGump* gameView() { return g_gameView; }
CGump* mainMenu() { return g_mainMenu; }

} // namespace StartGumps
