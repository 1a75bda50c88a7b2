// The desktop of the player's windows in the real gump tree, with the test shard: the
// records a scene saves (walk order, chat and geometry, containers by depth, the help
// position last) and a load giving it back; what each record of a loaded file opens and
// asks the shard for; the ghost; other characters' files and the default desktop; the
// full pending table; and the paced container requests. Then the macros' actions: what
// each sends, Arm/Disarm and its wait.
#include "app/AppHooks.h"
#include "app/DesktopStore.h"
#include "app/MacroActions.h"
#include "ingame/CTargetGump.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "frontend/CYesNoGump.h"
#include "ingame/CPaperdollGump.h"
#include "ingame/CSkillGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/OpenGump.h"
#include "ingame/ServerWindows.h"
#include "messenger/ChatGump.h"
#include "messenger/GMChatGump.h"
#include "messenger/MessengerStores.h"
#include "net/CGMSSock.h"
#include "net/LoginState.h"
#include "net/ShardConnection.h"
#include "platform/Clock.h"
#include "render/BackBuffer.h"
#include "support/HookScope.h"
#include "support/InstallFolder.h"
#include "support/MessageDelivery.h"
#include "support/ReportLog.h"
#include "support/ShardClient.h"
#include "support/datagen/DesktopFiles.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldMessages.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/PlayerWindowData.h"
#include "support/ui/PlayerWorld.h"
#include "ui/CButtonGump.h"
#include "ingame/CBarkGump.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/Desktop.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/PlayerView.h"
#include "render/GraphicManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using kvtest::Bytes;

constexpr uint32_t PLAYER = 1, PACK = 0x40000010, BAG = 0x40000011;

uint32_t be32(const Bytes& m, size_t at) {
    return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
}

class DesktopStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        sock = kvtest::connectGameClient(shard);
        ASSERT_NE(sock, nullptr);
        DesktopStore::Install();
        Desktop::Reset();
        AppState::inWorld = true;
        plat::setFakeClock(true, 100000);
    }
    void TearDown() override {
        plat::setFakeClock(false);
        Desktop::Reset();
        AppState::inWorld = false;
        kvtest::disconnectClient(shard);
        AppHooks::install();
    }
    // The backpack on the player and a bag inside it.
    void carryBagInPack() {
        CDynamicObj* pack = CObjectManager::MakeObject(PACK, kvtest::PW::BAG, 0);
        ASSERT_TRUE(CMobile::Equip(pack, world.player, 21));
        CObjectManager::AddItemToContainer(BAG, kvtest::PW::BAG, 0, 1, 40, 40, PACK, 0);
    }
    static bool read(const std::string& bytes, DesktopFile& file) {
        return ReadDesktopFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), file);
    }
    CGump* openContainer(uint32_t serial) {
        return CGumpManager::OpenGump(CObjectManager::FindObject(serial), 60, nullptr, 1, 0);
    }
    // The messages the shard got until it is quiet, as "type detail" texts.
    std::vector<std::string> received() {
        std::vector<std::string> out;
        Bytes m;
        while (!shard.quietFor(100) || shard.hasInput()) {
            if (!shard.receiveMessage(m, 500)) break;
            char text[48];
            if (m[0] == 0x06) std::snprintf(text, sizeof text, "06 %08x", be32(m, 1));
            else if (m[0] == 0x09) std::snprintf(text, sizeof text, "09 %08x", be32(m, 1));
            else if (m[0] == 0x34) std::snprintf(text, sizeof text, "34 %u %08x", m[5], be32(m, 6));
            else std::snprintf(text, sizeof text, "%02x", m[0]);
            out.push_back(text);
        }
        return out;
    }

    kvtest::InputDriver input{800, 600};
    kvtest::ControlData data{kvtest::addPlayerWindowArts};
    kvtest::PlayerWorld world;
    kvtest::TestShard shard;
    CClientSock* sock = nullptr;
    kvtest::HookScope<DesktopHooks> desktopScope{desktopHooks};
};

