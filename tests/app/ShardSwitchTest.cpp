// What the character takes from one world into the next, played against the scripted shards
// through the client's own wiring: the bank box the player wears across the world's resets
// (kept for the same character's second login confirmation, let go where the next world is
// another's), the character's files across a switch of shards (the character left saved
// under its own shard and name, the next one read from its own), and "con" naming a shard
// that is already connected.
#include "app/CApp.h"
#include "app/LoginStages.h"
#include "app/ServerMessages.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "frontend/FrontEndCallbacks.h"
#include "frontend/LoginScreens.h"
#include "net/CClientSock.h"
#include "net/LoginState.h"
#include "net/ShardConnection.h"
#include "platform/Window.h"
#include "support/ShardClient.h"
#include "support/testshard/TestShard.h"
#include "support/datagen/DesktopFiles.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/WorldMessages.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/PlayerWindowData.h"
#include "support/ui/PlayerWorld.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/Desktop.h"
#include "ui/Macros.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;
namespace PW = kvtest::PW;

constexpr uint32_t PLAYER = 1, OTHER_CHARACTER = 2, BANK = 0x40000A00, GOLD = 0x40000A01;

class ShardSwitch : public ::testing::Test {
protected:
    kvtest::InputDriver input{800, 600};
    kvtest::ControlData data{kvtest::addPlayerWindowArts, kvtest::addPlayerWindowItems};
    kvtest::PlayerWorld world;
    kvtest::TestShard shard;
    kvtest::TestShard far;
    CClientSock* homeSock = nullptr;
    CClientSock* farSock = nullptr;
    CInputWindow line;
    const int32_t savedRadius = CircleTransRadius;

    void SetUp() override {
        inputWindow = &line;
        homeSock = kvtest::connectGameClient(shard);
        ASSERT_NE(homeSock, nullptr);
        ServerMessages::Install();
    }
    void TearDown() override {
        CApp::EndSession();
        CApp::ResetWorld();
        CApp::ReplaceMacros(nullptr);
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        FrontEnd::mainMenuGump = nullptr;
        inputWindow = nullptr;
        AppState::inWorld = false;
        g_reconnectWanted = false;
        LoginState::Reset();
        AcctID[0] = ServerName[0] = PlayerName[0] = '\0';
        DefaultChar = 0;
        CircleTransRadius = savedRadius;
        Desktop::Reset();
        far.setPump(nullptr);
        kvtest::disconnectClient(shard);
    }

    void send(kvtest::TestShard& from, const Bytes& m) {
        ASSERT_TRUE(from.sendMessage(m));
        from.quietFor(80);
    }
    void confirmLogin(kvtest::TestShard& from, uint32_t serial, uint16_t body = 0x190) {
        sm::Placement p;
        p.serial = serial;
        p.body = body;
        p.x = 100;
        p.y = 100;
        send(from, sm::loginConfirm(p));
        AppState::inWorld = true;
    }
    // A second shard connected beside the main one and logged in there, the main connection
    // still the current one; both shards are polled while either waits.
    ShardConnection* connectFarShard(uint32_t serial) {
        CClientSock* mainSock = g_currentSocket;
        farSock = kvtest::connectGameClient(far);
        if (!farSock) return nullptr;
        g_currentSocket = mainSock;
        ShardConnection* record = ShardConnections::FindBySocket(farSock);
        if (!record) return nullptr;
        farSock->SetLoggedIn(true);
        record->playerSerial = int32_t(serial);
        shard.setPump([] { ShardConnections::PollAll(); });
        far.setPump([] { ShardConnections::PollAll(); });
        return record;
    }

