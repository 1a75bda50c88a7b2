// The demo shard's answers in the world, message by message: what comes back for each kind,
// and nothing (no crash) for short or unknown messages.
#include "support/datagen/DemoMap.h"
#include "support/testshard/DemoPlay.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

namespace {

using kvtest::Bytes;
namespace script = kvtest::shardmsg::script;

// The expected bytes below depend on these two values: the serial appears in answers as 00 00 12
// 34, and the name's six letters enter into lengths such as 44 + 7, the name and its closing zero.
kvtest::DemoPlayer demoPlayer() {
    kvtest::DemoPlayer p;
    p.status.serial = 0x1234;
    p.status.name = "Aldric";
    return p;
}

// Writes the id and then the serial with its high byte first, five bytes in all. Some messages are
// complete with that; the longer ones below start from it and insert or append their other fields.
Bytes withSerial(uint8_t id, uint32_t serial) {
    return {id, uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8), uint8_t(serial)};
}

TEST(DemoPlay, EachKindGetsItsAnswer) {
    kvtest::DemoPlayer p = demoPlayer();
    // 18 bytes, as its length field 0x0012 says: type 0, hue 0x0034, font 3, the language "ENU"
    // with a zero, then "Hi" with two bytes per character, high byte first, and a two-byte zero.
    const Bytes unicode{0xAD, 0x00, 0x12, 0x00, 0x00, 0x34, 0x00, 0x03, 'E', 'N', 'U', 0, 0, 'H', 0, 'i', 0, 0};
    const Bytes ascii{0x03, 0x00, 0x0B, 0x02, 0x00, 0x22, 0x00, 0x03, 'H', 'i', 0};
    struct Case {
        const char* what;
        Bytes message;
        uint8_t answer; // 0: none
        // Zero leaves the length unchecked. The speech lengths are a fixed part plus the text with
        // its terminator: "Hi" takes 6 bytes in the wide answer (48 + 6) and 3 in the narrow one
        // (44 + 3). The skills answer is 4 + 49 * 7 + 2 = 349.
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
        {"skills of the player", {0x34, 0xED, 0xED, 0xED, 0xED, 0x05, 0x00, 0x00, 0x12, 0x34}, 0x3A, 4 + 49 * 7 + 2},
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
    // One player goes through all the cases, so a case added here sees whatever state the earlier
    // ones left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Bytes> answers = kvtest::answerDemoMessage(p, c.message);
        // The continue keeps the code below from indexing an empty list of answers.
        if (!c.answer) {
            EXPECT_TRUE(answers.empty());
            continue;
        }
        // Has to be an ASSERT, since the next line reads the first answer.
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
    kvtest::DemoPlayer p = demoPlayer();
    const std::vector<Bytes> offer = kvtest::answerDemoMessage(p, withSerial(0x06, script::VENDOR));
    ASSERT_EQ(offer.size(), 2u);
    EXPECT_EQ(offer[0][0], 0x74);
    // Behind the id and the length come the serial 0x400000A0, high byte first, and the number of
    // prices, 2.
    EXPECT_EQ(Bytes(offer[0].begin() + 3, offer[0].begin() + 8), (Bytes{0x40, 0x00, 0x00, 0xA0, 2}));
    EXPECT_EQ(offer[1], (Bytes{0x24, 0x00, 0x00, 0x01, 0x06, 0x00, 0x30}));
    // Fifteen bytes, as the length field 0x000F says: the vendor's serial 0x00000106 at bytes 3 to
    // 6, then 0x02, and one entry with 26, the item's serial 0x400000A2 and the amount 2.
    const Bytes order{0x3B, 0x00, 0x0F, 0x00, 0x00, 0x01, 0x06, 0x02, 26, 0x40, 0x00, 0x00, 0xA2, 0x00, 0x02};
    const std::vector<Bytes> taken = kvtest::answerDemoMessage(p, order);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0], (Bytes{0x3B, 0x00, 0x08, 0x00, 0x00, 0x01, 0x06, 0x00}));
    EXPECT_EQ(taken[1][0], 0x1C);
    Bytes elsewhere = order;
    // Changes the last byte of the serial, so the same order is now addressed to 0x00000107.
    elsewhere[6] = 0x07;
    EXPECT_TRUE(kvtest::answerDemoMessage(p, elsewhere).empty());
    // Six bytes end inside the vendor's serial while the length field still says 15, so the answer
    // must depend on the bytes present and not on the length claimed.
    EXPECT_TRUE(kvtest::answerDemoMessage(p, Bytes(order.begin(), order.begin() + 6)).empty());
}

