/*
 * Turns mouse events over the play area into server messages, target picks, pick-ups and walking,
 * and frames that area with four strips that can be dragged. A left press only starts a small
 * state machine; the drag handler, the hover tick or the release then decides between a drag, a
 * single click and a double click. The right button steps toward the pointer from the hover tick,
 * and a second press leads to a path search whose nodes StepAlongPath walks through the shared
 * pathfinding state. The two highlights are raw pointers, so an object about to go has to be
 * passed to ForgetObject.
 */
#include "ingame/CMapGump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/KVReport.h"
#include "core/MemoryManager.h"
#include "core/Settings.h"
#include "ingame/PartyList.h"
#include "net/ClientMessages.h"
#include "net/NetHooks.h"
#include "net/SendOnCurrent.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "render/hue.h"
#include "ui/CGumpManager.h"
#include "ui/DrawKey.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "ui/WindowSteps.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/StepTest.h"
#include "world/DrawPass.h"
#include "world/GumpRef.h"
#include "world/MobileDraw.h"
#include "world/MultiPreview.h"
#include "world/PathManager.h"
#include "world/Walking.h"
#include "world/WorldHooks.h"
#include "world/objects.h"

CMapGump* mapGump = nullptr;
KV_HOOK_TABLE(MapGumpHooks, mapGumpHooks)

namespace {

constexpr int32_t DRAG_SLOP = 4;
// A serial with this bit set takes the item branch of HandleDoubleClick.
constexpr uint32_t ITEM_BIT = 0x40000000u;
constexpr int32_t INNOCENT_HUE = 0x59;
constexpr int32_t PATH_STEP_LIMIT = 500;
constexpr int32_t MAX_PENDING_PATH_STEPS = 3;

// The open yes/no question and the serial it is about. Of the world: CApp::ResetWorld
// closes the question (CMapGump::CloseQuestion), as its answer would name a mobile of the
// world left to the next server.
GumpRef g_question;
uint32_t g_questionSerial = 0;

bool keyDown(uint32_t vk) { return plat::isKeyDown(vk); }

int32_t viewWidth() { return GraphicManager::getGameplayWindowPixelWidth(); }
int32_t viewHeight() { return GraphicManager::getGameplayWindowPixelHeight(); }

bool validObject(const CDrawItem* p) {
    // The order matters: liveTag is read only after the pointer has passed the null and
    // freed-pointer tests.
    return p && !MemoryManager::isFreedPointer(p) && p->liveTag == CDrawItem::LIVE_TAG;
}

// The world object drawn at a view point, or null.
CObj* objectAt(int32_t x, int32_t y) {
    CObj* o = uiHooks.objectAt(x, y);
    return validObject(o) ? o : nullptr;
}

// The front-most draw item at a view point, land tiles only when asked for.
CDrawItem* pickAt(int32_t x, int32_t y, bool skipLand) {
    CDrawItem* p = mapGumpHooks.pick(x, y, skipLand);
    return validObject(p) ? p : nullptr;
}

bool isDynamic(CObj* o) { return o && o->IsDynamic(); }
// The cast is unchecked, so callers must first know that the object is dynamic; the callers here
// test IsDynamic or IsMobile.
uint32_t serialOf(CObj* o) { return static_cast<CDynamicObj*>(o)->serial; }

void invalidate(CDrawItem* item) {
    if (validObject(item)) item->Invalidate();
}

void sayOverPlayer(const char* text) {
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) player->AddOverheadText(text, 0, 3, nullptr, 0);
}

void sendSingleClick(uint32_t serial) {
    SendOnCurrentSocket<Msg{0x09}>([&](MessageWriter& m) { BuildSingleClickPacket(m, serial); });
}
void sendDoubleClick(uint32_t serial) {
    SendOnCurrentSocket<Msg{0x06}>([&](MessageWriter& m) { BuildDoubleClickPacket(m, serial); });
}
void sendAttack(uint32_t serial) {
    SendOnCurrentSocket<Msg{0x05}>([&](MessageWriter& m) { BuildAttackRequestPacket(m, serial); });
}

// The node pointers are cleared along with the lists, so that StepAlongPath cannot follow nodes of
// a path that was given up.
void dropPath() {
    if (pathfinding.active) PathManager::FreeLists();
    pathfinding.active = false;
    pathfinding.start = pathfinding.current = nullptr;
}

