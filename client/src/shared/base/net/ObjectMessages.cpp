/*
 * Turns the server's messages about world objects into changes of the object manager's state, and
 * asks the gump, bar and effect layers to follow through the hook table. A handler reads its
 * fields in wire order, drops the message if it was too short, and only then looks up objects by
 * serial and changes them. Objects are found anew by serial for each message, because an earlier
 * one may have released them. Mobiles leave the draw list while their equipment changes and return
 * afterwards. The marks belong to a connection, while the pick-up memory, the holding flag and the
 * opponent are shared by all handlers.
 */
#include "net/ObjectMessages.h"

#include "core/AppState.h"
#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/NetHooks.h"
#include "net/ObjectMessageHooks.h"
#include "net/PacketManager.h"
#include "net/SendOnCurrent.h"
#include "net/ShardConnection.h"
#include "render/GraphicManager.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/MobileDraw.h"
#include "world/Movement.h"
#include "world/WorldHooks.h"
#include "world/obj_mem.h"
#include "world/objects.h"

namespace {

// True means the message was reported and the caller must return. Handlers read first and ask once
// afterwards, so the values read must not be used before this check.
bool shortMessage(const ByteReader& r, const char* who) {
    if (r.ok()) return false;
    PacketManager::DropShortMessage("PacketManager", who, int32_t(r.size()));
    return true;
}

// Accepts null, so the result of a lookup can be passed straight in; an object of another kind
// also gives null.
CMobile* asMobile(CDynamicObj* obj) { return obj && obj->IsMobile() ? static_cast<CMobile*>(obj) : nullptr; }

// The player for its serial, else the newest object of the serial.
CDynamicObj* findWithPlayer(uint32_t serial) { return CObjectManager::FindObject(serial); }

// A hidden object becomes visible again; one without a parent that left the world list is
// placed back where it was, so that it is both listed and in the world.
void showAgain(CDynamicObj* obj) {
    // An object with a parent gets the flag only, as its holder decides where it appears. Without
    // a parent, one that is out of the world goes back to its own stored coordinates, and one
    // still in the world needs just its draw entry.
    obj->shown = 1;
    if (obj->parent) return;
    if (obj->notInWorld) obj->PlaceAt(obj->x, obj->y, obj->z);
    else obj->AddToDrawList();
}

// The fields a moving and an arriving mobile share, in their order.
struct MobileFields {
    uint32_t serial;
    int32_t body, x, y, z;
    uint8_t direction;
    uint16_t hue;
    uint8_t status;
    int32_t notoriety;
};
// Takes 16 bytes: 4 for the serial, 2 each for body, x, y and hue, and 1 each for z, direction,
// status and notoriety. Each read advances the reader, so the statements must keep this order.
// Nothing is checked here; the caller tests the reader before it uses the fields.
MobileFields readMobile(ByteReader& r) {
    MobileFields f;
    f.serial = r.u32be();
    f.body = r.u16be();
    f.x = r.u16be();
    f.y = r.u16be();
    f.z = r.s8();
    f.direction = r.u8();
    f.hue = r.u16be();
    f.status = r.u8();
    f.notoriety = r.u8();
    return f;
}

// The player's status flags from a mobile message; its status bars redraw on a change.
void storePlayerStatus(CPlayerMobile* player, uint8_t status) {
    // The player leaves the draw list while the flags change and returns only if it was listed
    // before, so a hidden player does not appear through a status change.
    const bool listed = player->inList != 0;
    if (listed) player->RemoveFromDrawList();
    const uint8_t old = player->statusFlags;
    player->statusFlags = status;
    if (listed) player->AddToDrawList();
    if (old != status) objectMessageHooks.redrawPlayerStatusBars();
}

// A worn item: a fresh container or plain item (never a mobile, whatever its serial).
CDynamicObj* newWornItem(uint32_t serial, int32_t graphic, int32_t increment) {
    // The tile flags of the graphic choose the class. The container class is needed for later
    // messages, which test IsContainer before they add contents or open a gump.
    if (ItemTileFlags(graphic) & TileFlag::CONTAINER) return new CContainerObj(serial, graphic, increment, true);
    return NewDynamicObj(serial, graphic, increment);
}

// Puts the item of `serial` on the mobile's layer. An existing item leaves the world first
// (taking the graphic only when `takeGraphic`); a layer outside the mobile's slots, or an
// object that is a mobile (the player, the mobile or another) or one of its holders drops the
// entry untouched.
void equipOn(CMobile* mobile, uint32_t serial, int32_t graphic, int32_t increment, int32_t layer, uint16_t hue,
             bool takeGraphic, const char* who) {
    // Tested before the lookup, so a bad layer neither pulls an existing item out of the world nor
    // makes a new one that would have to be released.
    if (layer < 0 || layer >= CMobile::LAYERS) {
        KVReport::error("PacketManager::%s: layer %d of item 0x%08x is not one of the 30 layers; ignored.\n", who, layer,
                        serial);
        return;
    }
    CDynamicObj* item = findWithPlayer(serial);
    bool made = false;
    if (item) {
        // Equipping a holder of the mobile on that same mobile would close the parent chain into a
        // loop.
        if (item->IsMobile() || mobile->IsInside(item)) {
            KVReport::error("PacketManager::%s: item 0x%08x is a mobile (the player, the mobile 0x%08x or another) or "
                            "one of its holders; ignored.\n",
                            who, serial, mobile->serial);
            return;
        }
        if (!item->notInWorld) item->RemoveFromWorld();
        if (takeGraphic) {
            // Keeps the low 14 bits of the graphic: 0x4ABC is stored as 0x0ABC.
            item->graphic = uint16_t(graphic & 0x3fff);
            item->graphicIncrement = int8_t(increment);
        }
    } else {
        item = newWornItem(serial, graphic, increment);
        made = true;
    }
    item->hue = NormalizeHue(hue);
    // When Equip fails, only an item made here is released, since nothing else has taken it. An
    // item that existed before stays alive, though it has already left the world.
    if (!CMobile::Equip(item, mobile, layer) && made) item->Release();
}

// The first holder of an object that is a mobile, or null.
CDynamicObj* holdingMobile(CDynamicObj* obj) {
    // The walk starts at the parent, so an object that is itself a mobile does not count as its
    // own holder. It gives up after 256 steps, which also ends it if the chain should loop.
    CDynamicObj* p = obj->parent;
    for (int32_t depth = 0; p && depth < 256; ++depth, p = p->parent)
        if (p->IsMobile()) return p;
    return nullptr;
}

// The mark set of the connection being serviced.
ShardConnection* markConnection() {
    // The active connection comes first; outside its servicing, the one that owns the current
    // socket is used. Callers must expect null.
    if (ShardConnection* c = ShardConnections::Active()) return c;
    return ShardConnections::FindBySocket(g_currentSocket);
}

// One status value for a known mobile (0xA1..0xA3).
void statusValue(const uint8_t* message, int32_t length, StatusValue which, const char* who) {
    // The maximum comes before the current value on the wire, while the hooks take the current
    // value first.
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    const int32_t maximum = r.u16be();
    const int32_t current = r.u16be();
    if (shortMessage(r, who)) return;
    CDynamicObj* obj = findWithPlayer(serial);
    if (!asMobile(obj)) return;
    // The object is not null here, so the comparison is false when there is no player. The
    // player's own fields are set before the bars are told, so a bar that reads them sees the new
    // values.
    if (CPlayerMobile* player = CObjectManager::GetPlayer(); obj == player) {
        switch (which) {
        case StatusValue::Hits: player->hits = current, player->maxHits = maximum; break;
        case StatusValue::Mana: player->mana = current, player->maxMana = maximum; break;
        case StatusValue::Stamina: player->stamina = current, player->maxStamina = maximum; break;
        }
    }
    // Health bars are addressed by serial and follow hits only; mana and stamina reach the status
    // bar alone.
    if (which == StatusValue::Hits) objectMessageHooks.updateHealthBars(serial, current, maximum);
    objectMessageHooks.updateStatusBar(obj, which, current, maximum);
}

} // namespace

