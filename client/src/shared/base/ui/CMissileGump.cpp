/*
 * Runs the short-lived picture effects: flights to a point or a mobile, pictures standing at a
 * place or on a mobile, and lightning. An effect keeps its position in view pixels, while its draw
 * part keeps a matching map position for the draw list, and the two advance together in Update.
 * BuildEffect and the drag factories turn map points into the centre's frame, construct the gump
 * and link it at the top level. Update then steps position and picture until the effect destroys
 * itself, and Close releases the draw part or the attachment to the mobile before the owning
 * sequence goes on.
 */
#include "ui/CMissileGump.h"

#include <cmath>
#include <cstdlib>

#include "core/KVReport.h"
#include "platform/Random.h"
#include "render/BackBuffer.h"
#include "render/EffectBlit.h"
#include "render/SkipDrawHandler.h"
#include "ui/CGumpManager.h"
#include "ui/CSequence.h"
#include "ui/GumpArt.h"
#include "world/CMobile.h"
#include "world/MapManager.h"
#include "world/TileData.h"
#include "world/animedit.h"

namespace {

// Ten pictures taken from the gump art; the other effects look theirs up in the item art at 0x4000
// above currentArt.
constexpr int32_t LIGHTNING_FIRST = 20000;
constexpr int32_t LIGHTNING_LAST = 20009;
// The two graphics Explode starts, for a flight that ended at a point and for one that ended at a
// mobile.
constexpr int32_t EXPLOSION_AT_POINT = 14001;
constexpr int32_t EXPLOSION_AT_MOBILE = 14027;
// A flight to a mobile has arrived when both view distances are at most this.
constexpr int32_t ARRIVAL_BOX = 24;

// One cell in x moves 22 pixels right, one in y 22 left: x 1500, y 1600 gives (-100 + 6144) * 22 =
// 132968.
int32_t worldX(const EffectPoint& p) { return (int32_t(p.x) - p.y + 6144) * 22; }
// Both axes move 22 pixels down and a unit of z lifts by 4: x 1500, y 1600, z 10 gives 68200 - 40
// = 68160.
int32_t worldY(const EffectPoint& p) { return (int32_t(p.x) + p.y) * 22 - 4 * int32_t(p.z); }

EffectPoint mapPosition(const CMobile* m) { return EffectPoint{m->x, m->y, m->z}; }

// A point the server names, in the centre's frame (beside the centre across the seam).
EffectPoint inFrame(EffectPoint p) {
    const FrameCell at = MapManager::ToFrame(MapCell(p.x, p.y));
    p.x = int16_t(at.x);
    p.y = int16_t(at.y);
    return p;
}

uint8_t angleOf(double dy, double dx) {
    // Turns the direction by 128 of the 256 steps, half a circle, and wraps in 8 bits: 200 becomes
    // 72 and 100 becomes 228.
    return uint8_t(uint8_t(RadiansToAngle256(float(std::atan2(dy, dx))) & 255) - 128);
}

} // namespace

void EffectPointAnchor(const EffectPoint& p, int32_t& vx, int32_t& vy) {
    // The view position is the projected map point less the scroll offset, and 43 pixels further
    // down.
    vx = worldX(p) - ViewOffset.x;
    vy = worldY(p) - ViewOffset.y + 43;
}

void EffectMobileAnchor(CMobile* m, int32_t& vx, int32_t& vy) {
    const ScreenRect& r = m->screenRect;
    // Takes the middle of the mobile's bounds, so the result is as current as the last update of
    // screenRect.
    vx = ((r.left + r.right) >> 1) - ViewOffset.x;
    vy = ((r.top + r.bottom) >> 1) - ViewOffset.y;
}

// ---- the draw part -----------------------------------------------------------------------

CMissileDrawItem::CMissileDrawItem(CMissileGump* o, double px, double py, double pz)
    : owner(o), posX(px), posY(py), posZ(pz) {
    // The list position is whole cells, while posX to posZ keep the fractions so that small steps
    // add up: from 100, steps of 0.3 reach cell 101 on the fourth.
    x = int16_t(px);
    y = int16_t(py);
    z = int16_t(pz);
    AddToDrawList();
}

CMissileDrawItem::~CMissileDrawItem() {
    if (inList == 1) RemoveFromDrawList();
    // Clears the owner's pointer when the part goes first. Close cuts the link from its side
    // before deleting, so this is then skipped.
    if (owner && owner->drawPart == this) owner->drawPart = nullptr;
}

