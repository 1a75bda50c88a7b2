/*
 * Takes world objects through their life: reset on leaving the pool, placing on a cell, removal,
 * and return to the pool. PlaceAt links an object into the world list and into whichever of the
 * draw, animated, season and light lists its graphic calls for, and RemoveFromWorld undoes that.
 * Server items also sit in the registry and may belong to a parent, in which case the world links
 * chain the parent's contents instead. Release unlinks an object before handing it back, because
 * the pools reuse its link fields for their free lists. Windows, radar and paperdolls are reached
 * through worldHooks.
 */
#include "world/objects.h"

#include <cstdlib>

#include "core/AppState.h"
#include "core/KVReport.h"
#include "core/MemoryManager.h"
#include "world/WorldHooks.h"
#include "render/BackBuffer.h"
#include "world/thelightthingie.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MultiComponents.h"
#include "world/TileData.h"
#include "core/Settings.h"
#include "world/ObjectLists.h"
#include "world/obj_mem.h"

KV_HOOK_TABLE(WorldHooks, worldHooks)

uint16_t NormalizeHue(uint16_t hue) {
    // The low 14 bits are the index. 0x8BB8 has index 3000 and becomes 0x8001, while 0x4000 has
    // index 0 and becomes 0, losing bit 14.
    const uint16_t index = hue & 0x3fff;
    if (index == 0) return hue & 0x8000;
    if (index >= 3000) return uint16_t((hue & 0xc000) | 1);
    return hue;
}

uint32_t ItemTileFlags(int32_t graphic) {
    const ItemTileData* e = TileData::Item(graphic);
    return e ? e->flags : 0;
}

bool ValidateObject(const CDrawItem* p, const char* text) {
    // The tag is read only from a pointer that is neither null nor known to be freed; otherwise 0
    // is passed, so the check itself does not touch dead memory.
    const bool readable = p && !MemoryManager::isFreedPointer(p);
    if (MemoryManager::validateRawPointer(p, readable ? p->liveTag : 0, __FILE__, __LINE__)) return true;
    KVReport::error("%s", text);
    return false;
}

namespace {

using namespace ObjectLists;

bool validate(const CDrawItem* p, const char* text) { return ValidateObject(p, text); }

bool inRange(int32_t g, int32_t lo, int32_t hi) { return g >= lo && g <= hi; }

} // namespace

// ---- CObj ------------------------------------------------------------------------------

CObj::CObj() {
    shown = 1;
    // While a static block is being filled the reset is skipped, since NewStaticObj runs it on
    // each object it hands out. Objects of a dynamic block still get it here, because their pool
    // sets a different flag.
    if (!ObjMem::staticPoolFilling) ResetStaticDefaults();
    validate(this, "CObj::CObj: either pointer 'this' is not valid, or the data it points to is not valid. the program "
                   "may crash!\n");
}

// Links are overwritten, not unlinked, so the object must already be out of all these lists.
// Amount and hue come from the entry of graphic 0 until the caller sets its own graphic.
void CObj::ResetStaticDefaults() {
    graphic = 0;
    graphicIncrement = 0;
    const ItemTileData* e = TileData::Item(graphic);
    amount = e ? uint16_t(e->amount & 0xffff) : 0;
    hue = e ? e->hue : 0;
    x = -1;
    y = -1;
    z = 0;
    notInWorld = 1;
    shown = 1;
    worldNext = worldPrev = lightNext = lightPrev = animatedNext = animatedPrev = nullptr;
    seasonNext = seasonPrev = multiCompNext = multiCompPrev = nullptr;
    overheadTexts = nullptr;
    inLightList = 0;
    direction = 0;
    cachedHidden = 0;
    multiComponentFlag = 0;
}

