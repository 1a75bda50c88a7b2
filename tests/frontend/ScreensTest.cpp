// The screens of the front end in the gump tree, with the controls they are made of: the
// account panel's password saving, focus and arrow, the front-end buttons, the shard
// choice's default and picks, the character list's slots and questions, the yes/no
// question, and the login end that waits for an error box.
#include "core/AppState.h"
#include "core/Settings.h"
#include "frontend/CLoginGump.h"
#include "frontend/CMainMenuGump.h"
#include "frontend/CShardChoiceGump.h"
#include "frontend/CYesNoGump.h"
#include "frontend/FrontEndCallbacks.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/LoginScreens.h"
#include "net/CClientSock.h"
#include "net/LoginHandshake.h"
#include "net/LoginHooks.h"
#include "net/LoginState.h"
#include "net/ShardConnection.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "platform/PresentTarget.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/RenderHooks.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "support/FrontEndDataFolder.h"
#include "support/HookScope.h"
#include "support/TempDir.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/FrontEndArt.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/datagen/LanguageFiles.h"
#include "support/TempDir.h"
#include "LanguageSection.h"
#include "frontend/CCharCreationGump.h"
#include "app/CApp.h"
#include "app/TimerGate.h"
#include "app/multcli.h"
#include "platform/Window.h"
#include "support/render/RenderTestEnv.h"
#include "support/MessageDelivery.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/TestShard.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/TestGumps.h"
#include "support/ui/UiData.h"
#include "ui/CButtonGump.h"
#include "ui/CDumbGump.h"
#include "ui/CWaitingGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CScrollChoiceGump.h"
#include "ui/CToggleControlGump.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;

std::vector<std::string> g_saved;
std::vector<std::string> g_calls;

kvtest::GumpArtWriter frontEndArt() {
    kvtest::GumpArtWriter w;
    kvtest::addControlArts(w);
    kvtest::addFrontEndArts(w);
    w.addNinePiece(5054, {10, 30});
    w.addNinePiece(3500, {16, 32});
    return w;
}

class Screens : public ::testing::Test {
protected:
    kvtest::HookScope<FrontEndHooks> frontEnd{frontEndHooks};
    kvtest::HookScope<LoginHooks> login{loginHooks};
    kvtest::HookScope<UiHooks> ui{uiHooks};
    kvtest::UiDataFolder data{frontEndArt()};

    void SetUp() override {
        kvtest::resetRenderState();
        kvtest::resetGumps();
        FrontEnd::FillLoginHooks(loginHooks);
        FrontEnd::FillUiHooks(uiHooks);
        const Bytes fonts = kvtest::demoFontsFile().bytes();
        FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
        FontManager::SetColorModes();
        g_saved.clear();
        g_calls.clear();
        frontEndHooks.saveSetting = [](FrontEndSetting which, const char* value, bool global) {
            static const char* names[] = {"AcctID",      "AcctPassword", "RememberAcctPW", "NumPassTries",
                                          "GlobalQueue", "LastServerID", "PlayerName",     "DefaultChar"};
            g_saved.push_back(std::string(global ? "global " : "") + names[int(which)] + "=" + value);
        };
        frontEndHooks.encodeSavedText = [](char* text) {
            for (char* p = text; *p; ++p) *p = char(*p + 1);
        };
        frontEndHooks.connectToLoginServer = [] { return g_calls.push_back("connect"), 1; };
        frontEndHooks.verifyAccount = [](const char* a, const char* p, uint8_t) {
            g_calls.push_back(std::string("verify ") + a + " " + p);
        };
        frontEndHooks.enterWorld = [](const char* name, const char* password, int32_t index) {
            g_calls.push_back(std::string("enter ") + name + " " + password + " " + std::to_string(index));
        };
        RememberAcctPW = 0;
        passwordSavingLocked = 0;
        AcctID[0] = AcctPassword[0] = '\0';
        LastServerID = 0;
        DefaultChar = 0;
        g_currentSocket = ShardConnections::Create();
    }
    void TearDown() override {
        // A character list made but never shown is no window of the manager's: it is closed
        // as the client closes it.
        FrontEnd::DeleteCharacterList();
        kvtest::resetGumps();
        FrontEnd::mainMenuGump = FrontEnd::acctLoginGump = FrontEnd::shardChoiceGump = nullptr;
        FontManager::FreeFonts();
        ShardConnections::DeleteAll();
        g_currentSocket = nullptr;
        LoginState::Reset();
        RememberAcctPW = 0;
        passwordSavingLocked = 0;
        GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    }

    static CAcctLoginGump* panel() { return static_cast<CAcctLoginGump*>(FrontEnd::acctLoginGump); }
    static CLoginGump* list() { return static_cast<CLoginGump*>(FrontEnd::characterListGump); }
    static CShardChoiceGump* shards() { return static_cast<CShardChoiceGump*>(FrontEnd::shardChoiceGump); }
    // The children of a gump in the order they were added.
    template <class Pred> static std::vector<CGump*> children(CGump* g, Pred pred) {
        std::vector<CGump*> out;
        for (CGump* c = g->lastChild; c; c = c->prevSibling)
            if (pred(c)) out.push_back(c);
        return out;
    }
    static CInputControlGump* labelWithText(CGump* g, const char* text) {
        for (CGump* c : children(g, [](CGump* c) { return c->IsInputControl() != 0; }))
            if (std::string(static_cast<CInputControlGump*>(c)->text) == text) return static_cast<CInputControlGump*>(c);
        return nullptr;
    }
    static void typeInto(CInputControlGump* field, const char* text) {
        field->SetText(text);
        field->Redraw();
    }
    static std::string waitingText() {
        auto* box = static_cast<CWaitingGump*>(CGumpManager::waitingGump);
        return box && box->IsAlive() ? box->text : "";
    }
};