void CMissileDrawItem::Refile() {
    // Removal comes before the new coordinates are written, so the part leaves the list under the
    // position it was filed with.
    if (inList == 1) RemoveFromDrawList();
    x = int16_t(posX);
    y = int16_t(posY);
    z = int16_t(posZ);
    AddToDrawList();
}

void CMissileDrawItem::UpdateBounds() {
    int32_t w = 0, h = 0;
    if (owner) owner->CurrentArtSize(w, h);
    const int32_t ox = owner ? owner->x : 0, oy = owner ? owner->y : 0;
    // The effect's point is the middle of the art's bottom edge: art 45 x 60 at 300, 200 covers
    // 278 to 323 and 140 to 200.
    ScreenRect r{ox - (w >> 1), oy - h, ox - (w >> 1) + w, oy};
    if (owner && owner->angle != 0 && w > 0) RotateBounds(owner->angle, r);
    // The effect's x and y are relative to the view; adding the offset brings the box to the same
    // world pixels as other screenRects.
    screenRect = ScreenRect{r.left + ViewOffset.x, r.top + ViewOffset.y, r.right + ViewOffset.x, r.bottom + ViewOffset.y};
}

void CMissileDrawItem::Draw(const Surface& target, int32_t originX, int32_t originY) {
    if (!owner) return;
    int32_t w = 0, h = 0;
    owner->CurrentArtSize(w, h);
    if (w <= 0 || h <= 0) return;
    const int32_t dx = screenRect.left - originX, dy = screenRect.top - originY;
    if (owner->lightning) {
        // Lightning is copied as it is: the turn, the hue and the render mode do not reach this
        // call.
        DrawGumpArtClipped(CopySpanTransparent, owner->currentArt, target.clip, dx, dy, target);
        return;
    }
    const ArtImage img = GetArtImage(owner->currentArt + 0x4000);
    if (!img) return;
    // The frame in the art's own coordinates: the unturned art covers 0..w-1 x 0..h-1.
    const int32_t ax = owner->x - (w >> 1) + ViewOffset.x, ay = owner->y - h + ViewOffset.y;
    // Without a turn this comes out as 0, 0, w, h. A turned picture has a larger or shifted box,
    // which may start below 0.
    const ScreenRect frame{screenRect.left - ax, screenRect.top - ay, screenRect.right - ax, screenRect.bottom - ay};
    DrawEffectArt(target, img, frame, dx, dy, owner->angle, owner->hue, owner->renderMode);
}

// ---- the effect ---------------------------------------------------------------------------

void CMissileGump::CurrentArtSize(int32_t& w, int32_t& h) const {
    // Missing art leaves 0 x 0, on which Draw stops and UpdateBounds skips the turn.
    w = h = 0;
    if (lightning) {
        GetGumpArtSize(currentArt, &w, &h);
        return;
    }
    const ArtImage img = GetArtImage(currentArt + 0x4000);
    if (img) {
        w = img.width();
        h = img.height();
    }
}

// Chooses how StepFrame will run the pictures: through an animation table entry, or through
// consecutive art numbers. lastArt is a frame index in the first case and the last art number in
// the second. Callers set frameDelay beforehand, because a table entry replaces it with its own
// start delay.
void CMissileGump::SetUpFrames(int32_t graphic, bool movingFixedDirection) {
    firstArt = uint16_t(graphic);
    const animCrap::Entry* e = animCrap::GetEntry(graphic);
    if (e && e->frameCount != 0) {
        animated = true;
        frameDelay = e->startDelay;
        lastArt = 0; // the frame index
        currentArt = uint16_t(graphic + e->offsets[0]);
        return;
    }
    animated = false;
    currentArt = firstArt;
    // A quality of 0 runs one frame, like 1: the last art is never below the first.
    const int32_t quality = TileData::GetQuality(graphic);
    // Graphic 100 with quality 5 runs from 100 to 104. A flight with a fixed direction keeps the
    // one picture.
    lastArt = uint16_t(movingFixedDirection || quality == 0 ? graphic : graphic + quality - 1);
}

void CMissileGump::SetPosition(double px, double py) {
    posX = px;
    posY = py;
    // The whole-number position is cut from the exact one, which carries the fractions on to the
    // next step.
    x = int32_t(px);
    y = int32_t(py);
}