KV_HOOK_TABLE(ObjectMessageHooks, objectMessageHooks)

void InstallObjectMessageSenders() {
    objectMessageHooks.sendStatusQuery = [](uint32_t serial) {
        SendOnCurrentSocket<Msg{0x34}>([&](MessageWriter& m) { BuildMobileQueryPacket(m, 4, serial); });
    };
    objectMessageHooks.sendSingleClick = [](uint32_t serial) {
        SendOnCurrentSocket<Msg{0x09}>([&](MessageWriter& m) { BuildSingleClickPacket(m, serial); });
    };
}

namespace PacketManager {

// True only while HandleContainerContents adds the entries of one message; a single added item
// clears it first.
bool containerBulkUpdate = false;

// The connection is looked up at each question, not at install time, so the drawing follows the
// marks of whichever connection is in force. Without a connection nothing is marked.
void InstallObjectMarks() {
    mobileDrawHooks.isMarked = [](uint32_t serial) {
        const ShardConnection* connection = markConnection();
        return connection && connection->markedSerials.count(serial) != 0;
    };
}

// High bits of the fixed fields announce the optional ones, so the raw values are kept until all
// fields are read and masked only afterwards. The order of the reads is the wire order and cannot
// be changed.
void HandleWorldItem(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 3);
    const uint32_t rawSerial = r.u32be();
    const uint16_t rawGraphic = r.u16be();
    // Bit 0x8000 of the graphic announces an increment byte, and the top bit of the serial an
    // amount. Serial 0x80001234 thus means item 0x1234 with an amount following; without the bit
    // the amount is 1.
    const int32_t increment = (rawGraphic & 0x8000) ? r.s8() : 0;
    const int32_t amount = (rawSerial & 0x80000000u) ? r.u16be() : 1;
    const uint16_t rawX = r.u16be();
    const uint16_t rawY = r.u16be();
    // Both coordinates are read before this test, because the direction byte announced by x stands
    // after y.
    const uint8_t direction = (rawX & 0x8000) ? r.u8() : 0;
    const int32_t z = r.s8();
    const uint16_t hue = (rawY & 0x8000) ? r.u16be() : 0;
    const uint8_t status = (rawY & 0x4000) ? r.u8() : 0;
    if (shortMessage(r, "HandleWorldItem")) return;
    const uint32_t serial = rawSerial & 0x7fffffffu;
    // The player's serial is refused, so an item message cannot move or change the player.
    if (serial == CObjectManager::PlayerSerial()) return;
    // x gives up one flag bit and y two: a raw y of 0xC064 means y 100 with both a hue and a
    // status byte present.
    const MapCell at(rawX & 0x7fff, rawY & 0x3fff);
    if (!CellOnMap("PacketManager", "HandleWorldItem", at.x, at.y)) return;
    CObjectManager::HandleMove(serial, rawGraphic & 0x7fff, increment, amount, at, z, direction, hue, status);
}

