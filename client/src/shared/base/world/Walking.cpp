#include "world/Walking.h"

#include <cstdlib>

#include "core/KVReport.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/DrawPass.h"
#include "world/MapGeometry.h"
#include "world/MapManager.h"
#include "world/Movement.h"
#include "world/StepTest.h"
#include "world/WorldHooks.h"

namespace {

WalkState g;

using StepTest::DX;
using StepTest::DY;

void removeStep(int32_t i) {
    for (int32_t k = i; k + 1 < g.length; ++k) g.steps[k] = g.steps[k + 1];
    --g.length;
    if (i < g.position) --g.position;
}

void listPlayer(CPlayerMobile* player);

// The queue no longer matches the server's: ask once for the true position, walk no
// further until it comes, and forget the queued steps with the step being shown, so that
// the player stands on its cell (the heights and the view read the step's ticks and pixel
// offset, which belong to a queued step).
void desynchronise() {
    if (!g.resyncSent) {
        worldHooks.sendWalkResync();
        g.resyncSent = true;
    }
    g.blocked = true;
    g.length = g.position = 0;
    const bool midStep = g.stepTicks != 0 || g.pixelX != 0 || g.pixelY != 0;
    g.stepTicks = 0;
    g.pixelX = g.pixelY = 0;
    g.falling = false;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!midStep || !player || !player->inList) return;
    player->RemoveFromDrawList();
    player->UpdateStepPosition();
    listPlayer(player);
    RedrawAll();
}

void stopFollowing(CPlayerMobile* player) {
    if (!player || !player->followFlag) return;
    player->followFlag = 0;
    g.followMode = false;
    player->AddOverheadText("Stopped following.", 0, 3, nullptr, 0);
}

uint8_t facingNow(CPlayerMobile* player) {
    return g.length > 0 ? g.steps[g.length - 1].direction : uint8_t(player->direction & 7);
}

bool runningFromCursor() { return !worldHooks.cursorNearCenter(); }

// Queues a step for direction d (already resolved); the new entry.
WalkStep& queueStep(CPlayerMobile* player, int32_t d, int32_t newZ, bool running) {
    WalkStep& s = g.steps[g.length];
    s = WalkStep{};
    s.sequence = g.nextSequence;
    s.acknowledged = 0;
    s.running = running ? 1 : 0;
    s.previousFacing = facingNow(player);
    s.timeSent = plat::getTickCount();
    s.newZ = int8_t(newZ);
    s.direction = uint8_t(d);
    s.highDrop = (s.IsMove() && player->z - newZ >= 11) ? 1 : 0;
    ++g.length;
    return s;
}

// What a confirmation of the step at index i does; false when it desynchronised.
void acknowledgeAt(int32_t i) {
    WalkStep& s = g.steps[i];
    if (s.IsMove()) MapManager::MoveCenter(DX[s.direction & 7], DY[s.direction & 7], s.newZ);
    if (i >= g.position) {
        s.acknowledged = 1;
        return;
    }
    if (i == 0) removeStep(0);
    else desynchronise();
}

// The index of the step waiting for confirmation with this sequence, or -1.
int32_t findStep(uint8_t sequence) {
    for (int32_t i = 0; i < g.length; ++i)
        if (g.steps[i].sequence == sequence && !g.steps[i].acknowledged) return i;
    return -1;
}

// Ticks one step takes for the player now.
int32_t stepTicks(CPlayerMobile* player) {
    const GraphicManager::AnimInfo info = GraphicManager::getAnimInfo(player->graphic);
    const int32_t base = g.lastRunning ? info.run : info.walk;
    int32_t n = base;
    if (player->IsMounted()) n = base / 2;
    else if (g.falling) n = info.walk + ((g.fallStartZ - g.fallTargetZ) / 11) * 2;
    // Every step takes at least one tick: the pixel offset divides by it.
    return n < 1 ? 1 : n;
}

void ouch(CPlayerMobile* player) {
    int32_t hue = 0, font = 3;
    worldHooks.speechStyle(hue, font);
    player->AddOverheadText("ouch!", hue, font, nullptr, 0);
    if (!Sound) return;
    const int32_t k = int32_t(plat::randomNumber() % 5);
    WorldSound s;
    s.id = ((player->graphic & 1) ? 331 : 340) + k;
    s.centred = true;
    worldHooks.playSound(s);
}

// Puts the player back on its draw list with the walk's step offsets.
void listPlayer(CPlayerMobile* player) {
    player->stepOffsetX = g.pixelX;
    player->stepOffsetY = g.pixelY;
    player->playerStepShown = g.stepTicks > 0 ? 1 : 0;
    player->stepCounter = g.frameCounter;
    player->AddToDrawList();
}

} // namespace

