/*
 * Turns mobiles and corpses into animation frames, draws those frames, and works out the rectangle
 * they cover and whether a point hits them. Each job takes the same path: a body or item animation
 * number and a pose give a record index and frame number, FetchFrame reads the frame, and it is
 * placed around an anchor point. A frame lasts only until the next lookup, which dictates the
 * order of many steps. While the world passes run, a mobile's composed picture is remembered and
 * reused for its further rectangles. Seated mobiles go through separate routines.
 */
#include "world/MobileDraw.h"
#include "world/AttachedEffects.h"

#include <algorithm>
#include <vector>

#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "world/CBigMobComponent.h"
#include "world/CContainerObj.h"
#include "world/CDHDCache.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MobilePictures.h"
#include "world/SeatedMobiles.h"
#include "world/TileData.h"

KV_HOOK_TABLE(MobileDrawHooks, mobileDrawHooks)

using AnimFrames::Frame;

namespace MobileDraw {

// While this is set, bodies below 400 and corpses are not cut off at their base line. It is shared
// by all drawing here, so it must be cleared again before ordinary world drawing.
bool drawingAsComponent = false;

namespace {

constexpr int32_t ANIM_INDEX_FILE = 5;
constexpr int32_t ANIM_DATA_FILE = 6;
// Kept apart from 0 because 0 can itself be forced: NotorietyHueOf returns 0 for a notoriety
// outside 0..6.
constexpr int32_t NO_HUE = -1;

bool inList(const int32_t* list, size_t n, int32_t v) {
    for (size_t i = 0; i < n; ++i)
        if (list[i] == v) return true;
    return false;
}

bool isWarStance(int32_t a) {
    static constexpr int32_t l[] = {611, 612, 613, 614, 615, 616, 617, 621, 624, 626,
                                    628, 634, 636, 639, 641, 646, 648, 649, 651};
    return inList(l, std::size(l), a);
}

bool isWalkingAnim(int32_t a) {
    static constexpr int32_t l[] = {576, 577, 578, 579, 580, 581, 582, 992, 993};
    return inList(l, std::size(l), a);
}

// Stays within 0..m-1 for a negative counter as well: -1 with m = 9 gives (-1 + 9) % 9 = 8, where
// the plain remainder would be -1. m must not be 0.
int32_t positiveModulo(int32_t v, int32_t m) { return ((v % m) + m) % m; }

// The action and frame modulus of a body's walking, running or standing pose.
void chooseAction(int32_t body, bool running, CMobile* m, int32_t& action, int32_t& modulus) {
    const bool standing = m && m->standing != 0;
    if (body < 150) {
        if (standing) {
            const bool idles = body == 13 || body == 15 || body == 16;
            action = idles ? 8 : 1;
            modulus = idles ? 6 : 1;
        } else {
            static constexpr int32_t runners[] = {4, 5, 6, 9, 10, 12, 30, 39, 59, 60, 61};
            action = running && inList(runners, std::size(runners), body) ? 19 : 0;
            modulus = 10;
        }
        return;
    }
    if (body < 400) {
        if (standing) {
            action = 2;
            modulus = 1;
        } else {
            action = running ? 1 : 0;
            modulus = body < 200 ? 10 : 5;
        }
        return;
    }
    CDynamicObj* hand = m ? m->layers[2] : nullptr;
    const int32_t handAnim = hand ? ItemAnimation(hand) : 0;
    // The number passed as body may be an item's animation, since choiceFor is called for each
    // layer. Comparing it with the hand item's own animation gives the light actions to the light
    // source alone: standing on foot without war mode, the light runs through action 0 while the
    // body holds action 4.
    const bool light = hand && body == handAnim && (hand->GetTileFlags() & TileFlag::LIGHT_SOURCE);
    const bool mounted = m && m->graphic >= 400 && m->IsMounted();
    const bool war = m && m->warMode && !m->HasBody402or403();
    if (standing) {
        if (body == 574) {
            action = 0;
            modulus = 10;
        } else if (mounted) {
            action = light ? 28 : 25;
            modulus = light ? 7 : 1;
        } else if (war) {
            CDynamicObj* first = m->layers[1];
            // One item from the list in either layer 1 or layer 2 is enough for action 8. The body
            // and each equipment layer reach the same answer, because the test looks at the
            // mobile's layers and not at the animation being chosen.
            const bool stance = (first && isWarStance(ItemAnimation(first))) || (hand && isWarStance(handAnim));
            action = light ? 2 : stance ? 8 : 7;
            modulus = light ? 10 : 1;
        } else {
            action = light ? 0 : 4;
            modulus = light ? 10 : 1;
        }
        return;
    }
    if (mounted) {
        action = running ? 24 : 23;
        modulus = 5;
    } else if (running) {
        // A hand item from the walking list counts as an empty hand, so the run stays at action 2
        // and the walk below at action 0.
        action = (!hand || isWalkingAnim(handAnim)) ? 2 : 3;
        modulus = 10;
    } else if (war) {
        action = 15;
        modulus = 10;
    } else {
        action = (!hand || isWalkingAnim(handAnim)) ? 0 : 1;
        modulus = 10;
    }
}

void unite(ScreenRect& r, const ScreenRect& o) {
    r.left = std::min(r.left, o.left);
    r.top = std::min(r.top, o.top);
    r.right = std::max(r.right, o.right);
    r.bottom = std::max(r.bottom, o.bottom);
}

ScreenRect pointRect(int32_t px, int32_t py) { return ScreenRect{px, py, px, py}; }

// The content of a container with a serial, or null.
CDynamicObj* contentWithSerial(CContainerObj* c, uint32_t serial) {
    // Serial 0 stands for an empty layer, so it ends the search before it could match an item
    // whose serial is 0.
    if (!c || serial == 0) return nullptr;
    for (CObj* e = c->firstContent; e; e = e->worldNext) {
        CDynamicObj* d = static_cast<CDynamicObj*>(e);
        if (d->serial == serial) return d;
    }
    return nullptr;
}

bool validAnimation(int32_t a) { return a >= 400 && a < 1000; }

bool stepRunning(CMobile* m) {
    return m->IsPlayer() ? static_cast<CPlayerMobile*>(m)->playerRunning != 0 : m->running != 0;
}

AnimChoice choiceFor(CMobile* m, int32_t body) {
    // The running action and its frame are passed along with the step counter. GetMobileAnimIndex
    // uses the action unless the frame is -1, and only then picks a pose from the step counter and
    // the mobile's state.
    return GetMobileAnimIndex(body, m->direction, m->stepCounter, m->GetAnimationFrame(),
                              m->anim.action + m->anim.repeatIndex, stepRunning(m), m);
}

Surface clipBottom(const Surface& target, int32_t bottom) {
    Surface s = target;
    // The lower edge moves up but not past the top of the clip, so a base line above the surface
    // leaves an empty clip and not an inverted one.
    if (s.clip.bottom > bottom) s.clip.bottom = std::max(bottom, s.clip.top);
    return s;
}

uint32_t itemHue(CDynamicObj* item, int32_t forced, bool ghostPlayer) {
    // A ghost player sees the item in GHOST_HUE without the partial flag. In other cases the flag
    // comes from the displayed graphic and is added to a forced hue too.
    if (ghostPlayer) return GHOST_HUE;
    uint32_t h = forced != NO_HUE ? uint32_t(forced) : item->hue;
    if (ItemTileFlags(item->DisplayedGraphic()) & TileFlag::PARTIAL_HUE) h |= AnimFrames::HUE_PARTIAL;
    return h;
}

void uniteLayers(CMobile* m, ScreenRect& r, const Anchor& a, bool mirror, bool player, bool frameOnly);

// The mobile's and the player's bounds (steps shared by both).

void mobileBounds(CMobile* m, ScreenRect* out) {
    const bool player = m->IsPlayer();
    const Anchor a = AnchorOf(m);
    m->drawBaseLine = a.base;
    // With `out` the caller gets the rectangle of the frames without room for shadows, and `out`
    // is left untouched when there is no frame to measure. The base line, frame count, cell shift
    // and effect bounds of the mobile are still updated.
    ScreenRect& r = out ? *out : m->screenRect;
    if (m->graphic >= 1000) {
        if (!out) r = pointRect(a.x, a.y);
        return;
    }
    const int32_t body = m->HasBody402or403() ? m->graphic - 2 : m->graphic;
    const bool mirror = AnimFrames::IsMirrored(m->direction);
    Frame f;
    uint32_t count = 0;
    const Lookup got = FetchFrame(choiceFor(m, body), f, &count);
    if (got != Lookup::Missing && got != Lookup::Bad) m->anim.frameCount = int32_t(count);
    if (got != Lookup::Found) {
        // When the pose asks for a frame past the end of the record, another mobile keeps its
        // previous rectangle, while the player's shrinks to the anchor point. The other failures
        // shrink both.
        if (!out && (got != Lookup::Beyond || player)) r = pointRect(a.x, a.y);
        return;
    }
    int32_t rows = 0;
    r = FrameRect(f, mirror, a.x, a.y, true, &rows);
    // Taken from the body's frame alone, so it has to come before the rectangle is widened for the
    // shadow, the layers and the effects.
    m->cellShift = CellShiftFor(r.right, a.x);
    const bool shadowRoom =
        !out && !HasNoShadow(m->graphic) && (!player || (!(m->statusFlags & 0x80) && !m->HasBody402or403()));
    // The shadow reaches to the right by half the rows between the frame's top and the anchor: 60
    // rows of frame standing 4 above the anchor give 64 rows and 32 more pixels.
    if (shadowRoom) r.right += rows / 2;
    if (m->graphic >= 400) uniteLayers(m, r, a, mirror, player, out != nullptr);
    GrowForEffects(m, r);
}

void uniteLayers(CMobile* m, ScreenRect& r, const Anchor& a, bool mirror, bool player, bool frameOnly) {
    for (int32_t l = 1; l <= 25; ++l) {
        if (l == 21) continue;
        if (player && m->layers[l] && IsLayerCovered(l, m->layers)) continue;
        CDynamicObj* item = LayerItem(m, l, !player);
        if (!item) continue;
        const int32_t an = ItemAnimation(item);
        if (!validAnimation(an)) continue;
        Frame lf;
        if (FetchFrame(choiceFor(m, an), lf) != Lookup::Found) continue;
        ScreenRect lr = FrameRect(lf, mirror, a.x, a.y, true);
        // Leaves room for the mount's shadow, which drawMobile draws as well as the body's.
        // Measuring frames only leaves it out.
        if (l == CMobile::MOUNT_LAYER && !frameOnly) lr.right += lf.width / 2;
        unite(r, lr);
    }
}

// The forced hue of a mobile (NO_HUE when none), later rules overriding earlier ones.
int32_t forcedHue(CMobile* m, bool seated) {
    int32_t forced = NO_HUE;
    const bool underMouse = mobileDrawHooks.mobileUnderMouse() == m;
    if (seated) {
        if (m->statusFlags & 0x80) forced = HIDDEN_HUE;
        if (underMouse) forced = NotorietyHueOf(m);
    } else {
        const uint32_t target = mobileDrawHooks.attackTarget();
        if (((mobileDrawHooks.targetCursorUp() || mobileDrawHooks.playerInWarMode()) && underMouse) ||
            (target != 0 && target == m->serial))
            forced = NotorietyHueOf(m);
        // Tested after the notoriety rule, so a hidden mobile that is also the attack target shows
        // HIDDEN_HUE here.
        if (m->statusFlags & 0x80) forced = HIDDEN_HUE;
    }
    if (mobileDrawHooks.isMarked(m->serial)) forced = MARKED_HUE;
    // Compares with the hue just set, so it must follow the marked test: a marked mobile in the
    // help queue gets the combined hue.
    if (mobileDrawHooks.helpQueueMobile() == m->serial)
        forced = forced == MARKED_HUE ? HELP_QUEUE_MARKED_HUE : HELP_QUEUE_HUE;
    return forced;
}

// How a mobile's frames are hued and placed, worked out once a draw.
struct Looks {
    bool player;
    bool ghostPlayer;
    bool hidden;
    int32_t forced;
    int32_t body;
    uint32_t bodyHue;
};

// The frames of a mobile drawn over its shadows, in drawing order: its mount, its body and
// its equipment, each given to `visit` with its hue value as it is fetched (a frame is valid
// only until the next lookup). `body` is the body's frame as just fetched, or fetched again
// when `again`. False when the body's frame is not found again after the mount's: nothing
// more is drawn then, nor the effects.
template <class Visit>
bool forEachFrame(CMobile* m, const Looks& k, Frame body, bool again, Visit&& visit) {
    if (CDynamicObj* mount = m->layers[CMobile::MOUNT_LAYER]) {
        Frame mf;
        if (FetchFrame(choiceFor(m, ItemAnimation(mount)), mf) == Lookup::Found) {
            uint32_t mountHue = k.ghostPlayer ? GHOST_HUE : mount->hue;
            // Comes after the ghost test, so a hidden player's mount shows HIDDEN_HUE even when
            // the player is a ghost.
            if (k.player && k.hidden) mountHue = HIDDEN_HUE;
            visit(mountHue, mf);
        }
        // The mount's lookup may have moved the body's record: it is taken again, with the
        // mobile's own body number.
        if (FetchFrame(choiceFor(m, m->graphic), body) != Lookup::Found) return false;
    } else if (again && FetchFrame(choiceFor(m, k.body), body) != Lookup::Found) {
        return false;
    }
    visit(k.bodyHue, body);
    if (m->graphic < 400) return true;
    CDynamicObj* robe = m->layers[22];
    const bool hideHair = robe && robe->graphic == ROBE_HIDING_HAIR;
    const int8_t* order = LayerOrder(m->direction);
    // All three layer orders begin with layer 25, and starting at 1 leaves it out. hitMobile
    // starts at 0 and does test it.
    for (int32_t pos = 1; pos < 25; ++pos) {
        const int32_t l = order[pos];
        if (l == 21) continue;
        CDynamicObj* item = LayerItem(m, l, !k.player);
        if (!item) continue;
        if (m->layers[l] && IsLayerCovered(l, m->layers)) continue;
        if (hideHair && IsHairItem(item)) continue;
        int32_t an = ItemAnimation(item);
        if (!validAnimation(an)) continue;
        if (an == 538 && m->graphic == 401) an = 986;
        Frame lf;
        if (FetchFrame(choiceFor(m, an), lf) != Lookup::Found) continue;
        visit(itemHue(item, k.forced, k.ghostPlayer), lf);
    }
    return true;
}

// The mobiles drawn from their pictures in the current run of the world passes. A mobile is
// drawn into every dirty rectangle it touches, and nothing it is drawn from changes while the
// passes run, so its next rectangles take the picture its first found (while no kept picture
// is forgotten).
struct PassMobile {
    CMobile* mobile;
    const MobilePictures::Picture* picture;
    uint32_t pictures;
    bool complete;
};
std::vector<PassMobile> g_passMobiles;
uint32_t g_passMobilesSerial = 0;

const PassMobile* passMobile(CMobile* m) {
    const uint32_t pass = WorldPassSerial();
    if (!pass) return nullptr;
    // The first question in a new run empties the list and takes over the run's serial.
    // keepPassMobile stores nothing until that has happened, so passMobile must be called first,
    // as drawMobile does.
    if (pass != g_passMobilesSerial) {
        g_passMobiles.clear();
        g_passMobilesSerial = pass;
        return nullptr;
    }
    for (const PassMobile& e : g_passMobiles)
        if (e.mobile == m) return e.pictures == MobilePictures::Generation() ? &e : nullptr;
    return nullptr;
}

void keepPassMobile(const PassMobile& e) {
    if (!WorldPassSerial() || WorldPassSerial() != g_passMobilesSerial) return;
    for (PassMobile& k : g_passMobiles)
        if (k.mobile == e.mobile) {
            k = e;
            return;
        }
    g_passMobiles.push_back(e);
}

void drawMobile(CMobile* m, const Surface& target, int32_t ox, int32_t oy) {
    const Anchor a = AnchorOf(m);
    m->drawBaseLine = a.base;
    // Bodies below 400 end at their base line, given in the surface's own rows: base 500 with oy
    // 100 cuts at row 400. The base line leaves out the step offset, so the cut does not move
    // during a step.
    const Surface clip = (drawingAsComponent || m->graphic >= 400) ? target : clipBottom(target, a.base - oy);
    const bool mirror = AnimFrames::IsMirrored(m->direction);
    // The entry points into the list, which may move when another is added, so it is used up here
    // before anything can be kept. The effects are drawn afresh each time because they are not
    // part of the picture.
    if (const PassMobile* e = MobilePictures::enabled ? passMobile(m) : nullptr) {
        MobilePictures::Draw(*e->picture, clip, ox, oy, a.x, a.y);
        if (e->complete) AttachedEffects::Draw(m, clip, ox, oy);
        return;
    }
    Looks k;
    k.player = m->IsPlayer();
    k.ghostPlayer = CObjectManager::PlayerIsGhost();
    k.hidden = (m->statusFlags & 0x80) != 0;
    k.forced = k.player ? (k.hidden ? HIDDEN_HUE : NO_HUE) : forcedHue(m, false);
    k.body = m->HasBody402or403() ? m->graphic - 2 : m->graphic;
    Frame f;
    uint32_t count = 0;
    Lookup got = FetchFrame(choiceFor(m, k.body), f, &count);
    // The count is known even when the wanted frame is empty or past the end. It is left alone
    // when the record is missing or bad, since FetchFrame then reports 0.
    if (got == Lookup::Found || got == Lookup::Beyond || got == Lookup::Empty) m->anim.frameCount = int32_t(count);
    if (got == Lookup::Empty) m->screenRect = pointRect(a.x, a.y);
    if (got != Lookup::Found) return;
    k.bodyHue = k.forced != NO_HUE ? uint32_t(k.forced) : m->hue;
    // The ghost state belongs to the player and not to the mobile being drawn: other mobiles'
    // bodies turn to GHOST_HUE, overriding a forced hue, while the player's own body keeps its
    // hue.
    if (k.ghostPlayer && !k.player) k.bodyHue = GHOST_HUE;
    // The shadows darken what is under the mobile, the body's and then the mount's; the
    // frames drawn after them cover what they cover.
    const bool bodyShadow = !HasNoShadow(m->graphic) && (!k.player || (!k.hidden && !m->HasBody402or403()));
    CDynamicObj* mount = m->layers[CMobile::MOUNT_LAYER];
    auto direct = [&](uint32_t hue, const Frame& frame) { AnimFrames::DrawAnimFrame(clip, ox, oy, mirror, hue, a.x, a.y, frame); };
    // Frame by frame, as they are fetched (a frame is valid only until the next lookup).
    auto drawFrames = [&](Frame body, bool again) {
        // Building the key has made other lookups, so the body's frame must be fetched again
        // before its shadow is drawn.
        if (again && FetchFrame(choiceFor(m, k.body), body) != Lookup::Found) return false;
        if (bodyShadow) AnimFrames::DrawAnimShadow(clip, ox, oy, mirror, a.x, a.y, body);
        Frame mf;
        if (mount && FetchFrame(choiceFor(m, ItemAnimation(mount)), mf) == Lookup::Found)
            AnimFrames::DrawAnimShadow(clip, ox, oy, mirror, a.x, a.y, mf);
        // No second fetch is needed here. The only lookup since the body's was the mount's, and
        // with a mount forEachFrame takes the body again by itself.
        return forEachFrame(m, k, body, false, direct);
    };
    bool complete;
    if (!MobilePictures::enabled) {
        complete = drawFrames(f, false);
    } else {
        // The key is static and outlives the call, so Begin has to start it anew. Shadows go in
        // before frames, in the order direct drawing uses, with the hues that will be drawn.
        static MobilePictures::Key key;
        key.Begin(mirror);
        if (bodyShadow) key.AddShadow(f);
        Frame mf;
        if (mount && FetchFrame(choiceFor(m, ItemAnimation(mount)), mf) == Lookup::Found) key.AddShadow(mf);
        complete = forEachFrame(m, k, f, false, [](uint32_t hue, const Frame& frame) { key.Add(hue, frame); });
        const MobilePictures::Picture* picture = MobilePictures::Find(key);
        if (!picture) picture = MobilePictures::Compose(key);
        // If no picture could be composed, or it cannot be drawn, the mobile is drawn frame by
        // frame and nothing is kept for the run, so its next rectangle goes through the key again.
        if (picture && MobilePictures::Drawable(*picture)) {
            MobilePictures::Draw(*picture, clip, ox, oy, a.x, a.y);
            keepPassMobile({m, picture, MobilePictures::Generation(), complete});
        } else {
            complete = drawFrames(f, true);
        }
    }
    // The effects on the mobile take the body's clip (a body below 400 ends at its base line).
    if (complete) AttachedEffects::Draw(m, clip, ox, oy);
}

bool hitMobile(CMobile* m, int32_t px, int32_t py) {
    if (m->graphic >= 1000) return false;
    if (Seats::FindSeatUnderMobile(m)) return m->HitTestSeated(px, py);
    const Anchor a = AnchorOf(m);
    const bool mirror = AnimFrames::IsMirrored(m->direction);
    const int32_t body = m->HasBody402or403() ? m->graphic - 2 : m->graphic;
    Frame f;
    if (FetchFrame(choiceFor(m, body), f) == Lookup::Found && AnimFrames::HitTestAnimFrame(px, py, mirror, a.x, a.y, f))
        return true;
    if (m->graphic < 400) return false;
    const int8_t* order = LayerOrder(m->direction);
    for (int32_t pos = 0; pos < 25; ++pos) {
        const int32_t l = order[pos];
        if (l == 21) continue;
        // Only the mobile's own layers are tested; items that LayerItem borrows from a corpse are
        // drawn but cannot be hit. The order does not matter for the result, since one hit is
        // enough.
        CDynamicObj* item = m->layers[l];
        if (!item || IsLayerCovered(l, m->layers)) continue;
        const int32_t an = ItemAnimation(item);
        if (!validAnimation(an)) continue;
        Frame lf;
        if (FetchFrame(choiceFor(m, an), lf) == Lookup::Found && AnimFrames::HitTestAnimFrame(px, py, mirror, a.x, a.y, lf))
            return true;
    }
    return false;
}

} // namespace

// Widens the rectangle evenly on both sides until each effect's picture fits, give or take a
// pixel: a 61 wide effect over a 40 wide rectangle adds 21 >> 1 = 10 on each side. Later effects
// are measured against the rectangle already grown. boundsA and boundsB add up the growth across
// and down, starting from 0 on each call.
void GrowForEffects(CMobile* m, ScreenRect& r) {
    m->boundsA = 0;
    m->boundsB = 0;
    for (AttachedEffect* e = m->attachedEffects; e; e = e->next) {
        const ArtImage img = GetArtImage(e->art + 0x4000);
        if (!img) continue;
        const int32_t w = img.width(), h = img.height();
        if (w > r.right - r.left) {
            const int32_t g = (w - (r.right - r.left)) >> 1;
            r.left -= g;
            r.right += g;
            m->boundsA += g;
        }
        if (h > r.bottom - r.top) {
            const int32_t g = (h - (r.bottom - r.top)) >> 1;
            r.top -= g;
            r.bottom += g;
            m->boundsB += g;
        }
    }
}

AnimChoice GetMobileAnimIndex(int32_t body, int32_t direction, int32_t stepCounter, int32_t runningFrame,
                              int32_t runningAction, bool runningFlag, CMobile* mobile) {
    // The three ranges of records lie end to end: 200 bodies of 110 reach 22000, and 200 more of
    // 65 reach 35000. Each action takes five records, one per direction group, so body 401 in
    // action 4 starts at 35000 + 175 + 20 = 35195.
    int32_t base, perBody, first;
    if (body < 200) {
        base = 0;
        perBody = 110;
        first = 0;
    } else if (body < 400) {
        base = 22000;
        perBody = 65;
        first = 200;
    } else {
        base = 35000;
        perBody = 175;
        first = 400;
    }
    int32_t action, frame;
    if (runningFrame != -1) {
        action = runningAction & 0x7F;
        frame = runningFrame;
        // Action 34 is the last that fits the 175 records of a body from 400 up (5 * 34 + 4 =
        // 174). A larger one falls back to the first frame of action 0.
        if (action > 34) action = frame = 0;
    } else {
        int32_t modulus = 1;
        chooseAction(body, runningFlag, mobile, action, modulus);
        // The cycle has modulus - 1 frames: modulus 10 at step 12 gives 12 % 9 = 3. Modulus 1 is
        // taken apart because it would divide by zero.
        frame = modulus == 1 ? 0 : positiveModulo(stepCounter, modulus - 1);
    }
    AnimChoice c;
    c.index = base + perBody * (body - first) + AnimFrames::DirectionGroup(direction) + 5 * action;
    c.frame = frame;
    return c;
}

// Bit 0x80 of the direction byte picks between two corpse poses, except for bodies 150..199, which
// have one. The frame is fixed, so a corpse does not move.
AnimChoice GetCorpseAnimIndex(int32_t body, int32_t directionByte) {
    const int32_t g = AnimFrames::DirectionGroup(directionByte & 7);
    const int32_t v = (directionByte & 0x80) ? 1 : 0;
    AnimChoice c;
    if (body < 150) {
        c.index = 110 * body + 5 * (2 + v) + g;
        c.frame = 3;
    } else if (body < 200) {
        c.index = 110 * body + 40 + g;
        c.frame = 5;
    } else if (body < 400) {
        c.index = 22000 + 65 * (body - 200) + 5 * (v ? 12 : 8) + g;
        c.frame = 5;
    } else {
        c.index = 35000 + 175 * (body - 400) + 5 * (21 + v) + g;
        c.frame = 5;
    }
    return c;
}

Lookup FetchFrame(const AnimChoice& choice, Frame& frame, uint32_t* recordFrames) {
    frame = Frame{};
    if (recordFrames) *recordFrames = 0;
    int32_t length = 0, extra = 0;
    const uint8_t* p = CDHDCache::GetCacheItem(ANIM_INDEX_FILE, ANIM_DATA_FILE, choice.index, &length, &extra);
    if (!p || length <= 0) return Lookup::Missing;
    AnimFrames::Record rec;
    if (!AnimFrames::OpenRecord(p, size_t(length), rec)) return Lookup::Bad;
    if (recordFrames) *recordFrames = rec.frameCount;
    // Checked before the conversion to unsigned, which would turn a negative frame into a huge
    // number. The frame count has already been handed out by then.
    if (choice.frame < 0) return Lookup::Beyond;
    switch (AnimFrames::GetFrame(rec, uint32_t(choice.frame), frame)) {
    case AnimFrames::FrameResult::Found: return Lookup::Found;
    case AnimFrames::FrameResult::Empty: return Lookup::Empty;
    case AnimFrames::FrameResult::Beyond: return Lookup::Beyond;
    case AnimFrames::FrameResult::Bad: return Lookup::Bad;
    }
    return Lookup::Bad;
}

// With width 40, height 60, centre 15,5 and anchor 100,200 the rectangle runs from 85,135 to
// 125,195; mirrored, the centre is 25 and it runs from 75 to 115. reachAnchor stretches the bottom
// to 200 and counts 65 rows. A negative centreY already reaches below the anchor and is left as it
// is.
ScreenRect FrameRect(const Frame& f, bool mirror, int32_t ax, int32_t ay, bool reachAnchor, int32_t* shadowRows) {
    const int32_t cx = mirror ? f.width - f.centreX : f.centreX;
    ScreenRect r;
    r.left = ax - cx;
    r.right = r.left + f.width;
    r.bottom = ay - f.centreY;
    r.top = r.bottom - f.height;
    int32_t rows = f.height;
    if (reachAnchor && f.centreY >= 0) {
        r.bottom = ay;
        rows = f.height + f.centreY;
    }
    if (shadowRows) *shadowRows = rows;
    return r;
}

// Measures from 22 left of the anchor in steps of 44. A right edge at ax + 22 gives exactly 44 and
// still counts as 0; ax + 23 gives 1 and ax + 66 gives 2.
int32_t CellShiftFor(int32_t right, int32_t ax) {
    const int32_t reach = right - ax + 22;
    return reach > 44 ? reach / 44 : 0;
}

// Later entries cover earlier ones. The orders differ in where layers 2 and 20 go: layer 20 comes
// last for facings 0, 6 and 7 but right after 25 for facing 3, and layer 2 comes last for the
// others. Layer 0 appears in none.
const int8_t* LayerOrder(int32_t facing) {
    static constexpr int8_t north[25] = {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 20};
    static constexpr int8_t side[25] = {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 21, 20, 2};
    static constexpr int8_t southEast[25] = {25, 20, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21};
    switch (facing & 7) {
    case 0:
    case 6:
    case 7: return north;
    case 3: return southEast;
    default: return side;
    }
}

bool IsLayerCovered(int32_t layer, CDynamicObj* const* slots) {
    if (!slots) return false;
    switch (layer) {
    case 3:
    case 4: return slots[24] != nullptr;
    case 11: return slots[22] != nullptr && slots[22]->graphic == ROBE_HIDING_HAIR;
    case 13:
    case 19: return slots[22] != nullptr;
    default: return false;
    }
}

bool IsHairItem(CObj* obj) {
    if (!obj) return false;
    const ItemTileData* t = TileData::Item(obj->DisplayedGraphic());
    return t && (t->layer == 11 || t->layer == 16);
}

int32_t ItemAnimation(CObj* obj) {
    if (!obj) return 0;
    const ItemTileData* t = TileData::Item(obj->DisplayedGraphic());
    return t ? t->animation : 0;
}

int32_t NotorietyHueOf(CMobile* mobile) {
    if (!mobile) return 0;
    const int32_t c = mobile->GetNotoriety();
    return c >= 0 && c <= 6 ? GetNotorietyHue(c) : 0;
}

bool HasNoShadow(int32_t body) {
    return body == 21 || body == 52 || body == 95 || body == 150 || body == 151 || body == 221;
}

// The base line ignores the step offset while the anchor follows it. The offset is added for the
// player and subtracted for other mobiles, so the two must not be mixed up.
Anchor AnchorOf(CMobile* m) {
    Anchor a;
    a.base = 22 * m->isoY - 4 * m->drawnHeight + 20;
    if (m->IsPlayer()) {
        a.x = 22 * m->isoX + m->stepOffsetX + 1;
        a.y = a.base + m->stepOffsetY;
    } else {
        a.x = 22 * m->isoX - m->stepOffsetX + 1;
        a.y = a.base - m->stepOffsetY;
    }
    return a;
}

// The mobile's own item wins. Without one, a mobile whose serial has the top bit set may borrow
// the item from its corpse in the death table, so it keeps its equipment while it is still drawn.
// Callers here ask for this only for mobiles other than the player.
CDynamicObj* LayerItem(CMobile* mobile, int32_t layer, bool deathFallback) {
    if (!mobile || layer < 0 || layer >= CMobile::LAYERS) return nullptr;
    if (CDynamicObj* own = mobile->layers[layer]) return own;
    if (!deathFallback || !(mobile->serial & 0x80000000u)) return nullptr;
    CObj* c = DeathTable::FindDeathCorpse(mobile->serial);
    if (!c || !c->IsCorpse()) return nullptr;
    CCorpse* corpse = static_cast<CCorpse*>(c);
    return contentWithSerial(corpse, corpse->LayerSerial(layer));
}

} // namespace MobileDraw

