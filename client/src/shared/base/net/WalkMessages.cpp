/*
 * Turns three server messages into changes of the player object and calls into the walking code.
 * Each handler checks the length first and then reads its fields in wire order; the two that carry
 * a position drop the message before changing anything when the cell is off the map. A full update
 * moves the map centre and the player together, while a refusal or a confirmation passes its
 * sequence number on to the walking code.
 */
#include "net/WalkMessages.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "net/ObjectMessageHooks.h"
#include "net/PacketManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/Walking.h"
#include "world/objects.h"

namespace PacketManager {
namespace {

// Each length is the id byte plus the fields its handler reads: here 1+4+2+1+2+1+2+2+2+1+1 = 19. A
// longer message passes the check.
constexpr int32_t PLAYER_UPDATE_LENGTH = 19;
constexpr int32_t WALK_REFUSED_LENGTH = 8;
constexpr int32_t WALK_ACCEPTED_LENGTH = 3;

bool lengthOk(const uint8_t* message, int32_t length, int32_t expected, const char* who) {
    if (message && length >= expected) return true;
    PacketManager::DropShortMessage("PacketManager", who, message ? length : 0);
    return false;
}

} // namespace

void HandlePlayerUpdate(const uint8_t* message, int32_t length) {
    if (!lengthOk(message, length, PLAYER_UPDATE_LENGTH, "HandlePlayerUpdate")) return;
    ByteReader r = MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    const uint16_t body = r.u16be();
    // The value is not used, but reading it makes the hue start at the right byte.
    r.u8();
    const uint16_t hue = r.u16be();
    const uint8_t status = r.u8();
    const int32_t x = r.u16be(), y = r.u16be();
    const int32_t area = r.u16be();
    const uint8_t direction = r.u8();
    const int32_t z = r.s8();
    if (!CellOnMap("PacketManager", "HandlePlayerUpdate", x, y)) return;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    if (!player || serial != CObjectManager::PlayerSerial()) {
        KVReport::verbose("PacketManager::HandlePlayerUpdate: 0x%08x is not the player\n", serial);
        return;
    }
    objectMessageHooks.closeBackpackGump();
    ClearWalkBlocked();
    MapManager::SetCenter(MapCell(x, y), z, area);
    // The new centre's own cell is the same in its frame.
    player->RemoveFromDrawList();
    player->x = int16_t(x);
    player->y = int16_t(y);
    player->z = int16_t(z);
    // Keeps the low 14 bits: 0x4190 becomes 0x0190.
    player->graphic = uint16_t(body & 0x3fff);
    player->direction = direction;
    player->UpdateStepPosition();
    player->AddToDrawList();
    player->hue = NormalizeHue(hue);
    // Compared before the new value overwrites the old one, so the bars are redrawn only on a
    // change.
    const bool statusChanged = player->statusFlags != status;
    player->statusFlags = status;
    // A sequence read from a message is 0 to 255, so -1 cannot be taken for one.
    HandleWalkDeny(-1, -1, -1, -1);
    objectMessageHooks.clearWeather();
    if (statusChanged) objectMessageHooks.redrawPlayerStatusBars();
    ClearWalkResyncSent();
}

void HandleWalkRefused(const uint8_t* message, int32_t length) {
    if (!lengthOk(message, length, WALK_REFUSED_LENGTH, "HandleWalkRefused")) return;
    ByteReader r = MessageFields(message, length, 1);
    const uint8_t sequence = r.u8();
    const int32_t x = r.u16be(), y = r.u16be();
    const uint8_t direction = r.u8();
    const int32_t z = r.s8();
    // Dropped whole: the walk goes on as if nothing came, and the next confirmation that does
    // not match asks the server for the true position.
    if (!CellOnMap("PacketManager", "HandleWalkRefused", x, y)) return;
    HandleWalkDeny(sequence, x, y, z);
    // Set after the walking code has handled the refusal, so the server's facing is the one that
    // stays.
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) player->direction = direction;
}

void HandleWalkAccepted(const uint8_t* message, int32_t length) {
    if (!lengthOk(message, length, WALK_ACCEPTED_LENGTH, "HandleWalkAccepted")) return;
    ByteReader r = MessageFields(message, length, 1);
    const uint8_t sequence = r.u8();
    const int32_t notoriety = r.s8();
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) player->SetNotoriety(notoriety);
    // Reached without a player too; only the notoriety needs one.
    HandleWalkAck(sequence);
}

} // namespace PacketManager
