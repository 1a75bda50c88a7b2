// The game masters' chat: the "/i" request and its confirmation, the window's single
// announcement (command 10), typed lines (12), the game master's lines ("/m"), the end of
// the session ("/e": a notice and command 11), the layout at the divider's limit, the
// parts' kind, and the lines of the session read exactly from the messenger output.
#include "core/Settings.h"
#include "messenger/GMChatGump.h"
#include "messenger/Messenger.h"
#include "net/CGMSSock.h"
#include "render/BackBuffer.h"
#include "support/FakeMessengerServer.h"
#include "support/HookScope.h"
#include "support/TranslationLink.h"
#include "support/render/BlockFonts.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kvtest::FakeMessengerServer;

// Each UTF-16 unit becomes exactly one char, with '?' for anything outside ASCII, so lengths
// survive and the expected texts can be plain string literals.
std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 128 ? char(c) : '?');
    return out;
}

// What a window hook was asked to open. A code of -1 means the hook has not run since the last
// reset, which is how the tests prove that no dialog appeared; `owned` tells whether an owner gump
// was passed.
struct Dialog {
    int32_t x = 0, y = 0, width = 0, height = 0, code = -1;
    std::string text;
    bool owned = false;
};

// Fixture that feeds server lines straight to the client's handler and captures the dialogs it
// opens instead of showing them. The members outlive TearDown, so the windows are closed while the
// socket and the loaded art still exist.
class GMChat : public ::testing::Test {
protected:
    void SetUp() override {
        fonts.use();
        ChatFontNumber = 1;
        socket.m_sock = ::socket(AF_INET, SOCK_STREAM, 0); // the window needs a live connection
        g_messengerSocket = &socket;
        g_gmChatPlacement = ChatPlacement{};
        // Both records are function-local statics that survive from one test to the next, so each
        // test has to start by clearing them.
        confirm() = notice() = Dialog{};
        // The hooks capture nothing, so they can only reach the records through the static
        // accessors.
        messengerWindows.openConfirm = [](CGump* owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t code,
                                          const char16_t* text) {
            confirm() = Dialog{x, y, w, h, code, narrow(text), owner != nullptr};
        };
        messengerWindows.openNotice = [](CGump* owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t code,
                                         const char16_t* text) {
            notice() = Dialog{x, y, w, h, code, narrow(text), owner != nullptr};
        };
    }
    // The gumps go first, while the messenger socket is still set, because closing a chat window
    // sends "/e".
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        g_messengerSocket = nullptr;
        g_gmChatPlacement = ChatPlacement{};
        // The translation test switches this to 0; putting it back keeps that from reaching later
        // tests.
        TranslationServerAutomatic = 1;
    }
    static Dialog& confirm() {
        static Dialog d;
        return d;
    }
    static Dialog& notice() {
        static Dialog d;
        return d;
    }
    // Returns only what was written since the previous call, because `read` keeps the position
    // reached. A bare call therefore discards the output so far.
    std::vector<std::string> sent() {
        std::vector<std::string> lines;
        for (const std::u16string& l : kvtest::outputLines(socket, &read)) lines.push_back(narrow(l));
        return lines;
    }
    // Encodes the text as the server would and hands it to the client's line handler directly,
    // with no network in between.
    static void line(const std::u16string& text) {
        const std::vector<uint8_t> b = FakeMessengerServer::lineBytes(text);
        HandleMessengerLine(b.data(), int32_t(b.size()));
    }
    // Runs from the oldest line to the newest, so back() is the line added last.
    static std::vector<std::string> lines(const ChatTextBox* box) {
        std::vector<std::string> out;
        for (const ChatLine* l = box->oldestLine; l; l = l->next) out.push_back(narrow(l->text));
        return out;
    }
    // The session of "/i" accepted: the window.
    GMChatGump* accept(const std::u16string& request = u"/i\r\n7 Ann") {
        // The "/i" answer stays in the output afterwards, so a test that checks later commands
        // must read it first. The returned window can be null, which callers assert against.
        line(request);
        EXPECT_EQ(confirm().code, GM_CHAT_CONFIRM_CODE);
        MessengerConfirmed(confirm().code);
        return GMChatGump::Current();
    }

    CGMSSock socket;
    int read = 0;
    kvtest::HookScope<MessengerWindowHooks> windows{messengerWindows};
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addChatArts};
    kvtest::BlockFonts fonts{5, 5, 5};
};

