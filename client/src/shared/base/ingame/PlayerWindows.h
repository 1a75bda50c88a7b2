// What the player's own windows (containers, the drag gump, the paperdoll, status bars, the
// journal window, the tooltip) share: the application services they call through a table
// that the composition root fills (each entry a safe do-nothing until then), the makers of
// the windows that come later (each gives null, logged, until its window exists), the
// picture of an item as these windows draw it, and the client messages they send. Every
// serial they send is masked to 31 bits first: a dying mobile's serial carries bit 31,
// which in a use request would ask for a paperdoll.
#pragma once
#include "core/HookTable.h"
#include "core/KVReport.h"
#include <cstdint>

#include "render/SkipDrawHandler.h"
#include "ui/GumpArt.h"

class CGump;
class CObj;
class CDynamicObj;

struct PlayerWindowHooks {
    // While a target cursor with a callback is up, the object goes to that callback (true);
    // false when no target cursor takes it.
    bool (*targetObject)(CObj* obj) = [](CObj*) {
        HookNotWired("PlayerWindowHooks::targetObject");
        return false;
    };
    // The player's war mode toggled (CApp::RequestWarMode (-1)).
    void (*toggleWarMode)() = [] { HookNotWired("PlayerWindowHooks::toggleWarMode"); };
    // CApp::SendTextCommand (type, text).
    void (*sendTextCommand)(int32_t type, const char* text) = [](int32_t, const char*) {
        HookNotWired("PlayerWindowHooks::sendTextCommand");
    };
    // CApp::ClearTargetCursor; true while a target cursor is up.
    void (*clearTargetCursor)() = [] { HookNotWired("PlayerWindowHooks::clearTargetCursor"); };
    bool (*targetCursorUp)() = [] {
        HookNotWired("PlayerWindowHooks::targetCursorUp");
        return false;
    };
    // SoundManager::PlaySound (id, every other argument 0).
    void (*playSound)(int32_t id) = [](int32_t) { HookNotWired("PlayerWindowHooks::playSound"); };
    // CApp::IsInvalidName: true when a name is refused.
    bool (*isInvalidName)(const char* name) = [](const char*) {
        HookNotWired("PlayerWindowHooks::isInvalidName");
        return false;
    };
    // The game view's double click on a mobile (CMapGump::HandleDoubleClick).
    void (*doubleClickMobile)(CObj* mobile) = [](CObj*) { HookNotWired("PlayerWindowHooks::doubleClickMobile"); };
    // The paperdoll's services: the chat window (0xB5 with an empty name, or the open one
    // raised), the help request 0x9B, the log-out question, the profile request 0xB8, the
    // messenger's message list and the party window.
    void (*openChat)() = [] { HookNotWired("PlayerWindowHooks::openChat"); };
    void (*sendHelpRequest)() = [] { HookNotWired("PlayerWindowHooks::sendHelpRequest"); };
    void (*askQuit)() = [] { HookNotWired("PlayerWindowHooks::askQuit"); };
    void (*requestProfile)(uint32_t serial) = [](uint32_t) { HookNotWired("PlayerWindowHooks::requestProfile"); };
    void (*openMessenger)() = [] { HookNotWired("PlayerWindowHooks::openMessenger"); };
    void (*openParty)() = [] { HookNotWired("PlayerWindowHooks::openParty"); };
    // A message box, then the program ends with exit code 1 (ShowErrorBox with fatal set).
    void (*fatalBox)(const char* text, const char* caption) = [](const char* text, const char* caption) {
        HookNotWired("PlayerWindowHooks::fatalBox");
        KVReport::fatal("%s %s\n", caption, text);
    };
    // The windows that come later: made for an object, or null (logged) until they exist.
    CGump* (*makeShopGump)(CObj* vendor) = [](CObj*) -> CGump* {
        HookNotWired("PlayerWindowHooks::makeShopGump");
        return nullptr;
    };
    CGump* (*makeStackGump)(CObj* stack, int32_t x, int32_t y) = [](CObj*, int32_t, int32_t) -> CGump* {
        HookNotWired("PlayerWindowHooks::makeStackGump");
        return nullptr;
    };
    CGump* (*makeOptionsGump)() = []() -> CGump* {
        HookNotWired("PlayerWindowHooks::makeOptionsGump");
        return nullptr;
    };
    CGump* (*makeRadarGump)(int32_t kind) = [](int32_t) -> CGump* {
        HookNotWired("PlayerWindowHooks::makeRadarGump");
        return nullptr;
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("targetObject", &PlayerWindowHooks::targetObject);
        visit("toggleWarMode", &PlayerWindowHooks::toggleWarMode);
        visit("sendTextCommand", &PlayerWindowHooks::sendTextCommand);
        visit("clearTargetCursor", &PlayerWindowHooks::clearTargetCursor);
        visit("targetCursorUp", &PlayerWindowHooks::targetCursorUp);
        visit("playSound", &PlayerWindowHooks::playSound);
        visit("isInvalidName", &PlayerWindowHooks::isInvalidName);
        visit("doubleClickMobile", &PlayerWindowHooks::doubleClickMobile);
        visit("openChat", &PlayerWindowHooks::openChat);
        visit("sendHelpRequest", &PlayerWindowHooks::sendHelpRequest);
        visit("askQuit", &PlayerWindowHooks::askQuit);
        visit("requestProfile", &PlayerWindowHooks::requestProfile);
        visit("openMessenger", &PlayerWindowHooks::openMessenger);
        visit("openParty", &PlayerWindowHooks::openParty);
        visit("fatalBox", &PlayerWindowHooks::fatalBox);
        visit("makeShopGump", &PlayerWindowHooks::makeShopGump);
        visit("makeStackGump", &PlayerWindowHooks::makeStackGump);
        visit("makeOptionsGump", &PlayerWindowHooks::makeOptionsGump);
        visit("makeRadarGump", &PlayerWindowHooks::makeRadarGump);
    }
};
static_assert(HookTableListsEveryEntry<PlayerWindowHooks>());