void HandleDeleteObject(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    if (shortMessage(r, "HandleDeleteObject")) return;
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!obj || obj == player) return;
    // A mobile still in the death table is left alone; this message does not remove it.
    if (obj->IsMobile() && DeathTable::IsInDeathTable(0, obj->serial)) return;
    // The player's layer 0 holds the item on the mouse, so deleting that item also ends the
    // holding state.
    if (player && player->layers[0] == obj) CObjectManager::holding = false;
    // The bars of the deleted serial, not every bar when it was the last target: an attack
    // bar on a mobile still in view stays while the object deleted is another one.
    objectMessageHooks.closeTargetGumpsOf(serial);
    // A party member is hidden instead of released. The object keeps its serial and data, and
    // showAgain can put it back when a later mobile message names it.
    if (movementHooks.isPartyMember(serial)) {
        obj->RemoveFromWorld();
        obj->shown = 0;
        return;
    }
    // The texts must be saved before Release, after which the object may no longer be used.
    CObjectManager::SaveOverheadTexts(obj);
    obj->Release();
}

void HandleEquipItem(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint32_t itemSerial = r.u32be();
    const int32_t graphic = r.u16be();
    const int32_t increment = r.s8();
    const int32_t layer = r.u8();
    const uint32_t mobileSerial = r.u32be();
    const uint16_t hue = r.u16be();
    if (shortMessage(r, "HandleEquipItem")) return;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    CMobile* mobile = player && mobileSerial == CObjectManager::PlayerSerial()
                          ? player
                          : asMobile(CObjectManager::FindObject(mobileSerial));
    if (!mobile) return;
    // Noted before anything changes. A mobile standing in the world is listed afterwards even if
    // it was not listed before; one that is out of the world or held by a parent stays unlisted.
    const bool placed = !mobile->notInWorld && !mobile->parent;
    if (mobile->inList) mobile->RemoveFromDrawList();
    // Only an item on the player takes the graphic of the message; an existing item on another
    // mobile keeps the one it has.
    equipOn(mobile, itemSerial, graphic, increment, layer, hue, mobile == player, "HandleEquipItem");
    if (placed) mobile->AddToDrawList();
}