TEST_F(GMChat, ARequestIsConfirmedAndTheWindowAnnouncesItselfOnce) {
    line(u"/i\r\n7 Ann Lee");
    EXPECT_EQ(confirm().text, "A GM is requesting a chat session.");
    EXPECT_FALSE(confirm().owned);
    // Centred on the screen: half of the 150 by 100 box, 75 and 50, is taken from the middle of
    // the back buffer.
    EXPECT_EQ((std::vector<int32_t>{confirm().x, confirm().y, confirm().width, confirm().height}),
              (std::vector<int32_t>{BackBuffer.width / 2 - 75, BackBuffer.height / 2 - 50, 150, 100}));
    EXPECT_EQ(GMChatGump::Current(), nullptr);
    MessengerConfirmed(0); // another confirmation's Yes opens nothing
    EXPECT_EQ(GMChatGump::Current(), nullptr);
    {
        CGMSSock closed; // nor does its own Yes without a messenger connection
        g_messengerSocket = &closed;
        MessengerConfirmed(GM_CHAT_CONFIRM_CODE);
        EXPECT_EQ(GMChatGump::Current(), nullptr);
        // Restored before `closed` goes out of scope, so the global never points at a destroyed
        // socket.
        g_messengerSocket = &socket;
    }
    MessengerConfirmed(GM_CHAT_CONFIRM_CODE);
    GMChatGump* w = GMChatGump::Current();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(CGumpManager::gmChatGump, w);
    // This is the first read of the output, so it also shows that the two refused confirmations
    // sent nothing. The name keeps its inner space.
    EXPECT_EQ(sent(), std::vector<std::string>{"/i 7 Ann Lee\r\n"});
    // With the empty placement from SetUp the window takes its default place and size.
    EXPECT_EQ((std::vector<int32_t>{w->x, w->y, w->width, w->height}), (std::vector<int32_t>{0, 0, 640, 480}));
    EXPECT_EQ(lines(w->titleBox), std::vector<std::string>{"KELVARN ONLINE GM CHAT"});
    EXPECT_EQ(lines(w->textBox), std::vector<std::string>{"Welcome to Kelvarn Online GM chat!"});
    EXPECT_EQ(CGumpManager::topGump, w);
    // Opening again brings the same window forward and sends nothing.
    EXPECT_EQ(OpenGMChatGump(), w);
    EXPECT_TRUE(sent().empty());
    // A request while the window is open is ignored.
    confirm() = Dialog{};
    line(u"/i\r\n8 Bob");
    EXPECT_EQ(confirm().code, -1);
    // The ignored request leaves the running session's number alone: still 7, not 8.
    EXPECT_EQ(GMChatSessionId, 7);
}

