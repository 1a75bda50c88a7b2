/*
 * Carries out one macro action at a time through Execute, which is handed to the macro code as a
 * hook by Install. Execute first deals with actions that work without a character in the world,
 * then passes the rest to worldAction once a player exists. From there an action changes a local
 * window or setting, answers the target cursor, or sends a request and leaves the result to the
 * server. Two things are remembered between actions: the weapon put away from each hand and the
 * mobile picked last, both dropped by ForgetArmedWeapons. The quit callback used by the quit
 * question stands at the end.
 */
#include "app/MacroActions.h"

#include <algorithm>
#include <cstdio>

#include "app/CApp.h"
#include "app/CharData.h"
#include "app/DesktopStore.h"
#include "app/config.h"
#include "app/multcli.h"
#include "core/AppState.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "frontend/CYesNoGump.h"
#include "ingame/CBarkGump.h"
#include "ingame/CSkillGump.h"
#include "ingame/CSpellbookGump.h"
#include "ingame/CTargetGump.h"
#include "ingame/OpenGump.h"
#include "ingame/PartyGump.h"
#include "ingame/PlayerWindows.h"
#include "ingame/Speech.h"
#include "ingame/TextManager.h"
#include "messenger/ChatGump.h"
#include "messenger/ChatMessages.h"
#include "messenger/MessengerWindows.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/ExtendedSenders.h"
#include "net/SendOnCurrent.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/Desktop.h"
#include "ui/SkillNames.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/Walking.h"

namespace MacroActions {

namespace {

constexpr int32_t BACKPACK_LAYER = 21;
// This top bit is set on the serial of a double click to ask for the paperdoll instead of a plain
// use: serial 0x00001234 goes out as 0x80001234.
constexpr uint32_t PAPERDOLL_REQUEST = 0x80000000u;

// The weapons the Arm/Disarm action put away, by hand (1 left, 2 right).
uint32_t g_armedWeapon[3] = {0, 0, 0};
// The mobile TargetNext chose last.
uint32_t g_nextTarget = 0;

// Both halves matter: the flag says the login is through, and the player pointer is what most
// helpers below follow without a test of their own.
bool inWorld() { return AppState::inWorld && CObjectManager::GetPlayer(); }

void systemBark(const char* text) { CBarkGump::Make(nullptr, text, 0, 3, nullptr, 0); }

CDynamicObj* backpack() {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    return player ? player->layers[BACKPACK_LAYER] : nullptr;
}

// The owner is tested first because with no player both sides would be null, and every gump
// without an owner would count as the player's.
bool ownedByPlayer(CGump* g) { return g->owner && g->owner == CObjectManager::GetPlayer(); }

// The first top-level gump, from the topmost down, that is the window a macro names.
CGump* findWindow(int32_t window) {
    // Fetched once for the whole scan. Without a backpack it is null, and the test below then
    // keeps an ownerless container from matching.
    CDynamicObj* pack = backpack();
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!g->IsAlive()) break;
        bool match = false;
        switch (window) {
        case CApp::MACRO_WIN_CONFIGURATION: match = g->IsOptionsGump(); break;
        case CApp::MACRO_WIN_PAPERDOLL: match = g->IsPaperdoll() && ownedByPlayer(g); break;
        case CApp::MACRO_WIN_STATUS: match = g->IsStatusGump() && ownedByPlayer(g); break;
        case CApp::MACRO_WIN_JOURNAL: match = g->IsTextGump(); break;
        case CApp::MACRO_WIN_SKILLS: match = g->IsSkillGump(); break;
        case CApp::MACRO_WIN_SPELLBOOK: match = g->IsSpellbookGump(); break;
        case CApp::MACRO_WIN_CHAT: match = g->IsChatGump(); break;
        case CApp::MACRO_WIN_BACKPACK: match = g->IsContainerGump() && pack && g->owner == pack; break;
        case CApp::MACRO_WIN_OVERVIEW: match = g->IsRadarGump(); break;
        case CApp::MACRO_WIN_MAIL: match = g->IsMessengerList(); break;
        case CApp::MACRO_WIN_PARTYMANIFEST: match = g->IsPartyGump(); break;
        default: break;
        }
        if (match) return g;
    }
    return nullptr;
}

