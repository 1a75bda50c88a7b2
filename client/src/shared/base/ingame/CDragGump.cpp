/*
 * Carries the picked-up item, or a plain gump art, under the mouse and turns the release of the
 * left button into a drop or equip message. Both constructors build one frame and hand over to
 * place(), which replaces an older drag, takes the mouse capture and runs the first dragStep().
 * Mouse moves then come back to dragStep(), which recentres the picture and keeps previewPaperdoll
 * current; DropAtScreen() later relies on that field to decide whether a paperdoll may wear the
 * item. What is held is read from CObjectManager::pickup, while g_drag names the gump until
 * Close() unregisters it.
 */
#include "ingame/CDragGump.h"

#include <algorithm>
#include <cstdio>

#include "core/KVReport.h"
#include "ingame/CContainerGump.h"
#include "ingame/CPaperdollGump.h"
#include "ingame/CSpellbookGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/PlayerWindows.h"
#include "net/NetHooks.h"
#include "render/GraphicManager.h"
#include "ui/CGumpManager.h"
#include "ui/CDumbGump.h"
#include "ui/ContainerArt.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/DrawPass.h"
#include "world/LandTile.h"
#include "world/MapManager.h"
#include "world/TileData.h"
#include "world/objects.h"

namespace {

// Not an owning pointer: place() sets it, Close() clears it, and CurrentDragGump() still tests
// IsAlive() before giving it out.
CDragGump* g_drag = nullptr;

constexpr int32_t REACH = 3;

// A drop at a cell of the view's frame, sent as the map's cell the server knows.
void sendDropAt(uint32_t serial, int32_t x, int32_t y, int32_t z, uint32_t container) {
    // Picked cells are numbered in the view's frame, which can run past the map's numbers at the
    // seam, so they are converted here, at the last step before the message.
    const MapCell cell = MapManager::ToMapCell(FrameCell(x, y));
    SendDropItem(serial, cell.x, cell.y, z, container);
}

// Converts a finished picture in place when 565 pixels are in use. Pixels of value 0 are skipped,
// so the empty part of the picture stays 0.
void widenFrame(FrameBitmap& b) {
    if (!GraphicManager::getUse565()) return;
    for (uint16_t& p : b.pixels)
        if (p) p = Widen565(p);
}

CGump* gameView() {
    CGump* g = uiHooks.gameView();
    return g && g->IsAlive() ? g : nullptr;
}

void toLocal(CGump* g, int32_t sx, int32_t sy, int32_t* lx, int32_t* ly) {
    *lx = sx;
    *ly = sy;
    CGump::ScreenToGumpCoords(g, lx, ly);
}

// The game view when it lies under a point of the drag (its own coordinates), with the
// point in the view's coordinates; null when something else is under it.
CGump* viewUnder(CGump* drag, int32_t lx, int32_t ly, int32_t* vx, int32_t* vy) {
    int32_t sx = lx, sy = ly;
    CGump::GumpToScreenCoords(drag, &sx, &sy);
    CGump* under = CGumpManager::GetGumpAt(sx, sy, drag, 0);
    // gameView() can be null, so a null hit has to be refused first; otherwise null would equal
    // null and pass for the view.
    if (!under || under != gameView()) return nullptr;
    toLocal(under, sx, sy, vx, vy);
    return under;
}

} // namespace

CDragGump* CurrentDragGump() { return g_drag && g_drag->IsAlive() ? g_drag : nullptr; }

void CloseDragGump() {
    if (CDragGump* d = CurrentDragGump()) d->Destroy(1);
}

void InstallConnectionLostGump() {
    // The item on the mouse goes with the connection; the waiting gump stays until the
    // connection is back, or its button takes the player back to the main menu (in the
    // world nothing reconnects, and the box is not opened again once closed).
    netHooks.openConnectionLostGump = [] {
        CloseDragGump();
        CGumpManager::waitingGump = CGumpManager::OpenWaitingGump("Connection lost", nullptr, 0, 1);
    };
}

void StartItemDrag() {
    CloseDragGump();
    new CDragGump();
}