TEST_F(Screens, PasswordSavingFollowsTheSettingAndTheToggle) {
    const struct {
        const char* name;
        uint8_t remember;
        bool switchOff;
        int32_t labelHue;
        bool locked;
        std::vector<std::string> onOpen;
        std::vector<std::string> onLogin;
    } cases[] = {
        {"setting off", 0, false, 995, true,
         {"global RememberAcctPW=no", "global AcctPassword=", "global NumPassTries=-1"},
         {"GlobalQueue=off", "AcctID=me", "RememberAcctPW=no", "AcctPassword="}},
        {"setting on", 1, false, 902, false, {}, {"GlobalQueue=off", "AcctID=me", "RememberAcctPW=yes", "AcctPassword=qx"}},
        {"toggled off", 1, true, 902, false, {}, {"GlobalQueue=off", "AcctID=me", "RememberAcctPW=no", "AcctPassword="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_saved.clear();
        RememberAcctPW = c.remember;
        FrontEnd::CreateMainMenu();
        ASSERT_NE(panel(), nullptr);
        EXPECT_EQ(g_saved, c.onOpen);
        CInputControlGump* label = labelWithText(panel(), "Save Password");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->hue, c.labelHue);
        CToggleControlGump* toggle = panel()->savePasswordToggle;
        EXPECT_EQ(toggle->isOn, c.locked ? 0 : 1);
        // A click flips a usable toggle and changes nothing on a locked one.
        toggle->OnLButtonDown(2, 2);
        toggle->OnLButtonUp(2, 2);
        EXPECT_EQ(toggle->isOn, c.locked ? 0 : 0);
        if (!c.switchOff && !c.locked) {
            toggle->OnLButtonDown(2, 2);
            toggle->OnLButtonUp(2, 2);
        }
        typeInto(panel()->accountField, "me");
        typeInto(panel()->passwordField, "pw");
        g_saved.clear();
        AcctLoginCallback(panel());
        EXPECT_EQ(g_saved, c.onLogin);
        EXPECT_EQ(RememberAcctPW, c.onLogin[2] == "RememberAcctPW=yes" ? 1 : 0);
        kvtest::resetGumps();
    }
    // After a login that switched saving off, the next panel shows it locked.
    RememberAcctPW = 0;
    FrontEnd::CreateMainMenu();
    EXPECT_TRUE(panel()->savePasswordToggle->disabled);
}

TEST_F(Screens, TheServerListQueueServesOneLoginThroughTheListsShards) {
    kvtest::TempDir dir;
    kvtest::useFrontEndDataFolder(dir.path());
    frontEndHooks.chooseServer = [] { return g_calls.push_back("choose"), 1; };
    frontEndHooks.openShardConnection = [](const char* n) { g_calls.push_back(std::string("open ") + n); };
    const struct {
        const char* list; // servers.txt
        uint8_t queue;
        std::vector<std::string> calls;
    } cases[] = {
        {"Alpha\nBeta\n", 1, {"choose", "open Alpha", "open Beta"}},
        {"Alpha\n", 0, {"connect", "verify me pw"}},
        // A list without a shard leaves the login to the login server.
        {"# none\n", 1, {"choose", "connect", "verify me pw"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        dir.write("servers.txt", c.list);
        GlobalQueue = c.queue;
        g_calls.clear();
        FrontEnd::CreateMainMenu();
        g_saved.clear();
        typeInto(panel()->accountField, "me");
        typeInto(panel()->passwordField, "pw");
        AcctLoginCallback(panel());
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(GlobalQueue, 0);
        ASSERT_FALSE(g_saved.empty());
        EXPECT_EQ(g_saved[0], "GlobalQueue=off");
        kvtest::resetGumps();
    }
}

TEST_F(Screens, TabAlternatesFromThePasswordAndTheArrowFlashesWithBothFields) {
    FrontEnd::CreateMainMenu();
    CAcctLoginGump* p = panel();
    EXPECT_EQ(CGumpManager::focusGump, p->passwordField);
    p->OnChildTab(p->passwordField);
    EXPECT_EQ(CGumpManager::focusGump, p->accountField);
    EXPECT_TRUE(p->accountField->active);
    EXPECT_FALSE(p->passwordField->active);
    p->OnChildTab(p->accountField);
    EXPECT_EQ(CGumpManager::focusGump, p->passwordField);
    EXPECT_TRUE(p->passwordField->active);

    const struct {
        const char* account;
        const char* password;
        int32_t flash;
    } cases[] = {{"", "", 0}, {"a", "", 0}, {"", "b", 0}, {"a", "b", 5541}, {"a", "", 0}};
    for (const auto& c : cases) {
        typeInto(p->accountField, c.account);
        typeInto(p->passwordField, c.password);
        FrontEnd::mainMenuGump->Update();
        EXPECT_EQ(p->loginButton->flashArt, c.flash) << c.account << "/" << c.password;
    }
}

TEST_F(Screens, MenuHasSixFrontEndButtonsAndThePanelSeven) {
    FrontEnd::CreateMainMenu();
    auto arts = [](CGump* g) {
        std::vector<int32_t> out;
        for (CGump* b : children(g, [](CGump* c) { return c->IsButton() != 0; }))
            if (b->gumpArt >= 5507 && b->gumpArt <= 5527) out.push_back(b->gumpArt);
        return out;
    };
    EXPECT_EQ(arts(FrontEnd::mainMenuGump), (std::vector<int32_t>{5516, 5519, 5513, 5522, 5525, 5507}));
    EXPECT_EQ(arts(panel()), (std::vector<int32_t>{5516, 5519, 5513, 5522, 5525, 5510, 5507}));
    auto* tool = static_cast<CButtonGump*>(children(panel(), [](CGump* c) { return c->gumpArt == 5516; })[0]);
    EXPECT_TRUE(tool->disabled);
    EXPECT_EQ(tool->x, 14);
    EXPECT_EQ(tool->y, 268);
}

// The frame step over the main menu draws the menu once and then, while nothing changes,
// shows the same picture again without drawing; each change is drawn at the next frame (a
// window that cannot say what it draws, at every frame), and what the screen shows is
// always what a whole gump pass draws.
TEST_F(Screens, AnUnchangedMenuIsDrawnOnceAndEachChangeAtTheNextFrame) {
    plat::MemoryPresentTarget target;
    Display::SetPresentTarget(&target);
    kvtest::HookScope<RenderHooks> render{renderHooks};
    renderHooks.hasClientConnection = [] { return true; };
    renderHooks.redrawInputLine = [] {};
    renderHooks.drawGumps = CGumpManager::DrawFrameGumps;
    static int32_t tooltips = 0;
    tooltips = 0;
    uiHooks.makeTooltip = [](const char16_t*) -> CGump* {
        ++tooltips;
        return kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, 40, 10, 0x7fff);
    };
    uiHooks.languageSectionCount = [](const char*) { return 100; };
    uiHooks.languageSectionText = [](const char*, int32_t, CUnicodeString* out) {
        out->SetText(u"tip");
        return true;
    };
    UseToolTips = 1;
    ToolTipPreDelay = 1000;
    plat::setFakeClock(true, 5000);
    // The software cursor without the cursor timer: only the present draws it, where the
    // system pointer is then.
    static bool war = false;
    static int32_t facet = 0;
    war = false;
    facet = 0;
    uiHooks.playerInWarMode = [] { return war; };
    uiHooks.mapFacet = [] { return facet; };
    uiHooks.playAreaOffset = [](int32_t* x, int32_t* y) { *x = *y = 0; };
    MouseThread = 0;
    MouseManager::startup();
    MouseManager::LoadCursors();
    MouseManager::EnableCursorDrawing(1);
    MouseManager::SetCursor(MouseManager::CURSOR_DEFAULT);
    struct CursorOff {
        ~CursorOff() {
            MouseManager::EnableCursorDrawing(0);
            while (MouseManager::BusyCount() > 0) MouseManager::EndBusy();
            MouseThread = 1;
            plat::setHeadlessPointer(0, 0);
        }
    } cursorOff;
    plat::setHeadlessPointer(600, 40); // over the menu's picture, which has no tooltip
    FrontEnd::CreateMainMenu();
    CAcctLoginGump* p = panel();
    // How many of the next n frames were drawn (the rest were shown again unchanged).
    auto drawnOf = [&](int n) {
        const int32_t before = target.presents() - target.unchangedPresents();
        for (int i = 0; i < n; ++i) GraphicManager::drawFrame();
        return target.presents() - target.unchangedPresents() - before;
    };
    // The screen shows what a whole pass draws; the frame after that pass is drawn too.
    auto showsWholePass = [&] {
        const std::vector<uint16_t> shown = target.frame();
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1);
        const bool same = target.frame() == shown;
        return drawnOf(1) == 1 && same;
    };
    // The first frame, and the one after the tooltip step has met the window under the
    // pointer.
    EXPECT_EQ(drawnOf(6), 2);
    EXPECT_EQ(drawnOf(5), 0);
    EXPECT_EQ(target.presents(), 11); // every frame step presents
    EXPECT_TRUE(showsWholePass());

    kvtest::TestGump* plain = nullptr;
    const struct {
        const char* what;
        std::function<void()> change;
        int32_t drawn; // of the next three frames (presented drawn)
    } changes[] = {
        {"a typed character", [&] { typeInto(p->accountField, "a"); }, 1},
        {"a button hovered", [&] { p->loginButton->hovering = 1; }, 1},
        {"a button pressed", [&] { p->loginButton->currentFrame = 1; }, 1},
        {"the toggle switched", [&] { p->savePasswordToggle->disabled = 0, p->savePasswordToggle->isOn = 1, p->savePasswordToggle->Render(); }, 1},
        {"the panel moved", [&] { p->x = 2; }, 1},
        // (The pointer then rests on another window, and the tooltip step meets it.)
        {"the panel hidden", [&] { p->SetVisible(false); }, 2},
        {"the panel shown", [&] { p->SetVisible(true); }, 2},
        {"the world drawn", [&] { DirtyRect(ScreenRect{0, 0, 10, 10}); }, 1},
        {"another writer of the surface", [&] {
             plat::LockedSurface s;
             target.lock(s);
             target.unlock();
         }, 1},
        {"the target reset", [&] { target.markLost(); }, 1}, // restored, and drawn the frame after
        {"a window that cannot say what it draws", [&] { plain = kvtest::linked<kvtest::TestGump>(nullptr, 5, 5, 20, 20, 0x1234); }, 3},
        {"that window closed", [&] { plain->Destroy(1); }, 1},
        // The pointer and what the cursor shows, each drawn by the present only.
        {"the pointer moved over the picture", [&] { plat::setHeadlessPointer(610, 45); }, 1},
        {"the pointer at rest", [] {}, 0},
        {"the busy cursor", [] { MouseManager::BeginBusy(), MouseManager::SetCursor(0); }, 1},
        {"the busy cursor ended", [] { MouseManager::EndBusy(), MouseManager::SetCursor(0); }, 1},
        {"war mode's cursor", [] { war = true; }, 1},
        {"back to peace", [] { war = false; }, 1},
        {"the greyed cursor of another facet", [] { facet = 1; }, 1},
        {"the cursor hidden", [] { MouseManager::EnableCursorDrawing(0); }, 1},
        {"the pointer moved while hidden", [&] { plat::setHeadlessPointer(620, 50); }, 0},
        {"the cursor shown", [] { MouseManager::EnableCursorDrawing(1); }, 1},
        {"the pointer resting on a field", [&] { plat::setHeadlessPointer(340, 350); }, 2},
        {"its tooltip due", [&] { plat::setFakeClock(true, 6100); }, 1},
        {"the pointer moved under the tooltip", [&] { plat::setHeadlessPointer(341, 350); }, 1},
    };
    for (const auto& c : changes) {
        c.change();
        EXPECT_EQ(drawnOf(3), c.drawn) << c.what;
        EXPECT_TRUE(showsWholePass()) << c.what;
    }
    EXPECT_GT(tooltips, 0);

    // The login arrow flashes once both fields hold text: a frame is drawn where the flash
    // turns on or off, and no other.
    UseToolTips = 0;
    p->loginButton->hovering = p->loginButton->currentFrame = 0;
    typeInto(p->accountField, "a");
    typeInto(p->passwordField, "b");
    FrontEnd::mainMenuGump->Update();
    drawnOf(1);
    int32_t turns = 0, drawn = 0;
    for (int i = 0; i < 60; ++i) {
        const int32_t was = p->loginButton->flashOn;
        FrontEnd::mainMenuGump->Update();
        turns += p->loginButton->flashOn != was;
        drawn += drawnOf(1);
    }
    EXPECT_GT(turns, 4);
    EXPECT_EQ(drawn, turns);
    EXPECT_TRUE(showsWholePass());
    plat::setFakeClock(false);
    Display::SetPresentTarget(nullptr);
}

// With the cursor timer the pointer is the timer's to draw: a move leaves the idle menu
// undrawn and unpresented, and the timer's screen step shows the cursor at its new place
// over the shown frame, as a whole pass with the present would show it.
TEST_F(Screens, WithTheCursorTimerAPointerMoveKeepsTheMenuIdle) {
    plat::MemoryPresentTarget target;
    Display::SetPresentTarget(&target);
    kvtest::HookScope<RenderHooks> render{renderHooks};
    renderHooks.hasClientConnection = [] { return true; };
    renderHooks.redrawInputLine = [] {};
    renderHooks.drawGumps = CGumpManager::DrawFrameGumps;
    uiHooks.playerInWarMode = [] { return false; };
    uiHooks.mapFacet = [] { return 0; };
    uiHooks.playAreaOffset = [](int32_t* x, int32_t* y) { *x = *y = 0; };
    UseToolTips = 0;
    MouseThread = 1;
    MouseManager::startup();
    MouseManager::LoadCursors();
    MouseManager::EnableCursorDrawing(1);
    MouseManager::SetCursor(MouseManager::CURSOR_DEFAULT);
    const uint32_t timerWas = cursorTimerId;
    cursorTimerId = 7;
    struct CursorOff {
        uint32_t timer;
        ~CursorOff() {
            MouseManager::EnableCursorDrawing(0);
            plat::setHeadlessPointer(0, 0);
            cursorTimerId = timer;
        }
    } cursorOff{timerWas};
    plat::setHeadlessPointer(600, 40);
    FrontEnd::CreateMainMenu();
    auto drawnOf = [&](int n) {
        const int32_t before = target.presents() - target.unchangedPresents();
        for (int i = 0; i < n; ++i) GraphicManager::drawFrame();
        return target.presents() - target.unchangedPresents() - before;
    };
    EXPECT_EQ(drawnOf(3), 1);
    const struct {
        int32_t x, y;
    } moves[] = {{610, 45}, {300, 120}, {302, 121}};
    for (const auto& m : moves) {
        SCOPED_TRACE(std::to_string(m.x) + "," + std::to_string(m.y));
        const std::vector<uint16_t> before = target.frame();
        const int32_t steps = target.rectPresents();
        plat::setHeadlessPointer(m.x, m.y);
        // The timer's tick, then the main loop's screen step it asked for.
        CursorTimerProc(7, 0, 1, 0, 0);
        plat::Msg msg;
        while (plat::peekMessage(msg))
            if (msg.message == MouseManager::WM_CURSOR_STEP) MouseManager::RunScreenStep();
        EXPECT_EQ(target.rectPresents(), steps + 1);
        EXPECT_NE(target.frame(), before);
        EXPECT_EQ(drawnOf(3), 0);
        const std::vector<uint16_t> shown = target.frame();
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1);
        EXPECT_EQ(target.frame(), shown);
        EXPECT_EQ(drawnOf(1), 1); // the frame after the whole pass
    }
    Display::SetPresentTarget(nullptr);
}