void HandleMapChange(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 7);
    const int32_t area = r.u8();
    if (shortMessage(r, "HandleMapChange")) return;
    MapManager::SetMapArea(area);
    AppState::inWorld = true;
}

void HandleMobileMoving(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const auto [serial, body, x, y, z, direction, hue, status, notoriety] = readMobile(r);
    if (shortMessage(r, "HandleMobileMoving")) return;
    // Draw items keep their cells in 16 bits: a cell off the map would come out as one beside
    // the player (x 65535 as -1, the map's column 5119 across the seam).
    if (!CellOnMap("PacketManager", "HandleMobileMoving", x, y)) return;
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    if (!obj) return;
    // Notoriety is taken for the player too, before the branch that returns early.
    if (CMobile* m = asMobile(obj)) m->SetNotoriety(notoriety);
    // For the player only the status counts: position, direction, body and hue of this message are
    // ignored, so it cannot disturb the player's own walking.
    if (CPlayerMobile* player = CObjectManager::GetPlayer(); obj == player) {
        storePlayerStatus(player, status);
        return;
    }
    // Comes before the move, so an object that was hidden, such as a party member, is in the world
    // again when HandleMove runs.
    showAgain(obj);
    CObjectManager::HandleMove(serial, body, 0, 0, MapCell(x, y), z, direction, hue, status);
}

void HandleIncomingMobile(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 3);
    const auto [serial, body, x, y, z, direction, hue, status, notoriety] = readMobile(r);
    if (shortMessage(r, "HandleIncomingMobile")) return;
    if (!CellOnMap("PacketManager", "HandleIncomingMobile", x, y)) return;

    // Must be asked before HandleMove, which can create the mobile; afterwards a new mobile could
    // not be told from a known one, and the name request below depends on that.
    const bool known = CObjectManager::FindObject(serial) != nullptr;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    const bool isPlayer = player && serial == CObjectManager::PlayerSerial();
    if (isPlayer) storePlayerStatus(player, status);
    else CObjectManager::HandleMove(serial, body, 0, 0, MapCell(x, y), z, direction, hue, status);

    // Looked up after the move, so that a mobile just created is found. It can still be null or
    // not a mobile, and then the equipment is read but not applied.
    CMobile* mobile = asMobile(CObjectManager::FindObject(serial));
    if (mobile) {
        // The mobile stays out of the draw list while its layers change. No path between here and
        // showAgain below returns with a mobile, so it is put back.
        if (mobile->inList) mobile->RemoveFromDrawList();
        mobile->SetNotoriety(notoriety);
    }

    // Equipment entries while a whole one fits; serial 0 ends the list.
    bool terminated = false;
    while (r.remaining() >= 4) {
        const uint32_t itemSerial = r.u32be();
        if (itemSerial == 0) {
            terminated = true;
            break;
        }
        const uint16_t rawGraphic = r.u16be();
        const int32_t layer = r.u8();
        // Bit 0x8000 of the graphic announces a hue: 0x9F03 is graphic 0x1F03 followed by two hue
        // bytes, while 0x1F03 has none and gets hue 0.
        const uint16_t itemHue = (rawGraphic & 0x8000) ? r.u16be() : 0;
        // An entry cut off in the middle is dropped whole; the entries before it stay applied and
        // the missing terminator is reported below.
        if (!r.ok()) break;
        if (mobile) equipOn(mobile, itemSerial, rawGraphic & 0x7fff, 0, layer, itemHue, false, "HandleIncomingMobile");
    }
    if (!terminated)
        KVReport::error("PacketManager::HandleIncomingMobile: the equipment of 0x%08x ends without its terminator; the "
                        "entries read are kept.\n",
                        serial);

    if (!mobile) return;
    showAgain(mobile);
    // The status is asked for only when a bar is open to show it. The top bit of the serial is
    // cleared before sending.
    if (objectMessageHooks.hasStatusBar(mobile)) objectMessageHooks.sendStatusQuery(mobile->serial & 0x7fffffffu);
    // The click goes out once, at the first sight of a mobile, and only with the option on, status
    // bit 0x80 clear and a body that is not 0. A mobile already known or the player itself is not
    // clicked.
    if (ShowIncomingNames && !known && !(status & 0x80) && body != 0 && mobile != player)
        objectMessageHooks.sendSingleClick(serial & 0x7fffffffu);
}

