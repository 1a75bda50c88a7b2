#include "app/AppHooks.h"

#include "app/AppWiring.h"
#include "app/DesktopStore.h"
#include "app/FrontEndHooksSetup.h"
#include "app/GumpHooksSetup.h"
#include "app/LoginStages.h"
#include "app/MacroActions.h"
#include "app/OptionsGump.h"
#include "app/PaperdollMail.h"
#include "app/CApp.h"
#include "app/ServerMessages.h"
#include "app/SkillGroupFile.h"
#include "app/UiHooksSetup.h"
#include "ingame/IngameWiring.h"
#include "media/MediaWiring.h"
#include "messenger/MessengerWiring.h"
#include "net/NetWiring.h"
#include "ui/UiWiring.h"
#include "world/WorldWiring.h"

namespace AppHooks {

namespace {

// The layers from the bottom up, each with what it answers for the layers below it; then the
// application's answers and its services; the server messages' handlers last.
const Install kInstalls[] = {
    {"InstallWorldWiring", InstallWorldWiring},             // world/WorldWiring
    {"InstallNetWiring", InstallNetWiring},                 // net/NetWiring
    {"InstallUiWiring", InstallUiWiring},                   // ui/UiWiring
    {"InstallMediaWiring", InstallMediaWiring},             // media/MediaWiring
    {"InstallIngameWiring", InstallIngameWiring},           // ingame/IngameWiring
    {"InstallMessengerWiring", InstallMessengerWiring},     // messenger/MessengerWiring
    {"InstallAppWiring", InstallAppWiring},                 // app/AppWiring
    {"CApp::LinkLoginServices", CApp::LinkLoginServices},   // app/LoginStages
    {"CApp::InstallWorldHooks", CApp::InstallWorldHooks},   // app/CApp
    {"InstallPaperdollMail", InstallPaperdollMail},         // app/PaperdollMail
    {"InstallUiHooks", InstallUiHooks},                     // app/UiHooksSetup
    {"InstallFrontEndHooks", InstallFrontEndHooks},         // app/FrontEndHooksSetup
    {"InstallGumpHooks", InstallGumpHooks},                 // app/GumpHooksSetup
    {"InstallSkillGroupHooks", InstallSkillGroupHooks},     // app/SkillGroupFile
    {"InstallOptionsHooks", InstallOptionsHooks},           // app/OptionsGump
    {"MacroActions::Install", MacroActions::Install},       // app/MacroActions
    {"DesktopStore::Install", DesktopStore::Install},       // app/DesktopStore
    {"ServerMessages::Install", ServerMessages::Install},   // app/ServerMessages
};

} // namespace

const Install* Installs(size_t* count) {
    *count = sizeof kInstalls / sizeof kInstalls[0];
    return kInstalls;
}

void install() {
    for (const Install& i : kInstalls) i.run();
}

} // namespace AppHooks