CDragGump::CDragGump() : CGump(0, 0, nullptr, nullptr, 1, 1, 1) {
    label = "drag gump";
    const CObjectManager::PickupMemory& h = CObjectManager::pickup;
    const int32_t graphic = h.graphic + h.increment;
    if (IsGumpArtItem(graphic)) {
        const int32_t art = GumpArtOfItem(graphic);
        GetGumpArtSize(art, &width, &height);
        width = std::max(width, 1);
        height = std::max(height, 1);
        frames[0] = std::make_unique<FrameBitmap>(width, height);
        DrawGumpArt(CopySpanTransparent, art, 0, 0, frames[0]->surface());
    } else {
        const ItemPicture p = PictureOf(graphic, h.amount, h.hue, true);
        width = std::max(p.width(), 1);
        height = std::max(p.height(), 1);
        frames[0] = std::make_unique<FrameBitmap>(width, height);
        DrawPicture(p, frames[0]->surface(), 0, 0);
        widenFrame(*frames[0]);
    }
    stride = width;
    place();
}

// The picture comes from the art alone. isMailbag keeps its initial 0 through place(), so whoever
// wants the mailbag's behaviour sets it on the finished gump.
CDragGump::CDragGump(int32_t art) : CGump(0, 0, nullptr, nullptr, 1, 1, 1) {
    label = "generic drag gump";
    GetGumpArtSize(art, &width, &height);
    width = std::max(width, 1);
    height = std::max(height, 1);
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    DrawGumpArt(CopySpanTransparent, art, 0, 0, frames[0]->surface());
    place();
}

void CDragGump::place() {
    if (g_drag && g_drag != this && g_drag->IsAlive()) g_drag->Destroy(1);
    g_drag = this;
    int32_t hx = 0, hy = 0;
    MouseManager::GetHotSpotPosition(hx, hy);
    // The halves are integer halves: a picture 45 wide with the hot spot at 100 gets x = 100 - 22
    // = 78. dragStep() uses the same width / 2, so the call at the end moves the gump by 0 and
    // serves to look up what lies under the pointer.
    x = hx - width / 2;
    y = hy - height / 2;
    CGump::Link(this, nullptr);
    MouseManager::SetCapture(this);
    MouseManager::SetCursor(0);
    dragStep(hx, hy);
}

// Null for the paperdoll means no preview. The former doll is reset first, and only while it is
// alive. The new one is marked dirty only when the doll or the layer changed, because this runs at
// each mouse step.
void CDragGump::setPreview(CPaperdollGump* paperdoll, int32_t layer) {
    if (previewPaperdoll && previewPaperdoll != paperdoll) {
        if (previewPaperdoll->IsAlive()) {
            previewPaperdoll->pressedLayer = -1;
            previewPaperdoll->previewing = 0;
            previewPaperdoll->SetDirty();
        }
        previewPaperdoll = nullptr;
    }
    if (!paperdoll) return;
    if (previewPaperdoll != paperdoll || paperdoll->pressedLayer != layer) {
        paperdoll->pressedLayer = layer;
        paperdoll->previewing = 1;
        paperdoll->SetDirty();
    }
    previewPaperdoll = paperdoll;
}

void CDragGump::dragStep(int32_t sx, int32_t sy) {
    int32_t gx = x, gy = y;
    CGump::MoveBy(this, sx - (gx + width / 2), sy - (gy + height / 2), 0);
    const CObjectManager::PickupMemory& h = CObjectManager::pickup;
    CGump* under = CGumpManager::GetGumpAt(sx, sy, this, 0);
    // Without a held object no doll is touched. setPreview() is called even when nothing
    // qualifies: the null it then gets takes the preview away once the pointer leaves the doll.
    if (h.serial != 0 && !isMailbag) {
        CPaperdollGump* preview = nullptr;
        int32_t layer = -1;
        const int32_t graphic = h.graphic + h.increment;
        if (under && under->IsPaperdoll() && (h.tileFlags & TileFlag::WEARABLE)) {
            auto* doll = static_cast<CPaperdollGump*>(under);
            const ItemTileData* t = TileData::Item(graphic);
            layer = t ? t->layer : 0;
            // Only the paperdoll's drawn layers preview: a layer byte outside 1..25 (the
            // tile data says 0..255) would read past the mobile's 30 slots or draw nothing.
            if (layer >= 1 && layer <= 25 && doll->Mobile() && !doll->ItemIn(layer)) preview = doll;
        }
        setPreview(preview, layer);
    }
    if (rightHeld && under && under == gameView()) {
        int32_t lx = 0, ly = 0;
        toLocal(under, sx, sy, &lx, &ly);
        under->OnMouseDrag(lx, ly);
    }
}