TEST_F(DesktopStoreTest, AScenesRecordsComeInWalkOrderThenChatGeometryContainersByDepthAndHelpLast) {
    carryBagInPack();
    CGump* bag = openContainer(BAG); // the inner one opened first: depth still puts it second
    CGump* pack = openContainer(PACK);
    ASSERT_NE(bag, nullptr);
    ASSERT_NE(pack, nullptr);
    bag->x = 300, bag->y = 40;
    pack->x = -20, pack->y = 10;
    auto* status = new CStatusGump(world.player, true);
    status->x = 5, status->y = 6;
    CGump::Link(status, nullptr);
    CGump* journal = CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0);
    ASSERT_NE(journal, nullptr);
    journal->Resize(304, 200, 0);
    journal->x = 100, journal->y = 50;
    Desktop::state.helpX = 7, Desktop::state.helpY = 9;

    const DesktopFile file = DesktopStore::Collect();
    std::vector<int32_t> types;
    for (const DesktopRecord& d : file.records) types.push_back(d.type);
    EXPECT_EQ(types, (std::vector<int32_t>{DSK_TEXT, DSK_STATUS, DSK_CHAT, DSK_GEOMETRY, DSK_CONTAINER, DSK_CONTAINER,
                                           DSK_HELPPOSITION}));
    const DesktopRecord& geometry = file.records[3];
    kvtest::DesktopBytes golden(PLAYER);
    golden.sized(2, 100, 50, 0, uint16_t(journal->width), uint16_t(journal->height))
        .window(1, 5, 6, uint8_t(status->minimized))
        .chat(0, 0, 0, 0, 0, 0, 0, 0)
        .geometry(16, geometry.offsetX, geometry.offsetY, geometry.windowX, geometry.windowY, geometry.screenWidth,
                  geometry.screenHeight, 0)
        .container(-20, 10, PACK, 0)
        .container(300, 40, BAG, 0)
        .helpPosition(7, 9);
    EXPECT_EQ(WriteDesktopFile(file), golden.bytes());

    // A load gives the windows back: the journal at once, the containers queued in order.
    CGumpManager::CloseAllGumps();
    CGumpManager::FreeClosedGumps();
    EXPECT_EQ(received(), (std::vector<std::string>{"bf"})); // the closed status bar says so
    EXPECT_EQ(DesktopStore::Apply(file, false), 2);
    CGump* again = nullptr;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsTextGump()) again = g;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->x, 100);
    EXPECT_EQ(again->width, file.records[0].width);
    EXPECT_EQ(again->height, file.records[0].height);
    EXPECT_EQ(Desktop::state.queue, (std::vector<uint32_t>{PACK, BAG}));
    EXPECT_EQ(received(), (std::vector<std::string>{"34 4 00000001"})); // the status bar's query
}

// Records 10 and 12 give the chat and the game masters' chat their places: the chat window
// opens where it was with its panes as they were, and a save keeps the panes (the window's
// two words of record 10) of the open window.
TEST_F(DesktopStoreTest, TheChatRecordsPlaceTheChatsAndTheSaveKeepsThePanes) {
    const ChatPlacement savedChat = g_chatPlacement, savedGm = g_gmChatPlacement;
    kvtest::DesktopBytes b(PLAYER);
    b.chat(40, 30, 500, 400, 180, 140, 0, 0).savedWindow(12, 15, 25, 420, 330, 1, 1);
    DesktopFile file;
    ASSERT_TRUE(read(b.bytes(), file));
    DesktopStore::Apply(file, false);
    const ChatPlacement& c = g_chatPlacement;
    EXPECT_EQ(std::tuple(c.x, c.y, c.width, c.height, c.rightPaneWidth, c.bottomPaneHeight, c.minimized),
              std::tuple(40, 30, 500, 400, 180, 140, 0));
    const ChatPlacement& gm = g_gmChatPlacement;
    EXPECT_EQ(std::tuple(gm.x, gm.y, gm.width, gm.height, gm.minimized), std::tuple(15, 25, 420, 330, 1));

    ChatGump* chat = OpenChatGump(u"Aldric");
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->x, 40);
    EXPECT_EQ(chat->width, 500);
    EXPECT_EQ(chat->rightPaneWidth, 180);
    EXPECT_EQ(chat->bottomPaneHeight, 140);
    chat->x = 60;
    chat->rightPaneWidth = 170;
    const DesktopFile saved = DesktopStore::Collect();
    const DesktopRecord* record = nullptr;
    for (const DesktopRecord& d : saved.records)
        if (d.type == DSK_CHAT) record = &d;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->x, 60);
    EXPECT_EQ(record->words[0], 170);
    EXPECT_EQ(record->words[1], 140);
    EXPECT_EQ(record->open, 1);
    CGumpManager::CloseAllGumps();
    CGumpManager::FreeClosedGumps();

    // A record that never saw a chat window leaves the chat at its default place.
    g_chatPlacement = savedChat;
    const std::string empty = kvtest::DesktopBytes(PLAYER).chat(0, 0, 0, 0, 0, 0, 0, 0).bytes();
    ASSERT_TRUE(read(empty, file));
    DesktopStore::Apply(file, false);
    EXPECT_EQ(g_chatPlacement.x, -1);
    g_chatPlacement = savedChat;
    g_gmChatPlacement = savedGm;
}

