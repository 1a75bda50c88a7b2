/*
 * Carries out server messages about the world's state: target requests, music, forced steps,
 * season, weather, placement previews and war mode. Handlers with fields read them all and check
 * the reader before they act, so a message that is too short changes nothing. A target request is
 * kept in the shared TargetType, TargetCursorId and TargetCursorFlag until SendTargetReply answers
 * it, either from a pick or through AnswerTargetWith. A season change on the main connection
 * rebuilds the view around the player, with PurgeSeasonObjects clearing the old statics and land.
 */
#include "app/WorldStateMessages.h"

#include <cstring>
#include <vector>

#include "app/CApp.h"
#include "app/UiHooksSetup.h"
#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/CTargetGump.h"
#include "ingame/IngameHooks.h"
#include "ingame/WeatherManager.h"
#include "media/MusicManager.h"
#include "messenger/GMQueue.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "net/ShardConnection.h"
#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/DrawPass.h"
#include "world/MapManager.h"
#include "world/MultiPreview.h"
#include "world/Season.h"
#include "world/Walking.h"
#include "world/objects.h"
#include "world/thelightthingie.h"

namespace WorldStateMessages {

namespace {

// Five 16-bit fields: art, second, x, y and z.
constexpr size_t OBJ_LIST_COMPONENT = 10;

constexpr uint32_t SERIAL_MASK = 0x7FFFFFFF; // bit 31 marks a dying mobile
constexpr int32_t DESOLATION_SOUND = 581;

// The target cursor of a server request: its type, id and flag are kept for the answer,
// which SendTargetReply gives. An input field waiting for a player pick loses the cursor.
void startTarget(uint8_t type, uint32_t cursorId, uint8_t flag) {
    // A control that was waiting must be dropped first, or its handler would stay registered while
    // the cursor belongs to the server's request.
    ForgetControlTarget();
    TargetType = type;
    TargetCursorId = cursorId;
    TargetCursorFlag = flag;
    CApp::SetTargetCursor();
    CApp::targetCallback = SendTargetReply;
}

void sendTargetMessage(uint8_t kind, uint32_t serial, int x, int y, int z, uint16_t graphic) {
    // The id and flag come from the kept request, so this has to run before SendTargetReply resets
    // the flag. Coordinates go out as 16 bits: a z of -5 is sent as 0xFFFB. Without a socket the
    // answer is dropped.
    uint8_t buffer[19];
    MessageWriter message(buffer);
    BuildTargetReplyPacket(message, kind, TargetCursorId, TargetCursorFlag, serial, uint16_t(x), uint16_t(y),
                           uint16_t(z), graphic);
    if (g_currentSocket) g_currentSocket->SendPacket(message);
}

void rememberLastTarget(int32_t kind, uint32_t serial, int x, int y, uint16_t graphic) {
    LastTarget::kind = kind;
    LastTarget::serial = serial;
    LastTarget::x = x;
    LastTarget::y = y;
    LastTarget::graphic = graphic;
    LastTarget::set = true;
}

// Everything of the view that depends on the season is made again: the map's statics and
// land, the walk, the player's place in the draw lists and the picture.
void reloadForSeason() {
    thelightthingie::ResetLightLevels();
    thelightthingie::SetGlobalLightLevel(0);
    CPlayerMobile* player = CObjectManager::GetPlayer();
    // Read before the player is taken out, because the same answer decides further down whether to
    // put him back.
    const bool placed = CObjectManager::PlayerInWorld();
    // Shown a step over the seam (its confirmation not yet come, or come first), the player
    // stands in the frame beyond the map's numbers: the map is centred on its map cell, and
    // the frame brought to that cell's side as the step's confirmation would bring it.
    const FrameCell shown(player ? player->x : 0, player ? player->y : 0);
    const int32_t pz = player ? player->z : 0;
    // Without a player this is worked out from 0, 0, but the cell is used only when the player was
    // placed.
    const MapCell cell = MapManager::ToMapCell(shown);
    if (placed) player->RemoveFromWorld();
    // The purge has to come before SetCenter, or it would release the statics and land just made
    // for the new season. The player is a dynamic object and is not released by it.
    PacketManager::PurgeSeasonObjects();
    MapManager::ForgetLoadedArea();
    ResetWalkState();
    if (placed) {
        // The shift is the map cell minus the shown cell. If the player were shown at x -3 and the
        // map cell were x 997, the objects would move by 1000 and so keep their distance to him.
        // Away from the seam the two are equal and nothing moves.
        if (cell.x != shown.x || cell.y != shown.y) MapManager::ShiftObjects(cell.x - shown.x, cell.y - shown.y);
        // The centre's own cell is the same in its frame.
        player->PlaceAt(cell.x, cell.y, pz);
        MapManager::SetCenter(cell, pz, MapManager::GetMapArea());
    }
    CApp::ClearBackBuffer();
    DrawManager::UpdateRoofCutoff();
    ForceRedrawAll();
}

ShardConnection* arrivedOn() { return ShardConnections::Active(); }
bool onMainConnection() {
    ShardConnection* r = arrivedOn();
    // No active connection record counts as the main connection. When this is false, arrivedOn()
    // is therefore not null, which HandleSeason relies on.
    return !r || r->socket == g_currentSocket;
}

} // namespace

void SendTargetReply(const PickedTarget* picked) {
    // A null pick is a cancel: SendTargetCancel gives the answer, and nothing is remembered as
    // last target.
    if (!picked) {
        SendTargetCancel();
        return;
    }
    // A pick across the seam is a cell of the view's frame: the server (and the macros'
    // last target, answered through here again) knows it by its map cell.
    PickedTarget cell = *picked;
    const MapCell named = MapManager::ToMapCell(FrameCell(cell.x, cell.y));
    cell.x = named.x;
    cell.y = named.y;
    const PickedTarget* target = &cell;
    switch (target->kind) {
    case PickedTarget::OBJECT: {
        // The server gets the serial without bit 31, so 0x80000123 is sent as 0x00000123. The
        // lookup and the last target use the serial as picked.
        const uint32_t serial = target->serial & SERIAL_MASK;
        CDynamicObj* obj = CObjectManager::FindObject(target->serial);
        // Picking the player himself is answered but leaves the last target alone. An object that
        // is no longer found is still remembered and sent, without a bar.
        if (!obj || obj != CObjectManager::GetPlayer()) {
            // A mobile other than the last target gets its bar, and so does the last target
            // again once its bar has closed.
            const bool sameMobile = LastTarget::set && LastTarget::serial == target->serial;
            // Must be worked out before rememberLastTarget, which makes the picked serial the last
            // target and so would make every pick look like the same mobile.
            const bool wantsBar = obj && obj->IsMobile() && (!sameMobile || !LastTargetGumpOf(obj));
            rememberLastTarget(PickedTarget::OBJECT, target->serial, target->x, target->y, target->graphic);
            if (wantsBar) OpenTargetGump(obj);
        }
        sendTargetMessage(0, serial, target->x, target->y, target->z, target->graphic);
        break;
    }
    case PickedTarget::STATIC:
        rememberLastTarget(PickedTarget::STATIC, 0, target->x, target->y, target->graphic);
        sendTargetMessage(1, 0, target->x, target->y, target->z, target->graphic);
        break;
    // Ground, and any kind not handled above, is sent like a static but with graphic 0.
    default:
        rememberLastTarget(PickedTarget::GROUND, 0, target->x, target->y, 0);
        sendTargetMessage(1, 0, target->x, target->y, target->z, 0);
        break;
    }
    CApp::ClearTargetCursor();
    // Cleared only after the answer has been sent, since sendTargetMessage reads it.
    TargetCursorFlag = 0;
    // A placement's ghosts stop following the pointer with the cursor.
    MultiPreview::Clear();
    MultiPreview::SetPlacing(0);
}

bool AnswerTargetWith(uint32_t serial) {
    // Acts only while the cursor is up for a server request of type 0. A control's own request has
    // another callback and is not answered from here.
    if (!CApp::targeting || CApp::targetCallback != SendTargetReply || TargetType != 0) return false;
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    if (!obj) return false;
    // The object is described as a click on it would be, so that SendTargetReply treats both
    // alike, last target and bar included.
    PickedTarget t;
    t.kind = PickedTarget::OBJECT;
    t.isWorldObject = true;
    t.serial = obj->serial;
    t.graphic = uint16_t(obj->DisplayedGraphic());
    t.x = obj->x;
    t.y = obj->y;
    t.z = obj->z;
    SendTargetReply(&t);
    return true;
}

void HandleTargetCursor(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint8_t type = r.u8();
    const uint32_t cursorId = r.u32be();
    const uint8_t flag = r.u8();
    // One check covers all the reads above it, and the running target request is replaced only
    // after it has passed.
    if (!r.ok()) {
        PacketManager::DropShortMessage("WorldStateMessages", "HandleTargetCursor", length);
        return;
    }
    startTarget(type, cursorId, flag);
}

void HandlePlayMusic(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint16_t song = r.u16be();
    if (!r.ok()) {
        PacketManager::DropShortMessage("WorldStateMessages", "HandlePlayMusic", length);
        return;
    }
    // Valid songs run from 0 to SONG_COUNT - 1; the number comes from the server and is checked
    // before it is used.
    if (song >= MusicManager::SONG_COUNT) {
        KVReport::error("WorldStateMessages::HandlePlayMusic: song %u is not in the table; ignored\n", song);
        return;
    }
    MusicManager::PlaySong(song, 1, 0);
}

void HandleForcedStep(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint8_t direction = r.u8();
    if (!r.ok()) {
        PacketManager::DropShortMessage("WorldStateMessages", "HandleForcedStep", length);
        return;
    }
    HandleMovePlayer(direction);
}

void HandleSeason(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint8_t raw = r.u8();
    const uint8_t sound = r.u8();
    if (!r.ok()) {
        PacketManager::DropShortMessage("WorldStateMessages", "HandleSeason", length);
        return;
    }
    // Numbers from 5 up become season 0, so 7 is shown as 0. Desolation is taken over only while
    // the Desolation setting is on; otherwise the present season stands in for it.
    int32_t season = raw >= 5 ? 0 : raw;
    if (season == SEASON_DESOLATION && !Desolation) season = Season;
    if (!onMainConnection()) {
        ShardConnection* record = arrivedOn();
        // For another connection the season is only noted in its record and the view stays as it
        // is. While desolation is shown, the record changes only if it holds desolation itself and
        // the sound byte is not zero.
        if (Season == SEASON_DESOLATION && !(record->season == SEASON_DESOLATION && sound)) return;
        record->season = season;
        return;
    }
    // Once desolation is shown, a message with a zero sound byte cannot end it.
    if (Season == SEASON_DESOLATION && !sound) return;
    if (raw == Season) return;
    // Stored before the reload, which takes no argument and has to find the new season here.
    Season = season;
    reloadForSeason();
    if (season == SEASON_DESOLATION && CObjectManager::PlayerInWorld()) {
        // The position is read after the reload, which may have moved the player from beyond the
        // seam to his map cell.
        CPlayerMobile* player = CObjectManager::GetPlayer();
        ingameHooks.playSoundAt(DESOLATION_SOUND, player->x, player->y, player->z);
    }
}

void HandleMapBlockCheck(const uint8_t*, int32_t) { MapManager::EnableBlockDigestCheck(); }

void HandleWeather(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint8_t type = r.u8();
    const uint8_t count = r.u8();
    // The temperature is signed: a byte of 0xF6 means -10.
    const int8_t temperature = r.s8();
    if (!r.ok()) {
        PacketManager::DropShortMessage("WorldStateMessages", "HandleWeather", length);
        return;
    }
    WeatherManager::SetWeather(type, count, temperature);
}

void HandleMultiPlacement(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint8_t type = r.u8();
    const uint32_t cursorId = r.u32be();
    const uint8_t flag = r.u8();
    // These 11 bytes are passed over; the multi's number and offsets follow them.
    r.skip(11);
    const uint16_t multi = r.u16be();
    const int16_t x = r.s16be(), y = r.s16be(), z = r.s16be();
    if (!r.ok()) {
        PacketManager::DropShortMessage("WorldStateMessages", "HandleMultiPlacement", length);
        return;
    }
    // The request is started before the preview is loaded, so a multi without a record still
    // leaves a cursor with which the server can be answered.
    startTarget(type, cursorId, flag);
    if (!MultiPreview::LoadMulti(multi, x, y, z))
        KVReport::warning("WorldStateMessages::HandleMultiPlacement: multi %d has no record; no preview.\n", int(multi));
}

void HandleObjListTarget(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 3);
    const uint8_t type = r.u8();
    const uint32_t cursorId = r.u32be();
    const int16_t x = r.s16be(), y = r.s16be(), z = r.s16be();
    const uint16_t count = r.u16be();
    // The count comes from the message, so the bytes must be shown to be there before the vector
    // is sized: 3 components need 30 more bytes. The loop below can then read without further
    // checks.
    if (!r.ok() || !r.has(size_t(count) * OBJ_LIST_COMPONENT)) {
        KVReport::error("WorldStateMessages::HandleObjListTarget: a message of %d bytes cannot hold its %d components; "
                        "dropped\n",
                        int(length), int(count));
        return;
    }
    std::vector<MultiPreview::ObjListEntry> entries(count);
    for (MultiPreview::ObjListEntry& e : entries) {
        e.art = r.u16be();
        e.second = r.u16be();
        e.x = r.s16be();
        e.y = r.s16be();
        e.z = r.s16be();
    }
    // This request carries no cursor flag.
    startTarget(type, cursorId, 0);
    MultiPreview::LoadObjList(int32_t(entries.size()), entries.data(), x, y, z);
}