void HandleCorpseEquipment(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 3);
    const uint32_t serial = r.u32be();
    if (shortMessage(r, "HandleCorpseEquipment")) return;
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    CCorpse* corpse = obj && obj->IsCorpse() ? static_cast<CCorpse*>(obj) : nullptr;
    // An entry is a layer byte and a four-byte serial, and at most 40 are read. Layer 0 ends the
    // list; a lone 0 at the very end fails has(5) and ends it the same way. Without a corpse the
    // entries are read and ignored.
    for (int32_t i = 0; i < 40 && r.has(5); ++i) {
        const int32_t layer = r.u8();
        if (layer == 0) break;
        const uint32_t item = r.u32be();
        if (corpse && !corpse->SetEquipment(layer, item))
            KVReport::warning("PacketManager::HandleCorpseEquipment: layer %d of corpse 0x%08x ignored.\n", layer, serial);
    }
}

void HandleObjectMark(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    const uint8_t mark = r.u8();
    if (shortMessage(r, "HandleObjectMark")) return;
    ShardConnection* connection = markConnection();
    if (!connection) return;
    // This serial clears every mark. The objects are invalidated while the set still names them;
    // serials whose object is gone are skipped but cleared as well.
    if (serial == 0xffffffffu) {
        for (uint32_t s : connection->markedSerials)
            if (CDynamicObj* o = CObjectManager::FindObject(s)) o->Invalidate();
        connection->markedSerials.clear();
        return;
    }
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    // An unknown serial changes nothing, so a mark sent ahead of its object is not remembered.
    // Repeating a mark does no harm, because the set holds a serial once.
    if (!obj) return;
    if (mark) connection->markedSerials.insert(serial);
    else connection->markedSerials.erase(serial);
    obj->Invalidate();
}

// ---- containers, pick-up, death, status values ------------------------------------------

void HandleDragAnimation(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const int32_t graphic = r.u16be();
    const int32_t increment = r.u8();
    // Four bytes that nothing here uses; they must be skipped for the source serial to be read
    // from its place.
    r.skip(4);
    const uint32_t sourceSerial = r.u32be();
    // Declarators in one statement are evaluated from left to right, so these reads keep the wire
    // order x, y, z.
    const int32_t sx = r.u16be(), sy = r.u16be(), sz = r.s8();
    const uint32_t targetSerial = r.u32be();
    const int32_t tx = r.u16be(), ty = r.u16be(), tz = r.s8();
    if (shortMessage(r, "HandleDragAnimation")) return;
    // Serial 0, an unknown serial and an object that is not a mobile all give null, and the effect
    // then uses the coordinates. The same holds for the target.
    CDynamicObj* source = sourceSerial ? asMobile(CObjectManager::FindObject(sourceSerial)) : nullptr;
    CDynamicObj* target = targetSerial ? asMobile(CObjectManager::FindObject(targetSerial)) : nullptr;
    objectMessageHooks.dragEffect(graphic + increment, source, sx, sy, sz, target, tx, ty, tz);
}