CObj::~CObj() {
    if (!AppState::quitting) {
        if (!notInWorld) CObj::RemoveFromWorld();
        DestroyOverheadTexts();
        if (IsMultiComponent()) RemoveMultiComp(this);
    } else {
        // The barks outlive the object while the program ends: they must not point back.
        for (COverheadText* t = overheadTexts; t;) {
            // The older text is fetched first, so the walk does not depend on what ForgetSpeaker
            // leaves behind.
            COverheadText* older = t->older();
            t->ForgetSpeaker();
            t = older;
        }
    }
    worldNext = worldPrev = lightNext = lightPrev = animatedNext = animatedPrev = nullptr;
    seasonNext = seasonPrev = multiCompNext = multiCompPrev = nullptr;
    overheadTexts = nullptr;
}

uint32_t CObj::GetTileFlags() { return ItemTileFlags(DisplayedGraphic()); }

int32_t CObj::GetHeight() {
    const ItemTileData* e = TileData::Item(DisplayedGraphic());
    return e ? e->height : 0;
}

int32_t CObj::GetTileValue() {
    const ItemTileData* e = TileData::Item(DisplayedGraphic());
    return e ? e->value : 0;
}

// A bridge counts half its height, rounded down: at z 10 with height 5 the top is 12, for other
// items 15.
int32_t CObj::GetTopZ() {
    const int32_t h = GetHeight();
    return (GetTileFlags() & TileFlag::BRIDGE) ? z + h / 2 : z + h;
}

bool CObj::HasAmountArt() { return IsAmountArtGraphic(graphic); }

// Amount art already shows the quantity in its picture, so those graphics are not drawn as a stack
// as well.
bool CObj::IsDrawnAsStack() { return (GetTileFlags() & TileFlag::STACKABLE) && !HasAmountArt() && amount > 1; }

ArtImage CObj::GetArt() {
    int32_t n = DisplayedGraphic();
    // Amount art ignores the increment: amounts 0 and 1 use the graphic itself, 2 to 5 the next
    // one, 6 and more the one after that.
    if (HasAmountArt()) n = amount <= 1 ? graphic : amount <= 5 ? graphic + 1 : graphic + 2;
    // An increment can carry the number outside the item range; the image is then empty. Item art
    // starts at 0x4000 in the art numbering.
    if (n < 0 || n >= 0x4000) return {};
    return GetArtImage(0x4000 + n);
}

bool CObj::IsLightSource() {
    return (GetTileFlags() & TileFlag::LIGHT_SOURCE) || inRange(graphic, 15874, 15883) || inRange(graphic, 14612, 14633);
}

bool CObj::IsCensoredFlesh() { return IsFleshGraphic(DisplayedGraphic()); }

bool CObj::IsCensoredBlood() { return IsBloodGraphic(DisplayedGraphic()); }

void CObj::AddToDrawList() {
    // Leaving first lets a second call re-sort the object under a new key, and takes an object
    // that has since been hidden off the list.
    if (inList == 1) RemoveFromDrawList();
    if (shown == 0) return;
    // At equal z, background tiles sort lower and tiles with height sort higher. At z 5 a flat
    // background gets key 4, a flat ordinary item 5 and an ordinary item with height 6.
    int32_t key = z;
    if (GetTileFlags() & TileFlag::BACKGROUND) key -= 1;
    if (GetHeight() > 0) key += 1;
    ListWithKey(key);
}

void CObj::UnlinkWorld() {
    unlink(CObjectManager::worldList, this, &CObj::worldNext, &CObj::worldPrev);
    notInWorld = 1;
    // The radar shows every object of the world.
    worldHooks.renderRadar();
}

void CObj::LeaveObjectLists() {
    // Tested with the base graphic, as in PlaceAt, because the increment changes while the object
    // is animated. Changing the graphic of a placed object could make this test miss the list it
    // is in.
    if (ItemTileFlags(graphic) & TileFlag::ANIMATED)
        unlink(CObjectManager::animatedList, this, &CObj::animatedNext, &CObj::animatedPrev);
    // The flag decides here, not IsLightSource, whose answer depends on the increment and may
    // differ from the one given at placing.
    if (inLightList) {
        unlink(CObjectManager::lightList, this, &CObj::lightNext, &CObj::lightPrev);
        inLightList = 0;
        InvalidateLightArea(this);
    }
    if (GetTileFlags() & TileFlag::FOLIAGE)
        unlink(CObjectManager::seasonList, this, &CObj::seasonNext, &CObj::seasonPrev);
}

