// Season remapping of land and static item graphics.
#include "world/Season.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Holds Season at a chosen value for one block. The destructor puts the saved value back however
// the block ends, so nested or successive scopes must unwind in reverse order, as locals do.
struct SeasonScope {
    explicit SeasonScope(int32_t s) : saved(Season) { Season = s; }
    ~SeasonScope() { Season = saved; }
    int32_t saved;
};

TEST(Season, LandChangesOnlyInSeasonThree) {
    struct Case {
        int32_t graphic, season3;
    };
    const Case cases[] = {{196, 282}, {248, 282}, {1521, 282}, {1529, 282}, {197, 283}, {1536, 283},
                          {198, 284}, {1539, 284}, {199, 285}, {1540, 285}, {206, 1472}, {804, 913},
                          {806, 915}, {809, 918}, {200, 200}, {810, 810}, {0, 0},     {16383, 16383}};
    for (const Case& c : cases) {
        for (int32_t s : {0, 1, 2, 4, 5, -1}) {
            // Lives for one pass of the inner loop, so Season is restored before the scope for
            // season 3 below is made.
            SeasonScope scope(s);
            EXPECT_EQ(SeasonMapLandId(c.graphic), c.graphic) << "season " << s << " graphic " << c.graphic;
        }
        SeasonScope scope(3);
        EXPECT_EQ(SeasonMapLandId(c.graphic), c.season3) << c.graphic;
    }
    // Graphics outside the tables pass unchanged: 32769 marks a cell outside the map.
    SeasonScope scope(3);
    for (int32_t g : {32769, 16384, -1}) EXPECT_EQ(SeasonMapLandId(g), g);
}

TEST(Season, StaticsFollowTheSeasonsMaps) {
    struct Case {
        int32_t graphic, s0, s2, s4;
    };
    // Columns are the graphic, then its result in seasons 0, 2 and 4: 3244 becomes 3142, 6943 and
    // 7053, while 3000 stays 3000 in each.
    const Case cases[] = {
        {3341, 3371, 3341, 7086}, {3239, 3204, 3144, 7068}, {3244, 3142, 6943, 7053}, {3246, 3146, 6945, 7068},
        {3342, 3262, 3342, 7086}, {3344, 3264, 3344, 7086}, {3204, 3204, 6946, 7044}, {3278, 3278, 3279, 3278},
        {3303, 3303, 3304, 3303}, {3481, 3481, 3483, 3481}, {3233, 3233, 3233, 7086}, {3259, 3259, 3259, 7053},
        {7038, 7038, 7038, 7732}, {3305, 3305, 3391, 3799}, {3371, 3371, 3371, 6933}, {3000, 3000, 3000, 3000},
    };
    for (const Case& c : cases) {
        for (int32_t s : {1, 3, 5}) {
            SeasonScope scope(s);
            EXPECT_EQ(SeasonMapStaticId(c.graphic), c.graphic) << "season " << s;
        }
        {
            // The braces end this scope before the next season is set.
            SeasonScope scope(0);
            EXPECT_EQ(SeasonMapStaticId(c.graphic), c.s0) << c.graphic;
        }
        {
            SeasonScope scope(2);
            EXPECT_EQ(SeasonMapStaticId(c.graphic), c.s2) << c.graphic;
        }
        SeasonScope scope(SEASON_DESOLATION);
        EXPECT_EQ(SeasonMapStaticId(c.graphic), c.s4) << c.graphic;
        // Season is still SEASON_DESOLATION here, yet the season 2 column is expected: this lookup
        // must not depend on the current season.
        EXPECT_EQ(SeasonMapStaticId2(c.graphic), c.s2);
        EXPECT_EQ(SeasonMapStaticId4(c.graphic), c.s4);
    }
}

TEST(Season, StartsInSeasonOne) {
    // Other tests change the season; a fresh copy of the program shows the start value.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, which reports its Season through the exit code;
    // _Exit skips static destructors and exit handlers.
    EXPECT_EXIT(std::_Exit(Season == 1 ? 0 : 1), ::testing::ExitedWithCode(0), "");
    // The flag is global, so later death tests would otherwise keep the slower style.
    GTEST_FLAG_SET(death_test_style, "fast");
}

} // namespace