TEST(DemoPlay, SpeechComesBackFromThePlayerWithItsModeHueAndText) {
    kvtest::DemoPlayer p = demoPlayer();
    // Mode 2 and hue 0x0022 differ from the values in the first test's unicode speech, 0 and
    // 0x0034, so an answer with fixed values could not pass both here and there by reading the
    // message only in part.
    const Bytes said{0xAD, 0x00, 0x12, 0x02, 0x00, 0x22, 0x00, 0x03, 'E', 'N', 'U', 0, 0, 'H', 0, 'i', 0, 0};
    const Bytes a = kvtest::answerDemoMessage(p, said).at(0);
    // serial, graphic, type, hue, font, language, name, text
    EXPECT_EQ(Bytes(a.begin() + 3, a.begin() + 18),
              (Bytes{0x00, 0x00, 0x12, 0x34, 0x01, 0x90, 0x02, 0x00, 0x22, 0x00, 0x03, 'E', 'N', 'U', 0}));
    EXPECT_EQ(std::string(a.begin() + 18, a.begin() + 24), "Aldric");
    // The text sits at the very end, so it is checked from there: two characters and a terminator,
    // two bytes each.
    EXPECT_EQ(Bytes(a.end() - 6, a.end()), (Bytes{0, 'H', 0, 'i', 0, 0}));
    // The walk is accepted with its own sequence.
    EXPECT_EQ(kvtest::answerDemoMessage(p, {0x02, 0x84, 0x07, 1, 2, 3, 4}).at(0), (Bytes{0x22, 0x07, 0x01}));
    // The paperdoll names the player.
    const Bytes doll = kvtest::answerDemoMessage(p, withSerial(0x06, 0x1234)).at(0);
    // The answer begins like a request, with the id and then the serial, so the same helper gives
    // the expected bytes. The name follows at byte 5.
    EXPECT_EQ(Bytes(doll.begin(), doll.begin() + 5), withSerial(0x88, 0x1234));
    EXPECT_EQ(std::string(doll.begin() + 5, doll.begin() + 11), "Aldric");
}

