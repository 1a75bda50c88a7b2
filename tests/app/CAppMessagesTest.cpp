// What the application object sends, captured by the test shard: text commands and prompt
// answers, war-mode requests and the keep-alive.
#include "core/AppState.h"
#include "app/CApp.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "net/ShardConnection.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "platform/Clock.h"
#include "support/ShardClient.h"
#include "support/testshard/TestShard.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using kvtest::Bytes;

// Both keep-alive tests step this by hand. A new value has no effect until update() installs it as
// the fake clock, and it outlives a test, so each test that uses it sets it to 1000 first.
uint32_t g_tick = 0;
// One update at the fake time.
void update() {
    plat::setFakeClock(true, g_tick);
    CApp::Update(0);
}

// Builds the expected bytes: 0x12, a two-byte length with the high byte first, the type, the text
// and a closing zero. The length counts the whole message, so it is filled in last: "12 0" gives 4
// + 4 + 1 = 9, stored as 00 09.
Bytes textCommand(uint8_t type, const std::string& text) {
    Bytes m = {0x12, 0, 0, type};
    m.reserve(m.size() + text.size() + 1);
    m.insert(m.end(), text.begin(), text.end());
    m.push_back(0);
    m[1] = static_cast<uint8_t>(m.size() >> 8);
    m[2] = static_cast<uint8_t>(m.size());
    return m;
}

class CAppMessages : public ::testing::Test {
protected:
    kvtest::TestShard shard;
    CClientSock* sock = nullptr;

    void SetUp() override {
        // If the connection fails, the assertion ends SetUp and the test body is not run, but
        // TearDown still is.
        sock = kvtest::connectClient(shard);
        ASSERT_NE(sock, nullptr);
        plat::setFakeSeconds(true);
        CApp::targeting = false;
        CApp::targetCallback = nullptr;
        CApp::warModeRequest = -1;
        player.warMode = 0;
        player.graphic = 400;
        CObjectManager::SetPlayer(&player);
    }
    void TearDown() override {
        kvtest::disconnectClient(shard);
        AppState::inWorld = false;
        plat::setFakeSeconds(false);
        plat::setFakeClock(false);
        CApp::targeting = false;
        CApp::targetCallback = nullptr;
        // The player is a member of the fixture and dies with it, so the manager must drop its
        // pointer here.
        CObjectManager::SetPlayer(nullptr);
    }
    CPlayerMobile player{1, 400, 0};
    // A function that returns a value cannot use ASSERT, so a failed receive is recorded and the
    // caller goes on to compare whatever m holds.
    Bytes next() {
        Bytes m;
        EXPECT_TRUE(shard.receiveMessage(m));
        return m;
    }
    // Proves that nothing was queued before it: the next message is this marker.
    void expectNothingBefore() {
        // Messages arrive in the order they were sent, so anything queued earlier would be
        // received in place of the marker. The marker is consumed here, which leaves the stream
        // empty for the next check.
        CApp::SendTextCommand(0x43, "");
        EXPECT_EQ(next(), textCommand(0x43, ""));
    }
};
} // namespace

TEST_F(CAppMessages, TextCommandsCarryTheirTypeAndText) {
    CApp::SendTextCommand(0x24, "12 0");
    EXPECT_EQ(next(), (Bytes{0x12, 0x00, 0x09, 0x24, '1', '2', ' ', '0', 0x00}));
    CApp::SendTextCommand(0x43, "");
    EXPECT_EQ(next(), (Bytes{0x12, 0x00, 0x05, 0x43, 0x00}));
    CApp::SendTextCommand(0xC7, "bow");
    EXPECT_EQ(next(), textCommand(0xC7, "bow"));
    // A text longer than the message buffer is cut, never written past it.
    std::string longText(2000, 'x');
    CApp::SendTextCommand(0xDA, longText.c_str());
    Bytes m = next();
    ASSERT_EQ(m.size(), MAX_TEXT_COMMAND_MESSAGE);
    // The 5 is the four header bytes plus the closing zero: the cut text fills the message to its
    // limit and is still terminated.
    EXPECT_EQ(m, textCommand(0xDA, longText.substr(0, MAX_TEXT_COMMAND_MESSAGE - 5)));
}

