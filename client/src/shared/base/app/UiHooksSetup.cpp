/*
 * Joins the gump framework and the map gump to the application by filling uiHooks and mapGumpHooks
 * with functions. The part with state is targeting: a control's request is kept in g_controlTarget
 * while CApp::targetCallback points at controlTargetPicked. A pick in the game view is turned into
 * a PickedTarget by gameViewTargetPicked and passed to whatever CApp::targetCallback holds, be it
 * a control's request or a server's. The hooks have to be installed before a gump calls through
 * the tables.
 */
#include "app/UiHooksSetup.h"

#include "app/CApp.h"
#include "app/LanguageManager.h"
#include "app/StartGumps.h"
#include "app/WorldStateMessages.h"
#include "app/WebBrowser.h"
#include "app/multcli.h"
#include "frontend/CYesNoGump.h"
#include "frontend/FrontEndCallbacks.h"
#include "ingame/CMapGump.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "world/WorldHooks.h"
#include "ingame/Speech.h"
#include "world/CObjectManager.h"
#include "LanguageSection.h"
#include "core/KVReport.h"
#include "ui/CInputControlGump.h"
#include "ui/UiHooks.h"
#include "world/DrawPass.h"
#include "world/Season.h"
#include "world/objects.h"

namespace {

// The handler of the controls' target cursor, and the one CApp calls with the pick.
void (*g_controlTarget)(CObj* picked) = nullptr;

// The handler is copied and both pointers are cleared before it runs, so a handler that asks for a
// new target at once does not have its request wiped on return. It gets null for a cancel, for a
// static or ground pick, and for a serial FindObject does not know.
void controlTargetPicked(const PickedTarget* target) {
    void (*handler)(CObj*) = g_controlTarget;
    g_controlTarget = nullptr;
    CApp::targetCallback = nullptr;
    CObj* picked = target && target->isWorldObject ? CObjectManager::FindObject(target->serial) : nullptr;
    if (handler) handler(picked);
}

LanguageSection* section(const char* name) {
    return LanguageManager::loadSection(name, LanguageManager::getUserLanguageCode(), name);
}

// A pick of the game view for whatever waits for the target cursor.
void gameViewTargetPicked(CDrawItem* pick) {
    // A click may arrive when nobody waits for a target; without this test the call at the end
    // would go through a null pointer.
    if (!CApp::targetCallback) return;
    PickedTarget target;
    if (pick) {
        target.isWorldObject = pick->IsObj() && pick->IsDynamic();
        if (target.isWorldObject) target.serial = static_cast<CDynamicObj*>(pick)->serial;
        // The order of the tests decides the kind: a dynamic object is OBJECT, another object
        // STATIC, and an item that is no object GROUND. Ground gets no graphic below, and static
        // and ground picks get no serial.
        target.kind = target.isWorldObject ? PickedTarget::OBJECT
                      : pick->IsObj()      ? PickedTarget::STATIC
                                           : PickedTarget::GROUND;
        if (pick->IsObj()) target.graphic = uint16_t(static_cast<CObj*>(pick)->DisplayedGraphic());
        target.x = pick->x;
        target.y = pick->y;
        target.z = pick->z;
    }
    CApp::targetCallback(pick ? &target : nullptr);
}

// The game view's questions, targeting and play area.
void installMapGumpHooks() {
    MapGumpHooks& h = mapGumpHooks;
    // Both are needed: the cursor must be up and somebody must be there to take the answer.
    h.targetReady = [] { return CApp::targeting && CApp::targetCallback != nullptr; };
    h.targetPicked = gameViewTargetPicked;
    h.askYesNo = [](const char* question, void (*yes)(CGump*), void (*no)(CGump*), uint32_t value) {
        // Each names a mobile of the world: it closes unanswered with that world.
        auto* q = new CYesNoGump(GumpLife::World, question, yes, no, int32_t(value));
        CGump::Link(q, nullptr);
        return static_cast<CGump*>(q);
    };
    h.setPlayAreaOffset = [](int32_t x, int32_t y) {
        viewOffsetX = x;
        viewOffsetY = y;
        Display::SetWindowViewOffsets(x, y);
    };
    h.windowSize = [](int32_t* w, int32_t* h) {
        *w = clientWidth;
        *h = clientHeight;
    };
}

} // namespace

void ForgetControlTarget() {
    g_controlTarget = nullptr;
    // The callback is cleared if it is the controls' own; a server request waiting through
    // SendTargetReply keeps its callback.
    if (CApp::targetCallback == controlTargetPicked) CApp::targetCallback = nullptr;
    ForgetPendingPlayerPicker();
}

void InstallUiHooks() {
    installMapGumpHooks();
    uiHooks.playAreaOffset = [](int32_t* x, int32_t* y) {
        *x = viewOffsetX;
        *y = viewOffsetY;
    };
    uiHooks.gameView = [] { return StartGumps::gameView(); };
    uiHooks.playerInWarMode = CApp::IsPlayerAtWar;
    uiHooks.mapFacet = [] { return CurrentFacet; };
    uiHooks.objectAt = CObjectManager::GetObjAtScreenLoc;
    uiHooks.showSystemMessage = [](int32_t hue, int32_t font, const char* text) { ShowSystemMessage(hue, font, text); };
    uiHooks.targetingInProgress = [] { return CApp::targeting; };
    uiHooks.setTargetCursor = [](int32_t, void (*onTarget)(CObj*)) {
        g_controlTarget = onTarget;
        CApp::targetCallback = controlTargetPicked;
        CApp::SetTargetCursor();
    };
    uiHooks.clearTargetCursor = [] { CApp::ClearTargetCursor(); };
    uiHooks.answerTargetWithCustomer = WorldStateMessages::AnswerTargetWithCustomer;
    // The client draws no background art behind the gumps: resetting it is redrawing
    // everything (what closing the transient gumps asks).
    uiHooks.resetBackgroundAndRedraw = RedrawAll;
    // A missing section gives -1, which the caller can tell from a section without entries.
    uiHooks.languageSectionCount = [](const char* name) {
        LanguageSection* s = section(name);
        return s ? s->getCount() : -1;
    };
    // On false, for a missing section or text, the caller's string is left as it was.
    uiHooks.languageSectionText = [](const char* name, int32_t index, CUnicodeString* out) {
        LanguageSection* s = section(name);
        CUnicodeString* text = s ? s->getStr(index, true) : nullptr;
        if (!text) return false;
        out->Set(*text);
        return true;
    };
    uiHooks.openWebLink = [](const char* url) {
        // Full screen is left only for an address the browser will be given.
        if (!url || !IsOpenableWebAddress(url)) {
            KVReport::error("HTMLBox::OnLButtonUp: refused to open the link target in the web browser.\n");
            return false;
        }
        LeaveFullScreen();
        return OpenWebPage(url) != 0;
    };
}
