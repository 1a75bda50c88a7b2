// The placement-target and weather messages, from the bytes the server sends: decoded and
// handed on, or dropped with an error when they are short or their count does not fit.
#include "app/CApp.h"
#include "app/ServerMessages.h"
#include "app/WorldStateMessages.h"
#include "core/Settings.h"
#include "ingame/WeatherManager.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "support/DataCache.h"
#include "support/ShardClient.h"
#include "support/testshard/LoginShard.h"
#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/datagen/MapFiles.h"
#include "support/datagen/MultiFiles.h"
#include "support/testshard/PlacementMessages.h"
#include "support/ui/TestGumps.h"
#include "world/CDHDCache.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/MultiPreview.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace kvtest;
namespace msg = kvtest::shardmsg;

// Looks the handler up by the first byte and calls it directly, so no socket is needed. The
// message must hold at least one byte, for m[0] is read before any check. The assertion only ends
// this helper: after a missing handler the calling test goes on.
void dispatch(const Bytes& m) {
    PacketHandler h = PacketManager::GetHandler(m[0]);
    ASSERT_NE(h, nullptr);
    h(m.data(), int32_t(m.size()));
}

// Brings up what the handlers need for one test or one case. The folder and log members are built
// before the constructor body and destroyed after the destructor body, so the folder object is
// still there when closeDataFolder runs.
struct Messages {
    InstallFolder folder;
    ReportLog log;
    Messages() {
        resetGumps();
        // Another test may have put the message table back to its built-in handlers.
        ServerMessages::Install();
        // Multi 7 has three components, each written as art, x, y, z and one more number. The
        // files must be written before the folder is opened and MultiPreview is created.
        EXPECT_TRUE(writeMultiFiles(folder.path(), {{7, {{1, 0, 0, 0, 0}, {1001, 2, 3, 4, 1}, {1002, -1, 0, 0, 0}}}}));
        openDataFolder(folder.path());
        MultiPreview::Create();
        WeatherManager::startup();
        CApp::ClearTargetCursor();
    }
    // The managers and the target cursor are static, so whatever is not put back here would reach
    // the next test.
    ~Messages() {
        WeatherManager::shutdown();
        MultiPreview::Shutdown();
        CApp::ClearTargetCursor();
        closeDataFolder();
        resetGumps();
        ResetSettingsToStartValues();
    }
};

TEST(WorldStateMessages, WeatherIsHandedOnAndShortMessagesAreDropped) {
    Messages m;
    dispatch(Bytes{0x65, 0x00, 0x02});
    EXPECT_TRUE(m.log.sawPrefix("WorldStateMessages::HandleWeather: short message dropped"));
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_NONE);
    dispatch(msg::weather(0, 40, -10));
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_RAIN);
    EXPECT_EQ(WeatherManager::TargetCount(), 40);
}

// Reads the same map block before and after message 0xC6 and expects one report for it. Cells (64,
// 64) and (65, 70) share a block, since 64, 65 and 70 all give 8 when divided by 8; the block
// number is 8 x 512 + 8 = 4104.
TEST(WorldStateMessages, TheMapBlockCheckReportsABlockThatDoesNotMatchItsDigest) {
    Messages m;
    TestShard shard;
    ASSERT_NE(connectGameClient(shard), nullptr);
    // The data folder's map and its table, which expects another value for the block of the
    // cells (64..71, 64..71) than its bytes give.
    const int32_t block = 8 * 512 + 8;
    MapWriter map(9);
    ASSERT_TRUE(map.write(m.folder.file("map0.mul")));
    ASSERT_TRUE(map.writeDigestTable(m.folder.file(MapManager::DIGEST_FILE), {block}));
    openDataFolder(m.folder.path());
    const uint8_t* record = CDHDCache::GetRecord(0, block);
    ASSERT_NE(record, nullptr);
    MapManager::startup();
    MapManager::GetLandZ(MapCell(64, 64));
    dispatch(Bytes{0xC6});
    MapManager::GetLandZ(MapCell(65, 70));
    MapManager::GetLandZ(MapCell(64, 64));
    Bytes report;
    ASSERT_TRUE(shard.receiveMessage(report));
    // The report is 7 bytes of head and the 196 bytes of the block's record, 203 in all. The block
    // number stands at byte 1 and the record is compared from byte 7 on.
    ASSERT_EQ(report.size(), 203u);
    EXPECT_EQ(report[0], 0xC5);
    EXPECT_EQ(field32(report, 1), uint32_t(block));
    EXPECT_EQ(report[5], 0);
    EXPECT_EQ(report[6], 0);
    EXPECT_EQ(Bytes(report.begin() + 7, report.end()), Bytes(record, record + 196));
    EXPECT_FALSE(shard.receiveMessage(report, 200)) << "each block once";
    disconnectClient(shard);
    MapManager::startup();
}