// The reading corner: what a double click opens, then the board's summaries and bodies and
// the book's pages on request; requests for anything else get nothing.
TEST(DemoPlay, TheReadingCornerOpensAndAnswersItsRequests) {
    namespace demo = kvtest::demo;
    namespace sm = kvtest::shardmsg;
    kvtest::DemoPlayer p = demoPlayer();
    // Sends the message to the shared player and keeps only the id of each answer, in order.
    // Calling it has the effects of the message, such as putting a post on the board.
    auto ids = [&](const Bytes& m) {
        Bytes out;
        for (const Bytes& a : kvtest::answerDemoMessage(p, m)) out.push_back(a[0]);
        return out;
    };
    // Inserting behind the id pushes the board's serial to byte 4. The result is 1 + 2 + 1 + 4 + 4
    // = 12 bytes, the 0x000C written as its length. The sub-command picks the request: 3 a body, 4
    // a summary, 5 a post.
    auto board = [](uint8_t sub, uint32_t b, uint32_t message) {
        Bytes m = withSerial(0x71, b);
        m.insert(m.begin() + 1, {0x00, 0x0C, sub});
        for (int shift = 24; shift >= 0; shift -= 8) m.push_back(uint8_t(message >> shift));
        return m;
    };
    // Asks for one page: a page count of 1, the page number, and 0xFFFF where a page sent with
    // text has its number of lines. That makes 5 + 2 + 6 = 13 bytes, the 0x000D in the length.
    auto page = [](uint32_t book, uint16_t number) {
        Bytes m = withSerial(0x66, book);
        m.insert(m.begin() + 1, {0x00, 0x0D});
        m.insert(m.end(), {0x00, 0x01, uint8_t(number >> 8), uint8_t(number), 0xFF, 0xFF});
        return m;
    };
    // A post replying to the thread: subject "Hi", the lines "a" and "bc".
    Bytes post = board(5, demo::BOARD, demo::BOARD_THREAD);
    // Each text has its length in front, counting the closing zero: 3 for "Hi", 2 for "a", 3 for
    // "bc". The 2 between the subject and the lines is the number of lines.
    post.insert(post.end(), {3, 'H', 'i', 0, 2, 2, 'a', 0, 3, 'b', 'c', 0});
    // The post has grown from 12 to 24 bytes, so the length the helper wrote no longer holds.
    // Setting the low byte is enough while the size stays below 256.
    post[2] = uint8_t(post.size());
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
        {"a post cut short", board(5, demo::BOARD, 0), {}},
        {"a post: it goes on the board", post, {0x25}},
        {"its summary, asked for", board(4, demo::BOARD, demo::BOARD_REPLY + 1), {0x71}},
        {"a message of another board", board(3, demo::BOOK, demo::BOARD_THREAD), {}},
        {"no such message", board(3, demo::BOARD, demo::BOOK), {}},
        {"a short board request", {0x71, 0x00, 0x05, 0x03, 0x40}, {}},
        {"a book page", page(demo::BOOK, 2), {0x66}},
        {"a page past the book", page(demo::BOOK, demo::BOOK_PAGES + 1), {}},
        {"a page of another book", page(demo::BOARD, 1), {}},
    };
    // The order of the cases matters: the post must come before the request for its summary,
    // because only then does the message BOARD_REPLY + 1 exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ids(c.message), c.answers);
    }
    // The reply's summary names its thread; the page holds the page asked for.
    const Bytes summary = kvtest::answerDemoMessage(p, board(4, demo::BOARD, demo::BOARD_REPLY)).at(0);
    EXPECT_EQ(summary, sm::boardSummary(demo::BOARD, demo::BOARD_REPLY, demo::BOARD_THREAD, "Aldric",
                                        "RE: Lanterns at the well", "Day 4"));
    // The post made in the table reads back with the player as its author and its two lines apart,
    // which shows that the whole of it was kept and not just its subject.
    EXPECT_EQ(kvtest::answerDemoMessage(p, board(3, demo::BOARD, demo::BOARD_REPLY + 1)).at(0),
              sm::boardBody(demo::BOARD, demo::BOARD_REPLY + 1, "Aldric", "Hi", "Today", {"a", "bc"}));
    const Bytes pages = kvtest::answerDemoMessage(p, page(demo::BOOK, 3)).at(0);
    EXPECT_EQ(pages, sm::bookPages(demo::BOOK, {{3, {"The end."}}}));
    // Three items on the ground, at their offsets from the player.
    EXPECT_EQ(demo::readingCorner(64, 64).size(), 3u);
}

