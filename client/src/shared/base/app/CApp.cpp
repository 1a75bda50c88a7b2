#include "app/CApp.h"

#include "app/CharData.h"
#include "app/KVReport.h"
#include "app/Settings.h"
#include "app/config.h"
#include "render/GraphicManager.h"

namespace CApp {

uint32_t frameInterval = 50;
bool targeting = false;
bool warMode = false;
int32_t warModeRequest = -1;
Macro* macroList = nullptr;

void startup() {
    KVReport::message("CApp::startup: begin.\n");
    frameInterval = 50;
    readConfig("kv.cfg", 1);
    readConfig(LoginServerFile[0] ? LoginServerFile : "login.cfg", 0);
    LoadCharData();
}

void shutdown() { KVReport::message("CApp::shutdown\n"); }

void Update(int32_t noDraw) {
    if (!noDraw) GraphicManager::drawFrame();
}

void HandleCharacter(uint16_t) {}

void RequestWarMode(int32_t mode) {
    if (mode < 0) mode = warMode ? 0 : 1;
    warModeRequest = mode;
}

void StartMacro(int32_t) {}

} // namespace CApp
