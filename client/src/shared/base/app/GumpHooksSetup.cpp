#include "app/GumpHooksSetup.h"

#include "app/LanguageManager.h"
#include "app/WebBrowser.h"
#include "app/config.h"
#include "app/multcli.h"
#include "ingame/GenericGump.h"
#include "ingame/GumpMessages.h"
#include "ingame/CCourseGump.h"
#include "ingame/CObjectHelpGump.h"
#include "ingame/CProfileGump.h"
#include "ingame/CRadarGump.h"
#include "ingame/CTipsGump.h"
#include "ingame/CSpellbookGump.h"
#include "ingame/ItemMenus.h"
#include "net/ObjectMessageHooks.h"
#include "world/WorldHooks.h"
#include "ingame/ServerWindows.h"
#include "ingame/WindowMessages.h"
#include "ingame/IngameHooks.h"
#include "ui/UiHooks.h"

#include <cstdio>

namespace {

void closeGenericByServer(CGump* gump, int32_t gumpId, int32_t button) {
    if (auto* generic = dynamic_cast<GenericGump*>(gump)) generic->CloseByServer(static_cast<uint32_t>(gumpId), button);
}

const char* languageName() {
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
    uiHooks.closeGenericByServer = closeGenericByServer;
    InstallGumpMessageHandlers();
    InstallWindowMessageHandlers();
    InstallRadarHooks();
    InstallTipsHooks();
    InstallProfileHooks();
    InstallObjectHelpHooks();
    InstallCourseHooks();
    serverWindows.openTextEntry = [](uint32_t serial, uint16_t type, const std::string& title, uint8_t cancel,
                                     uint8_t style, uint32_t limit, const std::string& description) {
        new CStringQueryGump(serial, type, title.c_str(), cancel, style, limit, description.c_str());
    };
    // The server's open-container message for a spellbook, and the redraw when its spells
    // change.
    objectMessageHooks.openSpellbook = OpenSpellbook;
    worldHooks.redrawSpellbook = [](CGump* g) {
        if (g && g->IsAlive() && g->IsSpellbookGump()) static_cast<CSpellbookGump*>(g)->DrawPages();
    };
}
