// The demo shard's answers in the world, message by message: what comes back for each kind,
// and nothing (no crash) for short or unknown messages.
#include "support/testshard/DemoPlay.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

namespace {

using kvtest::Bytes;
namespace script = kvtest::shardmsg::script;

kvtest::DemoPlayer demoPlayer() {
    kvtest::DemoPlayer p;
    p.status.serial = 0x1234;
    p.status.name = "Aldric";
    return p;
}

Bytes withSerial(uint8_t id, uint32_t serial) {
    return {id, uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8), uint8_t(serial)};
}

TEST(DemoPlay, EachKindGetsItsAnswer) {
    const kvtest::DemoPlayer p = demoPlayer();
    const Bytes unicode{0xAD, 0x00, 0x12, 0x00, 0x00, 0x34, 0x00, 0x03, 'E', 'N', 'U', 0, 0, 'H', 0, 'i', 0, 0};
    const Bytes ascii{0x03, 0x00, 0x0B, 0x02, 0x00, 0x22, 0x00, 0x03, 'H', 'i', 0};
    struct Case {
        const char* what;
        Bytes message;
        uint8_t answer; // 0: none
        size_t length;
    } cases[] = {
        {"walk", {0x02, 0x84, 0x07, 1, 2, 3, 4}, 0x22, 3},
        {"unicode speech", unicode, 0xAE, 48 + 6},
        {"ascii speech", ascii, 0x1C, 44 + 3},
        {"double click on the player (own flag)", withSerial(0x06, 0x80001234), 0x88, 66},
        {"double click on the chest", withSerial(0x06, script::CHEST), 0x24, 7},
        {"double click on a mobile", withSerial(0x06, script::NEIGHBOUR), 0, 0},
        {"single click on the player", withSerial(0x09, 0x1234), 0x1C, 44 + 7},
        {"status of the player", {0x34, 0xED, 0xED, 0xED, 0xED, 0x04, 0x00, 0x00, 0x12, 0x34}, 0x11, 0},
        {"skills of the player", {0x34, 0xED, 0xED, 0xED, 0xED, 0x05, 0x00, 0x00, 0x12, 0x34}, 0, 0},
        {"keep-alive", {0x73, 0x09}, 0x73, 2},
        {"war mode", {0x72, 0x01, 0x00, 0x32, 0x00}, 0x72, 5},
        {"an attack", withSerial(0x05, script::NEIGHBOUR), 0xAA, 5},
        {"a short attack", {0x05, 0x00}, 0, 0},
        {"short walk", {0x02, 0x01}, 0, 0},
        {"short double click", {0x06, 0x00, 0x00}, 0, 0},
        {"empty speech", {0xAD, 0x00, 0x0E, 0x00, 0x00, 0x34, 0x00, 0x03, 'E', 'N', 'U', 0, 0, 0}, 0, 0},
        {"unterminated speech", {0xAD, 0x00, 0x0F, 0x00, 0x00, 0x34, 0x00, 0x03, 'E', 'N', 'U', 0, 0, 'H', 0}, 0xAE, 0},
        {"unknown kind", {0xF0, 0x00}, 0, 0},
        {"nothing", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Bytes> answers = kvtest::answerDemoMessage(p, c.message);
        if (!c.answer) {
            EXPECT_TRUE(answers.empty());
            continue;
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0][0], c.answer);
        if (c.length) {
            EXPECT_EQ(answers[0].size(), c.length);
        }
    }
}

// The vendor: a double click gets its prices and then its shop window; an order addressed
// to it is taken (result 0) and thanked; an order for anyone else is left alone.
TEST(DemoPlay, TheVendorOffersItsStockAndTakesOrders) {
    const kvtest::DemoPlayer p = demoPlayer();
    const std::vector<Bytes> offer = kvtest::answerDemoMessage(p, withSerial(0x06, script::VENDOR));
    ASSERT_EQ(offer.size(), 2u);
    EXPECT_EQ(offer[0][0], 0x74);
    EXPECT_EQ(Bytes(offer[0].begin() + 3, offer[0].begin() + 8), (Bytes{0x40, 0x00, 0x00, 0xA0, 2}));
    EXPECT_EQ(offer[1], (Bytes{0x24, 0x00, 0x00, 0x01, 0x06, 0x00, 0x30}));
    const Bytes order{0x3B, 0x00, 0x0F, 0x00, 0x00, 0x01, 0x06, 0x02, 26, 0x40, 0x00, 0x00, 0xA2, 0x00, 0x02};
    const std::vector<Bytes> taken = kvtest::answerDemoMessage(p, order);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0], (Bytes{0x3B, 0x00, 0x08, 0x00, 0x00, 0x01, 0x06, 0x00}));
    EXPECT_EQ(taken[1][0], 0x1C);
    Bytes elsewhere = order;
    elsewhere[6] = 0x07;
    EXPECT_TRUE(kvtest::answerDemoMessage(p, elsewhere).empty());
    EXPECT_TRUE(kvtest::answerDemoMessage(p, Bytes(order.begin(), order.begin() + 6)).empty());
}

