// The credits: credits.dat's directives and entries, the song ring, the frame pacing on the
// fake clock, the scrolling from entry to entry, and the ways the sequence ends.
#include "app/CreditsPlayer.h"

#include "core/FileManager.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "support/ReportCapture.h"
#include "support/TempDir.h"
#include "support/InstallFolder.h"
#include "support/render/BlockFonts.h"
#include "support/render/RenderTestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int g_exitCode = -1;

class Credits : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::resetRenderState();
        m_fonts.use();
        ResetCreditsDefaults();
        SetCreditsExit([](int code) { g_exitCode = code; });
        g_exitCode = -1;
        plat::setFakeClock(true, 0xFFFFFF00u); // the clock wraps during the run
        plat::setFakeSleep(true);
        drain();
    }
    void TearDown() override {
        SetCreditsExit(nullptr);
        ResetCreditsDefaults();
        plat::setFakeSleep(false);
        plat::setFakeClock(false);
        drain();
    }
    kvtest::BlockFonts m_fonts{7, 5, 3};
    static void drain() {
        plat::Msg m;
        while (plat::peekMessage(m)) {
        }
    }
    static CreditsPlayer load(const std::string& text) {
        CreditsPlayer p;
        p.LoadText(text.data(), text.size());
        return p;
    }
    // Entries of the given heights, scrolling from the bottom edge.
    static CreditsPlayer ofHeights(const std::vector<int32_t>& heights) {
        CreditsPlayer p;
        for (int32_t h : heights) {
            CreditEntry e;
            e.text = u"line";
            e.height = h;
            p.entries.push_back(e);
        }
        p.scroll = 0;
        return p;
    }
};

TEST_F(Credits, DirectivesColourAndFontTheNextEntryOnly) {
    CreditsPlayer p = load("First\n! font 3 color #FF0000\nRed\nPlain\n\n!   defaultfont 2 defaultcolor 255\nBlue\n"
                           "! color\nAfter an empty colour\n! Color #00FF00 font 1\nFont one\n!x\n");
    ASSERT_EQ(p.entries.size(), 8u);
    const struct {
        const char* text;
        int32_t colour, font;
    } want[] = {{"First", 0x7777, 0}, {"Red", 0x7C00, 3}, {"Plain", 0x7777, 0}, {"", 0x7777, 0},
                {"Blue", 0x001F, 2},  {"After an empty colour", 0x001F, 2}, {"Font one", 0x001F, 1}};
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(p.entries[i].text, std::u16string(want[i].text, want[i].text + std::strlen(want[i].text)));
        EXPECT_EQ(p.entries[i].colour, want[i].colour);
        EXPECT_EQ(p.entries[i].font, want[i].font);
    }
    // "!x" is no directive line but an entry.
    EXPECT_EQ(p.entries[7].text, u"!x");
    // The defaults stay changed for the next file of the run.
    CreditsPlayer q = load("Again\n");
    EXPECT_EQ(q.entries[0].colour, 0x001F);
    EXPECT_EQ(q.entries[0].font, 2);
    // Bytes above 127 are widened as they are.
    CreditsPlayer r = load("caf\xE9\r\n");
    EXPECT_EQ(r.entries[0].text, std::u16string(u"caf\u00E9"));
    CreditsPlayer onlySongs;
    EXPECT_FALSE(onlySongs.LoadText("! song 4\n", 9));
}

TEST_F(Credits, SongsAlternateAndTheListHoldsThirtyTwo) {
    CreditsPlayer p = load("! song 3\n! song 5\nx\n");
    EXPECT_EQ(p.songs.Current(), 3);
    p.HandleMessage(plat::MM_MCINOTIFY);
    EXPECT_EQ(p.songs.Current(), 5);
    p.HandleMessage(plat::MM_MCINOTIFY);
    EXPECT_EQ(p.songs.Current(), 3);
    EXPECT_EQ(p.done, 0);

    std::string many;
    for (int i = 0; i < 33; ++i) many += "! song " + std::to_string(i) + "\n";
    kvtest::ReportCapture reports;
    CreditsPlayer q = load(many + "x\n");
    EXPECT_EQ(q.songs.count, 32);
    EXPECT_TRUE(reports.sawPart("song 32 is dropped"));

    CyclicIntList none;
    EXPECT_EQ(none.Next(), -1);
    EXPECT_EQ(none.Current(), -1);
    EXPECT_EQ(none.cursor, 0);
}