// Sets up a flight. Towards a point the number of steps is worked out now and the flight ends by
// count; towards a mobile only the speed is fixed, and Update ends the flight on arrival. A given
// source or target mobile takes precedence over the point passed beside it.
CMissileGump::CMissileGump(int32_t graphic, const EffectPoint& from, CMobile* source, const EffectPoint& to,
                           CMobile* target, int32_t messageSpeed, int32_t fixedDirection, int32_t doExplode,
                           int32_t hueIndex, int32_t mode)
    : hue(hueIndex), renderMode(mode) {
    label = "missile gump";
    frameDelay = 1;
    SetUpFrames(graphic, fixedDirection != 0);
    // 1. Where it starts.
    int32_t sx = 0, sy = 0;
    if (source) EffectMobileAnchor(source, sx, sy);
    else EffectPointAnchor(from, sx, sy);
    SetPosition(sx, sy);
    const EffectPoint start = source ? mapPosition(source) : from;
    // 2. Where it goes.
    if (target) {
        targetMobile = target;
        // Remembered so that Update can tell by comparison that the mobile has moved.
        targetPoint = mapPosition(target);
        EffectMobileAnchor(target, targetViewX, targetViewY);
    } else {
        targetPoint = to;
        EffectPointAnchor(to, targetViewX, targetViewY);
    }
    const double dvx = targetViewX - posX, dvy = targetViewY - posY;
    const double dist = std::sqrt(dvx * dvx + dvy * dvy);
    // 3. The draw part at the start.
    drawPart = new CMissileDrawItem(this, start.x, start.y, start.z);
    // 4, 5. The steps.
    double angleDx = 0, angleDy = 0;
    if (!target) {
        // A distance of 300 at speed 7 gives 300 / 24 = 12 steps. Higher speeds mean longer and
        // fewer steps.
        const int32_t n = int32_t(dist) / (2 * (messageSpeed & 255) + 10);
        if (n > 0) {
            stepX = dvx / n;
            stepY = dvy / n;
            // The map way is divided by the same n, so the draw part reaches the target cell on
            // the step on which the picture reaches the target pixel.
            drawPart->stepX = double(targetPoint.x - start.x) / n;
            drawPart->stepY = double(targetPoint.y - start.y) / n;
            drawPart->stepZ = double(targetPoint.z - start.z) / n;
            angleDx = stepX;
            angleDy = stepY;
        } else {
            // Too short for a single step: there is no movement, but the picture still points
            // along the way.
            angleDx = dvx;
            angleDy = dvy;
        }
        // One more than the steps: with 12 steps the twelfth update puts the picture on the target
        // and the thirteenth ends the effect.
        stepsLeft = uint8_t((n + 1) & 255);
    } else {
        // (speed + 3) * 2 in 8 bits is 0 for two speeds, which would never arrive: those
        // fly at 2.
        speed = uint8_t(((messageSpeed & 255) + 3) * 2);
        if (speed == 0) speed = 2;
        if (dist > 0) {
            // The direction scaled to the speed: 300 across and 400 down is a distance of 500, so
            // at speed 20 the step is 12 and 16. At distance 0 the division is skipped.
            stepX = dvx / dist * speed;
            stepY = dvy / dist * speed;
            drawPart->stepX = double(targetPoint.x - start.x) * speed / dist;
            drawPart->stepY = double(targetPoint.y - start.y) * speed / dist;
            drawPart->stepZ = double(targetPoint.z - start.z) * speed / dist;
        }
        angleDx = stepX;
        angleDy = stepY;
        stepsLeft = 0;
    }
    // 6. The turn and the flags.
    angle = fixedDirection ? 0 : angleOf(angleDy, angleDx);
    // Lets ReAim turn the picture when the target moves; a fixed direction stays at angle 0.
    followDirection = fixedDirection == 0;
    explode = doExplode != 0;
    attachment = AttachedEffect{currentArt, hue, renderMode, nullptr};
    // The part was first filed on its construction, before the angle was worked out.
    drawPart->Refile(); // the bounds with the turn
}

