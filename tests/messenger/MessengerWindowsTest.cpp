// The messenger windows a player opens directly, against the fake messenger server over a
// live connection: the web page window (start page, internal links, Back through the
// history, the title, "leaving" only in the world), the mailbox (the list asked for on
// opening, Reply/Forward/open asking for a body or opening their window, deletes and given
// cards confirmed and sent for the messages asked about, the buttons' states, closing it
// closes the windows it opened and says so), the address book (send, card deletion and new
// descriptions on the entry asked about, marked entries) and the address picker.
#include "app/DesktopStore.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "messenger/MessageListBox.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerStores.h"
#include "messenger/MessengerWindows.h"
#include "net/CGMSSock.h"
#include "support/FakeMessengerServer.h"
#include "support/HookScope.h"
#include "support/datagen/DesktopFiles.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/render/BlockFonts.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/Desktop.h"
#include "world/GumpRef.h"
#include "ui/HTMLBox.h"
#include "ui/HTMLDocument.h"
#include "ui/UiHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// An HTML window with nothing of its own (an editor or reader the mailbox only points at).
class PlainWindow : public HTMLGump {
public:
    // Used two ways below: as a stack object whose address alone goes into OpenMessageEditor, and
    // as a linked heap window that the mailbox is expected to close.
    GumpLife Life() override { return GumpLife::Program; }
};

using kvtest::FakeMessengerServer;
using Listed = FakeMessengerServer::ListedMessage;
using Entry = FakeMessengerServer::BookEntry;
using Lines = std::vector<std::u16string>;

// Makes UTF-16 text comparable with plain literals and readable in failure output. Each unit of
// 128 or above becomes one '?', so the length in units is kept, and a surrogate pair gives two.
std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 128 ? char(c) : '?');
    return out;
}

// What the windows asked of the editors, the reader and the dialogs, one text a call.
std::vector<std::string>& opened() {
    // The hooks installed in SetUp are lambdas without captures and so cannot reach fixture
    // members. This static is what they share with the tests. It outlives a test, which is why
    // SetUp clears it; within a test the order of entries is the order of calls.
    static std::vector<std::string> o;
    return o;
}
// The questions asked: the asking window and its code.
struct Question {
    // Kept to be compared with the window under test; nothing here calls through it.
    CGump* owner;
    int32_t code;
    // The question's wording, or "name/description" when the description editor was asked for.
    std::string text;
};
std::vector<Question>& questions() {
    static std::vector<Question> q;
    return q;
}

