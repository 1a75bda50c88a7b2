/*
 * Decodes six server messages into changes of world objects and gumps. Each handler reads its
 * fields through a ByteReader and tests its state before acting on the values; trade partners,
 * vendors, containers and map items are then looked up by serial and checked for kind. The two
 * vendor lists are decoded in full into local vectors first, so a message cut off midway changes
 * nothing. Sign and dye windows are created and linked here, while map, trade and sell windows are
 * reached through the windowMessages table, which must be filled beforehand for those calls to
 * take effect.
 */
#include "ingame/WindowMessages.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "ingame/CBBGump.h"
#include "ingame/CBookGump.h"
#include "ingame/IngameHooks.h"
#include "ingame/ItemMenus.h"
#include "ingame/ServerWindows.h"
#include "ingame/WireText.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "net/SendOnCurrent.h"
#include "ui/CDumbGump.h"
#include "ui/CSignGump.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CHueGump.h"
#include "world/CContainerObj.h"
#include "world/CObjectManager.h"

#include <cstdlib>
#include <cstring>

KV_HOOK_TABLE(WindowMessageHooks, windowMessages)

namespace {

void shortMessage(const char* who, int32_t length) {
    PacketManager::DropShortMessage("PacketManager", who, length);
}

// `n` bytes of the reader as an 8-bit text ending at its first zero; false (nothing read)
// when they run past the message.
bool readText(ByteReader& r, size_t n, std::string& out) {
    // The bounds check comes before current() is touched, because n is a length taken from the
    // message itself.
    if (!r.ok() || !r.has(n)) return false;
    out = WireText::Narrow(r.current(), n);
    r.skip(n);
    return true;
}

// The first top-level gump of the object that answers the query.
template <class Query> CGump* findTopLevel(Query matches) {
    // Gumps that are no longer alive can still be linked here; skipping them lets a new window
    // open while an old one is going away.
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsAlive() && matches(g)) return g;
    return nullptr;
}

// Allocated with malloc because HandleBuyList releases shopText with std::free; the caller owns
// the result, which is null when allocation fails.
char* copyText(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

namespace PacketManager {

void HandleMapPinEdit(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    const uint8_t action = r.u8();
    const uint8_t pin = r.u8();
    const int32_t x = r.u16be(), y = r.u16be();
    if (!r.ok()) return shortMessage("HandleMapPinEdit", length);
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    if (!obj || !obj->IsMapItem()) return;
    auto* map = static_cast<CMapItem*>(obj);
    CGump* gump = map->mapGump.get();
    // Without an open map window every action is dropped, the pin edits included.
    if (!gump || !ValidGump(gump, __LINE__)) return;
    switch (action) {
    // A wire point of (100, 50) reaches EditPins as (124, 81). The pins change before the redraw,
    // so the window shows the new state.
    case 1: case 2: case 3: case 4: case 5:
        // The message carries the pin's point less the map picture's offset in the window.
        map->EditPins(action, pin, x + 24, y + 31);
        windowMessages.redrawMapPins(gump);
        break;
    // Here the pin byte is a switch rather than a pin: 1 turns editing on, any other value turns
    // it off.
    case 7:
        windowMessages.setMapEditMode(gump, pin == 1);
        break;
    case 8:
        serverWindows.showSystemMessage(0, 3, "Request to edit denied.");
        break;
    default:
        break;
    }
}

void HandleSecureTrade(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 3);
    const uint8_t action = r.u8();
    // The meaning depends on the action: the partner's serial when a trade opens, the trade
    // container's when it closes or updates. All fields must be present even for a close, which
    // uses only this one.
    const uint32_t serial = r.u32be();
    const uint32_t first = r.u32be();
    const uint32_t second = r.u32be();
    const uint8_t nameFlag = r.u8();
    if (!r.ok()) return shortMessage("HandleSecureTrade", length);
    switch (action) {
    case 0: {
        CDynamicObj* partner = CObjectManager::FindObject(serial);
        if (!partner || !partner->IsMobile()) return;
        if (ingameHooks.isIgnored(serial)) {
            // Trades with an ignored player are cancelled at once.
            SendOnCurrentSocket<Msg{0x6F}, 17>([&](MessageWriter& m) { BuildSecureTradePacket(m, 1, first, 0, 0); });
            return;
        }
        // The name has no length of its own; it runs to its first zero or the end of the message.
        const std::string name = nameFlag ? WireText::Narrow(r.current(), r.remaining()) : std::string();
        windowMessages.openTrade(partner, first, second, name.c_str());
        break;
    }
    case 1:
        windowMessages.closeTrade(serial);
        break;
    case 2:
        windowMessages.updateTrade(serial, first != 0, second != 0);
        break;
    default:
        break;
    }
}

void HandleBuyList(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 3);
    const uint32_t serial = r.u32be();
    const uint8_t count = r.u8();
    struct Entry {
        uint32_t price;
        std::string name;
    };
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < count; ++i) {
        Entry e;
        e.price = r.u32be();
        const uint8_t n = r.u8();
        // The name's last byte is its terminator.
        std::string name;
        if (!readText(r, n, name)) return shortMessage("HandleBuyList", length);
        // With n = 6, "Sword" and its zero give five characters; six characters without a zero
        // lose the last one. The n = 0 case is split off so that n - 1 cannot wrap.
        e.name = name.substr(0, n ? size_t(n - 1) : 0);
        entries.push_back(std::move(e));
    }
    if (!r.ok()) return shortMessage("HandleBuyList", length);
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    if (!obj || !obj->IsContainer()) return;
    auto* container = static_cast<CContainerObj*>(obj);
    // Old offers are wiped from the whole container first, so items beyond the new list end with
    // price 0 and no text, and the assignments below overwrite no owned string.
    for (CObj* c = container->firstContent; c; c = c->worldNext) {
        auto* item = static_cast<CDynamicObj*>(c);
        item->shopPrice = 0;
        std::free(item->shopText);
        item->shopText = nullptr;
    }
    CObj* c = container->firstContent;
    // Entries carry no serials and are matched by position: the first goes to firstContent, the
    // next to its worldNext. Surplus entries are ignored.
    for (const Entry& e : entries) {
        if (!c) break;
        auto* item = static_cast<CDynamicObj*>(c);
        item->shopPrice = e.price;
        item->shopText = copyText(e.name);
        c = c->worldNext;
    }
}