// The town, played through in order as a person would (each answer depends on what came
// before): the trainer, death and the healer, the spells and their effects, a trade and a
// party with Corwin, the guide's gump and the menus and query it leads to, the skills
// window and a lock, the walk into the fields.
TEST(DemoPlay, TheTownAnswersInTheOrderItIsPlayed) {
    namespace demo = kvtest::demo;
    namespace sm = kvtest::shardmsg;
    kvtest::DemoPlayer p = demoPlayer();
    // Appends the high byte first, as all the multi-byte numbers in these messages are written.
    auto put32 = [](Bytes& m, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) m.push_back(uint8_t(v >> shift));
    };
    // Writes the final size over bytes 1 and 2, so a message must already have two bytes reserved
    // there and all its fields added. Anything appended afterwards would not be counted.
    auto sized = [](Bytes m) {
        m[1] = uint8_t(m.size() >> 8), m[2] = uint8_t(m.size());
        return m;
    };
    // The text carries the arguments as decimal numbers and ends with a zero. Type 39 is sent with
    // the spell's number and a serial, 1073741968 being 0x40000090; type 86 is sent with the
    // number alone.
    auto cast = [&](uint8_t type, const std::string& text) {
        Bytes m{0x12, 0, 0, type};
        m.insert(m.end(), text.begin(), text.end());
        m.push_back(0);
        return sized(m);
    };
    // The second byte is 0 when an object is targeted and 1 for a place on the ground, which is
    // sent with serial 0. A cancelled target also has serial 0, with 0xFFFF for both coordinates.
    auto target = [&](uint32_t cursor, uint32_t serial, uint16_t x, uint16_t y) {
        Bytes m{0x6C, uint8_t(serial ? 0 : 1)};
        put32(m, cursor);
        m.push_back(0);
        put32(m, serial);
        m.insert(m.end(), {uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y), 0, 0, 0, 0});
        return m;
    };
    // The position is always 66, 67, also when the item goes into a container or onto Corwin. A
    // destination of 0xFFFFFFFF means the ground.
    auto drop = [&](uint32_t item, uint32_t on) {
        Bytes m = withSerial(0x08, item);
        m.insert(m.end(), {0, 66, 0, 67, 0});
        put32(m, on);
        return m;
    };
    // The amount is sent as 0, and the cases expect no answer about a remaining stack, so 0 takes
    // the whole of it.
    auto pickUp = [&](uint32_t item) {
        Bytes m = withSerial(0x07, item);
        m.insert(m.end(), {0, 0});
        return m;
    };
    // The last field is the serial of the wearer, here that of demoPlayer().
    auto wear = [&](uint32_t item, uint8_t layer) {
        Bytes m = withSerial(0x13, item);
        m.push_back(layer);
        put32(m, 0x1234);
        return m;
    };
    // Seventeen bytes in all, 4 + 3 * 4 + 1, which is the fixed length written at the start.
    // Action 2 with value 1 accepts the trade.
    auto trade = [&](uint8_t action, uint32_t value) {
        Bytes m{0x6F, 0, 17, action};
        put32(m, demo::OWN_TRADE);
        put32(m, value);
        put32(m, 0);
        m.push_back(0);
        return m;
    };
    // The 6 is the sub-command that marks a party message; the first of the given fields then says
    // what is wanted, such as 1 to add a member or 4 for a line of talk.
    auto party = [&](std::initializer_list<uint8_t> fields) {
        Bytes m{0xBF, 0, 0, 0, 6};
        m.insert(m.end(), fields);
        return sized(m);
    };
    // After the button comes a count of 1 with the value 10, then a count of 1 for the text entry:
    // id 20, three characters, "Ann". The 3 counts characters, not bytes, and no terminator
    // follows. The greeting that opens each reply uses this name.
    auto gumpReply = [&](uint32_t button) {
        Bytes m{0xB1, 0, 0};
        put32(m, demo::GUIDE);
        put32(m, demo::GUIDE_GUMP);
        put32(m, button);
        put32(m, 1);
        put32(m, 10);
        put32(m, 1);
        m.insert(m.end(), {0, 20, 0, 3, 0, 'A', 0, 'n', 0, 'n'});
        return sized(m);
    };
    // Entries count from 1, because 0 reports a menu closed without a choice. The cases try both
    // ends: 0 and an entry past the last are answered with nothing.
    auto choice = [&](uint32_t serial, uint16_t menu, uint8_t entry) {
        Bytes m = withSerial(0x7D, serial);
        m.insert(m.end(), {uint8_t(menu >> 8), uint8_t(menu), 0, entry, 0, 0, 0, 0});
        return m;
    };
    Bytes motto{0xAC, 0, 0};
    put32(motto, demo::GUIDE);
    // The length 4 in front of the text counts the closing zero of "One".
    motto.insert(motto.end(), {0, uint8_t(demo::MOTTO_QUERY), 1, 0, 4, 'O', 'n', 'e', 0});
    motto = sized(motto);
    // The wide form, 0xC2, has a language in front of the text. Its characters are given low byte
    // first and without a terminator in the case below, unlike the wide text of speech and party
    // lines, and the narrow form ends with a zero.
    auto promptReply = [&](uint8_t id, const Bytes& text) {
        Bytes m{id, 0, 0};
        put32(m, demo::GUIDE);
        put32(m, demo::SECRET_PROMPT);
        put32(m, 1);
        if (id == 0xC2) m.insert(m.end(), {'E', 'N', 'U', 0});
        m.insert(m.end(), text.begin(), text.end());
        return sized(m);
    };
    auto dyed = [&](uint32_t tub, uint16_t hue) {
        Bytes m = withSerial(0x95, tub);
        m.insert(m.end(), {uint8_t(demo::DYE_VALUE >> 8), uint8_t(demo::DYE_VALUE), uint8_t(hue >> 8), uint8_t(hue)});
        return m;
    };
    Bytes nameAsked{0x98, 0, 7};
    put32(nameAsked, demo::CORWIN);
    // Direction 2 is east and the next byte is the sequence. The same message serves for every
    // step east, so each of them carries sequence 1.
    const Bytes east{0x02, 0x02, 0x01, 0, 0, 0, 0};
    // The spell's number is added to the cursor id, and the effect follows from the id that comes
    // back. That is why the cases can answer for spells 2, 5 and 18 without casting them first.
    const uint32_t spellCursor = demo::SPELL_CURSOR;

    // The cases form one story, so moving or removing one changes what later ones should get. The
    // trainer shows it: he raises the skill at first, gives only a line to the ghost, and gives
    // only a line again once the skill is locked.
    struct Case {
        const char* what;
        Bytes message;
        Bytes answers;
    } cases[] = {
        {"the trainer teaches: a line and the skill's rise", withSerial(0x06, demo::TRAINER), {0x1C, 0x3A}},
        {"the spirit kills: hits 0, the death screen, the ghost", withSerial(0x06, demo::SPIRIT),
         {0x1C, 0xA1, 0x2C, 0x20, 0x1C}},
        {"the ghost's choice after the fade", {0x2C, 0x02}, {0x1C}},
        {"the trainer does not teach a ghost", withSerial(0x06, demo::TRAINER), {0x1C}},
        {"a ghost casts nothing", cast(39, "1 1073741968"), {0x1C}},
        {"the healer raises the ghost, with a glow, a sound and the town's song", withSerial(0x06, demo::HEALER),
         {0x1C, 0x20, 0x70, 0x54, 0xA1, 0x6D}},
        {"the healer heals the living", withSerial(0x06, demo::HEALER), {0x1C, 0xA1, 0x70, 0x54}},
        {"a spell from the book asks for a target", cast(39, "1 1073741968"), {0x6C}},
        {"the first spell flies to the target", target(spellCursor + 1, demo::CORWIN, 67, 63), {0x6E, 0x70, 0x54}},
        {"the second stands on the ground", target(spellCursor + 2, 0, 66, 66), {0x6E, 0x70, 0x54}},
        {"the fifth strikes as lightning", target(spellCursor + 5, demo::CORWIN, 67, 63), {0x6E, 0x70, 0x54}},
        {"the ninth glows in a hue", target(spellCursor + 9, demo::CORWIN, 67, 63), {0x6E, 0xC0, 0x54}},
        {"the eighteenth drags coins to the caster", target(spellCursor + 18, 0, 66, 66), {0x6E, 0x23, 0x54}},
        {"a spell icon asks for a target too", cast(86, "9"), {0x6C}},
        {"a cancelled target does nothing", target(spellCursor + 9, 0, 0xFFFF, 0xFFFF), {}},
        {"the guide stone cannot be picked up", pickUp(demo::GUIDE), {0x27}},
        {"a drop of what is not held", drop(script::BAG, 0xFFFFFFFF), {0x28}},
        {"the chest's coins picked up", pickUp(0x40000021), {}},
        {"dropped on the ground: they lie there", drop(0x40000021, 0xFFFFFFFF), {0x29, 0x1A}},
        {"picked up again", pickUp(0x40000021), {}},
        {"dropped into the chest", drop(0x40000021, script::CHEST), {0x29, 0x25}},
        {"the shirt picked up and worn", pickUp(0x40000050), {}},
        {"worn", wear(0x40000050, 5), {0x29, 0x2E}},
        {"a resynchronisation: the player where it stands", {0x22, 0, 0}, {0x20}},
        {"the bag's coins picked up", pickUp(script::BAG_COINS), {}},
        {"dropped on Corwin: the trade opens", drop(script::BAG_COINS, demo::CORWIN),
         {0x29, 0x2E, 0x2E, 0x25, 0x6F, 0x25, 0x1C}},
        {"accepting completes it", trade(2, 1), {0x6F, 0x6F, 0x25, 0x1C}},
        {"a trade message after the trade", trade(2, 1), {}},
        {"adding a member asks for a target", party({1, 0, 0, 0, 0}), {0x1C, 0x6C}},
        {"Corwin targeted joins", target(demo::PARTY_CURSOR, demo::CORWIN, 67, 63), {0xBF, 0x11, 0xBF}},
        {"his status for the party's bar", {0x34, 0xED, 0xED, 0xED, 0xED, 0x04, 0x00, 0x00, 0x01, 0x12}, {0x11}},
        {"a party line comes back with Corwin's answer", party({4, 0, 'H', 0, 'i', 0, 0}), {0xBF, 0xBF}},
        {"the loot flag is confirmed", party({6, 1}), {0x1C}},
        {"leaving ends the party and Corwin invites", party({2, 0, 0, 0x12, 0x34}), {0xBF, 0xBF, 0x1C}},
        {"accepting his invitation", party({8, 0, 0, 1, 0x12}), {0xBF, 0x11, 0xBF}},
        {"the guide stone opens its gump", withSerial(0x06, demo::GUIDE), {0xB0}},
        {"its weather button: a greeting by the name typed, then the string menu", gumpReply(1), {0xAE, 0x7C}},
        {"a storm chosen", choice(demo::GUIDE, demo::WEATHER_MENU, 3), {0x65}},
        {"its motto button: the text query", gumpReply(2), {0xAE, 0xAB}},
        {"the motto typed", motto, {0x1C}},
        {"its secret button: a line and the prompt", gumpReply(4), {0xAE, 0x1C, 0x9A}},
        {"the word typed", promptReply(0x9A, {'s', 'e', 's', 'a', 'm', 'e', 0}), {0x1C}},
        {"the word typed wide", promptReply(0xC2, {'o', 0, 'k', 0}), {0x1C}},
        {"its way to the healer: the pointer", gumpReply(5), {0xAE, 0xBA}},
        {"the tub's hue picker", withSerial(0x06, demo::TUB), {0x95}},
        {"the banner's sign", withSerial(0x06, demo::BANNER), {0x8B}},
        {"a hue chosen: the tub in its new hue", dyed(demo::TUB, 0x0040), {0x1A, 0x1C}},
        {"a hue for something else", dyed(demo::GUIDE, 0x0040), {}},
        {"Corwin's name asked for", nameAsked, {0x98}},
        {"an attack on Corwin is granted", withSerial(0x05, demo::CORWIN), {0x30, 0xAA, 0x1C}},
        {"an attack on the guide stone: only its target bar", withSerial(0x05, demo::GUIDE), {0xAA}},
        {"the tools' item menu", withSerial(0x06, demo::TOOLS), {0x7C}},
        {"a crate made: a sound, its flight, the crate in the pack, a line", choice(demo::TOOLS, demo::TOOLS_MENU, 2),
         {0x54, 0x23, 0x25, 0x1C}},
        {"a menu closed without a choice", choice(demo::TOOLS, demo::TOOLS_MENU, 0), {}},
        {"an entry past the menu", choice(demo::TOOLS, demo::TOOLS_MENU, 4), {}},
        {"a lock changed comes back", {0x3A, 0x00, 0x06, 0x00, uint8_t(demo::TAUGHT_SKILL), 0x02}, {0x3A}},
        {"the locked skill is taught no more", withSerial(0x06, demo::TRAINER), {0x1C}},
        {"a map block reported is taken silently", Bytes(203, 0xC5), {}},
        {"a first step east only turns", east, {0x22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes ids;
        // Only the ids and their order are compared here; the contents of a few answers are
        // checked after the loop.
        for (const Bytes& a : kvtest::answerDemoMessage(p, c.message)) ids.push_back(a[0]);
        EXPECT_EQ(ids, c.answers);
    }
    // Steps east: the sixth reaches the fields and their song; a step back west returns to
    // the town's.
    std::vector<Bytes> last;
    // The last case has already turned the player east, so each step here moves it.
    for (int i = 0; i < demo::FIELDS_DX; ++i) {
        // Looks at the answer to the step before: none on the first pass, then exactly one, so no
        // earlier step reached the fields. The answer to the final step is left for the checks
        // below.
        EXPECT_EQ(last.size(), i == 0 ? 0u : 1u);
        last = kvtest::answerDemoMessage(p, east);
    }
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[1], sm::playMusic(demo::FIELDS_SONG));
    // Direction 6 is west. The player still faces east, so this first step only turns it and no
    // song comes.
    EXPECT_EQ(kvtest::answerDemoMessage(p, {0x02, 0x06, 0x02, 0, 0, 0, 0}).size(), 1u); // the turn west
    // A single step back is enough to change the song, so the border lies exactly at FIELDS_DX.
    last = kvtest::answerDemoMessage(p, {0x02, 0x06, 0x03, 0, 0, 0, 0});
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[1], sm::playMusic(demo::TOWN_SONG));
    // The hue chosen in the table has been kept, and the later attempt with the guide stone's
    // serial did not touch it.
    EXPECT_EQ(p.town.tubHue, 0x0040);
    // What Corwin gave is the player's to move.
    EXPECT_TRUE(kvtest::answerDemoMessage(p, pickUp(demo::CORWIN_OFFER)).empty());
}