TEST_F(Credits, FramesArePacedAndLateFramesCatchUp) {
    FrameTimer t;
    t.startTick = 0xFFFFFFF0u;
    t.endTick = 0x00000010u; // 32 ms across the wrap
    t.Accumulate();
    EXPECT_EQ(t.budget, 1);
    EXPECT_FALSE(t.IsBehind());
    t.startTick = 100;
    t.endTick = 200;
    t.Accumulate();
    EXPECT_EQ(t.budget, -66);
    EXPECT_TRUE(t.IsBehind());
    EXPECT_EQ(t.FramesToSkip(), 2);
    EXPECT_EQ(t.budget, 0);

    // On time: one pixel a frame, each frame waiting out its 33 ms.
    CreditsPlayer p = ofHeights({30, 30});
    p.Step();
    EXPECT_EQ(p.scroll, 1);
    const uint64_t slept = plat::fakeSleptMs();
    p.Step();
    EXPECT_EQ(plat::fakeSleptMs() - slept, 33u);
    EXPECT_EQ(p.scroll, 2);
    // Late by 70 ms: the next step moves three pixels and does not wait.
    p.timer.budget = -70;
    const uint64_t before = plat::fakeSleptMs();
    p.Step();
    EXPECT_EQ(p.scroll, 5);
    EXPECT_EQ(plat::fakeSleptMs(), before);
}

TEST_F(Credits, EntriesScrollOffInHeightPlus480Frames) {
    CreditsPlayer one = ofHeights({30});
    for (int i = 0; i < 30 + 480 - 1; ++i) one.Step();
    EXPECT_EQ(one.done, 0);
    one.Step();
    EXPECT_EQ(one.done, 1);
    EXPECT_EQ(one.scroll, 510);

    // From a 30-pixel entry to an 18-pixel one: the second stays where it was drawn.
    CreditsPlayer two = ofHeights({30, 18});
    for (int i = 0; i < 509; ++i) two.Step();
    // The second entry's top: 480 - scroll + 30.
    EXPECT_EQ(CreditsPlayer::SCREEN_H - two.scroll + 30, 1);
    two.Step();
    EXPECT_EQ(two.firstEntry, 1);
    EXPECT_EQ(CreditsPlayer::SCREEN_H - two.scroll, 0);
    two.Step();
    EXPECT_EQ(CreditsPlayer::SCREEN_H - two.scroll, -1);
    for (int i = 0; i < 17; ++i) two.Step();
    EXPECT_EQ(two.done, 1);
}

TEST_F(Credits, KeysButtonsAndClosingEndThem) {
    const uint32_t enders[] = {plat::WM_KEYDOWN, plat::WM_LBUTTONDOWN, plat::WM_LBUTTONUP, plat::WM_RBUTTONDOWN,
                               plat::WM_RBUTTONUP};
    for (uint32_t m : enders) {
        CreditsPlayer p = ofHeights({30});
        p.Step();
        plat::postMessage(m, 0, 0);
        p.Step();
        EXPECT_EQ(p.done, 1) << m;
        EXPECT_EQ(p.scroll, 1) << m;
    }
    CreditsPlayer moved = ofHeights({30});
    plat::postMessage(plat::WM_MOUSEMOVE, 0, 0);
    moved.Step();
    EXPECT_EQ(moved.done, 0);
    EXPECT_EQ(g_exitCode, -1);
    CreditsPlayer closed = ofHeights({30});
    plat::postMessage(plat::WM_CLOSE, 0, 0);
    closed.Step();
    EXPECT_EQ(g_exitCode, 1);
    EXPECT_EQ(closed.done, 1);
}

// A letter that ends the credits is not typed into the field that takes the keys after them:
// its character, queued behind the key-down, goes with it; what follows stays.
TEST_F(Credits, TheKeyThatEndsThemTypesNothing) {
    CreditsPlayer p = ofHeights({30});
    p.Step();
    plat::postMessage(plat::WM_KEYDOWN, 'A', 0);
    plat::postMessage(plat::WM_CHAR, 'a', 0);
    plat::postMessage(plat::WM_MOUSEMOVE, 0, 0);
    plat::postMessage(plat::WM_CHAR, 'b', 0);
    p.Step();
    ASSERT_EQ(p.done, 1);
    plat::Msg m;
    ASSERT_TRUE(plat::peekMessage(m));
    EXPECT_EQ(m.message, plat::WM_MOUSEMOVE);
    ASSERT_TRUE(plat::peekMessage(m));
    EXPECT_EQ(m.message, plat::WM_CHAR);
    EXPECT_EQ(m.wParam, uint64_t('b'));
}

TEST_F(Credits, NoFileShowsNothing) {
    kvtest::TempDir dir;
    kvtest::useInstallFolder(dir.path());
    CreditsPlayer p;
    EXPECT_FALSE(p.Run());
    EXPECT_FALSE(p.Load());
    kvtest::forgetInstallFolder();
}

} // namespace
