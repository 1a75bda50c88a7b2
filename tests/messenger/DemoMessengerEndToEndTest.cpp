// The demo's messenger, help queue and ping answers in the real client against the demo shard
// program (kvdemoshard, with its messenger server beside it), reached as a person would:
// - the demo account's mailbag opens the mailbox of the messenger server; a letter is read
//   and answered, the mailbag dropped on the neighbour gives a greeting card, and the help
//   button brings the game master's chat, which ends when the player says bye; pressed again
//   while the call waits, it brings the help mail form to the support desk;
//   the address book edits an entry and deletes a given card's, a new letter's recipient
//   comes from the address picker, and letters are forwarded and deleted;
// - the game master's login (a later run of the client on the same demo shard) brings the
//   help queue with the demo's call, the web page window of its desktop, and the answered
//   letter in its mailbox; a resolution from the queue's menu closes the call;
// - the shard list's ping sort orders the demo's three shards by their answers.
// What the servers got is read from the demo shard's output and its mail file.
#include "support/ClientRun.h"
#include "support/DemoPing.h"
#include "support/Subprocess.h"
#include "support/TempDir.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DesktopFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t PLAYER = 0x1234;
// The default desktop's paperdoll (262 pixels wide) stands beside the 640-pixel game view,
// kept on the screen: its mailbag at (80, 4) and its help button at (185, 44) within it.
constexpr int DOLL_WIDTH = 262, DOLL_Y = 0;
// The game masters' chat window opens at (0, 0), 640 x 480: its close button at the top right.
constexpr int GM_CHAT_CLOSE_X = 629, GM_CHAT_CLOSE_Y = 11;
// The game master's web page window stands at (150, 30), 340 x 260; the start page's "Town news"
// link is its seventh line (after the heading and the wrapped welcome text).
constexpr int PAGE_X = 150, PAGE_Y = 30, PAGE_W = 340, PAGE_H = 260;
constexpr int NEWS_LINK_X = 200, NEWS_LINK_Y = 245;
// The shard list (screen pixels): its item area, its rows and the ping button of its sort row.
constexpr int LIST_X = 150, LIST_Y = 90, ITEMS_LEFT = LIST_X + 74, ITEMS_TOP = LIST_Y + 10, ROW_HEIGHT = 20;
constexpr int PING_X = LIST_X + 296 + 20, PING_Y = LIST_Y + 316 - 40 + 10;
// Brenna, the neighbour, stands east of the player in the middle of the view.
constexpr int BRENNA_X = 364, BRENNA_Y = 215;
// A messenger window's frame: its top row (the title's) and bottom row (the buttons') are
// BAND high, its sides 20 wide; the content starts 5 below the top row.
constexpr int BAND = 36;
// The mailbox stands at (120, 90); its list box 10 pixels in and 41 down, the rows below the
// box's 16-pixel frame and the headings' row.
constexpr int ROW_X = 120 + 10 + 16 + 40, HEADER_Y = 90 + BAND + 5 + 16 + 18 + 9;
// A messenger window's buttons (30 x 16) sit on its bottom frame row at their
// placements: 1 at the left, 5 at the right; in a window 400 wide 2 in the middle and 6 to 9
// spread between.
constexpr int rightButtonX(int width) { return width - 20 - 30 - 5 + 15; }
constexpr int BUTTON_1 = 25 + 15, BUTTON_2 = 185 + 15, BUTTON_5 = rightButtonX(400), BUTTON_7 = 153 + 15,
              BUTTON_8 = 217 + 15, BUTTON_9 = 281 + 15;
