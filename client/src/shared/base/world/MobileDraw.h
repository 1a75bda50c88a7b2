// Corpses, mobiles and the player drawn from animation frames: which record and frame a
// body shows for its facing and state, the frame rectangle and anchors, the equipment
// layers in their facing's order, the hue rules (notoriety, hidden, marked, help queue,
// ghost) and picking by frame pixels. The draw and bounds operations themselves are the
// classes' own (CCorpse, CMobile, CPlayerMobile); their bodies live in MobileDraw.cpp.
#pragma once
#include "core/HookTable.h"
#include <cstdint>

#include "render/AnimFrames.h"
#include "render/ScreenRect.h"

class CDrawItem;
class CDynamicObj;
class CMobile;
class CObj;

// What the mobile drawing asks of the layers above: the game view's mobile under the
// pointer, the target cursor, the player's war mode, the attack target, the mark set of the connection and the
// help queue's mobile. The composition root fills it; the defaults know of none.
struct MobileDrawHooks {
    CDynamicObj* (*mobileUnderMouse)() = [] {
        HookNotWired("MobileDrawHooks::mobileUnderMouse");
        return static_cast<CDynamicObj*>(nullptr);
    };
    bool (*targetCursorUp)() = [] {
        HookNotWired("MobileDrawHooks::targetCursorUp");
        return false;
    };
    // The war mode the server confirmed for the player (the game view highlights the mobile
    // under the pointer in it).
    bool (*playerInWarMode)() = [] {
        HookNotWired("MobileDrawHooks::playerInWarMode");
        return false;
    };
    uint32_t (*attackTarget)() = [] {
        HookNotWired("MobileDrawHooks::attackTarget");
        return uint32_t(0);
    };
    bool (*isMarked)(uint32_t serial) = [](uint32_t) {
        HookNotWired("MobileDrawHooks::isMarked");
        return false;
    };
    // -1 when the help queue shows no entry.
    uint32_t (*helpQueueMobile)() = [] {
        HookNotWired("MobileDrawHooks::helpQueueMobile");
        return uint32_t(0xFFFFFFFFu);
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("mobileUnderMouse", &MobileDrawHooks::mobileUnderMouse);
        visit("targetCursorUp", &MobileDrawHooks::targetCursorUp);
        visit("playerInWarMode", &MobileDrawHooks::playerInWarMode);
        visit("attackTarget", &MobileDrawHooks::attackTarget);
        visit("isMarked", &MobileDrawHooks::isMarked);
        visit("helpQueueMobile", &MobileDrawHooks::helpQueueMobile);
    }
};
static_assert(HookTableListsEveryEntry<MobileDrawHooks>());
extern MobileDrawHooks mobileDrawHooks;

namespace MobileDraw {

constexpr int32_t GHOST_HUE = 995;
constexpr int32_t HIDDEN_HUE = 995;
constexpr int32_t MARKED_HUE = 8;
constexpr int32_t HELP_QUEUE_HUE = 53;
constexpr int32_t HELP_QUEUE_MARKED_HUE = 368;
constexpr int32_t ROBE_HIDING_HAIR = 8270;

// Record index and frame number, and whether a facing is mirrored.
struct AnimChoice {
    int32_t index = 0;
    int32_t frame = 0;
};

// The record and frame of a body (or an equipment animation number) on a mobile:
// `runningFrame` -1 when no action runs, else the action's frame with `runningAction` its
// action plus repeat index.
AnimChoice GetMobileAnimIndex(int32_t body, int32_t direction, int32_t stepCounter, int32_t runningFrame,
                              int32_t runningAction, bool runningFlag, CMobile* mobile);
// The death pose a corpse of `body` shows, by its direction byte (bit 7: the second death).
AnimChoice GetCorpseAnimIndex(int32_t body, int32_t directionByte);

// A frame fetched from the animation files: the record is looked up afresh by every call,
// and what it gives is valid only until the next lookup.
enum class Lookup { Missing, Beyond, Empty, Bad, Found };
Lookup FetchFrame(const AnimChoice& choice, AnimFrames::Frame& frame, uint32_t* recordFrames = nullptr);

// The frame's rectangle at anchor (ax, ay). With `reachAnchor`, a frame whose bottom lies
// at or above the anchor reaches down to it; `shadowRows` gets the height the shadow room
// is made from.
ScreenRect FrameRect(const AnimFrames::Frame& f, bool mirror, int32_t ax, int32_t ay, bool reachAnchor,
                     int32_t* shadowRows = nullptr);
// Whole 44-pixel columns the picture reaches right of the anchor.
int32_t CellShiftFor(int32_t right, int32_t ax);

// Equipment layers in drawing order for a facing (25 entries, the mount first).
const int8_t* LayerOrder(int32_t facing);
// The layer's item is hidden by another worn item (a robe over the hair, a cloak ...).
bool IsLayerCovered(int32_t layer, CDynamicObj* const* slots);
// Hair and facial hair: tile-data layer 11 or 16.
bool IsHairItem(CObj* obj);
// The tile-data animation number of an item, 0 when it has none.
int32_t ItemAnimation(CObj* obj);
// The hue of the mobile's notoriety class 0..6, else 0.
int32_t NotorietyHueOf(CMobile* mobile);
// Bodies drawn without a shadow.
bool HasNoShadow(int32_t body);

// The item a mobile shows on `layer`: its own, or, for a mobile playing its death with the
// slot empty, the one its death corpse holds.
CDynamicObj* LayerItem(CMobile* mobile, int32_t layer, bool deathFallback);

// Anchors of a mobile or the player (world-screen pixels): x, the draw base line and the
// frame anchor's y (the step being shown moves the frame off the base line).
struct Anchor {
    int32_t x, base, y;
};
Anchor AnchorOf(CMobile* mobile);

// An attached effect wider or taller than the mobile's rectangle widens it evenly on both
// sides; the growth is kept in the mobile's two bounds values.
void GrowForEffects(CMobile* mobile, ScreenRect& r);

// Set while a big-mobile band draws its owner: the owner then is not clipped at its base.
extern bool drawingAsComponent;

} // namespace MobileDraw

// Pixel-exact picking of a corpse, mobile or player at world-screen point (px, py).
bool AnimHitTest(CDrawItem* item, int32_t px, int32_t py);