void CDragGump::OnMouseDrag(int32_t lx, int32_t ly) {
    int32_t sx = lx, sy = ly;
    CGump::GumpToScreenCoords(this, &sx, &sy);
    dragStep(sx, sy);
}

void CDragGump::OnMouseOver(int32_t lx, int32_t ly) {
    MouseManager::SetCapture(this);
    OnMouseDrag(lx, ly);
}

// Forwarded wherever the pointer is, unlike the right button's events, which reach the view only
// when it lies under the pointer.
void CDragGump::OnHoverTick() {
    if (CGump* view = gameView()) view->OnHoverTick();
}

void CDragGump::OnRButtonDown(int32_t lx, int32_t ly) {
    // Set wherever the press lands; while it is up, dragStep() passes moves on to the view
    // whenever the pointer is over it.
    rightHeld = 1;
    int32_t vx = 0, vy = 0;
    if (CGump* view = viewUnder(this, lx, ly, &vx, &vy)) {
        view->OnMouseOver(vx, vy);
        view->OnRButtonDown(vx, vy);
    }
}

void CDragGump::OnRButtonUp(int32_t lx, int32_t ly) {
    rightHeld = 0;
    int32_t vx = 0, vy = 0;
    if (CGump* view = viewUnder(this, lx, ly, &vx, &vy)) view->OnRButtonUp(vx, vy);
    // The drag keeps the mouse: the game view's release must not take it away.
    if (IsAlive()) MouseManager::SetCapture(this);
}

// Leaves *z unwritten when it returns false. A surface of height 5 on an object at z 10 gives 15.
// On bare land, corners of 10 and 5 give 15 / 2 = 7, and a negative sum rounds toward zero: -3 / 2
// = -1.
bool DropZAt(CDrawItem* picked, int32_t* z) {
    if (!picked) return false;
    const FrameCell at(picked->x, picked->y);
    // The picked object first, then those below it in its cell's list: a surface drawn above
    // it (a roof over a floor) is not where the pointer is.
    for (CDrawItem* d = picked; d; d = d->prevDraw) {
        if (d->x != at.x || d->y != at.y || !d->IsObj()) continue;
        const uint32_t flags = d->GetTileFlags();
        if (flags & TileFlag::SURFACE) {
            *z = TileData::GetHeight(static_cast<CObj*>(d)->DisplayedGraphic()) + d->z;
            return true;
        }
        // Tested after SURFACE, so an object with both flags carries the item instead of blocking
        // it.
        if (flags & TileFlag::IMPASSABLE) return false;
    }
    // The land's heights are the map cell's (across the seam the picked cell of the view's
    // frame lies outside the map's numbers).
    const int8_t* corners = MapManager::GetCornerZ(MapManager::ToMapCell(at));
    *z = (int32_t(corners[1]) + int32_t(corners[3])) / 2;
    return true;
}

// Distance is tested first, then height, then sight; *z is written only when all three have
// passed, so use it only after a true result.
bool GroundDropAt(int32_t cx, int32_t cy, CDrawItem* onObject, int32_t* z) {
    const int32_t px = MapManager::GetCenterX(), py = MapManager::GetCenterY();
    if (std::abs(cx - px) > REACH || std::abs(cy - py) > REACH) return false;
    int32_t dz = 0;
    if (onObject) {
        if (!DropZAt(onObject, &dz)) return false;
    } else {
        // The land's heights are the map cell's (across the seam the view's cell lies
        // outside the map's numbers).
        const int8_t* corners = MapManager::GetCornerZ(MapManager::ToMapCell(FrameCell(cx, cy)));
        dz = (int32_t(corners[1]) + int32_t(corners[3])) / 2;
    }
    CPlayerMobile* player = CObjectManager::GetPlayer();
    // Without a player object the height of the map's centre is used, matching px and py, which
    // come from the centre anyway. At z 5 the line of sight starts at 17.
    const int32_t pz = player ? player->z : MapManager::GetCenterZ();
    if (!MapManager::LineOfSight(px, py, pz + 12, cx, cy, dz, 64)) return false;
    *z = dz;
    return true;
}

