/*
 * Connects in-game code to the application by filling the shared ingameHooks table with functions
 * that open web pages, leave full screen, save tip settings, and supply the language name and
 * war-mode settings.
 */
#include "app/GumpHooksSetup.h"

#include "app/CApp.h"
#include "app/LanguageManager.h"
#include "app/WebBrowser.h"
#include "app/config.h"
#include "app/multcli.h"
#include "ingame/IngameHooks.h"

#include <cstdio>

namespace {

const char* languageName() {
    // Starts the language manager on first use. The name returned belongs to its code list, so the
    // pointer lasts only until that list is destroyed.
    if (!LanguageManager::isStarted()) LanguageManager::startup();
    const LanguageCode* code = LanguageManager::getUserLanguageCode();
    if (!code) code = LanguageManager::getDefaultLanguageCode();
    return code ? code->name.c_str() : "";
}

void saveTipNumber(bool notice, int32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    saveConfigDirective(notice ? CFG_CurrentVer : CFG_LastTip, text);
}

} // namespace

void InstallGumpHooks() {
    IngameHooks& h = ingameHooks;
    h.languageName = languageName;
    h.isOpenableWebAddress = IsOpenableWebAddress;
    h.openWebPage = OpenWebPage;
    h.leaveFullScreen = LeaveFullScreen;
    h.saveTipNumber = saveTipNumber;
    h.saveShowTips = [](bool on) { saveConfigDirective(CFG_ShowTips, on ? "yes" : "no"); };
    // The fighting window's settings are the war-mode bytes CApp keeps.
    ingameHooks.fightingSettings = [] { return CApp::warModeBytes; };
}
