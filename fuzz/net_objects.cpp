// Random sequences of whole world-object and container messages handed to their handlers
// over a small world with the player placed, the world tick running between them. Input:
// records of {id selector, length (16 bits, big-endian), bytes}; the selector picks one of
// the handled ids, the record's bytes follow the id (and the length field for a
// variable-length id), cut or padded to nothing more than what is there.
#include "core/KVReport.h"
#include "net/MessageTable.h"
#include "net/PacketManager.h"
#include "platform/Clock.h"
#include "support/FuzzRun.h"
#include "support/WorldScene.h"
#include "support/datagen/TileDataWriter.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/Movement.h"
#include "world/TileData.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr uint8_t kIds[] = {0x1A, 0x1D, 0x23, 0x24, 0x25, 0x27, 0x28, 0x29, 0x2C, 0x2D, 0x2E, 0x2F,
                            0x39, 0x3C, 0x76, 0x77, 0x78, 0x89, 0x90, 0xA1, 0xA2, 0xA3, 0xC4};

// Kept to the end of the process and never destroyed: its player would otherwise be released
// after the tile data the exit handlers free.
kvtest::WorldScene* g_scene = nullptr;

void setUpWorld() {
    KVReport::setSink([](const char*, const char*) {});
    plat::setFakeClock(true, 1000000);
    g_scene = new kvtest::WorldScene(640, 480);
    kvtest::TileDataWriter tiles;
    for (int g : {0x0E75, 0x0E76, 0x0E7D}) tiles.item(g).flags = TileFlag::CONTAINER;
    tiles.item(0x14EB).flags = TileFlag::MAP_ITEM;
    tiles.item(0x0A22).flags = TileFlag::LIGHT_SOURCE;
    const kvtest::Bytes b = tiles.bytes();
    TileData::LoadFromBytes(b.data(), b.size());
    g_scene->makePlayer(100, 100, 0);
    CObjectManager::SetPlayerSerial(1);
    MapManager::SetCenter(MapCell(100, 100), 0, 0);
}

} // namespace

void kvtest::fuzzSetUp(const std::string&) { setUpWorld(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_scene) setUpWorld();
    std::vector<uint8_t> message;
    size_t pos = 0;
    while (pos + 3 <= size) {
        const uint8_t id = kIds[data[pos] % sizeof kIds];
        size_t n = size_t(data[pos + 1] << 8 | data[pos + 2]);
        pos += 3;
        if (n > size - pos) n = size - pos;
        message.assign(1, id);
        if (MessageIsVariable(id)) {
            const size_t total = n + 3;
            message.push_back(uint8_t(total >> 8));
            message.push_back(uint8_t(total));
        } else {
            // A fixed-length message arrives whole: what the record lacks is zero.
            n = std::min(n, size_t(MessageFixedLength(id) - 1));
        }
        message.insert(message.end(), data + pos, data + pos + n);
        if (!MessageIsVariable(id)) message.resize(size_t(MessageFixedLength(id)), 0);
        pos += n;
        if (PacketHandler h = PacketManager::GetHandler(id)) h(message.data(), int32_t(message.size()));
        plat::advanceFakeClock(76);
        CObjectManager::UpdateMovement();
    }
    // Each input starts from the same world: the player alone.
    CObjectManager::RemoveAllButPlayer();
    CObjectManager::pickup = {};
    CObjectManager::holding = false;
    MapManager::SetCenter(MapCell(100, 100), 0, 0);
    return 0;
}