// Objects come before land. A pick that is not an object is passed on as null, which makes
// GroundDropAt() take the height from the land's corners.
bool CDragGump::dropOnGround(int32_t vx, int32_t vy) {
    CDrawItem* picked = DrawManager::PickObject(vx, vy, false);
    if (!picked) picked = DrawManager::PickLandTile(vx, vy);
    if (!picked) return false;
    int32_t dz = 0;
    if (!GroundDropAt(picked->x, picked->y, picked->IsObj() ? picked : nullptr, &dz)) return false;
    sendDropAt(CObjectManager::pickup.serial, picked->x, picked->y, dz, 0xffffffffu);
    return true;
}

// The order of cases matters: a mobile or a container takes the item into itself before the stack
// and surface tests are reached. An object that is not dynamic can serve only as a surface.
bool CDragGump::dropOnGameView(int32_t sx, int32_t sy) {
    int32_t ox = 0, oy = 0;
    uiHooks.playAreaOffset(&ox, &oy);
    const int32_t vx = sx - ox, vy = sy - oy;
    const CObjectManager::PickupMemory& h = CObjectManager::pickup;
    CObj* obj = uiHooks.objectAt(vx, vy);
    if (!obj) return dropOnGround(vx, vy);
    if (obj->IsDynamic()) {
        auto* d = static_cast<CDynamicObj*>(obj);
        if (obj->IsMobile()) {
            if (!obj->CanReach()) return false;
            SendDropItem(h.serial, -1, -1, 0, d->serial);
            return true;
        }
        if (obj->IsContainer()) {
            if (!obj->CanReach()) return false;
            ScreenRect area;
            GetContainerItemArea(GetContainerGumpArt(d->graphic), &area);
            int32_t pw = 0, ph = 0;
            HeldPictureSize(&pw, &ph);
            // The held picture must fit the container's item area: one 50 wide is refused by an
            // area 44 wide, while one of exactly 44 passes.
            if (area.right - area.left < pw || area.bottom - area.top < ph) return false;
            SendDropItem(h.serial, -1, -1, 0, d->serial);
            return true;
        }
        // Merging needs the same shown graphic, the same hue and the stackable flag on both sides.
        // A mismatch is not yet a refusal, since the object may still be a surface that carries
        // the item.
        if (d->DisplayedGraphic() == h.graphic + h.increment && d->hue == h.hue &&
            (h.tileFlags & TileFlag::STACKABLE) && (d->GetTileFlags() & TileFlag::STACKABLE)) {
            sendDropAt(h.serial, d->x, d->y, d->z, d->serial);
            return true;
        }
    }
    if (obj->GetTileFlags() & TileFlag::SURFACE) return dropOnGround(vx, vy);
    return false;
}

bool CDragGump::DropAtScreen(int32_t sx, int32_t sy) {
    CGump* under = CGumpManager::GetGumpAt(sx, sy, this, 0);
    CGump* view = gameView();
    if (!under || (!under->IsDropTarget() && under != view)) return false;
    const CObjectManager::PickupMemory& h = CObjectManager::pickup;
    int32_t lx = 0, ly = 0;
    toLocal(under, sx, sy, &lx, &ly);
    if (isMailbag) return false;
    if (h.serial == 0) return false;
    if (under == view) return dropOnGameView(sx, sy);
    if (under->IsPaperdoll()) {
        auto* doll = static_cast<CPaperdollGump*>(under);
        CMobile* mobile = doll->Mobile();
        if (!mobile) return false;
        // A worn container under the pointer is tried before wearing; a negative layer counts as
        // no worn item.
        const int32_t layer = doll->LayerAt(lx, ly, true);
        CDynamicObj* worn = layer >= 0 ? doll->ItemIn(layer) : nullptr;
        if (worn && worn->IsContainer()) {
            setPreview(nullptr, -1);
            SendDropItem(h.serial, -1, -1, 0, worn->serial);
            return true;
        }
        // This field is the permission to wear: dragStep() sets it only after finding the wearable
        // flag, a layer within 1 to 25 and nothing worn there.
        if (doll == previewPaperdoll) {
            const ItemTileData* t = TileData::Item(h.graphic + h.increment);
            SendEquipItem(h.serial, t ? t->layer : 0, mobile->serial);
            return true;
        }
        return false;
    }
    if (under->IsContainerGump()) {
        auto* window = static_cast<CContainerGump*>(under);
        CContainerObj* container = window->Container();
        if (!container || !container->CanReach()) return false;
        return window->DropAt(lx, ly) != 0;
    }
    // A spellbook window names its book by serial (it has no owner).
    if (under->IsSpellbookGump() && IsSpellbookDropGraphic(h.graphic + h.increment)) {
        // The window may still be open when its book is no longer known, so the lookup can give
        // null and the drop is refused.
        CDynamicObj* book = CObjectManager::FindObject(static_cast<CSpellbookGump*>(under)->bookSerial);
        if (!book) return false;
        SendDropItem(h.serial, -1, -1, 0, book->serial);
        return true;
    }
    return false;
}

