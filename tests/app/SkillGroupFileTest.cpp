// The skill groups' file skillgrp.mul: what a good, bad or missing file leaves in the
// table, where it is looked for and written, and the report when it cannot be written.
#include "app/SkillGroupFile.h"
#include "core/Settings.h"
#include "ingame/SkillGroups.h"
#include "support/InstallFolder.h"
#include "support/ReportCapture.h"
#include "support/datagen/SkillFiles.h"
#include "ui/SkillNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Built from the whole byte range, so zero bytes inside names and numbers are kept and a
// comparison of two results covers the full file.
std::string str(const kvtest::Bytes& b) { return std::string(b.begin(), b.end()); }

// The settings and the group table are globals that outlive a test, so both are reset before and
// after each one; otherwise a character's names or groups left by one test would steer the next.
class SkillGroupFile : public ::testing::Test {
protected:
    kvtest::InstallFolder install;
    void SetUp() override {
        ResetSettingsToStartValues();
        SkillGroups.Reset();
    }
    void TearDown() override {
        ResetSettingsToStartValues();
        SkillGroups.Reset();
    }
};

TEST_F(SkillGroupFile, CountsNamesAndGroupNumbersAreCheckedBeforeUse) {
    std::vector<int32_t> groups(50, 0);
    groups[3] = 2;
    groups[7] = 3;
    const std::vector<std::string> names{"Combat", "Crafts", "Magic", "A", "B", "C", "D", "E", "F", "G", "H", "I"};
    struct Case {
        const char* what;
        kvtest::Bytes bytes;
        bool read;
        // Groups in the table after the parse. A refused file is expected to leave the 1 that
        // Reset gives.
        int32_t count;
    } cases[] = {
        {"one group", kvtest::skillGroupBytes(1, {}, groups), true, 1},
        {"four groups", kvtest::skillGroupBytes(4, names, groups), true, 4},
        {"twelve groups", kvtest::skillGroupBytes(12, names, groups), true, 12},
        {"thirteen groups", kvtest::skillGroupBytes(13, names, groups), false, 1},
        {"no groups", kvtest::skillGroupBytes(0, names, groups), false, 1},
        {"minus one", kvtest::skillGroupBytes(-1, names, groups), false, 1},
        {"cut in the names", kvtest::skillGroupBytes(4, names, groups, 30), false, 1},
        {"cut in the numbers", kvtest::skillGroupBytes(4, names, groups, 4 + 3 * 17 + 199), false, 1},
        {"only a count", kvtest::skillGroupBytes(4, names, groups, 3), false, 1},
    };
    // Table and report capture are made anew for each case, so neither an earlier case's groups
    // nor its report can satisfy a later check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillGroupTable t;
        t.Reset();
        kvtest::ReportCapture log;
        EXPECT_EQ(ParseSkillGroups(str(c.bytes), t), c.read);
        EXPECT_EQ(t.count, c.count);
        EXPECT_STREQ(t.names[0], "Miscellaneous");
        // The file's first name belongs to group 1, since group 0's is not stored: "Combat" lands
        // in names[1] and "Magic" in names[3].
        if (c.read && c.count >= 4) {
            EXPECT_STREQ(t.names[1], "Combat");
            EXPECT_STREQ(t.names[3], "Magic");
            EXPECT_EQ(t.groupOfSkill[3], 2);
            EXPECT_EQ(t.groupOfSkill[7], 3);
        }
        if (c.read && c.count == 1) {
            EXPECT_EQ(t.groupOfSkill[3], 0); // 2 is outside 0..0
        }
        // A refused file must change nothing, even where it could be read in part: the one cut a
        // byte short in the numbers still holds skill 3's group 2 in full, yet the table keeps 0.
        if (!c.read) {
            EXPECT_FALSE(log.texts().empty());
            EXPECT_EQ(t.groupOfSkill[3], 0);
        }
    }
    // Group numbers outside 0..count - 1 become 0; a name of 17 characters without its
    // terminator is cut at 16.
    std::vector<int32_t> bad(50, 1);
    // With four groups the valid numbers are 0 to 3, so 4 is the first one too high; skill 3 keeps
    // its 1 to show that valid numbers pass through.
    bad[0] = 4;
    bad[1] = -1;
    bad[2] = 12;
    SkillGroupTable t;
    t.Reset();
    ASSERT_TRUE(ParseSkillGroups(str(kvtest::skillGroupBytes(4, {"ABCDEFGHIJKLMNOPQ", "x", "y"}, bad)), t));
    EXPECT_EQ(t.groupOfSkill[0], 0);
    EXPECT_EQ(t.groupOfSkill[1], 0);
    EXPECT_EQ(t.groupOfSkill[2], 0);
    EXPECT_EQ(t.groupOfSkill[3], 1);
    EXPECT_STREQ(t.names[1], "ABCDEFGHIJKLMNOP");
}