void HandleWarMode(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    const uint8_t war = r.u8();
    uint8_t style[3];
    for (uint8_t& b : style) b = r.u8();
    if (!r.ok()) {
        PacketManager::DropShortMessage("WorldStateMessages", "HandleWarMode", length);
        return;
    }
    // The bytes were first read into a local array, so a message cut short leaves the earlier
    // settings whole.
    std::memcpy(CApp::warModeBytes, style, sizeof style);
    CApp::SetWarMode(war);
}

void AnswerTargetWithCustomer() {
    const uint32_t customer = CurrentGMQueueEntry.customerSerial;
    // The value 0xFFFFFFFF stands for no customer. The result is ignored: when no fitting target
    // request is waiting, nothing happens.
    if (customer != 0xFFFFFFFFu) AnswerTargetWith(customer);
}

} // namespace WorldStateMessages

namespace PacketManager {
void PurgeSeasonObjects() {
    for (CObj* obj = CObjectManager::worldList.head; obj;) {
        // The successor is read first, because the object may be gone after Release. Dynamic
        // objects and the components of multis are kept.
        CObj* next = obj->worldNext;
        if (!obj->IsDynamic() && !obj->IsMultiComponent()) obj->Release();
        obj = next;
    }
    // Land is looked up through the cells of the draw table, and each piece is unlinked from its
    // list before it is released. Other items in the same lists stay where they are.
    for (auto& row : DrawMapThingie::table)
        for (CDrawItem*& head : row)
            for (CDrawItem* item = head; item;) {
                // Taken before the item is unlinked, since its own link can no longer be relied on
                // afterwards.
                CDrawItem* next = item->nextDraw;
                if (item->IsLand()) {
                    item->RemoveFromDrawList();
                    item->Release();
                }
                item = next;
            }
}
} // namespace PacketManager
