/*
 * Shows a mobile's worn items as a window and turns the mouse into clicks, item pick-ups and
 * window moves. A server message leads through HandleOpenPaperdoll to ShowPaperdoll, which reuses
 * the mobile's window or builds one. Render paints background, body and layers into a frame
 * bitmap, and needsRender tells Draw and HitTest when that bitmap is out of date. A press stores
 * the layer under the pointer in pressedLayer; movement, the hover tick and the release then
 * decide between a drag, a single click and a double click. Buttons and mail use the flag isPlayer
 * to keep the player's own functions off other mobiles' windows.
 */
#include "ingame/CPaperdollGump.h"

#include <algorithm>
#include <cstring>

#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/CDragGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/OpenGump.h"
#include "ingame/PlayerWindows.h"
#include "net/PacketManager.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/Desktop.h"
#include "ui/MouseManager.h"
#include "ui/SkillNames.h"
#include "ui/UiHooks.h"
#include "ui/WindowSteps.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/TileData.h"

// Layers from back to front: Render paints in this order, so a later layer covers an earlier one.
// Each layer from 1 to 25 must appear exactly once, as a missing one would not be drawn.
const int32_t CPaperdollGump::NORMAL_ORDER[25] = {20, 5, 4, 3, 24, 19, 13, 17, 8, 9, 14, 15, 7,
                                                  23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 25};
// Only layer 19 has another place here: it comes after 15 instead of before 13, and so covers 13,
// 17, 8, 9, 14 and 15. LayerAt walks this table backwards, whichever order was drawn.
const int32_t CPaperdollGump::ALTERNATIVE_ORDER[25] = {20, 5, 4, 3, 24, 13, 17, 8, 9, 14, 15, 19, 7,
                                                       23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 25};

namespace {

constexpr int32_t BACKPACK_LAYER = 21, HELM_LAYER = 22, ROBE_LAYER = 24;
constexpr int32_t BODY_X = 8, BODY_Y = 19;
constexpr int32_t TITLE_HUE = 902;
constexpr ScreenRect PROFILE_RECT_AT{23, 196, 0, 0};
constexpr int32_t MAILBAG_ART = 4001, MAILBAG_UNREAD_ART = 4000;

// Unread mail waits (the messenger's last refresh said so).
bool g_mailUnread = false;

// Each paperdoll keeps a copy of this number in mailbagArt, so a change of the flag has to be
// carried to the open ones as SetPaperdollMailUnread does.
int32_t mailbagArtNow() { return g_mailUnread ? MAILBAG_UNREAD_ART : MAILBAG_ART; }

// A graphic without tile data gives 0, which WearArt turns into art 50000.
int32_t animationOf(int32_t graphic) {
    const ItemTileData* t = TileData::Item(graphic);
    return t ? t->animation : 0;
}

// The right and bottom edges are outside: art 20 wide at x 80 is hit from 80 to 99. If no size is
// found, w and h stay 0 and nothing is hit.
bool artRect(int32_t art, int32_t ax, int32_t ay, int32_t px, int32_t py) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    return px >= ax && py >= ay && px < ax + w && py < ay + h;
}

// The words appear over the player's backpack, not over the window, so nothing is shown while
// there is no player or layer 21 is empty. The paperdoll goes along as holder, and its Close
// removes the barks it holds.
void showBark(CGump* holder, const char* text) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    CDynamicObj* backpack = player ? player->layers[BACKPACK_LAYER] : nullptr;
    if (backpack) backpack->AddOverheadText(text, 995, 3, holder, 0);
}

// This is the one button that other mobiles' paperdolls have too, so it works on the owner and not
// on the player. The owner may be gone by the time of the click, hence the check.
void PaperdollStatusCallback(CGump* owner) {
    auto* doll = static_cast<CPaperdollGump*>(owner);
    CMobile* mobile = doll->Mobile();
    if (!mobile) return;
    // The player's open bar is raised in its full form.
    CStatusGump* open = FindStatusBar(mobile);
    if (open && open->minimized && mobile->IsPlayer()) open->ShowFullForm();
    CGumpManager::OpenGump(mobile, 8, nullptr, 0, 1);
    SendMobileQuery(4, mobile->serial);
}