using namespace MobileDraw;

// ---- corpses ---------------------------------------------------------------------------

void CCorpse::UpdateBounds() {
    const int32_t ax = 22 * isoX + 1;
    drawBaseLine = 22 * isoY - 4 * z + 20;
    const int32_t body = amount;
    Frame f;
    if (body >= 1000 || FetchFrame(GetCorpseAnimIndex(body, direction), f) != Lookup::Found) {
        screenRect = pointRect(ax, drawBaseLine);
        return;
    }
    const bool mirror = AnimFrames::IsMirrored(direction);
    screenRect = FrameRect(f, mirror, ax, drawBaseLine, true);
    cellShift = CellShiftFor(screenRect.right, ax);
    if (body < 400) return;
    for (int32_t l = 0; l <= 24; ++l) {
        if (l == 21) continue;
        CDynamicObj* item = contentWithSerial(this, LayerSerial(l));
        // An empty layer gives a null item, whose animation is 0, and the range test below drops
        // it without a separate null check.
        const int32_t an = ItemAnimation(item);
        if (!validAnimation(an)) continue;
        Frame lf;
        if (FetchFrame(GetCorpseAnimIndex(an, direction), lf) != Lookup::Found) continue;
        unite(screenRect, FrameRect(lf, mirror, ax, drawBaseLine, false));
    }
}

