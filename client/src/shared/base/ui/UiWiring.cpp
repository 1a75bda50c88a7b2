#include "ui/UiWiring.h"

#include "net/ObjectMessageHooks.h"
#include "render/RenderHooks.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CMissileGump.h"
#include "ui/CScrollChoiceGump.h"
#include "ui/CSequence.h"
#include "ui/EffectMessages.h"
#include "ui/MouseManager.h"
#include "world/AnimationList.h"
#include "world/WorldHooks.h"

void InstallUiWiring() {
    RenderHooks& r = renderHooks;
    r.drawGumps = CGumpManager::DrawFrameGumps;
    r.createTextDC = CGumpManager::CreateTextDC;
    r.drawCursor = MouseManager::DrawCursorToBackBuffer;
    r.restoreUnderCursor = MouseManager::RestoreUnderCursor;

    WorldHooks& w = worldHooks;
    // Effects end with a new map centre.
    w.deleteAllEffects = CMissileGump::DeleteAll;
    w.shiftEffects = CMissileGump::ShiftAll;
    w.placeOverheadTexts = CGumpManager::UpdateBarkPositions;
    w.cursorNearCenter = MouseManager::IsCursorNearCenter;

    // Actions are recorded into a sequence being recorded, and the end of an action a
    // sequence started lets that sequence go on.
    animationHooks.recordStart = CSequence::RecordAction;
    animationHooks.sequenceNext = [](void* sequence) { CSequence::OwnerEnded(static_cast<CSequence*>(sequence)); };

    // The 0x23 drag animation; the shard list's pinger (its notice, busy cursor and re-sort).
    PacketManager::InstallDragEffect();
    InstallServerPing();

    objectMessageHooks.closeAllButPartyChat = CGumpManager::CloseAllButPartyChat;
    objectMessageHooks.closeModalGump = [] { CloseGumpCallback(CGumpManager::modalGump); };
}