void CObj::PlaceAt(int32_t px, int32_t py, int32_t pz) {
    // Placing an object that is already in the world would link it twice.
    if (!notInWorld) RemoveFromWorld();
    pushTail(CObjectManager::worldList, this, &CObj::worldNext, &CObj::worldPrev);
    // Coordinates are stored as 16-bit values, and before AddToDrawList, which builds its sort key
    // from z.
    x = int16_t(px);
    y = int16_t(py);
    z = int16_t(pz);
    notInWorld = 0;
    AddToDrawList();
    if (ItemTileFlags(graphic) & TileFlag::ANIMATED)
        pushHead(CObjectManager::animatedList, this, &CObj::animatedNext, &CObj::animatedPrev);
    if (GetTileFlags() & TileFlag::FOLIAGE) {
        pushHead(CObjectManager::seasonList, this, &CObj::seasonNext, &CObj::seasonPrev);
        // In seasons 3 and 4 with canopies off, foliage is taken off the draw list again but stays
        // in the world and season lists. Graphic 1 and graphics 15935 to 16108 stay drawn.
        if ((Season == 3 || Season == 4) && !TreeCanopies && graphic != 1 && !inRange(graphic, 15935, 16108) &&
            inList)
            RemoveFromDrawList();
    }
    if (IsLightSource() && !inLightList) {
        pushHead(CObjectManager::lightList, this, &CObj::lightNext, &CObj::lightPrev);
        inLightList = 1;
        InvalidateLightArea(this);
    }
    if (this == CObjectManager::GetPlayer()) {
        CDynamicObj* player = CObjectManager::GetPlayer();
        // The player's own light is added on placing. CDynamicObj::RemoveFromWorld subtracts the
        // same level from an object without a parent, so level 5 gives -5 and then +5 across a
        // removal and a new placing.
        if (player->personalLight != 0) {
            thelightthingie::AddPersonalLightLevel(player->personalLight);
            worldHooks.renderRadar();
            RedrawAll();
        }
    }
    // The radar shows every object of the world.
    worldHooks.renderRadar();
}

void CObj::MoveTo(int32_t px, int32_t py, int32_t pz) {
    if (!notInWorld) RemoveFromWorld();
    PlaceAt(px, py, pz);
}

void CObj::RemoveFromWorld() {
    if (inList) RemoveFromDrawList();
    LeaveObjectLists();
    UnlinkWorld();
}

// The destructor does not run on this path, so its cleanup is repeated here. The object must have
// left the world list before FreeStatic, which reuses worldNext as the free-list link.
void CObj::Release() {
    if (!notInWorld) RemoveFromWorld();
    DestroyOverheadTexts();
    if (IsMultiComponent()) RemoveMultiComp(this);
    ObjMem::FreeStatic(this);
}

void CObj::DrawSeeThrough(const Surface& target, int32_t originX, int32_t originY) {
    ItemTileData* e = TileData::Item(DisplayedGraphic());
    // The object's own drawing, whatever class draws through here (a ghost component does).
    if (!e) {
        CObj::Draw(target, originX, originY);
        return;
    }
    // The tile entry is shared by all objects of the graphic, so the flag is set for this one draw
    // and the old flags are put back; otherwise the others would turn translucent too.
    const uint32_t saved = e->flags;
    e->flags |= TileFlag::TRANSLUCENT;
    CObj::Draw(target, originX, originY);
    e->flags = saved;
}

// ---- CDynamicObj -----------------------------------------------------------------------

CDynamicObj::CDynamicObj() {
    // Objects of a block being filled must stay out of the registry, since the pool chains them
    // through registryNext. NewDynamicObj links them when they are handed out.
    if (!ObjMem::dynamicPoolFilling) {
        LinkRegistry();
        ClearDynamicFields();
    }
    validate(this, "CDynamicObj::CDynamicObj: either pointer 'this' is not valid, or the data it points to is not "
                   "valid. the program may crash!\n");
}