void HandleOpenContainer(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    const int32_t gump = r.u16be();
    if (shortMessage(r, "HandleOpenContainer")) return;
    ObjectMessageHooks& h = objectMessageHooks;
    // This serial stands for no object: the gump opens by its number alone.
    if (serial == 0xffffffffu) {
        if (CGump* g = h.openGump(gump, nullptr, false)) h.applySavedPlacement(g);
        return;
    }
    // For these two numbers the serial is a command, 1 to open and 0 to close, with other values
    // ignored. The case therefore has to come before the object lookup.
    if (gump == 5010 || gump == 5011) {
        if (serial == 1) h.openRadar(gump);
        else if (serial == 0) h.closeRadar();
        return;
    }
    CDynamicObj* obj = findWithPlayer(serial);
    if (!obj) return;
    CGump* opened = nullptr;
    // These numbers open for any known object, container or not, and not as its container gump.
    if (gump == 10 || gump == 48 || gump == 500 || gump == 501) {
        opened = h.openGump(gump, obj, false);
    } else if (gump == 0xffff) {
        // A spellbook that is already open is only redrawn and keeps its place; a new one goes on
        // to take the saved placement. An object that is not a container has no open gump to find.
        CGump* open = obj->IsContainer() ? static_cast<CContainerObj*>(obj)->containerGump.get() : nullptr;
        if (open) {
            worldHooks.redrawSpellbook(open);
            return;
        }
        opened = h.openSpellbook(obj);
    } else if (obj->IsContainer()) {
        opened = h.openGump(gump, obj, true);
    }
    // Stays null when the object is no container and the number is none of the special ones, or
    // when the hook opened nothing.
    if (opened) h.applySavedPlacement(opened);
}

void HandleContainerItem(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    const int32_t graphic = r.u16be();
    const int32_t increment = r.s8();
    const int32_t amount = r.u16be();
    const int32_t x = r.u16be(), y = r.u16be();
    const uint32_t container = r.u32be();
    const uint16_t hue = r.u16be();
    if (shortMessage(r, "HandleContainerItem")) return;
    // Cleared before the item is added, so that it counts as a single change and not as part of a
    // full list.
    containerBulkUpdate = false;
    CObjectManager::AddItemToContainer(serial, graphic, increment, amount, x, y, container, hue);
}

void HandleContainerContents(const uint8_t* message, int32_t length) {
    // An entry is 4+2+1+2+2+2+4+2 = 19 bytes, and the first starts after the 3-byte header and the
    // 2-byte count.
    constexpr size_t ENTRY = 19, FIRST = 5;
    ByteReader r = PacketManager::MessageFields(message, length, 3);
    const uint32_t count = r.u16be();
    if (shortMessage(r, "HandleContainerContents")) return;
    // One test covers the whole list, so the loop reads without checking again: 3 entries need 5 +
    // 57 = 62 bytes. A list that does not fit is dropped before any content is deleted.
    if (FIRST + ENTRY * count > size_t(length)) {
        KVReport::error("PacketManager::HandleContainerContents: %u entries do not fit in %d bytes; dropped.\n", count,
                        int(length));
        return;
    }
    // An empty list leaves the container as it is; its old contents are not deleted.
    if (count == 0) return;
    struct Entry {
        uint32_t serial;
        int32_t graphic, increment, amount, x, y;
        uint32_t container;
        uint16_t hue;
    };
    auto read = [&r]() {
        Entry e;
        e.serial = r.u32be();
        e.graphic = r.u16be();
        e.increment = r.s8();
        e.amount = r.u16be();
        e.x = r.u16be();
        e.y = r.u16be();
        e.container = r.u32be();
        e.hue = r.u16be();
        return e;
    };
    containerBulkUpdate = true;
    uint32_t lastContainer = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Entry e = read();
        // The old contents go once, before the first item is added; doing it later would delete
        // items of this same message. Only the container named by the first entry is emptied.
        if (i == 0) {
            CDynamicObj* holder = CObjectManager::FindObject(e.container);
            if (holder && holder->IsContainer()) {
                // A container held by a mobile may be shown in a shop list, which has to close
                // before its contents are deleted.
                if (CDynamicObj* mobile = holdingMobile(holder)) {
                    objectMessageHooks.closeShopListOf(mobile);
                    // The shop list empties the vendor's stock as it closes, which takes a
                    // box inside it along: the container is looked up again.
                    holder = CObjectManager::FindObject(e.container);
                }
                if (holder && holder->IsContainer()) CContainerObj::DeleteContents(static_cast<CContainerObj*>(holder));
            }
        }
        CObjectManager::AddItemToContainer(e.serial, e.graphic, e.increment, e.amount, e.x, e.y, e.container, e.hue);
        lastContainer = e.container;
    }
    containerBulkUpdate = false;
    // The container is found again by serial and redrawn once for the whole list. If entries name
    // several containers, only the last one is redrawn here.
    CDynamicObj* last = CObjectManager::FindObject(lastContainer);
    if (!last || !last->IsContainer()) return;
    if (CGump* g = static_cast<CContainerObj*>(last)->containerGump.get()) {
        if (worldHooks.gumpKind(g) == WorldGumpKind::Spellbook) worldHooks.redrawSpellbook(g);
        else objectMessageHooks.redrawContainerGump(g);
    }
}