// A server list as the 0xA8 handler stores it.
void setServers(const std::vector<kvtest::shardmsg::Server>& servers) {
    Bytes m = kvtest::shardmsg::serverList(7, servers);
    LoginHandshake::HandleServerList(m.data(), int32_t(m.size()));
}

TEST_F(Screens, ShardDefaultIsTheLastChosenWhenListedWithAName) {
    const struct {
        const char* name;
        int32_t lastServerId;
        int32_t expected;
        const char* label;
    } cases[] = {{"listed", 3, 3, "Gamma"}, {"absent", 9, 1, "Alpha"}, {"unnamed", 2, 1, "Alpha"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LastServerID = c.lastServerId;
        setServers({{1, "Alpha", 10, 0, 1}, {2, "", 10, 0, 2}, {3, "Gamma", 10, 0, 3}});
        ASSERT_NE(shards(), nullptr);
        EXPECT_EQ(shards()->defaultShardId, c.expected);
        EXPECT_EQ(shards()->selectedShardId, c.expected);
        EXPECT_NE(labelWithText(shards(), c.label), nullptr);
        EXPECT_EQ(shards()->GetList()->itemCount, 3);
        EXPECT_STREQ(shards()->GetList()->itemTexts[1], "Unknown Server");
        kvtest::resetGumps();
    }
}

TEST_F(Screens, ShardPicksSendOneChoiceAndGreyedIdsAreNegated) {
    kvtest::TestShard server;
    ASSERT_TRUE(g_currentSocket->Connect(server.address(), server.port()));
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.readSeed());
    setServers({{1, "Alpha", 10, 0, 1}, {0x00FE, "Greyed", 10, 0, 2}});
    CScrollChoiceGump* list = shards()->GetList();
    ASSERT_EQ(list->itemCount, 2);
    EXPECT_EQ(list->itemIds[1], 2);
    EXPECT_EQ(list->itemHues[1], 995);
    // A held press on the greyed entry: one 0xA0 with id 2, however long it is held.
    const int32_t x = list->listLeft + 4, y = list->listTop + list->RowHeight() + 1;
    list->OnLButtonDown(x, y);
    for (int i = 0; i < 8 && list->IsAlive(); ++i) list->OnHoverTick();
    EXPECT_FALSE(list->IsAlive());
    EXPECT_EQ(shards(), nullptr);
    g_currentSocket->FlushAll();
    Bytes m;
    // The system profile (0xA4) goes first when none was saved yet.
    do {
        ASSERT_TRUE(server.receiveMessage(m));
    } while (!m.empty() && m[0] == 0xA4);
    EXPECT_EQ(m, (Bytes{0xA0, 0x00, 0x02}));
    EXPECT_TRUE(server.quietFor(100));
    EXPECT_EQ(LastServerID, 2);
    EXPECT_EQ(g_saved.back(), "LastServerID=2");
    EXPECT_STREQ(ServerName, "Greyed");
    EXPECT_EQ(waitingText(), "Connecting... ");
}

