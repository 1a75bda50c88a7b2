// The placement-target and weather messages, from the bytes the server sends: decoded and
// handed on, or dropped with an error when they are short or their count does not fit.
#include "app/CApp.h"
#include "app/WorldStateMessages.h"
#include "core/Settings.h"
#include "ingame/WeatherManager.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "support/DataCache.h"
#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/datagen/MultiFiles.h"
#include "support/testshard/TestShard.h"
#include "support/ui/TestGumps.h"
#include "world/MultiPreview.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace kvtest;

void be16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void be32(Bytes& b, uint32_t v) {
    be16(b, uint16_t(v >> 16));
    be16(b, uint16_t(v));
}

void dispatch(const Bytes& m) {
    PacketHandler h = PacketManager::GetHandler(m[0]);
    ASSERT_NE(h, nullptr);
    h(m.data(), int32_t(m.size()));
}

struct Messages {
    InstallFolder folder;
    ReportLog log;
    Messages() {
        resetGumps();
        // Another test may have put the message table back to its built-in handlers.
        WorldStateMessages::Install();
        EXPECT_TRUE(writeMultiFiles(folder.path(), {{7, {{1, 0, 0, 0, 0}, {1001, 2, 3, 4, 1}, {1002, -1, 0, 0, 0}}}}));
        openDataFolder(folder.path());
        MultiPreview::Create();
        WeatherManager::startup();
        CApp::ClearTargetCursor();
    }
    ~Messages() {
        WeatherManager::shutdown();
        MultiPreview::Shutdown();
        CApp::ClearTargetCursor();
        closeDataFolder();
        resetGumps();
        ResetSettingsToStartValues();
    }
};

Bytes multiPlacement(uint32_t cursor, uint16_t multi, int16_t x, int16_t y, int16_t z) {
    Bytes body{1};
    be32(body, cursor);
    body.resize(body.size() + 12);
    be16(body, multi);
    be16(body, uint16_t(x));
    be16(body, uint16_t(y));
    be16(body, uint16_t(z));
    return fixedMessage(0x99, body);
}

// 0xB4 with `declared` components announced and the given ones present.
Bytes objectList(uint32_t cursor, uint16_t declared, const std::vector<std::array<uint16_t, 5>>& components) {
    Bytes body{0};
    be32(body, cursor);
    be16(body, 10);
    be16(body, 20);
    be16(body, 0xfffe);
    be16(body, declared);
    for (const auto& c : components)
        for (uint16_t v : c) be16(body, v);
    return variableMessage(0xB4, body);
}

TEST(WorldStateMessages, WeatherIsHandedOnAndShortMessagesAreDropped) {
    Messages m;
    dispatch(Bytes{0x65, 0x00, 0x02});
    EXPECT_TRUE(m.log.sawPrefix("WorldStateMessages::HandleWeather: short message dropped"));
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_NONE);
    dispatch(fixedMessage(0x65, {0x00, 0x28, 0xf6}));
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_RAIN);
    EXPECT_EQ(WeatherManager::TargetCount(), 40);
}

TEST(WorldStateMessages, MultiPlacementStartsTheTargetWithThePreview) {
    Messages m;
    dispatch(multiPlacement(0x01020304, 7, 1, 1, 2));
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
    Bytes cut = multiPlacement(5, 7, 0, 0, 0);
    cut.resize(20);
    dispatch(cut);
    EXPECT_FALSE(CApp::targeting);
    EXPECT_FALSE(MultiPreview::HasComponentList());
}

TEST(WorldStateMessages, ObjectListsAreDecodedWithTheirCount) {
    struct Case {
        uint16_t declared;
        std::vector<std::array<uint16_t, 5>> components;
        bool taken;
    };
    const Case cases[] = {
        {3, {{1001, 9, 11, 21, 0}, {1002, 0, 10, 20, 5}, {0x4001, 0x8000, 9, 0xffff, 0xfffe}}, true},
        {0, {}, true},
        {3, {{1001, 9, 11, 21, 0}, {1002, 0, 10, 20, 5}}, false},   // one short
        {0xffff, {{1001, 9, 11, 21, 0}}, false},                   // a count far beyond the message
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        Messages m;
        dispatch(objectList(0xAABBCCDD, c.declared, c.components));
        EXPECT_EQ(CApp::targeting, c.taken);
        EXPECT_EQ(MultiPreview::HasComponentList(), c.taken);
        if (!c.taken) {
            EXPECT_TRUE(m.log.sawPrefix("WorldStateMessages::HandleObjListTarget: a message of"));
            continue;
        }
        EXPECT_EQ(TargetCursorId, 0xAABBCCDDu);
        ASSERT_EQ(MultiPreview::ComponentCount(), int32_t(c.components.size()));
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

} // namespace