// Each test runs the real client windows over a real socket to a fake server in the same process.
// Dialogs, editors and readers are replaced by hooks that only record the request, so a test plays
// the user's part itself by calling OnAnswer. Commands are checked as the text the server
// received.
class MessengerWindows : public ::testing::Test {
protected:
    // The message list, the address book and the visited links are global, so leftovers of an
    // earlier test are cleared before anything else. The server address and the hooks are in place
    // before the connection is made.
    void SetUp() override {
        fonts.use();
        ClearMessages();
        ClearAddressBook();
        VisitedLinkList::Clear();
        MessengerPending = MessengerPendingRequest{};
        opened().clear();
        questions().clear();
        // The port is known only once the fake server is up, so the address is built here. The
        // page requests below name the host without this port.
        std::snprintf(MessengerServer, sizeof MessengerServer, "127.0.0.1:%u", unsigned(server.port()));
        MessengerUserNumber = 5;
        std::strcpy(MessengerMailDomain, "mail.kv");
        g_messengerSocket = &sock;
        messengerHooks.playSound = [](int32_t id) { opened().push_back("sound " + std::to_string(id)); };
        // Records the question and the dialog's place separately, so a test can check either.
        // Nothing is opened, and no answer comes unless the test gives one.
        messengerWindows.openConfirm = [](CGump* owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t code,
                                          const char16_t* text) {
            questions().push_back({owner, code, narrow(text)});
            opened().push_back("confirm " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                               std::to_string(h));
        };
        // The last three numbers are the start entry, the message replied to and the message
        // forwarded, with -1 for one that does not apply. A reply to message 1 ends in "-1 1 -1",
        // a forward of it in "-1 -1 1".
        messengerWindows.openMessageEditor = [](CGump* owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t start,
                                                int32_t reply, int32_t forward) {
            opened().push_back(std::string("editor ") + owner->label + " " + std::to_string(x) + "," + std::to_string(y) +
                               " " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(start) + " " +
                               std::to_string(reply) + " " + std::to_string(forward));
        };
        messengerWindows.openMessageReader = [](CGump* owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t index) {
            opened().push_back(std::string("reader ") + owner->label + " " + std::to_string(x) + "," + std::to_string(y) +
                               " " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(index));
        };
        messengerWindows.openEditDescription = [](CGump* owner, int32_t x, int32_t y, int32_t w, int32_t h, int32_t code,
                                                  const char16_t* name, const char16_t* description) {
            questions().push_back({owner, code, narrow(name) + "/" + narrow(description)});
            opened().push_back("description " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) +
                               "x" + std::to_string(h));
        };
        // The connection needs both ends to be served, so the test pumps them until the server
        // sees the client. A failure here is fatal, and the test body is then not run.
        ASSERT_TRUE(sock.Connect(CGMSSock::MESSENGER_PORT));
        ASSERT_TRUE(until([&] { return server.connected(); }));
    }
    // Windows go first, while the socket pointer is still set, because closing some of them sends
    // a command. The pointer is then cleared, as the socket is a fixture member and dies with the
    // fixture.
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        // Closing a window does not release it at once; this second step frees those that were
        // closed.
        CGumpManager::FreeClosedGumps();
        AppState::inWorld = false;
        g_messengerSocket = nullptr;
        MessengerServer[0] = 0;
        MessengerUserNumber = -1;
        std::strcpy(MessengerMailDomain, "localhost");
        ClearMessages();
        ClearAddressBook();
        VisitedLinkList::Clear();
    }

    // Runs server and client in turn on this one thread until `done` holds. The tests use it
    // instead of sleeping, and the result tells whether the condition was met.
    bool until(const std::function<bool()>& done) { return server.pollWith(sock, done); }
    // The commands the server received since the last call, after `count` of them came.
    Lines received(size_t count) {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. When too few commands come, the shorter list is returned and the
        // caller's comparison fails too.
        EXPECT_TRUE(until([&] { return server.commands().size() >= seen + count; }));
        // Waiting for `count` commands would miss one too many. The extra pause lets a surplus
        // command arrive and spoil the comparison, and it makes received(0) a check that nothing
        // was sent.
        settle();
        // The min keeps the start iterator inside the list even if `seen` were past its end.
        Lines out(server.commands().begin() + long(std::min(seen, server.commands().size())), server.commands().end());
        seen = server.commands().size();
        return out;
    }
    // A little time for anything else the client sends.
    void settle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
        // The result is ignored, since the elapsed time is the whole condition; what matters is
        // that both ends are served meanwhile.
        until([&] { return std::chrono::steady_clock::now() > end; });
    }
    // The server sends a line and the client handles it.
    void serverSays(const std::u16string& line, const std::function<bool()>& handled) {
        // A failed ASSERT leaves this helper only. The calling test is marked as failed but
        // carries on with its next statement.
        ASSERT_TRUE(server.sendLine(line));
        ASSERT_TRUE(until(handled));
    }
    void fillList(const std::vector<Listed>& messages) {
        // The list counts as handled once the store holds as many messages as were sent. A
        // replacement should therefore differ in size from the list before it, as where four
        // messages follow three; with equal sizes the wait could end too early.
        serverSays(FakeMessengerServer::listLine(messages), [n = messages.size()] { return MessageCount() == int32_t(n); });
    }
    void fillBook(const std::vector<Entry>& entries) {
        // Waits on the entry count as fillList does, so a replacing book should have another
        // number of entries: the tests go from three to four.
        serverSays(FakeMessengerServer::bookLine(entries), [n = entries.size()] { return AddressBookCount() == int32_t(n); });
    }
    // The subject is "S" and the last digit of the id, so ids 2 and 12 would both get "S2". The
    // tests tell messages apart by id, not by subject.
    static Listed message(int32_t id, const char16_t* fromName, const char16_t* fromAddress) {
        Listed m;
        m.id = id, m.toName = u"", m.fromName = fromName, m.fromAddress = fromAddress, m.read = 1;
        m.subject = u"S" + std::u16string(1, char16_t(u'0' + id % 10));
        return m;
    }
    void press(HTMLGump* window, int32_t kind) {
        CButtonGump* b = window->buttons[kind];
        ASSERT_NE(b, nullptr);
        // Tests often set a selection directly, so the enabled states are brought up to date
        // before the click. A button that ends up disabled is still clicked, which lets a test
        // show that nothing happens.
        window->UpdateButtons();
        int32_t sx = 0, sy = 0;
        // The click is a screen position two pixels inside the button, not a call on the button.
        // It goes through the normal input path, so the window has to be reachable there.
        CGump::GumpToScreenCoords(b, &sx, &sy);
        input.click(sx + 2, sy + 2);
        input.run(20);
    }
    static MessageListGump* mailbox() { return static_cast<MessageListGump*>(CGumpManager::messengerListGump); }
    // The mailbox open on the list (its "/s " taken), one group expanded with messages
    // first .. last selected.
    MessageListGump* openMailbox(const std::vector<Listed>& messages, int32_t first = -1, int32_t last = -1) {
        // The list request is checked before the server answers it. The selection bounds are
        // indexes into the message list, both included: 3 and 5 select three messages, and the
        // default -1 selects none.
        OpenMessengerGump();
        EXPECT_EQ(received(1), Lines{u"/s \r\n"});
        fillList(messages);
        MessageListGump* list = mailbox();
        list->messageList->selectionFirst = first, list->messageList->selectionLast = last;
        list->messageList->Render();
        return list;
    }
    // Ids in the order of the store, so a comparison checks which messages are left and their
    // order as well.
    static std::vector<int32_t> ids() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < MessageCount(); ++i) out.push_back(MessageAt(i)->messageId);
        return out;
    }
    // A button the window does not have is skipped, not counted as disabled. The result runs in
    // the order of the button constants, so the expected lists have to be written in that order.
    static std::vector<int32_t> disabledButtons(const HTMLGump* window) {
        std::vector<int32_t> out;
        for (int32_t kind = HTML_BUTTON_OK; kind < HTML_BUTTON_KINDS; ++kind)
            if (window->buttons[kind] && window->buttons[kind]->disabled) out.push_back(kind);
        return out;
    }

    // Members are destroyed in reverse order of declaration, so the server outlives the socket
    // connected to it.
    FakeMessengerServer server;
    CGMSSock sock;
    // How many of the server's commands earlier received() calls have already handed out.
    size_t seen = 0;
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addMessengerArts};
    kvtest::BlockFonts fonts{5, 5, 5};
    kvtest::HookScope<MessengerHooks> hooks{messengerHooks};
    kvtest::HookScope<MessengerWindowHooks> windows{messengerWindows};
};