// A sort lists the shards as the list was filled: greyed ids negated in hue 995, names or
// "Unknown Server"; a pick after it sends the listed id.
TEST_F(Screens, SortedShardsKeepTheirIdsHuesAndNames) {
    kvtest::TestShard server;
    ASSERT_TRUE(g_currentSocket->Connect(server.address(), server.port()));
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.readSeed());
    setServers({{1, "Alpha", 80, 0, 1}, {0x00FE, "Greyed", 10, 0, 2}, {3, "", 50, 0, 3}});
    CScrollChoiceGump* list = shards()->GetList();
    struct Row {
        int32_t id;
        std::string text;
        int32_t hue;
        bool operator==(const Row&) const = default;
    };
    auto rows = [&] {
        std::vector<Row> out;
        for (int32_t i = 0; i < list->itemCount; ++i) out.push_back({list->itemIds[i], list->itemTexts[i], list->itemHues[i]});
        return out;
    };
    const std::vector<Row> filled{{1, "Alpha", 0}, {2, "Greyed", 995}, {3, "Unknown Server", 0}};
    EXPECT_EQ(rows(), filled);
    SortByFullnessCallback(list);
    EXPECT_EQ(rows(), (std::vector<Row>{{2, "Greyed", 995}, {3, "Unknown Server", 0}, {1, "Alpha", 0}}));
    EXPECT_EQ(list->markerId[1], 2);
    SortByZoneCallback(list); // every zone alike: the order stays
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(list->markerId[0], rows()[0].id);
    for (const Row& r : rows()) EXPECT_NE(std::find(filled.begin(), filled.end(), r), filled.end()) << r.id;
    // The greyed shard, picked from the top after sorting by fullness.
    SortByFullnessCallback(list);
    const int32_t x = list->listLeft + 4, y = list->listTop + 1;
    list->OnLButtonDown(x, y);
    for (int i = 0; i < 8 && list->IsAlive(); ++i) list->OnHoverTick();
    g_currentSocket->FlushAll();
    Bytes m;
    do {
        ASSERT_TRUE(server.receiveMessage(m));
    } while (!m.empty() && m[0] == 0xA4);
    EXPECT_EQ(m, (Bytes{0xA0, 0x00, 0x02}));
}

