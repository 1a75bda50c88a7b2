// The demo shard's answers in the world, message by message: what comes back for each kind,
// and nothing (no crash) for short or unknown messages.
#include "support/testshard/DemoPlay.h"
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
    EXPECT_EQ(Bytes(offer[0].begin() + 3, offer[0].begin() + 8), (Bytes{0x40, 0x00, 0x00, 0x70, 2}));
    EXPECT_EQ(offer[1], (Bytes{0x24, 0x00, 0x00, 0x01, 0x06, 0x00, 0x30}));
    const Bytes order{0x3B, 0x00, 0x0F, 0x00, 0x00, 0x01, 0x06, 0x02, 26, 0x40, 0x00, 0x00, 0x72, 0x00, 0x02};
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

} // namespace