// ---- web page window -----------------------------------------------------------------------

TEST_F(MessengerWindows, TheWebPageAsksForItsStartPageFollowsInternalLinksAndGoesBack) {
    // Internal links reach the messenger as the composition root has them do.
    uiHooks.sendMessengerCommand = [](int32_t command, const char16_t* text) { SendMessengerCommand(command, text); };
    OpenWebPageGump();
    auto* page = static_cast<WebPageGump*>(CGumpManager::webPageGump);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title, u"LOADING");
    // The start page is built from the server's host alone; the port in MessengerServer does not
    // appear in it.
    EXPECT_EQ(received(1), Lines{u"/g http://127.0.0.1/default.htm\r\n"});
    OpenWebPageGump(); // raised, not opened twice, nothing asked
    EXPECT_EQ(CGumpManager::webPageGump, page);

    // The "/h " line carries the page itself. Its TITLE replaces "LOADING", which is the sign that
    // the page was handled, and the page then stands as entry 0 in the visited links.
    serverSays(u"/h  <TITLE>Home</TITLE><BODY><A INT HREF=\"/news.htm\">news</A></BODY>",
               [&] { return page->title == u"Home"; });
    EXPECT_EQ(VisitedLinkList::Total(), 1);
    EXPECT_EQ(VisitedLinkList::BackPosition(), 0);
    // The link, where the page painted it.
    HTMLDocument* doc = page->bodyBox->Document();
    ASSERT_EQ(doc->LinkCount(), 1);
    ASSERT_FALSE(doc->links[0]->rects.empty());
    // The rectangle is in the box's own coordinates and the mouse calls go straight to the box, so
    // no conversion to screen positions is needed.
    const ScreenRect r = doc->links[0]->rects[0];
    page->bodyBox->OnLButtonDown(r.left + 1, r.top + 1);
    page->bodyBox->OnLButtonUp(r.left + 1, r.top + 1);
    // The list holds everything sent since the first request, so this also shows that opening the
    // page a second time asked for nothing.
    EXPECT_EQ(received(1), Lines{u"/g /news.htm\r\n"});
    // The followed link is entered in the history when it is asked for; the server has sent no
    // page for it yet.
    EXPECT_EQ(VisitedLinkList::Total(), 2);

    // Back shows the page that was left, then the followed one again, and so on.
    press(page, HTML_BUTTON_BACK);
    EXPECT_EQ(received(1), Lines{u"/g http://127.0.0.1/default.htm\r\n"});
    press(page, HTML_BUTTON_BACK);
    EXPECT_EQ(received(1), Lines{u"/g /news.htm\r\n"});
    press(page, HTML_BUTTON_BACK);
    EXPECT_EQ(received(1), Lines{u"/g http://127.0.0.1/default.htm\r\n"});

    // A failed page shows the failure text under a title of its own.
    serverSays(u"/f", [&] { return page->title == u"KELVARN ONLINE"; });
    EXPECT_EQ(narrow(page->bodyBox->Text()), "Cannot load the requested page.");
}

