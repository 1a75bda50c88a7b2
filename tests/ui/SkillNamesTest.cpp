// The skill-name table: loaded from skills.idx / skills.mul (records that exist fill the
// slots in turn, sorted byte-wise), from the server's name list (0x3A type 0xFE, up to 50
// names), and the bounds of both.
#include "ingame/StatusMessages.h"
#include "support/DataCache.h"
#include "support/ReportLog.h"
#include "support/TempDir.h"
#include "support/datagen/SkillFiles.h"
#include "ui/SkillNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using kvtest::SkillRecord;

std::vector<std::string> sortedNames() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < Skills::count; ++i) out.push_back(Skills::names[Skills::order[i]]);
    return out;
}

class SkillNames : public ::testing::Test {
protected:
    void load(const kvtest::MulWriter& files) {
        ASSERT_TRUE(kvtest::writeSkillFiles(dir.path(), files));
        kvtest::DataCacheSession session(dir.path());
        LoadSkillNames();
    }
    void TearDown() override {
        Skills::SetCount(0);
        for (int32_t i = 0; i < SKILL_COUNT; ++i) Skills::SetName(i, 0, nullptr, 0);
    }
    kvtest::TempDir dir;
};

TEST_F(SkillNames, AllRecordsKeepTheirNumbersAndSortByteWise) {
    std::vector<SkillRecord> skills = kvtest::demoSkills();
    ASSERT_EQ(skills.size(), 49u);
    skills[3] = {1, "Zither"};
    skills[4] = {0, "apple"};
    // A 50th record is never read.
    skills.push_back({1, "Beyond"});
    load(kvtest::skillFiles(skills));
    ASSERT_EQ(Skills::count, 49);
    for (int32_t i = 0; i < 49; ++i) EXPECT_EQ(Skills::names[i], skills[size_t(i)].name) << i;
    EXPECT_TRUE(Skills::IsUsable(3));
    EXPECT_FALSE(Skills::IsUsable(4));
    EXPECT_FALSE(Skills::IsUsable(49));
    const std::vector<std::string> sorted = sortedNames();
    ASSERT_EQ(sorted.size(), 49u);
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LT(std::strcmp(sorted[i - 1].c_str(), sorted[i].c_str()), 0) << sorted[i - 1] << " / " << sorted[i];
    // Capitals first: Zither before apple, apple last.
    EXPECT_EQ(sorted.back(), "apple");
    EXPECT_EQ(sorted[sorted.size() - 2], "Zither");
    EXPECT_EQ(Skills::names[49][0], 0);
}

TEST_F(SkillNames, MissingAndEmptyRecordsShiftLongNamesAreCut) {
    kvtest::MulWriter files = kvtest::skillFiles({{1, "Alpha"}, {0, "Bravo"}, {1, "Charlie"}, {0, "Delta"}});
    files.setRecordCount(49);
    files.setRaw(1, -1, 0);                                  // record 1 missing
    files.add(2, kvtest::Bytes{});                           // record 2 of no bytes: no flag, missing too
    files.add(4, kvtest::Bytes{1});                          // a flag and an empty name: a skill
    files.add(5, kvtest::skillRecordBytes({1, std::string(100, 'n')})); // a 100-byte name
    kvtest::ReportLog log;
    load(files);
    ASSERT_EQ(Skills::count, 4);
    EXPECT_STREQ(Skills::names[0], "Alpha");
    EXPECT_STREQ(Skills::names[1], "Delta");
    EXPECT_STREQ(Skills::names[2], "");
    EXPECT_EQ(std::string(Skills::names[3]), std::string(79, 'n'));
    EXPECT_EQ(Skills::flags[3], 1);
    EXPECT_EQ(sortedNames(), (std::vector<std::string>{"", "Alpha", "Delta", std::string(79, 'n')}));
    // A reload starts again: with no files at all, nothing is loaded.
    load(kvtest::MulWriter(0));
    EXPECT_EQ(Skills::count, 0);
    EXPECT_STREQ(Skills::names[0], "");
}

// The server's name list: 0x3A, length, type 0xFE, count, then per skill a flag, a length
// and the name.
std::vector<uint8_t> serverNames(uint16_t announced, const std::vector<SkillRecord>& skills) {
    std::vector<uint8_t> m{0x3A, 0, 0, 0xFE, uint8_t(announced >> 8), uint8_t(announced)};
    for (const SkillRecord& s : skills) {
        m.push_back(s.flag);
        m.push_back(uint8_t(s.name.size()));
        m.insert(m.end(), s.name.begin(), s.name.end());
    }
    m[1] = uint8_t(m.size() >> 8);
    m[2] = uint8_t(m.size());
    return m;
}

TEST_F(SkillNames, TheServerFillsFiftySlotsAndTheOrderFollows) {
    std::vector<SkillRecord> skills;
    for (int32_t i = 0; i < 52; ++i) skills.push_back({uint8_t(i & 1), std::string("S").append(std::to_string(99 - i))});
    kvtest::ReportLog log;
    const std::vector<uint8_t> m = serverNames(52, skills);
    PacketManager::HandleSkills(m.data(), int32_t(m.size()));
    EXPECT_TRUE(log.sawPart("52 skill names announced"));
    ASSERT_EQ(Skills::count, SKILL_COUNT);
    EXPECT_STREQ(Skills::names[49], "S50");
    EXPECT_TRUE(Skills::IsUsable(49));
    const std::vector<std::string> sorted = sortedNames();
    EXPECT_EQ(sorted.front(), "S50");
    EXPECT_EQ(sorted.back(), "S99");

    // A list cut short keeps the names read before the cut.
    std::vector<uint8_t> cut = serverNames(3, {{1, "Aa"}, {0, "Bb"}, {1, "Cc"}});
    cut.resize(cut.size() - 2);
    cut[1] = uint8_t(cut.size() >> 8);
    cut[2] = uint8_t(cut.size());
    PacketManager::HandleSkills(cut.data(), int32_t(cut.size()));
    EXPECT_STREQ(Skills::names[0], "Aa");
    EXPECT_STREQ(Skills::names[1], "Bb");
    EXPECT_STREQ(Skills::names[2], "S97");
    EXPECT_TRUE(log.sawPart("runs past the message"));
}

} // namespace