void PaperdollWarModeCallback(CGump* owner) {
    if (static_cast<CPaperdollGump*>(owner)->isPlayer) playerWindowHooks.toggleWarMode();
}

void PaperdollJournalCallback(CGump*) { CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0); }

// No window is opened here: the button sends query 5 for the player's serial and sets the skill
// gump flag.
void PaperdollSkillsCallback(CGump* owner) {
    auto* doll = static_cast<CPaperdollGump*>(owner);
    if (!doll->isPlayer || !doll->Mobile()) return;
    SendMobileQuery(5, doll->Mobile()->serial);
    SetSkillGumpFlag(true);
}

void PaperdollChatCallback(CGump*) { playerWindowHooks.openChat(); }
void PaperdollOptionsCallback(CGump*) { CGumpManager::OpenGump(nullptr, 5000, nullptr, 0, 0); }
void PaperdollHelpCallback(CGump*) { playerWindowHooks.sendHelpRequest(); }
void QuitQuestionCallback(CGump*) { playerWindowHooks.askQuit(); }

} // namespace

// The flag is stored first, so paperdolls built later pick it up in their constructor, and the
// walk then brings the open ones up to date. The static cast is valid only after IsPaperdoll has
// said yes.
void SetPaperdollMailUnread(bool unread) {
    g_mailUnread = unread;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (!g->IsAlive() || !g->IsPaperdoll()) continue;
        auto* doll = static_cast<CPaperdollGump*>(g);
        if (EnableMessenger) doll->mailbagArt = mailbagArtNow();
        doll->SetDirty();
    }
}

// Tells Render which worn items others cover: an item in layer 24 hides 3 and 4, one in 22 hides
// 13 and 19, and layer 11 is hidden only when the item in 22 has graphic 8270. Null slots hide
// nothing.
bool IsLayerHidden(int32_t layer, CDynamicObj* const* slots) {
    if (!slots) return false;
    if ((layer == 3 || layer == 4) && slots[ROBE_LAYER]) return true;
    if (layer == 11 && slots[HELM_LAYER] && slots[HELM_LAYER]->graphic == 8270) return true;
    if ((layer == 13 || layer == 19) && slots[HELM_LAYER]) return true;
    return false;
}

// Finds the picture of a worn item from its animation number. For animation 538 a female body gets
// 60538 if that art has a size, and otherwise falls back to 50538. Hit tests use the 50000 range
// for both bodies.
int32_t WearArt(int32_t graphic, bool femaleBody, bool forHitTest) {
    const int32_t animation = animationOf(graphic);
    if (femaleBody && !forHitTest) {
        int32_t w = 0, h = 0;
        GetGumpArtSize(60000 + animation, &w, &h);
        if (w > 0 && h > 0) return 60000 + animation;
    }
    return 50000 + animation;
}

CPaperdollGump::CPaperdollGump(int32_t gx, int32_t gy, CGump* parentGump, CMobile* mobile, const char* text,
                               int32_t warMode)
    : CGump(gx, gy, parentGump, mobile, 2, 0, 0) {
    label = "paperdoll gump";
    // Its art's size places it beside the game view and keeps it on the screen.
    gumpArt = ART;
    GetGumpArtSize(ART, &width, &height);
    width = std::max(width, 1);
    height = std::max(height, 1);
    stride = width;
    GetGumpArtSize(2030, &minimizedWidth, &minimizedHeight);
    // The index matches currentFrame: 0 is the full window, which Render repaints, and 1 is the
    // minimized picture, which is drawn once here because it doesn't change.
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    frames[1] = std::make_unique<FrameBitmap>(std::max(minimizedWidth, 1), std::max(minimizedHeight, 1));
    DrawGumpArt(CopySpanTransparent, 2030, 0, 0, frames[1]->surface());
    // Must be set before addButtons, which reads it to choose the buttons.
    isPlayer = mobile && mobile->IsPlayer();
    SetTitle(text);
    if (EnableMessenger) mailbagArt = mailbagArtNow();
    if (mobile) mobile->AttachGump(this);
    addButtons();
    uint16_t art[3];
    WarButtonArt(warMode != 0, art);
    // Comes after addButtons, which creates warButton; on another mobile's paperdoll there is no
    // such button and the call does nothing.
    SetWarButtonArt(art);
}