TEST_F(MessengerWindows, BackWithTheStartPageAloneSendsItOnceAndLeavingIsSaidOnlyInTheWorld) {
    for (bool inWorld : {false, true}) {
        // The history belongs to the program, not to the window, so the first round's position
        // would otherwise carry over into the second.
        VisitedLinkList::Clear();
        AppState::inWorld = inWorld;
        // Zero width and height make the window take its default size. Building it directly,
        // unlike OpenWebPageGump, sends no request, so the next command seen is the one from Back.
        auto* page = new WebPageGump(0, 0, 0, 0);
        EXPECT_EQ(page->width, 320);
        EXPECT_EQ(page->height, 160);
        page->UpdateButtons();
        EXPECT_TRUE(disabledButtons(page).empty());
        press(page, HTML_BUTTON_BACK);
        EXPECT_EQ(received(1), Lines{u"/g http://127.0.0.1/default.htm\r\n"});
        // Back has used up the only entry: the position drops from the start page to -1, and the
        // next button update disables Back.
        EXPECT_EQ(VisitedLinkList::BackPosition(), -1);
        page->UpdateButtons();
        EXPECT_EQ(disabledButtons(page), std::vector<int32_t>{HTML_BUTTON_BACK});
        // Clicks the disabled button. Nothing is checked at once, but a request sent here would
        // turn up in the list compared after the window is closed.
        press(page, HTML_BUTTON_BACK);
        page->Destroy(1);
        page->Destroy(1); // a second close frees nothing twice
        EXPECT_EQ(CGumpManager::webPageGump, nullptr);
        // The two closes together give a single "leaving" in the world and none outside it.
        EXPECT_EQ(received(inWorld ? 1 : 0), inWorld ? Lines{u"ECHO: leaving\r\n"} : Lines{});
        CGumpManager::FreeClosedGumps();
    }
}

// ---- mailbox -------------------------------------------------------------------------------

TEST_F(MessengerWindows, TheMailboxAsksForTheListPlaysItsSoundAndIsOpenedOnce) {
    MessageListGump* list = openMailbox({message(3, u"Bob", u"7@kv")});
    EXPECT_EQ(list->title, u"Messages");
    EXPECT_EQ((std::vector<int32_t>{list->x, list->y, list->width, list->height}), (std::vector<int32_t>{120, 90, 400, 400}));
    EXPECT_EQ(opened(), std::vector<std::string>{"sound 81"});
    ASSERT_NE(list->messageList->groupRowsBefore[0], nullptr);
    EXPECT_EQ(narrow(list->messageList->groupRowsBefore[0]->cell->Text()), "1 Message from Bob");

    // Opening a minimised mailbox restores the same window and asks for a fresh list. The sound is
    // not played again, so the recorded calls stay at one.
    CGump::Minimize(list);
    OpenMessengerGump();
    EXPECT_EQ(received(1), Lines{u"/s \r\n"});
    EXPECT_EQ(mailbox(), list);
    EXPECT_EQ(list->minimized, 0);
    EXPECT_EQ(opened().size(), 1u);
}

// A loaded desktop keeps the two windows' rectangles (a file's size cut to what a screen
// can be) and, with the messenger connected, reopens the windows that were open there: the
// web page minimised as it was saved, the mailbox asking for its list.
TEST_F(MessengerWindows, TheDesktopReopensTheWebPageAndTheMailboxAtTheirSavedPlaces) {
    // The number after the height is the minimised flag: 1 for the web page, 0 for the mailbox.
    // The width of 99999 is there to go beyond the limit and is expected to come back as 8192.
    const std::string bytes = kvtest::DesktopBytes(0)
                                  .savedWindow(DSK_WEBPAGE, 15, 25, 99999, 300, 1, 1)
                                  .savedWindow(DSK_MESSENGER, 30, 40, 420, 320, 0, 1)
                                  .bytes();
    DesktopFile file;
    ASSERT_TRUE(ReadDesktopFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), file));
    DesktopStore::Apply(file, false);
    // The saved windows are stored from DSK_GMCHAT on, so a window's slot is its kind minus that
    // first kind.
    EXPECT_EQ(Desktop::state.savedWindows[DSK_WEBPAGE - DSK_GMCHAT].width, 8192);
    CGump* page = CGumpManager::webPageGump;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->minimized, 1);
    CGump::Restore(page);
    // The width is left out here, as the saved one was cut; its limit is checked on the stored
    // record above.
    EXPECT_EQ((std::vector<int32_t>{page->x, page->y, page->height}), (std::vector<int32_t>{15, 25, 300}));
    ASSERT_NE(mailbox(), nullptr);
    EXPECT_EQ((std::vector<int32_t>{mailbox()->x, mailbox()->y, mailbox()->width, mailbox()->height}),
              (std::vector<int32_t>{30, 40, 420, 320}));
    // Both windows send a request on reopening. The order is not fixed by this test, so the
    // mailbox's one is searched for.
    const Lines sent = received(2);
    EXPECT_NE(std::find(sent.begin(), sent.end(), u"/s \r\n"), sent.end());
    // This state is global and TearDown does not touch it, so the records are reset here to keep
    // them out of later tests.
    for (DesktopRecord& kept : Desktop::state.savedWindows) kept = DesktopRecord{};
}