void CDynamicObj::LinkRegistry() {
    pushHead(CObjectManager::registry, this, &CDynamicObj::registryNext, &CDynamicObj::registryPrev);
    // NewDynamicObj links before it stores the serial, so it reports a second change once the
    // serial is in place.
    CObjectManager::RegistryChanged();
}

void CDynamicObj::UnlinkRegistry() {
    unlink(CObjectManager::registry, this, &CDynamicObj::registryNext, &CDynamicObj::registryPrev);
    CObjectManager::RegistryChanged();
}

// Runs just after LinkRegistry: at the head of the registry there is no previous object, but
// registryNext leads to the rest of the list and is left alone. The shop text and component
// pointers are dropped without freeing, so their owner must have freed them before.
void CDynamicObj::ClearDynamicFields() {
    parent = nullptr;
    registryPrev = nullptr;
    ForgetGumps();
    personalLight = 0;
    multiComponents = nullptr;
    shopText = nullptr;
    shopPrice = 0;
    statusFlags = 0;
}

CDynamicObj::~CDynamicObj() {
    // The parent may have been deleted first; RemoveFromWorld below would otherwise call into
    // freed memory.
    if (MemoryManager::isFreedPointer(parent)) parent = nullptr;
    // The shop text is this object's alone and no list's: it goes with the object whatever
    // the quitting flag (a bulk deletion at the end would otherwise lose every vendor's).
    std::free(shopText);
    shopText = nullptr;
    if (!AppState::quitting) {
        MzodoDanager::FreeList(multiComponents);
        multiComponents = nullptr;
    }
    worldHooks.forgetObject(this);
    if (!notInWorld) CDynamicObj::RemoveFromWorld();
    UnlinkRegistry();
    DestroyOverheadTexts();
    parent = nullptr;
    registryNext = registryPrev = nullptr;
    ForgetGumps();
    multiComponents = nullptr;
}

void CDynamicObj::AttachGump(CGump* gump) {
    // With both slots taken the call does nothing, so a third window is not recorded.
    if (!attachedGump) attachedGump.set(gump);
    else if (!secondAttachedGump) secondAttachedGump.set(gump);
}

void CDynamicObj::ForgetGumps() {
    attachedGump.set(nullptr);
    secondAttachedGump.set(nullptr);
    stackGump.set(nullptr);
}

// Held in one of the mobile's 30 layer slots, layer 0 included (its own contents are not).
bool CDynamicObj::IsEquipped() {
    // The parent's type is tested before the cast and the layer before the index. The slot must
    // hold this very object; a matching layer number is not enough.
    return parent && parent->IsMobile() && layer < CMobile::LAYERS && static_cast<CMobile*>(parent)->layers[layer] == this;
}

bool CDynamicObj::IsMovable() {
    if (IsMobile()) return false;
    // Status bit 0x20 makes an item movable whatever its weight. Without it, weight 90 is still
    // movable and 91 is not, nor is a graphic outside the table.
    if (statusFlags & 0x20) return true;
    const ItemTileData* e = TileData::Item(DisplayedGraphic());
    return e && e->weight <= 90;
}

void CDynamicObj::GetAnchor(int32_t& ax, int32_t& ay) {
    ax = screenRect.left + ((screenRect.right - screenRect.left) >> 1);
    ay = screenRect.top + ((screenRect.bottom - screenRect.top) >> 1);
}