// Sets up a picture that stays in place for a number of updates. On a mobile it has no draw part
// and is shown through the attachment; at a place it gets a draw part like a flight.
CMissileGump::CMissileGump(const EffectPoint& at, CMobile* mobile, int32_t graphic, int32_t messageSpeed,
                           int32_t duration, int32_t rev, int32_t pp, int32_t hueIndex, int32_t mode)
    : hue(hueIndex), renderMode(mode) {
    label = "missile gump";
    stepsLeft = uint8_t(duration);
    // Speed 10 changes the picture on every update, speed 7 on every fourth. An animation table
    // entry found by SetUpFrames overrides this.
    frameDelay = uint8_t(11 - messageSpeed);
    SetUpFrames(graphic, false);
    reverse = rev != 0;
    pingPong = pp != 0;
    fixed = true;
    attachment = AttachedEffect{currentArt, hue, renderMode, nullptr};
    if (mobile) {
        targetMobile = mobile;
        EffectMobileAnchor(mobile, x, y);
        posX = x;
        posY = y;
        // The mobile gets a pointer to a member of this gump, so the attachment has to be detached
        // before the gump is freed; Close does that.
        AttachedEffects::Attach(mobile, &attachment);
        if (mobile->inList == 1) {
            // Filed again so that the mobile is redrawn with the effect on it.
            mobile->RemoveFromDrawList();
            mobile->AddToDrawList();
        }
    } else {
        int32_t vx = 0, vy = 0;
        EffectPointAnchor(at, vx, vy);
        SetPosition(vx, vy);
        drawPart = new CMissileDrawItem(this, at.x, at.y, at.z);
    }
}

// Sets up lightning: a random picture on every update until the sixth ends it.
CMissileGump::CMissileGump(const EffectPoint& at, CMobile* mobile, int32_t hueIndex, int32_t mode)
    : hue(hueIndex), renderMode(mode) {
    label = "missile gump";
    stepsLeft = 6;
    frameDelay = 1;
    firstArt = LIGHTNING_FIRST;
    lastArt = LIGHTNING_LAST;
    // The remainder of 0 to 9 picks one of the arts 20000 to 20009.
    currentArt = uint16_t(LIGHTNING_FIRST + plat::randomNumber() % 10);
    lightning = true;
    fixed = true;
    // The lightning stays where the mobile stood when it struck.
    const EffectPoint p = mobile ? mapPosition(mobile) : at;
    // Uses the projected point itself, without the 43 pixels of EffectPointAnchor. The mobile is
    // not remembered, so its later moves or removal do not touch this effect.
    SetPosition(worldX(p) - ViewOffset.x, worldY(p) - ViewOffset.y);
    drawPart = new CMissileDrawItem(this, p.x, p.y, p.z);
}

CMissileGump::~CMissileGump() {
    // Normally the close has run; a gump freed without one still gives up its parts.
    if (IsAlive()) Close();
}

void CMissileGump::Close() {
    if (!IsAlive()) return;
    // 1. The draw part.
    if (CMissileDrawItem* part = drawPart) {
        // Both pointers are cleared before the delete, so the part's destructor does not reach
        // back into a gump that is closing.
        drawPart = nullptr;
        part->owner = nullptr;
        delete part;
    }
    // 2. Off the mobile it is shown on; the mobile is redrawn without it (unless the mobile
    // itself is going).
    if (CMobile* m = targetMobile) {
        targetMobile = nullptr;
        // A flight never attached itself to its target, so only a fixed effect has something to
        // take off.
        if (fixed) {
            AttachedEffects::Detach(m, &attachment);
            if (!m_targetGoing && m->inList == 1) {
                m->RemoveFromDrawList();
                m->AddToDrawList();
            }
        }
    }
    // 3. The base close, then the sequence goes on (it may link new effects at the top).
    CSequence* owning = sequence;
    // Taken into a local and cleared first, so the sequence is told once and only after the base
    // close is done.
    sequence = nullptr;
    CGump::Close();
    if (owning) CSequence::OwnerEnded(owning);
}

// Starts the closing explosion as an effect of its own, with the flight's hue and render mode. It
// is built directly and not through the factories: the target point is already in the centre's
// frame, and the explosion is not offered to a sequence for recording.
void CMissileGump::Explode() {
    CMissileGump* boom;
    if (targetMobile) {
        EffectPoint at = targetPoint;
        // One unit above the mobile's last known position. The explosion is not attached, so it
        // stays there if the mobile walks on.
        at.z = int16_t(at.z + 1);
        boom = new CMissileGump(at, nullptr, EXPLOSION_AT_MOBILE, 10, 9, 0, 0, hue, renderMode);
    } else {
        boom = new CMissileGump(targetPoint, nullptr, EXPLOSION_AT_POINT, 10, 13, 0, 0, hue, renderMode);
    }
    // Linked as a top-level gump, which lets it outlive the flight that Update destroys right
    // after this call.
    CGump::Link(boom, nullptr);
}

