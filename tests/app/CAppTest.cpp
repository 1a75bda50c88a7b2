// The application object's update schedule, game clock and speech throttle, on a fake clock.
#include "core/AppState.h"
#include "app/CApp.h"
#include "app/CharData.h"
#include "core/FileManager.h"
#include "app/InstallKey.h"
#include "core/KVReport.h"
#include "core/Settings.h"

#include "platform/Clock.h"
#include "platform/Registry.h"
#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/datagen/ConfigFiles.h"

#include "ingame/Speech.h"
#include "world/AnimationList.h"
#include "world/CMobile.h"
#include "ui/HTMLDocument.h"
#include "ui/Macros.h"

#include "net/LoginState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The last tick handed to the fake clock, kept so that a test can step on from it, as in
// g_fakeTick + 100.
uint32_t g_fakeTick = 0;

class CAppUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        plat::setFakeSeconds(true);
        // The expected numbers of the speech tests are worked out for a limit of 30.
        SpamLimit = 30;
        at(1000, 5000);
        // All references start at the current tick, so no step is due when a test begins and
        // elapsed time counts from 1000.
        CApp::inputReference = CApp::secondReference = CApp::worldReference = 1000;
        CApp::keepAliveReference = 5000;
        CApp::lastDrainTick = 1000;
        CApp::spamCounter = 0;
        CApp::ClearSpeechQueue();
        CApp::gameClock = CApp::GameClock{};
        AppState::inWorld = false;
    }
    void TearDown() override {
        plat::setFakeSeconds(false);
        plat::setFakeClock(false);
        // The queue, the counter and the flags are static, so what a test leaves behind would
        // reach the next one.
        CApp::ClearSpeechQueue();
        CApp::spamCounter = 0;
        AppState::inWorld = false;
    }
    // Sets both clocks without running an update. updateAt moves only the millisecond clock and
    // then updates, so the seconds stay where they were last put.
    static void at(uint32_t tick, uint32_t seconds) {
        g_fakeTick = tick;
        plat::setFakeClock(true, tick);
        plat::setFakeSeconds(true, seconds);
    }
    static void updateAt(uint32_t tick) {
        g_fakeTick = tick;
        plat::setFakeClock(true, tick);
        CApp::Update(0);
    }
    int reportsContaining(const std::string& part) const {
        int n = 0;
        for (auto& r : reports.texts())
            if (r.find(part) != std::string::npos) ++n;
        return n;
    }
    kvtest::ReportLog reports;
};
} // namespace

// The two steps keep separate references: input runs after more than 32 ms and world after more
// than 75 ms, each counted from its own last run. The rows build on one another, so changing one
// tick shifts the meaning of those below it.
TEST_F(CAppUpdate, InputAndWorldTicksRunByElapsedTime) {
    struct Step {
        uint32_t tick;
        bool input, world;
    } steps[] = {
        {1032, false, false}, // 32 ms: the input step needs more than 32
        {1033, true, false},
        {1075, true, false},  // 42 ms after the last input step; 75 since the world step
        {1076, false, true},  // 1 ms after the input step; 76 after the world step
        {1151, true, false},  // 76 ms after the input step, 75 after the world step
    };
    for (const Step& s : steps) {
        // A step that runs stamps its reference with the current tick, so comparing the values
        // before and after the update shows which steps ran.
        uint32_t input = CApp::inputReference, world = CApp::worldReference;
        updateAt(s.tick);
        EXPECT_EQ(CApp::inputReference != input, s.input) << s.tick;
        EXPECT_EQ(CApp::worldReference != world, s.world) << s.tick;
        EXPECT_EQ(CApp::currentTick, s.tick);
    }
}