// Enter chooses the default shard after presses on the list and on the screen's buttons: a
// press there brings the list (or the screen) to the front, which must not take the keyboard
// away from the screen that holds it. Each case a fresh screen, through the window messages.
TEST_F(Screens, EnterStillChoosesTheDefaultShardAfterAPressOnTheList) {
    enum class Press { none, tapOnAnEntry, tapBelowTheEntries, tapOnTheScrollArrow, tapOnTheSortButton };
    for (Press what : {Press::none, Press::tapOnAnEntry, Press::tapBelowTheEntries, Press::tapOnTheScrollArrow, Press::tapOnTheSortButton}) {
        SCOPED_TRACE(int(what));
        kvtest::InputDriver input;
        const Bytes fonts = kvtest::demoFontsFile().bytes();
        FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
        FontManager::SetColorModes();
        kvtest::TestShard server;
        ASSERT_TRUE(g_currentSocket->Connect(server.address(), server.port()));
        ASSERT_TRUE(server.accept());
        ASSERT_TRUE(server.readSeed());
        LastServerID = 3;
        setServers({{1, "Alpha", 80, 0, 1}, {3, "Gamma", 50, 0, 3}});
        ASSERT_NE(shards(), nullptr);
        ASSERT_EQ(shards()->defaultShardId, 3);
        CScrollChoiceGump* list = shards()->GetList();
        const int32_t lx = shards()->x + list->x, ly = shards()->y + list->y;
        int32_t px = lx + list->listLeft + 4, py = ly + list->listTop + 1;
        if (what == Press::tapBelowTheEntries) py = ly + list->listBottom - 1;
        if (what == Press::tapOnTheScrollArrow) px = lx + list->width - 15, py = ly + 4;
        if (what == Press::tapOnTheSortButton) px = lx + 80 + 4, py = ly + list->height - 40 + 4;
        input.run(40);
        // Down and up in one pump: the list sees no tick between them and picks nothing.
        if (what != Press::none) input.click(px, py);
        input.run(40);
        ASSERT_NE(shards(), nullptr);
        input.key(plat::VK_RETURN);
        EXPECT_EQ(shards(), nullptr);
        g_currentSocket->FlushAll();
        Bytes m;
        do {
            ASSERT_TRUE(server.receiveMessage(m));
        } while (!m.empty() && m[0] == 0xA4);
        EXPECT_EQ(m, (Bytes{0xA0, 0x00, 0x03}));
        g_currentSocket->Close();
        kvtest::resetGumps();
    }
}

// Keys on the character list reach the screen that is shown. A press on a name selects it
// and Enter plays it; after New or Delete the list is hidden under the profession screen or
// the delete question, and neither Enter (which would play) nor Escape (which would log
// out) reaches it there. Through the window messages, each case a fresh list.
TEST_F(Screens, KeysOnTheCharacterListReachOnlyTheScreenShown) {
    enum class Press { secondName, newCharacter, deleteCharacter };
    for (Press what : {Press::secondName, Press::newCharacter, Press::deleteCharacter}) {
        SCOPED_TRACE(int(what));
        kvtest::InputDriver input;
        const Bytes fonts = kvtest::demoFontsFile().bytes();
        FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
        FontManager::SetColorModes();
        g_calls.clear();
        loginHooks.createCharacterList();
        loginHooks.addCharacter("Aldric", "", 0);
        loginHooks.addCharacter("Brenna", "", 1);
        loginHooks.showCharacterList();
        CLoginGump* l = list();
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(CGumpManager::focusGump, l);
        CGump* pressed = l->nameFields[1];
        if (what != Press::secondName) {
            const ButtonCallback wanted = what == Press::newCharacter ? NewCharacterCallback : DeleteCharacterCallback;
            for (CGump* c : children(l, [](CGump* c) { return c->IsButton() != 0; }))
                if (static_cast<CButtonGump*>(c)->callback == wanted) pressed = c;
            ASSERT_NE(pressed, l->nameFields[1]);
        }
        int32_t px = 4, py = 4;
        CGump::GumpToScreenCoords(pressed, &px, &py);
        input.run(40);
        input.click(px, py);
        input.run(40);
        input.key(plat::VK_RETURN);
        input.run(40);
        if (what == Press::secondName) {
            EXPECT_EQ(g_calls, (std::vector<std::string>{"enter Brenna  1"}));
        } else {
            input.key(plat::VK_ESCAPE);
            input.run(40);
            EXPECT_EQ(g_calls, std::vector<std::string>{});
            EXPECT_EQ(FrontEnd::characterListGump, l) << "Escape went back from the hidden list";
            EXPECT_TRUE(l->IsAlive());
            EXPECT_FALSE(l->visible);
            ASSERT_NE(CGumpManager::topGump, nullptr);
            if (what == Press::newCharacter) EXPECT_EQ(CGumpManager::topGump, FrontEnd::professionGump);
            else EXPECT_STREQ(CGumpManager::topGump->label, "DeleteChar gump");
        }
        kvtest::resetGumps();
        FrontEnd::characterListGump = FrontEnd::professionGump = FrontEnd::mainMenuGump = nullptr;
    }
}