TEST_F(MessengerWindows, ReplyForwardAndOpenAskForAMissingBodyElseOpenTheirWindow) {
    struct Case {
        int32_t button;
        bool loaded;
        const char* opens;  // the window asked for, or "" when the body is asked for
        int32_t pending;
    };
    const Case cases[] = {
        {HTML_BUTTON_REPLY, false, "", PENDING_REPLY},
        {HTML_BUTTON_FORWARD, false, "", PENDING_FORWARD},
        {MESSENGER_OPEN_BUTTON, false, "", PENDING_READ},
        {HTML_BUTTON_REPLY, true, "editor MessageListGump 5,5 400x400 -1 1 -1", -1},
        {HTML_BUTTON_FORWARD, true, "editor MessageListGump 5,5 400x400 -1 -1 1", -1},
        {MESSENGER_OPEN_BUTTON, true, "reader MessageListGump 0,0 400x400 1", -1},
    };
    // The second message is selected: index 1, id 4. The two numbers differ so that a mix-up
    // shows: the server is asked by id ("/r 4"), while the editor and the reader are given the
    // index 1.
    MessageListGump* list = openMailbox({message(3, u"Bob", u"7@kv"), message(4, u"Bob", u"7@kv")}, 1, 1);
    for (const Case& c : cases) {
        opened().clear();
        // The case before may have left a pending request and recorded calls, so each case starts
        // from empty ones.
        MessengerPending = MessengerPendingRequest{};
        MessageAt(1)->bodyLoaded = c.loaded ? 1 : 0;
        if (c.button == MESSENGER_OPEN_BUTTON) list->HandleButtonPress(c.button);
        else press(list, c.button);
        if (*c.opens) {
            EXPECT_EQ(opened(), std::vector<std::string>{c.opens});
            EXPECT_EQ(received(0), Lines{});
        } else {
            EXPECT_TRUE(opened().empty());
            EXPECT_EQ(received(1), Lines{u"/r 4\r\n"}) << c.button;
            // The pending request remembers what to do once the body arrives, and that the
            // mailbox, not the reader, asked for it.
            EXPECT_EQ(MessengerPending.action, c.pending);
            EXPECT_EQ(MessengerPending.fromList, 1);
            EXPECT_EQ(MessengerPending.fromReader, 0);
        }
    }
    // New message and the address book need no selection.
    opened().clear();
    press(list, HTML_BUTTON_NEW_MESSAGE);
    EXPECT_EQ(opened(), std::vector<std::string>{"editor MessageListGump 5,5 400x400 -1 -1 -1"});
    press(list, HTML_BUTTON_ADDRESS_BOOK);
    ASSERT_NE(OpenAddressBook, nullptr);
    EXPECT_EQ((std::vector<int32_t>{OpenAddressBook->x, OpenAddressBook->y, OpenAddressBook->width, OpenAddressBook->height}),
              (std::vector<int32_t>{100, 100, 400, 400}));
}

