// The mailbox's list box: group headers from the message table (for a recipient, from a
// sender, italic while any message is unread), the state texts that stand in for the rows,
// clicks on headers and messages (expand, collapse, select, Shift ranges, the second click
// that opens), scrolling by the arrows; the address list's rows, selection and scrolling.
#include "messenger/HTMLGump.h"
#include "messenger/MessageListBox.h"
#include "messenger/MessengerStores.h"
#include "net/CGMSSock.h"
#include "platform/Window.h"
#include "support/FakeMessengerServer.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/render/BlockFonts.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CGumpManager.h"
#include "ui/HTMLBox.h"
#include "ui/HTMLDocument.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Listed = kvtest::FakeMessengerServer::ListedMessage;

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 128 ? char(c) : '?');
    return out;
}

// A mailbox window: the list box fills it; the buttons it is asked to press are kept.
class Mailbox : public HTMLGump {
public:
    GumpLife Life() override { return GumpLife::Program; }
    explicit Mailbox(int32_t h = 600) {
        minWidth = 400, minHeight = 300;
        messageList = new MessageListBox(this);
        SetSize(400, h);
        Link(this, nullptr);
    }
    void HandleButtonPress(int32_t id) override { pressedButtons.push_back(id); }
    std::vector<int32_t> pressedButtons;
};

class MessageList : public ::testing::Test {
protected:
    void SetUp() override {
        fonts.use();
        socket.m_sock = ::socket(AF_INET, SOCK_STREAM, 0);
        g_messengerSocket = &socket;
        MessengerState = MESSENGER_LIST_RECEIVED;
    }
    void TearDown() override {
        plat::setKeyDown(plat::VK_SHIFT, false);
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        ResetMessageTable();
        g_messengerSocket = nullptr;
    }
    static void fill(const std::vector<Listed>& messages) {
        ResetMessageTable();
        ParseMessageList(kvtest::FakeMessengerServer::listLine(messages).substr(4).c_str());
        MessengerState = MESSENGER_LIST_RECEIVED;
    }
    static Listed message(int32_t id, const char16_t* to, const char16_t* from, int32_t read) {
        Listed m;
        m.id = id, m.toName = to, m.fromName = from, m.read = read;
        m.subject = u"S" + std::u16string(1, char16_t(u'0' + id % 10));
        return m;
    }
    // The header rows' texts, "*" before an italic one, "+" before the expanded one.
    static std::vector<std::string> headers(const MessageListBox* box) {
        std::vector<std::string> out;
        for (auto* list : {box->groupRowsBefore, box->groupRowsAfter})
            for (int32_t i = 0; i < MESSENGER_MAX_ROWS && list[i]; ++i)
                out.push_back(std::string(list[i]->expanded ? "+" : "") +
                              (list[i]->cell->flags == MESSENGER_UNREAD_CELL_FLAGS ? "*" : "") +
                              narrow(list[i]->cell->Text()));
        return out;
    }
    static std::vector<int32_t> rows(const MessageListBox* box) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < MESSENGER_MAX_ROWS && box->messageRows[i]; ++i)
            out.push_back(box->messageRows[i]->messageIndex * (box->messageRows[i]->selected ? -1 : 1) -
                          (box->messageRows[i]->selected ? 1 : 0));
        return out;
    }
    void clickRow(CGump* row) {
        int32_t sx = 0, sy = 0;
        CGump::GumpToScreenCoords(row, &sx, &sy);
        input.click(sx + 3, sy + 3);
        input.run(20);
    }

    CGMSSock socket;
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addMessengerArts};
    kvtest::BlockFonts fonts{5, 5, 5};
};

TEST_F(MessageList, GroupsAreHeadedByTheirCountAndNameAndItalicWhileUnread) {
    const struct {
        std::vector<Listed> messages;
        std::vector<std::string> headers;
    } cases[] = {
        {{message(1, u"Ann", u"Bob", 1)}, {"1 Message for Ann"}},
        {{message(1, u"Ann", u"Bob", 1), message(2, u"Ann", u"Cy", 0), message(3, u"Ann", u"Di", 1)},
         {"*3 Messages for Ann"}},
        {{message(4, u"", u"Bob", 1), message(5, u"", u"Bob", 1)}, {"2 Messages from Bob"}},
        {{message(4, u"", u"Bob", 1), message(5, u"", u"Cy", 0), message(6, u"Ann", u"Bob", 1)},
         {"1 Message from Bob", "*1 Message from Cy", "1 Message for Ann"}},
    };
    for (const auto& c : cases) {
        fill(c.messages);
        auto* w = new Mailbox;
        EXPECT_EQ(headers(w->messageList), c.headers);
        EXPECT_TRUE(rows(w->messageList).empty()); // nothing selected: all collapsed
        w->Destroy(1);
        CGumpManager::FreeClosedGumps();
    }
}