namespace {

char g_cardName[CPaperdollGump::TITLE_BYTES] = {};

// The name the client knows for the mobile: its status record's (an open bar), else its
// paperdoll's title; nothing when neither is open.
void rememberCardName(CMobile* mobile) {
    const char* name = "";
    if (CStatusGump* bar = FindStatusBar(mobile))
        name = bar->name;
    else if (CGump* doll = CGumpManager::FindGumpForObject(mobile, 1, 0, CGumpManager::topGump, 0))
        name = static_cast<CPaperdollGump*>(doll)->title;
    // Copied, because the window that owns the text can close before the card asks for it. A
    // longer name is cut to the buffer and stays terminated.
    std::snprintf(g_cardName, sizeof g_cardName, "%s", name);
}

} // namespace

const char* GreetingCardName() { return g_cardName; }

void CDragGump::OnLButtonUp(int32_t lx, int32_t ly) {
    int32_t sx = lx, sy = ly;
    CGump::GumpToScreenCoords(this, &sx, &sy);
    CGump* under = CGumpManager::GetGumpAt(sx, sy, this, 0);
    // A release over nothing that takes items sends nothing and plays no sound; the drag goes on.
    if (!under || (!under->IsDropTarget() && under != gameView())) return;
    if (isMailbag) {
        // Only a mobile in the game view takes the greeting card.
        if (under != gameView()) return;
        int32_t ox = 0, oy = 0;
        uiHooks.playAreaOffset(&ox, &oy);
        CObj* obj = uiHooks.objectAt(sx - ox, sy - oy);
        if (obj && obj->IsMobile() && obj->IsDynamic()) {
            SendGreetingCardRequest(static_cast<CDynamicObj*>(obj)->serial);
            rememberCardName(static_cast<CMobile*>(obj));
        }
        // A release on the view ends the mailbag's drag whether or not a mobile was hit; over
        // another gump it returned above and goes on.
        Destroy(1);
        return;
    }
    if (DropAtScreen(sx, sy)) {
        Destroy(1);
        return;
    }
    // The gump stays alive after a refusal, so it takes the capture back to receive the next move
    // and release.
    playerWindowHooks.playSound(REFUSED_SOUND);
    MouseManager::SetCapture(this);
}

void CDragGump::Close() {
    if (!IsAlive()) return;
    // Compared first, so that closing an older gump cannot unregister a newer one.
    if (g_drag == this) g_drag = nullptr;
    setPreview(nullptr, -1);
    // The paperdoll the item came off shows its layer as held until the drag ends.
    if (sourcePaperdoll && sourcePaperdoll->IsAlive() && sourcePaperdoll->IsPaperdoll()) {
        auto* source = static_cast<CPaperdollGump*>(sourcePaperdoll);
        source->pressedLayer = -1;
        source->previewing = 0;
        source->SetDirty();
    }
    sourcePaperdoll = nullptr;
    // The mailbag's drag holds no object, so it leaves the flag as it is.
    if (!isMailbag) CObjectManager::holding = false;
    CGump::Close();
}
