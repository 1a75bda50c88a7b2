// What the server's texts become in the real client, in the demo town with the journal
// saved to a file: a raised skill is reported as a system line; a mobile's speech passes the
// player's own obscenity list (kvobscene.lst) when the filter is on; a party member's line
// shows as "[name]: text".
#include "support/ClientRun.h"
#include "support/TempDir.h"
#include "support/datagen/ConfigFiles.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace msg = kvtest::shardmsg;
namespace script = kvtest::shardmsg::script;

constexpr uint32_t PLAYER = 0x1234;

class ServerTextsEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        std::vector<std::string> lines;
        for (const std::string& line : kvtest::demoConfigLines())
            if (line.rfind("AcctID=", 0) != 0) lines.push_back(line);
        lines.push_back("JournalSaveFile=" + install.file("journal.txt"));
        lines.push_back("ObscenityFilter=on");
        ASSERT_TRUE(kvtest::writeConfigFile(install.file("kv.cfg"), lines));
        // The player's list of words to hide: each unit, the line end too, stored shifted.
        std::string words;
        for (char16_t u : std::u16string(u"darn\n")) {
            const uint16_t stored = uint16_t(u + 0x2A17);
            words.push_back(char(stored & 0xFF));
            words.push_back(char(stored >> 8));
        }
        ASSERT_TRUE(kvtest::writeFile(install.file("kvobscene.lst"), words));
        enterDemoTown();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(game->sendMessages(script::neighbours(64, 64)));
        ASSERT_TRUE(control.frames(4));
    }
    void TearDown() override { finish(); }

    // The journal file once it holds `text` (the client writes it as lines arrive).
    std::string journalWith(const std::string& text) {
        std::string journal;
        for (int i = 0; i < 20; ++i) {
            journal = kvtest::readFile(install.file("journal.txt"));
            if (journal.find(text) != std::string::npos) break;
            if (!control.frames(2)) break;
        }
        return journal;
    }
};

TEST_F(ServerTextsEndToEnd, ARaisedSkillIsReported) {
    ASSERT_FALSE(HasFatalFailure());
    msg::SkillEntry skill;
    skill.number = 0;
    skill.value = 50;
    skill.base = 50;
    ASSERT_TRUE(game->sendMessage(msg::oneSkill(skill)));
    const std::string journal = journalWith("has increased by 5.0%.  It is now 5.0%.");
    EXPECT_NE(journal.find("Your skill in "), std::string::npos) << journal;
    EXPECT_NE(journal.find("has increased by 5.0%.  It is now 5.0%."), std::string::npos) << journal;
}

TEST_F(ServerTextsEndToEnd, SpeechPassesThePlayersObscenityList) {
    ASSERT_FALSE(HasFatalFailure());
    msg::SpeechFields s;
    s.serial = script::NEIGHBOUR;
    s.name = "Brenna";
    ASSERT_TRUE(game->sendMessage(msg::asciiSpeech(s, "oh darn it")));
    const std::string journal = journalWith("Brenna: oh ");
    const size_t at = journal.find("Brenna: oh ");
    ASSERT_NE(at, std::string::npos) << journal;
    EXPECT_EQ(journal.find("darn"), std::string::npos) << journal;
    EXPECT_EQ(journal.substr(at + 15, 4), " it\n") << journal;
}

TEST_F(ServerTextsEndToEnd, APartyMembersLineShowsWithTheMembersName) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->sendMessage(msg::partyRoster({PLAYER, script::NEIGHBOUR})));
    // The answer to the client's status query for the member names it.
    msg::StatusFields status;
    status.serial = script::NEIGHBOUR;
    status.name = "Brenna";
    ASSERT_TRUE(game->sendMessage(msg::mobileStatus(status)));
    ASSERT_TRUE(control.frames(4));
    const std::vector<uint32_t> before = framePixels("party-before.bmp");
    ASSERT_TRUE(game->sendMessage(msg::partyText(4, script::NEIGHBOUR, u"well met")));
    ASSERT_TRUE(control.frames(4));
    const std::vector<uint32_t> after = framePixels("party-line.bmp");
    EXPECT_GT(changedIn(before, after, 0, 0, control.width(), control.height()), 40);
    const std::string journal = journalWith("[Brenna]: well met\n");
    EXPECT_NE(journal.find("[Brenna]: well met\n"), std::string::npos) << journal;
}

} // namespace