// Type 0 answers at once, type 1 answers with the place of the target and type 2 with its serial.
// With number 0 the answer is a 0x27 command carrying the name; any other number in the table
// sends 0x2F with the number in place of the name.
TEST_F(CAppMessages, PromptAnswers) {
    PickedTarget ground;
    ground.x = 1432;
    ground.y = 1695;
    ground.z = -5;
    PickedTarget object;
    object.isWorldObject = true;
    // Serials are sent in decimal: 0x40000123 is 1073741824 + 291 = 1073742115.
    object.serial = 0x40000123;
    // Only x is set, so the expected "10 0 0" relies on y and z starting at zero.
    object.x = 10;
    struct Case {
        const char* name;
        int type, number;
        const PickedTarget* target;
        Bytes sent;
    } cases[] = {
        {"scroll", 0, 0, nullptr, textCommand(0x27, "scroll")},
        {"scroll", 0, 5, nullptr, textCommand(0x2F, "5")},
        {"rune", 1, 0, &ground, textCommand(0x27, "rune 1432 1695 -5")},
        {"rune", 1, 7, &ground, textCommand(0x2F, "7 1432 1695 -5")},
        {"rune", 1, 7, &object, textCommand(0x2F, "7 10 0 0")}, // an object is a place too
        {"scroll", 2, 0, &object, textCommand(0x27, "scroll 1073742115")},
        {"scroll", 2, 9, &object, textCommand(0x2F, "9 1073742115")},
    };
    for (const Case& c : cases) {
        CApp::StartPrompt(c.name, c.type, c.number);
        if (c.type != 0) {
            EXPECT_TRUE(CApp::targeting);
            // This has to stop the test on failure, since the next line calls through the pointer.
            ASSERT_EQ(CApp::targetCallback, &CApp::FinishPrompt);
            CApp::targetCallback(c.target);
        }
        EXPECT_EQ(next(), c.sent) << c.name << " " << c.type << " " << c.number;
        EXPECT_FALSE(CApp::targeting);
        EXPECT_EQ(CApp::targetCallback, nullptr);
    }
}

// A null target cancels types 1 and 2 alike. A bare place also cancels type 2, which needs an
// object's serial. Cancelling sends nothing but still has to end targeting and clear the callback.
TEST_F(CAppMessages, PromptsWithoutAUsableTargetAreCancelled) {
    PickedTarget ground;
    struct Case {
        int type;
        const PickedTarget* target;
    } cases[] = {{1, nullptr}, {2, nullptr}, {2, &ground}};
    for (const Case& c : cases) {
        CApp::StartPrompt("x", c.type, 3);
        ASSERT_EQ(CApp::targetCallback, &CApp::FinishPrompt);
        CApp::FinishPrompt(c.target);
        EXPECT_FALSE(CApp::targeting);
        EXPECT_EQ(CApp::targetCallback, nullptr);
        expectNothingBefore();
    }
    // Other prompt types do nothing at all.
    CApp::StartPrompt("x", 3, 1);
    EXPECT_FALSE(CApp::targeting);
    EXPECT_EQ(CApp::targetCallback, nullptr);
    expectNothingBefore();
}

