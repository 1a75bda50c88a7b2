/*
 * Keeps a mobile's life in the client: registering it, filing it in the draw list, dressing it,
 * picking its walking action and footstep sound, starting its death, and tearing it down. Both
 * constructors go through Construct, which enters the object in the shared
 * CObjectManager::mobileList; the destructor takes it out before ending whatever else still refers
 * to it. Drawing goes through AddToDrawList, which files the mobile in a cell shifted by its
 * current step, then lets AnimateStep sound the footstep for the frame ChooseMobileAction picks.
 * The player's class replaces the step offset and the notoriety setter.
 */
#include "world/CMobile.h"

#include "core/KVReport.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "render/BackBuffer.h"
#include "render/CircleTrans.h"
#include "render/DrawManager.h"
#include "render/SkipDrawHandler.h"
#include "world/AnimationList.h"
#include "world/CBigMobComponent.h"
#include "world/CObjectManager.h"
#include "world/DrawPass.h"
#include "world/ObjectLists.h"
#include "world/WorldHooks.h"
#include "world/thelightthingie.h"

// Raised in Construct and lowered in the destructor, so player mobiles are counted too.
int32_t CMobile::liveCount = 0;
bool CMobile::criminalWarning = true;

namespace {

constexpr const char* kMobileInvalid =
    "CMobile::CMobile: either pointer 'this' is not valid, or the data it points to is not valid. the program may "
    "crash!\n";

// Item art shown for some bodies.
struct BodyArt {
    int32_t body, art;
};
constexpr BodyArt kBodyArt[] = {{5, 24861},   {6, 24858},   {200, 24863}, {201, 24859}, {204, 24868}, {205, 24869},
                                {211, 24856}, {212, 24862}, {214, 24857}, {217, 24860}, {225, 24866}, {226, 24864},
                                {228, 24865}, {238, 24867}, {291, 24870}, {292, 24871}};

// Consulted only for running bodies below 200: those listed run with action 19, the others keep
// action 0.
bool runsOnFour(int32_t body) {
    static constexpr int32_t bodies[] = {4, 5, 6, 9, 10, 12, 30, 39, 59, 60, 61};
    for (int32_t b : bodies)
        if (b == body) return true;
    return false;
}

// C++ remainders take the sign of the dividend, so the second step lifts a negative one into
// 0..m-1: v = -1, m = 100 gives -1, then 99. m must be positive.
int32_t positiveModulo(int32_t v, int32_t m) { return ((v % m) + m) % m; }

} // namespace

// ---- CMobile ---------------------------------------------------------------------------

void CMobile::Construct() {
    // The serial is not set yet at this point; the constructors that take one store it afterwards
    // and then call RegistryChanged.
    ObjectLists::pushHead(CObjectManager::mobileList, this, &CMobile::mobileNext, &CMobile::mobilePrev);
    direction = 0;
    multiComponents = nullptr;
    lastActivity = plat::getTickCount();
    ++liveCount;
    ValidateObject(this, kMobileInvalid);
}

CMobile::CMobile() { Construct(); }

CMobile::CMobile(uint32_t s, int32_t g, int32_t increment) {
    Construct();
    serial = s;
    CObjectManager::RegistryChanged();
    // Keeps the low 14 bits: 0x4190 becomes 0x190, body 400.
    graphic = uint16_t(g & 0x3fff);
    graphicIncrement = int8_t(increment);
}

CMobile::~CMobile() {
    // Refuses every action start from here on, and ends a running one whatever the
    // application's state: the list must never hold a destroyed mobile.
    beingDestroyed = true;
    // Out of the mobile list first: nothing that ends below may find this mobile as live.
    ObjectLists::unlink(CObjectManager::mobileList, this, &CMobile::mobileNext, &CMobile::mobilePrev);
    DeathTable::EndDeathAnimation(0, serial, true);
    if (inList) CMobile::RemoveFromDrawList();
    RemoveFromAnimationList(this, true);
    anim.animating = 0;
    worldHooks.forgetMobile(this);
    if (CGump* trade = tradeGump.get()) {
        // The link is cleared before the window is closed, so closing it cannot lead back to this
        // half-destroyed mobile.
        tradeGump.set(nullptr);
        worldHooks.sendTradeClose(worldHooks.tradeContainerSerial(trade));
        worldHooks.closeTrade(trade);
    }
    // A player following this mobile stops, as the serial it follows is about to disappear.
    if (CPlayerMobile* player = CObjectManager::GetPlayer(); player && player != this && player->followFlag &&
                                                             player->followSerial == serial)
        player->followFlag = 0;
    if (!notInWorld) CDynamicObj::RemoveFromWorld();
    for (CDynamicObj*& slot : layers) {
        CDynamicObj* worn = slot;
        // The slot is emptied before the release, so nothing the release sets off finds the item
        // still worn.
        slot = nullptr;
        if (worn) worn->Release();
    }
    --liveCount;
}