// Fills art in the order normal, pressed, hover, which SetWarButtonArt relies on. The caller must
// provide room for three values.
void CPaperdollGump::WarButtonArt(bool war, uint16_t art[3]) {
    static const uint16_t kWar[3] = {2024, 2025, 2026};
    static const uint16_t kPeace[3] = {2021, 2022, 2023};
    std::memcpy(art, war ? kWar : kPeace, sizeof kWar);
}

void CPaperdollGump::SetWarButtonArt(const uint16_t art[3]) {
    if (!warButton) return;
    warButton->gumpArt = art[0];
    warButton->pressedArt = art[1];
    warButton->hoverArt = art[2];
}

CPaperdollGump::~CPaperdollGump() = default;

// Clearing the whole field and copying at most one byte less than its size leaves a terminating
// zero in every case. A null text gives an empty title.
void CPaperdollGump::SetTitle(const char* text) {
    // The server's title may fill its field without a terminating zero: 59 bytes are kept.
    std::memset(title, 0, sizeof title);
    if (text) std::strncpy(title, text, sizeof title - 1);
    needsRender = 1;
}

void CPaperdollGump::addButtons() {
    struct Button {
        int32_t x, y, normal, pressed, hover;
        ButtonCallback callback;
    };
    const Button status{185, 233, 2027, 2028, 2029, PaperdollStatusCallback};
    const Button own[] = {
        {185, 205, 2021, 2022, 2023, PaperdollWarModeCallback},    {185, 124, 2012, 2013, 2014, PaperdollJournalCallback},
        {185, 151, 2015, 2016, 2017, PaperdollSkillsCallback}, {185, 179, 2018, 2019, 2020, PaperdollChatCallback},
        {185, 71, 2006, 2007, 2008, PaperdollOptionsCallback}, {185, 44, 2031, 2032, 2033, PaperdollHelpCallback},
        {185, 98, 2009, 2010, 2011, QuitQuestionCallback},
    };
    // Linking with this as the parent makes the button a child, which DrawChildren then paints
    // over the frame.
    auto make = [this](const Button& b) {
        auto* button = new CButtonGump(b.x, b.y, CButtonGump::PUSH, 0, b.callback, b.normal, b.pressed, 0);
        button->hoverArt = b.hover;
        CGump::Link(button, this);
        return button;
    };
    make(status);
    // Other mobiles' paperdolls end here with the status button alone, so warButton is not set for
    // them.
    if (!isPlayer) return;
    for (const Button& b : own) {
        CButtonGump* button = make(b);
        // The callback serves to recognise a button in the table. The war button is remembered
        // because its art is exchanged later.
        if (b.callback == PaperdollWarModeCallback) warButton = button;
        // Without bit 0 of the feature flag the chat button is still created, but disabled.
        if (b.callback == PaperdollChatCallback && !(GetFeatureFlag() & 1)) button->disabled = 1;
    }
    CGump::Link(new CButtonGump(223, 258, 245, 280, CButtonGump::PUSH, 0, CGump::Minimize, 0), this);
}

// The cast holds only for a mobile, so callers go through here instead of casting owner
// themselves, and must expect null.
CMobile* CPaperdollGump::Mobile() const {
    if (!owner || !owner->IsMobile()) return nullptr;
    return static_cast<CMobile*>(owner);
}

// The range check comes before the array access because pressedLayer can be -1 for no layer. An
// empty layer gives null as well.
CDynamicObj* CPaperdollGump::ItemIn(int32_t layer) const {
    CMobile* m = Mobile();
    if (!m || layer < 0 || layer >= CMobile::LAYERS) return nullptr;
    return m->layers[layer];
}