// Some windows open here at once, while others are only asked for and appear when the server
// answers. The player is used unchecked, so this may be called only behind the inWorld test in
// Execute.
void openWindow(int32_t window) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    switch (window) {
    case CApp::MACRO_WIN_CONFIGURATION: CGumpManager::OpenGump(nullptr, 5000, nullptr, 0, 0); break;
    case CApp::MACRO_WIN_PAPERDOLL: SendDoubleClick(player->serial | PAPERDOLL_REQUEST); break;
    case CApp::MACRO_WIN_STATUS:
        CGumpManager::OpenGump(player, 8, nullptr, 0, 1);
        SendMobileQuery(4, player->serial);
        break;
    case CApp::MACRO_WIN_JOURNAL: CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0); break;
    case CApp::MACRO_WIN_SKILLS:
        SendMobileQuery(5, player->serial);
        SetSkillGumpFlag(true);
        break;
    case CApp::MACRO_WIN_SPELLBOOK: CApp::SendTextCommand(67, ""); break;
    case CApp::MACRO_WIN_CHAT:
        // A chat window that is already open is just raised; a request to open the chat is sent
        // only when there is none.
        if (CGump* chat = findWindow(CApp::MACRO_WIN_CHAT))
            CGump::BringToFront(chat, 0);
        else
            SendOpenChat(u"");
        break;
    case CApp::MACRO_WIN_BACKPACK:
        if (CDynamicObj* pack = backpack()) SendDoubleClick(pack->serial);
        break;
    case CApp::MACRO_WIN_OVERVIEW: CGumpManager::OpenGump(nullptr, 5010, nullptr, 0, 0); break;
    case CApp::MACRO_WIN_MAIL: OpenMessengerGump(); break;
    case CApp::MACRO_WIN_PARTYMANIFEST: OpenPartyGump(); break;
    case CApp::MACRO_WIN_PARTYCHAT: OpenPartyChatGump(); break;
    default:
        // The name lookup can give null for an unknown number, which must not reach %s, so a
        // question mark stands in.
        KVReport::warning("CApp::ExecuteMacroAction: the window '%s' cannot be opened here.\n",
                          CApp::MacroWindowName(window) ? CApp::MacroWindowName(window) : "?");
        break;
    }
}

void sendCommandNumber(int32_t type, int32_t number) {
    // Sixteen bytes hold any 32-bit number: the longest, -2147483648, takes 11 characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    CApp::SendTextCommand(type, text);
}

// The command text is the skill number followed by a fixed 0, so skill 21 is sent as "21 0".
void useSkill(int32_t skill) {
    char text[24];
    std::snprintf(text, sizeof text, "%d %d", skill, 0);
    CApp::SendTextCommand(36, text);
}

void walk(int32_t direction) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!player) return;
    // A step asked for by macro ends following. Both the flag and the serial are cleared before
    // the step is requested, and the player is told.
    if (player->followFlag) {
        player->followFlag = 0;
        player->followSerial = 0;
        CBarkGump::Make(player, "Stopped following.", 0, 3, nullptr, 0);
    }
    // The macro names its directions from NW (0) clockwise: already the direction plus one.
    SendWalkRequest(direction, AlwaysRun ? 1 : 0, 1);
}

// Whether an object is drawn on the game view: listed, and its picture's rectangle (a point
// while its picture is unknown) meets the view (which a larger window's back buffer reaches
// past on the right and below).
bool onGameView(CDrawItem* item) {
    if (item->inList != 1) return false;
    const ScreenRect& r = item->screenRect;
    // The picture's rectangle is kept in the same coordinates as ViewOffset, so subtracting the
    // offset gives view pixels: a left edge of 1000 with an offset of 900 lies at 100.
    const int32_t left = r.left - ViewOffset.x, top = r.top - ViewOffset.y;
    const int32_t right = r.right - ViewOffset.x, bottom = r.bottom - ViewOffset.y;
    const int32_t viewW = std::min(GraphicManager::getGameplayWindowPixelWidth(), BackBuffer.width);
    const int32_t viewH = std::min(GraphicManager::getGameplayWindowPixelHeight(), BackBuffer.height);
    // The near edges are inclusive and the far ones exclusive. In a view 640 wide, a picture whose
    // right edge is at 0 still counts, and one whose left edge is at 640 does not. Comparing this
    // way also lets a rectangle of no size pass as a point.
    return right >= 0 && bottom >= 0 && left < viewW && top < viewH;
}

