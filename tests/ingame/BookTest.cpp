// The book window in the real gump tree, driven through the window procedure, with the
// server's book messages (0x93 header, 0x66 pages) handed to their handlers in buffers of
// exactly their length and the client's page requests, page texts and headers read at the
// test shard. Fonts are the controls' fixed-width ones: 6 pixels a character, 10 a line, so
// a line holds 26 characters and a page 17 lines.
#include "ingame/CBookGump.h"
#include "app/ServerMessages.h"
#include "ingame/IngameHooks.h"
#include "ingame/WindowMessages.h"
#include "net/CClientSock.h"
#include "support/HookScope.h"
#include "support/MessageDelivery.h"
#include "support/ReportLog.h"
#include "support/ShardClient.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/ui/BookWindowData.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "world/ObjectWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;

constexpr uint32_t BOOK = 0x40000033;
constexpr int32_t BOOK_W = kvtest::BW::BOOK_W;

std::vector<int32_t>* g_sounds = nullptr;

class Books : public ::testing::Test {
protected:
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addBookArts};
    kvtest::ObjectWorld world;
    kvtest::ReportLog log;
    kvtest::TestShard shard;
    kvtest::HookScope<IngameHooks> hooks{ingameHooks};
    std::vector<int32_t> sounds;
    void SetUp() override {
        ASSERT_NE(kvtest::connectClient(shard), nullptr);
        ServerMessages::Install();
        g_sounds = &sounds;
        ingameHooks.playSound = [](int32_t id) { g_sounds->push_back(id); };
        world.item(BOOK, 0x0FF0);
    }
    void TearDown() override {
        kvtest::resetGumps();
        g_sounds = nullptr;
        kvtest::disconnectClient(shard);
    }
    CBookGump* open(bool whole, bool editable, uint16_t pages, const std::string& title = "Tales") {
        kvtest::deliverToHandler(sm::bookHeader(BOOK, whole, editable, pages, title, "Anon"));
        CGump* g = CGumpManager::topGump;
        return g && g->IsBookGump() ? static_cast<CBookGump*>(g) : nullptr;
    }
    // The pages the client asked for, in order, until the shard is quiet.
    std::vector<uint16_t> requests() {
        std::vector<uint16_t> pages;
        Bytes m;
        while (shard.receiveMessage(m, 200)) {
            const sm::ClientBookMessage b = sm::readBookMessage(m);
            EXPECT_TRUE(b.ok && b.request && b.book == BOOK);
            pages.push_back(b.page);
        }
        return pages;
    }
    std::vector<sm::ClientBookMessage> sent() {
        std::vector<sm::ClientBookMessage> out;
        Bytes m;
        while (shard.receiveMessage(m, 200)) {
            out.push_back(sm::readBookMessage(m));
            EXPECT_TRUE(out.back().ok);
        }
        return out;
    }
    void singleClick(int32_t x, int32_t y) {
        input.click(x, y);
        input.run(1000);
    }
    void doubleClick(int32_t x, int32_t y) {
        input.click(x, y);
        input.click(x, y);
        input.run(1000);
    }
    static std::vector<std::string> lines(CBookGump* b, uint16_t page) {
        BookPage* p = b->StoredPage(page);
        return p ? p->lines : std::vector<std::string>{"<none>"};
    }
};