void CPaperdollGump::Render() {
    KVReport::message("ReDraw Paperdoll Gump\n");
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& frame = *frames[0];
    // Without clearing, items taken off would remain in the picture. Zero is also the value
    // HitTest takes as a miss.
    std::fill(frame.pixels.begin(), frame.pixels.end(), uint16_t(0));
    const Surface s = frame.surface();
    DrawGumpArt(CopySpanTransparent, isPlayer ? 2000 : 2001, 0, 0, s);
    FontManager::DrawstringBuf(ClippedSurface(s, ScreenRect{0, 0, width, height - 22}), 39, isPlayer ? 264 : 263, 1,
                               TITLE_HUE, title, 186);
    CMobile* mobile = Mobile();
    // Without a mobile the window still has its background and title, but no body, items or
    // scrolls.
    if (!mobile) return;
    DrawGumpArt(CopySpanTransparent, 2002, PROFILE_RECT_AT.left, PROFILE_RECT_AT.top, s);
    if (isPlayer) DrawGumpArt(CopySpanTransparent, 2002, 37, 196, s);
    // A mailbagArt of 0 means none has been set, and the bag without unread mail, 4001, is used.
    // The mouse methods use the same fallback, so the clickable area matches the drawing.
    if (isPlayer && EnableMessenger) DrawGumpArt(CopySpanTransparent, mailbagArt ? mailbagArt : 4001, 80, 4, s);

    const int32_t body = mobile->graphic;
    int32_t bodyArt = -1;
    bool humanBody = true;
    // Art 12 or 13 is the body under the items. Body 987 chooses between them by bit 0x02 of the
    // status flags, and any other body gets no body art and later shows only its backpack.
    if (body == 400 || body == 402) bodyArt = 12;
    else if (body == 401 || body == 403) bodyArt = 13;
    else if (body == 987) bodyArt = (mobile->statusFlags & 0x02) ? 13 : 12;
    else humanBody = false;
    const int32_t mobileHue = ItemHueEntry(mobile->hue);
    // Body 987 takes two pictures: the body first, with the fixed value 1001 if the mobile has a
    // hue, then 50987 over it in the mobile's own hue.
    if (body == 987) {
        DrawGumpArt(mobile->hue ? HueSpanTransparent : CopySpanTransparent, bodyArt, BODY_X, BODY_Y, s,
                    mobile->hue ? 1001 : 0);
        DrawGumpArt(mobile->hue ? HueSpanTransparent : CopySpanTransparent, 50987, BODY_X, BODY_Y, s, mobileHue);
    } else if (bodyArt >= 0) {
        DrawGumpArt(mobile->hue ? PartialHueSpanTransparent : CopySpanTransparent, bodyArt, BODY_X, BODY_Y, s,
                    mobileHue);
    }
    const bool female = bodyArt == 13;
    // Either animation 538 in layer 13 or 528 in layer 19 is enough to bring layer 19 in front.
    const bool alternative = (mobile->layers[13] && animationOf(mobile->layers[13]->DisplayedGraphic()) == 538) ||
                             (mobile->layers[19] && animationOf(mobile->layers[19]->DisplayedGraphic()) == 528);
    const int32_t* order = alternative ? ALTERNATIVE_ORDER : NORMAL_ORDER;
    for (int32_t i = 0; i < 25; ++i) {
        const int32_t layer = order[i];
        CDynamicObj* item = mobile->layers[layer];
        if (!item) continue;
        if (!humanBody && layer != BACKPACK_LAYER) continue;
        if (IsLayerHidden(layer, mobile->layers)) continue;
        const int32_t graphic = item->DisplayedGraphic();
        const bool partial = ItemTileFlags(graphic) & TileFlag::PARTIAL_HUE;
        // An item without a hue is copied as it is; the tile flag decides whether a hue goes on
        // part of the picture or on all of it.
        SpanFn span = !item->hue ? CopySpanTransparent : partial ? PartialHueSpanTransparent : HueSpanTransparent;
        DrawGumpArt(span, WearArt(graphic, female, false), BODY_X, BODY_Y, s, ItemHueEntry(item->hue));
    }
    // A pick-up or a wear preview shows the held item in the pressed layer, translucent.
    const CObjectManager::PickupMemory& held = CObjectManager::pickup;
    // Layer numbers run from 1 to 25, so the -1 for no layer is left out. This comes after the
    // loop and therefore lies over all worn items.
    if (pressedLayer >= 1 && pressedLayer <= 25 && held.serial != 0 && CObjectManager::holding) {
        const int32_t graphic = held.graphic + held.increment;
        DrawGumpArt(held.hue ? HueTranslucentSpanTransparent : TranslucentSpanTransparent,
                    WearArt(graphic, female, false), BODY_X, BODY_Y, s, ItemHueEntry(held.hue));
    }
    mobile->Invalidate();
}

void CPaperdollGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    // Changes only set needsRender, so several of them between two draws cost one repaint.
    if (needsRender) {
        Render();
        needsRender = 0;
    }
    currentFrame = minimized ? 1 : 0;
    DrawFrame(rect);
    DrawChildren(rect);
}

int32_t CPaperdollGump::HitTest(int32_t hx, int32_t hy) {
    // The answer is read from the pixels, so a stale frame has to be repainted first. The
    // minimized picture is never repainted and needs no such step.
    if (needsRender && !minimized) {
        Render();
        needsRender = 0;
    }
    currentFrame = minimized ? 1 : 0;
    const FrameBitmap* b = CurrentBitmap();
    if (!b || hx < 0 || hy < 0 || hx >= b->width || hy >= b->height) return 0;
    // A pixel of 0 is a hole in the window's shape and doesn't count as a hit.
    return b->at(hx, hy) != 0;
}

// Returns the frontmost layer whose art has a pixel under the point, or -1. The limits follow from
// BODY_X 8 and BODY_Y 19: at px 8 and py 19 the position inside the art is 0, 0, and anything
// smaller would be negative.
int32_t CPaperdollGump::LayerAt(int32_t px, int32_t py, bool includeBackpack) {
    if (minimized || px <= 7 || py <= 18) return -1;
    CMobile* mobile = Mobile();
    if (!mobile) return -1;
    for (int32_t i = 24; i >= 0; --i) {
        const int32_t layer = ALTERNATIVE_ORDER[i];
        // Layers 11 and 16 can't be hit at all. A press leaves the backpack out, so it can't be
        // dragged off, while single and double clicks include it.
        if (layer == 11 || layer == 16 || (layer == BACKPACK_LAYER && !includeBackpack)) continue;
        CDynamicObj* item = mobile->layers[layer];
        if (!item) continue;
        const int32_t art = WearArt(item->DisplayedGraphic(), false, true);
        if (art == 0 || art >= 0xFFF6) continue;
        // Where the art is empty the search goes on to the layer behind it.
        if (GetGumpArtPixel(art, px - BODY_X, py - BODY_Y)) return layer;
    }
    return -1;
}

void CPaperdollGump::OnLButtonDown(int32_t px, int32_t py) {
    leftHeld = 1;
    dragX = px;
    dragY = py;
    CGump::BringToFront(this, 0);
    CountPress(&clickState, &clickDownTick);
    pressedLayer = LayerAt(px, py, false);
    // A worn item under the pointer wins over the mailbag. Storing MAILBAG_LAYER makes
    // pressedLayer non-negative, so a drag takes the mailbag instead of moving the window.
    if (pressedLayer < 0 && isPlayer && EnableMessenger && artRect(mailbagArt ? mailbagArt : 4001, 80, 4, px, py)) {
        pressedLayer = MAILBAG_LAYER;
        mailbagPressed = 1;
    }
}

// Turns the press into a pick-up, from a movement or a long press. Resetting the click state first
// keeps the same press from counting as a click afterwards.
void CPaperdollGump::startDrag() {
    clickMoved = 1;
    clickState = 0;
    if (pressedLayer == MAILBAG_LAYER) {
        if (isPlayer && EnableMessenger && mailbagPressed) {
            // The drag gump takes the mouse: the press ends here.
            WindowSteps::EndPressAtPickUp(*this);
            pressedLayer = -1;
            mailbagPressed = 0;
            auto* drag = new CDragGump(mailbagArt ? mailbagArt : 4001);
            drag->isMailbag = 1;
            mailbagDrag = drag;
            uiHooks.showSystemMessage(0, 3, "Drag the mailbag to another player to give them your greeting card.");
        }
        return;
    }
    // Only the living player's own items can be picked up; in other cases the press has no further
    // effect. The upper limit keeps special values out of the layer lookup.
    if (pressedLayer < 0 || pressedLayer >= 65300 || !isPlayer || CObjectManager::PlayerIsGhost()) return;
    CDynamicObj* item = ItemIn(pressedLayer);
    if (!item) return;
    // The pressed layer stays while the item is held (drawn translucent there); the drag
    // gump's end lets go of it.
    WindowSteps::EndPressAtPickUp(*this);
    CObjectManager::GetObject(item, 0);
    // There may be no drag gump after the pick-up. If there is, it holds a plain pointer to this
    // window, which Close has to clear.
    if (CDragGump* drag = CurrentDragGump()) drag->sourcePaperdoll = this;
    needsRender = 1;
}