void CDynamicObj::RemoveFromWorld() {
    if (shown == 0) return;
    CDynamicObj* oldParent = parent;
    if (oldParent && oldParent->IsMobile()) oldParent->Invalidate();
    else if (!oldParent && inList) RemoveFromDrawList();
    LeaveObjectLists();
    if (oldParent) {
        if (oldParent->IsCorpse()) oldParent->Invalidate();
        // Asked before the parent lets go, because IsEquipped needs both the parent pointer and
        // the layer slot. The paperdolls are refreshed afterwards, once the item is gone.
        const bool equipped = IsEquipped();
        ParentReleasesContent(oldParent, this);
        if (equipped) worldHooks.refreshPaperdolls(oldParent);
        parent = nullptr;
    } else if (personalLight != 0) {
        thelightthingie::AddPersonalLightLevel(-personalLight);
        worldHooks.renderRadar();
        RedrawAll();
    }
    // For a contained object these are the links of its parent's contents.
    if (!oldParent) {
        UnlinkWorld();
    } else {
        // Joins the two neighbours only; no head pointer of the parent is changed here.
        if (worldPrev) worldPrev->worldNext = worldNext;
        if (worldNext) worldNext->worldPrev = worldPrev;
        worldNext = worldPrev = nullptr;
    }
    notInWorld = 1;
    if (oldParent) {
        // The area the item covered in its parent, 44 by 44 unless its art gives a size: a 20 by
        // 10 picture at 30, 40 gives 30, 40, 50, 50.
        ScreenRect r{x, y, x + 44, y + 44};
        if (IsGumpArtItem(graphic)) {
            // Shown as gump art: the windows' side reads its size.
        } else if (ArtImage art = GetArt()) {
            r.right = x + art.width();
            r.bottom = y + art.height();
        }
        worldHooks.objectLeftParent(this, oldParent, r);
    }
    worldHooks.detachGumps(this);
}

void CDynamicObj::SetStatusFlags(CDynamicObj* obj, uint8_t flags) {
    if (!obj) return;
    if (obj->IsMobile()) {
        // Compares with the old flags, so it must come before they are overwritten: the gumps
        // close when bit 0x80 is newly set, not on repeats, and not for the player.
        if (obj != CObjectManager::GetPlayer() && (flags & 0x80) && !(obj->statusFlags & 0x80))
            worldHooks.closeGumpsShowing(obj);
        CMobile* m = static_cast<CMobile*>(obj);
        m->warMode = (flags & 0x40) && !m->HasBody402or403() ? 1 : 0;
    }
    obj->statusFlags = flags;
}

bool CDynamicObj::EnsureMultiComponents(int32_t multi) {
    // The number counts only while no list is loaded; a later call with another multi keeps the
    // first list.
    if (!multiComponents) MzodoDanager::LoadMulti(multi, this);
    return multiComponents != nullptr;
}

void CDynamicObj::PlaceMultiComponents(int32_t px, int32_t py, int32_t pz) {
    MzodoDanager::PlaceAll(multiComponents, px, py, pz);
}

void CDynamicObj::Release() {
    std::free(shopText);
    shopText = nullptr;
    MzodoDanager::FreeList(multiComponents);
    multiComponents = nullptr;
    worldHooks.forgetObject(this);
    if (!notInWorld) RemoveFromWorld();
    // Must precede FreeDynamic, which reuses registryNext as the free-list link; an item still
    // registered would tie the registry to the free list.
    UnlinkRegistry();
    DestroyOverheadTexts();
    // A window kept open (a party member's status bar) is no longer this object's.
    ForgetGumps();
    // Last: from here on the item belongs to the pool.
    ObjMem::FreeDynamic(this);
}

// ---- multi-component list --------------------------------------------------------------

void AddMultiComp(CObj* obj) {
    // An object that fails the check is reported and not linked.
    if (!validate(obj, "AddMultiComp: either pointer 'pObj' is not valid, or the data it points to is not valid. the "
                       "program may crash!\n"))
        return;
    // This links the object but does not mark it. Release and the destructor of CObj unlink it
    // only if SetMultiComponent was called too.
    pushHead(CObjectManager::multiCompList, obj, &CObj::multiCompNext, &CObj::multiCompPrev);
}

void RemoveMultiComp(CObj* obj) {
    if (obj) unlink(CObjectManager::multiCompList, obj, &CObj::multiCompNext, &CObj::multiCompPrev);
}