constexpr int buttonsY(int windowY, int height) { return windowY + height - BAND + 8; }
// The mailbox (400 x 400): New message at 1, Delete given card at 7, Forward at 8, Delete at 9,
// Address book at 5.
constexpr int MAILBOX_X = 120, MAILBOX_Y = 90, MAILBOX_SIZE = 400;
// The address book and the picker open a quarter of their opener's size in from the screen's
// corner (400 x 400 and 400 x 200, their least sizes); their entries are rows of 18 pixels
// below the list's 16-pixel frame: the marked support desk first, then by name.
constexpr int BOOK_X = MAILBOX_SIZE / 4, BOOK_Y = MAILBOX_SIZE / 4, BOOK_SIZE = 400;
constexpr int entryY(int windowY, int entry) { return windowY + BAND + 5 + 16 + 18 * entry + 9; }
constexpr int GUEST_ENTRY = 1, NEWCOMER_ENTRY = 2;
// The book's child dialogs stand in its middle: the description editor (250 x 150, its edit
// row 72 pixels down) and the confirmation (260 x 190, Yes at 1); the mailbox's the same.
constexpr int DESCRIPTION_X = BOOK_X + 75, DESCRIPTION_Y = BOOK_Y + 125, DESCRIPTION_W = 250, DESCRIPTION_H = 150;
constexpr int CONFIRM_DX = MAILBOX_SIZE / 2 - 130, CONFIRM_DY = MAILBOX_SIZE / 2 - 95, CONFIRM_H = 190;
// A message editor (the mailbox's size, at least 450 wide): its recipient field at (120, 41),
// its subject field at (120, 87), its body below; Send at 1. A new message opens at (5, 5), a
// forward (once its body came) at (0, 0); the picker a quarter of the editor in.
constexpr int EDITOR_W = 450, EDITOR_H = MAILBOX_SIZE, PICKER_X = EDITOR_W / 4, PICKER_Y = EDITOR_H / 4;
constexpr int PICKER_W = 400, PICKER_H = 200;
// The reader opens at (0, 0) with the mailbox's size (450 x 400); its buttons sit on the bottom
// frame row, Reply first.
constexpr int READER_BUTTONS_Y = 400 - BAND + 7, READER_REPLY_X = 20 + 5 + 8;
// The reply editor opens over the reader at (5, 5) with its size; Send sits at placement 4.
constexpr int EDITOR_BUTTONS_Y = 5 + READER_BUTTONS_Y, EDITOR_SEND_X = 290;

class DemoShardEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        const char* build = std::getenv("KV_BUILD_DIR");
        ASSERT_NE(build, nullptr);
        demo = std::make_unique<kvtest::Subprocess>(std::string(build) + "/tests/support/kvdemoshard", folder.path(),
                                                    std::vector<std::string>{"DEMO_LOGIN_PORT=0", "DEMO_MAIL_FILE=" + mailFile()});
        ASSERT_TRUE(demoSays("ping ", 20000)) << demo->stderrText();
        useLoginPort(uint16_t(printed("login")));
        std::vector<std::string> lines;
        for (const std::string& line : kvtest::demoConfigLines())
            if (line.rfind("AcctID=", 0) != 0) lines.push_back(line);
        lines.push_back("MessengerServer=127.0.0.1:" + std::to_string(printed("messenger")));
        lines.push_back("MessengerMailDomain=kelvarn.demo");
        lines.push_back("MessengerUserNumber=4");
        ASSERT_TRUE(kvtest::writeConfigFile(install.file("kv.cfg"), lines));
        // The demo install's default desktop (a first login opens the paperdoll) and its
        // characters' own files.
        ASSERT_TRUE(kvtest::writeDemoDesktop(install.path()));
        ASSERT_TRUE(kvtest::writeDemoCharacterFiles(install.path(), PLAYER));
    }
    void TearDown() override {
        finish();
        if (demo) demo->terminate();
    }

    std::string mailFile() const { return folder.file("mail.txt"); }
    // The number the demo shard printed after `name`.
    int printed(const std::string& name) const {
        const std::string out = demo->stdoutText();
        const size_t at = out.find(name + " ");
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + name.size() + 1);
    }
    // Waits until the demo shard's output holds `text` (after what was there at `from`).
    bool demoSays(const std::string& text, int timeoutMs = kWaitMs, size_t from = 0) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (demo->stdoutText().find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Frames until the demo shard's output holds `text` after its present end.
    bool framesUntilDemoSays(const std::string& text, size_t from) {
        return framesUntil([&] { return demo->stdoutText().find(text, from) != std::string::npos; }, [] {});
    }
    size_t demoEnd() const { return demo->stdoutText().size(); }
    // The mail file's record of mailbox `owner`'s address-book entry for mailbox `number`:
    // "name, description"; empty when none.
    std::string bookLine(int owner, int number) const {
        std::istringstream in(kvtest::readFile(mailFile()));
        const std::string start = "book\t" + std::to_string(owner) + "\t" + std::to_string(number) + "@";
        for (std::string line; std::getline(in, line);)
            if (line.rfind(start, 0) == 0) return line.substr(line.find('\t', start.size()) + 1);
        return {};
    }
    // The id the mail file gives the letter with `subject` in mailbox `owner`; -1 when none.
    int mailId(const std::string& subject, int owner) const {
        std::istringstream in(kvtest::readFile(mailFile()));
        const std::string owned = std::string("\t").append(std::to_string(owner)).append("\t");
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find('\t', 5);
            if (line.rfind("mail\t", 0) == 0 && line.find("\t" + subject + "\t") != std::string::npos &&
                at != std::string::npos && line.compare(at, owned.size(), owned) == 0)
                return std::atoi(line.c_str() + 5);
        }
        return -1;
    }
    // The mail file's record of the letter with `subject` in mailbox `owner`, from its owner
    // field on ("owner, read, to address, to name, from address, from name, date, subject,
    // body"); empty when none.
    std::string mailLine(const std::string& subject, int owner) const {
        std::istringstream in(kvtest::readFile(mailFile()));
        const std::string start = std::string("\t").append(std::to_string(owner)).append("\t");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("mail\t", 0) != 0 || line.find("\t" + subject + "\t") == std::string::npos) continue;
            const size_t at = line.find('\t', 5);
            if (at != std::string::npos && line.compare(at, start.size(), start) == 0) return line.substr(at + 1);
        }
        return {};
    }
    bool framesUntilLogged(const std::string& text) {
        return framesUntil([&] { return log().find(text) != std::string::npos; }, [] {});
    }

    // The main menu to the world: account and password, the default shard and the first
    // character, each with Enter, until the shard has the player in the world.
    void playAs(const std::string& account, const std::string& password) {
        const size_t from = demoEnd();
        ASSERT_TRUE(control.key(VK_TAB));
        ASSERT_TRUE(control.text(account));
        ASSERT_TRUE(control.key(VK_TAB));
        ASSERT_TRUE(control.text(password));
        ASSERT_TRUE(control.key(VK_RETURN));
        ASSERT_TRUE(control.frames(20));
        ASSERT_TRUE(control.key(VK_RETURN));
        ASSERT_TRUE(control.frames(20));
        ASSERT_TRUE(control.key(VK_RETURN));
        ASSERT_TRUE(framesUntilDemoSays("in world at", from)) << demo->stdoutText();
        ASSERT_TRUE(control.frames(20));
    }

    // Whether a window placed at (x, y) with size (w, h) lies on the screen and shows there:
    // most of its box changed between the frames before and after it opened.
    bool opensInView(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int x, int y, int w,
                     int h) const {
        return x >= 0 && y >= 0 && x + w <= control.width() && y + h <= control.height() &&
               changedIn(before, after, x, y, x + w, y + h) > w * h / 2;
    }
    // Frames until the demo's mail file shows what `done` looks for.
    bool stored(const std::function<bool()>& done) { return framesUntil(done, [] {}); }
    // A tap, then the frames until the demo shard's output holds `text` after what it held.
    ::testing::AssertionResult tapUntilDemoSays(int x, int y, const std::string& text) {
        const size_t from = demoEnd();
        tap(x, y);
        if (framesUntilDemoSays(text, from)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << text << "\"\n" << demo->stdoutText().substr(from);
    }

    int dollX() const { return std::min(640 + 5, control.width() - DOLL_WIDTH); }
    int mailbagX() const { return dollX() + 80 + 8; }
    int helpX() const { return dollX() + 185 + 8; }
    static constexpr int MAILBAG_Y = DOLL_Y + 4 + 8, HELP_Y = DOLL_Y + 44 + 6;
    // The Yes of a messenger confirmation without owner (150 x 100, centred on the screen).
    void tapConfirmYes() { tap(control.width() / 2 - 75 + 25 + 15, control.height() / 2 - 50 + 100 - BAND + 8); }

    kvtest::TempDir folder;
    std::unique_ptr<kvtest::Subprocess> demo;
};