// The yes/no answers. Each ends by closing the question it is given.
void ConfirmAttackCallback(CGump* question) {
    sendAttack(g_questionSerial);
    CloseGumpCallback(question);
}
void ConfirmTargetCallback(CGump* question) {
    // Looked up by serial because the mobile may have gone while the question was open; in that
    // case no pick is handed on.
    if (CDynamicObj* o = CObjectManager::FindObject(g_questionSerial)) mapGumpHooks.targetPicked(o);
    CloseGumpCallback(question);
}
void CancelTargetCallback(CGump* question) {
    SendTargetCancel();
    CloseGumpCallback(question);
}

bool pointMovedFrom(int32_t x, int32_t y, int32_t fromX, int32_t fromY) {
    // One axis is enough, and the distance must exceed the limit: from (100, 100), the point (104,
    // 104) has not moved but (105, 100) has. The 64-bit difference cannot overflow.
    return std::abs(int64_t(x) - fromX) > DRAG_SLOP || std::abs(int64_t(y) - fromY) > DRAG_SLOP;
}

} // namespace

// --- the gump -----------------------------------------------------------------------------

CMapGump::CMapGump() {
    KVReport::message("CMapGump::CMapGump(): begin.\n");
    label = "map gump";
    SetFrameCount(1);
    Link(this, nullptr);
    mapGump = this;
    if (AllowWindowResize) GameAreaEdgeGump::CreateAll();
}

// Repeats the cleanup of Close, so a gump deleted without being closed leaves neither mapGump nor
// the world's item highlight pointing at stale memory.
CMapGump::~CMapGump() {
    KVReport::message("CMapGump::~CMapGump()\n");
    highlightedMobile = nullptr;
    KeepItem(nullptr);
    if (mapGump == this) mapGump = nullptr;
}

void CMapGump::Close() {
    highlightedMobile = nullptr;
    KeepItem(nullptr);
    if (mapGump == this) mapGump = nullptr;
    CGump::Close();
}

// The far edges are outside: a view 800 wide is hit from 0 to 799.
int32_t CMapGump::HitTest(int32_t hx, int32_t hy) { return hx >= 0 && hy >= 0 && hx < viewWidth() && hy < viewHeight(); }

void CMapGump::WalkTowardCursor() { StepAlongPath(); }

void CMapGump::DropPath() { dropPath(); }

// --- left button ------------------------------------------------------------------------

void CMapGump::OnLButtonDown(int32_t px, int32_t py) {
    CGumpManager::ReleaseFocusGump();
    // While a component list exists, a press either ends the placing and goes on as a normal
    // press, or, when nothing is being placed, is swallowed before leftHeld is set.
    if (MultiPreview::HasComponentList()) {
        if (MultiPreview::IsPlacing() != 1) return;
        MultiPreview::Clear();
        MultiPreview::SetPlacing(0);
    }
    leftHeld = 1;
    // leftClickState is 0 when idle, 1 after a first press and 2 after a second press that comes
    // before OnHoverTick ends the wait. The second press leaves pressedSerial alone, so the double
    // click acts on what the first press hit, even if that has moved since.
    if (leftClickState == 1) {
        leftClickState = 2;
        dragX = px;
        dragY = py;
        return;
    }
    leftClickState = 1;
    leftDownTick = plat::getTickCount();
    dragX = px;
    dragY = py;
    CObj* o = objectAt(px, py);
    // A static object leaves 0 here, which makes a double click fall back to whatever lies under
    // the release point.
    pressedSerial = isDynamic(o) ? serialOf(o) : 0;
}

void CMapGump::OnMouseDrag(int32_t px, int32_t py) {
    // Moving too far only rules out the double click and its path search; walking depends on
    // rightHeld and goes on.
    if (rightHeld && rightClickState > 0 && pointMovedFrom(px, py, rightDownX, rightDownY)) rightClickState = 0;
    if (leftHeld && leftClickState > 0 && pointMovedFrom(px, py, dragX, dragY)) {
        // Set before StartDrag, which may clear it again. The drag starts from the press point,
        // not the present one, so a fast pointer still takes the object it pressed.
        leftDragActive = 1;
        leftClickState = 0;
        StartDrag(dragX, dragY);
    }
    lastMouseX = px;
    lastMouseY = py;
}