const WalkState& GetWalkState() { return g; }

void ResetWalkState() {
    g.length = g.position = 0;
    g.nextSequence = 0;
    g.stepTicks = 0;
    g.frameCounter = 0;
    g.lastRunning = 0;
    g.blocked = false;
    g.followMode = false;
    g.unconfirmed = 0;
    g.falling = false;
    g.pixelX = g.pixelY = 0;
}

void SetWalkFollowMode(bool on) { g.followMode = on; }
void ClearWalkResyncSent() { g.resyncSent = false; }
void ClearWalkBlocked() { g.blocked = false; }

void WalkTargetPosition(int32_t& x, int32_t& y, int32_t& z) {
    x = MapManager::GetCenterX();
    y = MapManager::GetCenterY();
    z = MapManager::GetCenterZ();
    for (int32_t i = 0; i < g.length; ++i) {
        const WalkStep& s = g.steps[i];
        if (!s.IsMove() || s.acknowledged) continue;
        x += DX[s.direction & 7];
        y += DY[s.direction & 7];
        z = s.newZ;
    }
}

bool ResolveStep(int32_t& direction, int32_t& newZ, int32_t test) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!player) return false;
    const int32_t d = direction & 7;
    const bool turn = d != facingNow(player);
    int32_t x, y, z;
    WalkTargetPosition(x, y, z);
    newZ = z;
    if (!test) return turn;
    // The walk's cells are the frame's, as are the land and the things the step test meets
    // there (beyond the seam the frame runs on: east of 5119 lies 5120).
    auto test1 = [&](int32_t dir, int32_t& z1) {
        const FrameCell to(x + DX[dir], y + DY[dir]);
        // No step leaves the map: the eastern part ends at its edges.
        if (!MapManager::InCentrePart(to)) return false;
        return TestStep(to.x, to.y, z, dir, z1);
    };
    if ((d & 1) == 0) {
        int32_t z1;
        if (test1(d, z1)) {
            newZ = z1;
            return true;
        }
        return turn;
    }
    const int32_t ccw = (d + 7) & 7, cw = (d + 1) & 7;
    int32_t zd = 0, zccw = 0, zcw = 0;
    const bool okD = test1(d, zd), okCcw = test1(ccw, zccw), okCw = test1(cw, zcw);
    if (okD && okCcw && okCw) {
        newZ = zd;
        return true;
    }
    if (okCw) {
        direction = cw;
        newZ = zcw;
        return true;
    }
    if (okCcw) {
        direction = ccw;
        newZ = zccw;
        return true;
    }
    return turn;
}

bool SendWalkRequest(int32_t directionPlusOne, int32_t running, int32_t test) {
    g.lastRequestSecond = plat::secondsNow();
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!player || g.blocked || g.length >= WalkState::MAX_STEPS || !worldHooks.hasConnection()) return false;
    int32_t d = (directionPlusOne + 7) & 7, newZ = 0;
    if (!ResolveStep(d, newZ, test)) return false;
    const bool run = AlwaysRun ? true : (running == -1 ? runningFromCursor() : running != 0);
    WalkStep& s = queueStep(player, d, newZ, run);
    const uint8_t directionByte = uint8_t(s.direction | (s.running ? 0x80 : 0));
    worldHooks.sendWalkRequest(directionByte, s.sequence, player->TakeWalkKey());
    ++g.unconfirmed;
    g.nextSequence = g.nextSequence == 255 ? 1 : uint8_t(g.nextSequence + 1);
    worldHooks.closeContainersAfterStep();
    return true;
}

void RequestStep(int32_t directionPlusOne, int32_t running) {
    stopFollowing(CObjectManager::GetPlayer());
    if (g.blocked || g.position < g.length) return;
    SendWalkRequest(directionPlusOne, running, 1);
}

void RequestKeyStep(int32_t directionPlusOne, uint32_t keyFlags) {
    const int32_t running = plat::isKeyDown(plat::VK_CONTROL) ? 1 : 0;
    if (keyFlags & KEY_REPEAT) {
        RequestStep(directionPlusOne, running);
        return;
    }
    stopFollowing(CObjectManager::GetPlayer());
    SendWalkRequest(directionPlusOne, running, 1);
}

void HandleWalkAck(uint8_t sequence) {
    if (g.unconfirmed > 0) --g.unconfirmed;
    const int32_t i = findStep(sequence);
    if (i < 0) {
        desynchronise();
        return;
    }
    acknowledgeAt(i);
}

