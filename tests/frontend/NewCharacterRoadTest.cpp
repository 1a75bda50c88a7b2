// The real client makes a new character against the scripted shard: from the character
// list's "New character" through the profession tree, the appearance and name, and the
// start-city map to the creation message 0x00, which the shard answers by letting the
// character into the world. The frames of each screen are kept as BMP files.
#include "support/ClientRun.h"
#include "support/TempDir.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;

// Nine start cities, numbered from 20 so that a position and its number differ.
std::vector<msg::City> nineCities() {
    std::vector<msg::City> out;
    for (uint8_t i = 0; i < 9; ++i) out.push_back({uint8_t(20 + i), "Town " + std::to_string(i), "Inn"});
    return out;
}

uint16_t field16(const Bytes& m, size_t at) { return uint16_t(m[at] << 8 | m[at + 1]); }

// The files of a folder (names and contents); empty when there is no folder.
std::map<std::string, std::string> filesIn(const std::string& folder) {
    std::map<std::string, std::string> out;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(folder, error))
        if (e.is_regular_file()) out[e.path().filename().string()] = kvtest::readFile(e.path().string());
    return out;
}

class NewCharacterRoad : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override { prepare(); }
    void TearDown() override { finish(); }

    // Logged in on the default shard, the character list shown.
    void toCharacterList(const std::vector<msg::Character>& characters) {
        ClientRun::toCharacterList(characters, nineCities(), {"KV_RANDOM_SEED=77"});
    }
    // The answer to 0x00 lets the character in.
    void enter() {
        msg::Placement place;
        place.serial = 0x4321;
        place.x = 64;
        place.y = 64;
        ASSERT_TRUE(game->sendMessages(
            {msg::loginConfirm(place), msg::globalLight(0), msg::timeOfDay(12, 0, 0), msg::loginComplete()}));
    }
    // The constant part of 0x00: its header, name, password, and the client's address.
    static void checkFrame(const Bytes& m, const std::string& name) {
        ASSERT_EQ(m.size(), 104u);
        EXPECT_EQ(m[0], 0x00);
        EXPECT_EQ(kvtest::field32(m, 1), 0xEDEDEDEDu);
        EXPECT_EQ(kvtest::field32(m, 5), 0xFFFFFFFFu);
        EXPECT_EQ(kvtest::fieldText(m, 10, 30), name);
        EXPECT_EQ(Bytes(m.begin() + 40, m.begin() + 70), Bytes(30, 0));
        EXPECT_EQ(kvtest::field32(m, 96), 0x7F000001u);
    }
    // A press held for a few frames: the skill list picks the row the button is held on.
    void hold(int x, int y) {
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        ASSERT_TRUE(control.command("press " + at));
        ASSERT_TRUE(control.frames(8));
        ASSERT_TRUE(control.command("release " + at));
        ASSERT_TRUE(control.frames(3));
    }
    // From the character list: "New character", the warrior, and `name` typed into the
    // appearance screen's name field.
    void nameAWarrior(const std::string& name) {
        tap(NEW_X, NEW_Y);
        tap(560, 140); // warrior
        tap(ARROW_X, ARROW_Y);
        tap(300, 78);
        ASSERT_TRUE(control.text(name));
    }
    // From the appearance screen: its forward arrow, Dunreath on the map and the map's
    // forward arrow, which sends the creation.
    void createInDunreath() {
        tap(ARROW_X, ARROW_Y);
        tap(340, 158);
        tap(ARROW_X, ARROW_Y);
    }
    static constexpr int NEW_X = 180 + 60, NEW_Y = 362;
};