TEST_F(DesktopStoreTest, EachRecordOpensItsWindowOrAsksTheShard) {
    carryBagInPack();
    kvtest::ReportLog log;
    kvtest::DesktopBytes b(PLAYER);
    b.window(0, 10, 20, 0)
        .window(1, 30, 40, 1)
        .sized(4, 50, 60, 0, 250, 300)
        .spellIcon(70, 80, 3)
        .spellIcon(1, 1, 0)
        .spellIcon(1, 1, 65)
        .container(90, 100, PACK, 1)
        .spellbook(-20, 5, 0, 3, BAG)
        .helpPosition(11, 12)
        .raw(std::string(1, char(200)))
        .geometry(16, 0, 0, 0, 0, 100, 100, 0); // a screen no window can have: ignored
    DesktopFile file;
    ASSERT_TRUE(read(b.bytes(), file));
    EXPECT_EQ(DesktopStore::Apply(file, false), 4); // paperdoll, skills, container, spellbook
    EXPECT_EQ(received(), (std::vector<std::string>{"06 80000001", "34 4 00000001", "34 5 00000001"}));
    int icons = 0;
    CGump* status = nullptr;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        icons += g->IsSpellIconGump();
        if (g->IsStatusGump()) status = g;
    }
    EXPECT_EQ(icons, 1); // spells 0 and 65 do not exist
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(Desktop::state.restoredStatus.get(), status);
    EXPECT_EQ(status->x, 30);
    EXPECT_EQ(Desktop::state.helpX, 11);
    EXPECT_EQ(Desktop::state.queue, (std::vector<uint32_t>{PACK, BAG}));
    const Desktop::PendingPlacement* book = Desktop::FindPending(DSK_SPELLBOOK, BAG);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->x, -20);
    EXPECT_EQ(book->page, 3);
    EXPECT_TRUE(log.sawPart("outside what the client can show"));
}

TEST_F(DesktopStoreTest, AGhostAsksForNoPaperdollAndNoContainers) {
    carryBagInPack();
    world.player->graphic = 402;
    DesktopFile file;
    const std::string bytes = kvtest::DesktopBytes(PLAYER).window(0, 1, 2, 0).container(1, 2, PACK, 0).bytes();
    ASSERT_TRUE(read(bytes, file));
    DesktopStore::Apply(file, false);
    EXPECT_TRUE(Desktop::state.queue.empty());
    EXPECT_TRUE(received().empty());
}

TEST_F(DesktopStoreTest, AnotherCharactersFileIsIgnoredButTheDefaultDesktopOpensTheBackpack) {
    carryBagInPack();
    DesktopFile file;
    const std::string bytes = kvtest::DesktopBytes(0x999).container(200, 30, 0x40000077, 0).bytes();
    ASSERT_TRUE(read(bytes, file));
    EXPECT_EQ(DesktopStore::Apply(file, false), 0);
    EXPECT_TRUE(Desktop::state.queue.empty());
    EXPECT_EQ(DesktopStore::Apply(file, true), 1);
    EXPECT_EQ(Desktop::state.queue, (std::vector<uint32_t>{PACK}));
}

TEST_F(DesktopStoreTest, ThePendingTableHoldsFiftyPlacements) {
    kvtest::ReportLog log;
    kvtest::DesktopBytes b(PLAYER);
    for (int i = 0; i < 51; ++i) b.container(i, i, 0x40001000u + uint32_t(i), 0);
    DesktopFile file;
    ASSERT_TRUE(read(b.bytes(), file));
    EXPECT_EQ(DesktopStore::Apply(file, false), Desktop::MAX_PENDING);
    EXPECT_TRUE(log.sawPart("more than 50 windows"));
}

