#include "world/Movement.h"

#include <cstdio>
#include <cstdlib>

#include "core/KVReport.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/System.h"
#include "render/GraphicManager.h"
#include "world/AnimationList.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/StepTest.h"
#include "world/TileData.h"
#include "world/objects.h"

namespace {

// A running action ends on the running-animation list (a death then hands the mobile over
// to its corpse).
int32_t defaultRemoveFromAnimationList(CMobile* m, bool keep) {
    if (!m->anim.animating) return 0;
    m->anim.animating = 0;
    return RemoveFromAnimationList(m, keep);
}

// Kept for the program: the box about a bad table entry is shown once a run.
bool g_zeroFramesReported = false;


// Bodies that carry their own light or flicker: redrawn every frame.
bool isGlowingBody(CMobile* m) {
    const int32_t body = m->graphic;
    if (body == 13 || body == 15 || body == 16 || body == 574) return true;
    if (body < 400) return false;
    CDynamicObj* held = m->layers[2];
    return held && (held->GetTileFlags() & TileFlag::LIGHT_SOURCE);
}

// True while `obj` is still one of the registry's objects (compared by address only: a
// released object is never touched).
bool inRegistry(const CDynamicObj* obj) {
    for (const CDynamicObj* o = CObjectManager::registry.head; o; o = o->registryNext)
        if (o == obj) return true;
    return false;
}

// The first object after `obj` in the registry that has no parent, or null.
CDynamicObj* nextWithoutParent(CDynamicObj* obj) {
    CDynamicObj* n = obj->registryNext;
    while (n && n->parent) n = n->registryNext;
    return n;
}

// Plays the move queue of a mobile other than the player for one frame. False when the
// mobile was released (its death action ended).
bool updateMobile(CMobile* m, uint32_t frameTick) {
    bool redraw = false, stepped = false;
    if (m->stepFramesLeft != 0 || m->queuedCount > 0) {
        m->lastActivity = frameTick;
        if (m->inList) {
            m->InvalidateLights();
            m->RemoveFromDrawList();
        }
        redraw = !m->notInWorld;
        if (m->anim.animating && movementHooks.removeFromAnimationList(m, false)) return false;
        ++m->stepCounter;
    } else if (m->standing) {
        if (!m->warMode && !m->anim.animating) CObjectManager::RandomIdleAction(m);
        if (isGlowingBody(m)) {
            ++m->stepCounter;
            if (m->inList) {
                m->RemoveFromDrawList();
                redraw = true;
            }
        }
    } else if (uint32_t(frameTick - m->lastActivity) > 2000u || m->graphic == 80 || m->graphic == 81) {
        m->standing = 1;
        m->stepCounter = 3;
        if (m->inList) {
            m->RemoveFromDrawList();
            redraw = true;
        }
    }

    if (m->stepFramesLeft != 0) {
        --m->stepFramesLeft;
        stepped = true;
    }
    if (m->stepFramesLeft == 0 && m->queuedCount > 0) {
        const QueuedMove move = m->queue[0];
        m->direction = uint8_t(move.direction & 0x7f);
        m->highStepDrop = m->z - move.z;
        m->highStep = m->highStepDrop >= 22 ? 1 : 0;
        m->running = (move.direction & 0x80) ? 1 : 0;
        m->graphic = uint16_t(move.graphic & 0x3fff);
        m->previousX = m->x;
        m->previousY = m->y;
        m->previousZ = m->z;
        const int32_t dx = move.x - m->x, dy = move.y - m->y;
        m->x = move.x;
        m->y = move.y;
        m->z = move.z;
        CDynamicObj::SetStatusFlags(m, move.status);
        if (std::abs(dx) < 2 && std::abs(dy) < 2 && (dx != 0 || dy != 0)) m->stepFramesLeft = m->GetFramesPerCell() - 1;
        for (int32_t i = 1; i < m->queuedCount; ++i) m->queue[i - 1] = m->queue[i];
        --m->queuedCount;
    }
    m->stepOffsetX = m->stepOffsetY = 0;
    if (m->stepFramesLeft != 0)
        MobileStepOffsets(m->direction, m->stepFramesLeft, m->GetFramesPerCell(), m->stepOffsetX, m->stepOffsetY);
    if (redraw) {
        movementHooks.updateStepPosition(m);
        m->AddToDrawList();
        if (stepped) m->InvalidateLights();
    }
    if (stepped && m->overheadTexts) movementHooks.followSpeaker(m);
    return true;
}

void updatePlayer(CPlayerMobile* p) {
    if (p->notInWorld || !p->standing) return;
    if (isGlowingBody(p)) {
        const bool listed = p->inList != 0;
        if (listed) p->RemoveFromDrawList();
        ++p->stepCounter;
        if (listed) p->AddToDrawList();
    }
    if (p->warMode) CObjectManager::FaceTarget();
    else if (!p->anim.animating) CObjectManager::RandomIdleAction(p);
}

} // namespace

KV_HOOK_TABLE(MovementHooks, movementHooks)

void InstallMovementSteps() {
    movementHooks.updateStepPosition = [](CMobile* m) { m->UpdateStepPosition(); };
    movementHooks.removeFromAnimationList = defaultRemoveFromAnimationList;
}

void MobileStepOffsets(int32_t direction, int32_t n, int32_t c, int32_t& ox, int32_t& oy) {
    ox = oy = 0;
    if (c <= 0) return;
    const int32_t half = 22 * n / c, full = 44 * n / c;
    switch (direction & 7) {
    case 0: ox = half; oy = -half; break;
    case 1: ox = full; break;
    case 2: ox = half; oy = half; break;
    case 3: oy = full; break;
    case 4: ox = -half; oy = half; break;
    case 5: ox = -full; break;
    case 6: ox = -half; oy = -half; break;
    default: oy = -full; break;
    }
}