void CCorpse::Draw(const Surface& target, int32_t ox, int32_t oy) {
    const int32_t body = amount;
    // `amount` holds the corpse's body number. A corpse listed in the death table is not drawn
    // yet.
    if (body >= 1000 || DeathTable::IsInDeathTable(serial, 0)) return;
    const int32_t ax = 22 * isoX + 1;
    drawBaseLine = 22 * isoY - 4 * z + 20;
    // Corpses of every body end at the base line, unlike mobiles, where bodies from 400 up are
    // drawn below it.
    const Surface clip = drawingAsComponent ? target : clipBottom(target, drawBaseLine - oy);
    Frame f;
    const Lookup got = FetchFrame(GetCorpseAnimIndex(body, direction), f);
    if (got == Lookup::Empty) screenRect = pointRect(ax, drawBaseLine);
    if (got != Lookup::Found) return;
    const bool ghost = CObjectManager::PlayerIsGhost();
    const bool mirror = AnimFrames::IsMirrored(direction);
    const uint32_t bodyHue = (ghost || (statusFlags & 0x80)) ? GHOST_HUE : hue;
    AnimFrames::DrawAnimFrame(clip, ox, oy, mirror, bodyHue, ax, drawBaseLine, f);
    if (body < 400) return;
    const int8_t* order = LayerOrder(direction);
    for (int32_t pos = 0; pos < 25; ++pos) {
        const int32_t l = order[pos];
        if (l == 21 || l == 25) continue;
        CDynamicObj* item = contentWithSerial(this, LayerSerial(l));
        const int32_t an = ItemAnimation(item);
        if (!validAnimation(an)) continue;
        Frame lf;
        if (FetchFrame(GetCorpseAnimIndex(an, direction), lf) != Lookup::Found) continue;
        AnimFrames::DrawAnimFrame(clip, ox, oy, mirror, itemHue(item, NO_HUE, ghost), ax, drawBaseLine, lf);
    }
}