TEST_F(SkillGroupFile, DeletingAGroupRenumbersTheLaterOnesAndSavesRoundTrip) {
    SkillGroups.Append();
    SkillGroups.Append();
    SkillGroups.Append();
    SkillGroups.SetName(1, "One");
    SkillGroups.SetName(2, "Two");
    SkillGroups.SetName(3, "Three");
    SkillGroups.groupOfSkill[5] = 2;
    SkillGroups.groupOfSkill[6] = 2;
    SkillGroups.groupOfSkill[9] = 3;
    // Group 0 cannot be deleted, and 4 is one past the last of the four groups; both are refused
    // with -1 and leave the table as it was.
    EXPECT_EQ(SkillGroups.Delete(0), -1);
    EXPECT_EQ(SkillGroups.Delete(4), -1);
    EXPECT_EQ(SkillGroups.Delete(2), 2);
    EXPECT_EQ(SkillGroups.count, 3);
    // Skills of the deleted group fall back to group 0, while skill 9 follows its group "Three"
    // from 3 down to 2.
    EXPECT_EQ(SkillGroups.groupOfSkill[5], 0);
    EXPECT_EQ(SkillGroups.groupOfSkill[9], 2);
    EXPECT_STREQ(SkillGroups.names[2], "Three");
    SaveSkillGroups();
    const std::string saved = install.read("skillgrp.mul");
    // A four-byte count, 17 bytes for each group after group 0, and 50 four-byte group numbers: 4
    // + 34 + 200 = 238.
    EXPECT_EQ(saved.size(), 4u + 2 * 17 + 200);
    std::vector<int32_t> expected(50, 0);
    expected[9] = 2;
    // Comparing every byte also covers skill 6, which must have gone to group 0 along with skill
    // 5.
    EXPECT_EQ(saved, str(kvtest::skillGroupBytes(3, {"One", "Three"}, expected)));
    // Group 0's new name is not stored: the next load brings "Miscellaneous" back.
    SkillGroups.SetName(0, "Everything");
    SkillGroups.Reset();
    LoadSkillGroups();
    EXPECT_EQ(SkillGroups.count, 3);
    EXPECT_STREQ(SkillGroups.names[0], "Miscellaneous");
    EXPECT_STREQ(SkillGroups.names[2], "Three");
    EXPECT_EQ(SkillGroups.groupOfSkill[9], 2);
}

TEST_F(SkillGroupFile, TheCharactersFileComesFirstAndAMissingFileLeavesTheDefaults) {
    LoadSkillGroups();
    EXPECT_EQ(SkillGroups.count, 1);
    EXPECT_STREQ(SkillGroups.names[0], "Miscellaneous");
    install.write("skillgrp.mul", str(kvtest::skillGroupBytes(2, {"Plain"}, {})));
    install.write("Desktop/acct/Shard/Bob/skillgrp.mul", str(kvtest::skillGroupBytes(3, {"Mine", "Too"}, {})));
    LoadSkillGroups();
    EXPECT_STREQ(SkillGroups.names[1], "Plain");
    // Account, shard and character name together form the folder Desktop/acct/Shard/Bob; until
    // they are set, the plain file is the one read.
    std::strcpy(AcctID, "acct");
    std::strcpy(ServerName, "Shard");
    std::strcpy(PlayerName, "Bob");
    LoadSkillGroups();
    EXPECT_EQ(SkillGroups.count, 3);
    EXPECT_STREQ(SkillGroups.names[1], "Mine");
    SkillGroups.SetName(2, "Renamed");
    SaveSkillGroups();
    EXPECT_EQ(install.read("Desktop/acct/Shard/Bob/skillgrp.mul"),
              str(kvtest::skillGroupBytes(3, {"Mine", "Renamed"}, {})));
    // Saving for a character leaves the shared file untouched.
    EXPECT_EQ(install.read("skillgrp.mul"), str(kvtest::skillGroupBytes(2, {"Plain"}, {})));
}

TEST_F(SkillGroupFile, AnUnwritableFolderIsReported) {
    // A folder where the file should be: nothing can be renamed over it.
    ASSERT_EQ(::mkdir(install.file("skillgrp.mul").c_str(), 0700), 0);
    install.write("skillgrp.mul/keep", "x");
    kvtest::ReportCapture log;
    SaveSkillGroups();
    EXPECT_TRUE(log.saw("SaveSkillGroups: cannot open file 'skillgump.mul' for writing.\n"));
}

TEST_F(SkillGroupFile, PlaceholderSkillsOnlyWhileNoNamesAreLoaded) {
    // The fixture does not reset the skill count, so it is kept here and put back at the end.
    const int32_t saved = Skills::count;
    Skills::SetCount(0);
    LoadSkillGroups();
    EXPECT_EQ(Skills::count, 9);
    EXPECT_STREQ(Skills::names[0], "Magic Defense");
    EXPECT_STREQ(Skills::names[8], "Alchemy");
    // The count is now nine, so the second load must leave the names alone; a changed name shows
    // whether the placeholders were written again.
    Skills::SetName(0, 0, reinterpret_cast<const uint8_t*>("Zoology"), 7);
    LoadSkillGroups();
    EXPECT_STREQ(Skills::names[0], "Zoology");
    Skills::SetCount(saved);
}

} // namespace