TEST_F(Books, APartialBookFetchesThePagesItTurnsTo) {
    CBookGump* book = open(false, false, 5);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->x, 0);
    EXPECT_EQ(book->y, 0);
    EXPECT_EQ(sounds, std::vector<int32_t>{85});
    EXPECT_EQ(requests(), std::vector<uint16_t>{1}); // the title page shows page 1 beside it

    singleClick(BOOK_W - 20, 10); // the right corner
    EXPECT_EQ(book->currentPage, 2);
    EXPECT_EQ(requests(), (std::vector<uint16_t>{2, 3}));
    kvtest::deliverToHandler(sm::bookPages(BOOK, {{7, {"far away"}}, {2, {"two", "lines"}}, {3, {"three"}}}));
    EXPECT_EQ(lines(book, 2), (std::vector<std::string>{"two", "lines"}));
    EXPECT_EQ(lines(book, 3), (std::vector<std::string>{"three"}));
    EXPECT_EQ(book->StoredPage(7), nullptr);

    // The last pair: pages 4 and 5; its right corner is not drawn and does nothing.
    doubleClick(BOOK_W - 20, 10);
    EXPECT_EQ(book->currentPage, 4);
    EXPECT_EQ(requests(), (std::vector<uint16_t>{4, 5}));
    EXPECT_EQ(lines(book, 4), std::vector<std::string>{});
    singleClick(BOOK_W - 20, 10);
    EXPECT_EQ(book->currentPage, 4);
    EXPECT_TRUE(requests().empty());
    // Back one pair, then to the title page (which asks for page 1 again).
    singleClick(10, 10);
    EXPECT_EQ(book->currentPage, 2);
    EXPECT_EQ(requests(), (std::vector<uint16_t>{2, 3}));
    doubleClick(10, 10);
    EXPECT_EQ(book->currentPage, 0);
    EXPECT_EQ(requests(), std::vector<uint16_t>{1});

    // A second header only renames the open book; a read-only book ignores text clicks.
    const size_t before = sounds.size();
    EXPECT_EQ(open(false, false, 5, "Other"), book);
    EXPECT_EQ(book->title, "Other");
    input.click(230, 40);
    EXPECT_NE(CGumpManager::focusGump, book);
    // A right click closes it with the page sound.
    input.click(100, 100, true);
    EXPECT_FALSE(kvtest::isTopLevel(book));
    EXPECT_EQ(sounds.size(), before + 1);
    EXPECT_TRUE(requests().empty());
}