TEST_F(DesktopStoreTest, QueuedContainersAreAskedForThreeSecondsApartAndPlacedOnArrival) {
    carryBagInPack();
    Desktop::state.lastRequestTick = plat::getTickCount();
    Desktop::AddPending({DSK_CONTAINER, PACK, 0, 0, 0, 0, -20, 15});
    Desktop::AddPending({DSK_CONTAINER, BAG, 0, 0, 0, 0, 200, 30});
    Desktop::Enqueue(0x40000555); // not carried: dropped without a request
    Desktop::Enqueue(PACK);
    Desktop::Enqueue(BAG);
    SendNextGumpRequest();
    EXPECT_TRUE(received().empty()); // under 3 s since the load
    plat::advanceFakeClock(3000);
    SendNextGumpRequest(); // the unknown serial goes
    SendNextGumpRequest();
    EXPECT_EQ(received(), (std::vector<std::string>{"06 40000010"}));
    plat::advanceFakeClock(2999);
    SendNextGumpRequest();
    EXPECT_TRUE(received().empty());
    plat::advanceFakeClock(1);
    SendNextGumpRequest(); // still queued: asked again
    EXPECT_EQ(received(), (std::vector<std::string>{"06 40000010"}));
    // The server opens the backpack: it leaves the queue and takes its place.
    CGump* pack = openContainer(PACK);
    ApplySavedGumpPlacement(PACK, pack, nullptr);
    EXPECT_EQ(pack->x, -20);
    EXPECT_EQ(pack->y, 15);
    EXPECT_TRUE(Desktop::state.backpackOpened);
    plat::advanceFakeClock(3000);
    SendNextGumpRequest();
    EXPECT_EQ(received(), (std::vector<std::string>{"06 40000011"}));
    // KillGumpOpen empties the queue; leaving the world does too.
    ClearGumpRequestQueue();
    EXPECT_TRUE(Desktop::state.queueEmpty);
    plat::advanceFakeClock(3000);
    SendNextGumpRequest();
    EXPECT_TRUE(received().empty());
    Desktop::Enqueue(BAG);
    AppState::inWorld = false;
    plat::advanceFakeClock(3000);
    SendNextGumpRequest();
    EXPECT_TRUE(Desktop::state.queueEmpty);
    EXPECT_TRUE(received().empty());
}

// A container and a spellbook saved minimised come back minimised where they were saved
// when the server opens them (0x24), not in the minimise grid; restored, each opens where
// the server put it. The next save writes both again.
TEST_F(DesktopStoreTest, AMinimisedContainerOrSpellbookComesBackAtItsSavedPlace) {
    constexpr uint32_t BOOK = 0x40000012;
    carryBagInPack();
    CObjectManager::AddItemToContainer(BOOK, kvtest::PW::BAG, 0, 1, 60, 40, PACK, 0);
    const uint8_t arranged = AutoArrangeMinimized;
    AutoArrangeMinimized = 1;
    Desktop::AddPending({DSK_CONTAINER, PACK, 1, 0, 0, 0, 500, 40});
    Desktop::AddPending({DSK_SPELLBOOK, BOOK, 1, 0, 0, 0, 600, 300});
    Desktop::Enqueue(PACK);
    Desktop::Enqueue(BOOK);
    const struct {
        uint32_t serial;
        uint16_t gump;
        int32_t x, y;
    } cases[] = {{PACK, 60, 500, 40}, {BOOK, 0xFFFF, 600, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        kvtest::deliverToHandler(kvtest::shardmsg::openContainer(c.serial, c.gump));
        CGump* g = CGumpManager::topGump;
        while (g && !(c.gump == 0xFFFF ? g->IsSpellbookGump() : g->IsContainerGump())) g = g->nextSibling;
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->minimized, 1);
        EXPECT_EQ(std::pair(g->x, g->y), std::pair(c.x, c.y));
        CGump::Restore(g);
        EXPECT_EQ(g->minimized, 0);
        EXPECT_NE(std::pair(g->x, g->y), std::pair(c.x, c.y));
    }
    EXPECT_TRUE(Desktop::state.queue.empty());
    // Both are written again at the next save, the spellbook by its book's serial.
    std::vector<std::pair<int32_t, uint32_t>> carried;
    for (const DesktopRecord& r : DesktopStore::Collect().records)
        if (r.type == DSK_CONTAINER || r.type == DSK_SPELLBOOK) carried.push_back({r.type, r.serial});
    EXPECT_EQ(carried, (std::vector<std::pair<int32_t, uint32_t>>{{DSK_CONTAINER, PACK}, {DSK_SPELLBOOK, BOOK}}));
    AutoArrangeMinimized = arranged;
}

// The demo install's default desktop at a first login: the paperdoll and the status bar are
// asked for, the container record opens the player's backpack, and the radar and status
// bar it made are the ones the login puts beside the game view.
TEST_F(DesktopStoreTest, TheDemoDefaultDesktopAsksForThePaperdollStatusAndBackpack) {
    carryBagInPack();
    const std::string bytes = kvtest::demoDefaultDesktop();
    DesktopFile file;
    ASSERT_TRUE(read(bytes, file));
    EXPECT_NE(file.serial, PLAYER); // taken as the player's all the same
    EXPECT_EQ(DesktopStore::Apply(file, true), 2);
    EXPECT_EQ(received(), (std::vector<std::string>{"06 80000001", "34 4 00000001"}));
    EXPECT_EQ(Desktop::state.queue, (std::vector<uint32_t>{PACK}));
    ASSERT_NE(Desktop::state.restoredStatus.get(), nullptr);
    EXPECT_EQ(Desktop::state.restoredStatus.get()->owner, world.player);
}