void CMapGump::OnHoverTick() {
    // Walking toward the pointer while the right button is held: one step each time the
    // previous one is done (the walking refuses a step while one waits).
    if (rightHeld || rightStepPending) {
        // The pending flag gives a quick press and release its one step even when both come
        // between two ticks.
        rightStepPending = 0;
        // The pointer's sector (0 screen-up, clockwise) is already the step's direction plus one:
        // screen-up is direction 7, screen-right direction 1.
        RequestStep(MouseManager::GetCursorDirection(true), -1);
    }
    const uint32_t now = plat::getTickCount();
    const uint32_t doubleClick = plat::doubleClickTime();
    // Unsigned tick differences stay right across a wrap. Only state 1 times out; state 2 waits
    // for its release.
    if (rightClickState == 1 && now - rightDownTick > doubleClick) rightClickState = 0;
    // No second press came in time. With a double-click time of 500 and a press at tick 1000, this
    // is first true at 1501. A button still down then means a drag, a released one means a single
    // click at the press point.
    if (leftClickState == 1 && now - leftDownTick > doubleClick) {
        leftClickState = 0;
        pressedSerial = 0;
        if (leftHeld) {
            leftDragActive = 1;
            StartDrag(dragX, dragY);
        } else {
            HandleSingleClick(dragX, dragY);
        }
    }
}

void CMapGump::OnLButtonUp(int32_t px, int32_t py) {
    leftHeld = 0;
    // The release that ends a drag is not a click.
    if (leftDragActive) {
        leftDragActive = 0;
        leftClickState = 0;
    } else if (leftClickState == 2) {
        leftClickState = 0;
        CObj* target = nullptr;
        if (pressedSerial) target = CObjectManager::FindObject(pressedSerial);
        // Used when the first press hit nothing dynamic or its object no longer exists.
        if (!target) target = objectAt(px, py);
        pressedSerial = 0;
        HandleDoubleClick(target);
    } else if ((!dragBegun && leftClickState == 0) || MouseManager::GetCursor() == MouseManager::CURSOR_TARGET) {
        // A first release normally stays in state 1 for OnHoverTick to settle, but with the target
        // cursor showing the pick is made at once. dragBegun keeps the release after a pick-up
        // from counting as a click, because StartDrag has already cleared leftDragActive by then.
        leftClickState = 0;
        HandleSingleClick(px, py);
    }
    dragBegun = 0;
    MouseManager::ReleaseCaptureOf(this);
}

void CMapGump::HandleSingleClick(int32_t px, int32_t py) {
    if (mapGumpHooks.targetReady()) {
        // Land tiles can be picked only for kind 1; for other kinds they are skipped, so the pick
        // finds what stands on them.
        CDrawItem* pick = pickAt(px, py, mapGumpHooks.targetKind() != 1);
        if (pick && pick->IsMobile() && AskBeforeTargeting(static_cast<CMobile*>(pick))) {
            // The question now stands in for the pick, so targetPicked is not called here;
            // ConfirmTargetCallback does that if the player agrees.
            if (highlightedMobile) SetHighlights(nullptr, highlightedItem);
            invalidate(pick);
            return;
        }
        // A null pick is passed on as well, so whatever waits for the target learns that nothing
        // was hit.
        mapGumpHooks.targetPicked(pick);
        invalidate(pick);
        return;
    }
    CObj* o = objectAt(px, py);
    if (!o) return;
    const bool alt = keyDown(plat::VK_MENU), ctrl = keyDown(plat::VK_CONTROL);
    if (alt && !ctrl && o->IsMobile()) {
        CPlayerMobile* player = CObjectManager::GetPlayer();
        if (!player) return;
        if (o == player) {
            // The message depends on the old flag, so it is chosen before the flag is cleared.
            // Clicking oneself also drops an active path.
            sayOverPlayer(player->followFlag ? "Stopped following." : "Not following.");
            player->followFlag = 0;
            dropPath();
        } else {
            auto* mobile = static_cast<CMobile*>(o);
            sayOverPlayer("Now following.");
            player->followFlag = 1;
            player->followSerial = mobile->serial;
            // Keeps where the player stands relative to the mobile: a player at x 105 and a mobile
            // at x 100 give an offset of 5.
            player->followOffsetX = player->x - mobile->x;
            player->followOffsetY = player->y - mobile->y;
        }
        return;
    }
    if (keyDown(plat::VK_SHIFT)) {
        if (!o->IsMobile()) return;
        char text[32];
        // The word, a space and at most ten digits with the terminator take 19 bytes, well within
        // the buffer.
        std::snprintf(text, sizeof text, "vislist %u", serialOf(o));
        SendOnCurrentSocket<Msg{0x12}, MAX_TEXT_COMMAND_MESSAGE>([&](MessageWriter& m) { BuildTextCommandPacket(m, 107, text); });
        return;
    }
    // Only dynamic objects carry a serial to send, so the name of any other object is shown by the
    // client itself.
    if (!o->IsDynamic()) {
        CObjectManager::ShowObjectName(o);
        return;
    }
    sendSingleClick(serialOf(o));
}