TEST_F(DemoShardEndToEnd, TheDemoAccountsMailboxHelpGreetingCardAndHelpMail) {
    ASSERT_FALSE(HasFatalFailure());
    start();
    playAs("demo", "demo");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(framesUntilLogged("You have a new message.")) << "the mailbox was never fetched";
    shot("demo-0-world.bmp");

    // The mailbag dragged out of the paperdoll and dropped on Brenna gives the guest account
    // a greeting card.
    size_t from = demoEnd();
    ASSERT_TRUE(control.command("press " + std::to_string(mailbagX()) + " " + std::to_string(MAILBAG_Y)));
    ASSERT_TRUE(control.frames(2));
    ASSERT_TRUE(control.move(mailbagX() - 10, MAILBAG_Y + 10));
    ASSERT_TRUE(control.frames(3));
    ASSERT_TRUE(control.move(BRENNA_X, BRENNA_Y));
    ASSERT_TRUE(control.frames(3));
    ASSERT_TRUE(control.command("release " + std::to_string(BRENNA_X) + " " + std::to_string(BRENNA_Y)));
    frameNow("demo-0-dropped.bmp");
    ASSERT_TRUE(framesUntilDemoSays("greeting card from demo to guest", from)) << demo->stdoutText();
    ASSERT_TRUE(control.frames(5));
    EXPECT_EQ(mailLine("A greeting card from Demo", 2).rfind("2\t0\t2@kelvarn.demo\tGuest\t1@kelvarn.demo\tDemo\t", 0), 0u)
        << "the guest's mailbox holds no unread card from Demo";
    shot("demo-0-card.bmp");

    // A double click on the mailbag opens the mailbox, which asks for the list. (The
    // paperdoll never saw the drag's release: its first click only ends the drag's state.)
    tap(mailbagX(), MAILBAG_Y);
    ASSERT_TRUE(control.frames(15)); // past the double-click time
    from = demoEnd();
    tap(mailbagX(), MAILBAG_Y);
    tap(mailbagX(), MAILBAG_Y);
    ASSERT_TRUE(framesUntilDemoSays("messenger 1: /s", from)) << demo->stdoutText();
    shot("demo-1-mailbox.bmp");

    // The group of the three seeded letters opens under its header, ordered by date: the
    // note, the welcome letter, the card. The welcome letter is selected, then read.
    tap(ROW_X, HEADER_Y);
    tap(ROW_X, HEADER_Y + 2 * 18);
    ASSERT_TRUE(control.frames(15)); // past the double-click time: the next click is a new one
    from = demoEnd();
    tap(ROW_X, HEADER_Y + 2 * 18);
    ASSERT_TRUE(framesUntilDemoSays("messenger 1: /r ", from)) << demo->stdoutText();
    ASSERT_TRUE(control.frames(10));
    shot("demo-2-reader.bmp");

    // The reader (at the top left, the mailbox's height) answers: Reply opens the editor.
    tap(READER_REPLY_X, READER_BUTTONS_Y);
    ASSERT_TRUE(control.frames(5));
    shot("demo-3-reply.bmp");
    // A click on the body erases its prompt; the typed line is the answer, Send sends it.
    tap(200, 140);
    ASSERT_TRUE(control.text("Thank you, Seraphine!"));
    from = demoEnd();
    tap(EDITOR_SEND_X, EDITOR_BUTTONS_Y);
    ASSERT_TRUE(framesUntilDemoSays("messenger 1: /x", from)) << demo->stdoutText();
    ASSERT_TRUE(framesUntilDemoSays("messenger 1: /s", from)) << "the list was not fetched anew";
    const std::string letter = mailLine("Re: Welcome to Kelvarn Messenger", 3);
    EXPECT_EQ(letter.rfind("3\t0\t3@kelvarn.demo\tSeraphine\t1@kelvarn.demo\tDemo\t", 0), 0u)
        << "the game master's mailbox holds no unread answer from Demo";
    EXPECT_NE(letter.find("Thank you, Seraphine!"), std::string::npos);
    shot("demo-4-sent.bmp");

    // The paperdoll's help button calls for help: the game master asks for a chat, whose
    // confirmation (150 x 100, centred) opens the chat window with its Yes.
    from = demoEnd();
    tap(helpX(), HELP_Y);
    ASSERT_TRUE(framesUntilDemoSays("help request from Aldric", from)) << demo->stdoutText();
    ASSERT_TRUE(control.frames(10));
    shot("demo-5-chat-request.bmp");
    tapConfirmYes();
    ASSERT_TRUE(framesUntilDemoSays("messenger 1: /i 1 Seraphine", from)) << demo->stdoutText();
    ASSERT_TRUE(control.frames(5));
    shot("demo-6-chat.bmp");
    // A click in the window gives its input line the focus; "bye" ends the chat.
    tap(300, 200);
    ASSERT_TRUE(control.text("bye"));
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(framesUntilDemoSays("messenger 1: /m 1 Seraphine bye", from)) << demo->stdoutText();
    ASSERT_TRUE(framesUntilDemoSays("messenger 1: /e 1 Seraphine", from)) << "the chat window did not close";
    ASSERT_TRUE(control.frames(5));

    // A second call for help while the first waits brings the help mail form over the
    // mailbox, addressed to the support desk with its subject given; the body typed is sent,
    // and the desk's answer arrives.
    const std::vector<uint32_t> before = framePixels("demo-7-chat-ended.bmp");
    from = demoEnd();
    tap(helpX(), HELP_Y);
    ASSERT_TRUE(framesUntilDemoSays("help mail offered to Aldric", from)) << demo->stdoutText().substr(from);
    ASSERT_TRUE(control.frames(5));
    EXPECT_TRUE(opensInView(before, framePixels("demo-8-help-mail.bmp"), 0, 0, EDITOR_W, EDITOR_H));
    tap(250, 200);
    ASSERT_TRUE(control.text("My horse ran off."));
    ASSERT_TRUE(tapUntilDemoSays(BUTTON_1, buttonsY(0, EDITOR_H), "messenger 1: /x"));
    EXPECT_TRUE(stored([&] { return !mailLine("Re: Help request", 1).empty(); })) << "the desk did not answer";
    const std::string sent = mailLine("Help request", 1);
    EXPECT_EQ(sent.rfind("1\t1\t90@kelvarn.demo\tKelvarn Support\t1@kelvarn.demo\tDemo\t", 0), 0u) << sent;
    EXPECT_NE(sent.find("My horse ran off."), std::string::npos) << sent;
    shot("demo-9-help-mail-sent.bmp");
}

