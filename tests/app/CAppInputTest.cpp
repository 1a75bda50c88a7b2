// Typed characters, the target cursor and the cursor services.
#include "core/AppState.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "app/AppServices.h"
#include "app/CApp.h"
#include "net/ShardConnection.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "support/HookScope.h"
#include "support/ShardClient.h"
#include "support/datagen/FontFiles.h"
#include "support/testshard/TestShard.h"
#include "support/ui/TestGumps.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/MouseManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/obj_mem.h"
#include "world/objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using kvtest::Bytes;

// Records the codes it receives in order, so a test can tell what reached the focus gump and what
// was held back.
struct KeyGump : CGump {
    GumpLife Life() override { return GumpLife::Program; }
    std::vector<int> keys;
    int32_t OnKey(int32_t code) override {
        keys.push_back(code);
        return 1;
    }
};

// The line takes characters in the world, in a font that has them; it is not shown.
struct CAppTyping : ::testing::Test {
    CInputWindow line;
    kvtest::HookScope<InputWindowHooks> lineHooks{inputWindowHooks};
    bool savedInWorld = false;
    void SetUp() override {
        // The global points into the fixture, so TearDown must clear it before line is destroyed.
        inputWindow = &line;
        CGumpManager::focusGump = nullptr;
        CApp::targeting = false;
        inputWindowHooks.showLine = InputWindowHooks{}.showLine;
        const kvtest::Bytes fonts = kvtest::demoFontsFile().bytes();
        FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
        // Saved because the tests change this global themselves; TearDown puts it back.
        savedInWorld = AppState::inWorld;
        AppState::inWorld = true;
    }
    void TearDown() override {
        inputWindow = nullptr;
        CGumpManager::focusGump = nullptr;
        CApp::targeting = false;
        AppState::inWorld = savedInWorld;
        FontManager::FreeFonts();
    }
};
} // namespace

TEST_F(CAppTyping, KeyboardStepsGoNeitherToTheFocusGumpNorToTheLine) {
    // Indexed by -1 - code: code -1 gives 7, code -2 gives 0 and code -8 gives 3.
    const int expected[8] = {7, 0, 1, 6, 2, 5, 4, 3}; // codes -1 to -8
    for (int i = 0; i < 8; ++i) EXPECT_EQ(CApp::KeyStepDirection(-1 - i), expected[i]) << -1 - i;
    // 0 and -9 are the neighbours of the range -8 to -1; -1 as a result means no step.
    for (int code : {0, -9, 1, 27, -100}) EXPECT_EQ(CApp::KeyStepDirection(code), -1) << code;

    KeyGump gump;
    // Runs once without a focus gump, when characters would go to the line, and once with one. The
    // casts give both list elements the same type, which the loop's list needs.
    for (CGump* focus : {static_cast<CGump*>(nullptr), static_cast<CGump*>(&gump)}) {
        CGumpManager::focusGump = focus;
        for (int code = -1; code >= -8; --code) CApp::HandleCharacter(code);
    }
    EXPECT_TRUE(gump.keys.empty());
    EXPECT_EQ(line.Text(), "");
}

TEST_F(CAppTyping, CharactersGoToTheFocusGumpElseToTheInputLine) {
    CApp::HandleCharacter('h');
    CApp::HandleCharacter('i');
    CApp::HandleCharacter(9); // Tab without a focus gump: nothing
    CApp::HandleCharacter(27);
    EXPECT_EQ(line.Text(), "hi");

    // From here the gump takes the characters, Tab and Escape included, and the line must keep the
    // text typed before.
    KeyGump gump;
    CGumpManager::focusGump = &gump;
    CApp::HandleCharacter('x');
    CApp::HandleCharacter(9);
    CApp::HandleCharacter(27); // no prompt, no target: like Tab
    CApp::HandleCharacter(-5); // steps never go to the gump
    EXPECT_EQ(gump.keys, (std::vector<int>{'x', 9, 27}));
    EXPECT_EQ(line.Text(), "hi");
}