void CMapGump::HandleDoubleClick(CObj* object) {
    // A double click does nothing while a target is awaited, so it cannot use an object in the
    // middle of a pick.
    if (!validObject(object) || !object->IsDynamic() || mapGumpHooks.targetReady()) return;
    auto* d = static_cast<CDynamicObj*>(object);
    // The player's own figure always gets the plain double-click message; other mobiles get it
    // only outside war mode and otherwise reach the attack branch at the end.
    if (object->IsPlayer() || (object->IsMobile() && !uiHooks.playerInWarMode())) {
        sendDoubleClick(d->serial);
        return;
    }
    if (d->serial & ITEM_BIT) {
        if (!object->IsCorpse()) {
            CObjectManager::UseObject(object);
            return;
        }
        // Every corpse lying where this one lies is opened: the player cannot pick one of a
        // heap.
        std::vector<uint32_t> corpses;
        // Goes back to the head of the draw list first, since corpses on the same tile may come
        // before this one as well as after it.
        CDrawItem* first = d;
        while (first->prevDraw && validObject(first->prevDraw)) first = first->prevDraw;
        for (CDrawItem* i = first; i; i = i->nextDraw) {
            if (!validObject(i)) break;
            if (i->IsObj() && static_cast<CObj*>(i)->IsCorpse() && i->x == d->x && i->y == d->y && i->z == d->z)
                corpses.push_back(static_cast<CDynamicObj*>(i)->serial);
        }
        // Using one may change the list: each corpse is looked up again by its serial.
        for (uint32_t serial : corpses)
            if (CDynamicObj* c = CObjectManager::FindObject(serial)) CObjectManager::UseObject(c);
        return;
    }
    if (object->IsMobile()) {
        // The question is asked only with NotorietyQuery on and a target of the innocent hue;
        // otherwise the attack goes out at once.
        if (NotorietyQuery && GetNotorietyHue(static_cast<CMobile*>(object)->GetNotoriety()) == INNOCENT_HUE)
            AskAttackInnocent(d->serial);
        else
            sendAttack(d->serial);
    }
}

void CMapGump::AskAttackInnocent(uint32_t serial) {
    // The answer callbacks receive only the gump, so the serial is stored here before the question
    // opens. The attack and target questions share this one variable.
    g_questionSerial = serial;
    g_question.set(mapGumpHooks.askYesNo(CMobile::criminalWarning ? "This may flag you criminal!"
                                                                  : "This will lower notoriety !",
                                         ConfirmAttackCallback, CloseGumpCallback, serial));
}

void CMapGump::AskCriminalAction(uint32_t serial) {
    g_questionSerial = serial;
    g_question.set(
        mapGumpHooks.askYesNo("This may flag you criminal!", ConfirmTargetCallback, CancelTargetCallback, serial));
}

void CMapGump::CloseQuestion() {
    // Closed as a window is, not answered: neither the attack, the target pick nor the
    // target's cancel goes out.
    if (CGump* question = g_question.get(); question && question->IsAlive()) question->Destroy(1);
    g_question.set(nullptr);
    g_questionSerial = 0;
}

bool CMapGump::AskBeforeTargeting(CMobile* mobile) {
    if (!NotorietyQuery || !mobile) return false;
    const int32_t check = TargetCursorFlag;
    // With flag 1 the question is for mobiles that IsNotInnocent denies, with flag 2 for those
    // that IsProtected denies. Any other flag value lets the pick go on.
    if (!((check == 1 && !mobile->IsNotInnocent()) || (check == 2 && !mobile->IsProtected()))) return false;
    // The cursor is taken down before the player answers; the answer then either hands the mobile
    // on or sends the target cancel.
    TargetCursorFlag = 0;
    netHooks.clearTargetCursor();
    AskCriminalAction(mobile->serial);
    return true;
}