// At 50 ms a frame, each frame exceeds the 32 ms of the input step. The world step finds 50 ms in
// one frame, which is too little, and 100 in the next, so 20 frames give 20 input steps and 10
// world steps.
TEST_F(CAppUpdate, AtTheFrameIntervalTheWorldTicksEverySecondFrame) {
    CApp::inputReference = CApp::worldReference = 0;
    int inputs = 0, worlds = 0;
    for (uint32_t t = 50; t <= 1000; t += 50) {
        uint32_t input = CApp::inputReference, world = CApp::worldReference;
        updateAt(t);
        inputs += CApp::inputReference != input;
        worlds += CApp::worldReference != world;
    }
    EXPECT_EQ(inputs, 20);
    EXPECT_EQ(worlds, 10);
}

TEST_F(CAppUpdate, TheMacroArmWaitCountsDownEachWorldTick) {
    CApp::macroRun.armWait = 2;
    updateAt(1050); // no world step
    EXPECT_EQ(CApp::macroRun.armWait, 2);
    updateAt(1076);
    EXPECT_EQ(CApp::macroRun.armWait, 1);
    updateAt(1152);
    updateAt(1228);
    EXPECT_EQ(CApp::macroRun.armWait, 0); // not below zero
}

TEST_F(CAppUpdate, TicksSurviveTheWrapOfTheMillisecondClock) {
    // This is 16 ms before the wrap. Unsigned subtraction still gives the true distance: 0x1C -
    // 0xFFFFFFF0 is 0x2C, or 44 ms, enough for an input step but not for a world step. A signed or
    // direct comparison of ticks would fail here.
    CApp::inputReference = CApp::worldReference = CApp::secondReference = CApp::lastDrainTick = 0xFFFFFFF0u;
    updateAt(0x0000001Cu); // 44 ms later
    EXPECT_EQ(CApp::inputReference, 0x1Cu);
    EXPECT_EQ(CApp::worldReference, 0xFFFFFFF0u);
    updateAt(0x0000003Cu); // 76 ms after the world step
    EXPECT_EQ(CApp::worldReference, 0x3Cu);
    EXPECT_EQ(CApp::gameClock.second, 0);
    updateAt(0x000003D8u); // 1000 ms
    EXPECT_EQ(CApp::gameClock.second, 1);
}

// An action that starts during a frame stamps the mobile with the tick the frame's update
// took, not with the clock of the moment (the client's own wiring).
TEST_F(CAppUpdate, AnActionStartedInAFrameStampsTheFramesTick) {
    updateAt(2000);
    // The clock moves on without an update, so the frame's tick (2000) and the clock (2030) differ
    // and the stamp shows which one was used.
    plat::setFakeClock(true, 2030);
    CMobile m{0x101, 400, 0};
    m.StartAnimation(5, 5, 0, 1, false, false);
    EXPECT_EQ(m.lastActivity, 2000u);
    // The mobile is a local, so the animation list must not keep a pointer to it after the test
    // returns.
    RemoveFromAnimationList(&m, true);
}

TEST_F(CAppUpdate, GameClockRunsTwentySecondsToTheMinute) {
    // Two advances short of midnight: second 19 is the last of a minute, and the next advance
    // carries into the minute, the hour and the day.
    CApp::SetGameClock(23, 59, 18);
    updateAt(2000);
    EXPECT_EQ(CApp::gameClock.second, 19);
    updateAt(2999); // an input step, but 999 ms are no second yet
    EXPECT_EQ(CApp::gameClock.second, 19);
    updateAt(3000); // a second has passed, but the input step is not due: the clock waits for it
    EXPECT_EQ(CApp::gameClock.second, 19);
    // The last input step was at 2999, so 33 ms have passed and it is due; the waiting second is
    // taken with it.
    updateAt(3032);
    EXPECT_EQ(CApp::gameClock.hour, 0);
    EXPECT_EQ(CApp::gameClock.minute, 0);
    EXPECT_EQ(CApp::gameClock.second, 0);

    // 24 game hours are 8 real hours.
    uint32_t t = 3032;
    // Each step of 1000 ms satisfies both the input step and the second, so each update advances
    // the clock by exactly one second and 20 of them make a minute.
    for (int i = 0; i < 20; ++i) updateAt(t += 1000);
    EXPECT_EQ(CApp::gameClock.minute, 1);
    EXPECT_EQ(CApp::gameClock.second, 0);
    // The loop starts at 20 to count the updates already made. In total 8 * 3600 = 28800 seconds
    // at 20 to the minute are 1440 minutes, one full day, so the clock is back at zero.
    for (int i = 20; i < 8 * 3600; ++i) updateAt(t += 1000);
    EXPECT_EQ(CApp::gameClock.hour, 0);
    EXPECT_EQ(CApp::gameClock.minute, 0);
    EXPECT_EQ(CApp::gameClock.second, 0);
    updateAt(t += 3600 * 1000); // however late the update, it advances the clock by one second
    EXPECT_EQ(CApp::gameClock.second, 1);
}