// The demo account's mailbox and what it opens: the address book edits an entry's description
// and deletes a given card's entry (the server's stored book follows); a new letter's
// recipient is picked from the address picker and the letter lands in that mailbox; a letter
// is forwarded to a friend picked the same way; a letter deleted, and a greeting card deleted
// as a given card, leave the list and the server's store.
TEST_F(DemoShardEndToEnd, TheDemoAccountsAddressBookPickerForwardAndDelete) {
    ASSERT_FALSE(HasFatalFailure());
    constexpr int DEMO = 1, GUEST = 2, GM = 3, NEWCOMER = 4;
    start();
    playAs("demo", "demo");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(framesUntilLogged("You have a new message.")) << "the mailbox was never fetched";
    std::vector<uint32_t> before = framePixels("book-0-world.bmp");
    size_t from = demoEnd();
    doubleTap(mailbagX(), MAILBAG_Y);
    ASSERT_TRUE(framesUntilDemoSays("messenger 1: /s", from)) << demo->stdoutText();
    std::vector<uint32_t> after = framePixels("book-1-mailbox.bmp");
    EXPECT_TRUE(opensInView(before, after, MAILBOX_X, MAILBOX_Y, MAILBOX_SIZE, MAILBOX_SIZE));

    // The address book; Guest's description edited: the end of its text gets more words.
    before = after;
    tap(MAILBOX_X + BUTTON_5, buttonsY(MAILBOX_Y, MAILBOX_SIZE));
    after = framePixels("book-2-book.bmp");
    EXPECT_TRUE(opensInView(before, after, BOOK_X, BOOK_Y, BOOK_SIZE, BOOK_SIZE));
    tap(BOOK_X + 66, entryY(BOOK_Y, GUEST_ENTRY));
    before = framePixels("book-3-guest.bmp");
    tap(BOOK_X + BUTTON_5, buttonsY(BOOK_Y, BOOK_SIZE));
    after = framePixels("book-4-description.bmp");
    EXPECT_TRUE(opensInView(before, after, DESCRIPTION_X, DESCRIPTION_Y, DESCRIPTION_W, DESCRIPTION_H));
    tap(DESCRIPTION_X + DESCRIPTION_W - 20, DESCRIPTION_Y + BAND + 5 + 31 + 13);
    ASSERT_TRUE(control.key(0x23)); // End
    ASSERT_TRUE(control.text(" from the market"));
    ASSERT_TRUE(tapUntilDemoSays(DESCRIPTION_X + BUTTON_1, buttonsY(DESCRIPTION_Y, DESCRIPTION_H),
                                 "messenger 1: /a <1@kelvarn.demo> <2@kelvarn.demo> \"Guest\" (a friend from the market)"));
    // (The server prints a command before it acts on it.)
    EXPECT_TRUE(stored([&] { return bookLine(DEMO, GUEST) == "Guest\ta friend from the market"; }))
        << bookLine(DEMO, GUEST);

    // Newcomer's entry deleted as a given card: the server drops it and the list is asked for.
    tap(BOOK_X + 66, entryY(BOOK_Y, NEWCOMER_ENTRY));
    before = framePixels("book-5-newcomer.bmp");
    tap(BOOK_X + BUTTON_2, buttonsY(BOOK_Y, BOOK_SIZE));
    after = framePixels("book-6-delete-card.bmp");
    EXPECT_TRUE(opensInView(before, after, BOOK_X + CONFIRM_DX, BOOK_Y + CONFIRM_DY, 260, CONFIRM_H));
    from = demoEnd();
    tap(BOOK_X + CONFIRM_DX + BUTTON_1, buttonsY(BOOK_Y + CONFIRM_DY, CONFIRM_H));
    ASSERT_TRUE(framesUntilDemoSays("messenger 1: /v <4@kelvarn.demo> \"Newcomer\" (a friend)", from))
        << demo->stdoutText().substr(from);
    ASSERT_TRUE(framesUntilDemoSays("messenger 1: /s", from));
    EXPECT_TRUE(stored([&] { return bookLine(DEMO, NEWCOMER).empty(); })) << "the server kept the entry";
    EXPECT_NE(bookLine(NEWCOMER, DEMO), "") << "another mailbox's book changed";
    shot("book-7-deleted.bmp");
    tap(BOOK_X + BOOK_SIZE - 20 - 7, BOOK_Y + 12 + 8); // the book's close button

    // A new letter: the recipient field opens the picker, whose OK takes Guest; the subject
    // and the body typed; Send delivers it to Guest's mailbox.
    before = framePixels("pick-0-mailbox.bmp");
    tap(MAILBOX_X + BUTTON_1, buttonsY(MAILBOX_Y, MAILBOX_SIZE));
    after = framePixels("pick-1-editor.bmp");
    EXPECT_TRUE(opensInView(before, after, 5, 5, EDITOR_W, EDITOR_H));
    before = after;
    tap(250, 5 + BAND + 5 + 13);
    after = framePixels("pick-2-picker.bmp");
    EXPECT_TRUE(opensInView(before, after, PICKER_X, PICKER_Y, PICKER_W, PICKER_H));
    tap(PICKER_X + 66, entryY(PICKER_Y, GUEST_ENTRY));
    tap(PICKER_X + BUTTON_1, buttonsY(PICKER_Y, PICKER_H));
    tap(250, 5 + BAND + 51 + 13);
    ASSERT_TRUE(control.text("Lanterns"));
    tap(250, 200);
    ASSERT_TRUE(control.text("The lanterns by the well burn again."));
    shot("pick-3-written.bmp");
    ASSERT_TRUE(tapUntilDemoSays(5 + BUTTON_1, buttonsY(5, EDITOR_H), "messenger 1: /x"));
    EXPECT_TRUE(stored([&] { return !mailLine("Lanterns", GUEST).empty(); })) << "Guest got no letter";
    std::string letter = mailLine("Lanterns", GUEST);
    EXPECT_EQ(letter.rfind("2\t0\t2@kelvarn.demo\tGuest\t1@kelvarn.demo\tDemo\t", 0), 0u) << letter;
    EXPECT_NE(letter.find("The lanterns by the well burn again."), std::string::npos) << letter;

    // The welcome letter forwarded: its body is asked for, the forward editor opens with it;
    // the picker takes Seraphine.
    const int welcome = mailId("Welcome to Kelvarn Messenger", DEMO);
    tap(ROW_X, HEADER_Y);
    tap(ROW_X, HEADER_Y + 2 * 18);
    before = framePixels("forward-0-selected.bmp");
    ASSERT_TRUE(tapUntilDemoSays(MAILBOX_X + BUTTON_8, buttonsY(MAILBOX_Y, MAILBOX_SIZE),
                                 "messenger 1: /r " + std::to_string(welcome)));
    ASSERT_TRUE(control.frames(5));
    after = framePixels("forward-1-editor.bmp");
    EXPECT_TRUE(opensInView(before, after, 0, 0, EDITOR_W, EDITOR_H));
    tap(250, BAND + 5 + 13);
    tap(PICKER_X + 66, entryY(PICKER_Y, NEWCOMER_ENTRY)); // Seraphine's, now that Newcomer's is gone
    tap(PICKER_X + BUTTON_1, buttonsY(PICKER_Y, PICKER_H));
    tap(250, 200);
    ASSERT_TRUE(control.text("Look who wrote to me!"));
    shot("forward-2-written.bmp");
    ASSERT_TRUE(tapUntilDemoSays(BUTTON_1, buttonsY(0, EDITOR_H), "messenger 1: /x"));
    EXPECT_TRUE(stored([&] { return !mailLine("Fwd: Welcome to Kelvarn Messenger", GM).empty(); }))
        << "Seraphine got no letter";
    letter = mailLine("Fwd: Welcome to Kelvarn Messenger", GM);
    EXPECT_EQ(letter.rfind("3\t0\t3@kelvarn.demo\tSeraphine\t1@kelvarn.demo\tDemo\t", 0), 0u) << letter;
    EXPECT_NE(letter.find("Look who wrote to me!"), std::string::npos) << letter;
    EXPECT_NE(letter.find("<BQ>\\nDear Demo,"), std::string::npos) << "the forwarded letter is not quoted: " << letter;

    // The market note (the group's first letter) deleted: the confirmation's Yes tells the
    // server, which drops it, and the list loses its row.
    const int note = mailId("Market day", DEMO);
    ASSERT_GT(note, 0);
    tap(ROW_X, HEADER_Y + 18);
    tap(MAILBOX_X + BUTTON_9, buttonsY(MAILBOX_Y, MAILBOX_SIZE));
    before = framePixels("delete-0-confirm.bmp");
    ASSERT_TRUE(tapUntilDemoSays(MAILBOX_X + CONFIRM_DX + BUTTON_1, buttonsY(MAILBOX_Y + CONFIRM_DY, CONFIRM_H),
                                 "messenger 1: /o " + std::to_string(note)));
    ASSERT_TRUE(control.frames(5));
    after = framePixels("delete-1-deleted.bmp");
    EXPECT_TRUE(stored([&] { return mailId("Market day", DEMO) == -1; })) << "the server kept the letter";
    EXPECT_GT(mailId("Market day", GUEST), 0) << "another mailbox lost its letter";
    EXPECT_GT(changedIn(before, after, ROW_X - 40, HEADER_Y - 9, MAILBOX_X + MAILBOX_SIZE - 40, HEADER_Y + 5 * 18), 200)
        << "the list did not change";

    // Guest's greeting card (now the group's second letter) deleted as a given card: Guest's
    // entry and the card go on the server, and the list asked for anew comes without it.
    tap(ROW_X, HEADER_Y);
    tap(ROW_X, HEADER_Y + 2 * 18);
    tap(MAILBOX_X + BUTTON_7, buttonsY(MAILBOX_Y, MAILBOX_SIZE));
    before = framePixels("delete-2-card.bmp");
    from = demoEnd();
    tap(MAILBOX_X + CONFIRM_DX + BUTTON_1, buttonsY(MAILBOX_Y + CONFIRM_DY, CONFIRM_H));
    ASSERT_TRUE(framesUntilDemoSays("messenger 1: /v <2@kelvarn.demo> \"Guest\" (a friend from the market)", from))
        << demo->stdoutText().substr(from);
    ASSERT_TRUE(framesUntilDemoSays("messenger 1: /s", from));
    EXPECT_TRUE(stored([&] { return mailId("A greeting card", DEMO) == -1; })) << "the server kept the card";
    EXPECT_EQ(bookLine(DEMO, GUEST), "");
    ASSERT_TRUE(control.frames(5));
    after = framePixels("delete-3-card-deleted.bmp");
    EXPECT_GT(changedIn(before, after, ROW_X - 40, HEADER_Y - 9, MAILBOX_X + MAILBOX_SIZE - 40, HEADER_Y + 5 * 18), 200)
        << "the list did not change";
}