    // The bank box on the player (layer 29) with gold in it.
    void fillBank(kvtest::TestShard& from) {
        send(from, sm::equipItem(BANK, PW::CHEST, 0, 29, PLAYER, 0));
        sm::ContainerItem gold;
        gold.serial = GOLD;
        gold.container = BANK;
        send(from, sm::containerItem(gold));
    }
    // What an item of the world `from` sends with the box's serial holds: its contents'
    // serials.
    std::vector<uint32_t> contentsOfAnItemWithTheBoxsSerial(kvtest::TestShard& from) {
        sm::WorldItem item;
        item.serial = BANK;
        item.graphic = PW::CHEST;
        item.x = 101;
        item.y = 100;
        send(from, sm::worldItem(item));
        return contentsOfTheBox();
    }
    // The character's files, in the install folder.
    const std::string aldric = "Desktop/acct/Home/Aldric/", brenna = "Desktop/acct/Far/Brenna/";
    void write(const std::string& name, const std::string& bytes) {
        const std::string path = data.folder() + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string read(const std::string& name) const {
        std::string bytes;
        if (FILE* f = std::fopen((data.folder() + name).c_str(), "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
            std::fclose(f);
        }
        return bytes;
    }
    // Aldric's settings on Home and Brenna's on Far, each in its own folder, with the key
    // names the macros need.
    void writeCharacterFiles() {
        ASSERT_TRUE(kvtest::writeKeyNames(data.folder()));
        write(aldric + "kv.cfg", "CircleTransRadius=50\r\n");
        write(brenna + "kv.cfg", "CircleTransRadius=90\r\n");
    }
    // Aldric chosen on Home's list, confirmed and in the world there (its files read).
    void playAldricOnHome() {
        std::strcpy(AcctID, "acct");
        std::strcpy(ServerName, "Home");
        std::strcpy(PlayerName, "Aldric");
        DefaultChar = 0;
        if (ShardConnection* home = ShardConnections::FindBySocket(homeSock)) ShardConnections::SetName(home, "Home");
        std::strcpy(LoginState::characters[0].name, "Aldric");
        LoginState::currentCharacterIndex = 0;
        confirmLogin(shard, PLAYER);
        send(shard, sm::loginComplete());
    }
    // Brenna, of slot `slot` on Far's list, has entered the world there (Far's login complete
    // came), Aldric's connection still the current one.
    ShardConnection* brennaInTheWorldOnFar(int32_t slot) {
        ShardConnection* away = connectFarShard(OTHER_CHARACTER);
        if (!away) return nullptr;
        ShardConnections::SetName(away, "Far");
        std::strcpy(away->characterName, "Brenna");
        std::strcpy(away->characters[slot].name, "Brenna");
        away->characterIndex = slot;
        away->characterSlot = slot;
        away->loginComplete = true;
        return away;
    }
    // Nothing under the other shard's name, and nothing in the working folder's own files.
    void expectNothingUnderAWrongName() const {
        for (const char* wrong : {"Desktop/acct/Home/Brenna", "Desktop/acct/Far/Aldric", "macros.txt", "skillgrp.mul",
                                  "chardata.mul", "desktop.kv1"})
            EXPECT_FALSE(std::filesystem::exists(data.folder() + wrong)) << wrong;
    }

    static std::vector<uint32_t> contentsOfTheBox() {
        std::vector<uint32_t> serials;
        CObj* box = CObjectManager::FindObject(BANK);
        if (!box || !box->IsContainer()) return serials;
        for (CObj* o = static_cast<CContainerObj*>(box)->firstContent; o; o = o->worldNext)
            serials.push_back(static_cast<CDynamicObj*>(o)->serial);
        return serials;
    }
};

// The same character's second login confirmation on its connection is the same world: the
// box stays on the player with its gold. Every other next world is another's: the box and
// its gold go, and an item there with the box's serial holds nothing of the old world's.
TEST_F(ShardSwitch, TheBankBoxStaysForTheSameCharacterAndGoesWhereTheWorldIsAnothers) {
    const std::vector<uint32_t> gold = {GOLD};
    {
        SCOPED_TRACE("the same character confirmed again");
        confirmLogin(shard, PLAYER);
        fillBank(shard);
        ASSERT_EQ(contentsOfTheBox(), gold);
        confirmLogin(shard, PLAYER);
        EXPECT_EQ(world.player->layers[29], CObjectManager::FindObject(BANK));
        EXPECT_EQ(contentsOfTheBox(), gold);
    }
    {
        SCOPED_TRACE("another character on the same connection");
        confirmLogin(shard, OTHER_CHARACTER);
        EXPECT_EQ(world.player->layers[29], nullptr);
        EXPECT_EQ(CObjectManager::FindObject(GOLD), nullptr);
        EXPECT_TRUE(contentsOfAnItemWithTheBoxsSerial(shard).empty());
    }
    {
        SCOPED_TRACE("a switch to another shard");
        confirmLogin(shard, PLAYER);
        fillBank(shard);
        ASSERT_EQ(contentsOfTheBox(), gold);
        ASSERT_NE(connectFarShard(PLAYER), nullptr);
        CApp::SelectConnection(farSock->Handle());
        ASSERT_EQ(g_currentSocket, farSock);
        EXPECT_EQ(world.player->layers[29], nullptr);
        EXPECT_EQ(CObjectManager::FindObject(GOLD), nullptr);
        EXPECT_TRUE(contentsOfAnItemWithTheBoxsSerial(far).empty());
    }
    {
        SCOPED_TRACE("the return to the main menu");
        confirmLogin(far, PLAYER);
        fillBank(far);
        ASSERT_EQ(contentsOfTheBox(), gold);
        ReturnToMainMenu(nullptr);
        EXPECT_EQ(world.player->layers[29], nullptr);
        EXPECT_EQ(CObjectManager::FindObject(BANK), nullptr);
        EXPECT_EQ(CObjectManager::FindObject(GOLD), nullptr);
    }
}

// A staff character's "con" typed for a shard already connected switches to it; one still
// logging in is switched to at its login confirmation; the current one is only told about.
TEST_F(ShardSwitch, ConOfAConnectedShardSwitchesToItAtOnceOrOnceItsLoginIsConfirmed) {
    constexpr uint16_t STAFF_BODY = 987;
    confirmLogin(shard, PLAYER, STAFF_BODY);
    auto type = [&](const char* line) {
        input.text(line);
        input.key(plat::VK_RETURN);
    };
    ShardConnection* away = connectFarShard(PLAYER);
    ASSERT_NE(away, nullptr);
    ShardConnections::SetName(away, "Far");
    if (ShardConnection* home = ShardConnections::FindBySocket(homeSock)) ShardConnections::SetName(home, "Home");
    away->x = 30, away->y = 40, away->z = 5;
    auto speechTo = [](kvtest::TestShard& s) {
        Bytes m;
        while (s.receiveMessage(m, 150))
            if (m.size() > 8 && m[0] == 0x03) {
                const std::string text(m.begin() + 8, m.end());
                return text.substr(0, text.find('\0'));
            }
        return std::string();
    };

    type(".con far");
    ASSERT_EQ(g_currentSocket, farSock);
    EXPECT_EQ(speechTo(far), "=tp (30 40 5)");
    EXPECT_EQ(ShardConnections::Count(), 2); // no third connection

    // Back home, then "con Far" while Far's connection is logging in again: the game stays
    // until Far confirms the login, then goes there.
    type(".con Home");
    ASSERT_EQ(g_currentSocket, homeSock);
    farSock->SetLoggedIn(false);
    type(".con Far");
    EXPECT_EQ(g_currentSocket, homeSock);
    EXPECT_TRUE(away->markedForSelection);
    confirmLogin(far, PLAYER, STAFF_BODY);
    EXPECT_EQ(g_currentSocket, farSock);
    EXPECT_FALSE(away->markedForSelection);
    EXPECT_TRUE(farSock->IsLoggedIn());
    EXPECT_TRUE(AppState::inWorld);
    EXPECT_EQ(world.player->x, 100);

    // The current shard: nothing changes.
    type(".con Far");
    EXPECT_EQ(g_currentSocket, farSock);
    EXPECT_EQ(ShardConnections::Count(), 2);
}

// A switch of shards, there and back: the character left has its desktop, macros and
// settings written under its own shard and name before the switch; the next character's are
// read from its own; nothing goes under another's name or shard, nor into the shared files of
// the working folder.
TEST_F(ShardSwitch, TheCharacterLeftIsSavedAndTheNextReadUnderTheirOwnShardsAndNames) {
    writeCharacterFiles();
    write(aldric + "macros.txt", "F1 0 0 0\r\nSay aldric\r\n########\r\n");
    write(brenna + "macros.txt", "F2 0 0 0\r\nSay brenna\r\n########\r\n");
    write(brenna + "desktop.kvs", kvtest::DesktopBytes(OTHER_CHARACTER).helpPosition(33, 44).bytes());

    // Aldric plays on Home; Brenna has entered the world on Far.
    playAldricOnHome();
    ASSERT_EQ(CApp::MacroCount(), 1);
    EXPECT_EQ(CApp::macroList->actions[0].text, "aldric");
    ShardConnection* away = brennaInTheWorldOnFar(0);
    ASSERT_NE(away, nullptr);
    away->x = 102, away->y = 101;

    // Aldric changes a setting, a macro and the help popup's place.
    CircleTransRadius = 70;
    CApp::ReplaceMacros(CApp::ParseMacroText("F3 0 0 0\r\nSay aldric again\r\n########\r\n"));
    Desktop::state.helpX = 11, Desktop::state.helpY = 22;

    CApp::SelectConnection(farSock->Handle());
    ASSERT_EQ(g_currentSocket, farSock);
    EXPECT_STREQ(ServerName, "Far");
    EXPECT_STREQ(PlayerName, "Brenna");
    // Aldric's, under Home and Aldric.
    EXPECT_NE(read(aldric + "kv.cfg").find("CircleTransRadius=70"), std::string::npos);
    EXPECT_NE(read(aldric + "macros.txt").find("aldric again"), std::string::npos);
    DesktopFile saved;
    const std::string desktop = read(aldric + "desktop.kvs");
    ASSERT_TRUE(ReadDesktopFile(reinterpret_cast<const uint8_t*>(desktop.data()), desktop.size(), saved));
    EXPECT_EQ(saved.serial, PLAYER);
    // Brenna's, read from Far and Brenna.
    EXPECT_EQ(CircleTransRadius, 90);
    ASSERT_EQ(CApp::MacroCount(), 1);
    EXPECT_EQ(CApp::macroList->actions[0].text, "brenna");
    EXPECT_EQ(Desktop::state.helpX, 33);
    EXPECT_EQ(Desktop::state.helpY, 44);

    // Brenna stands where she was on Far; she changes the setting, and the switch back saves
    // hers and reads Aldric's again.
    ASSERT_TRUE(CObjectManager::PlayerInWorld());
    EXPECT_EQ(world.player->x, away->x);
    CircleTransRadius = 95;
    Desktop::state.helpX = 55;
    CApp::SelectConnection(homeSock->Handle());
    ASSERT_EQ(g_currentSocket, homeSock);
    EXPECT_STREQ(ServerName, "Home");
    EXPECT_STREQ(PlayerName, "Aldric");
    EXPECT_NE(read(brenna + "kv.cfg").find("CircleTransRadius=95"), std::string::npos);
    EXPECT_NE(read(brenna + "macros.txt").find("Say brenna"), std::string::npos);
    EXPECT_EQ(CircleTransRadius, 70);
    ASSERT_EQ(CApp::MacroCount(), 1);
    EXPECT_EQ(CApp::macroList->actions[0].text, "aldric again");
    EXPECT_EQ(Desktop::state.helpX, 11);

    expectNothingUnderAWrongName();
}

// The character switched to is the one its connection played, whatever another character's
// lines say: the global settings (last written at Aldric's pick on Home's list) and a copy
// started from them name Aldric and his slot. Read in the place of Brenna's own settings,
// they would move her files into a folder of Aldric's on Far.
TEST_F(ShardSwitch, TheNextCharacterKeepsItsNameAndSlotWhateverTheSettingsReadForItSay) {
    ASSERT_TRUE(kvtest::writeKeyNames(data.folder()));
    const std::string aldricsLines = "PlayerName=Aldric\r\nDefaultChar=0\r\n";
    write("kv.cfg", aldricsLines);
    write(aldric + "kv.cfg", aldricsLines);
    playAldricOnHome();
    ASSERT_NE(brennaInTheWorldOnFar(2), nullptr);

    for (const char* road : {"Brenna has no settings of her own: the global ones are read",
                             "Brenna's copy was started from the global settings"}) {
        SCOPED_TRACE(road);
        CApp::SelectConnection(farSock->Handle());
        ASSERT_EQ(g_currentSocket, farSock);
        EXPECT_STREQ(PlayerName, "Brenna");
        EXPECT_EQ(DefaultChar, 2);
        CApp::SelectConnection(homeSock->Handle());
        ASSERT_EQ(g_currentSocket, homeSock);
        EXPECT_STREQ(PlayerName, "Aldric");
        EXPECT_TRUE(std::filesystem::exists(data.folder() + brenna + "desktop.kvs"));
        expectNothingUnderAWrongName();
        write(brenna + "kv.cfg", aldricsLines);
    }
}

// The main connection is lost while an extra one is still logging in: the game goes there,
// Aldric's files are saved under Home first, and the character that the extra shard's list
// then plays is the one whose files its login complete reads, from Far.
TEST_F(ShardSwitch, ALostMainConnectionHandsOverToAShardStillLoggingInWhichPlaysItsOwnCharacter) {
    writeCharacterFiles();
    playAldricOnHome();
    ShardConnection* away = connectFarShard(OTHER_CHARACTER);
    ASSERT_NE(away, nullptr);
    ShardConnections::SetName(away, "Far");
    farSock->SetLoggedIn(false);
    farSock->SetSecondary(true);
    CircleTransRadius = 70;

    shard.reset();
    ASSERT_TRUE(kvtest::pollUntil([this] { return g_currentSocket == farSock; }, [] { ShardConnections::PollAll(); }));
    EXPECT_NE(read(aldric + "kv.cfg").find("CircleTransRadius=70"), std::string::npos);
    EXPECT_STREQ(ServerName, "Far");
    EXPECT_STREQ(PlayerName, ""); // not known before Far's list

    send(far, sm::characterList({{"Brenna", ""}}, {}));
    EXPECT_STREQ(PlayerName, "Brenna");
    confirmLogin(far, OTHER_CHARACTER);
    send(far, sm::loginComplete());
    EXPECT_EQ(CircleTransRadius, 90);
    expectNothingUnderAWrongName();
}

} // namespace