// Knows reasons 0 to 4; any other, such as 5, gives null and the caller shows no text.
const char* PickUpRefusalText(int32_t reason) {
    static constexpr const char* kTexts[] = {"You can not pick that up.", "That is too far away.",
                                             "That is out of sight.",
                                             "That item does not belong to you.  You'll have to steal it.",
                                             "You are already holding an item."};
    return reason >= 0 && reason < 5 ? kTexts[reason] : nullptr;
}

void HandlePickUpRefused(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const int32_t reason = r.u8();
    if (shortMessage(r, "HandlePickUpRefused")) return;
    // The memory is copied and cleared at once, so each pick-up is undone at most once: a second
    // refusal finds serial 0 and only warns.
    CObjectManager::PickupMemory p = CObjectManager::pickup;
    CObjectManager::pickup = {};
    if (p.serial == 0) {
        KVReport::warning("PacketManager::HandlePickUpRefused: no pick-up is remembered.\n");
    } else if (CObjectManager::FindObject(p.serial)) {
        KVReport::warning("PacketManager::HandlePickUpRefused: 0x%08x exists again; not rebuilt.\n", p.serial);
    } else {
        CMobile* wearer = p.wearerSerial ? asMobile(CObjectManager::FindObject(p.wearerSerial)) : nullptr;
        CDynamicObj* holder = p.containerSerial ? CObjectManager::FindObject(p.containerSerial) : nullptr;
        CContainerObj* container = holder && holder->IsContainer() ? static_cast<CContainerObj*>(holder) : nullptr;
        // A serial of 0 means there was no such holder, which is fine. A remembered holder that
        // can no longer be found, or is of the wrong kind, leaves no place to return the item to.
        if ((p.wearerSerial && !wearer) || (p.containerSerial && !container)) {
            KVReport::error("PacketManager::HandlePickUpRefused: the holder of 0x%08x is gone; the item is not "
                            "rebuilt.\n",
                            p.serial);
        } else {
            CDynamicObj* item;
            // The order decides the class: the corpse graphic is tested before the flags, and the
            // map flag before the container flag, so a graphic with both flags becomes a map item.
            if (p.graphic == 8198) item = new CCorpse(p.serial, p.graphic);
            else if (p.tileFlags & TileFlag::MAP_ITEM) item = new CMapItem(p.serial, p.graphic, p.increment, true);
            else if (p.tileFlags & TileFlag::CONTAINER) item = new CContainerObj(p.serial, p.graphic, p.increment, true);
            else item = NewDynamicObj(p.serial, p.graphic, p.increment);
            item->hue = NormalizeHue(p.hue);
            item->amount = p.amount;
            CDynamicObj::SetStatusFlags(item, p.status);
            bool placed = true;
            // The item returns to where it was taken from: the wearer's layer, else the container,
            // else the ground. The coordinates mean a place inside the container in the second
            // case and a map cell in the third.
            if (wearer) {
                const bool listed = wearer->inList != 0;
                if (listed) wearer->RemoveFromDrawList();
                placed = CMobile::Equip(item, wearer, p.layer);
                if (listed) wearer->AddToDrawList();
            } else if (container) {
                placed = CContainerObj::AddContent(item, container, p.x, p.y, p.z);
            } else {
                item->PlaceAt(p.x, p.y, p.z);
            }
            // The item was made here and no holder took it, so it is released.
            if (!placed) item->Release();
        }
    }
    // Runs whether or not the item was rebuilt: the mouse must be empty after a refusal, even when
    // nothing was remembered.
    objectMessageHooks.closeDragGump();
    CObjectManager::holding = false;
    if (const char* text = PickUpRefusalText(reason)) netHooks.showSystemMessage(0, 3, text);
}

// The fields are not read; a refused and an accepted drop both just end the holding state.
void HandleDropRefused(const uint8_t*, int32_t) { CObjectManager::holding = false; }
void HandleDropAccepted(const uint8_t*, int32_t) { CObjectManager::holding = false; }