// Sends one single click per visible mobile, then per visible corpse, and the names come back as
// answers to those clicks. The player, hidden mobiles and those with graphic 0 are passed over.
void allNames() {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    for (CMobile* m = CObjectManager::mobileList.head; m; m = m->mobileNext) {
        if (m == player || m->IsHidden() || m->graphic == 0 || !onGameView(m)) continue;
        SendSingleClickOn(m->serial);
    }
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext) {
        // The IsDynamic test has to stay ahead of the cast below, since the world list is one of
        // plain CObj.
        if (!o->IsCorpse() || !o->IsDynamic() || !onGameView(o)) continue;
        SendSingleClickOn(static_cast<CDynamicObj*>(o)->serial);
    }
}

// Answers the target cursor with a picked target and takes the cursor down.
void answerTarget(const PickedTarget& target) {
    // The callback gets a pointer to the caller's local target, good only during the call, so a
    // callback that needs it later must copy it. With no callback set the cursor still comes down.
    if (CApp::targetCallback) CApp::targetCallback(&target);
    CApp::ClearTargetCursor();
}

// Gives 0 when no target cursor is up, the one case in which Execute returns anything but 1. With
// a cursor up but no last target, it returns 1 and leaves the cursor waiting.
int32_t lastTarget() {
    if (!CApp::targeting) return 0;
    if (!LastTarget::set) return 1;
    PickedTarget t;
    t.kind = LastTarget::kind;
    t.isWorldObject = LastTarget::kind == PickedTarget::OBJECT;
    t.serial = LastTarget::serial;
    t.x = LastTarget::x;
    t.y = LastTarget::y;
    t.graphic = LastTarget::graphic;
    if (t.isWorldObject) {
        // The height is read from the object as it stands now, while the other values are those
        // noted when it was targeted. If the object is gone, z keeps its initial value.
        if (CDynamicObj* o = CObjectManager::FindObject(LastTarget::serial)) t.z = o->z;
    }
    answerTarget(t);
    return 1;
}

void targetSelf() {
    if (!CApp::targeting) return;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    PickedTarget t;
    t.kind = PickedTarget::OBJECT;
    t.isWorldObject = true;
    t.serial = player->serial;
    t.x = player->x;
    t.y = player->y;
    t.z = player->z;
    t.graphic = uint16_t(player->graphic);
    answerTarget(t);
}

// Steps through the mobile list in a ring, leaving out the player. With A, B, C in the list and B
// chosen last, C is picked; after C, or when the last choice has left the list, it is A again. A
// lone mobile is picked every time.
void targetNext() {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    CMobile* first = nullptr;
    CMobile* after = nullptr;
    bool seenLast = false;
    for (CMobile* m = CObjectManager::mobileList.head; m; m = m->mobileNext) {
        if (m == player) continue;
        if (!first) first = m;
        if (seenLast && !after) after = m;
        // Marked after the test above, so the mobile chosen last cannot be taken as its own
        // successor.
        if (m->serial == g_nextTarget) seenLast = true;
    }
    CMobile* pick = after ? after : first;
    if (!pick) {
        ShowSystemMessage(0, 3, "There are no mobiles on screen to select.");
        return;
    }
    g_nextTarget = pick->serial;
    OpenTargetGump(pick);
}

// A toggle for one hand, decided by what the player holds now. With an item in hand 1, it is sent
// to the backpack and its serial kept in g_armedWeapon[1]; the next use, finding layer 2 empty,
// picks that serial up and equips it there.
void armDisarm(int32_t hand) {
    if (CApp::macroRun.armWait > 0) {
        // Trying too early starts the wait over, so pressing the key again and again keeps pushing
        // the next allowed use back.
        CApp::macroRun.armWait = CApp::MACRO_ARM_WAIT_TICKS;
        ShowSystemMessage(0, 3, "You must wait to perform another action.");
        return;
    }
    // The wait starts before the checks below, so an attempt that fails on them costs the same
    // delay as one that succeeds.
    CApp::macroRun.armWait = CApp::MACRO_ARM_WAIT_TICKS;
    if (hand != 1 && hand != 2) {
        ShowSystemMessage(0, 3, "You must select the right or left arm in the macro options.");
        return;
    }
    CPlayerMobile* player = CObjectManager::GetPlayer();
    // Hands and layers are numbered the opposite way round: hand 1 is layer 2, and hand 2 is layer
    // 1.
    const int32_t layer = hand == 1 ? 2 : 1;
    if (CDynamicObj* held = player->layers[layer]) {
        CDynamicObj* pack = backpack();
        if (!pack) return;
        const uint32_t item = held->serial, into = pack->serial;
        // Moving an item takes two messages in this order: it must be picked up before it can be
        // dropped or, further down, equipped.
        SendOnCurrentSocket<Msg{0x07}>([&](MessageWriter& m) { BuildPickUpPacket(m, item, 1); });
        SendDropItem(item, -1, -1, 0, into);
        g_armedWeapon[hand] = item;
        return;
    }
    const uint32_t weapon = g_armedWeapon[hand];
    if (!weapon) {
        ShowSystemMessage(0, 3, "You must first disarm a weapon in order to arm one.");
        return;
    }
    const uint32_t me = player->serial;
    SendOnCurrentSocket<Msg{0x07}>([&](MessageWriter& m) { BuildPickUpPacket(m, weapon, 1); });
    SendEquipItem(weapon, layer, me);
}

