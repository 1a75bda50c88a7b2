// The server messages that open or feed the in-game windows of objects: map pins (0x56),
// secure trade (0x6F), a vendor's buy list (0x74), signs (0x8B), the dye picker (0x95) and
// a vendor's sell list (0x9E), with the books' (0x66, 0x93), the bulletin boards' (0x71)
// and the item menus' (0x7C) beside them (app/ServerMessages lists them all). Each handler gets the whole message (a variable-length
// message's length field already in host order), reads it only within its length and drops
// a message too short for its fields with a logged error. A handler whose object is not
// found does nothing.
#pragma once
#include "core/HookTable.h"
#include <cstdint>
#include <string>
#include <vector>

class CGump;
class CObj;

// One item of a vendor's sell list (0x9E).
struct SellListEntry {
    uint32_t serial = 0;
    uint16_t graphic = 0, hue = 0, amount = 0, price = 0;
    std::string name;
};

// The windows these messages feed that are built elsewhere: the secure-trade window, the
// shop window's sell list and the course map's pin editing. Each entry starts as a safe
// do-nothing; the code that builds the window fills it, tests put recording fakes in.
struct WindowMessageHooks {
    // CTradeGump for the partner with the two trade containers and the partner's name.
    void (*openTrade)(CObj* partner, uint32_t first, uint32_t second, const char* name) =
        [](CObj*, uint32_t, uint32_t, const char*) { HookNotWired("WindowMessageHooks::openTrade"); };
    // The trade window of a trade container closes.
    void (*closeTrade)(uint32_t container) = [](uint32_t) { HookNotWired("WindowMessageHooks::closeTrade"); };
    // The trade window of a trade container shows the two acceptance marks and redraws.
    void (*updateTrade)(uint32_t container, bool first, bool second) = [](uint32_t, bool, bool) {
        HookNotWired("WindowMessageHooks::updateTrade");
    };
    // An open shop window of the vendor closes and a new one opens with the items to sell.
    void (*openSellList)(CObj* vendor, const std::vector<SellListEntry>& items) =
        [](CObj*, const std::vector<SellListEntry>&) { HookNotWired("WindowMessageHooks::openSellList"); };
    // The map window of a map item redraws its pins, or shows (true) or hides its edit
    // controls.
    void (*redrawMapPins)(CGump* mapGump) = [](CGump*) { HookNotWired("WindowMessageHooks::redrawMapPins"); };
    void (*setMapEditMode)(CGump* mapGump, bool on) = [](CGump*, bool) {
        HookNotWired("WindowMessageHooks::setMapEditMode");
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("openTrade", &WindowMessageHooks::openTrade);
        visit("closeTrade", &WindowMessageHooks::closeTrade);
        visit("updateTrade", &WindowMessageHooks::updateTrade);
        visit("openSellList", &WindowMessageHooks::openSellList);
        visit("redrawMapPins", &WindowMessageHooks::redrawMapPins);
        visit("setMapEditMode", &WindowMessageHooks::setMapEditMode);
    }
};
static_assert(HookTableListsEveryEntry<WindowMessageHooks>());

// The table in force.
extern WindowMessageHooks windowMessages;

namespace PacketManager {

void HandleMapPinEdit(const uint8_t* message, int32_t length);     // 0x56
void HandleSecureTrade(const uint8_t* message, int32_t length); // 0x6F
void HandleBuyList(const uint8_t* message, int32_t length);    // 0x74
void HandleSignGump(const uint8_t* message, int32_t length);   // 0x8B
void HandleDyeRequest(const uint8_t* message, int32_t length); // 0x95
void HandleSellList(const uint8_t* message, int32_t length);   // 0x9E

} // namespace PacketManager