// A press on an item or the mailbag waits until the pointer has left the slop and then starts a
// pick-up. A press elsewhere moves the window from the first step, by the distance from the press
// point.
void CPaperdollGump::OnMouseDrag(int32_t px, int32_t py) {
    MouseManager::SetCursor(0);
    if (!leftHeld) return;
    if (WindowSteps::PastPressSlop(*this, px, py)) {
        WindowSteps::PressMoved(*this, px, py);
        if (pressedLayer >= 0) {
            startDrag();
            return;
        }
    }
    if (pressedLayer < 0) CGump::MoveBy(this, px - dragX, py - dragY, 1);
}

// Settles presses that time decides: a long press picks the item up without movement, and an
// expired click becomes a single click at the place where the button went down.
void CPaperdollGump::OnHoverTick() {
    switch (WindowSteps::ExpirePickUpPress(*this)) {
    case WindowSteps::PressExpiry::LongPress:
        if (pressedLayer >= 0) startDrag();
        break;
    case WindowSteps::PressExpiry::Click: singleClick(dragX, dragY); break;
    case WindowSteps::PressExpiry::None: break;
    }
}

void CPaperdollGump::singleClick(int32_t px, int32_t py) {
    const int32_t layer = LayerAt(px, py, true);
    if (CDynamicObj* item = layer >= 0 ? ItemIn(layer) : nullptr) {
        // An open target cursor gets the item first. If targetObject refuses it, the click goes on
        // to the server as an ordinary one.
        if (uiHooks.targetingInProgress() && playerWindowHooks.targetObject(item)) return;
        SendSingleClickOn(item->serial);
        return;
    }
    // The profile scroll answers on every paperdoll, the mailbag and party scroll only on the
    // player's own, as they are drawn.
    if (artRect(2002, PROFILE_RECT_AT.left, PROFILE_RECT_AT.top, px, py)) showBark(this, "Character Profile");
    if (isPlayer && EnableMessenger && artRect(mailbagArt ? mailbagArt : 4001, 80, 4, px, py)) showBark(this, "Mailbag");
    if (isPlayer && artRect(2002, 37, 196, px, py)) showBark(this, "Party Manifest");
}

void CPaperdollGump::doubleClick(int32_t px, int32_t py) {
    if (uiHooks.targetingInProgress()) return;
    // Tested before any position, because the areas below belong to the full window and mean
    // nothing on the small picture.
    if (minimized) {
        CGump::Restore(this);
        return;
    }
    const int32_t layer = LayerAt(px, py, true);
    if (CDynamicObj* item = layer >= 0 ? ItemIn(layer) : nullptr) {
        // A ghost can use only an item with graphic 51; for others the player is told why and
        // nothing is sent.
        if (CObjectManager::PlayerIsGhost() && item->graphic != 51) {
            if (CPlayerMobile* player = CObjectManager::GetPlayer())
                player->AddOverheadText("I am dead and cannot do that.", 995, 3, nullptr, 0);
            return;
        }
        CObjectManager::UseObject(item);
        return;
    }
    CMobile* mobile = Mobile();
    if (mobile && artRect(2002, PROFILE_RECT_AT.left, PROFILE_RECT_AT.top, px, py))
        playerWindowHooks.requestProfile(WireSerial(mobile->serial));
    if (isPlayer && EnableMessenger && artRect(mailbagArt ? mailbagArt : 4001, 80, 4, px, py))
        playerWindowHooks.openMessenger();
    if (isPlayer && artRect(2002, 37, 196, px, py)) playerWindowHooks.openParty();
}