void HandleDeathScreen(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const int32_t action = r.u8();
    if (shortMessage(r, "HandleDeathScreen")) return;
    ObjectMessageHooks& h = objectMessageHooks;
    h.closeAllButPartyChat();
    // Action 1 stops after closing the gumps. Every other value runs the full death sequence
    // below.
    if (action == 1) {
        h.closeModalGump();
        return;
    }
    h.closeDragGump();
    h.closeModalGump();
    GraphicManager::setDeathFadeCounter(1);
    // Overhead texts are cleared over both lists and then for the player separately, so the
    // player's go even if neither list contains it. Each loop reads the next link after the call,
    // so the objects themselves must survive it.
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext) o->DestroyOverheadTexts();
    for (CDynamicObj* o = CObjectManager::registry.head; o; o = o->registryNext) o->DestroyOverheadTexts();
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) player->DestroyOverheadTexts();
    h.clearSystemLines();
    h.playSong(42);
    // Peace is requested only when the player is in war mode; otherwise there is nothing to end.
    if (CPlayerMobile* player = CObjectManager::GetPlayer(); player && player->warMode) h.requestPeace();
}

void HandleMobileAttributes(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    // Each maximum stands before its current value, so hits 40 of 60 arrive as v[0] = 60 and v[1]
    // = 40. That is why the health bar call below passes v[1] first.
    int32_t v[6]; // maximum hits, hits, maximum mana, mana, maximum stamina, stamina
    for (int32_t& value : v) value = r.u16be();
    if (shortMessage(r, "HandleMobileAttributes")) return;
    CDynamicObj* obj = findWithPlayer(serial);
    if (!asMobile(obj)) return;
    // For other mobiles no field is stored; their values go only to the bars.
    if (CPlayerMobile* player = CObjectManager::GetPlayer(); obj == player) {
        player->maxHits = v[0];
        player->hits = v[1];
        player->maxMana = v[2];
        player->mana = v[3];
        player->maxStamina = v[4];
        player->stamina = v[5];
    }
    objectMessageHooks.updateHealthBars(serial, v[1], v[0]);
    objectMessageHooks.updateStatusBarAll(obj, v);
}

void HandleHitPoints(const uint8_t* message, int32_t length) {
    statusValue(message, length, StatusValue::Hits, "HandleHitPoints");
}
void HandleMana(const uint8_t* message, int32_t length) { statusValue(message, length, StatusValue::Mana, "HandleMana"); }
void HandleStamina(const uint8_t* message, int32_t length) {
    statusValue(message, length, StatusValue::Stamina, "HandleStamina");
}

void HandleCombatant(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 6);
    const uint32_t serial = r.u32be();
    if (shortMessage(r, "HandleCombatant")) return;
    // Stored without a lookup, so the serial may name an object that is not known yet, or be 0.
    CObjectManager::opponentSerial = serial;
}

void HandleGroup(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint32_t first = r.u32be();
    const uint32_t second = r.u32be();
    if (shortMessage(r, "HandleGroup")) return;
    const char* text;
    CDynamicObj* over;
    // A pair of 0 and 1 means removed and 0 and 0 means illegal, both shown over the player. Any
    // other pair is a grouping, shown over the second object, and is ignored unless the first
    // serial is the player's.
    if (first != 0 || (second != 0 && second != 1)) {
        if (first != CObjectManager::PlayerSerial()) return;
        text = "Now grouped.";
        over = CObjectManager::FindObject(second);
    } else {
        text = second == 1 ? "Removed from group." : "Illegal group.";
        over = CObjectManager::GetPlayer();
    }
    // Without an object to carry it, the text is dropped.
    if (over) over->AddOverheadText(text, 0, 3, nullptr, 0);
}

void HandleMapDisplay(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    const int32_t art = r.u16be();
    int32_t values[6];
    for (int32_t& value : values) value = r.u16be();
    if (shortMessage(r, "HandleMapDisplay")) return;
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    // An unknown serial, an object that is not a map item and an art number below 5021 are ignored
    // without a report.
    if (!obj || !obj->IsMapItem() || art < 5021) return;
    // The six values go on in wire order. The array lives only until this function returns, so a
    // gump that needs them longer must copy them.
    objectMessageHooks.openMapGump(obj, art, values);
}

} // namespace PacketManager
