// The one list of server messages (app/ServerMessages): what it installs is the whole
// dispatch table, and the network layer's own handlers agree with it.
#include "app/ServerMessages.h"
#include "net/MessageTable.h"
#include "net/PacketManager.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Turns the list into a map from id to handler and checks each entry on the way. The checks don't
// stop the loop, so one run shows every bad entry; for a duplicate id the map keeps the first
// handler.
std::map<int, PacketHandler> listed() {
    size_t count = 0;
    const ServerMessages::Entry* table = ServerMessages::Table(&count);
    std::map<int, PacketHandler> ids;
    for (size_t i = 0; i < count; ++i) {
        const ServerMessages::Entry& e = table[i];
        EXPECT_TRUE(ids.emplace(e.id, e.handler).second) << "id 0x" << std::hex << int(e.id) << " listed twice";
        EXPECT_TRUE(MessageIdKnown(e.id)) << "id 0x" << std::hex << int(e.id) << " has no length";
        EXPECT_NE(e.handler, nullptr) << "id 0x" << std::hex << int(e.id);
        if (i > 0) {
            EXPECT_LT(table[i - 1].id, e.id) << "the list is in id order";
        }
    }
    return ids;
}

// The table is emptied of earlier installs first. All 256 ids are compared, so a handler missing
// from the list fails just as a listed one that was not installed.
TEST(ServerMessageList, InstallFillsTheDispatchTableWithExactlyTheList) {
    const std::map<int, PacketHandler> ids = listed();
    PacketManager::ResetHandlers();
    ServerMessages::Install();
    for (int id = 0; id < 256; ++id) {
        const auto it = ids.find(id);
        EXPECT_EQ(PacketManager::GetHandler(id), it == ids.end() ? nullptr : it->second)
            << "id 0x" << std::hex << id;
    }
}

TEST(ServerMessageList, TheNetworkLayersOwnHandlersAreListedAsTheyAre) {
    const std::map<int, PacketHandler> ids = listed();
    PacketManager::ResetHandlers();
    int own = 0;
    for (int id = 0; id < 256; ++id) {
        // Without an Install since the reset, what is found here was put there by the reset
        // itself.
        const PacketHandler h = PacketManager::GetHandler(id);
        if (!h) continue;
        ++own;
        const auto it = ids.find(id);
        ASSERT_NE(it, ids.end()) << "id 0x" << std::hex << id << " is not in the list";
        EXPECT_EQ(it->second, h) << "id 0x" << std::hex << id;
    }
    // Without this, an empty table would pass the loop unchecked.
    EXPECT_GT(own, 0);
    // The table is process-wide, so the full set is put back for later tests.
    ServerMessages::Install();
}

} // namespace
