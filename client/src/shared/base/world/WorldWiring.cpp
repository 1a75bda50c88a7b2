#include "world/WorldWiring.h"

#include "render/RenderHooks.h"
#include "world/CDHDCache.h"
#include "world/CMobile.h"
#include "world/DrawPass.h"
#include "world/Movement.h"
#include "world/Season.h"
#include "world/Walking.h"
#include "world/WorldHooks.h"
#include "world/animedit.h"
#include "world/thelightthingie.h"

void InstallWorldWiring() {
    RenderHooks& r = renderHooks;
    r.drawWorld = DrawManager::DrawRect;
    r.lightPass = [](const Surface& target, int32_t x, int32_t y, bool coloured) {
        if (coloured)
            thelightthingie::LightPass(target, x, y);
        else
            thelightthingie::LightPassPlain(target, x, y);
    };
    r.artRecord = CDHDCache::ArtRecord;

    InstallMovementSteps();
    MovementHooks& m = movementHooks;
    m.advanceAnimatedArt = animCrap::Update;
    m.walkStepsPending = [] { return GetWalkState().unconfirmed > 0; };
    m.lastWalkRequestSecond = [] { return GetWalkState().lastRequestSecond; };
    m.sendWalkRequest = [](int32_t direction) { SendWalkRequest(direction + 1, 0, 1); };

    // The game connection's facet is the current one (the extended command sets it); a
    // connection's record keeps it only while that connection is not the game's.
    worldHooks.mapFacet = [] { return CurrentFacet; };
}