// The game master's login (gm / gm, Seraphine): a chat with the waiting caller, the web page
// window of its desktop and its links, and the help queue's box with the call, whose menu's
// first resolution closes it and leaves the queue empty.
TEST_F(DemoShardEndToEnd, TheGameMastersChatWebPageAndHelpQueue) {
    ASSERT_FALSE(HasFatalFailure());
    start();
    const size_t from = demoEnd();
    playAs("gm", "gm");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(framesUntilDemoSays(": /g http://127.0.0.1/default.htm", from))
        << "the desktop's web page window asked for no start page\n" << demo->stdoutText();
    ASSERT_TRUE(framesUntilDemoSays("messenger 3: /s", from)) << demo->stdoutText();
    ASSERT_TRUE(control.frames(10));
    shot("gm-0-world.bmp");

    // The caller's chat request: Yes opens the chat window, its close button ends the session.
    tap(245 + 25 + 15, 190 + 100 - BAND + 8);
    ASSERT_TRUE(framesUntilDemoSays("messenger 3: /i 1 Brenna", from)) << demo->stdoutText();
    ASSERT_TRUE(control.frames(5));
    shot("gm-1-chat.bmp");
    tap(GM_CHAT_CLOSE_X, GM_CHAT_CLOSE_Y);
    ASSERT_TRUE(framesUntilDemoSays("messenger 3: /e 1 Brenna", from)) << demo->stdoutText();
    ASSERT_TRUE(control.frames(5));
    shot("gm-2-page.bmp");

    // A link of the start page asks for its page; Back asks for the start page again, and the
    // close button tells the server the player left the pages.
    tap(NEWS_LINK_X, NEWS_LINK_Y);
    ASSERT_TRUE(framesUntilDemoSays("messenger 3: /g news.htm", from)) << demo->stdoutText();
    ASSERT_TRUE(control.frames(5));
    shot("gm-3-news.bmp");
    ASSERT_TRUE(tapUntilDemoSays(PAGE_X + rightButtonX(PAGE_W), buttonsY(PAGE_Y, PAGE_H),
                                 "messenger 3: /g http://127.0.0.1/default.htm"));
    ASSERT_TRUE(control.frames(5));
    shot("gm-3-back.bmp");
    ASSERT_TRUE(tapUntilDemoSays(PAGE_X + PAGE_W - 20 - 7, PAGE_Y + 12 + 8, "messenger 3: ECHO: leaving"));

    resolveHelpCall("gm-4-queue-menu.bmp");
    ASSERT_TRUE(framesUntilDemoSays("help call closed, 0 waiting", from)) << demo->stdoutText();
    ASSERT_TRUE(framesUntilLogged("There is nothing in the queue available to you at this time."));
}