// The last three arguments are an offset taken from every component: entry 1 was written at (2, 3,
// 4), so with the offset (1, 1, 2) it is expected at (1, 2, 2).
TEST(WorldStateMessages, MultiPlacementStartsTheTargetWithThePreview) {
    Messages m;
    dispatch(msg::multiPlacement(0x01020304, 7, 1, 1, 2));
    EXPECT_TRUE(CApp::targeting);
    EXPECT_EQ(TargetCursorId, 0x01020304u);
    ASSERT_TRUE(MultiPreview::HasComponentList());
    ASSERT_EQ(MultiPreview::ComponentCount(), 3);
    EXPECT_EQ(MultiPreview::Components()[1].art, 1001);
    EXPECT_EQ(MultiPreview::Components()[1].dx, 1);
    EXPECT_EQ(MultiPreview::Components()[1].dy, 2);
    EXPECT_EQ(MultiPreview::Components()[1].dz, 2);
    // A cancel clears the preview with the cursor.
    SendTargetCancel();
    EXPECT_FALSE(CApp::targeting);
    EXPECT_FALSE(MultiPreview::HasComponentList());
    // A short message changes nothing.
    Bytes cut = msg::multiPlacement(5, 7, 0, 0, 0);
    // The cancel above has left no target and no preview, so a cut message that was taken after
    // all would show as a changed state.
    cut.resize(20);
    dispatch(cut);
    EXPECT_FALSE(CApp::targeting);
    EXPECT_FALSE(MultiPreview::HasComponentList());
}

// The declared count is given apart from the components, so a case can claim more than it sends. A
// count that does not fit must start neither the target nor the preview, while a count of 0 with
// no components is a valid message.
TEST(WorldStateMessages, ObjectListsAreDecodedWithTheirCount) {
    struct Case {
        uint16_t declared;
        std::vector<msg::ObjListComponent> components;
        bool taken;
    };
    // Each component is art, extra, x, y, z, and the target stands at (10, 20, -2). The first
    // gives 11 - 10 = 1, 21 - 20 = 1 and 0 + 2 = 2. In the third, 0xffff and 0xfffe are read as
    // signed: -1 - 20 = -21 and -2 + 2 = 0.
    const Case cases[] = {
        {3, {{1001, 9, 11, 21, 0}, {1002, 0, 10, 20, 5}, {0x4001, 0x8000, 9, 0xffff, 0xfffe}}, true},
        {0, {}, true},
        {3, {{1001, 9, 11, 21, 0}, {1002, 0, 10, 20, 5}}, false},   // one short
        {0xffff, {{1001, 9, 11, 21, 0}}, false},                   // a count far beyond the message
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        Messages m;
        dispatch(msg::objectListTarget(0xAABBCCDD, 10, 20, -2, c.declared, c.components));
        EXPECT_EQ(CApp::targeting, c.taken);
        EXPECT_EQ(MultiPreview::HasComponentList(), c.taken);
        if (!c.taken) {
            EXPECT_TRUE(m.log.sawPrefix("WorldStateMessages::HandleObjListTarget: a message of"));
            continue;
        }
        EXPECT_EQ(TargetCursorId, 0xAABBCCDDu);
        ASSERT_EQ(MultiPreview::ComponentCount(), int32_t(c.components.size()));
        // An accepted empty list has no first component to look at.
        if (c.components.empty()) continue;
        const MultiPreview::Component* p = MultiPreview::Components();
        EXPECT_EQ(p[0].art, 1001);
        EXPECT_EQ(p[0].extra, 9);
        EXPECT_EQ(p[0].dx, 1);
        EXPECT_EQ(p[0].dy, 1);
        EXPECT_EQ(p[0].dz, 2);
        EXPECT_EQ(p[2].art, 0x4001);
        EXPECT_EQ(p[2].dx, -1);
        EXPECT_EQ(p[2].dy, -21);
        EXPECT_EQ(p[2].dz, 0);
    }
}

// The request is set to 1 beforehand so that the valid message can be seen to put it back to -1.
// Four bytes are one too few; with five, the second is the mode and the last three are kept as the
// style bytes.
TEST(WorldStateMessages, WarModeIsTakenWithItsStyleBytesAndShortMessagesAreDropped) {
    Messages m;
    CPlayerMobile player{1, 400, 0};
    CObjectManager::SetPlayer(&player);
    CApp::SetWarMode(0);
    CApp::warModeRequest = 1;
    dispatch(Bytes{0x72, 0x01, 0x02, 0x03});
    EXPECT_TRUE(m.log.sawPrefix("WorldStateMessages::HandleWarMode: short message dropped"));
    EXPECT_FALSE(CApp::IsPlayerAtWar());
    dispatch(Bytes{0x72, 0x01, 0x07, 0x08, 0x09});
    EXPECT_TRUE(CApp::IsPlayerAtWar());
    EXPECT_EQ(CApp::warModeRequest, -1);
    EXPECT_EQ((std::array<uint8_t, 3>{CApp::warModeBytes[0], CApp::warModeBytes[1], CApp::warModeBytes[2]}),
              (std::array<uint8_t, 3>{7, 8, 9}));
    dispatch(Bytes{0x72, 0x00, 0x00, 0x00, 0x00});
    EXPECT_FALSE(CApp::IsPlayerAtWar());
    // The player lives on this function's stack, so the object manager must let go of it before
    // the test returns.
    CObjectManager::SetPlayer(nullptr);
    // These bytes are static and Messages does not reset them, so the test sets them itself.
    CApp::warModeBytes[0] = 4;
    CApp::warModeBytes[1] = CApp::warModeBytes[2] = 0;
}

} // namespace
