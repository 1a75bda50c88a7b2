#include "app/UiHooksSetup.h"

#include "app/CApp.h"
#include "app/LanguageManager.h"
#include "app/StartGumps.h"
#include "app/multcli.h"
#include "LanguageSection.h"
#include "ui/UiHooks.h"
#include "world/DrawPass.h"
#include "world/objects.h"

namespace {

LanguageSection* section(const char* name) {
    return LanguageManager::loadSection(name, LanguageManager::getUserLanguageCode(), name);
}

} // namespace

void InstallUiHooks() {
    uiHooks.playAreaOffset = [](int32_t* x, int32_t* y) {
        *x = viewOffsetX;
        *y = viewOffsetY;
    };
    uiHooks.gameView = [] { return StartGumps::gameView(); };
    uiHooks.playerInWarMode = [] { return CApp::warMode; };
    uiHooks.objectAt = [](int32_t x, int32_t y) -> CObj* {
        CDrawItem* item = DrawManager::PickObject(x, y, true);
        return item && item->IsObj() ? static_cast<CObj*>(item) : nullptr;
    };
    uiHooks.languageSectionCount = [](const char* name) {
        LanguageSection* s = section(name);
        return s ? s->getCount() : -1;
    };
    uiHooks.languageSectionText = [](const char* name, int32_t index, CUnicodeString* out) {
        LanguageSection* s = section(name);
        CUnicodeString* text = s ? s->getStr(index, true) : nullptr;
        if (!text) return false;
        out->Set(*text);
        return true;
    };
}
