/*
 * Fills the hook tables of the render and world layers with captureless lambdas, so those layers
 * can ask about the connection and send messages without knowing the socket. Each lambda reads the
 * current socket when it is called, so the install can run before a connection exists and keeps
 * working after it changes. A sender builds its packet inside a callback that runs against the
 * writer it is handed.
 */
#include "net/NetWiring.h"

#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/ObjectMessageHooks.h"
#include "net/ObjectMessages.h"
#include "net/SendOnCurrent.h"
#include "render/RenderHooks.h"
#include "world/WorldHooks.h"

void InstallNetWiring() {
    renderHooks.hasClientConnection = [] { return g_currentSocket != nullptr; };

    // The world's messages go on the current connection.
    WorldHooks& w = worldHooks;
    w.hasConnection = [] { return g_currentSocket != nullptr; };
    w.sendUse = [](uint32_t serial) {
        SendOnCurrentSocket<Msg{0x06}>([&](MessageWriter& m) { BuildDoubleClickPacket(m, serial); });
    };
    w.sendPickUp = [](uint32_t serial, uint16_t amount) {
        SendOnCurrentSocket<Msg{0x07}>([&](MessageWriter& m) { BuildPickUpPacket(m, serial, amount); });
    };
    w.sendTradeClose = [](uint32_t container) {
        SendOnCurrentSocket<Msg{0x6F}, 17>([&](MessageWriter& m) { BuildSecureTradePacket(m, 1, container, 0, 0); });
    };
    w.sendBoardRequest = [](uint8_t subcommand, uint32_t board, uint32_t item) {
        SendOnCurrentSocket<Msg{0x71}, 12>([&](MessageWriter& m) { BuildBulletinBoardPacket(m, subcommand, board, item); });
    };
    w.sendWalkRequest = [](uint8_t direction, uint8_t sequence, uint32_t key) {
        // Bit 0x80 of the direction byte travels as a separate flag: 0x83 becomes direction 3 with
        // the flag true, 0x03 direction 3 with it false.
        SendOnCurrentSocket<Msg{0x02}>([&](MessageWriter& m) {
            BuildWalkRequestPacket(m, uint8_t(direction & 0x7f), (direction & 0x80) != 0, sequence, key);
        });
    };
    w.sendWalkResync = [] { SendOnCurrentSocket<Msg{0x22}>([](MessageWriter& m) { BuildWalkResyncPacket(m); }); };
    // A map block that does not match its digest: its number, 0 and the block as read.
    w.sendBlockReport = [](int32_t block, const uint8_t* data) {
        SendOnCurrentSocket<Msg{0xC5}>(
            [&](MessageWriter& m) { BuildMapBlockReportPacket(m, static_cast<uint32_t>(block), 0, data); });
    };

    InstallObjectMessageSenders();
    PacketManager::InstallObjectMarks();
}