// The offset is zero unless a step is under way, so a standing mobile is filed in its own cell.
void CMobile::StepCellOffset(int32_t& dx, int32_t& dy) {
    dx = dy = 0;
    if (stepFramesLeft != 0) MobileStepCellOffset(direction, dx, dy);
}

void CMobile::AddToDrawList() {
    // Filing again starts with removal, so a mobile is never linked into two cells; one that is
    // not shown then stays out.
    if (inList == 1) RemoveFromDrawList();
    if (shown == 0) return;
    // A mobile with height sorts one above its ground: z 10 gives key 11.
    drawKey = GetHeight() > 0 ? z + 1 : z;
    SetIsoFromPosition();
    int32_t dx = 0, dy = 0;
    StepCellOffset(dx, dy);
    FileInShiftedCell(dx, dy);
    // A body below 400 reaching below its feet is drawn in bands from the cells in front.
    if (graphic < 400) CBigMobComponent::MakeBands(this, listedCellX, listedCellY);
    AnimateStep();
}

void CMobile::RemoveFromDrawList() {
    if (!inList) return;
    CBigMobComponent::ReleaseBands(this, nullptr);
    // The old picture is marked for redrawing while the mobile is still listed; a hidden one has
    // none to erase.
    if (!IsHidden()) Invalidate();
    UnlinkFromListedCell(kMobileRemoveWarning);
}

bool CMobile::IsHidden() { return DrawManager::IsMobileHidden(this); }

// Bodies without an entry in the table yield an empty image.
ArtImage CMobile::GetArt() {
    for (const BodyArt& b : kBodyArt)
        if (b.body == graphic) return GetArtImage(b.art);
    return {};
}

// All refusals come before the first change, so a false return leaves both objects as they were.
// Putting on the object already in the slot skips the removal and release and only refreshes its
// links.
bool CMobile::Equip(CDynamicObj* obj, CMobile* mobile, int32_t layer) {
    if (!obj || !mobile) return false;
    if (layer < 0 || layer >= LAYERS) {
        KVReport::error("CMobile::Equip: layer %d of 0x%08x is not one of the 30 layers; 0x%08x is not worn.\n", layer,
                        mobile->serial, obj->serial);
        return false;
    }
    // No mobile is worn: one in a slot would take its trade window and boxes along when the
    // slot's next item releases it.
    if (obj->IsMobile() || mobile->IsInside(obj)) {
        KVReport::error("CMobile::Equip: refused to put 0x%08x on 0x%08x: it is a mobile or one of its holders.\n",
                        obj->serial, mobile->serial);
        return false;
    }
    CDynamicObj* former = mobile->layers[layer];
    if (former != obj) {
        // The object leaves where it was, then the slot's former object goes: released
        // afterwards it would take the new object's slot with it.
        if (!obj->notInWorld) obj->RemoveFromWorld();
        if (former) former->Release();
    }
    obj->layer = uint8_t(layer);
    mobile->layers[layer] = obj;
    obj->parent = mobile;
    obj->worldNext = obj->worldPrev = nullptr;
    obj->notInWorld = 0;
    // Layer 0 ends here: it enters no light in the light list and refreshes no paperdoll.
    if (layer == 0) return true;
    if (obj->IsLightSource() && !obj->inLightList) {
        ObjectLists::pushHead(CObjectManager::lightList, static_cast<CObj*>(obj), &CObj::lightNext, &CObj::lightPrev);
        obj->inLightList = 1;
        InvalidateLightArea(obj);
    }
    worldHooks.refreshPaperdolls(mobile);
    return true;
}

// Values from 100 up carry a mark on top of the notoriety: 105 reads as 5 and also switches
// criminalWarning off, so this getter has a side effect.
int32_t CMobile::GetNotoriety() {
    if (notoriety >= 100) criminalWarning = false;
    return positiveModulo(notoriety, 100);
}

// Only notorieties 4, 5 and 6 are unprotected. Going through GetNotoriety, 105 counts as 5, and
// asking may clear criminalWarning.
bool CMobile::IsProtected() {
    const int32_t c = GetNotoriety();
    return c < 4 || c > 6;
}

void CMobile::SetNotoriety(int32_t value) {
    notoriety = value;
    Invalidate();
}

void CMobile::StartDeath(CMobile* mobile, uint32_t corpseSerial, int32_t flag) {
    if (!mobile) return;
    // The player is found by the stored player serial and never replaced by a second
    // object, so it keeps its serial unmarked.
    if (!mobile->IsPlayer()) mobile->serial |= 0x80000000u;
    // Comes after the serial is marked, so the death entry holds the serial the mobile now bears.
    if (corpseSerial != 0) DeathTable::AddDeathEntry(corpseSerial, mobile->serial, mobile->direction, uint32_t(flag));
    const int32_t body = mobile->graphic;
    int32_t action, frames = 5;
    if (body < 150) {
        action = flag ? 2 : 3;
    } else if (body < 200) {
        action = 8;
        frames = 15;
    } else if (body < 400) {
        action = flag ? 8 : 12;
    } else {
        action = flag ? 21 : 22;
    }
    // Bit 0x80 rides on the action number; ChooseMobileAction masks it off again, so 22 | 0x80 is
    // drawn as action 22.
    mobile->StartAnimation(action | 0x80, frames, 0, 1, false, false);
    // Only a death hands the mobile to its corpse when its action ends; the action number's
    // high bit alone (which the server may send) does not.
    if (mobile->anim.listMembership == 1) mobile->anim.death = 1;
}