TEST_F(MessengerWindows, ADeleteConfirmedSendsTheAskedMessagesStillSelectedEvenAfterTheListChanged) {
    std::vector<Listed> six;
    for (int32_t id = 1; id <= 6; ++id) six.push_back(message(10 + id, u"Bob", u"7@kv"));
    // Ids run from 11 to 16, so indexes 3 to 5 are the messages 14, 15 and 16.
    MessageListGump* list = openMailbox(six, 3, 5);
    press(list, HTML_BUTTON_DELETE);
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0].owner, list);
    EXPECT_EQ(questions()[0].code, MSG_ANSWER_DELETE_SEVERAL);
    EXPECT_EQ(questions()[0].text, "Are you sure you want to delete these messages?");
    // The dialog is centred in the 400x400 mailbox: (400 - 260) / 2 = 70 and (400 - 190) / 2 =
    // 105.
    EXPECT_EQ(opened().back(), "confirm 70,105 260x190");
    EXPECT_TRUE(list->OnAnswer(MSG_ANSWER_DELETE_SEVERAL, nullptr, 0));
    EXPECT_EQ(received(3), (Lines{u"/o 14\r\n", u"/o 15\r\n", u"/o 16\r\n"}));
    EXPECT_EQ(ids(), (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(list->messageList->selectionFirst, -1);
    // A second answer has nothing left to delete.
    EXPECT_TRUE(list->OnAnswer(MSG_ANSWER_DELETE_SEVERAL, nullptr, 0));
    EXPECT_EQ(received(0), Lines{});

    // A new list between question and answer: the asked message, where it is now.
    list->messageList->selectionFirst = list->messageList->selectionLast = 1; // id 12
    list->messageList->Render();
    press(list, HTML_BUTTON_DELETE);
    EXPECT_EQ(questions().back().code, MSG_ANSWER_DELETE);
    EXPECT_EQ(questions().back().text, "Are you sure you want to delete this message?");
    Listed newer = message(9, u"Bob", u"7@kv");
    // Message 9 comes in front, so id 12 moves from index 1 to index 2. A delete that had kept the
    // index 1 would now hit id 11.
    fillList({newer, message(11, u"Bob", u"7@kv"), message(12, u"Bob", u"7@kv"), message(13, u"Bob", u"7@kv")});
    EXPECT_EQ(MessageAt(2)->messageId, 12);
    EXPECT_EQ(list->messageList->selectionFirst, 2); // the selection followed its message
    list->OnAnswer(MSG_ANSWER_DELETE, nullptr, 0);
    EXPECT_EQ(received(1), Lines{u"/o 12\r\n"});
    EXPECT_EQ(ids(), (std::vector<int32_t>{9, 11, 13}));

    // An answer after the selection was cleared, or moved to another message, deletes nothing.
    for (int32_t after : {-1, 0}) {
        // -1 clears the selection, 0 moves it to id 9, while the question was about id 11. A
        // message is deleted only if it was both asked about and is still selected.
        SCOPED_TRACE(after);
        list->messageList->selectionFirst = list->messageList->selectionLast = 1; // id 11
        list->messageList->Render();
        press(list, HTML_BUTTON_DELETE);
        list->messageList->selectionFirst = list->messageList->selectionLast = after;
        list->OnAnswer(MSG_ANSWER_DELETE, nullptr, 0);
        EXPECT_EQ(received(0), Lines{});
        EXPECT_EQ(ids(), (std::vector<int32_t>{9, 11, 13}));
    }
}

TEST_F(MessengerWindows, AGivenCardDeletesItsSendersCardAndAsksForTheListWithoutDeletingOnTheServer) {
    MessageListGump* list =
        openMailbox({message(3, u"Ann", u"5@kv"), message(4, u"Bob", u"7@kv"), message(5, u"Bob", u"7@kv")}, 0, 0);
    // Only Ann, the sender of the selected message, is in the book with a card to delete; Bob's
    // address is left out for the second half of the test.
    fillBook({{u"5@kv", u"Ann", u"friend"}, {u"9@kv", u"Cy", u""}});
    press(list, HTML_BUTTON_DELETE_CARD);
    EXPECT_EQ(questions().back().code, MSG_ANSWER_DELETE_CARD);
    EXPECT_EQ(questions().back().text,
              "This will permanently delete the greeting card you gave Ann. Are you sure you want to do this?");
    list->OnAnswer(MSG_ANSWER_DELETE_CARD, nullptr, 0);
    // The card goes with "/v", carrying the entry's address, name and description, and a list
    // request follows. No "/o" is sent, yet the message leaves the local list.
    EXPECT_EQ(received(2), (Lines{u"/v <5@kv> \"Ann\" (friend)\r\n", u"/s \r\n"}));
    EXPECT_EQ(ids(), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(AddressBookCount(), 1);

    // Several cards of senders not in the book: the messages go, one list request.
    list->messageList->selectionFirst = 0, list->messageList->selectionLast = 1;
    list->messageList->Render();
    press(list, HTML_BUTTON_DELETE_CARD);
    EXPECT_EQ(questions().back().code, MSG_ANSWER_DELETE_SEVERAL_CARDS);
    EXPECT_EQ(questions().back().text,
              "This will permanently delete all of these greeting cards. Are you sure you want to do this?");
    list->OnAnswer(MSG_ANSWER_DELETE_SEVERAL_CARDS, nullptr, 0);
    // No book entry matches 7@kv, so no "/v" is sent for either message.
    EXPECT_EQ(received(1), Lines{u"/s \r\n"});
    EXPECT_EQ(MessageCount(), 0);
}

TEST_F(MessengerWindows, TheMailboxButtonsFollowTheSelectionAndTheOpenEditor) {
    MessageListGump* list = openMailbox({message(3, u"Bob", u"7@kv")});
    PlainWindow editor;
    // Index 5 lies beyond the single message and has to count as no selection. An open editor
    // blocks Reply, Forward and New Message but leaves the two delete buttons to the selection.
    const struct {
        int32_t selection;
        bool editing;
        std::vector<int32_t> disabled;
    } cases[] = {
        {-1, false, {HTML_BUTTON_REPLY, HTML_BUTTON_DELETE, HTML_BUTTON_DELETE_CARD, HTML_BUTTON_FORWARD}},
        {0, false, {}},
        {5, false, {HTML_BUTTON_REPLY, HTML_BUTTON_DELETE, HTML_BUTTON_DELETE_CARD, HTML_BUTTON_FORWARD}},
        {0, true, {HTML_BUTTON_REPLY, HTML_BUTTON_FORWARD, HTML_BUTTON_NEW_MESSAGE}},
        {-1, true,
         {HTML_BUTTON_REPLY, HTML_BUTTON_DELETE, HTML_BUTTON_DELETE_CARD, HTML_BUTTON_FORWARD, HTML_BUTTON_NEW_MESSAGE}},
    };
    for (const auto& c : cases) {
        list->messageList->selectionFirst = list->messageList->selectionLast = c.selection;
        OpenMessageEditor = c.editing ? &editor : nullptr;
        list->UpdateButtons();
        EXPECT_EQ(disabledButtons(list), c.disabled) << c.selection << " " << c.editing;
    }
    // The editor is a local object, so the global pointer must be cleared before it goes out of
    // scope and TearDown closes the windows.
    OpenMessageEditor = nullptr;
}

TEST_F(MessengerWindows, ClosingTheMailboxClosesWhatItOpenedAndTellsTheServer) {
    MessageListGump* list = openMailbox({message(3, u"Bob", u"7@kv")});
    auto* editor = new PlainWindow;
    CGump::Link(editor, nullptr);
    OpenMessageEditor = editor;
    auto* reader = new PlainWindow;
    CGump::Link(reader, nullptr);
    OpenMessageReader = reader;
    press(list, HTML_BUTTON_ADDRESS_BOOK);
    HTMLGump* book = OpenAddressBook;
    ASSERT_NE(book, nullptr);
    auto* picker = new AddressPickerGump(editor, 0, 0, 0, 0);
    // A body request still waiting on behalf of the mailbox. Closing has to drop it, which shows
    // as action -1 at the end.
    MessengerPending = MessengerPendingRequest{PENDING_READ, 1, 0};

    // The windows are freed after the step: watched through references their close clears.
    GumpRef refs[5];
    CGump* const all[5] = {list, editor, reader, book, picker};
    for (int i = 0; i < 5; ++i) refs[i].set(all[i]);
    // The windows opened since may cover the mailbox, and the Close button is pressed by a click
    // at its screen position.
    CGump::BringToFront(list, 0);
    press(list, HTML_BUTTON_CLOSE);
    // One "/y " is all the server hears, although five windows close.
    EXPECT_EQ(received(1), Lines{u"/y \r\n"});
    for (const GumpRef& ref : refs) EXPECT_EQ(ref.get(), nullptr);
    for (HTMLGump* open : {OpenMessageEditor, OpenMessageReader, OpenAddressBook, OpenAddressPicker})
        EXPECT_EQ(open, nullptr);
    EXPECT_EQ(CGumpManager::messengerListGump, nullptr);
    EXPECT_EQ(MessengerPending.action, -1);
}

// ---- address book and picker ---------------------------------------------------------------

TEST_F(MessengerWindows, TheAddressBookSendsDeletesAndDescribesTheEntryItAskedAbout) {
    fillBook({{u"5@kv", u"Ann", u"friend"}, {u"9@kv", u"Cy", u""}, {u"1@kv", u"Staff", u"\x01"}});
    auto* book = new AddressBookGump(nullptr, 10, 10, 0, 0);
    EXPECT_EQ(book->title, u"Addresses");
    EXPECT_EQ(OpenAddressBook, book);
    // Looked up by address, so the test does not depend on the order in which the book keeps its
    // entries.
    const int32_t ann = AddressBookIndexByAddress(u"5@kv");
    book->addressList->selection = ann;
    book->addressList->Render();

    press(book, HTML_BUTTON_SEND);
    EXPECT_EQ(opened().back(), "editor AddressBookGump 5,5 400x400 " + std::to_string(ann) + " -1 -1");
    press(book, HTML_BUTTON_DELETE_CARD);
    EXPECT_EQ(questions().back().code, MSG_ANSWER_DELETE_CARD);
    // The book's question adds the description after the name, unlike the mailbox's question,
    // which names the sender only.
    EXPECT_EQ(questions().back().text,
              "This will permanently delete the greeting card you gave Ann (friend). Are you sure you want to do this?");
    press(book, HTML_BUTTON_EDIT_DESCRIPTION);
    EXPECT_EQ(questions().back().code, MSG_ANSWER_DESCRIPTION);
    EXPECT_EQ(questions().back().text, "Ann/friend");
    // Centred in the 400x400 book: (400 - 250) / 2 = 75 and (400 - 150) / 2 = 125.
    EXPECT_EQ(opened().back(), "description 75,125 250x150");

    // A new book arrives first: Ann moves down a place; the answers still name her.
    fillBook({{u"2@kv", u"Al", u""}, {u"5@kv", u"Ann", u"friend"}, {u"9@kv", u"Cy", u""}, {u"1@kv", u"Staff", u"\x01"}});
    EXPECT_EQ(book->addressList->selection, AddressBookIndexByAddress(u"5@kv"));
    // Both questions are still open at this point, and each answer finds its entry on its own. The
    // line break is dropped from the command, giving "bestfriend", but stays in the stored
    // description.
    EXPECT_TRUE(book->OnAnswer(MSG_ANSWER_DESCRIPTION, u"best\r\nfriend", 0));
    EXPECT_EQ(received(1), Lines{u"/a <5@mail.kv> <5@kv> \"Ann\" (bestfriend)\r\n"});
    EXPECT_EQ(AddressBookByAddress(u"5@kv")->description, u"best\r\nfriend");
    EXPECT_TRUE(book->OnAnswer(MSG_ANSWER_DELETE_CARD, nullptr, 0));
    // The deletion sends the description just set, not the "friend" that stood in the question.
    EXPECT_EQ(received(2), (Lines{u"/v <5@kv> \"Ann\" (bestfriend)\r\n", u"/s \r\n"}));
    EXPECT_EQ(AddressBookByAddress(u"5@kv"), nullptr);
    EXPECT_EQ(AddressBookCount(), 3);
}

TEST_F(MessengerWindows, AMarkedEntryCannotBeDeletedOrDescribedAndTheEditorBlocksSending) {
    // The marker here is the character 2, where the test before used 1; either one as the
    // description makes a marked entry.
    fillBook({{u"5@kv", u"Ann", u""}, {u"1@kv", u"Staff", u"\x02"}});
    auto* book = new AddressBookGump(nullptr, 0, 0, 0, 0);
    PlainWindow editor;
    // A marked entry can still be written to: only deleting and describing are blocked. An open
    // editor blocks Send alone.
    const struct {
        const char16_t* address; // selected entry, null for none
        bool editing;
        std::vector<int32_t> disabled;
    } cases[] = {
        {nullptr, false, {HTML_BUTTON_SEND, HTML_BUTTON_DELETE_CARD, HTML_BUTTON_EDIT_DESCRIPTION}},
        {u"5@kv", false, {}},
        {u"1@kv", false, {HTML_BUTTON_DELETE_CARD, HTML_BUTTON_EDIT_DESCRIPTION}},
        {u"5@kv", true, {HTML_BUTTON_SEND}},
    };
    for (const auto& c : cases) {
        book->addressList->selection = c.address ? AddressBookIndexByAddress(c.address) : -1;
        OpenMessageEditor = c.editing ? &editor : nullptr;
        book->UpdateButtons();
        EXPECT_EQ(disabledButtons(book), c.disabled);
    }
    // Cleared before the local editor ends, as the pointer outlives this function.
    OpenMessageEditor = nullptr;
}

// A message editor that keeps the answers it is given.
class Editor : public HTMLGump {
public:
    GumpLife Life() override { return GumpLife::Program; }
    // Links itself on construction, so it is created with new and closed through Destroy like
    // other windows.
    Editor() { Link(this, nullptr); }
    bool OnAnswer(int32_t code, const char16_t*, int32_t index) override {
        // Stores code and entry index as one text, "50 1" for code 50 and entry 1; the text
        // argument is not kept.
        answers.push_back(std::to_string(code) + " " + std::to_string(index));
        return true;
    }
    std::vector<std::string> answers;
};

TEST_F(MessengerWindows, ThePickerHandsTheChosenEntryToItsEditorAndCloses) {
    fillBook({{u"5@kv", u"Ann", u""}, {u"9@kv", u"Cy", u""}});
    auto* editor = new Editor;
    GumpRef editorRef(editor);
    // Watched through a reference because the next picker closes this one, after which a plain
    // pointer could not be tested.
    GumpRef first(new AddressPickerGump(editor, 0, 0, 0, 0));
    EXPECT_EQ((std::vector<int32_t>{first.get()->width, first.get()->height}), (std::vector<int32_t>{400, 200}));
    // A second picker replaces the first.
    auto* second = new AddressPickerGump(editor, 0, 0, 0, 0);
    GumpRef secondRef(second);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(OpenAddressPicker, second);
    press(second, HTML_BUTTON_OK); // nothing chosen: closes only
    EXPECT_TRUE(editor->answers.empty());
    EXPECT_EQ(secondRef.get(), nullptr);

    auto* third = new AddressPickerGump(editor, 0, 0, 0, 0);
    GumpRef thirdRef(third);
    ASSERT_NE(third->addressList->rows[1], nullptr);
    int32_t sx = 0, sy = 0;
    // This choice is made by a real click on the second row, which checks the way from row to
    // selection; the other selections are set directly.
    CGump::GumpToScreenCoords(third->addressList->rows[1], &sx, &sy);
    input.click(sx + 3, sy + 3);
    input.run(20);
    EXPECT_EQ(third->addressList->selection, 1);
    press(third, HTML_BUTTON_OK);
    EXPECT_EQ(editor->answers, std::vector<std::string>{"50 1"});
    EXPECT_EQ(thirdRef.get(), nullptr);
    EXPECT_EQ(OpenAddressPicker, nullptr);

    // The editor gone first: OK closes the picker and reaches no one.
    auto* fourth = new AddressPickerGump(editor, 0, 0, 0, 0);
    GumpRef fourthRef(fourth);
    // An entry is chosen, so OK does have something to hand over and the missing editor is what
    // stops it.
    fourth->addressList->selection = 0;
    editor->Destroy(1);
    press(fourth, HTML_BUTTON_OK);
    EXPECT_EQ(fourthRef.get(), nullptr);
    EXPECT_EQ(editorRef.get(), nullptr);
    // A picker may also have no owner from the start; Cancel then simply closes it.
    auto* fifth = new AddressPickerGump(nullptr, 0, 0, 0, 0);
    GumpRef fifthRef(fifth);
    press(fifth, HTML_BUTTON_CANCEL);
    EXPECT_EQ(fifthRef.get(), nullptr);
}

} // namespace