void CMapGump::StartDrag(int32_t px, int32_t py) {
    // Set ahead of the early returns, so that OnLButtonUp knows a drag was tried even when
    // leftDragActive is cleared below.
    dragBegun = 1;
    CObj* o = objectAt(px, py);
    if (!o) return;
    // IsMobile comes first because serialOf needs a dynamic object. A ghost may still pull the bar
    // of a party member, but can drag nothing else.
    const bool member = o->IsMobile() && PartyList::IsMember(serialOf(o));
    if (CObjectManager::PlayerIsGhost() && !member) {
        leftDragActive = 0;
        leftClickState = 0;
        return;
    }
    if (o->IsMobile()) {
        auto* mobile = static_cast<CMobile*>(o);
        // The bar list knows every open bar: the hook finds the mobile's (else makes a small
        // one) and holds it with the left button down.
        CGump* bar = mapGumpHooks.statusBarFor(mobile);
        // The label is compared too, so that a gump of another kind is not given the mouse.
        if (!bar || !ValidGump(bar, __LINE__) || std::string_view(bar->label) != "status gump") return;
        // The bar takes the mouse: its own drag handling moves it centred under the pointer.
        bar->dragX = bar->minimizedWidth / 2;
        // The grab point is the middle of the small form: a bar 150 x 40 is held at (75, 20).
        bar->dragY = bar->minimizedHeight / 2;
        MouseManager::SetCapture(bar);
        SendOnCurrentSocket<Msg{0x34}>([&](MessageWriter& m) { BuildMobileQueryPacket(m, 4, mobile->serial); });
        return;
    }
    // Nothing is picked up while another object is held, and fixed or static objects stay where
    // they are.
    if (CObjectManager::holding || !isDynamic(o) || !o->IsMovable()) return;
    CObjectManager::GetObject(o, 0);
    leftDragActive = 0;
    leftClickState = 0;
}

// --- right button, walking and paths ----------------------------------------------------

void CMapGump::OnRButtonDown(int32_t px, int32_t py) {
    rightHeld = 1;
    if (rightClickState == 0) {
        rightClickState = 1;
        rightDownTick = plat::getTickCount();
    } else {
        // A second press within the double-click time; the path search itself waits for the
        // release.
        rightClickState = 2;
    }
    rightDownX = px;
    rightDownY = py;
    // Tells the next hover tick to take a step even if the button is up again by then.
    rightStepPending = 1;
}

void CMapGump::OnRButtonUp(int32_t px, int32_t py) {
    rightHeld = 0;
    if (rightClickState == 2) {
        rightClickState = 0;
        PathfindToPoint(px, py);
    }
    CGump* capture = MouseManager::GetCapture();
    // Whatever holds the mouse is released, except a drag gump, which has to keep it while the
    // right button is used to walk.
    if (!(capture && ValidGump(capture, __LINE__) && capture->IsDragGump())) MouseManager::ReleaseCaptureOf(capture);
}

void CMapGump::PathfindToPoint(int32_t px, int32_t py) {
    const WalkState& walk = GetWalkState();
    // A new search is refused while a path is active, walking is blocked or queued steps remain,
    // that is while position is below length.
    if (!AllowPathfind || pathfinding.active || walk.blocked || walk.position < walk.length) return;
    CDrawItem* pick = pickAt(px, py, false);
    if (!pick) return;
    // The start is where the queued moves will put the player.
    int32_t sx = 0, sy = 0, sz = 0;
    WalkTargetPosition(sx, sy, sz);
    PathNode* goal = PathManager::FindPath(sx, sy, sz, pick->x, pick->y, pick->z, PATH_STEP_LIMIT, 0);
    // Runs only when the first search finds nothing, and differs from it in the last argument
    // alone.
    if (!goal) goal = PathManager::FindPath(sx, sy, sz, pick->x, pick->y, pick->z, PATH_STEP_LIMIT, 1);
    if (!goal) {
        sayOverPlayer("Can't get there");
        pathfinding.active = false;
        return;
    }
    // StepAlongPath follows the next links from the node returned here.
    PathNode* start = PathManager::LinkPathNodes(goal);
    pathfinding.start = pathfinding.current = start;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    // Only the low three bits are the direction, so 0x83 gives 3. StepAlongPath compares this with
    // each step to tell a turn from a move.
    pathfinding.facing = player ? (player->direction & 7) : 0;
    start->f = 0;
    pathfinding.targetX = goal->x;
    pathfinding.targetY = goal->y;
    pathfinding.targetZ = goal->z;
    pathfinding.active = true;
    sayOverPlayer("Pathfinding!");
}