// The journal opens whole and editable; the header and the pages the client sends back are
// kept, cut to what a book holds, and come back at the next opening; a page outside the
// journal, another book's page and a short header are dropped.
TEST(DemoPlay, TheJournalKeepsWhatThePlayerWrote) {
    namespace demo = kvtest::demo;
    namespace sm = kvtest::shardmsg;
    kvtest::DemoPlayer p = demoPlayer();
    // The title starts at byte 9 and the author at byte 69. The resize fills the rest with zeros,
    // which also end both texts.
    auto header = [](uint32_t book, const std::string& title, const std::string& author, size_t size = 99) {
        Bytes m = withSerial(0x93, book);
        m.resize(size);
        std::copy(title.begin(), title.end(), m.begin() + 9);
        std::copy(author.begin(), author.end(), m.begin() + 69);
        return m;
    };
    // The number of lines stands where a request for a page has 0xFFFF, and that is what makes
    // this a page written by the player.
    auto page = [](uint32_t book, uint16_t number, const std::vector<std::string>& lines) {
        Bytes m{0x66, 0, 0};
        // Builds the serial with an id of 0 and then skips that byte, leaving the four bytes that
        // go behind the length.
        const Bytes serial = withSerial(0, book);
        m.insert(m.end(), serial.begin() + 1, serial.end());
        m.insert(m.end(), {0, 1, uint8_t(number >> 8), uint8_t(number), uint8_t(lines.size() >> 8), uint8_t(lines.size())});
        // The extra byte copied is the string's closing zero, which separates the lines.
        for (const std::string& l : lines) m.insert(m.end(), l.c_str(), l.c_str() + l.size() + 1);
        m[1] = uint8_t(m.size() >> 8), m[2] = uint8_t(m.size());
        return m;
    };
    const std::vector<std::string> blank;
    // Opening gives two answers: the header, then all four pages in one message, with no lines on
    // them yet.
    EXPECT_EQ(kvtest::answerDemoMessage(p, withSerial(0x06, demo::JOURNAL)),
              (std::vector<Bytes>{sm::bookHeader(demo::JOURNAL, true, true, demo::JOURNAL_PAGES, "My journal", ""),
                                  sm::bookPages(demo::JOURNAL, {{1, blank}, {2, blank}, {3, blank}, {4, blank}})}));
    // Exceeds both limits of a page at once: 25 lines where 20 are kept, and a first line of 100
    // characters where 79 are kept.
    std::vector<std::string> many(25, "line");
    many[0] = std::string(100, 'x');
    const Bytes sent[] = {header(demo::JOURNAL, "Travels", "Aldric"),
                          page(demo::JOURNAL, 1, {"Day one:", "rain."}),
                          page(demo::JOURNAL, 3, many),
                          page(demo::JOURNAL, 5, {"past the end"}),
                          page(demo::JOURNAL, 0, {"before the start"}),
                          page(demo::BOOK, 2, {"not the journal"}),
                          header(demo::JOURNAL, "Short", "", 60)};
    // Kept and dropped messages alike get no answer, so what became of them only shows when the
    // journal is opened again.
    for (const Bytes& m : sent) EXPECT_TRUE(kvtest::answerDemoMessage(p, m).empty());
    std::vector<std::string> kept(20, "line");
    kept[0] = std::string(79, 'x');
    // The title is still "Travels" although the short header was sent last, and page 2 is blank
    // although page 2 of the other book was sent. Pages 0 and 5 have left no trace on the four
    // pages there are.
    EXPECT_EQ(kvtest::answerDemoMessage(p, withSerial(0x06, demo::JOURNAL)),
              (std::vector<Bytes>{sm::bookHeader(demo::JOURNAL, true, true, demo::JOURNAL_PAGES, "Travels", "Aldric"),
                                  sm::bookPages(demo::JOURNAL, {{1, {"Day one:", "rain."}}, {2, blank}, {3, kept}, {4, blank}})}));
}

