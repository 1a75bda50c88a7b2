#include "app/WorldStateMessages.h"

#include <cstring>
#include <vector>

#include "app/CApp.h"
#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "ingame/WeatherManager.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "world/MultiPreview.h"

namespace WorldStateMessages {

namespace {

constexpr size_t OBJ_LIST_COMPONENT = 10;

// The target cursor of a placement request, as for a plain target request.
void startTarget(uint32_t cursorId) {
    TargetCursorId = cursorId;
    TargetCursorFlag = 0;
    CApp::SetTargetCursor();
}

} // namespace

void HandleWeather(const uint8_t* message, int32_t length) {
    ByteReader r(message, length > 0 ? size_t(length) : 0);
    r.skip(1);
    const uint8_t type = r.u8();
    const uint8_t count = r.u8();
    const int8_t temperature = r.s8();
    if (!r.ok()) {
        KVReport::error("WorldStateMessages::HandleWeather: short message dropped\n");
        return;
    }
    WeatherManager::SetWeather(type, count, temperature);
}

void HandleMultiPlacement(const uint8_t* message, int32_t length) {
    ByteReader r(message, length > 0 ? size_t(length) : 0);
    r.skip(2);
    const uint32_t cursorId = r.u32be();
    r.skip(12);
    const uint16_t multi = r.u16be();
    const int16_t x = r.s16be(), y = r.s16be(), z = r.s16be();
    if (!r.ok()) {
        KVReport::error("WorldStateMessages::HandleMultiPlacement: short message dropped\n");
        return;
    }
    startTarget(cursorId);
    if (!MultiPreview::LoadMulti(multi, x, y, z))
        KVReport::warning("WorldStateMessages::HandleMultiPlacement: multi %d has no record; no preview.\n", int(multi));
}

void HandleObjListTarget(const uint8_t* message, int32_t length) {
    ByteReader r(message, length > 0 ? size_t(length) : 0);
    r.skip(3);
    r.u8(); // target type
    const uint32_t cursorId = r.u32be();
    const int16_t x = r.s16be(), y = r.s16be(), z = r.s16be();
    const uint16_t count = r.u16be();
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
    startTarget(cursorId);
    MultiPreview::LoadObjList(int32_t(entries.size()), entries.data(), x, y, z);
}

void HandleWarMode(const uint8_t* message, int32_t length) {
    ByteReader r(message, length > 0 ? size_t(length) : 0);
    r.skip(1);
    const uint8_t war = r.u8();
    uint8_t style[3];
    for (uint8_t& b : style) b = r.u8();
    if (!r.ok()) {
        KVReport::error("WorldStateMessages::HandleWarMode: short message dropped\n");
        return;
    }
    std::memcpy(CApp::warModeBytes, style, sizeof style);
    CApp::SetWarMode(war);
}

void Install() {
    PacketManager::SetHandler(0x65, HandleWeather);
    PacketManager::SetHandler(0x72, HandleWarMode);
    PacketManager::SetHandler(0x99, HandleMultiPlacement);
    PacketManager::SetHandler(0xB4, HandleObjListTarget);
}

} // namespace WorldStateMessages