void quitQuestion() {
    // While a modal gump is open the request is ignored, which also keeps a repeated macro from
    // stacking up quit questions. Nothing quits here; that is left to QuitGameCallback.
    if (CGumpManager::modalGump) return;
    auto* q = new CYesNoGump(GumpLife::Program, "Quit         Kelvarn Online?", QuitGameCallback, CloseGumpCallback, 0);
    CGump::Link(q, nullptr);
}

// Actions that need the player in the world.
int32_t worldAction(const CApp::MacroAction& a) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    switch (a.code) {
    case CApp::MACRO_SAY: SendSpeechAuto(a.text.c_str(), CApp::speechHue, 0); return 1;
    case CApp::MACRO_EMOTE: SendSpeechAuto(a.text.c_str(), CApp::emoteHue, 2); return 1;
    case CApp::MACRO_WHISPER: SendSpeechAuto(a.text.c_str(), CApp::speechHue, 8); return 1;
    case CApp::MACRO_YELL: SendSpeechAuto(a.text.c_str(), CApp::speechHue, 9); return 1;
    case CApp::MACRO_WALK: walk(a.argument); return 1;
    case CApp::MACRO_WARPEACE: CApp::RequestWarMode(-1); return 1;
    case CApp::MACRO_OPEN: openWindow(a.argument); return 1;
    case CApp::MACRO_CLOSE:
        if (CGump* g = findWindow(a.argument)) g->Destroy(1);
        return 1;
    // A window already in the asked form stays as it is: minimising it again would make its
    // small form's place the one it opens at, restoring an open one would move it.
    case CApp::MACRO_MINIMIZE:
        if (CGump* g = findWindow(a.argument); g && !g->minimized) CGump::Minimize(g);
        return 1;
    case CApp::MACRO_MAXIMIZE:
        if (CGump* g = findWindow(a.argument); g && g->minimized) CGump::Restore(g);
        return 1;
    case CApp::MACRO_OPENDOOR: CApp::SendTextCommand(88, ""); return 1;
    case CApp::MACRO_USESKILL: useSkill(a.argument); return 1;
    case CApp::MACRO_LASTSKILL:
        // A negative value means there is no last skill, and the action then passes without
        // sending anything.
        if (LastUsedSkill >= 0) useSkill(LastUsedSkill);
        return 1;
    // Spells are counted from 0 in the macro but from 1 in the command, so spell index 0 is sent
    // as "1". The last-spell action below makes the same shift.
    case CApp::MACRO_CASTSPELL: sendCommandNumber(86, a.argument + 1); return 1;
    case CApp::MACRO_LASTSPELL:
        if (LastSpellIndex >= 0 && LastSpellIndex < SPELL_COUNT) sendCommandNumber(86, LastSpellIndex + 1);
        return 1;
    case CApp::MACRO_LASTOBJECT:
        // Only the serial is remembered, so the object is looked up afresh; if it no longer
        // exists, nothing happens.
        if (CDynamicObj* o = CObjectManager::FindObject(CObjectManager::lastUsedSerial)) CObjectManager::UseObject(o);
        return 1;
    case CApp::MACRO_BOW: CApp::SendTextCommand(199, "bow"); return 1;
    case CApp::MACRO_SALUTE: CApp::SendTextCommand(199, "salute"); return 1;
    case CApp::MACRO_QUITGAME: quitQuestion(); return 1;
    case CApp::MACRO_ALLNAMES: allNames(); return 1;
    case CApp::MACRO_LASTTARGET: return lastTarget();
    case CApp::MACRO_TARGETSELF: targetSelf(); return 1;
    case CApp::MACRO_ARMDISARM: armDisarm(a.argument); return 1;
    default: (void)player; return 1;
    }
}

} // namespace