// Part of a stack picked up leaves the rest where the stack lay, as a stack of its own that
// the player may pick up in turn; the part dropped lies where it went.
TEST(DemoPlay, PartOfAStackLeavesTheRest) {
    namespace sm = kvtest::shardmsg;
    kvtest::DemoPlayer p = demoPlayer();
    // Lays the town out around 64, 64, so that the coins' place, 66, 64, can be written out below.
    p.town.placeAt(64, 64);
    auto pickUp = [](uint32_t item, uint16_t amount) {
        Bytes m = withSerial(0x07, item);
        m.insert(m.end(), {uint8_t(amount >> 8), uint8_t(amount)});
        return m;
    };
    auto groundDrop = [](uint32_t item, uint16_t x, uint16_t y) {
        Bytes m = withSerial(0x08, item);
        m.insert(m.end(), {uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y), 0, 0xFF, 0xFF, 0xFF, 0xFF});
        return m;
    };
    // Builds the expected message for coins lying on the ground, for the rest of a stack as well
    // as for a part put down.
    auto stack = [](uint32_t serial, uint16_t amount, uint16_t x, uint16_t y) {
        sm::WorldItem w;
        w.serial = serial;
        w.graphic = uint16_t(kvtest::DemoGraphic::ITEM_COINS);
        w.hasAmount = true;
        w.amount = amount;
        w.x = x, w.y = y;
        w.hasStatus = true;
        w.status = 0x20;
        return sm::worldItem(w);
    };
    // Must be read before the pick-up, because the split gives this serial to the rest. The coins
    // in hand keep the old serial: of 250, 15 go with script::COINS and 235 stay under the new
    // one.
    const uint32_t rest = p.town.nextSerial;
    EXPECT_EQ(kvtest::answerDemoMessage(p, pickUp(script::COINS, 15)), (std::vector<Bytes>{stack(rest, 235, 66, 64)}));
    EXPECT_EQ(p.town.held.amount, 15);
    // The 15 coins arrive at 65, 65 under their old serial, while the rest stays at 66, 64.
    EXPECT_EQ(kvtest::answerDemoMessage(p, groundDrop(script::COINS, 65, 65)),
              (std::vector<Bytes>{sm::dropAccepted(), stack(script::COINS, 15, 65, 65)}));
    // The rest, picked up whole: nothing splits off. Part of the chest's coins leaves the
    // rest in the chest, where they lay.
    EXPECT_TRUE(kvtest::answerDemoMessage(p, pickUp(rest, 235)).empty());
    EXPECT_EQ(p.town.held.amount, 235);
    sm::ContainerItem inChest;
    // Read again here, since the first split has used up the earlier value. Picking up the rest
    // whole needed no new serial.
    inChest.serial = p.town.nextSerial;
    inChest.graphic = uint16_t(kvtest::DemoGraphic::ITEM_COINS);
    // The chest holds 10 coins: 4 are taken and 6 remain, at the same place in the same container.
    inChest.amount = 6;
    inChest.x = 20, inChest.y = 30;
    inChest.container = script::CHEST;
    EXPECT_EQ(kvtest::answerDemoMessage(p, pickUp(0x40000021, 4)), (std::vector<Bytes>{sm::containerItem(inChest)}));
    EXPECT_EQ(p.town.held.amount, 4);
}

// The weather comes and goes: rain, clear, snow, clear, a storm, clear, and again.
TEST(DemoPlay, TheWeatherCyclesThroughRainSnowAndStorm) {
    // The cycle has six steps; the seventh entry checks that step 6 starts again with rain. A
    // clear sky, 255, stands between any two kinds of weather.
    const uint8_t kinds[] = {0, 255, 2, 255, 1, 255, 0};
    for (unsigned n = 0; n < sizeof kinds; ++n) {
        const Bytes w = kvtest::demo::weatherStep(n);
        ASSERT_EQ(w.size(), 4u);
        EXPECT_EQ(w[0], 0x65);
        EXPECT_EQ(w[1], kinds[n]) << n;
        // The third byte is zero exactly when the weather is clear.
        EXPECT_EQ(w[2] != 0, kinds[n] != 255) << n;
    }
}

} // namespace