TEST_F(NewCharacterRoad, AProfessionAWomanAndACity) {
    toCharacterList({{"Aldric", ""}});
    if (HasFatalFailure()) return;
    tap(NEW_X, NEW_Y);
    shot("31-professions.bmp");
    EXPECT_TRUE(showsArt(503, 103, 1417)); // the first top-level button
    tap(560, 140);                         // warrior
    shot("32-warrior.bmp");
    tap(ARROW_X, ARROW_Y);
    shot("33-creation.bmp");
    EXPECT_TRUE(showsArt(325, 420, 1808)); // the male button
    tap(325, 420);                         // female
    // The hair style list; Buns is its eleventh row.
    tap(150, 166);
    tap(150, 154 + 10 * 14 + 7);
    // The skirt's grid, its first cell.
    tap(550, 250);
    tap(494, 155);
    tap(300, 78);
    ASSERT_TRUE(control.text("Ann"));
    shot("34-appearance.bmp");
    tap(ARROW_X, ARROW_Y);
    shot("35-city.bmp");
    // Dunreath, the fourth city.
    tap(340, 158);
    tap(ARROW_X, ARROW_Y);
    Bytes m = next(*game);
    checkFrame(m, "Ann");
    if (HasFatalFailure()) return;
    EXPECT_EQ(m[70], 1);                                  // female
    EXPECT_EQ(Bytes(m.begin() + 71, m.begin() + 74), (Bytes{35, 20, 10}));
    EXPECT_EQ(Bytes(m.begin() + 74, m.begin() + 80), (Bytes{40, 50, 27, 30, 17, 20}));
    EXPECT_EQ(field16(m, 80), 1002);                       // the first skin colour + 1
    EXPECT_EQ(field16(m, 82), 0x2046);                     // Buns
    EXPECT_EQ(field16(m, 84), 1102);
    EXPECT_EQ(field16(m, 86), 0);                          // a woman has no beard
    EXPECT_EQ(m[91], 23);                                  // the fourth city's number
    EXPECT_EQ(kvtest::field32(m, 92), 1u);                 // the first free index
    EXPECT_GE(field16(m, 100), 2);                         // the seeded shirt colour + 1
    EXPECT_LE(field16(m, 100), 1002);
    EXPECT_EQ(field16(m, 102), 202);                       // the skirt's first cell + 1
    shot("36-creating.bmp");
    enter();
    shot("37-world.bmp");
    EXPECT_FALSE(showsMainMenu());
    EXPECT_GT(litPixels(), 640 * 480 * 3 / 4);
    EXPECT_NE(settings().find("DefaultChar=1"), std::string::npos);
    EXPECT_NE(settings().find("PlayerName=Ann"), std::string::npos);
}

// Under the delete question and the profession screen the character list is hidden and
// takes no keys: Enter there plays nobody (no 0x5D), and Escape does not log out (no 0x01):
// the next messages are the delete request and the new character's.
TEST_F(NewCharacterRoad, EnterAndEscapeOverTheHiddenListReachNothing) {
    toCharacterList({{"Aldric", ""}, {"Brenna", ""}});
    if (HasFatalFailure()) return;
    tap(SLOT_X, slotY(1));
    tap(448, 362); // delete: "Permanently delete Brenna?"
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(control.key(VK_ESCAPE));
    shot("44-delete-question.bmp");
    tap(260, 308); // its yes
    const Bytes del = next(*game);
    ASSERT_FALSE(del.empty());
    ASSERT_EQ(del[0], 0x83);
    EXPECT_EQ(kvtest::field32(del, 31), 1u);
    ASSERT_TRUE(game->sendMessage(msg::characterUpdate({{"Aldric", ""}})));
    ASSERT_TRUE(control.frames(4));
    tap(NEW_X, NEW_Y);
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(control.key(VK_ESCAPE));
    shot("45-professions-after-keys.bmp");
    EXPECT_FALSE(showsMainMenu());
    EXPECT_TRUE(showsArt(503, 103, 1417));
    tap(560, 140); // warrior
    tap(ARROW_X, ARROW_Y);
    tap(300, 78);
    ASSERT_TRUE(control.text("Ann"));
    createInDunreath();
    checkFrame(next(*game), "Ann");
}