extern PlayerWindowHooks playerWindowHooks;

// The tooltip box: a framed UTF-16 text beside the pointer, linked at the top level.
CGump* MakeToolTipGump(int32_t x, int32_t y, const char16_t* text);

// A serial as the windows send it: bit 31 (a dying mobile's mark) cleared.
inline uint32_t WireSerial(uint32_t serial) { return serial & 0x7fffffffu; }

// The client messages of these windows on the current connection (nothing without one).
void SendDropItem(uint32_t serial, int32_t x, int32_t y, int32_t z, uint32_t container);
void SendEquipItem(uint32_t item, int32_t layer, uint32_t mobile);
void SendMobileQuery(uint8_t type, uint32_t serial);
void SendSingleClickOn(uint32_t serial);
void SendUseOn(uint32_t serial);
void SendRenameRequest(uint32_t serial, const char* name);
void SendCloseStatusBar(uint32_t serial);
void SendGreetingCardRequest(uint32_t serial);

// The picture of an item as the windows draw it: its image (the flesh replacement when
// censored, amount art by amount), the span and hue entry its hue takes, and whether it is
// drawn twice as a stack.
struct ItemPicture {
    ArtImage image;
    SpanFn span = CopySpanTransparent;
    int32_t hueIndex = 0;
    bool stacked = false;
    int32_t width() const { return image.width() + (stacked ? 5 : 0); }
    int32_t height() const { return image.height() + (stacked ? 5 : 0); }
};
// The picture of a graphic with an amount and a hue (`graphic` is the displayed graphic).
ItemPicture PictureOf(int32_t graphic, int32_t amount, uint16_t hue, bool stackedIfStackable);
// Draws it at (x, y) of the target (twice at +5, +5 for a stack).
void DrawPicture(const ItemPicture& picture, const Surface& target, int32_t x, int32_t y);
// The hue entry of an item hue as the windows draw it: hue - 1, entry 1 from 60001.
int32_t ItemHueEntry(uint16_t hue);
// Pixel of a picture at (x, y) (a stack: the copy at +5, +5 too); 0 when transparent.
uint16_t PicturePixel(const ItemPicture& picture, int32_t x, int32_t y);

// Deletes every top-level bark that hangs on the gump (its holder).
void DestroyBarksHeldBy(CGump* holder);

// The size of the held item's picture (the drag gump's), 0 x 0 when nothing is held.
void HeldPictureSize(int32_t* width, int32_t* height);