int32_t Execute(CApp::Macro* macro, int32_t index) {
    // The index must lie within both the macro's own count and the fixed limit. An index outside
    // them returns 1, the same as an action that was carried out.
    if (!macro || index < 0 || index >= macro->actionCount || index >= CApp::MACRO_MAX_ACTIONS) return 1;
    const CApp::MacroAction& a = macro->actions[index];
    switch (a.code) {
    case CApp::MACRO_PASTE: PasteClipboardText(); return 1;
    case CApp::MACRO_TARGETNEXT:
        // Tested here because the actions in this switch run ahead of the general inWorld check
        // below, and targetNext needs the mobile list and the player.
        if (inWorld()) targetNext();
        return 1;
    case CApp::MACRO_ATTACKLAST:
        if (!LastTarget::set) {
            ShowSystemMessage(0, 3, "You have no last target set.");
            return 1;
        }
        SendOnCurrentSocket<Msg{0x05}>([](MessageWriter& m) { BuildAttackRequestPacket(m, LastTarget::serial); });
        return 1;
    case CApp::MACRO_CIRCLETRANS:
        UseCircleTrans = UseCircleTrans ? 0 : 1;
        // The setting changes how the world is drawn, so a full redraw is asked for to show it at
        // once.
        RedrawAll();
        return 1;
    case CApp::MACRO_CLOSEGUMPS: CGumpManager::CloseAllGumps(); return 1;
    case CApp::MACRO_ALWAYSRUN:
        AlwaysRun = AlwaysRun ? 0 : 1;
        systemBark(AlwaysRun ? "Always Run is now on." : "Always Run is now off.");
        return 1;
    case CApp::MACRO_SAVEDESKTOP:
        // A desktop that could not be written is not said to be saved.
        systemBark(CGumpManager::SaveDesktop() ? "Done saving desktop." : "The desktop could not be saved.");
        return 1;
    case CApp::MACRO_KILLGUMPOPEN:
        ClearGumpRequestQueue();
        systemBark("Cancelled opening containers.");
        return 1;
    case CApp::MACRO_WRESDISARM: SendWrestleDisarm(); return 1;
    case CApp::MACRO_WRESSTUN: SendWrestleStun(); return 1;
    default: break;
    }
    // Outside the world the remaining actions are skipped and reported as done. The helpers behind
    // worldAction rely on this line when they use the player without a test.
    if (!inWorld()) return 1;
    return worldAction(a);
}

// Afterwards armDisarm has nothing to arm until a weapon is put away again, and targetNext starts
// from the head of the list. Slot 0 is left alone because hands are numbered 1 and 2.
void ForgetArmedWeapons() {
    g_armedWeapon[1] = g_armedWeapon[2] = 0;
    g_nextTarget = 0;
}

void Install() {
    // The paperdoll's chat button opens the chat as the macro's window action does, and keeps
    // the window on the screen.
    playerWindowHooks.openChat = OpenChatWindow;
    macroHooks.executeAction = Execute;
    macroHooks.targetCursorShown = [] { return CApp::targeting; };
    // Macros are read and written through the character file functions, so both directions must
    // keep using the same file name.
    macroHooks.readMacroFile = [](std::string& bytes) { return ConfigFile::loadCharacterFile("macros.txt", bytes); };
    macroHooks.writeMacroFile = [](const std::string& bytes) {
        return ConfigFile::writeCharacterFile("macros.txt", bytes);
    };
    // An index outside the spell table gives null, so callers must be ready for a spell without a
    // name.
    macroHooks.spellName = [](int32_t index) -> const char* {
        return index >= 0 && index < SPELL_COUNT ? SpellTable[index].name : nullptr;
    };
}

} // namespace MacroActions

void QuitGameCallback(CGump*) {
    // The desktop is saved first, while the player and the windows still exist; ResetWorld takes
    // the world's windows down, and a later save would miss them.
    DesktopStore::SaveAtExit();
    CApp::ResetWorld();
    CGumpManager::CloseTransientGumps();
    // The flag is set just before the quit message is posted, and the two belong together: with
    // the flag set and no quit following, the client would stay up half stopped.
    AppState::quitting = true;
    plat::postQuitMessage(0);
}