// The creation screen hidden by its back arrow keeps no key: with a name typed there, Enter
// and Escape on the profession screen reach nothing (no start-city map opens over it), and
// the character made afterwards has the profession chosen last.
TEST_F(NewCharacterRoad, TheHiddenCreationScreenTakesNoKeys) {
    toCharacterList({{"Aldric", ""}});
    if (HasFatalFailure()) return;
    nameAWarrior("Ann");
    if (HasFatalFailure()) return;
    tap(BACK_X, ARROW_Y);
    tap(220, 370);           // up from the warrior to the top level
    tap(560, 100 + 79 + 40); // mage
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(control.key(VK_ESCAPE));
    shot("46-mage-after-keys.bmp");
    int mapX = 0, mapY = 0;
    EXPECT_FALSE(findArt(5528, mapX, mapY)) << "the start-city map opened over the profession screen";
    tap(ARROW_X, ARROW_Y); // on to the appearance screen, the name kept
    createInDunreath();
    const Bytes m = nextWithId(*game, 0x00);
    checkFrame(m, "Ann");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Bytes(m.begin() + 71, m.begin() + 74), (Bytes{10, 20, 35})) << "not the mage's stats";
    EXPECT_EQ(m[75], 50);
}

TEST_F(NewCharacterRoad, TheCustomChoiceWithoutCharacters) {
    toCharacterList({});
    if (HasFatalFailure()) return;
    tap(NEW_X, NEW_Y);
    tap(560, 100 + 3 * 79 + 38); // the custom choice
    // Three skills: the list's first three rows, the list scrolled on by its arrow.
    for (int field = 0; field < 3; ++field) {
        tap(400, (field == 0 ? 256 : field == 1 ? 289 : 319) + 12);
        for (int i = 0; i < field; ++i) tap(120 + 224 - 12, 137 + 214 - 12);
        hold(200, 137 + 12);
    }
    shot("41-custom.bmp");
    tap(ARROW_X, ARROW_Y);
    tap(300, 78);
    ASSERT_TRUE(control.text("Bo"));
    tap(ARROW_X, ARROW_Y);
    shot("42-nine-cities.bmp");
    tap(105, 140); // Bryholm, offered only now
    tap(ARROW_X, ARROW_Y);
    Bytes m = next(*game);
    checkFrame(m, "Bo");
    if (HasFatalFailure()) return;
    EXPECT_EQ(m[70], 0);
    EXPECT_EQ(Bytes(m.begin() + 71, m.begin() + 74), (Bytes{44, 11, 10}));
    // Three different skills of the alphabetical list, at 50, 50 and 0.
    EXPECT_NE(m[74], m[76]);
    EXPECT_NE(m[76], m[78]);
    EXPECT_NE(m[74], m[78]);
    EXPECT_EQ(m[75], 50);
    EXPECT_EQ(m[77], 50);
    EXPECT_EQ(m[79], 0);
    EXPECT_EQ(field16(m, 82), 0x203B);
    EXPECT_EQ(m[91], 20);
    EXPECT_EQ(kvtest::field32(m, 92), 0u);
    enter();
    shot("43-world.bmp");
    EXPECT_FALSE(showsMainMenu());
}

