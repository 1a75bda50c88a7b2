/*
 * Puts up the shard screen and turns the player's answer into a login step. The constructor
 * settles a default shard from LastServerID and the last server list, then builds the list, labels
 * and buttons. The button callbacks find the screen through FrontEnd::shardChoiceGump, not through
 * their argument. Enter, the forward arrow and the auto-choose button lead to ChooseShard, which
 * records the shard, hands it to LoginHandshake and marks the list before destroying the gump.
 * Close reads that mark to tell a choice from a retreat.
 */
#include "frontend/CShardChoiceGump.h"

#include "core/AppState.h"
#include "core/Settings.h"
#include "frontend/FrontEndDraw.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/LoginScreens.h"
#include "net/LoginHandshake.h"
#include "net/CClientSock.h"
#include "net/LoginState.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CScrollChoiceGump.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"

#include <cstdio>

// Index 0xFE (254) is shown as 256 - 254 = 2, while 5 stays 5. Indexes 2 and 0xFE thus share an
// id, and ShardNameOf answers with whichever is listed first.
int32_t ShownShardId(uint16_t index) { return (index & 0x80) ? 256 - (index & 0xFF) : index; }

const char* ShardNameOf(int32_t shardId) {
    for (int i = 0; i < LoginState::serverCount; ++i)
        if (ShownShardId(LoginState::servers[i].index) == shardId) return LoginState::servers[i].name;
    return "";
}

namespace {

bool listedWithName(int32_t id) {
    for (int i = 0; i < LoginState::serverCount; ++i)
        if (ShownShardId(LoginState::servers[i].index) == id && LoginState::servers[i].name[0]) return true;
    return false;
}

CShardChoiceGump* current() { return static_cast<CShardChoiceGump*>(FrontEnd::shardChoiceGump); }

} // namespace

CShardChoiceGump::CShardChoiceGump() {
    label = "CityChoice gump";
    x = y = 0;
    width = 640;
    height = 480;
    // 1. Enter reaches the gump.
    CGumpManager::SetFocusGump(this);
    // 2. The default shard.
    defaultShardId = LastServerID;
    // A remembered shard that is no longer listed, or is listed without a name, gives way to the
    // first server; an empty list leaves 0.
    if (!listedWithName(defaultShardId))
        defaultShardId = LoginState::serverCount > 0 ? ShownShardId(LoginState::servers[0].index) : 0;
    std::snprintf(defaultShardName, sizeof defaultShardName, "%s", ShardNameOf(defaultShardId));
    // Until another shard is selected, the forward arrow chooses the default too.
    selectedShardId = defaultShardId;
    // 3. The face and the children.
    MakeScreenFrame(this, 640, 480);
    shardList = new CScrollChoiceGump(this, 3500, 150, 90, 400, 316, nullptr, 1, 0);
    shardList->rightClickCloses = 0;
    CGump::Link(shardList, this);
    // One art for all three states and no callback: a picture, not a working button.
    auto* picture = AddScreenButton(this, 150, 390, 1417, 1417, 1417, nullptr, -1);
    (void)picture;
    autoChooseButton = AddScreenButton(this, 160, 400, 5608, 5610, 5609, ShardAutoChooseCallback, 100015);
    AddScreenLabel(this, 240, 418, 160, 9, 1153, defaultShardName);
    okButton = AddScreenButton(this, 610, 445, 5540, 5542, 5541, ShardChooseCallback, 100019);
    backButton = AddScreenButton(this, 586, 445, 5537, 5539, 5538, ShardListBackCallback, 100018);
    AddScreenLabel(this, 230, 60, 300, 9, 1153, "Select which shard to play on:");
}

void CShardChoiceGump::Close() {
    if (!IsAlive()) return;
    if (FrontEnd::shardChoiceGump == this) FrontEnd::shardChoiceGump = nullptr;
    // How the list ends decides what follows; the list itself, closing as a child, leaves
    // it to this gump.
    // A list whose sort row was taken off (replaced by a new list) ends quietly.
    const bool hadList = shardList && shardList->IsAlive() && shardList->hasSortRow;
    // ChooseShard sets goBack to 0 before it destroys the gump; any other value here means the
    // screen closed without a choice.
    const bool picked = hadList && shardList->goBack == 0;
    if (hadList) shardList->hasSortRow = 0;
    shardList = nullptr;
    CGump::Close();
    // While the program quits, or with no connection left, neither the progress box nor the
    // abandon step follows.
    if (!hadList || AppState::quitting || !g_currentSocket) return;
    if (picked) FrontEnd::OpenProgressBox(nullptr, "Connecting... ", true);
    else uiHooks.shardListAbandoned();
}

// Reaches past the frame by 200 to the right and 150 below: a 640 by 480 frame answers up to x 839
// and y 629.
int32_t CShardChoiceGump::HitTest(int32_t px, int32_t py) {
    const FrameBitmap* b = frames.empty() ? nullptr : frames[0].get();
    return b && px >= 0 && py >= 0 && px < b->width + 200 && py < b->height + 150;
}

void CShardChoiceGump::OnLButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }

int32_t CShardChoiceGump::OnKey(int32_t key) {
    if (key == KEY_ENTER) OnChildEnter(nullptr);
    return 0;
}

// Enter takes the default shard, whatever is selected in the list.
void CShardChoiceGump::OnChildEnter(CGump*) { ChooseShard(this, defaultShardId); }

void CShardChoiceGump::Update() { FrontEnd::KeepKeyboardOnScreen(this); }

void CShardChoiceGump::AutoChoose() {
    if (listedWithName(defaultShardId)) ChooseShard(this, defaultShardId);
}

// The gump may be null or already closed; the choice is still saved and sent, and only the closing
// is skipped.
void CShardChoiceGump::ChooseShard(CShardChoiceGump* gump, int32_t id) {
    const char* name = ShardNameOf(id);
    std::snprintf(ServerName, sizeof ServerName, "%s", name);
    LastServerID = id;
    char text[16];
    std::snprintf(text, sizeof text, "%d", id);
    frontEndHooks.saveSetting(FrontEndSetting::LastServerID, text, false);
    // The login connection takes the name, and 0xA0 goes out.
    LoginHandshake::ChooseShard(uint16_t(id), name);
    FrontEnd::currentShardId = id;
    if (gump && gump->IsAlive()) {
        // Must come before Destroy, since Close looks at goBack to decide what to open next.
        if (gump->shardList && gump->shardList->IsAlive()) gump->shardList->goBack = 0;
        gump->Destroy(1);
    }
}

void ShardChooseCallback(CGump*) {
    CShardChoiceGump* g = current();
    if (!g) return;
    g->SetVisible(false);
    CShardChoiceGump::ChooseShard(g, g->selectedShardId);
}

void ShardAutoChooseCallback(CGump*) {
    CShardChoiceGump* g = current();
    if (!g) return;
    g->SetVisible(false);
    g->AutoChoose();
    // Without a default shard to choose, the list comes back.
    if (g->IsAlive()) g->SetVisible(true);
}

void ShardListBackCallback(CGump*) {
    CShardChoiceGump* g = current();
    if (!g) return;
    // goBack is left untouched here, so Close does not take this for a choice made by ChooseShard.
    g->Destroy(1);
    FrontEnd::ReplaceMainMenu();
}