// The redraw at the end of each frame rebuilds the line while the frame counter is on, in
// the world and, for the line made there, outside it; never while the setting is off.
TEST_F(CAppTyping, TheFrameCounterSettingAloneDecidesTheLinesRedraw) {
    // Static so that the lambda below can use them without a capture. The counter is set to 0
    // again because a static keeps its value if the test runs twice in one process.
    static int shows = 0;
    static kvtest::TestGump shownLine(0, 0, 1, 1, 0);
    shows = 0;
    inputWindowHooks.showLine = [](CGump*, const char*, const char16_t*, int32_t, int32_t) {
        ++shows;
        return static_cast<CGump*>(&shownLine);
    };
    const uint8_t savedCounter = FrameCounter;
    // shows is the running total after each step, not the calls of that step: the last row repeats
    // 2 because no call may be added with the counter off.
    const struct {
        uint8_t counter;
        bool inWorld;
        int shows;
    } steps[] = {{0, true, 0}, {1, true, 1}, {1, false, 2}, {0, false, 2}};
    for (const auto& s : steps) {
        FrameCounter = s.counter;
        AppState::inWorld = s.inWorld;
        CApp::RedrawInputLine();
        EXPECT_EQ(shows, s.shows) << int(s.counter) << " " << s.inWorld;
    }
    FrameCounter = savedCounter;
}

namespace {
// Typing with a connection to the test shard, which receives what is sent.
struct CAppTypingOnline : CAppTyping {
    kvtest::TestShard shard;
    void SetUp() override {
        CAppTyping::SetUp();
        ASSERT_NE(kvtest::connectClient(shard), nullptr);
    }
    void TearDown() override {
        kvtest::disconnectClient(shard);
        CAppTyping::TearDown();
    }
    // All eight bytes of the serial and the id differ, so a swapped order shows up in the expected
    // messages.
    void pendPrompt(bool unicode) {
        line.promptPending = true;
        line.promptUnicode = unicode;
        line.promptSerial = 0x01020304;
        line.promptId = 0x0A0B0C0D;
    }
};
} // namespace

// With a prompt and a target both pending, one Escape must settle only the prompt: the target
// stays active and the gump never sees code 27.
TEST_F(CAppTypingOnline, EscapeAnswersAPromptBeforeItCancelsATarget) {
    KeyGump gump;
    CGumpManager::focusGump = &gump;
    pendPrompt(false);
    CApp::targeting = true;
    CApp::HandleCharacter('a'); // to the gump, the line stays as it is
    CApp::HandleCharacter(27);
    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m));
    // 0x9A: serial, prompt id, code 0, an empty text.
    EXPECT_EQ(m, (Bytes{0x9A, 0x00, 0x10, 0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 0, 0x00}));
    EXPECT_FALSE(line.promptPending);
    EXPECT_TRUE(CApp::targeting);
    EXPECT_EQ(gump.keys, (std::vector<int>{'a'}));
    CApp::targeting = false;
}