TEST_F(MessageList, TheStateTextStandsInForTheRows) {
    fill({message(1, u"Ann", u"Bob", 1)});
    for (int32_t state : {MESSENGER_WAITING, MESSENGER_PROCESSING, MESSENGER_NOT_AVAILABLE}) {
        MessengerState = state;
        auto* w = new Mailbox;
        EXPECT_TRUE(headers(w->messageList).empty()) << state;
        w->Destroy(1);
    }
    // Without a connection the list is not available, whatever the table holds.
    MessengerState = MESSENGER_LIST_RECEIVED;
    g_messengerSocket = nullptr;
    auto* w = new Mailbox;
    EXPECT_EQ(MessengerState, MESSENGER_NOT_AVAILABLE);
    EXPECT_TRUE(headers(w->messageList).empty());
}

TEST_F(MessageList, ClicksExpandSelectExtendAndOpen) {
    fill({message(1, u"Ann", u"A", 1), message(2, u"Ann", u"B", 0), message(3, u"Ann", u"C", 1),
          message(4, u"Bob", u"D", 1), message(5, u"Bob", u"E", 1)});
    auto* w = new Mailbox;
    MessageListBox* box = w->messageList;
    ASSERT_EQ(headers(box), (std::vector<std::string>{"*3 Messages for Ann", "2 Messages for Bob"}));
    clickRow(box->groupRowsBefore[1]); // Bob's group expands with its first message
    EXPECT_EQ(headers(box), (std::vector<std::string>{"*3 Messages for Ann", "+2 Messages for Bob"}));
    EXPECT_EQ((std::vector<int32_t>{box->selectionFirst, box->selectionLast}), (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(rows(box), (std::vector<int32_t>{-4, 4})); // -(index + 1) marks a selected row
    clickRow(box->groupRowsBefore[1]); // the same header collapses it
    EXPECT_EQ((std::vector<int32_t>{box->selectionFirst, box->selectionLast}), (std::vector<int32_t>{-1, -1}));
    EXPECT_TRUE(rows(box).empty());
    clickRow(box->groupRowsBefore[0]); // Ann's: Bob's header now follows the expanded group
    ASSERT_EQ(rows(box), (std::vector<int32_t>{-1, 1, 2}));
    EXPECT_EQ(narrow(box->groupRowsAfter[0]->cell->Text()), "2 Messages for Bob");
    EXPECT_EQ(box->messageRows[1]->fromCell->flags, MESSENGER_UNREAD_CELL_FLAGS);
    EXPECT_EQ(narrow(box->messageRows[2]->subjectCell->Text()), "S3");
    clickRow(box->messageRows[2]); // another message: selected alone
    EXPECT_EQ(rows(box), (std::vector<int32_t>{0, 1, -3}));
    EXPECT_TRUE(w->pressedButtons.empty());
    clickRow(box->messageRows[2]); // the second click opens it
    EXPECT_EQ(w->pressedButtons, std::vector<int32_t>{MESSENGER_OPEN_BUTTON});
    plat::setKeyDown(plat::VK_SHIFT, true);
    clickRow(box->messageRows[0]); // Shift above the first: clicked .. former first
    EXPECT_EQ((std::vector<int32_t>{box->selectionFirst, box->selectionLast}), (std::vector<int32_t>{0, 2}));
    clickRow(box->messageRows[1]); // Shift below: first .. clicked
    EXPECT_EQ((std::vector<int32_t>{box->selectionFirst, box->selectionLast}), (std::vector<int32_t>{0, 1}));
    plat::setKeyDown(plat::VK_CONTROL, true); // Shift with Ctrl counts as a plain click
    clickRow(box->messageRows[2]);
    plat::setKeyDown(plat::VK_CONTROL, false);
    EXPECT_EQ((std::vector<int32_t>{box->selectionFirst, box->selectionLast}), (std::vector<int32_t>{2, 2}));
}

TEST_F(MessageList, ArrowsScrollByARowWithinTheMaximum) {
    std::vector<Listed> many;
    for (int32_t i = 1; i <= 60; ++i) many.push_back(message(i, u"Ann", u"B", 1));
    fill(many);
    auto* w = new Mailbox(300);
    MessageListBox* box = w->messageList;
    EXPECT_EQ(box->scrollMaximum, 1); // one header fits
    box->selectionFirst = box->selectionLast = 0;
    box->Render();
    const int32_t rowsTall = 18 * 61 + box->contentTop - box->contentBottom + 18;
    EXPECT_EQ(box->scrollMaximum, (rowsTall + 17) / 18 * 18);
    EXPECT_EQ(box->scrollMaximum % 18, 0);
    box->OnScrollArrow(0, nullptr);
    EXPECT_EQ(box->scrollOffset, 0);
    box->OnScrollArrow(1, nullptr);
    EXPECT_EQ(box->scrollOffset, 18);
    EXPECT_EQ(box->groupRowsBefore[0], nullptr); // the header scrolled out of view
    EXPECT_EQ(box->messageRows[0]->messageIndex, 0);
    for (int32_t i = 0; i < 200; ++i) box->OnScrollArrow(1, nullptr);
    EXPECT_EQ(box->scrollOffset, box->scrollMaximum);
    EXPECT_EQ(box->messageRows[0]->messageIndex + int32_t(rows(box).size()), 60); // the last row is shown
}

// An address book window: the address list fills it.
class Book : public HTMLGump {
public:
    GumpLife Life() override { return GumpLife::Program; }
    explicit Book(int32_t h) {
        addressList = new AddressListBox(this);
        SetSize(400, h);
        Link(this, nullptr);
    }
};

TEST_F(MessageList, AddressRowsShowDescriptionsUnlessMarkedAndSelectOnClick) {
    using Entry = kvtest::FakeMessengerServer::BookEntry;
    ResetAddressBook();
    std::vector<Entry> entries = {{u"1@kv", u"Ann", u"friend"}, {u"2@kv", u"Bob", u""}, {u"3@kv", u"Cy", u"\x02"}};
    ParseAddressBook(kvtest::FakeMessengerServer::bookLine(entries).substr(4).c_str());
    ASSERT_EQ(AddressBookCount(), 3);
    ASSERT_EQ(AddressBookByAddress(u"3@kv")->special, 1); // a marker, not a description
    auto* w = new Book(300);
    AddressListBox* box = w->addressList;
    const auto texts = [&] {
        std::vector<std::string> out;
        for (int32_t i = 0; i < MESSENGER_MAX_ROWS && box->rows[i]; ++i)
            out.push_back(std::string(box->rows[i]->selected ? "+" : "").append(narrow(box->rows[i]->cell->Text())));
        return out;
    };
    std::vector<std::string> names;
    for (int32_t i = 0; i < 3; ++i) names.push_back(narrow(AddressBookAt(i)->name));
    const std::vector<std::string> shown = texts();
    ASSERT_EQ(shown.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const std::string& n = names[i];
        EXPECT_EQ(shown[i], n == "Ann" ? "Ann (friend)" : n) << i;
    }
    EXPECT_EQ(box->scrollMaximum, 1);
    clickRow(box->rows[1]);
    EXPECT_EQ(box->selection, 1);
    EXPECT_EQ(texts()[1], "+" + shown[1]);
    EXPECT_NE(box->rows[1]->frames[0]->at(0, 0), 0); // the whole row is inverted
    // Its text stays in the text colour, readable over the band.
    const std::vector<uint16_t>& cell = box->rows[1]->cell->frames[0]->pixels;
    EXPECT_NE(std::find(cell.begin(), cell.end(), uint16_t(1)), cell.end());
    EXPECT_EQ(box->rows[0]->frames[0]->at(0, 0), 0);
    // A long book scrolls by rows, the first visible row starting at the top.
    std::vector<Entry> many;
    for (int32_t i = 0; i < 40; ++i) many.push_back({u"a" + std::u16string(1, char16_t(u'A' + i)) + u"@kv", u"N", u""});
    ResetAddressBook();
    ParseAddressBook(kvtest::FakeMessengerServer::bookLine(many).substr(4).c_str());
    box->Render();
    const int32_t expected = 18 * 40 + box->contentTop - box->contentBottom;
    EXPECT_EQ(box->scrollMaximum, (expected + 17) / 18 * 18);
    box->OnScrollArrow(1, nullptr);
    EXPECT_EQ(box->rows[0]->entryIndex, 1);
    EXPECT_EQ(box->rows[0]->y, box->contentTop);
    ResetAddressBook();
}

} // namespace