// The server's paperdoll (0x88) and the skills window take the first saved placement of
// their kind, once; after a default desktop the player's first paperdoll goes beside the
// game view.
TEST_F(DesktopStoreTest, ThePaperdollAndSkillsWindowsTakeTheirSavedPlacesOnce) {
    kvtest::DesktopBytes b(PLAYER);
    b.window(0, 33, 44, 0).sized(4, 50, 60, 0, 256, 300);
    DesktopFile file;
    ASSERT_TRUE(read(b.bytes(), file));
    ASSERT_EQ(DesktopStore::Apply(file, false), 2);
    EXPECT_EQ(received(), (std::vector<std::string>{"06 80000001", "34 5 00000001"}));
    auto paperdoll = [] {
        return CGumpManager::FindGumpForObject(CObjectManager::GetPlayer(), 1, 0, CGumpManager::topGump, 0);
    };
    ASSERT_TRUE(shard.sendMessage(kvtest::shardmsg::paperdoll(PLAYER, "Aldric")));
    ASSERT_TRUE(kvtest::pollUntil([&] { return paperdoll() != nullptr; }, [] { ShardConnections::PollAll(); }));
    EXPECT_EQ(paperdoll()->x, 33);
    EXPECT_EQ(paperdoll()->y, 44);
    EXPECT_EQ(Desktop::FindPending(DSK_PAPERDOLL), nullptr);
    EXPECT_TRUE(Desktop::state.restoreInProgress); // the skills placement still waits

    serverWindows.showSkillGump();
    CSkillGump* skills = RegisteredSkillGump();
    ASSERT_NE(skills, nullptr);
    EXPECT_EQ(skills->x, 50);
    EXPECT_EQ(skills->y, 60);
    EXPECT_EQ(skills->width, 256);
    EXPECT_EQ(skills->height, 300);
    EXPECT_TRUE(Desktop::state.pending.empty());
    EXPECT_FALSE(Desktop::state.restoreInProgress);

    // Closed and opened again: the places are used up, the windows open where they would.
    paperdoll()->Destroy(1);
    skills->Destroy(1);
    CGumpManager::FreeClosedGumps();
    CGump* again = ShowPaperdoll(world.player, "Aldric", 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->y, 0);
    const int32_t usualX = again->x;
    again->Destroy(1);
    CGumpManager::FreeClosedGumps();

    // The default desktop on a screen with no room beside the game view: the next
    // paperdoll is kept wholly on the screen.
    Desktop::state.paperdollBesideView = true;
    CGump* kept = ShowPaperdoll(world.player, "Aldric", 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(Desktop::state.paperdollBesideView);
    EXPECT_GE(kept->x, 0);
    EXPECT_LE(kept->x + kept->width, BackBuffer.width);
    EXPECT_LE(kept->y + kept->height, BackBuffer.height);
    kept->Destroy(1);
    CGumpManager::FreeClosedGumps();

    // The default desktop: the next paperdoll of the player goes beside the game view
    // (640 x 480) on a larger screen (only the screen's size is read: nothing is drawn
    // before it is put back), right of the view and wholly on the screen.
    const int32_t screenW = BackBuffer.width, screenH = BackBuffer.height;
    BackBuffer.width = 1024;
    BackBuffer.height = 768;
    Desktop::state.paperdollBesideView = true;
    CGump* beside = ShowPaperdoll(world.player, "Aldric", 0);
    CGump* plain = ShowPaperdoll(world.player, "Aldric", 0); // raised, not placed again
    BackBuffer.width = screenW;
    BackBuffer.height = screenH;
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(plain, beside);
    EXPECT_FALSE(Desktop::state.paperdollBesideView);
    EXPECT_TRUE(beside->x != usualX || beside->y != 0);
    EXPECT_EQ(beside->x, 640 + 5);
    EXPECT_EQ(beside->y, 0);
    EXPECT_LE(beside->x + beside->width, 1024);
}

// --- the macros' actions ------------------------------------------------------------------

// The own paperdoll's help button sends the help request; its log-out button saves the
// desktop and then asks the quit question.
TEST_F(DesktopStoreTest, ThePaperdollsHelpAsksForHelpAndLogOutSavesThenAsks) {
    static int saves;
    saves = 0;
    desktopHooks.saveDesktop = [] { return ++saves > 0; };
    auto* doll = new CPaperdollGump(0, 0, nullptr, world.player, "", 0);
    CGump::Link(doll, nullptr);
    auto button = [&](int32_t art) -> CButtonGump* {
        for (CGump* c = doll->firstChild; c; c = c->nextSibling)
            if (c->IsButton() && c->gumpArt == art) return static_cast<CButtonGump*>(c);
        return nullptr;
    };
    CButtonGump* help = button(2031);
    ASSERT_NE(help, nullptr);
    help->callback(doll);
    bool asked = false;
    Bytes m;
    while (!asked && shard.receiveMessage(m, 500)) asked = m[0] == 0x9B;
    EXPECT_TRUE(asked);
    EXPECT_EQ(CGumpManager::modalGump, nullptr);

    CButtonGump* logOut = button(2009);
    ASSERT_NE(logOut, nullptr);
    logOut->callback(doll);
    EXPECT_EQ(saves, 1);
    EXPECT_NE(dynamic_cast<CYesNoGump*>(CGumpManager::modalGump), nullptr);
    CGumpManager::CloseAllGumps();
    CGumpManager::FreeClosedGumps();
}

TEST_F(DesktopStoreTest, OnlyTheSaveThatEndsTheSessionEmptiesTheMailTables) {
    static int saves;
    saves = 0;
    desktopHooks.saveDesktop = [] { return ++saves > 0; };
    ParseMessageList(u"5\nTo: <a@b> \"Ann\"\nREAD: 0\n");
    ParseAddressBook(u"<a@b> \"Ann\" ()\n");
    ASSERT_EQ(MessageCount(), 1);
    ASSERT_EQ(AddressBookCount(), 1);
    CGumpManager::SaveDesktop(); // Apply, the macro, the quit question
    EXPECT_EQ(MessageCount(), 1);
    EXPECT_EQ(AddressBookCount(), 1);
    AppState::inWorld = false; // not placed: nothing is saved or emptied
    DesktopStore::SaveAtExit();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(MessageCount(), 1);
    AppState::inWorld = true;
    DesktopStore::SaveAtExit();
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(MessageCount(), 0);
    EXPECT_EQ(AddressBookCount(), 0);
    EXPECT_EQ(MessengerState, MESSENGER_PROCESSING);
    MessengerState = MESSENGER_NOT_AVAILABLE;
}

class MacroActionTest : public DesktopStoreTest {
protected:
    int32_t run(int32_t code, int32_t argument = 0, const char* text = "") {
        CApp::Macro m;
        m.actionCount = 1;
        m.actions[0].code = code;
        m.actions[0].argument = argument;
        m.actions[0].text = text;
        return CApp::ExecuteMacroAction(&m, 0);
    }
};

TEST_F(MacroActionTest, EachActionSendsItsMessage) {
    MacroActions::Install();
    carryBagInPack();
    LastTarget::set = true;
    LastTarget::serial = 0x77;
    const struct {
        int32_t code, argument;
        const char* text;
        std::vector<std::string> sent;
    } cases[] = {
        {CApp::MACRO_OPENDOOR, 0, "", {"12"}},
        {CApp::MACRO_USESKILL, 1, "", {"12"}},
        {CApp::MACRO_CASTSPELL, 0, "", {"12"}},
        {CApp::MACRO_BOW, 0, "", {"12"}},
        {CApp::MACRO_OPEN, CApp::MACRO_WIN_PAPERDOLL, "", {"06 80000001"}},
        {CApp::MACRO_OPEN, CApp::MACRO_WIN_BACKPACK, "", {"06 40000010"}},
        {CApp::MACRO_OPEN, CApp::MACRO_WIN_SKILLS, "", {"34 5 00000001"}},
        {CApp::MACRO_ATTACKLAST, 0, "", {"05"}},
        {CApp::MACRO_WRESSTUN, 0, "", {"bf"}},
        {CApp::MACRO_NULL, 0, "", {}},
        {CApp::MACRO_COMMAND, 0, "x", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.code, c.argument, c.text), 1) << c.code;
        EXPECT_EQ(received(), c.sent) << c.code;
    }
    LastTarget::set = false;
}