void CMapGump::StepAlongPath() {
    if (!pathfinding.active) return;
    const WalkState& walk = GetWalkState();
    // Limits how many steps run ahead: with length 7 and position 4, three are pending and this
    // tick sends none.
    if (walk.length - walk.position >= MAX_PENDING_PATH_STEPS) return;
    PathNode* p = pathfinding.current;
    // The last node has no successor, so arriving there ends the path and frees its lists.
    if (!p || !p->next) {
        dropPath();
        return;
    }
    PathNode* q = p->next;
    const int32_t d = StepTest::DirectionOf(q->x - p->x, q->y - p->y);
    // A successor that is no neighbour: nothing this tick, the path stays.
    if (d < 0) return;
    // A change of direction takes a request of its own. Facing 0 with a next step of 2, the first
    // call only records the new facing and keeps the node; the second call finds the facing equal
    // and moves on to q. Advancing on the turn would put the path one node ahead of the player.
    if (d == pathfinding.facing) pathfinding.current = q;
    pathfinding.facing = d;
    SendWalkRequest(d + 1, -1, 1);
}

// --- mouse over and leave, help ---------------------------------------------------------

void CMapGump::ValidateHighlights(const char* where) {
    if (highlightedMobile && (!validObject(highlightedMobile))) {
        KVReport::error("%s: either pointer 'onMobile' is not valid, or the data it points to is not valid. setting 'onMobile = 0'.\n",
                        where);
        highlightedMobile = nullptr;
    }
    // A live tag alone is not enough: an object whose list neighbours look freed is dropped as
    // well.
    if (highlightedMobile &&
        (MemoryManager::isFreedPointer(highlightedMobile->nextDraw) || MemoryManager::isFreedPointer(highlightedMobile->prevDraw))) {
        KVReport::error("%s: onMobile->nextDraw == reinterpret_cast<CDrawItem*>(0xdddddddd). object 'tmp' is corrupted. code would have crashed! setting onMobile to 0\n",
                        where);
        highlightedMobile = nullptr;
    }
    if (highlightedItem && !validObject(highlightedItem)) {
        KVReport::error("%s: either pointer 'onObj' is not valid, or the data it points to is not valid. object 'onObj' is corrupted. code would have crashed. setting 'onObj = 0'\n",
                        where);
        // Goes through KeepItem so that the pointer read by the world drawing is cleared too.
        KeepItem(nullptr);
    }
}

void CMapGump::SetHighlights(CMobile* mobile, CDynamicObj* item) {
    // Both the old and the new object are invalidated, so one loses the highlight and the other
    // gains it. An unchanged highlight causes no redraw.
    if (mobile != highlightedMobile) {
        invalidate(highlightedMobile);
        highlightedMobile = mobile;
        invalidate(mobile);
    }
    if (item != highlightedItem) {
        invalidate(highlightedItem);
        KeepItem(item);
        invalidate(item);
    }
}

void CMapGump::OnMouseOver(int32_t px, int32_t py) {
    const bool targeting = uiHooks.targetingInProgress();
    MouseManager::SetCursor(targeting ? MouseManager::CURSOR_TARGET : 0);
    lastMouseX = px;
    lastMouseY = py;
    ValidateHighlights("CMapGump::HandleMouseMove");
    CObj* o = MouseManager::ObjectUnderPointer(px, py);
    if (!validObject(o)) o = nullptr;
    CMobile* mobile = nullptr;
    // Mobiles are highlighted only in war mode or while targeting, and the player's own is left
    // out. The item test below excludes mobiles, so at most one of the two highlights is set.
    if ((uiHooks.playerInWarMode() || targeting) && o && o->IsMobile() && !o->IsPlayer()) mobile = static_cast<CMobile*>(o);
    CDynamicObj* item = isDynamic(o) && !o->IsMobile() && o->IsMovable() ? static_cast<CDynamicObj*>(o) : nullptr;
    SetHighlights(mobile, item);
}