TEST_F(Screens, AHundredAndOneShardsListAHundred) {
    std::vector<kvtest::shardmsg::Server> many;
    for (int i = 0; i < 101; ++i) many.push_back({uint16_t(i + 1), std::string("S").append(std::to_string(i)), 0, 0, 1});
    setServers(many);
    ASSERT_NE(shards(), nullptr);
    EXPECT_EQ(shards()->GetList()->itemCount, 100);
}

TEST_F(Screens, ThePlainShardListClosedWithTheOtherWindowsIsNotNamedAgain) {
    // The plain list of the combined message, then the way back to the main menu closes
    // every window with it and frees it; the next login's list is a new one.
    loginHooks.openShardChoice("Choose a shard");
    loginHooks.addShard(1, "Alpha", 0);
    loginHooks.showShardChoice();
    ASSERT_NE(CGumpManager::modalGump, nullptr);
    CGumpManager::CloseTransientGumps();
    EXPECT_EQ(CGumpManager::topGump, nullptr);
    EXPECT_EQ(CGumpManager::PendingFreeCount(), 0);

    loginHooks.openShardChoice("Choose a shard");
    loginHooks.addShard(2, "Beta", 0);
    loginHooks.showShardChoice();
    auto* list = static_cast<CScrollChoiceGump*>(CGumpManager::modalGump);
    ASSERT_TRUE(list && list->IsAlive());
    EXPECT_EQ(CGumpManager::topGump, list);
    ASSERT_EQ(list->itemCount, 1);
    EXPECT_STREQ(list->itemTexts[0], "Beta");
    loginHooks.closeFrontEndDialogs();
    EXPECT_EQ(CGumpManager::topGump, nullptr);
}

// The sections of the demo's language set, by name, for the tooltip lookups.
std::map<std::string, std::unique_ptr<LanguageSection>> g_demoSections;

void useDemoLanguageSet(const std::string& folder) {
    g_demoSections.clear();
    for (const char* name : {"gt_0000", "gt_1010", "gt_2000", "gt_2310", "gt_2400", "gt_4000", "gt_5000", "gt_5400",
                             "tooltips"}) {
        const std::string bytes = kvtest::readFile(folder + "language/" + name + ".enu");
        auto section = std::make_unique<LanguageSection>();
        if (section->loadFromMemory(name, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), name))
            g_demoSections[name] = std::move(section);
    }
    uiHooks.languageSectionCount = [](const char* name) {
        auto it = g_demoSections.find(name);
        return it == g_demoSections.end() ? -1 : it->second->getCount();
    };
    uiHooks.languageSectionText = [](const char* name, int32_t index, CUnicodeString* out) {
        auto it = g_demoSections.find(name);
        CUnicodeString* text = it == g_demoSections.end() ? nullptr : it->second->getStr(index, true);
        if (!text) return false;
        out->Set(*text);
        return true;
    };
}

// Every control of the screens that names a tooltip of its own finds a text for it.
void expectTooltipTexts(CGump* g, std::vector<int32_t>& missing) {
    for (CGump* c = g->lastChild; c; c = c->prevSibling) {
        CUnicodeString text;
        if (c->tooltipId >= 0 && !(CGumpManager::GetGumpTooltipText(c->tooltipId, &text) && text.GetText() &&
                                   text.GetText()[0]))
            missing.push_back(c->tooltipId);
        expectTooltipTexts(c, missing);
    }
}

TEST_F(Screens, EveryTooltipTheScreensNameHasADemoText) {
    kvtest::TempDir folder;
    ASSERT_TRUE(kvtest::writeDemoLanguageSet(folder.path()));
    useDemoLanguageSet(folder.path());
    FrontEnd::CreateMainMenu();
    setServers({{1, "Kelvarn Demo", 0, 0, 1}});
    loginHooks.createCharacterList();
    loginHooks.addCharacter("Aldric", "", 0);
    loginHooks.showCharacterList();
    CGump* creation = new CCharCreationGump();
    CGump::Link(creation, nullptr);
    std::vector<int32_t> missing;
    int screens = 0;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling, ++screens) expectTooltipTexts(g, missing);
    EXPECT_GE(screens, 4);
    EXPECT_EQ(missing, std::vector<int32_t>{});
    g_demoSections.clear();
}

TEST_F(Screens, CharacterSlotsFollowTheServerPositions) {
    loginHooks.createCharacterList();
    CLoginGump* l = list();
    ASSERT_NE(l, nullptr);
    loginHooks.addCharacter("Aldric", "", 0);
    loginHooks.addCharacter("Cora", "", 2);
    loginHooks.showCharacterList();
    EXPECT_EQ(l->characterCount, 2);
    EXPECT_EQ(l->slotCharacter[1], 2);
    // Playing slot 1 plays index 2 and saves slot 1.
    l->OnChildClicked(l->nameFields[1]);
    EXPECT_EQ(l->selectedSlot, 1);
    PlayCharacterCallback(l);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enter Cora  2"}));
    EXPECT_EQ(g_saved, (std::vector<std::string>{"PlayerName=Cora", "DefaultChar=1", "global PlayerName=Cora",
                                                 "global DefaultChar=1"}));
    EXPECT_FALSE(l->visible);

    // Removing the middle of three moves the third up.
    kvtest::resetGumps();
    loginHooks.createCharacterList();
    l = list();
    for (int i = 0; i < 3; ++i) loginHooks.addCharacter(std::string("C").append(std::to_string(i)).c_str(), "", i);
    loginHooks.removeCharacter(1);
    EXPECT_EQ(l->characterCount, 2);
    EXPECT_STREQ(l->nameFields[1]->text, "C2");
    EXPECT_EQ(l->slotCharacter[1], 2);
    EXPECT_STREQ(l->nameFields[2]->text, "");
    EXPECT_EQ(l->slotCharacter[2], -1);
    EXPECT_EQ(l->nameFields[2]->tooltipId, 100023);
    // A sixth character has no slot.
    for (int i = 3; i < 8; ++i) loginHooks.addCharacter(std::string("C").append(std::to_string(i)).c_str(), "", i);
    EXPECT_EQ(l->characterCount, 5);
    NewCharacterCallback(l);
    EXPECT_EQ(waitingText(), "You already have 5 characters.");
}