// The SaveDesktop action says the desktop is saved only when its file was written: a file
// that cannot be replaced (here a folder stands in its place) is told as not saved.
TEST_F(MacroActionTest, SaveDesktopSaysDoneOnlyWhenTheFileWasWritten) {
    MacroActions::Install();
    auto bark = [] {
        std::string text;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (g->IsAlive() && g->IsBark()) text = static_cast<CBarkGump*>(g)->text();
        return text;
    };
    const std::string slotFile = data.folder() + "desktop.kv1";
    ASSERT_TRUE(CObjectManager::PlayerInWorld());
    EXPECT_EQ(run(CApp::MACRO_SAVEDESKTOP), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(slotFile));
    EXPECT_EQ(bark(), "Done saving desktop.");
    CGumpManager::CloseAllGumps();
    CGumpManager::FreeClosedGumps();

    std::filesystem::remove(slotFile);
    std::filesystem::create_directory(slotFile);
    EXPECT_EQ(run(CApp::MACRO_SAVEDESKTOP), 1);
    EXPECT_EQ(bark(), "The desktop could not be saved.");
    CGumpManager::CloseAllGumps();
    CGumpManager::FreeClosedGumps();
    std::filesystem::remove(slotFile);
}

// AllNames asks for the names of the mobiles and corpses drawn on the game view, not of every
// one the client knows: the server tells of them farther out than the view reaches.
TEST_F(MacroActionTest, AllNamesClicksWhatIsOnTheGameViewOnly) {
    MacroActions::Install();
    ViewOffset = PlayerViewOffset(100, 100, 0);
    namespace sm = kvtest::shardmsg;
    const struct {
        uint32_t serial;
        uint16_t x, y;
        bool corpse, named;
    } objects[] = {
        {0x21, 101, 101, false, true},          // beside the player
        {0x22, 114, 114, false, false},         // known, below the view
        {0x23, 100, 86, false, false},          // known, right of it
        {0x40000031, 99, 101, true, true},      // a corpse beside the player
        {0x40000032, 86, 86, true, false},      // a corpse above the view
    };
    for (const auto& o : objects) {
        if (o.corpse) {
            sm::WorldItem item;
            item.serial = o.serial;
            item.graphic = 8198;
            item.x = o.x;
            item.y = o.y;
            kvtest::deliverToHandler(sm::worldItem(item));
        } else {
            sm::Mobile m;
            m.serial = o.serial;
            m.x = o.x;
            m.y = o.y;
            kvtest::deliverToHandler(sm::incomingMobile(m, {}));
        }
        ASSERT_NE(CObjectManager::FindObject(o.serial), nullptr) << o.serial;
    }
    received(); // what the client asks of its own on meeting them
    EXPECT_EQ(run(CApp::MACRO_ALLNAMES), 1);
    std::vector<std::string> expected;
    for (const auto& o : objects) {
        char text[16];
        std::snprintf(text, sizeof text, "09 %08x", o.serial);
        if (o.named) expected.push_back(text);
    }
    EXPECT_EQ(received(), expected);
    ViewOffset = {};
}