// Gives the place the mobile will reach once its queued moves are done, or its present position
// when none is queued.
void CMobile::GetNewestPosition(int32_t& nx, int32_t& ny, int32_t& nz) const {
    if (const QueuedMove* m = NewestMove()) {
        nx = m->x;
        ny = m->y;
        nz = m->z;
    } else {
        nx = x;
        ny = y;
        nz = z;
    }
}

bool CMobile::CarriesLightInLayer(int32_t l) {
    CDynamicObj* worn = layers[l];
    return worn && worn->IsLightSource();
}

// A running animation takes precedence; otherwise the action follows from body range, gait, mount
// and, for the player, a light in layer 1.
void CMobile::ChooseMobileAction(int32_t& action, int32_t& frame) {
    if (anim.animating) {
        action = (anim.action + anim.repeatIndex) & 0x7f;
        frame = anim.currentFrame;
        return;
    }
    const bool run = FootstepRunning();
    int32_t frames;
    if (graphic < 200) {
        action = run && runsOnFour(graphic) ? 19 : 0;
        frames = 10;
    } else if (graphic < 400) {
        action = run ? 1 : 0;
        frames = 5;
    } else if (IsMounted()) {
        action = run ? 24 : 23;
        frames = 5;
    } else {
        const bool light = IsPlayer() && CarriesLightInLayer(1);
        action = run ? (light ? 6 : 4) : (light ? 2 : 0);
        frames = 10;
    }
    // The cycle runs over frames - 1 values: ten frames give 0..8, five give 0..3. With ten,
    // counter 15 gives frame 6, one of the two that sound a footstep.
    frame = frames == 1 ? 0 : positiveModulo(FootstepCounter(), frames - 1);
}

void CMobile::AnimateStep() {
    // Standing mobiles, bodies 402 and 403, those from 1000 up and those with status bit 0x80 make
    // no footsteps.
    if (graphic >= 1000 || HasBody402or403() || standing || (statusFlags & 0x80)) return;
    int32_t action = 0, frame = 0;
    ChooseMobileAction(action, frame);
    if (graphic < 400 || !Footsteps) return;
    int32_t sound = 0;
    // Two frames of the cycle sound, one per foot; the mounted run, action 24, has its own pair at
    // frames 1 and 3, within its 0..3 cycle.
    if ((action >= 0 && action <= 7) || action == 23) sound = frame == 1 ? 299 : frame == 6 ? 300 : 0;
    else if (action == 24) sound = frame == 1 ? 297 : frame == 3 ? 298 : 0;
    if (!sound) return;
    WorldSound s;
    s.id = sound;
    s.pitchVariation = 14;
    // The player's own steps are centred and quieter; others sound from their position.
    if (IsPlayer()) {
        s.centred = true;
        s.volume = -1000;
    } else {
        s.x = x;
        s.y = y;
        s.z = z;
    }
    worldHooks.playSound(s);
}

// ---- CPlayerMobile ---------------------------------------------------------------------

CPlayerMobile::CPlayerMobile(uint32_t s, int32_t g, int32_t increment) {
    warMode = 0;
    serial = s;
    CObjectManager::RegistryChanged();
    graphic = uint16_t(g & 0x3fff);
    graphicIncrement = int8_t(increment);
}

// Runs before the base destructor, which therefore no longer meets this object as the current
// player.
CPlayerMobile::~CPlayerMobile() {
    if (CObjectManager::GetPlayer() == this) CObjectManager::SetPlayer(nullptr);
}

// Redraws all listed mobiles, not just the player as the base version would.
void CPlayerMobile::SetNotoriety(int32_t value) {
    notoriety = value;
    for (CMobile* m = CObjectManager::mobileList.head; m; m = m->mobileNext) m->Invalidate();
}

// Here playerStepShown decides, not stepFramesLeft as for other mobiles.
void CPlayerMobile::StepCellOffset(int32_t& dx, int32_t& dy) {
    dx = dy = 0;
    if (playerStepShown) PlayerStepCellOffset(direction, dx, dy);
}

void CMobile::InvalidateLights() {
    if (!inList) return;
    // Covers layers 0 to 25 of the 30, and only items already entered in the light list.
    for (int32_t l = 0; l <= 25; ++l)
        if (CDynamicObj* worn = layers[l]; worn && worn->inLightList) InvalidateLightArea(worn);
    if (IsPlayer() && UseCircleTrans) DirtyRect(CircleTrans::Get().box);
}