// Points the flight at the mobile's new position, from where the picture is now and at the same
// speed.
void CMissileGump::ReAim() {
    CMobile* m = targetMobile;
    targetPoint = mapPosition(m);
    EffectMobileAnchor(m, targetViewX, targetViewY);
    const double dvx = targetViewX - posX, dvy = targetViewY - posY;
    const double dist = std::sqrt(dvx * dvx + dvy * dvy);
    if (dist > 0) {
        stepX = dvx / dist * speed;
        stepY = dvy / dist * speed;
        if (drawPart) {
            // The rest of the map way is spread over the rest of the pixel way: with 200 pixels
            // left at speed 20, a tenth of it per update.
            drawPart->stepX = (targetPoint.x - drawPart->posX) * speed / dist;
            drawPart->stepY = (targetPoint.y - drawPart->posY) * speed / dist;
            drawPart->stepZ = (targetPoint.z - drawPart->posZ) * speed / dist;
        }
    } else {
        // Already on the target: there is no direction to divide by, so both positions stand still
        // and Update finds the flight arrived.
        stepX = stepY = 0;
        if (drawPart) drawPart->stepX = drawPart->stepY = drawPart->stepZ = 0;
    }
    if (followDirection) angle = angleOf(stepY, stepX);
}

void CMissileGump::StepFrame() {
    // A delay of 4 holds each picture for four calls; 0 and 1 both change it on every call.
    if (++frameTick < frameDelay) return;
    frameTick = 0;
    if (animated) {
        const animCrap::Entry* e = animCrap::GetEntry(firstArt);
        if (!e) return;
        // From the first change on, the entry's interval takes the place of its start delay.
        frameDelay = e->interval;
        // Here lastArt is the frame index: with 4 frames it runs 0, 1, 2, 3 and back to 0.
        lastArt = uint16_t(lastArt + 1 >= e->frameCount ? 0 : lastArt + 1);
        // An index past the offset table falls back to the first frame.
        currentArt = uint16_t(firstArt + e->offsets[lastArt < animCrap::FRAMES ? lastArt : 0]);
    } else if (lightning) {
        // The draw covers the whole range, so the same picture may come up twice running.
        currentArt = uint16_t(firstArt + plat::randomNumber() % uint32_t(lastArt - firstArt + 1));
    } else if (lastArt <= firstArt) {
        currentArt = firstArt; // a one-frame run keeps its frame
    } else if (reverse) {
        // Starting on 100 in a run of 100 to 103, reverse without ping-pong shows 100, 103, 102,
        // 101, 100.
        if (currentArt <= firstArt) {
            if (pingPong) {
                reverse = false;
                currentArt = uint16_t(firstArt + 1);
            } else {
                currentArt = lastArt;
            }
        } else {
            --currentArt;
        }
    } else {
        if (currentArt >= lastArt) {
            // Ping-pong turns round without repeating the end picture: 100, 101, 102, 103, 102,
            // 101, 100, 101.
            if (pingPong) {
                reverse = true;
                currentArt = uint16_t(lastArt - 1);
            } else {
                currentArt = firstArt;
            }
        } else {
            ++currentArt;
        }
    }
    // An effect on a mobile is shown through this record, so it has to follow the current picture.
    attachment.art = currentArt;
}