TEST_F(CAppUpdate, KeepAliveReferenceOnlyAgesInTheWorld) {
    // Outside the world (and outside the game phase) the reference follows the time.
    at(1000, 5000);
    for (uint32_t s = 5001; s < 5200; s += 10) {
        plat::setFakeSeconds(true, s);
        // The reference is handled in the world step, and 100 ms is enough to make one due each
        // time.
        updateAt(g_fakeTick + 100);
        EXPECT_EQ(CApp::keepAliveReference, s);
    }
    // In the world it is renewed (and a keep-alive sent) only after more than 60 seconds.
    AppState::inWorld = true;
    // The loop ends with the reference at 5191, so 5251 leaves it alone and 5252 renews it. This
    // fixture opens no connection, so the renewal is seen only through the reference.
    uint32_t entered = CApp::keepAliveReference;
    plat::setFakeSeconds(true, entered + 60);
    updateAt(g_fakeTick + 100);
    EXPECT_EQ(CApp::keepAliveReference, entered);
    plat::setFakeSeconds(true, entered + 61);
    updateAt(g_fakeTick + 100);
    EXPECT_EQ(CApp::keepAliveReference, entered + 61);
}

// The drain is 30 per second of elapsed time, cut to a whole number before it is subtracted: 76 ms
// drain 2.28, taken as 2, and 10 becomes 8. The drain tick still moves to the present, so the lost
// fraction is not carried into the next step.
TEST_F(CAppUpdate, SpamCounterDrainsPerWorldTickAndTruncates) {
    struct Case {
        int32_t counter;
        uint32_t elapsed;
        int32_t after;
    } cases[] = {
        {45, 500, 30},
        {30, 500, 15},
        {10, 76, 8},   // 2.28 drained: the fraction is lost
        {10, 100, 7},  // exactly 3
        {5, 1000, 0},  // stops at 0
        {0, 5000, 0},
    };
    for (const Case& c : cases) {
        CApp::spamCounter = c.counter;
        // Both references are moved to the present so that the elapsed time of the row is exactly
        // what drains. The shortest row is 76 ms, because below that no world step would run.
        CApp::lastDrainTick = CApp::worldReference = g_fakeTick;
        updateAt(g_fakeTick + c.elapsed);
        EXPECT_EQ(CApp::spamCounter, c.after) << c.counter << " after " << c.elapsed << " ms";
        EXPECT_EQ(CApp::lastDrainTick, g_fakeTick);
    }
}

TEST_F(CAppUpdate, QueuedSpeechWaitsUntilTheCounterFallsBelowTheLimit) {
    CApp::spamCounter = 45; // after a burst
    // With the counter at 45, over the limit of 30, each line is queued instead of sent, and each
    // makes its own report.
    SendSpeechAuto("0123456789", 0, 0);
    SendSpeechAuto("abcdefghij", 0, 0);
    SendSpeechAuto("ABCDEFGHIJ", 0, 0);
    EXPECT_EQ(CApp::QueuedSpeechCount(), 3);
    EXPECT_EQ(reportsContaining("[Spam detected, speech queued for "), 3);

    updateAt(1500); // 15 drained: 30 is not below the limit
    EXPECT_EQ(CApp::spamCounter, 30);
    EXPECT_EQ(CApp::QueuedSpeechCount(), 3);
    // The counter falls from 30 to 15. A line costs its length and the limit is checked before
    // each one: at 15 the first goes out (25), at 25 the second (35), and at 35 the third stays.
    // The counter may therefore end above the limit by part of a line.
    updateAt(2000); // 15: the queue is sent until the counter reaches 30 again
    EXPECT_EQ(CApp::QueuedSpeechCount(), 1);
    EXPECT_EQ(CApp::spamCounter, 35);
}