TEST_F(Books, PagesAreTakenOnlyWithinTheBookAndTheirLimits) {
    const std::string hundred(100, 'h');
    std::vector<std::string> many;
    for (int i = 0; i < 25; ++i) many.push_back("line " + std::to_string(i));
    struct Case {
        const char* what;
        Bytes message;
        std::vector<std::string> page1, page2;
        bool dropped;
    };
    const Case cases[] = {
        {"page 0 and page 3 of 2", sm::bookPages(BOOK, {{0, {"zero"}}, {3, {"three"}}, {1, {"one"}}}), {"one"},
         {"<none>"}, false},
        {"100 characters", sm::bookPages(BOOK, {{2, {hundred}}}), {"<none>"}, {std::string(79, 'h')}, false},
        {"25 lines", sm::bookPages(BOOK, {{1, many}}),
         std::vector<std::string>(many.begin(), many.begin() + 20), {"<none>"}, false},
        {"no zero", sm::bookPages(BOOK, {{1, {"one"}}, {2, {"open"}}}, -1, false), {"<none>"}, {"<none>"}, true},
        {"count 500", sm::bookPages(BOOK, {{1, {"one"}}}, 500), {"<none>"}, {"<none>"}, true},
        {"more lines than sent", sm::bookPages(BOOK, {{1, {"a", "b"}, 9}}), {"<none>"}, {"<none>"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBookGump* book = open(true, false, 2);
        ASSERT_NE(book, nullptr);
        kvtest::deliverToHandler(c.message);
        EXPECT_EQ(lines(book, 1), c.page1);
        EXPECT_EQ(lines(book, 2), c.page2);
        EXPECT_EQ(log.sawPrefix("PacketManager::HandleBookPages: pages run past"), c.dropped);
        log.clear();
        kvtest::resetGumps();
    }
    // A whole book never asks for pages.
    EXPECT_TRUE(requests().empty());
}

TEST_F(Books, TheTitleFillsItsFieldWithoutOverflowing) {
    CBookGump* book = open(true, true, 65535, std::string(60, 't'));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->title, std::string(59, 't'));
    EXPECT_EQ(std::string(book->titleField->text), std::string(59, 't'));
    // A book of 65535 pages makes its pages only as they are filled.
    kvtest::deliverToHandler(sm::bookPages(BOOK, {{65535, {"last"}}}));
    EXPECT_EQ(lines(book, 65535), std::vector<std::string>{"last"});
    EXPECT_EQ(book->StoredPage(3000), nullptr);
}

TEST_F(Books, EditingReflowsLinesAndPagesAndClosingSendsTheChanges) {
    CBookGump* book = open(true, true, 4);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->PageLineLimit(), 17);
    // Page 1 is beside the title page: typing there wraps at 26 characters.
    input.click(230, 40);
    ASSERT_EQ(CGumpManager::focusGump, book);
    input.text(std::string(30, 'x').c_str());
    EXPECT_EQ(lines(book, 1), (std::vector<std::string>{std::string(26, 'x'), "xxxx"}));
    EXPECT_EQ(book->cursorLine, 1);
    EXPECT_EQ(book->cursorColumn, 4);
    // A text with blanks breaks after the last blank that fits, without a blank line.
    input.text("\r");
    input.text("aaaa bbbb cccc dddd eeee ffff");
    EXPECT_EQ(lines(book, 1),
              (std::vector<std::string>{std::string(26, 'x'), "xxxx", "aaaa bbbb cccc dddd eeee ", "ffff"}));

    // The next pair: page 2 full, Enter on its last line pushes a line onto page 3.
    std::vector<std::string> full;
    for (int i = 0; i < 17; ++i) full.push_back("line" + std::to_string(i));
    kvtest::deliverToHandler(sm::bookPages(BOOK, {{2, full}}));
    input.run(1000); // the text click is not the first half of a double click
    singleClick(BOOK_W - 20, 10);
    ASSERT_EQ(book->currentPage, 2);
    input.click(40, 32 + 16 * 10 + 2); // the last line of the left page
    ASSERT_EQ(CGumpManager::focusGump, book);
    EXPECT_EQ(book->cursorLine, 16);
    input.key(0x24); // Home
    input.text("\r");
    EXPECT_EQ(lines(book, 2).size(), 17u);
    EXPECT_EQ(lines(book, 3), std::vector<std::string>{"line16"});
    EXPECT_EQ(lines(book, 2)[16], "");
    EXPECT_EQ(book->cursorOnLeft, 0);
    EXPECT_EQ(book->cursorLine, 0);
    // Backspace at the top of the right page joins it to the left page's last line.
    input.text("\b");
    EXPECT_EQ(book->cursorOnLeft, 1);
    EXPECT_EQ(book->cursorLine, 16);
    EXPECT_EQ(lines(book, 2)[16], "line16");
    EXPECT_TRUE(lines(book, 3).empty());

    // Closing sends one 0x66 a changed page (the title did not change): pages 1 to 3.
    const std::vector<sm::ClientBookMessage> turn = sent(); // the page turn sent page 1 already
    ASSERT_EQ(turn.size(), 1u);
    EXPECT_EQ(turn[0].id, 0x66);
    EXPECT_EQ(turn[0].page, 1);
    EXPECT_EQ(turn[0].lines.size(), 4u);
    input.click(100, 100, true);
    const std::vector<sm::ClientBookMessage> out = sent();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].page, 2);
    EXPECT_EQ(out[0].lines.size(), 17u);
    EXPECT_EQ(out[1].page, 3);
    EXPECT_TRUE(out[1].lines.empty());
}