// ---- mobiles and the player ------------------------------------------------------------

void CMobile::UpdateBounds() {
    if (Seats::FindSeatUnderMobile(this)) {
        UpdateSeatedBounds();
        return;
    }
    mobileBounds(this, nullptr);
}

void CMobile::UpdateFrameBounds(ScreenRect& out) {
    if (Seats::FindSeatUnderMobile(this)) {
        UpdateSeatedBounds();
        return;
    }
    mobileBounds(this, &out);
}

void CMobile::Draw(const Surface& target, int32_t ox, int32_t oy) {
    if (graphic >= 1000 || shown == 0) return;
    if (Seats::FindSeatUnderMobile(this)) {
        DrawSeated(target, ox, oy);
        AttachedEffects::Draw(this, target, ox, oy);
    } else {
        drawMobile(this, target, ox, oy);
    }
}

void CMobile::GetAnchor(int32_t& ax, int32_t& ay) {
    const Anchor a = AnchorOf(this);
    ax = a.x;
    ay = a.y;
}

void CPlayerMobile::UpdateBounds() { CMobile::UpdateBounds(); }

void CPlayerMobile::Draw(const Surface& target, int32_t ox, int32_t oy) {
    // Unlike CMobile::Draw, this does not look at `shown`, so the player is drawn even when it is
    // 0.
    if (graphic >= 1000) return;
    if (Seats::FindSeatUnderMobile(this)) {
        DrawSeated(target, ox, oy);
        AttachedEffects::Draw(this, target, ox, oy);
    } else {
        drawMobile(this, target, ox, oy);
    }
}

// Needs the point in the same coordinates as the anchors, before ox and oy are taken off. A corpse
// is hit only through its body's frame, not its equipment, while a mobile's equipment counts too.
bool AnimHitTest(CDrawItem* item, int32_t px, int32_t py) {
    if (!item || !item->IsObj()) return false;
    CObj* o = static_cast<CObj*>(item);
    if (o->IsCorpse()) {
        CCorpse* c = static_cast<CCorpse*>(o);
        if (c->amount >= 1000) return false;
        Frame f;
        if (FetchFrame(GetCorpseAnimIndex(c->amount, c->direction), f) != Lookup::Found) return false;
        return AnimFrames::HitTestAnimFrame(px, py, AnimFrames::IsMirrored(c->direction), 22 * c->isoX + 1,
                                   22 * c->isoY - 4 * c->z + 20, f);
    }
    if (o->IsMobile()) return hitMobile(static_cast<CMobile*>(o), px, py);
    return false;
}
