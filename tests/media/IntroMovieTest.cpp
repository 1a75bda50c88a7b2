// The intro on a memory screen: which files it plays, what stops it, what it leaves behind.
#include "media/IntroMovie.h"

#include "platform/Clock.h"
#include "platform/PresentTarget.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "LanguageSection.h"
#include "support/InstallFolder.h"
#include "support/datagen/LanguageFiles.h"
#include "support/datagen/QmFrames.h"
#include "support/datagen/QmWriter.h"

#include <gtest/gtest.h>

using namespace kvtest;

namespace {

int32_t g_music = 1;
std::vector<int32_t> g_musicCalls;

class IntroMovie : public ::testing::Test {
protected:
    InstallFolder install;
    plat::MemoryPresentTarget screen;
    void SetUp() override {
        plat::setFakeSleep(true);
        plat::setClientSize(640, 480);
        Display::SetPresentTarget(&screen);
        plat::Msg m;
        while (plat::peekMessage(m)) {
        }
        g_musicCalls.clear();
        introMovieHooks.musicEnabled = [] { return g_music; };
        introMovieHooks.enableMusic = [](int32_t on) { g_musicCalls.push_back(on); };
    }
    void TearDown() override {
        introMovieHooks = IntroMovieHooks{};
        Display::SetPresentTarget(nullptr);
        plat::setFakeSleep(false);
        plat::Msg m;
        while (plat::peekMessage(m)) {
        }
    }
    // A movie of n 320x240 key frames, no audio.
    void writeMovie(int frames) {
        const QmBytes key = qmSampleFrames(320, 240).key;
        QmWriter w;
        for (int i = 0; i < frames; ++i) w.video(1, key);
        w.end();
        install.write("music/intro.wve", std::string(w.bytes().begin(), w.bytes().end()));
    }
};

TEST_F(IntroMovie, WithoutFilesNothingHappens) {
    PlayIntroMovie();
    EXPECT_EQ(screen.presents(), 0);
    EXPECT_TRUE(g_musicCalls.empty());
    EXPECT_FALSE(moviePlaying);
}

TEST_F(IntroMovie, PlaysEveryFrameCentredAndRestoresMusicAsItWas) {
    writeMovie(4);
    for (int32_t before : {1, 0}) {
        SCOPED_TRACE(before);
        g_music = before;
        g_musicCalls.clear();
        const int32_t presents = screen.presents();
        PlayIntroMovie();
        EXPECT_EQ(screen.presents() - presents, 4 + 1); // the frames and the one clearing
        EXPECT_EQ(g_musicCalls, (std::vector<int32_t>{0, before}));
        EXPECT_FALSE(moviePlaying);
        EXPECT_FALSE(IntroMovieAbandoned());
        // 320x240 doubled across and on every second line fills 640x480; the odd lines stay black.
        EXPECT_EQ(screen.width(), 640);
        EXPECT_NE(screen.frameAt(320, 240), 0);
        EXPECT_EQ(screen.frameAt(320, 241), 0);
    }
}

TEST_F(IntroMovie, KeyOrClickStopsAndCloseOrQuitIsHandedOn) {
    writeMovie(6);
    struct Case {
        uint32_t message;
        uint64_t wParam;
        bool abandoned;
    } cases[] = {
        {plat::WM_KEYDOWN, plat::VK_SPACE, false},
        {plat::WM_LBUTTONDOWN, 0, false},
        {plat::WM_RBUTTONDOWN, 0, false},
        {plat::WM_SYSCOMMAND, plat::SC_RESTORE, false},
        {plat::WM_QUIT, 3, true},
        {plat::WM_CLOSE, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const int32_t presents = screen.presents();
        plat::postMessage(c.message, c.wParam, 0);
        PlayIntroMovie();
        EXPECT_EQ(screen.presents() - presents, 1) << "stopped after the first frame";
        EXPECT_EQ(IntroMovieAbandoned(), c.abandoned);
        plat::Msg m;
        const bool waiting = plat::peekMessage(m);
        EXPECT_EQ(waiting, c.abandoned);
        if (waiting) {
            EXPECT_EQ(m.message, c.message);
            EXPECT_EQ(m.wParam, c.wParam);
        }
    }
}

TEST_F(IntroMovie, SubtitleOfTheFrameIsShownAtRow200) {
    writeMovie(3);
    static LanguageSection section;
    SectionData d;
    d.sectionName = "intro";
    d.strings = {u"line"};
    d.times = {{2, 2}};
    const std::string bytes = sectionIff(d);
    ASSERT_TRUE(section.loadFromMemory("intro", reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()),
                                       "intro.enu"));
    introMovieHooks.introSection = [] { return &section; };
    introMovieHooks.measureText = [](const CUnicodeString*, int32_t& w, int32_t& h) {
        w = 100;
        h = 1;
    };
    introMovieHooks.drawText = [](const Surface& s, const CUnicodeString*, int32_t x, int32_t y, uint16_t colour) {
        for (int32_t c = x; c < x + 100; ++c) s.row(y)[c] = colour;
    };
    // The last frame is frame 2: its row 200 is screen row 400, from x 270 to 369.
    PlayIntroMovie();
    EXPECT_EQ(screen.frameAt(270, 400), 31);
    EXPECT_EQ(screen.frameAt(369, 400), 31);
    EXPECT_NE(screen.frameAt(370, 400), 31);
    EXPECT_NE(screen.frameAt(269, 400), 31);
}

} // namespace