void HandleSignGump(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 3);
    const uint32_t serial = r.u32be();
    const uint16_t art = r.u16be();
    std::string first, second;
    if (!readText(r, r.u16be(), first) || !readText(r, r.u16be(), second) || !r.ok())
        return shortMessage("HandleSignGump", length);
    // A zero or unknown serial leaves the owner null; the sign still opens, but the duplicate
    // check is skipped, so repeated messages open further windows.
    CDynamicObj* owner = serial ? CObjectManager::FindObject(serial) : nullptr;
    if (owner && findTopLevel([&](CGump* g) { return g->IsSignGump() && g->owner == owner; })) return;
    // The sign window prints one text: the second, the sign's own words; a sign with only a
    // first text shows that one.
    auto* sign = new CSignGump(100, 100, art, (second.empty() ? first : second).c_str(), owner);
    CGump::Link(sign, nullptr);
}

void HandleDyeRequest(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    const uint16_t value = r.u16be();
    const uint16_t graphic = r.u16be();
    if (!r.ok()) return shortMessage("HandleDyeRequest", length);
    // One dye window per serial: a repeated request pulls the open one back onto the screen and
    // ignores the new value and graphic.
    if (CGump* open = findTopLevel(
            [&](CGump* g) { return g->IsHueGump() && static_cast<CHueGump*>(g)->serial == serial; })) {
        CGump::ClampToScreen(open);
        return;
    }
    CGump::Link(new CHueGump(serial, value, graphic), nullptr);
}

void HandleSellList(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 3);
    const uint32_t vendor = r.u32be();
    const uint16_t count = r.u16be();
    if (!r.ok()) return shortMessage("HandleSellList", length);
    // An empty list or a zero vendor is dropped quietly, without the short-message error.
    if (!vendor || !count) return;
    std::vector<SellListEntry> items;
    for (uint32_t i = 0; i < count; ++i) {
        SellListEntry e;
        e.serial = r.u32be();
        e.graphic = r.u16be();
        e.hue = r.u16be();
        e.amount = r.u16be();
        e.price = r.u16be();
        // The reader's state is tested inside readText, so this also catches an entry whose
        // numbers ran past the end.
        if (!readText(r, r.u16be(), e.name)) return shortMessage("HandleSellList", length);
        items.push_back(std::move(e));
    }
    CDynamicObj* obj = CObjectManager::FindObject(vendor);
    if (!obj || !obj->IsMobile()) return;
    windowMessages.openSellList(obj, items);
}

} // namespace PacketManager

