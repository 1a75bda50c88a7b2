/*
 * Sends the item and mobile requests of the player's windows and works out how an item is drawn.
 * The senders pass their serials through WireSerial. PictureOf settles image, hue and stacking
 * once; drawing, pixel lookup and size then all work from that ItemPicture, so the 5 pixel offset
 * of a stack must stay the same in each of them.
 */
#include "ingame/PlayerWindows.h"

#include "core/KVReport.h"
#include "core/Settings.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/UiHooks.h"
#include "net/ClientMessages.h"
#include "net/ExtendedSenders.h"
#include "net/SendOnCurrent.h"
#include "world/CObjectManager.h"
#include "world/TileData.h"
#include "world/objects.h"

KV_HOOK_TABLE(PlayerWindowHooks, playerWindowHooks)

namespace {
// Goes to GetArtImage as it stands, without the 0x4000 that PictureOf adds to item graphics.
constexpr int32_t FLESH_ART = 24871;
} // namespace

void SendDropItem(uint32_t serial, int32_t x, int32_t y, int32_t z, uint32_t container) {
    SendOnCurrentSocket<Msg{0x08}>([&](MessageWriter& m) {
        // A container of 0xffffffff is sent unmasked, since clearing bit 31 would turn it into
        // 0x7fffffff, another value. The casts keep the low bits: a z of -5 goes out as 0xFB.
        BuildDropItemPacket(m, WireSerial(serial), uint16_t(x), uint16_t(y), uint8_t(z),
                            container == 0xffffffffu ? container : WireSerial(container));
    });
}

void SendEquipItem(uint32_t item, int32_t layer, uint32_t mobile) {
    SendOnCurrentSocket<Msg{0x13}>(
        [&](MessageWriter& m) { BuildEquipItemPacket(m, WireSerial(item), uint8_t(layer), WireSerial(mobile)); });
}

void SendMobileQuery(uint8_t type, uint32_t serial) {
    SendOnCurrentSocket<Msg{0x34}>([&](MessageWriter& m) { BuildMobileQueryPacket(m, type, WireSerial(serial)); });
}

void SendSingleClickOn(uint32_t serial) {
    SendOnCurrentSocket<Msg{0x09}>([&](MessageWriter& m) { BuildSingleClickPacket(m, WireSerial(serial)); });
}

void SendUseOn(uint32_t serial) {
    SendOnCurrentSocket<Msg{0x06}>([&](MessageWriter& m) { BuildDoubleClickPacket(m, WireSerial(serial)); });
}

void SendRenameRequest(uint32_t serial, const char* name) {
    SendOnCurrentSocket<Msg{0x75}>([&](MessageWriter& m) { BuildRenamePacket(m, WireSerial(serial), name); });
}

void SendCloseStatusBar(uint32_t serial) { SendCloseStatus(WireSerial(serial)); }

void SendGreetingCardRequest(uint32_t serial) {
    SendOnCurrentSocket<Msg{0xBB}>([&](MessageWriter& m) { BuildMessageBBPacket(m, WireSerial(serial)); });
}

// The low 14 bits give the entry, but the upper limit is tested on the full hue. 0x8021 gives 0x21
// - 1 = 32, while 60001 gives 1.
int32_t ItemHueEntry(uint16_t hue) {
    const uint16_t h = hue & 0x3fff;
    if (h == 0) return 0;
    return hue < 60001 ? int32_t(h) - 1 : 1;
}

ItemPicture PictureOf(int32_t graphic, int32_t amount, uint16_t hue, bool stackedIfStackable) {
    ItemPicture p;
    const uint32_t flags = ItemTileFlags(graphic);
    if (CensorFlesh && IsFleshGraphic(graphic)) {
        p.image = GetArtImage(FLESH_ART);
    } else {
        int32_t n = graphic;
        // Amount art shows quantity by its graphic: up to 1 the graphic itself, 2 to 5 the next
        // one, from 6 the one after. Such an item is never drawn twice as well.
        if (IsAmountArtGraphic(graphic)) n = amount <= 1 ? graphic : amount <= 5 ? graphic + 1 : graphic + 2;
        else p.stacked = stackedIfStackable && amount > 1 && (flags & TileFlag::STACKABLE);
        // A graphic out of range or without art falls back to the image of item 0.
        if (n >= 0 && n < 0x4000) p.image = GetArtImage(0x4000 + n);
        if (!p.image) p.image = GetArtImage(0x4000);
    }
    // A hue takes precedence, so the blood replacement applies only to an item without one.
    if (hue & 0x3fff) {
        p.hueIndex = ItemHueEntry(hue);
        p.span = (flags & TileFlag::PARTIAL_HUE) ? PartialHueSpanTransparent : HueSpanTransparent;
    } else if (CensorBlood && IsBloodGraphic(graphic)) {
        p.span = BloodCensorSpan;
    }
    return p;
}

void DrawPicture(const ItemPicture& p, const Surface& target, int32_t x, int32_t y) {
    if (!p.image) return;
    SkipDraw(target, p.span, p.image, x, y, p.hueIndex);
    if (p.stacked) SkipDraw(target, p.span, p.image, x + 5, y + 5, p.hueIndex);
}

uint16_t PicturePixel(const ItemPicture& p, int32_t x, int32_t y) {
    if (uint16_t v = GetArtPixel(p.image, x, y)) return v;
    // Point (7, 9) of a stack is point (2, 4) of its second copy.
    return p.stacked ? GetArtPixel(p.image, x - 5, y - 5) : 0;
}

void HeldPictureSize(int32_t* width, int32_t* height) {
    *width = *height = 0;
    const CObjectManager::PickupMemory& h = CObjectManager::pickup;
    if (h.serial == 0) return;
    // The displayed graphic is the sum of both, and the art is chosen by that sum.
    const int32_t graphic = h.graphic + h.increment;
    if (IsGumpArtItem(graphic)) {
        GetGumpArtSize(GumpArtOfItem(graphic), width, height);
        return;
    }
    const ItemPicture p = PictureOf(graphic, h.amount, h.hue, true);
    *width = p.width();
    *height = p.height();
}

void DestroyBarksHeldBy(CGump* holder) {
    for (CGump* g = CGumpManager::topGump; g;) {
        if (!ValidGump(g, __LINE__)) break;
        // Read before Destroy, after which g must not be touched.
        CGump* next = g->nextSibling;
        if (g->IsBark() && uiHooks.barkAttachedGump(g) == holder) g->Destroy(1);
        g = next;
    }
}