TEST_F(Screens, ALoginErrorClosesTheDialogsAndTakesTheGoneCharacterOut) {
    loginHooks.createCharacterList();
    CLoginGump* l = list();
    for (int i = 0; i < 3; ++i) loginHooks.addCharacter(std::string("C").append(std::to_string(i)).c_str(), "", i);
    loginHooks.showCharacterList();
    // The selected character goes; the selection moves one up, and stays on the first slot.
    l->SelectSlot(2);
    loginHooks.removeSelectedCharacter();
    EXPECT_EQ(l->characterCount, 2);
    EXPECT_STREQ(l->nameFields[1]->text, "C1");
    EXPECT_EQ(l->selectedSlot, 1);
    l->SelectSlot(0);
    loginHooks.removeSelectedCharacter();
    EXPECT_EQ(l->characterCount, 1);
    EXPECT_STREQ(l->nameFields[0]->text, "C1");
    EXPECT_EQ(l->selectedSlot, 0);
    PlayCharacterCallback(l);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enter C1  1"}));

    // The creation road and the shard choice close; the character list stays.
    loginHooks.newCharacter();
    ASSERT_TRUE(FrontEnd::professionGump && kvtest::isTopLevel(FrontEnd::professionGump));
    loginHooks.openShardChoice(nullptr);
    ASSERT_NE(FrontEnd::shardChoiceGump, nullptr);
    loginHooks.closeFrontEndDialogs();
    EXPECT_EQ(FrontEnd::professionGump, nullptr);
    EXPECT_EQ(FrontEnd::shardChoiceGump, nullptr);
    EXPECT_EQ(FrontEnd::characterListGump, l);
}

// An account without characters goes straight to the profession screen; a creation the
// shard refuses (0x53) closes the creation screens, and the box's dismissal brings back the
// empty character list, with the keyboard, from which a new attempt or the way back starts.
TEST_F(Screens, ARefusedFirstCharacterLeavesTheEmptyListOnTheScreen) {
    kvtest::InputDriver input;
    const Bytes fonts = kvtest::demoFontsFile().bytes();
    FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
    FontManager::SetColorModes();
    FrontEnd::CreateMainMenu();
    kvtest::deliverToHandler(kvtest::shardmsg::characterList({}, {{20, "Town", "Inn"}}));
    ASSERT_NE(FrontEnd::professionGump, nullptr);
    CLoginGump* l = list();
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->visible);
    kvtest::deliverToHandler(kvtest::shardmsg::errorCode(3));
    EXPECT_EQ(FrontEnd::professionGump, nullptr);
    ASSERT_NE(CGumpManager::errorBoxGump, nullptr);
    input.run(40);
    input.key(plat::VK_RETURN);
    input.run(40);
    EXPECT_EQ(CGumpManager::errorBoxGump, nullptr);
    ASSERT_EQ(list(), l);
    EXPECT_TRUE(kvtest::isTopLevel(l)) << "the list the box brings back is not on the screen";
    EXPECT_TRUE(l->IsShown());
    EXPECT_EQ(CGumpManager::KeyboardGump(), l);
    // Enter there is the list's: with no character in the slot it says so.
    input.key(plat::VK_RETURN);
    EXPECT_EQ(waitingText(), "No character to login with.");
    FrontEnd::ForgetDeferredLogin();
}

TEST_F(Screens, DoubleClicksPlayAFilledSlotAndCreateOnAnEmptyOne) {
    loginHooks.createCharacterList();
    CLoginGump* l = list();
    loginHooks.addCharacter("Aldric", "", 0);
    loginHooks.showCharacterList();
    l->OnChildDoubleClicked(l->nameFields[3]);
    EXPECT_EQ(l->selectedSlot, 3);
    EXPECT_TRUE(g_calls.empty());
    // The new-character road opens over the hidden list.
    EXPECT_TRUE(FrontEnd::professionGump && kvtest::isTopLevel(FrontEnd::professionGump));
    EXPECT_EQ(l->visible, 0);
    FrontEnd::CloseCreationScreens();
    EXPECT_EQ(FrontEnd::professionGump, nullptr);
    l->OnChildDoubleClicked(l->nameFields[0]);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enter Aldric  0"}));
}

TEST_F(Screens, ACharacterWithAPasswordIsAskedForIt) {
    LoginState::CopyText(LoginState::characters[0].name, 30, "Brenna");
    LoginState::CopyText(LoginState::characters[0].password, 30, "rose");
    loginHooks.createCharacterList();
    CLoginGump* l = list();
    loginHooks.addCharacter("Brenna", "rose", 0);
    loginHooks.showCharacterList();
    PlayCharacterCallback(l);
    EXPECT_TRUE(g_calls.empty());
    ASSERT_NE(CGumpManager::topGump, nullptr);
    EXPECT_STREQ(CGumpManager::topGump->label, "PlayChar gump");
    auto* dialog = static_cast<CPlayCharGump*>(CGumpManager::topGump);
    EXPECT_EQ(CGumpManager::focusGump, dialog->passwordField);
    EXPECT_FALSE(l->visible);
    typeInto(dialog->passwordField, "rose");
    dialog->OnChildEnter(dialog->passwordField);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enter Brenna rose 0"}));
    EXPECT_FALSE(dialog->IsAlive());
    EXPECT_FALSE(l->visible);
    EXPECT_STREQ(FrontEnd::currentCharacterPassword, "rose");
}