// The seconds are the counter plus the queued characters, less the limit, divided by 30 and
// truncated. 40 + 25 - 30 = 35 gives 1, and 31 + 89 - 30 = 90 gives 3.
TEST_F(CAppUpdate, ReportOfQueuedSpeechNamesTheSeconds) {
    struct Case {
        int32_t counter;
        std::vector<std::string> queued;
        const char* text;
    } cases[] = {
        {40, {std::string(25, 'x')}, "[Spam detected, speech queued for 1 seconds]"},
        {30, {}, "[Spam detected, speech queued for 0 seconds]"},
        {31, {std::string(60, 'y'), std::string(29, 'z')}, "[Spam detected, speech queued for 3 seconds]"},
        {0, {std::string(10, 'x')}, "[Spam detected, speech queued for 0 seconds]"}, // -20 / 30 truncates to 0
    };
    for (const Case& c : cases) {
        CApp::ClearSpeechQueue();
        reports.clear();
        CApp::spamCounter = c.counter;
        // Queueing directly makes no report of its own, so the single call below accounts for the
        // one report expected.
        for (auto& q : c.queued) CApp::QueueSpeech(q.c_str(), 0, 0);
        CApp::ReportSpeechQueued();
        EXPECT_EQ(reportsContaining(c.text), 1) << c.text;
    }
    // Wide lines count their characters, not their bytes.
    CApp::ClearSpeechQueue();
    reports.clear();
    CApp::spamCounter = 40;
    CApp::QueueSpeech(u"\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6", 0, 0);
    CApp::ReportSpeechQueued();
    EXPECT_EQ(reportsContaining("queued for 1 seconds]"), 1);
}