TEST(DemoPlay, SpeechComesBackFromThePlayerWithItsModeHueAndText) {
    const kvtest::DemoPlayer p = demoPlayer();
    const Bytes said{0xAD, 0x00, 0x12, 0x02, 0x00, 0x22, 0x00, 0x03, 'E', 'N', 'U', 0, 0, 'H', 0, 'i', 0, 0};
    const Bytes a = kvtest::answerDemoMessage(p, said).at(0);
    // serial, graphic, type, hue, font, language, name, text
    EXPECT_EQ(Bytes(a.begin() + 3, a.begin() + 18),
              (Bytes{0x00, 0x00, 0x12, 0x34, 0x01, 0x90, 0x02, 0x00, 0x22, 0x00, 0x03, 'E', 'N', 'U', 0}));
    EXPECT_EQ(std::string(a.begin() + 18, a.begin() + 24), "Aldric");
    EXPECT_EQ(Bytes(a.end() - 6, a.end()), (Bytes{0, 'H', 0, 'i', 0, 0}));
    // The walk is accepted with its own sequence.
    EXPECT_EQ(kvtest::answerDemoMessage(p, {0x02, 0x84, 0x07, 1, 2, 3, 4}).at(0), (Bytes{0x22, 0x07, 0x01}));
    // The paperdoll names the player.
    const Bytes doll = kvtest::answerDemoMessage(p, withSerial(0x06, 0x1234)).at(0);
    EXPECT_EQ(Bytes(doll.begin(), doll.begin() + 5), withSerial(0x88, 0x1234));
    EXPECT_EQ(std::string(doll.begin() + 5, doll.begin() + 11), "Aldric");
}

// The reading corner: what a double click opens, then the board's summaries and bodies and
// the book's pages on request; requests for anything else get nothing.
TEST(DemoPlay, TheReadingCornerOpensAndAnswersItsRequests) {
    namespace demo = kvtest::demo;
    namespace sm = kvtest::shardmsg;
    const kvtest::DemoPlayer p = demoPlayer();
    auto ids = [&](const Bytes& m) {
        Bytes out;
        for (const Bytes& a : kvtest::answerDemoMessage(p, m)) out.push_back(a[0]);
        return out;
    };
    auto board = [](uint8_t sub, uint32_t b, uint32_t message) {
        Bytes m = withSerial(0x71, b);
        m.insert(m.begin() + 1, {0x00, 0x0C, sub});
        for (int shift = 24; shift >= 0; shift -= 8) m.push_back(uint8_t(message >> shift));
        return m;
    };
    auto page = [](uint32_t book, uint16_t number) {
        Bytes m = withSerial(0x66, book);
        m.insert(m.begin() + 1, {0x00, 0x0D});
        m.insert(m.end(), {0x00, 0x01, uint8_t(number >> 8), uint8_t(number), 0xFF, 0xFF});
        return m;
    };
    struct Case {
        const char* what;
        Bytes message;
        Bytes answers;
    } cases[] = {
        {"open the board: its window, then its two messages", withSerial(0x06, demo::BOARD), {0x71, 0x3C}},
        {"open the book", withSerial(0x06, demo::BOOK), {0x93}},
        {"open the spellbook: the spells, then the window", withSerial(0x06, demo::SPELLBOOK), {0x3C, 0x24}},
        {"a summary", board(4, demo::BOARD, demo::BOARD_REPLY), {0x71}},
        {"a body", board(3, demo::BOARD, demo::BOARD_THREAD), {0x71}},
        {"a post", board(5, demo::BOARD, 0), {}},
        {"a message of another board", board(3, demo::BOOK, demo::BOARD_THREAD), {}},
        {"no such message", board(3, demo::BOARD, demo::BOOK), {}},
        {"a short board request", {0x71, 0x00, 0x05, 0x03, 0x40}, {}},
        {"a book page", page(demo::BOOK, 2), {0x66}},
        {"a page past the book", page(demo::BOOK, demo::BOOK_PAGES + 1), {}},
        {"a page of another book", page(demo::BOARD, 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ids(c.message), c.answers);
    }
    // The reply's summary names its thread; the page holds the page asked for.
    const Bytes summary = kvtest::answerDemoMessage(p, board(4, demo::BOARD, demo::BOARD_REPLY)).at(0);
    EXPECT_EQ(summary, sm::boardSummary(demo::BOARD, demo::BOARD_REPLY, demo::BOARD_THREAD, "Aldric",
                                        "RE: Lanterns at the well", "Day 4"));
    const Bytes pages = kvtest::answerDemoMessage(p, page(demo::BOOK, 3)).at(0);
    EXPECT_EQ(pages, sm::bookPages(demo::BOOK, {{3, {"The end."}}}));
    // Three items on the ground, at their offsets from the player.
    EXPECT_EQ(demo::readingCorner(64, 64).size(), 3u);
}

} // namespace