// In a window larger than the game view (the back buffer reaches past the view's right and
// bottom edges) AllNames still asks only for what the game view shows.
TEST_F(MacroActionTest, AllNamesMeasuresAgainstTheGameViewNotTheWholeWindow) {
    MacroActions::Install();
    const int32_t viewW = GraphicManager::getGameplayWindowPixelWidth();
    const int32_t viewH = GraphicManager::getGameplayWindowPixelHeight();
    const int32_t screenW = BackBuffer.width, screenH = BackBuffer.height;
    // A 640 x 480 view in an 800 x 600 window (nothing is drawn here).
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    BackBuffer.width = 800;
    BackBuffer.height = 600;
    ViewOffset = PlayerViewOffset(100, 100, 0);
    namespace sm = kvtest::shardmsg;
    const struct {
        uint32_t serial;
        uint16_t x, y;
        bool named;
    } mobiles[] = {
        {0x21, 101, 101, true},  // beside the player
        {0x22, 109, 91, false},  // right of the view, inside the window
        {0x23, 108, 108, false}, // below the view, inside the window
    };
    for (const auto& o : mobiles) {
        sm::Mobile m;
        m.serial = o.serial;
        m.x = o.x;
        m.y = o.y;
        kvtest::deliverToHandler(sm::incomingMobile(m, {}));
        ASSERT_NE(CObjectManager::FindObject(o.serial), nullptr) << o.serial;
    }
    received();
    EXPECT_EQ(run(CApp::MACRO_ALLNAMES), 1);
    EXPECT_EQ(received(), (std::vector<std::string>{"09 00000021"}));
    for (const auto& o : mobiles) {
        // Each stands inside the window: only the view's edge leaves it out.
        const ScreenRect& r = CObjectManager::FindObject(o.serial)->screenRect;
        EXPECT_LT(r.left - ViewOffset.x, 800) << o.serial;
        EXPECT_LT(r.top - ViewOffset.y, 600) << o.serial;
    }
    BackBuffer.width = screenW;
    BackBuffer.height = screenH;
    GraphicManager::setGameplayWindowPixelWidthAndHeight(viewW, viewH);
    ViewOffset = {};
}

