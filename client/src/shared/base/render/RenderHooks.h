// What the renderer asks of the layers above it: the world and light passes over a dirty
// rectangle, the gump pass and the cursor of a frame, the art records of the data cache,
// the connection and the application object. The composition root (app) fills the table
// at start-up; every entry starts as a safe do-nothing (nothing drawn, nothing sent, no
// art, no connection), so the renderer runs alone in tests, which set fakes where they
// need them.
#pragma once
#include "core/HookTable.h"
#include <cstddef>
#include <cstdint>

#include "render/ScreenRect.h"
#include "render/Surface.h"

class CDrawItem;

struct RenderHooks {
    // --- the frame (GraphicManager::drawFrame) ---
    // True while there is a client connection; without one no frame is drawn.
    bool (*hasClientConnection)() = [] {
        HookNotWired("RenderHooks::hasClientConnection");
        return false;
    };
    // The death-choice message 0x2C with this choice, on the current connection.
    void (*sendDeathChoice)(uint8_t choice) = [](uint8_t) { HookNotWired("RenderHooks::sendDeathChoice"); };
    // Shows the death text over the middle of the game view (step 16 of the death fade).
    void (*showDeathText)(int32_t viewWidth, int32_t viewHeight) = [](int32_t, int32_t) {
        HookNotWired("RenderHooks::showDeathText");
    };
    // The gump pass over `rect` of the back buffer (with the present), then the typed-input line.
    void (*drawGumps)(const ScreenRect& rect) = [](const ScreenRect&) { HookNotWired("RenderHooks::drawGumps"); };
    void (*redrawInputLine)() = [] { HookNotWired("RenderHooks::redrawInputLine"); };
    // True while the player is in the world (full screen then uses FullScreenRes).
    bool (*isInWorld)() = [] {
        HookNotWired("RenderHooks::isInWorld");
        return false;
    };

    // --- the dirty rectangles (RenderDirtyAreas) ---
    // Before the first and after the last rectangle: the multi-placement preview puts its
    // ghost components into the draw lists and takes them out again (the second runs while
    // IsGhostRemovalActive is true).
    void (*beforeWorldPasses)() = [] { HookNotWired("RenderHooks::beforeWorldPasses"); };
    void (*afterWorldPasses)() = [] { HookNotWired("RenderHooks::afterWorldPasses"); };
    // The world draw pass and the light pass (coloured or plain) over one piece of a dirty
    // rectangle: the surface's pixel (0, 0) is view pixel (x, y), and everything is drawn
    // within its clip.
    void (*drawWorld)(const Surface& target, int32_t x, int32_t y) = [](const Surface&, int32_t, int32_t) {
        HookNotWired("RenderHooks::drawWorld");
    };
    void (*lightPass)(const Surface& target, int32_t x, int32_t y, bool coloured) =
        [](const Surface&, int32_t, int32_t, bool) { HookNotWired("RenderHooks::lightPass"); };

    // --- the display ---
    // The text drawing context of the gumps is made again for a new surface.
    void (*createTextDC)() = [] { HookNotWired("RenderHooks::createTextDC"); };
    // The software cursor is drawn into the back buffer before a present and the pixels
    // under it put back after.
    void (*drawCursor)() = [] { HookNotWired("RenderHooks::drawCursor"); };
    void (*restoreUnderCursor)() = [] { HookNotWired("RenderHooks::restoreUnderCursor"); };

    // --- art and draw lists ---
    // Where GetArtImage finds art records: given an art id, the record and its length, or
    // null (the data cache's file pair 3/4).
    const uint8_t* (*artRecord)(int32_t artId, size_t* length) = [](int32_t, size_t* length) -> const uint8_t* {
        HookNotWired("RenderHooks::artRecord");
        if (length) *length = 0;
        return nullptr;
    };
    // True for a listed mobile that a cleared cell keeps alive unlisted (a party member's).
    bool (*keepsMobileAlive)(CDrawItem* mobile) = [](CDrawItem*) {
        HookNotWired("RenderHooks::keepsMobileAlive");
        return false;
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("hasClientConnection", &RenderHooks::hasClientConnection);
        visit("sendDeathChoice", &RenderHooks::sendDeathChoice);
        visit("showDeathText", &RenderHooks::showDeathText);
        visit("drawGumps", &RenderHooks::drawGumps);
        visit("redrawInputLine", &RenderHooks::redrawInputLine);
        visit("isInWorld", &RenderHooks::isInWorld);
        visit("beforeWorldPasses", &RenderHooks::beforeWorldPasses);
        visit("afterWorldPasses", &RenderHooks::afterWorldPasses);
        visit("drawWorld", &RenderHooks::drawWorld);
        visit("lightPass", &RenderHooks::lightPass);
        visit("createTextDC", &RenderHooks::createTextDC);
        visit("drawCursor", &RenderHooks::drawCursor);
        visit("restoreUnderCursor", &RenderHooks::restoreUnderCursor);
        visit("artRecord", &RenderHooks::artRecord);
        visit("keepsMobileAlive", &RenderHooks::keepsMobileAlive);
    }
};
static_assert(HookTableListsEveryEntry<RenderHooks>());

// The table in force.
extern RenderHooks renderHooks;