void CMapGump::OnMouseLeave() {
    ValidateHighlights("CMapGump::HandleMouseMoveAway");
    SetHighlights(nullptr, nullptr);
}

// Only compares pointers and does not invalidate, since the object is on its way out. The null
// test keeps an empty highlight from matching.
void CMapGump::ForgetObject(CObj* object) {
    if (!object) return;
    if (static_cast<CObj*>(highlightedMobile) == object) highlightedMobile = nullptr;
    if (static_cast<CObj*>(highlightedItem) == object) KeepItem(nullptr);
}

void CMapGump::ClearHighlightedMobile() {
    ValidateHighlights("CMapGump::ClearHighlightedMobile");
    // Passing the current item back leaves that highlight as it is.
    SetHighlights(nullptr, highlightedItem);
}

void CMapGump::ClearHighlightedItem() {
    ValidateHighlights("CMapGump::ClearHighlightedItem");
    SetHighlights(highlightedMobile, nullptr);
}

void CMapGump::KeepItem(CDynamicObj* item) {
    highlightedItem = item;
    // The world draws the item the game view highlights in its own hue.
    g_pickUpHighlight = item;
}

// --- the edge strips --------------------------------------------------------------------

GameAreaEdgeGump* GameAreaEdgeGump::edges[4] = {};

namespace {

void playArea(int32_t* left, int32_t* top) { uiHooks.playAreaOffset(left, top); }

void windowSize(int32_t* w, int32_t* h) {
    *w = *h = 0;
    mapGumpHooks.windowSize(w, h);
    // Without a usable window size the play area's own size stands in, which leaves OnMouseDrag no
    // room to move an area already at the top-left.
    if (*w <= 0 || *h <= 0) {
        *w = viewWidth();
        *h = viewHeight();
    }
}

// Tiles an art along one axis of the bitmap from 0, the last piece clipped. An art without a
// record (or of no size) leaves the strip empty.
void tileArt(FrameBitmap& bitmap, int32_t art, bool horizontal) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    const int32_t step = horizontal ? w : h;
    // A step of zero would keep the loop below from ending.
    if (w <= 0 || h <= 0 || step <= 0) {
        KVReport::warning("GameAreaEdgeGump: gump art %d has no picture; the strip stays empty.\n", int(art));
        return;
    }
    const ScreenRect clip{0, 0, bitmap.width, bitmap.height};
    Surface target = bitmap.surface();
    const int32_t length = horizontal ? bitmap.width : bitmap.height;
    // With art 64 wide and a strip of 150, pieces start at 0, 64 and 128, and the clip cuts the
    // last to 22 pixels.
    for (int32_t at = 0; at < length; at += step)
        DrawGumpArtClipped(CopySpan, art, clip, horizontal ? at : 0, horizontal ? 0 : at, target);
}

} // namespace

GameAreaEdgeGump::GameAreaEdgeGump(int32_t side) : which(side) {
    label = "GameAreaEdgeGump";
    SetFrameCount(1);
    Compose();
}

GameAreaEdgeGump::~GameAreaEdgeGump() {
    // Emptying the slot avoids a dangling pointer and lets CreateAll make this side again.
    for (GameAreaEdgeGump*& e : edges)
        if (e == this) e = nullptr;
}

void GameAreaEdgeGump::Close() {
    for (GameAreaEdgeGump*& e : edges)
        if (e == this) e = nullptr;
    CGump::Close();
}

