#include "app/StartGumps.h"

#include "frontend/LoginScreens.h"
#include "ingame/CMapGump.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "world/GumpRef.h"

namespace StartGumps {

namespace {
// Named through a reference that a closing gump clears, so a freed view is never handed out.
GumpRef g_gameView;
} // namespace

void create() {
    // Hidden until the login completes: the front-end screens show no world.
    auto* view = new CMapGump();
    view->SetVisible(false);
    g_gameView.set(view);
    CGumpManager::CreateTextDC();
    FrontEnd::CreateMainMenu();
}

CGump* gameView() { return g_gameView.get(); }
CGump* mainMenu() { return FrontEnd::mainMenuGump; }

} // namespace StartGumps