// A character made after another was played is a character of its own: its settings, desktop
// and macros are written into its own folder, the one played before (and still named in the
// settings the program starts with) keeps its files as they were, and it speaks in the first
// speech colour.
TEST_F(NewCharacterRoad, ANewCharacterAfterAnotherOneHasFilesOfItsOwn) {
    constexpr uint32_t VK_BACK = 8, VK_DELETE = 0x2E, VK_F7 = 0x76;
    ASSERT_TRUE(kvtest::writeFile(install.file("macros.txt"), "F7 0 0 0\r\nSaveDesktop \r\n########\r\n"));
    const std::string aldricFolder = install.file("Desktop/demo/Kelvarn Demo/Aldric");
    const std::string newFolder = install.file("Desktop/demo/Kelvarn Demo/new");

    // Aldric plays, saves his desktop and leaves.
    toCharacterList({{"Aldric", ""}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_EQ(nextWithId(*game, 0x5D).empty(), false);
    enter();
    ASSERT_TRUE(control.frames(6));
    ASSERT_TRUE(control.key(VK_F7));
    ASSERT_TRUE(control.frames(12));
    client->terminate();
    ASSERT_TRUE(client->wait(20000));
    ASSERT_EQ(filesIn(aldricFolder).count("desktop.kvs"), 1u) << "Aldric's desktop was not saved";
    ASSERT_NE(kvtest::readFile(install.file("kv.cfg")).find("PlayerName=Aldric"), std::string::npos);

    // The next run: a new character is made from the list.
    start({"KV_RANDOM_SEED=77"});
    if (HasFatalFailure()) return;
    for (int field = 0; field < 2; ++field) {
        if (field) {
            ASSERT_TRUE(control.key(VK_TAB));
        }
        for (int i = 0; i < 16; ++i) ASSERT_TRUE(control.key(VK_DELETE));
        for (int i = 0; i < 16; ++i) ASSERT_TRUE(control.key(VK_BACK));
    }
    ASSERT_TRUE(control.text("demo"));
    ASSERT_TRUE(control.key(VK_TAB));
    ASSERT_TRUE(control.text("demo"));
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(shard.login().accept(kWaitMs));
    ASSERT_TRUE(shard.login().readSeed(kWaitMs));
    ASSERT_EQ(nextWithId(shard.login(), 0x80).empty(), false);
    sendShards();
    ASSERT_TRUE(control.frames(4));
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_EQ(next(shard.login()), (Bytes{0xA0, 0x00, 0x01}));
    relayToGame({{"Aldric", ""}}, nineCities());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(control.frames(4));
    // (The login has written Aldric's copy of the settings: he is the character the run
    // started with.)
    const std::map<std::string, std::string> aldric = filesIn(aldricFolder);
    nameAWarrior("new");
    if (HasFatalFailure()) return;
    createInDunreath();
    const Bytes created = nextWithId(*game, 0x00);
    checkFrame(created, "new");
    if (HasFatalFailure()) return;
    enter();
    ASSERT_TRUE(control.frames(6));
    shot("51-new-character.bmp");

    // Its speech and emotes, in the first colours of each: a typed line and what it sent.
    const auto say = [&](const char* line) {
        Bytes sent;
        if (!control.text(line) || !control.key(VK_RETURN)) return sent;
        for (int i = 0; i < 20 && sent.empty(); ++i) {
            const Bytes m = next(*game);
            if (m.empty()) break;
            if (m[0] == 0x03 || m[0] == 0xAD) sent = m;
        }
        return sent;
    };
    const Bytes speech = say("hello");
    ASSERT_GE(speech.size(), 6u) << "no speech";
    EXPECT_EQ(field16(speech, 4), 90);
    const Bytes emote = say(": waves");
    ASSERT_GE(emote.size(), 6u) << "no emote";
    EXPECT_EQ(emote[3], 2) << "not sent as an emote";
    EXPECT_EQ(field16(emote, 4), 549);

    // Its desktop and settings go into its own folder; Aldric's stay as they were.
    ASSERT_TRUE(control.key(VK_F7));
    ASSERT_TRUE(control.frames(12));
    const std::map<std::string, std::string> own = filesIn(newFolder);
    EXPECT_EQ(own.count("desktop.kvs"), 1u) << "the new character's desktop is not in its folder";
    EXPECT_EQ(own.count("macros.txt"), 1u);
    const std::map<std::string, std::string> aldricNow = filesIn(aldricFolder);
    EXPECT_EQ(aldricNow.size(), aldric.size()) << "files were added to Aldric's folder";
    EXPECT_TRUE(aldricNow == aldric) << "Aldric's files were changed";
}

} // namespace