// Handles only the double click; a single click is left to OnHoverTick, which waits until it can
// no longer become a double one.
void CPaperdollGump::OnLButtonUp(int32_t px, int32_t py) {
    if (WindowSteps::ReleasePickUpPress(*this) == WindowSteps::PressRelease::DoubleClick) doubleClick(px, py);
    // During a preview the layer is kept, since Render needs it to draw the held item there.
    if (!previewing) pressedLayer = -1;
    mailbagPressed = 0;
    MouseManager::ReleaseCaptureOf(this);
}

void CPaperdollGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

void CPaperdollGump::OnMouseOver(int32_t, int32_t) { MouseManager::SetCursor(uiHooks.targetingInProgress() ? 19 : 0); }

// The drag gump can outlive this window, so its pointers back are cleared before the window goes.
// The check at the top makes a second call harmless.
void CPaperdollGump::Close() {
    if (!IsAlive()) return;
    DestroyBarksHeldBy(this);
    if (CDragGump* drag = CurrentDragGump()) {
        if (drag->previewPaperdoll == this) drag->previewPaperdoll = nullptr;
        if (drag->sourcePaperdoll == this) drag->sourcePaperdoll = nullptr;
    }
    mailbagDrag = nullptr;
    warButton = nullptr;
    CGump::Close();
}

// Keeps one paperdoll for each mobile: an open one is restored, retitled, brought onto the screen
// and raised. The flags are used only when a new one is built, to choose the war button's art.
// Returns null without a mobile.
CGump* ShowPaperdoll(CMobile* mobile, const char* text, int32_t flags) {
    if (!mobile) return nullptr;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (g->IsPaperdoll() && g->owner == mobile) {
            auto* doll = static_cast<CPaperdollGump*>(g);
            if (doll->minimized) CGump::Restore(doll);
            doll->SetTitle(text);
            CGump::ClampToScreen(doll);
            CGump::BringToFront(doll, 0);
            return doll;
        }
    }
    // Right edge at the screen's right edge: every paperdoll's frame has art 2000's size (another
    // mobile's background, 2001, is drawn into it); 10 is the opener's kind number, not an art.
    int32_t w = 0, h = 0;
    GetGumpArtSize(CPaperdollGump::ART, &w, &h);
    auto* doll = new CPaperdollGump(BackBuffer.width - w, 0, nullptr, mobile, text, flags);
    CGump::Link(doll, nullptr);
    // The saved desktop place belongs to the player's window, so other mobiles must not use it up.
    if (mobile->IsPlayer()) PlaceRestoredPaperdoll(doll);
    return doll;
}

// The position is written after Minimize, so the saved place is the one that counts. The
// beside-view flag is cleared on use and so works once, and its placement comes last and overrides
// the saved one.
void PlaceRestoredPaperdoll(CGump* doll) {
    Desktop::PendingPlacement saved;
    if (Desktop::TakePending(DSK_PAPERDOLL, saved)) {
        if (saved.minimized == 1) CGump::Minimize(doll);
        doll->x = saved.x;
        doll->y = saved.y;
    }
    if (Desktop::state.paperdollBesideView) {
        Desktop::state.paperdollBesideView = false;
        CGump::PlaceBesideGameView(doll);
    }
}

void HandleOpenPaperdoll(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    char text[CPaperdollGump::TITLE_BYTES];
    r.fixedString(text, sizeof text, CPaperdollGump::TITLE_BYTES);
    const uint8_t flags = r.u8();
    // One check after all the reads covers them together, so nothing read may be used before it.
    if (!r.ok()) {
        PacketManager::DropShortMessage("PacketManager", "HandleOpenPaperdoll", length);
        return;
    }
    // The serial comes from the server and may name nothing or an item; the cast below needs a
    // mobile.
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    if (!obj || !obj->IsMobile()) {
        KVReport::warning("PacketManager::HandleOpenPaperdoll: no mobile 0x%08x; dropped.\n", unsigned(serial));
        return;
    }
    ShowPaperdoll(static_cast<CMobile*>(obj), text, flags);
}