TEST_F(Screens, YesNoQuestionIsCentredCutAndAnswersOnlyByItsButtons) {
    for (auto [w, h] : {std::pair{640, 480}, std::pair{800, 600}}) {
        GraphicManager::setGameplayWindowPixelWidthAndHeight(w, h);
        auto* q =
            new CYesNoGump(GumpLife::Program, "Quit         Kelvarn Online?", CloseGumpCallback, CloseGumpCallback, 0);
        CGump::Link(q, nullptr);
        EXPECT_EQ(q->x, w / 2 - 90);
        EXPECT_EQ(q->y, h / 2 - 55);
        q->Destroy(1);
    }
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    // Many lines of text: nothing of it below y 63.
    auto* q = new CYesNoGump(GumpLife::Program,
                             "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                             "fifteen sixteen seventeen eighteen nineteen twenty",
                             CloseGumpCallback, CloseGumpCallback, 0);
    CGump::Link(q, nullptr);
    const std::vector<uint16_t> art = kvtest::readableGumpPixels(2070, 180, 110);
    const FrameBitmap& face = *q->frames[0];
    int changedAbove = 0, changedBelow = 0;
    for (int y = 30; y < 75; ++y)
        for (int x = 33; x < 148; ++x)
            if (face.at(x, y) != art[size_t(y) * 180 + size_t(x)]) (y < 63 ? changedAbove : changedBelow)++;
    EXPECT_GT(changedAbove, 0);
    EXPECT_EQ(changedBelow, 0);
    EXPECT_EQ(CGumpManager::modalGump, q);
    q->OnChildEnter(nullptr);
    q->OnChildEscape(nullptr);
    q->OnRButtonUp(5, 5);
    EXPECT_TRUE(q->IsAlive());
    q->noButton->callback(q);
    EXPECT_FALSE(q->IsAlive());
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
}

TEST_F(Screens, LoginCompleteWaitsForTheErrorBox) {
    // Login complete (0x55) after the error message 0x53 of a login that plays on (code 2),
    // through its handler: the box stays to be read, and the login ends (the character's
    // settings, then its desktop) once the box is gone: by its button, Enter, or closed any
    // other way, at the character list as in the world. Going back to the main menu with the
    // box still up takes the waiting end with it, and so does the "Closing..." box of a
    // wrong password, whose button goes back there; an end that waited while another
    // connection became the current one, or while its session ended, is dropped. Without a box the login ends at once.
    // Through the window messages and the gump updates, each case afresh.
    static std::vector<std::string> ends;
    loginHooks.loadCharacterSettings = [] { ends.push_back("settings"); };
    loginHooks.restoreDesktop = [] { ends.push_back("desktop"); };
    const std::vector<std::string> ended{"settings", "desktop"};
    const char* const playing = "This character already exists.\nPlaying...";
    enum class Dismiss { none, button, enter, closed, mainMenu };
    enum class Connection { same, other, sessionEnded };
    const struct {
        const char* what;
        bool inWorld;
        uint8_t code; // 0xFF: no error message
        Dismiss how;
        Connection connection;
        const char* text;
        bool finishes;
    } cases[] = {
        {"no box", false, 0xFF, Dismiss::none, Connection::same, nullptr, true},
        {"button", false, 2, Dismiss::button, Connection::same, playing, true},
        {"Enter", false, 2, Dismiss::enter, Connection::same, playing, true},
        {"main menu", false, 2, Dismiss::mainMenu, Connection::same, playing, false},
        {"closing box", false, 0, Dismiss::button, Connection::same, "You entered an incorrect password.  Closing...", false},
        {"world: button", true, 2, Dismiss::button, Connection::same, playing, true},
        {"world: Enter", true, 2, Dismiss::enter, Connection::same, playing, true},
        {"world: closed otherwise", true, 2, Dismiss::closed, Connection::same, playing, true},
        {"world: another connection, Enter", true, 2, Dismiss::enter, Connection::other, playing, false},
        {"world: another connection, button", true, 2, Dismiss::button, Connection::other, playing, false},
        {"world: the session ended, Enter", true, 2, Dismiss::enter, Connection::sessionEnded, playing, false},
        {"world: the session ended, button", true, 2, Dismiss::button, Connection::sessionEnded, playing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::InputDriver input;
        const Bytes fonts = kvtest::demoFontsFile().bytes();
        FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
        FontManager::SetColorModes();
        ends.clear();
        // (The return to the main menu replaces the connection: each case takes the current one.)
        CClientSock* const mainConnection = g_currentSocket;
        AppState::inWorld = c.inWorld;
        if (!c.inWorld) {
            FrontEnd::CreateMainMenu();
            if (c.code != 0) {
                loginHooks.createCharacterList();
                loginHooks.addCharacter("Aldric", "", 0);
                loginHooks.showCharacterList();
            }
        }

        CWaitingGump* box = nullptr;
        if (c.code != 0xFF) {
            kvtest::deliverToHandler(kvtest::shardmsg::errorCode(c.code));
            box = static_cast<CWaitingGump*>(CGumpManager::errorBoxGump);
            ASSERT_TRUE(box && box->IsAlive());
            EXPECT_EQ(box->text, c.text);
        }
        kvtest::shardmsg::Placement place;
        place.serial = 0x1234;
        place.x = 64;
        place.y = 64;
        kvtest::deliverToHandler(kvtest::shardmsg::loginConfirm(place));
        kvtest::deliverToHandler(kvtest::shardmsg::loginComplete());
        input.run(40);
        if (box) {
            EXPECT_EQ(ends, std::vector<std::string>{});
            ASSERT_TRUE(box->IsAlive()) << "the box closed before it could be read";
            EXPECT_EQ(CGumpManager::errorBoxGump, box);
            if (c.connection == Connection::other) g_currentSocket = ShardConnections::Create();
            // (The session's end keeps the current connection: a new one can take the
            // address of the one freed, which the connection check alone would not see.)
            if (c.connection == Connection::sessionEnded) CApp::EndSession();
            ASSERT_TRUE(box->IsAlive()) << "the session's end closed the box before it could be read";
            // The player reads the box for a while before closing it: the updates meanwhile
            // drop an end that went stale, and its button must not bring it back.
            input.run(40);
            int32_t bx = 4, by = 4;
            CGump::GumpToScreenCoords(box->firstChild, &bx, &by);
            switch (c.how) {
            case Dismiss::button: input.click(bx, by); break;
            case Dismiss::enter: input.key(plat::VK_RETURN); break;
            case Dismiss::closed: box->Destroy(1); break;
            case Dismiss::mainMenu: ReturnToMainMenu(nullptr); break;
            case Dismiss::none: break;
            }
            input.run(40);
            // (The box is freed by now: only the manager's pointer is read.)
            EXPECT_EQ(CGumpManager::errorBoxGump, nullptr);
        }
        EXPECT_EQ(ends, c.finishes ? ended : std::vector<std::string>{});
        FrontEnd::DeleteCharacterList();
        kvtest::resetGumps();
        FrontEnd::mainMenuGump = FrontEnd::acctLoginGump = nullptr;
        FrontEnd::ForgetDeferredLogin();
        AppState::inWorld = false;
        if (c.connection == Connection::other) g_currentSocket = mainConnection;
    }
}

} // namespace