TEST(CAppStartup, ReadsTheSettingsOfTheInstallFolder) {
    kvtest::InstallFolder install;
    ResetSettingsToStartValues();
    kvtest::writeConfigFile(install.file("kv.cfg"), {"PlayerName=Tester", "SpamLimit=20", "DefaultChar=1",
                                                     "LoginServerFile=servers.cfg"});
    // kv.cfg names this list. It holds two servers and login.cfg one, so the count of 2 checked
    // below shows which file was read.
    kvtest::writeConfigFile(install.file("servers.cfg"), {"LoginServer=10.0.0.1,2593", "LoginServer=10.0.0.2,2594"});
    kvtest::writeConfigFile(install.file("login.cfg"), {"LoginServer=10.9.9.9,1"}); // not the named list
    // Each table has five entries, and DefaultChar=1 selects index 1 of each, hence the hues 12
    // and 22 below.
    const uint16_t speech[5] = {11, 12, 13, 14, 15}, emote[5] = {21, 22, 23, 24, 25};
    install.write("chardata.mul", kvtest::charDataBytes(speech, emote));
    // The login lists of an earlier session: start-up and shutdown both empty them.
    auto fillLoginLists = [] {
        LoginState::serverCount = 2;
        LoginState::characterCount = 1;
        std::strcpy(LoginState::characters[0].password, "secret");
        LoginState::cityCount = 1;
    };
    auto expectLoginListsEmpty = [] {
        EXPECT_EQ(LoginState::serverCount + LoginState::characterCount + LoginState::cityCount, 0);
        // Resetting the counts alone would leave the text in memory; the password itself has to be
        // gone as well.
        EXPECT_STREQ(LoginState::characters[0].password, "");
    };
    fillLoginLists();

    CApp::startup();
    ASSERT_TRUE(CApp::isStarted());
    expectLoginListsEmpty();
    // The file manager gives its path with backslashes, so the expected path is converted before
    // the comparison.
    std::string expected = install.path();
    for (char& c : expected)
        if (c == '/') c = '\\';
    EXPECT_EQ(std::string(FileManager::getHDPath()), expected);
    EXPECT_STREQ(PlayerName, "Tester");
    EXPECT_EQ(SpamLimit, 20);
    EXPECT_EQ(LoginServerCount, 2);
    EXPECT_EQ(CApp::speechHue, 12);
    EXPECT_EQ(CApp::emoteHue, 22);
    EXPECT_EQ(CApp::frameInterval, 50u);
    EXPECT_EQ(CApp::warModeRequest, -1);
    EXPECT_EQ(CApp::warModeBytes[0], 4);
    EXPECT_EQ(CApp::warModeBytes[1], 0);
    EXPECT_EQ(CApp::warModeBytes[2], 0);
    // The messenger's page history goes at shutdown.
    VisitedLinkList::Add(u"abc");
    // Moved to 0 so that the return to -1 at shutdown can be seen.
    VisitedLinkList::SetBackPosition(0);
    // Start-up has emptied the lists, so they are filled again to test shutdown by itself.
    fillLoginLists();
    CApp::shutdown();
    EXPECT_FALSE(CApp::isStarted());
    expectLoginListsEmpty();
    EXPECT_EQ(VisitedLinkList::Total(), 0);
    EXPECT_EQ(VisitedLinkList::BackPosition(), -1);
    ResetSettingsToStartValues();
}

TEST(CAppStartup, WithoutSettingsFilesTheStartValuesHold) {
    kvtest::InstallFolder install;
    ResetSettingsToStartValues();
    // These values are spoiled after the reset, so the checks below pass only if startup() itself
    // restores the start values.
    std::snprintf(PlayerName, sizeof PlayerName, "%s", "Someone");
    CacheSize = 7;
    CApp::startup();
    ASSERT_TRUE(CApp::isStarted());
    EXPECT_STREQ(PlayerName, "KV Player");
    EXPECT_EQ(CacheSize, 0);
    EXPECT_EQ(HdUsage, MaxHD);
    CApp::shutdown();
    ResetSettingsToStartValues();
}

// The data path is the folder part of ExePath, up to and including its last backslash, followed by
// the name. Without a folder the name stands alone, and an empty name then gives "./" rather than
// an empty path.
TEST(CAppStartup, DataPaths) {
    const char* const key = kGameInstallKey;
    struct Case {
        const char* exePath;
        const char* name;
        const char* path;
    } cases[] = {
        {"C:\\KV\\kvclient", "map0.mul", "C:\\KV\\map0.mul"},
        {"kvclient", "map0.mul", "map0.mul"},
        {"kvclient", "", "./"},
        {"C:\\KV\\kvclient", "", "C:\\KV\\"},
    };
    for (const Case& c : cases) {
        // The paths are taken from the registry at startup, so each row shuts the manager down,
        // writes the value and starts it again.
        FileManager::shutdown();
        plat::regSetString(key, "ExePath", c.exePath);
        FileManager::startup();
        EXPECT_STREQ(CApp::GetDataPath(c.name), c.path) << c.exePath << " " << c.name;
    }
    plat::regSetString(key, "InstCDPath", "D:\\");
    FileManager::shutdown();
    FileManager::startup();
    // Files on the CD are looked for in a "client" folder below the registered path.
    EXPECT_STREQ(CApp::get_CDpath("map0.mul"), "D:\\client\\map0.mul");
    FileManager::shutdown();
    // Registry values outlast the file manager, so they are removed lest later tests start up with
    // these paths.
    plat::regDeleteValue(key, "ExePath");
    plat::regDeleteValue(key, "InstCDPath");
}