// 99999999999 does not fit in 32 bits and is held at INT32_MAX, a missing number reads as 0, and a
// name of 300 characters is cut to 255. No request is confirmed here, since an open window would
// make the client ignore the next one.
TEST_F(GMChat, TheRequestsNumberAndNameAreBounded) {
    struct Case {
        std::u16string request;
        int32_t session;
        std::u16string name;
    };
    const Case cases[] = {
        {u"/i\r\n99999999999 Ann", INT32_MAX, u"Ann"},
        {u"/i\r\n-5 Ann", -5, u"Ann"},
        {u"/i\r\n12", 12, u""},
        {u"/i", 0, u""},
        {u"/i\r\n3 " + std::u16string(300, u'n'), 3, std::u16string(255, u'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.request.substr(0, 20)));
        line(c.request);
        EXPECT_EQ(GMChatSessionId, c.session);
        EXPECT_EQ(GMChatName, c.name);
    }
}

TEST_F(GMChat, LinesGoBothWaysAndTheEndClosesTheWindow) {
    GMChatGump* w = accept();
    ASSERT_NE(w, nullptr);
    // Drops the "/i" answer, so the next check sees only the typed line.
    sent();
    // A click in the text focuses the input line; a typed line goes out as command 12.
    int32_t x = w->textBox->width / 2, y = w->textBox->height / 2;
    CGump::GumpToScreenCoords(w->textBox, &x, &y);
    input.click(x, y);
    EXPECT_EQ(CGumpManager::focusGump, w);
    input.text("hello there");
    input.key(13);
    EXPECT_EQ(sent(), std::vector<std::string>{"/m 7 Ann hello there\r\n"});
    w->OnChildPicked(u"picked", nullptr);
    EXPECT_EQ(narrow(w->inputBox->LastLineText()), "picked");

    line(u"/m\r\n7 Ann how can I help?");
    EXPECT_EQ(lines(w->textBox).back(), "7 Ann how can I help?");

    // Moved off the origin and resized so that the notice's place can be told from a
    // screen-centred one: 100 + 150 - 75 = 175 and 50 + 100 - 50 = 100.
    w->x = 100, w->y = 50, w->Resize(300, 200, 0);
    line(u"/e\r\n7 Ann");
    EXPECT_EQ(notice().text, "The GM has ended this chat session.");
    EXPECT_FALSE(notice().owned);
    EXPECT_EQ((std::vector<int32_t>{notice().x, notice().y, notice().width, notice().height, notice().code}),
              (std::vector<int32_t>{100 + 150 - 75, 50 + 100 - 50, 150, 100, 0}));
    EXPECT_EQ(GMChatGump::Current(), nullptr);
    EXPECT_EQ(CGumpManager::gmChatGump, nullptr);
    // Only the "/e" has gone out since the typed line, so neither picking a name nor receiving a
    // line sends anything.
    EXPECT_EQ(sent(), std::vector<std::string>{"/e 7 Ann\r\n"});
    // Lines for a window that is not open are dropped.
    notice() = Dialog{};
    line(u"/m\r\n7 Ann anyone?");
    line(u"/e");
    EXPECT_EQ(notice().code, -1);
    // The end was sent on closing; freeing the window must not send it again.
    CGumpManager::FreeClosedGumps();
    EXPECT_TRUE(sent().empty());
}

TEST_F(GMChat, TheLayoutKeepsTheInputPaneAboveTheBottomOrAtTheLimit) {
    GMChatGump* w = accept();
    ASSERT_NE(w, nullptr);
    const int32_t H = GumpArtHeight(ChatGump::FRAME_H_ART), V = GumpArtWidth(ChatGump::FRAME_V_ART);
    const int32_t A = GumpArtWidth(ChatGump::ARROW_ART), B = GumpArtHeight(ChatGump::ARROW_ART);
    struct Case {
        int32_t height, split;
    };
    // The split lies 120 above the bottom but never under 90: 211 gives 91, 210 gives exactly 90,
    // and 209 would give 89 and is held at 90.
    for (const Case c : {Case{209, 90}, Case{210, 90}, Case{211, 91}, Case{480, 360}, Case{98, 90}}) {
        SCOPED_TRACE(c.height);
        w->Resize(400, c.height, 0);
        EXPECT_EQ(w->SplitY(), c.split);
        // At height 98 the split stays at 90, leaving 8 - 2 * H for the input pane; the height is
        // held at 1 when that falls lower.
        EXPECT_EQ((std::vector<int32_t>{w->inputBox->x, w->inputBox->y, w->inputBox->width, w->inputBox->height}),
                  (std::vector<int32_t>{V, c.split + H, 400 - 2 * V, std::max(c.height - 2 * H - c.split, 1)}));
        // Top plus height comes to exactly `c.split`, so the text ends where the dividing border
        // begins.
        EXPECT_EQ((std::vector<int32_t>{w->textBox->x, w->textBox->y, w->textBox->width, w->textBox->height}),
                  (std::vector<int32_t>{A + V + 2, B + 2 * H, 400 - 2 * V - A - 2, c.split - 2 * H - B}));
        EXPECT_EQ(w->borders[3]->y, c.split);
        EXPECT_EQ(w->resizeButton->y, c.height - w->resizeButton->height - H);
    }
    EXPECT_EQ(w->titleBox->width, 400 - 2 * V - w->closeButton->width - w->minimizeButton->width);
    EXPECT_EQ(w->closeButton->x, 400 - w->closeButton->width - V);
    EXPECT_EQ(w->minimizeButton->x, 400 - w->closeButton->width - w->minimizeButton->width - V);
    // The parts answer as the game masters' chat family, not the chat's.
    for (CGump* part : std::vector<CGump*>{w, w->textBox, w->inputBox, w->titleBox, w->textScrollBar, w->borders[0]}) {
        EXPECT_EQ(part->IsGMChatWidget(), 1);
        EXPECT_EQ(part->IsChatWidget(), 0);
    }
    EXPECT_EQ(w->IsGMChatGump(), 1);
    EXPECT_EQ(w->textBox->fixedSpaceWidth, GMChatTextBox::SPACE_WIDTH);
}

TEST_F(GMChat, TheWindowOpensWhereItWasSavedAndCloseSendsTheEnd) {
    // The third and fourth values become the window's size, and the final 1 opens it minimized.
    g_gmChatPlacement = ChatPlacement{30, 40, 300, 250, 200, 120, 1};
    GMChatGump* w = accept(u"/i\r\n9 Cy");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ((std::vector<int32_t>{w->width, w->height}), (std::vector<int32_t>{300, 250}));
    EXPECT_TRUE(w->minimized);
    EXPECT_EQ(sent(), std::vector<std::string>{"/i 9 Cy\r\n"});
    // Closing from the client's side sends the same "/e" as an end announced by the server.
    CloseGumpCallback(w->closeButton->parent);
    EXPECT_EQ(sent(), std::vector<std::string>{"/e 9 Cy\r\n"});
    EXPECT_EQ(GMChatGump::Current(), nullptr);
}

TEST_F(GMChat, AClickedLineIsTranslatedAndALateTranslationGoesNowhere) {
    kvtest::TranslationLink link;
    ASSERT_TRUE(link.connected());
    TranslationServerAutomatic = 0;
    GMChatGump* w = accept();
    ASSERT_NE(w, nullptr);
    w->AddLine(u"7 Ann hallo", 0, -1, -1, "deu");
    // Lines sit at the bottom of the box, so a point 9 above its lower edge falls on the newest
    // one.
    int32_t x = 30, y = w->textBox->height - 9;
    CGump::GumpToScreenCoords(w->textBox, &x, &y);
    input.move(x, y);
    input.click(x, y);
    ASSERT_TRUE(link.answered(1));
    EXPECT_EQ(lines(w->textBox).back(), "[7 Ann hallo]");
    // The window closes while a translation is under way: the reply finds no box.
    link.server.setAutoAnswer(nullptr);
    w->AddLine(u"7 Ann tschuess", 0, -1, -1, "deu");
    input.move(x, y + 1);
    input.click(x, y + 1);
    // Waiting here makes sure the request has arrived before the window closes, so its id can be
    // used for the late reply.
    ASSERT_TRUE(link.requested(2));
    CloseGumpCallback(w);
    // Really destroys the text box, so a reply that still held on to it would touch freed memory.
    CGumpManager::FreeClosedGumps();
    // Carries the pending request's own id, so the client meets it as a genuine answer whose box
    // is gone.
    ASSERT_TRUE(link.server.sendRaw(kvtest::FakeTranslationServer::reply(link.server.requests().back().id, u"late")));
    ASSERT_TRUE(link.settled());
}

} // namespace
