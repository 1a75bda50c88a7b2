// The animated-art table of animdata.mul: reading whole and short files, the frame count
// kept to the 64 offsets, verdata groups, and graphics outside the table.
#include "core/KVReport.h"
#include "support/ReportLog.h"
#include "support/datagen/RenderData.h"
#include "world/animedit.h"

#include <gtest/gtest.h>

namespace {

class AnimData : public ::testing::Test {
protected:
    void TearDown() override { animCrap::Reset(); }
};

TEST_F(AnimData, FileShortFileAndDefaults) {
    kvtest::AnimDataFile file;
    file.entry(0).offsets = {0, 1, 2};
    file.entry(0).frameCount = 3;
    file.entry(0).interval = 2;
    file.entry(0).startDelay = 1;
    file.entry(9) = {{5, -3}, 7, 200, 4, 0}; // a count past the 64 offsets, a kept byte
    file.entry(16383).frameCount = 1;
    file.entry(16383).interval = 9;
    const kvtest::Bytes whole = file.bytes();
    ASSERT_EQ(whole.size(), size_t(animCrap::GROUPS) * animCrap::GROUP_BYTES);
    animCrap::LoadFromBytes(whole.data(), whole.size());
    const animCrap::Entry* e = animCrap::GetEntry(0);
    EXPECT_EQ(e->frameCount, 3);
    EXPECT_EQ(e->interval, 2);
    EXPECT_EQ(e->startDelay, 1);
    EXPECT_EQ(e->offsets[2], 2);
    const animCrap::Entry* n = animCrap::GetEntry(9);
    EXPECT_EQ(n->frameCount, 64);
    EXPECT_EQ(n->offsets[1], -3);
    EXPECT_EQ(n->frameIndex, 7); // the kept byte is the running frame, inside the run
    EXPECT_EQ(animCrap::GetEntry(16383)->interval, 9);
    EXPECT_EQ(animCrap::GetEntry(16384), nullptr);
    EXPECT_EQ(animCrap::GetEntry(-1), nullptr);

    // Cut inside group 1: group 0 is read, the rest keep the defaults (interval 8, no frames).
    kvtest::ReportLog log;
    animCrap::LoadFromBytes(whole.data(), size_t(animCrap::GROUP_BYTES) + 100);
    EXPECT_EQ(animCrap::GetEntry(0)->frameCount, 3);
    EXPECT_EQ(animCrap::GetEntry(9)->frameCount, 0);
    EXPECT_EQ(animCrap::GetEntry(9)->interval, 8);
    EXPECT_TRUE(log.sawPart("ends inside group 1"));
    // No file at all.
    animCrap::LoadFromBytes(nullptr, 0);
    EXPECT_EQ(animCrap::GetEntry(0)->interval, 8);
    EXPECT_EQ(animCrap::GetEntry(0)->frameCount, 0);
}

TEST_F(AnimData, PatchGroups) {
    animCrap::Reset();
    kvtest::AnimDataFile patch;
    patch.entry(8 * 5 + 3) = {{1, 2, 3, 4}, 0, 255, 3, 2};
    const kvtest::Bytes g = patch.group(5);
    ASSERT_EQ(g.size(), size_t(animCrap::GROUP_BYTES));
    EXPECT_TRUE(animCrap::ApplyGroup(5, g.data(), g.size()));
    EXPECT_EQ(animCrap::GetEntry(43)->frameCount, 64);
    EXPECT_EQ(animCrap::GetEntry(43)->offsets[3], 4);
    EXPECT_EQ(animCrap::GetEntry(40)->interval, 0); // the whole group is replaced
    kvtest::ReportLog log;
    EXPECT_FALSE(animCrap::ApplyGroup(2048, g.data(), g.size()));
    EXPECT_FALSE(animCrap::ApplyGroup(-1, g.data(), g.size()));
    EXPECT_FALSE(animCrap::ApplyGroup(4, g.data(), g.size() - 1));
    EXPECT_EQ(log.count("KVReport::error: "), 3);
}

} // namespace