// Minimize and Maximize act only on a window in the other form: a Maximize on the open
// journal leaves it where the player put it, and a second Minimize keeps the place it opens
// at again.
TEST_F(MacroActionTest, MinimizeAndMaximizeLeaveAWindowAlreadyInThatForm) {
    MacroActions::Install();
    ASSERT_EQ(run(CApp::MACRO_OPEN, CApp::MACRO_WIN_JOURNAL), 1);
    CGump* journal = CGumpManager::topGump;
    while (journal && !journal->IsTextGump()) journal = journal->nextSibling;
    ASSERT_NE(journal, nullptr);
    CGump::MoveBy(journal, 40, 30, 0);
    const std::pair<int32_t, int32_t> open(journal->x, journal->y);
    EXPECT_EQ(run(CApp::MACRO_MAXIMIZE, CApp::MACRO_WIN_JOURNAL), 1);
    EXPECT_EQ(journal->minimized, 0);
    EXPECT_EQ(std::pair(journal->x, journal->y), open) << "a Maximize moved the open journal";
    run(CApp::MACRO_MINIMIZE, CApp::MACRO_WIN_JOURNAL);
    ASSERT_EQ(journal->minimized, 1);
    const std::pair<int32_t, int32_t> small(journal->x, journal->y);
    run(CApp::MACRO_MINIMIZE, CApp::MACRO_WIN_JOURNAL);
    EXPECT_EQ(std::pair(journal->x, journal->y), small);
    run(CApp::MACRO_MAXIMIZE, CApp::MACRO_WIN_JOURNAL);
    EXPECT_EQ(journal->minimized, 0);
    EXPECT_EQ(std::pair(journal->x, journal->y), open) << "two Minimizes lost the journal's place";
}

TEST_F(MacroActionTest, ArmDisarmPutsTheWeaponAwayTakesItBackAndWaits22Ticks) {
    MacroActions::Install();
    MacroActions::ForgetArmedWeapons();
    carryBagInPack();
    CDynamicObj* sword = CObjectManager::MakeObject(0x40000020, kvtest::PW::BAG, 0);
    ASSERT_TRUE(CMobile::Equip(sword, world.player, 1));
    CApp::macroRun.armWait = 0;
    run(CApp::MACRO_ARMDISARM, 2); // the right hand holds the sword: into the backpack
    EXPECT_EQ(received(), (std::vector<std::string>{"07", "08"}));
    // The server moves it into the backpack (0x25), out of the hand.
    CObjectManager::AddItemToContainer(0x40000020, kvtest::PW::BAG, 0, 1, 10, 10, PACK, 0);
    ASSERT_EQ(world.player->layers[1], nullptr);
    run(CApp::MACRO_ARMDISARM, 2); // too soon: nothing, and the wait starts again
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(CApp::macroRun.armWait, CApp::MACRO_ARM_WAIT_TICKS);
    for (int i = 0; i < CApp::MACRO_ARM_WAIT_TICKS; ++i) CApp::UpdateMacros();
    run(CApp::MACRO_ARMDISARM, 2); // back into the hand
    EXPECT_EQ(received(), (std::vector<std::string>{"07", "13"}));
    for (int i = 0; i < CApp::MACRO_ARM_WAIT_TICKS; ++i) CApp::UpdateMacros();
    run(CApp::MACRO_ARMDISARM, 1); // the left hand never put anything away
    EXPECT_TRUE(received().empty());
    CApp::macroRun = CApp::MacroRunState{};
}

// The account login chose not to keep the password: loading the desktop takes the
// password lines out of the character's own settings as well.
TEST(DesktopLoad, ForgetsTheSavedPasswordInTheCharactersSettingsWhenTheLoginAsks) {
    kvtest::InstallFolder install;
    std::strcpy(AcctID, "acct");
    std::strcpy(ServerName, "Shard");
    std::strcpy(PlayerName, "Bob");
    install.write("kv.cfg", "ShowTips=yes\r\n");
    install.write("Desktop/acct/Shard/Bob/kv.cfg", "ShowTips=no\r\nAcctPassword=stale\r\nRememberAcctPW=yes\r\n");
    for (bool forget : {false, true}) {
        LoginState::forgetSavedPassword = forget;
        EXPECT_EQ(DesktopStore::Load(), 0); // no desktop file: nothing restored
        const std::string copy = install.read("Desktop/acct/Shard/Bob/kv.cfg");
        EXPECT_EQ(copy.find("AcctPassword=stale") == std::string::npos, forget) << copy;
        EXPECT_EQ(copy.find("RememberAcctPW") == std::string::npos, forget) << copy;
        EXPECT_NE(copy.find("ShowTips=no"), std::string::npos);
    }
    LoginState::forgetSavedPassword = false;
    Desktop::Reset();
    AcctID[0] = ServerName[0] = PlayerName[0] = '\0';
}

} // namespace