void GameAreaEdgeGump::Compose() {
    int32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    GetGumpArtSize(HORIZONTAL_ART, &w0, &h0);
    GetGumpArtSize(VERTICAL_ART, &w1, &h1);
    const int32_t vw = viewWidth(), vh = viewHeight();
    const bool horizontal = which < 2;
    switch (which) {
    // Top and bottom reach past the view by one side strip at each end to cover the corners. With
    // a view 800 wide and side art 4 wide, they start at x -4 and are 808 wide, while the side
    // strips span only the view's height.
    case 0: x = -w1, y = -h0, width = vw + 2 * w1, height = h0; break;
    case 1: x = -w1, y = vh, width = vw + 2 * w1, height = h0; break;
    case 2: x = -w1, y = 0, width = w1, height = vh; break;
    default: x = vw, y = 0, width = w1, height = vh; break;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    stride = width;
    // The old frame goes first, so a strip without size is left with no picture instead of an
    // outdated one.
    frames[0].reset();
    if (width <= 0 || height <= 0) return;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    tileArt(*frames[0], horizontal ? HORIZONTAL_ART : VERTICAL_ART, horizontal);
}

void GameAreaEdgeGump::Draw(const ScreenRect& rect) { DrawFrame(rect); }

// The game view draws as every window does (its frame, then its children); the world under
// it is the world pass's.
bool CMapGump::AddDrawState(DrawKey& key) {
    // A derived class might draw more than its frame, so only this exact type describes itself by
    // its bitmap.
    if (typeid(*this) != typeid(CMapGump)) return false;
    key.addPixels(CurrentBitmap());
    return true;
}

// A strip is its frame, made again in place when the play area moves.
bool GameAreaEdgeGump::AddDrawState(DrawKey& key) {
    if (typeid(*this) != typeid(GameAreaEdgeGump)) return false;
    key.addPixels(CurrentBitmap());
    return true;
}

void GameAreaEdgeGump::OnLButtonDown(int32_t px, int32_t py) {
    int32_t left = 0, top = 0;
    playArea(&left, &top);
    // The grab point is stored less the play area's offset, the same form in which OnMouseDrag
    // compares it.
    grabX = px - left;
    grabY = py - top;
    dragging = 1;
}

void GameAreaEdgeGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }

void GameAreaEdgeGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!dragging) return;
    int32_t left = 0, top = 0, ww = 0, wh = 0;
    playArea(&left, &top);
    windowSize(&ww, &wh);
    int64_t dx = int64_t(px) - left - grabX, dy = int64_t(py) - top - grabY;
    // Each limit shortens the move instead of refusing it: with left 100, a view 800 wide and a
    // window of 1000, dx is cut to 100 at most. The sums are 64-bit so that extreme coordinates do
    // not overflow.
    if (left + dx < 0) dx = -int64_t(left);
    if (left + viewWidth() + dx > ww) dx = int64_t(ww) - left - viewWidth();
    if (top + dy < 0) dy = -int64_t(top);
    if (top + viewHeight() + dy > wh) dy = int64_t(wh) - top - viewHeight();
    // A window smaller than the play area keeps it at the top-left.
    if (left + dx < 0) dx = -int64_t(left);
    if (top + dy < 0) dy = -int64_t(top);
    if (dx == 0 && dy == 0) return;
    // Allows for the area having moved beneath the pointer. With left 100 and a press at 50, grabX
    // is -50; a drag to 60 gives dx 10, so left becomes 110 and grabX -60. If the same pointer
    // then reads 50, dx comes out as 0 and the area rests.
    grabX -= int32_t(dx);
    grabY -= int32_t(dy);
    mapGumpHooks.setPlayAreaOffset(int32_t(left + dx), int32_t(top + dy));
    RedrawAll();
}

void GameAreaEdgeGump::CreateAll() {
    for (int32_t side = 0; side < 4; ++side) {
        // Sides that already exist are kept, so a repeated call fills only the empty slots.
        if (edges[side]) continue;
        edges[side] = new GameAreaEdgeGump(side);
        Link(edges[side], nullptr);
    }
}

void GameAreaEdgeGump::RecreateAll() {
    for (GameAreaEdgeGump*& e : edges) {
        GameAreaEdgeGump* gump = e;
        // The slot is emptied before the strip is destroyed, so CreateAll finds it free even if
        // the old pointer was invalid and is skipped.
        e = nullptr;
        if (gump && ValidGump(gump, __LINE__)) gump->Destroy(1);
    }
    RedrawAll();
    CreateAll();
    RedrawAll();
}

// --- hooks --------------------------------------------------------------------------------

void InstallGameViewHooks() {
    // These functions read mapGump when called, not when installed, so they can be set up before
    // the game view exists and still answer after it has closed.
    mobileDrawHooks.mobileUnderMouse = [] {
        return mapGump ? static_cast<CDynamicObj*>(mapGump->highlightedMobile) : nullptr;
    };
    worldHooks.clearPickupHighlight = [] {
        if (mapGump) mapGump->ClearHighlightedItem();
    };
    mapGumpHooks.targetKind = [] { return int32_t(TargetType); };
    mapGumpHooks.pick = DrawManager::PickObject;
}