// RequestWarMode sends the wish and keeps it in warModeRequest. SetWarMode applies a mode and
// returns the request to -1 only when that mode is the one asked for.
TEST_F(CAppMessages, WarModeRequests) {
    CApp::RequestWarMode(1);
    EXPECT_EQ(next(), (Bytes{0x72, 0x01, 0x04, 0x00, 0x00}));
    EXPECT_EQ(CApp::warModeRequest, 1);
    CApp::SetWarMode(0); // not what was asked for: still pending
    EXPECT_EQ(CApp::warModeRequest, 1);
    CApp::SetWarMode(1);
    EXPECT_EQ(CApp::warModeRequest, -1);
    EXPECT_TRUE(player.warMode);
    EXPECT_TRUE(CApp::IsPlayerAtWar());

    CApp::RequestWarMode(-1); // the opposite of the player's mode
    EXPECT_EQ(next(), (Bytes{0x72, 0x00, 0x04, 0x00, 0x00}));
    EXPECT_EQ(CApp::warModeRequest, 0);
    CApp::SetWarMode(0);
    // The player is at peace again after SetWarMode(0), so the same -1 now asks for 1.
    CApp::RequestWarMode(-1);
    EXPECT_EQ(next(), (Bytes{0x72, 0x01, 0x04, 0x00, 0x00}));

    // The fighting-style bytes the server sent go back with every request.
    CApp::warModeBytes[0] = 1;
    CApp::warModeBytes[1] = 2;
    CApp::warModeBytes[2] = 3;
    // A dead player (a ghost) first answers the death screen.
    player.graphic = 402;
    CApp::RequestWarMode(0);
    EXPECT_EQ(next(), (Bytes{0x2C, 0x00}));
    EXPECT_EQ(next(), (Bytes{0x72, 0x00, 0x01, 0x02, 0x03}));
    // These bytes are static and SetUp does not reset them; the 4, 0, 0 expected at the start of
    // this test must be put back.
    CApp::warModeBytes[0] = 4;
    CApp::warModeBytes[1] = CApp::warModeBytes[2] = 0;
}

TEST(CAppWarMode, PaperdollButtonArt) {
    uint16_t art[3];
    CApp::WarModeButtonArt(true, art);
    EXPECT_EQ(art[0], 2024);
    EXPECT_EQ(art[1], 2025);
    EXPECT_EQ(art[2], 2026);
    CApp::WarModeButtonArt(false, art);
    EXPECT_EQ(art[0], 2021);
    EXPECT_EQ(art[1], 2022);
    EXPECT_EQ(art[2], 2023);
}

TEST_F(CAppMessages, KeepAliveAfterMoreThanSixtySecondsInTheWorld) {
    g_tick = 1000;
    plat::setFakeSeconds(true, 100);
    CApp::worldReference = 0;
    update(); // outside the world: the reference follows the clock
    EXPECT_EQ(CApp::keepAliveReference, 100u);
    plat::setFakeSeconds(true, 300);
    update(); // (no world step is due yet)
    // A world step needs more than 75 ms, so 76 is the smallest advance that brings one. Outside
    // the world that step moves the reference from 100 to 300 and sends nothing, although 200
    // seconds have passed.
    g_tick += 76;
    update();
    expectNothingBefore();

    AppState::inWorld = true;
    plat::setFakeSeconds(true, 360); // 60 seconds after the last renewal
    g_tick += 76;
    update();
    expectNothingBefore();
    plat::setFakeSeconds(true, 361);
    g_tick += 76;
    update();
    EXPECT_EQ(next(), (Bytes{0x73, 0x00}));
    // The keep-alive moved the reference to 361, so another world step within the same second has
    // nothing to send.
    g_tick += 76;
    update(); // the next one comes 61 seconds later
    expectNothingBefore();
}

TEST_F(CAppMessages, KeepAliveInTheGamePhaseBeforeTheWorld) {
    // Client and shard are put into the game phase together, so that both ends agree on it.
    sock->SetGamePhase(true);
    sock->SetLoginKeystreamSuppressed(true);
    shard.setGamePhase(true);
    g_tick = 1000;
    plat::setFakeSeconds(true, 100);
    CApp::keepAliveReference = 100;
    CApp::worldReference = 0;
    plat::setFakeSeconds(true, 161);
    // AppState::inWorld is still false, yet the reference ages as it does in the world: 161 - 100
    // = 61 seconds, more than 60.
    update();
    EXPECT_EQ(next(), (Bytes{0x73, 0x00}));
}

TEST(CAppMessagesOffline, NothingIsSentWithoutAConnection) {
    ASSERT_EQ(g_currentSocket, nullptr);
    CApp::SendTextCommand(0x24, "1 0");
    CApp::RequestWarMode(1);
    // The request is recorded even though there is no socket to send it through, so it is set back
    // to -1 for later tests.
    EXPECT_EQ(CApp::warModeRequest, 1);
    CApp::warModeRequest = -1;
}