// Advances the effect by one step. A flight moves and is filed again on every call; a fixed effect
// is filed again only when its picture changed. After Destroy the function returns at once,
// without touching the gump further.
void CMissileGump::Update() {
    if (!IsAlive()) return;
    const uint16_t before = currentArt;
    if (!drawPart) {
        // A missing draw part is normal only for a fixed effect on a mobile; without either there
        // is nothing left to show.
        if (!(targetMobile && fixed)) {
            Destroy(1);
            return;
        }
    } else if (!fixed) {
        if (targetMobile) {
            CMobile* m = targetMobile;
            // Done before the arrival test, so that the test measures against where the mobile is
            // now.
            if (m->x != targetPoint.x || m->y != targetPoint.y || m->z != targetPoint.z) ReAim();
            const double rx = targetViewX - posX, ry = targetViewY - posY;
            // Arrived inside the box, or the rest of the way is no longer than one step (a
            // fast flight would otherwise jump over the box and fly on for ever).
            const bool inBox = std::abs(targetViewX - x) <= ARRIVAL_BOX && std::abs(targetViewY - y) <= ARRIVAL_BOX;
            // At speed 60 with 50 pixels left sideways the box is not reached, but the next step
            // would pass the target, so the flight ends here.
            if (inBox || std::sqrt(rx * rx + ry * ry) <= double(speed)) {
                if (explode) Explode();
                Destroy(1);
                return;
            }
            SetPosition(posX + stepX, posY + stepY);
        } else {
            SetPosition(posX + stepX, posY + stepY);
            // The count set by the constructor ends the flight; the position is not compared with
            // the target.
            if (--stepsLeft == 0) {
                if (explode) Explode();
                Destroy(1);
                return;
            }
        }
        // The new picture is chosen before Refile, so that the bounds are taken from its size and
        // not from that of the last one.
        StepFrame();
        drawPart->posX += drawPart->stepX;
        drawPart->posY += drawPart->stepY;
        drawPart->posZ += drawPart->stepZ;
        drawPart->Refile();
        return;
    }
    // Fixed effects, at a place or on a mobile.
    StepFrame();
    // The step that brings the count to 0 ends the effect, so the picture chosen just above is
    // then not shown.
    if (--stepsLeft == 0) {
        Destroy(1);
        return;
    }
    // A fixed effect does not move, so with the same picture its bounds are still right.
    if (currentArt == before) return;
    if (drawPart) {
        drawPart->Refile();
    } else if (CMobile* m = targetMobile; m && m->inList == 1) {
        m->RemoveFromDrawList();
        m->AddToDrawList();
    }
}

namespace {

// Walks the top-level effects with the close loop's cursor (saved and put back), so that a
// gump closed or linked during the walk is stepped over safely.
template <class Fn>
void forEachTopEffect(Fn fn) {
    CGumpManager::DispatchScope scope;
    CGump* const saved = CGumpManager::closeLoopNext;
    for (CGump* g = CGumpManager::topGump; g;) {
        if (!ValidGump(g, __LINE__)) break;
        // The successor is noted before fn runs, because fn may destroy g. The walk goes on from
        // the cursor and not from g.
        CGumpManager::closeLoopNext = g->nextSibling;
        if (g->IsMissileGump()) fn(static_cast<CMissileGump*>(g));
        g = CGumpManager::closeLoopNext;
    }
    CGumpManager::closeLoopNext = saved;
}

} // namespace

// Moves the effects with the view. Exact, whole and target positions shift by the same amount, so
// distances and steps stay valid; the draw parts hold map positions and are left alone. Nothing
// closes here, so a plain walk will do.
void CMissileGump::ScrollAll(int32_t dx, int32_t dy) {
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (!g->IsMissileGump()) continue;
        auto* e = static_cast<CMissileGump*>(g);
        e->x += dx;
        e->y += dy;
        e->posX += dx;
        e->posY += dy;
        e->targetViewX += dx;
        e->targetViewY += dy;
    }
}

// The counterpart for a change of map coordinates: it moves the target points and draw parts and
// leaves the view pixels. A mobile shifted by the same amount still matches targetPoint, so Update
// does not take the shift for a walk.
void CMissileGump::ShiftAll(int32_t dx, int32_t dy) {
    forEachTopEffect([dx, dy](CMissileGump* e) {
        e->targetPoint.x = int16_t(e->targetPoint.x + dx);
        e->targetPoint.y = int16_t(e->targetPoint.y + dy);
        if (CMissileDrawItem* part = e->drawPart) {
            part->posX += dx;
            part->posY += dy;
        }
    });
}

void CMissileGump::DeleteAll() {
    forEachTopEffect([](CMissileGump* e) { e->Destroy(1); });
}

// Ends the effects that hold this mobile as target before the pointer goes stale. A flight's
// source needs no such care, as it is read during construction and not kept.
void CMissileGump::ForgetMobile(CMobile* mobile) {
    if (!mobile) return;
    forEachTopEffect([mobile](CMissileGump* e) {
        if (e->targetMobile != mobile) return;
        // Set before Destroy, so that Close does not file the departing mobile in the draw list
        // again.
        e->m_targetGoing = true;
        e->Destroy(1);
    });
    // Whatever is left in the list belongs to no live effect.
    mobile->attachedEffects = nullptr;
}