void HandleWalkDeny(int32_t sequence, int32_t x, int32_t y, int32_t z) {
    g.unconfirmed = 0;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (player) player->RemoveFromDrawList();
    g.stepTicks = 0;
    g.nextSequence = 0;
    g.length = g.position = 0;
    g.pixelX = g.pixelY = 0;
    g.blocked = false;
    g.falling = false;
    // The server's cell; the centre's own cell is the same in its frame.
    if (sequence != -1) MapManager::SetCenter(MapCell(x, y), z, MapManager::GetMapArea());
    if (!player) return;
    player->x = int16_t(MapManager::GetCenterX());
    player->y = int16_t(MapManager::GetCenterY());
    if (sequence != -1) player->z = int16_t(z);
    listPlayer(player);
    RedrawAll();
    player->UpdateStepPosition();
    DrawManager::UpdateRoofCutoff();
}

void HandleMovePlayer(uint8_t direction) { ForceStep(direction); }

void ForceStep(int32_t direction) {
    // A step like the player's own: the automatic facing waits after it as after a request.
    g.lastRequestSecond = plat::secondsNow();
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!player) return;
    if (g.length >= WalkState::MAX_STEPS) desynchronise();
    int32_t d = direction & 7, newZ = 0;
    if (!ResolveStep(d, newZ, 1)) return;
    queueStep(player, d, newZ, runningFromCursor());
    // Nothing goes to the server, so the step takes no sequence number of its own and the
    // count of unconfirmed requests stays as it is.
    worldHooks.closeContainersAfterStep();
    acknowledgeAt(g.length - 1);
}

void UpdateWalking() {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!player || GraphicManager::getDeathFadeCounter() > 0) return;
    if (g.position < g.length && g.steps[g.position].highDrop) {
        g.falling = true;
        g.fallStartZ = player->z;
        g.fallTargetZ = g.steps[g.position].newZ;
    } else {
        g.falling = false;
    }
    if (player->inList) {
        if (g.length > 0 && player->standing) {
            player->standing = 0;
            listPlayer(player);
        } else if (g.length == 0 && !player->standing) {
            player->standing = 1;
            g.frameCounter = 3;
            listPlayer(player);
        }
    }
    if (g.position >= g.length) return;
    if (g.followMode && !g.steps[g.position].acknowledged) return;

    if (player->anim.animating) player->StopAnimation();
    player->InvalidateLights();
    player->RemoveFromDrawList();
    player->lastActivity = plat::getTickCount();
    ++g.frameCounter;
    ++g.stepTicks;

    const WalkStep step = g.steps[g.position];
    const int32_t n = stepTicks(player);
    g.stepLength = n;
    const int32_t oldX = player->x, oldY = player->y, oldZ = player->z;
    const int32_t d = step.direction & 7;
    player->playerRunning = step.running;
    if (g.stepTicks >= n || !step.IsMove()) {
        if (g.falling && !player->HasBody402or403() && g.fallStartZ - g.fallTargetZ >= 22) ouch(player);
        g.falling = false;
        g.stepTicks = 0;
        g.lastRunning = step.running;
        player->direction = step.direction;
        if (step.IsMove()) {
            player->x = int16_t(player->x + DX[d]);
            player->y = int16_t(player->y + DY[d]);
            player->z = step.newZ;
        }
        if (step.acknowledged) removeStep(g.position);
        else ++g.position;
    }
    MobileStepOffsets(d, g.stepTicks, n, g.pixelX, g.pixelY);

    const ViewOffsetXY before = ViewOffset;
    player->UpdateStepPosition();
    const int32_t dx = ViewOffset.x - before.x, dy = ViewOffset.y - before.y;
    if (dx != 0 || dy != 0) {
        worldHooks.viewMoved(dx, dy);
        // The view's corner moved by (dx, dy) over the world: the picture slides the other way.
        if (std::abs(dx) < BackBuffer.width && std::abs(dy) < BackBuffer.height / 2) ScrollScreen(-dx, -dy);
        else RedrawAll();
        worldHooks.placeOverheadTexts();
    }
    listPlayer(player);
    if (player->x != oldX || player->y != oldY || player->z != oldZ) DrawManager::UpdateRoofCutoff();
}

// ---- the fast-walk keys --------------------------------------------------------------

void CPlayerMobile::AddWalkKey(uint32_t key) {
    for (uint32_t& slot : walkKeys)
        if (slot == 0) {
            slot = key;
            return;
        }
    KVReport::verbose("CPlayerMobile::AddWalkKey: every slot is in use; key dropped\n");
}

void CPlayerMobile::SetWalkKey(uint32_t key, int32_t index) {
    if (index < 0 || index >= WALK_KEYS) return;
    walkKeys[index] = key;
}

uint32_t CPlayerMobile::TakeWalkKey() {
    for (uint32_t& slot : walkKeys)
        if (slot != 0) {
            const uint32_t key = slot;
            slot = 0;
            return key;
        }
    return 0;
}