TEST_F(CAppTypingOnline, PromptReplyInBothForms) {
    // Fixes the code that the 0xC2 messages carry as 'd', 'e', 'u' and a zero.
    inputWindowHooks.userLanguageCode = [] { return "deu"; };
    // The lengths follow from the parts: "ok" with its terminator makes 15 + 3 = 18 (0x12); the
    // Unicode form has 15 + 4 for the language code, plus 2 for each character, so 23 (0x17) for
    // two and 19 (0x13) for none.
    struct Case {
        bool unicode;
        int32_t code;
        const char* text;
        Bytes sent;
    };
    const Case cases[] = {
        {false, 1, "ok", {0x9A, 0x00, 0x12, 1, 2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 1, 'o', 'k', 0}},
        // Widened to UTF-16 units, low byte first, with the language code and no terminator.
        {true, 1, "o\xE9", {0xC2, 0x00, 0x17, 1, 2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 1, 'd', 'e', 'u', 0, 'o', 0, 0xE9, 0}},
        {true, 0, "", {0xC2, 0x00, 0x13, 1, 2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 0, 'd', 'e', 'u', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pendPrompt(c.unicode);
        // Gives the line text and a mode other than 0, so that the checks below prove the reply
        // resets them.
        line.OnChar('x');
        line.mode = 2;
        line.SendPromptReply(c.code, c.text);
        Bytes m;
        ASSERT_TRUE(shard.receiveMessage(m));
        EXPECT_EQ(m, c.sent);
        EXPECT_FALSE(line.promptPending);
        EXPECT_FALSE(line.promptUnicode);
        EXPECT_EQ(line.Text(), "");
        EXPECT_EQ(line.mode, 0);
    }
}

TEST_F(CAppTypingOnline, EscapeCancelsTheTargetCursor) {
    // Cursors other than the default pointer are shown only in the world.
    AppState::inWorld = true;
    // Set before SetTargetCursor because the cancel message must carry both back.
    TargetCursorId = 0x01020304;
    TargetCursorFlag = 1;
    CApp::SetTargetCursor();
    EXPECT_EQ(MouseManager::GetCursor(), CApp::CURSOR_TARGET);
    CApp::HandleCharacter(27);
    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m));
    // After the first two bytes come the cursor id, high byte first, and the flag 1.
    EXPECT_EQ(m, (Bytes{0x6C, 0x00, 0x01, 0x02, 0x03, 0x04, 0x01, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_FALSE(CApp::targeting);
    // The flag was 1, so this shows that cancelling clears it.
    EXPECT_EQ(TargetCursorFlag, 0);
    EXPECT_EQ(MouseManager::GetCursor(), CApp::CURSOR_NORMAL);
    AppState::inWorld = false;
}

TEST(CAppInput, DefaultCursorAfterAGump) {
    AppState::inWorld = true;
    // Covers both edges of the two id ranges that give cursor 0, 1 to 8 and 31 to 38, with their
    // neighbours 0, 9, 30 and 39, which give 17.
    struct Case {
        int id, cursor;
    } cases[] = {{0, 17}, {1, 0}, {8, 0}, {9, 17}, {30, 17}, {31, 0}, {38, 0}, {39, 17}, {-1, 17}, {1000, 17}};
    for (const Case& c : cases) {
        // 5 is neither expected result, so a call that left the cursor alone would fail.
        MouseManager::SetCursor(5);
        SetDefaultCursor(c.id);
        EXPECT_EQ(MouseManager::GetCursor(), c.cursor) << c.id;
    }
    AppState::inWorld = false;
    MouseManager::SetCursor(0);
    EXPECT_EQ(MouseManager::GetCursor(), 17); // outside the world, the default pointer
}

TEST(CAppPicture, ClearGameViewFollowsTheRing) {
    // A buffer larger than the 640 x 480 game view, its ring start close to the end.
    BackBufferState saved = BackBuffer;
    const int32_t w = 660, h = 490, n = w * h;
    std::vector<uint16_t> pixels(n, 0x7fff);
    BackBuffer.bits = pixels.data();
    BackBuffer.width = w;
    BackBuffer.height = h;
    // The ring starts 3 rows and 17 pixels before the end, so the view's fourth row wraps to the
    // buffer's beginning at x = 17.
    BackBuffer.start = n - 3 * w - 17;
    CApp::ClearGameView();
    int32_t cleared = 0;
    // The count shows that no more and no fewer pixels were cleared than the view holds; the
    // sampled loop below shows that they are the right ones.
    for (uint16_t p : pixels) cleared += p == 0;
    EXPECT_EQ(cleared, 640 * 480);
    for (int32_t y = 0; y < 480; y += 7)
        for (int32_t x = 0; x < 640; x += 13) ASSERT_EQ(pixels[(y * w + x + BackBuffer.start) % n], 0) << x << "," << y;
    EXPECT_EQ(pixels[(0 * w + 640 + BackBuffer.start) % n], 0x7fff); // right of the view

    // Unlike the view, this must also clear the margin, since the buffer is 20 columns and 10 rows
    // larger.
    CApp::ClearBackBuffer();
    for (uint16_t p : pixels) ASSERT_EQ(p, 0);
    // bits points into the local vector, so the saved state has to return before the vector goes
    // away.
    BackBuffer = saved;
}

TEST(CAppPicture, ResetWorldStartsTheRingOverAndClearsThePlayersLight) {
    BackBufferState saved = BackBuffer;
    BackBuffer.start = 1234;
    // Column and row are derived from the same start, so the three fields agree before the reset
    // and each has to be cleared.
    BackBuffer.startColumn = 1234 % BackBuffer.width;
    BackBuffer.startRow = 1234 / BackBuffer.width;
    CPlayerMobile* player = new CPlayerMobile(0x1234, 400, 0);
    player->personalLight = 5;
    CObjectManager::SetPlayer(player);
    CApp::ResetWorld();
    EXPECT_EQ(BackBuffer.start, 0);
    EXPECT_EQ(BackBuffer.startColumn, 0);
    EXPECT_EQ(BackBuffer.startRow, 0);
    EXPECT_EQ(player->personalLight, 0);
    // Takes the player out of the manager before Release, so that the manager does not keep
    // pointing at it.
    CObjectManager::SetPlayer(nullptr);
    player->Release();
    BackBuffer = saved;
}