int32_t CMobile::GetFramesPerCell() {
    if (graphic >= 1000) graphic = 50;
    const GraphicManager::AnimInfo info = GraphicManager::getAnimInfo(graphic);
    int32_t frames;
    if (highStep) frames = info.walk + 2 * (highStepDrop / 11);
    else if (running) frames = info.run;
    else frames = info.walk;
    if (frames > 0) return frames;
    // A bad table entry (the bytes are signed): the step is shown at once.
    if (!g_zeroFramesReported) {
        g_zeroFramesReported = true;
        char text[96];
        std::snprintf(text, sizeof text, "frames per cell of body %d is %d\n", int(graphic), int(frames));
        plat::messageBox(text, "UpdateMovement:", plat::MB_OK_ERROR);
    }
    return 1;
}

void CMobile::ResetFramesPerCellReport() { g_zeroFramesReported = false; }

namespace CObjectManager {

uint32_t opponentSerial = 0;

void UpdateMovement() {
    const uint32_t frameTick = plat::getTickCount();

    for (CObj* o = multiCompList.head; o;) {
        if (!ValidateObject(o, "CObjectManager::UpdateMovement: either pointer 'pMyObj' is not valid, or the data it "
                               "points to is not valid. breaking out of loop.\n"))
            break;
        CObj* next = o->multiCompNext;
        if (o->IsInRange(KEEP_RANGE)) {
            if (o->notInWorld) o->PlaceAt(o->x, o->y, o->z);
        } else if (!o->notInWorld) {
            o->RemoveFromWorld();
        }
        o = next;
    }

    CPlayerMobile* player = GetPlayer();
    for (CDynamicObj* o = registry.head; o;) {
        if (o->shown == 0) {
            o = o->registryNext;
            continue;
        }
        if (!ValidateObject(o, "CObjectManager::UpdateMovement: either pointer 'pObj' is not valid, or the data it "
                               "points to is not valid. releasing pObj.\n")) {
            o->Release();
            KVReport::error("CObjectManager::UpdateMovement: released 'pObj'. breaking out of loop.\n");
            break;
        }
        if (!o->parent && !o->IsInRange(KEEP_RANGE)) {
            if (movementHooks.isPartyMember(o->serial)) {
                // Taking it out of the world closes its windows, which may release others.
                o->RemoveFromWorld();
                o->shown = 0;
                o = o->registryNext;
                continue;
            }
            // Releasing takes the contents (and a mobile's equipment) along: the walk goes on
            // with the next object that has no parent, when that one is still there.
            CDynamicObj* candidate = nextWithoutParent(o);
            o->Release();
            o = candidate && inRegistry(candidate) ? candidate : nullptr;
            continue;
        }
        if (o == player) {
            updatePlayer(player);
        } else if (o->IsMobile()) {
            CMobile* m = static_cast<CMobile*>(o);
            CDynamicObj* candidate = nextWithoutParent(o);
            if (!updateMobile(m, frameTick)) {
                o = candidate && inRegistry(candidate) ? candidate : nullptr;
                continue;
            }
        }
        // A turn can close windows, and a window may release objects as it closes: a mobile's
        // step that hides it closes the windows showing it (a trade window releases its boxes
        // and what they hold), and the player's turn can send a walk request, which closes the
        // bank window and releases the bank box. The walk goes on with what follows the
        // object now, not with what followed it before its turn.
        o = o->registryNext;
    }

    movementHooks.advanceAnimatedArt();
}

void RandomIdleAction(CMobile* m) {
    if (!m || m->IsMounted() || CMobile::liveCount > 20) return;
    if (uint32_t(plat::getTickCount() - m->lastActivity) <= 15000u) return;
    const uint32_t r = plat::randomNumber() % uint32_t(4 * CMobile::liveCount + 120);
    if (r > 1) return;
    const int32_t body = m->graphic;
    int32_t action, frames = 5;
    bool pingPong = false;
    if (body == 21) {
        action = r == 1 ? 17 : 18;
        pingPong = true;
    } else if (body == 5) {
        action = 17;
    } else if (body < 150) {
        action = r == 1 ? 17 : 18;
    } else if (body < 200) {
        action = r == 1 ? 3 : 4;
        frames = r == 1 ? 15 : 20;
    } else if (body < 400) {
        action = r == 1 ? 9 : 10;
        frames = r == 1 ? 5 : 3;
    } else {
        action = r == 1 ? 5 : 6;
        pingPong = r == 1;
    }
    m->StartAnimation(action, frames, 0, 1, false, pingPong);
}

void FaceTarget() {
    CPlayerMobile* player = GetPlayer();
    if (!player || movementHooks.walkStepsPending()) return;
    if (uint32_t(plat::secondsNow() - movementHooks.lastWalkRequestSecond()) <= 3u) return;
    CDynamicObj* found = FindObject(opponentSerial);
    if (!found || found == player || !found->IsMobile()) return;
    auto sign = [](int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    const int32_t dx = sign(found->x - player->x), dy = sign(found->y - player->y);
    // The same cell faces north-west, as the north-west offset does.
    const int32_t of = StepTest::DirectionOf(dx, dy);
    const int32_t direction = of < 0 ? 7 : of;
    if (direction != (player->direction & 7)) movementHooks.sendWalkRequest(direction);
}

} // namespace CObjectManager