// The shard list's ping button measures the demo's three shards (listed as the answering,
// the silent and the late one): the sort puts the late one above the silent one, and a pick
// of the second row chooses it.
TEST_F(DemoShardEndToEnd, ThePingSortOrdersTheDemoShards) {
    ASSERT_FALSE(HasFatalFailure());
    start({"KV_PING_PORT=" + std::to_string(printed("ping"))});
    ASSERT_TRUE(control.key(VK_TAB));
    ASSERT_TRUE(control.text("demo"));
    ASSERT_TRUE(control.key(VK_TAB));
    ASSERT_TRUE(control.text("demo"));
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(control.frames(20));
    ASSERT_TRUE(control.move(620, 470));
    const std::vector<uint32_t> before = framePixels("ping-0-list.bmp");
    tap(PING_X, PING_Y);
    ASSERT_TRUE(control.move(620, 470));
    // The marker of the quickest shard appears left of the rows when the sort is done.
    bool sorted = false;
    for (int i = 0; i < 60 && !sorted; ++i) {
        ASSERT_TRUE(control.frames(10));
        sorted = changedIn(before, framePixels("ping-1-measuring.bmp"), LIST_X + 30, ITEMS_TOP - 5, ITEMS_LEFT,
                           ITEMS_TOP + 240) > 20;
    }
    ASSERT_TRUE(sorted) << "the list was never ordered by ping";
    shot("ping-2-sorted.bmp");
    const size_t from = demoEnd();
    const std::string second = std::to_string(ITEMS_LEFT + 10) + " " + std::to_string(ITEMS_TOP + 4 + ROW_HEIGHT);
    ASSERT_TRUE(control.command("press " + second));
    ASSERT_TRUE(control.frames(10));
    ASSERT_TRUE(control.command("release " + second));
    ASSERT_TRUE(control.frames(20));
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(framesUntilDemoSays("chose shard 3", from)) << "the late shard is not second\n" << demo->stdoutText();
}

} // namespace