// ---- the factories ---------------------------------------------------------------------

CMissileGump* BuildEffect(const EffectArgs& args) {
    EffectArgs a = args;
    a.from = inFrame(a.from);
    a.to = inFrame(a.to);
    CMissileGump* e = nullptr;
    // Type 0 flies, 1 is lightning, 2 stands at a place and 3 stands on the source mobile. Types 1
    // and 3 without a source, and unknown types, give null and link nothing.
    switch (a.type) {
    case 0:
        e = new CMissileGump(a.graphic, a.from, a.source, a.to, a.target, a.speed, a.fixedDirection, a.explode, a.hue,
                             a.renderMode);
        break;
    case 1:
        if (a.source) e = new CMissileGump(a.from, a.source, a.hue, a.renderMode);
        break;
    case 2:
        e = new CMissileGump(a.from, nullptr, a.graphic, a.speed, a.duration, a.reverse, a.pingPong, a.hue,
                             a.renderMode);
        break;
    case 3:
        if (a.source)
            e = new CMissileGump(a.from, a.source, a.graphic, a.speed, a.duration, a.reverse, a.pingPong, a.hue,
                                 a.renderMode);
        break;
    default: break;
    }
    // Linked only when complete, since the walks over the top-level gumps will find it from here
    // on.
    if (e) CGump::Link(e, nullptr);
    return e;
}

CMissileGump* CreateEffect(const EffectArgs& args) {
    EffectArgs a = args;
    // Cleared before the recording, so that a sequence also keeps the plain form.
    a.hue = 0;
    a.renderMode = 0;
    // A null result here means that a sequence has taken the effect to play itself, so callers
    // must allow for null.
    if (CSequence::RecordEffect(a, false)) return nullptr;
    return BuildEffect(a);
}

CMissileGump* CreateHuedEffect(const EffectArgs& args) {
    // Recorded with the points as passed in; BuildEffect converts its own copy to the frame.
    if (CSequence::RecordEffect(args, true)) return nullptr;
    return BuildEffect(args);
}

namespace {

// Builds a flight in plain hue and mode and links it at once. It does not ask CSequence, so the
// result is never null.
CMissileGump* linkDragEffect(int32_t graphic, const EffectPoint& from, CMobile* source, const EffectPoint& to,
                             CMobile* target, int32_t speed, int32_t fixedDirection, int32_t explode) {
    auto* e = new CMissileGump(graphic, inFrame(from), source, inFrame(to), target, speed, fixedDirection, explode, 0, 0);
    CGump::Link(e, nullptr);
    return e;
}

} // namespace

CMissileGump* CreateDragEffectPointToPoint(int32_t graphic, const EffectPoint& from, const EffectPoint& to,
                                           int32_t speed, int32_t fixedDirection, int32_t explode) {
    return linkDragEffect(graphic, from, nullptr, to, nullptr, speed, fixedDirection, explode);
}

CMissileGump* CreateDragEffectPointToObj(int32_t graphic, const EffectPoint& from, CMobile* target, int32_t speed,
                                         int32_t fixedDirection, int32_t explode) {
    // The empty destination is a filler: the constructor reads the target mobile's position
    // instead.
    return linkDragEffect(graphic, from, nullptr, EffectPoint{}, target, speed, fixedDirection, explode);
}

CMissileGump* CreateDragEffectObjToPoint(int32_t graphic, CMobile* source, const EffectPoint& to, int32_t speed,
                                         int32_t fixedDirection, int32_t explode) {
    // Here the start is the filler; the source mobile's bounds and map position take its place.
    return linkDragEffect(graphic, EffectPoint{}, source, to, nullptr, speed, fixedDirection, explode);
}

CMissileGump* CreateDragEffectObjToObj(int32_t graphic, CMobile* source, CMobile* target, int32_t speed,
                                       int32_t fixedDirection, int32_t explode) {
    // Both points are fillers, and the flight follows the target mobile if it walks.
    return linkDragEffect(graphic, EffectPoint{}, source, EffectPoint{}, target, speed, fixedDirection, explode);
}