// PageUp and PageDown go to the page's first or last line, and pressed there again to the
// page beside or the pair beyond: from page 2, the first text page on the left, PageUp goes
// back to page 1 beside the title page, where a further PageUp stays.
TEST_F(Books, PageKeysWalkThePagesBothWays) {
    CBookGump* book = open(true, true, 4);
    ASSERT_NE(book, nullptr);
    kvtest::deliverToHandler(
        sm::bookPages(BOOK, {{1, {"a1", "b1", "c1"}}, {2, {"a2", "b2", "c2"}}, {3, {"a3", "b3", "c3"}}}));
    singleClick(BOOK_W - 20, 10);
    ASSERT_EQ(book->currentPage, 2);
    input.click(40, 32 + 10 + 2); // the left page's second line
    ASSERT_EQ(CGumpManager::focusGump, book);
    constexpr uint32_t UP = 0x21, DOWN = 0x22;
    const struct {
        uint32_t key;
        int32_t page, onLeft, line;
    } steps[] = {
        {UP, 2, 1, 0},   // page 2's first line
        {UP, 0, 0, 0},   // back to page 1, beside the title page
        {UP, 0, 0, 0},   // the title page takes no cursor
        {DOWN, 0, 0, 2}, // page 1's last line
        {DOWN, 2, 1, 0}, // on to page 2, at its top
        {DOWN, 2, 1, 2}, // page 2's last line
        {DOWN, 2, 0, 0}, // page 3 beside it
        {UP, 2, 1, 0},   // back to page 2
        {UP, 0, 0, 0},   // and on back to page 1
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(++n);
        input.key(s.key);
        EXPECT_EQ(book->currentPage, s.page);
        EXPECT_EQ(book->cursorOnLeft, s.onLeft);
        EXPECT_EQ(book->cursorLine, s.line);
    }
}

TEST_F(Books, BackspaceAtTheLeftPagesTopJoinsThePageBefore) {
    CBookGump* book = open(true, true, 4);
    ASSERT_NE(book, nullptr);
    kvtest::deliverToHandler(sm::bookPages(BOOK, {{1, {"one"}}, {2, {"two", "lines"}}}));
    singleClick(BOOK_W - 20, 10);
    ASSERT_EQ(book->currentPage, 2);
    input.click(40, 32 + 2); // the left page's first line
    ASSERT_EQ(CGumpManager::focusGump, book);
    ASSERT_EQ(book->cursorOnLeft, 1);
    ASSERT_EQ(book->cursorLine, 0);
    input.key(0x24); // Home
    input.text("\b");
    // The line joins page 1's last line and the pair before is shown with the cursor there.
    EXPECT_EQ(lines(book, 1), std::vector<std::string>{"onetwo"});
    EXPECT_EQ(lines(book, 2), std::vector<std::string>{"lines"});
    EXPECT_EQ(book->currentPage, 0);
    EXPECT_EQ(book->cursorOnLeft, 0);
    EXPECT_EQ(book->cursorLine, 0);
    EXPECT_EQ(book->cursorColumn, 3);
    // On the first pair the title page is left: nothing joins.
    input.key(0x24);
    input.text("\b");
    EXPECT_EQ(lines(book, 1), std::vector<std::string>{"onetwo"});
}

TEST_F(Books, TypingAtTheEndOfAFullLastPageDropsTheRest) {
    CBookGump* book = open(true, true, 2);
    std::vector<std::string> full(17, std::string(26, 'z'));
    kvtest::deliverToHandler(sm::bookPages(BOOK, {{2, full}}));
    singleClick(BOOK_W - 20, 10);
    ASSERT_EQ(book->currentPage, 2);
    input.click(193, 32 + 16 * 10 + 2);
    EXPECT_EQ(book->cursorColumn, 26);
    input.text("yy");
    EXPECT_EQ(lines(book, 2), full);
    // Enter on the full last page keeps its line count within the page.
    input.text("\r");
    EXPECT_EQ(lines(book, 2).size(), 17u);
}

TEST_F(Books, AChangedTitleGoesOutWithTheBookAndAReleasedBookSendsNothing) {
    CBookGump* book = open(true, true, 2);
    input.click(38 + 120, 65);
    ASSERT_EQ(CGumpManager::focusGump, book->titleField);
    input.text("!");
    input.click(100, 100, true);
    const std::vector<sm::ClientBookMessage> out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, 0x93);
    EXPECT_EQ(out[0].title, "Tales!");
    EXPECT_EQ(out[0].author, "Anon");

    // The book object goes while its window is open: the window closes later without
    // touching it.
    book = open(true, true, 2);
    input.click(230, 40);
    input.text("q");
    CObjectManager::RemoveAllButPlayer();
    book->Destroy(1);
    CGumpManager::FreeClosedGumps();
    EXPECT_TRUE(sent().empty());
}

} // namespace
