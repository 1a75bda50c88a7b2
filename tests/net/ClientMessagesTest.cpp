// Every client message builder against its bytes, written out here from the message
// formats.
#include "net/ClientMessages.h"
#include "net/MessageTable.h"
#include "net/PacketCodec.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The expected bytes, field by field.
struct Expect {
    // Public on purpose of use: `done` patches the length bytes in place, and the map block case
    // appends a raw array to it directly.
    Bytes b;
    // Takes 32 bits and keeps the low 8, so the wider helpers can pass values without masking
    // them. The comma expression appends first and then yields the object, which lets calls be
    // chained.
    Expect& u8(uint32_t v) { return b.push_back(static_cast<uint8_t>(v)), *this; }
    // High byte first, whatever the host's byte order: 0x83EA becomes 83 EA.
    Expect& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    // High half first; the bits of `v` above 16 that reach the second call fall away in `u8`, so
    // 0xC0A80102 becomes C0 A8 01 02.
    Expect& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // Appends exactly `width` bytes: a longer string is cut and a shorter one padded with zeros. A
    // string that fills the width gets no terminator, so a case that expects one must pass at most
    // `width - 1` characters.
    Expect& text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    // One byte wider than the string, so the padding in `text` supplies the terminator; an empty
    // string gives a single zero.
    Expect& cstr(const std::string& s) { return text(s, s.size() + 1); }
    Expect& fill(size_t n, uint8_t v = 0) { return b.insert(b.end(), n, v), *this; }
};
// Starts a message with only its id, so the next field lands at offset 1. Use it for ids the
// message table lists as fixed; `done` would overwrite offsets 1 and 2 for a variable one.
Expect id(uint8_t v) { return Expect().u8(v); }
// A variable-length message: id, length (filled in by `done`), body.
Expect var(uint8_t v) { return Expect().u8(v).u16(0); }
// Finishes an expected message. The length covers the whole message including the id and the
// length field itself: the skill lock case has 1 + 2 + 2 + 1 = 6 bytes and so gets 00 06.
Bytes done(Expect e) {
    // The message table decides, not the helper that started the message. An id it lists as fixed
    // keeps the two bytes after the id as they were written.
    if (MessageIsVariable(e.b[0])) {
        e.b[1] = static_cast<uint8_t>(e.b.size() >> 8);
        e.b[2] = static_cast<uint8_t>(e.b.size());
    }
    return e.b;
}

// The built message as it goes out: a variable-length message's host-order length field
// turned into network order, as the send queue does.
Bytes wire(const MessageWriter& w) {
    // Works on a copy, so the writer's buffer keeps its host-order length and can still be
    // inspected by the caller.
    Bytes m(w.data(), w.data() + w.length());
    // The emptiness test must come first, since a builder that wrote nothing leaves no id byte to
    // look up.
    if (!m.empty() && MessageIsVariable(m[0])) {
        // Read from the writer's buffer before the copy is changed. A mismatch is reported but
        // does not stop the conversion, so the caller's byte comparison still runs.
        uint16_t host = PacketHostLength(w.data());
        EXPECT_EQ(host, w.length()) << "the length field holds the total length";
        // Shifting the value gives the same bytes on any host: a length of 300, 0x012C, becomes 01
        // 2C.
        m[1] = static_cast<uint8_t>(host >> 8);
        m[2] = static_cast<uint8_t>(host);
    }
    return m;
}

// Runs each builder on its own freshly filled buffer and compares the result with bytes assembled
// independently by `Expect`. The inputs come first, then the table of cases, then one loop that
// also checks the length against the message table and the byte behind the message.
TEST(ClientMessages, EveryBuilderWritesItsFields) {
    CharacterCreation c;
    std::strcpy(c.name, "Brenna");
    std::strcpy(c.password, "rose");
    c.female = 1;
    c.attributes[0] = 45, c.attributes[1] = 35, c.attributes[2] = 10;
    c.skills[0][0] = 1, c.skills[0][1] = 50, c.skills[1][0] = 2, c.skills[1][1] = 30, c.skills[2][0] = 3,
    c.skills[2][1] = 20;
    // The facial hair style is set although the character is female. The female case expects a
    // zero style but still expects the hue 0x0455, so the builder must drop the one and keep the
    // other.
    c.skinHue = 0x83EA, c.hairStyle = 0x203B, c.hairHue = 0x044E, c.facialHairStyle = 0x2040, c.facialHairHue = 0x0455;
    // The slot is expected as four bytes, while the shard index and start city take one byte each.
    c.shardIndex = 1, c.startCity = 255, c.slot = 2, c.shirtHue = 0x0101, c.pantsHue = 0x0202;
    // Copied only after all fields are set, so the two creation cases differ in the sex byte and
    // the facial hair style alone.
    CharacterCreation male = c;
    male.female = 0;

    // The two description texts not set here are expected as 32 zero bytes each, so the case
    // relies on a new profile starting out with empty texts.
    HardwareProfile hw;
    hw.processorType = 3, hw.processorClock = 0x0258, hw.nProcessors = 2;
    std::strcpy(hw.szVideoCardDescrip1, "Video One");
    std::strcpy(hw.szModemDescrip, "Modem");
    // The negative bias is sent as a 32-bit two's complement value: -60 is expected as 0xFFFFFFC4.
    hw.totalRAMInMB = 512, hw.largestPartitionInMB = 2048, hw.timeZoneBias = -60;

    // Two different pairs of hue and font, so the bytes show which one was taken: speech type 0
    // must use the speech pair and type 2 the emote pair.
    SpeechStyle style;
    style.speechHue = 0x02B2, style.speechFont = 3, style.emoteHue = 0x0021, style.emoteFont = 9;
    // Each entry is expected as 1 + 4 + 2 = 7 bytes, in the order of the initialisers.
    const BuyItem buy[] = {{0x1A, 0x40000010, 5}, {0x1A, 0x40000011, 1}};
    const SellItem sell[] = {{0x40000020, 3}};
    // The empty middle line must still count as a line and leave its terminator, or the lines
    // after it would move up by one.
    const char* page[] = {"one", "", "three"};
    // Each line is sent behind a length byte that counts the terminator, so "hello" is expected
    // with 6.
    const char* post[] = {"hello", "world"};
    uint8_t block[MAP_BLOCK_RECORD_SIZE];
    // Each byte holds the low 8 bits of its index, so a copy that starts at the wrong offset does
    // not match.
    for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(i);
    // The last character, U+4E2D, has two different nonzero bytes and so shows the byte order: 2D
    // 4E. The case passes a length of 3, and no terminator is expected after the text.
    const char16_t wide[] = u"h\u00e9\u4e2d";

    const uint32_t local = 0xC0A80102;
    // The part both creation cases share, 1 + 4 + 4 + 1 + 30 + 30 = 70 bytes. The helpers append
    // to the object they are called on, so each case extends its own copy.
    const Expect creation = id(0x00).u32(0xEDEDEDED).u32(0xFFFFFFFF).u8(0).text("Brenna", 30).text("rose", 30);
    // The lambdas capture the inputs above by reference, so those must stay alive and unchanged
    // until the loop has run. The expected bytes are computed while the table is built, before any
    // builder is called.
    const struct {
        const char* what;
        std::function<void(MessageWriter&)> build;
        Bytes expected;
    } cases[] = {
        {"create, female: no facial hair", [&](MessageWriter& w) { BuildCreateCharacterPacket(w, c, local); },
         done(Expect(creation).u8(1).u8(45).u8(35).u8(10).u8(1).u8(50).u8(2).u8(30).u8(3).u8(20).u16(0x83EA)
                  .u16(0x203B).u16(0x044E).u16(0).u16(0x0455).u8(1).u8(255).u32(2).u32(local).u16(0x0101).u16(0x0202))},
        {"create, male", [&](MessageWriter& w) { BuildCreateCharacterPacket(w, male, local); },
         done(Expect(creation).u8(0).u8(45).u8(35).u8(10).u8(1).u8(50).u8(2).u8(30).u8(3).u8(20).u16(0x83EA)
                  .u16(0x203B).u16(0x044E).u16(0x2040).u16(0x0455).u8(1).u8(255).u32(2).u32(local).u16(0x0101).u16(0x0202))},
        {"logout", [](MessageWriter& w) { BuildLogoutPacket(w); }, done(id(0x01).u32(0xFFFFFFFF))},
        {"walk, running", [](MessageWriter& w) { BuildWalkRequestPacket(w, 3, true, 7, 0xA1B2C3D4); },
         done(id(0x02).u8(0x83).u8(7).u32(0xA1B2C3D4))},
        {"walk", [](MessageWriter& w) { BuildWalkRequestPacket(w, 6, false, 255, 0); }, done(id(0x02).u8(6).u8(255).u32(0))},
        {"speech", [&](MessageWriter& w) { BuildAsciiSpeechPacket(w, 0, style, "hello"); },
         done(var(0x03).u8(0).u16(0x02B2).u16(3).cstr("hello"))},
        {"emote", [&](MessageWriter& w) { BuildAsciiSpeechPacket(w, 2, style, "bows"); },
         done(var(0x03).u8(2).u16(0x0021).u16(9).cstr("bows"))},
        {"attack", [](MessageWriter& w) { BuildAttackRequestPacket(w, 0x1234); }, done(id(0x05).u32(0x1234))},
        {"double click", [](MessageWriter& w) { BuildDoubleClickPacket(w, 0x40000001); }, done(id(0x06).u32(0x40000001))},
        {"pick up", [](MessageWriter& w) { BuildPickUpPacket(w, 0x40000002, 12); }, done(id(0x07).u32(0x40000002).u16(12))},
        {"drop", [](MessageWriter& w) { BuildDropItemPacket(w, 0x40000002, 100, 200, 0xF6, 0xFFFFFFFF); },
         done(id(0x08).u32(0x40000002).u16(100).u16(200).u8(0xF6).u32(0xFFFFFFFF))},
        {"single click", [](MessageWriter& w) { BuildSingleClickPacket(w, 0x77); }, done(id(0x09).u32(0x77))},
        {"text command", [](MessageWriter& w) { BuildTextCommandPacket(w, 0x24, "12 0"); }, done(var(0x12).u8(0x24).cstr("12 0"))},
        {"equip", [](MessageWriter& w) { BuildEquipItemPacket(w, 0x40000003, 5, 0x1234); },
         done(id(0x13).u32(0x40000003).u8(5).u32(0x1234))},
        {"walk resync", [](MessageWriter& w) { BuildWalkResyncPacket(w); }, done(id(0x22).u8(0).u8(0))},
        {"death choice", [](MessageWriter& w) { BuildDeathChoicePacket(w, 2); }, done(id(0x2C).u8(2))},
        {"mobile query", [](MessageWriter& w) { BuildMobileQueryPacket(w, 5, 0x1234); },
         done(id(0x34).u32(0xEDEDEDED).u8(5).u32(0x1234))},
        {"skill lock", [](MessageWriter& w) { BuildSkillLockPacket(w, 0x0102, 2); }, done(var(0x3A).u16(0x0102).u8(2))},
        {"buy", [&](MessageWriter& w) { BuildBuyItemsPacket(w, 0x99, 2, buy, 2); },
         done(var(0x3B).u32(0x99).u8(2).u8(0x1A).u32(0x40000010).u16(5).u8(0x1A).u32(0x40000011).u16(1))},
        {"map pin, gump coordinates less 24 and 31", [](MessageWriter& w) { BuildMapPinPacket(w, 0x40000009, 1, 3, 124, 131); },
         done(id(0x56).u32(0x40000009).u8(1).u8(3).u16(100).u16(100))},
        {"play: no character password", [&](MessageWriter& w) { BuildPlayCharacterPacket(w, "Aldric", 1, local); },
         done(id(0x5D).u32(0xEDEDEDED).text("Aldric", 30).fill(30).u32(1).u32(local))},
        {"book page", [](MessageWriter& w) { BuildBookPagePacket(w, 0x40000004, 3); },
         done(var(0x66).u32(0x40000004).u16(1).u16(3).u16(0xFFFF))},
        {"book page text", [&](MessageWriter& w) { BuildBookPageTextPacket(w, 0x40000004, 3, page, 3); },
         done(var(0x66).u32(0x40000004).u16(1).u16(3).u16(3).cstr("one").cstr("").cstr("three"))},
        {"target reply", [](MessageWriter& w) { BuildTargetReplyPacket(w, 1, 0x11, 2, 0, 10, 20, 0xFFFB, 0); },
         done(id(0x6C).u8(1).u32(0x11).u8(2).u32(0).u16(10).u16(20).u16(0xFFFB).u16(0))},
        {"secure trade", [](MessageWriter& w) { BuildSecureTradePacket(w, 2, 0x40000005, 1, 0); },
         done(var(0x6F).u8(2).u32(0x40000005).u32(1).u32(0).u8(0))},
        {"bulletin board", [](MessageWriter& w) { BuildBulletinBoardPacket(w, 3, 0x40000006, 0x40000007); },
         done(var(0x71).u8(3).u32(0x40000006).u32(0x40000007))},
        {"bulletin post", [&](MessageWriter& w) { BuildBulletinPostPacket(w, 5, 0x40000006, 0, "Hi", post, 2); },
         done(var(0x71).u8(5).u32(0x40000006).u32(0).u8(3).cstr("Hi").u8(2).u8(6).cstr("hello").u8(6).cstr("world"))},
        {"war mode", [](MessageWriter& w) {
             // Three distinct positions with one nonzero byte in the middle; they are expected
             // unchanged and in this order after the mode byte.
             const uint8_t s[3] = {0, 0x32, 0};
             BuildWarModePacket(w, 1, s);
         },
         done(id(0x72).u8(1).u8(0).u8(0x32).u8(0))},
        {"keep-alive", [](MessageWriter& w) { BuildKeepAlivePacket(w, 0); }, done(id(0x73).u8(0))},
        {"rename", [](MessageWriter& w) { BuildRenamePacket(w, 0x1234, "Rex"); }, done(id(0x75).u32(0x1234).text("Rex", 30))},
        {"menu choice", [](MessageWriter& w) { BuildMenuChoicePacket(w, 0x40000008, 0x0102, 3, 0x0EED); },
         done(id(0x7D).u32(0x40000008).u16(0x0102).u16(3).u16(0x0EED).u16(0))},
        {"account login", [](MessageWriter& w) { BuildAccountLoginPacket(w, "demo", "secret", 7); },
         done(id(0x80).text("demo", 30).text("secret", 30).u8(7))},
        {"delete character", [&](MessageWriter& w) { BuildDeleteCharacterPacket(w, "rose", 4, local); },
         done(id(0x83).text("rose", 30).u32(4).u32(local))},
        {"game login", [](MessageWriter& w) { BuildGameLoginPacket(w, 0x1234ABCD, "demo", "secret"); },
         done(id(0x91).u32(0x1234ABCD).text("demo", 30).text("secret", 30))},
        {"book header", [](MessageWriter& w) { BuildBookHeaderPacket(w, 0x4000000A, "Title", "Author"); },
         done(id(0x93).u32(0x4000000A).u8(0).u8(0).u16(0).text("Title", 60).text("Author", 30))},
        {"dye reply", [](MessageWriter& w) { BuildDyeReplyPacket(w, 0x4000000B, 0x0FAB, 0x0021); },
         done(id(0x95).u32(0x4000000B).u16(0x0FAB).u16(0x0021))},
        {"name request", [](MessageWriter& w) { BuildNameRequestPacket(w, 0x1234); }, done(var(0x98).u32(0x1234))},
        {"prompt reply", [](MessageWriter& w) { BuildPromptReplyPacket(w, 1, 2, 1, "yes"); },
         done(var(0x9A).u32(1).u32(2).u32(1).cstr("yes"))},
        {"help request", [](MessageWriter& w) { BuildHelpRequestPacket(w, 0, ""); }, done(id(0x9B).u8(0).fill(256))},
        {"sell", [&](MessageWriter& w) { BuildSellItemsPacket(w, 0x99, sell, 1); },
         done(var(0x9F).u32(0x99).u16(1).u32(0x40000020).u16(3))},
        {"select server", [](MessageWriter& w) { BuildSelectServerPacket(w, 0x0102); }, done(id(0xA0).u16(0x0102))},
        {"system information", [&](MessageWriter& w) { BuildSystemInfoPacket(w, hw); },
         done(id(0xA4).u8(3).u16(0x0258).u8(2).text("Video One", 32).fill(32).fill(32).text("Modem", 32).u16(512).u16(2048)
                  .u32(0xFFFFFFC4).u32(0).u32(0))},
        {"tip request", [](MessageWriter& w) { BuildTipRequestPacket(w, 17, 1); }, done(id(0xA7).u16(17).u8(1))},
        {"text entry reply", [](MessageWriter& w) { BuildTextEntryReplyPacket(w, 0x1234, 9, 1, "abc"); },
         done(var(0xAC).u32(0x1234).u16(9).u8(1).u16(4).cstr("abc"))},
        {"object help", [](MessageWriter& w) { BuildObjectHelpRequestPacket(w, 0x1234, 1, "enu"); },
         done(id(0xB6).u32(0x1234).u8(1).u8('e').u8('n').u8('u'))},
        {"0xBB: the serial twice", [](MessageWriter& w) { BuildMessageBBPacket(w, 0x00ABCDEF); },
         done(id(0xBB).u32(0x00ABCDEF).u32(0x00ABCDEF))},
        {"version reply", [](MessageWriter& w) { BuildVersionReplyPacket(w); }, done(var(0xBD).cstr("2.0.2a"))},
        {"value reply", [](MessageWriter& w) { BuildValueReplyPacket(w, 0xDEADBEEF); },
         done(var(0xBE).u32(0xDEADBEEF).cstr("2.0.2a"))},
        {"screen size", [](MessageWriter& w) { BuildScreenSizePacket(w, 800, 600); }, done(var(0xBF).u16(5).u32(800).u32(600))},
        {"language", [](MessageWriter& w) { BuildLanguagePacket(w, "deu"); }, done(var(0xBF).u16(11).u8('d').u8('e').u8('u'))},
        {"Unicode prompt reply, low byte first", [&](MessageWriter& w) { BuildUnicodePromptReplyPacket(w, 1, 2, 1, "ENU", wide, 3); },
         done(var(0xC2).u32(1).u32(2).u32(1).u8('E').u8('N').u8('U').u8(0).u8('h').u8(0).u8(0xE9).u8(0).u8(0x2D).u8(0x4E))},
        {"map block report", [&](MessageWriter& w) { BuildMapBlockReportPacket(w, 0x01020304, 0x0506, block); },
         [&] {
             // Built in a lambda called on the spot because the raw record has to be inserted
             // between two expressions; `MAP_BLOCK_RECORD_SIZE` bytes follow the 7-byte head.
             Expect e = id(0xC5).u32(0x01020304).u16(0x0506);
             e.b.insert(e.b.end(), block, block + sizeof block);
             return done(e);
         }()},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // Must be larger than the longest message by at least one byte, since the last check reads
        // the byte behind it. The help request alone takes 1 + 1 + 256 = 258.
        uint8_t buffer[512];
        // A nonzero filler, so padding or reserved bytes that a builder skips instead of zeroing
        // show up as 0xCC in the comparison.
        std::memset(buffer, 0xCC, sizeof buffer);
        MessageWriter w(buffer);
        t.build(w);
        // Ends the whole test on failure, leaving the remaining cases unrun, whereas the `EXPECT`
        // checks below let the loop go on.
        ASSERT_TRUE(w.ok());
        EXPECT_EQ(wire(w), t.expected);
        // Looked up by the expected id, so a builder that writes a wrong id cannot pick the length
        // it is measured against. The value is used for fixed messages only.
        int fixed = MessageFixedLength(t.expected[0]);
        if (!MessageIsVariable(t.expected[0])) {
            EXPECT_EQ(static_cast<int>(w.length()), fixed) << "the table length";
        }
        EXPECT_EQ(buffer[w.length()], 0xCC) << "nothing written behind the message";
    }
}

// Texts longer than their field or the caller's buffer are cut, terminated, and never
// written past the buffer.
TEST(ClientMessages, LongTextsAreCutToTheirRoom) {
    kvtest::ReportCapture reports;
    // Longer than the 30-byte login fields; the line below is longer than the 254 characters a
    // bulletin text may hold.
    const std::string longName(40, 'n');
    const std::string longLine(300, 'l');
    // Two cases by the numbers. Speech has a head of 1 + 2 + 1 + 2 + 2 = 8 bytes, so a capacity of
    // 12 leaves 4: "hel" and the zero. The Unicode reply has a head of 1 + 2 + 12 + 4 = 19, so 23
    // leaves 4, which is two characters and no terminator.
    const struct {
        const char* what;
        // The room the writer is told about; the real buffer is larger. The login case needs
        // exactly its 62 bytes, 1 + 30 + 30 + 1.
        size_t capacity;
        std::function<void(MessageWriter&)> build;
        // `done` takes the length from the cut message, so the length field must hold the size
        // after cutting, such as 12 for the speech case.
        Bytes expected;
    } cases[] = {
        {"30-byte field: 29 characters and a zero", 62,
         [&](MessageWriter& w) { BuildAccountLoginPacket(w, longName.c_str(), longName.c_str(), 0); },
         done(id(0x80).text(std::string(29, 'n'), 30).text(std::string(29, 'n'), 30).u8(0))},
        {"speech in a small buffer", 12, [&](MessageWriter& w) { BuildAsciiSpeechPacket(w, 0, SpeechStyle{}, "hello world"); },
         done(var(0x03).u8(0).u16(0).u16(0).cstr("hel"))},
        {"bulletin texts stop at 254 characters", 1024,
         [&](MessageWriter& w) {
             // With its terminator a cut text takes 255 bytes, the largest count its one-byte
             // length can hold. The same limit applies to the subject and to each line.
             const char* lines[] = {longLine.c_str()};
             BuildBulletinPostPacket(w, 5, 1, 0, longLine.c_str(), lines, 1);
         },
         done(var(0x71).u8(5).u32(1).u32(0).u8(255).cstr(std::string(254, 'l')).u8(1).u8(255).cstr(std::string(254, 'l')))},
        {"book lines in a small buffer keep every terminator", 20,
         [&](MessageWriter& w) {
             // The head takes 1 + 2 + 4 + 2 + 2 + 2 = 13 of 20 bytes, leaving 7. One is kept for
             // the second line's terminator, so the first line gets 6: "abcde" and its zero. The
             // line count stays 2.
             const char* lines[] = {"abcdefgh", "xyz"};
             BuildBookPageTextPacket(w, 1, 1, lines, 2);
         },
         done(var(0x66).u32(1).u16(1).u16(1).u16(2).cstr("abcde").cstr(""))},
        {"Unicode reply cut to the buffer", 23,
         [&](MessageWriter& w) { BuildUnicodePromptReplyPacket(w, 1, 2, 1, "ENU", u"abcdef", 6); },
         done(var(0xC2).u32(1).u32(2).u32(1).u8('E').u8('N').u8('U').u8(0).u8('a').u8(0).u8('b').u8(0))},
        {"buy items that do not fit are left out", 20,
         [&](MessageWriter& w) {
             // The head takes 8 bytes and each item 7. One item ends at 15, a second would end at
             // 22, past the capacity of 20, so it is left out whole rather than cut.
             const BuyItem items[] = {{1, 2, 3}, {4, 5, 6}};
             BuildBuyItemsPacket(w, 9, 0, items, 2);
         },
         done(var(0x3B).u32(9).u8(0).u8(1).u32(2).u16(3))},
        {"sell items keep room for their count", 17,
         [&](MessageWriter& w) {
             // The head with its two-byte count takes 9 bytes and each item 6: one item ends at
             // 15, a second would need 21 of 17. The count must be the number of items written, 1,
             // not the 2 passed in.
             const SellItem items[] = {{2, 3}, {5, 6}};
             BuildSellItemsPacket(w, 9, items, 2);
         },
         done(var(0x9F).u32(9).u16(1).u32(2).u16(3))},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // Eight guard bytes lie behind the stated capacity, so a small overrun lands in memory the
        // test owns and can examine.
        std::vector<uint8_t> buffer(t.capacity + 8, 0xCC);
        MessageWriter w(buffer.data(), t.capacity);
        t.build(w);
        // Cutting a text or leaving out items does not count as a failure: the writer must still
        // report success.
        ASSERT_TRUE(w.ok());
        EXPECT_EQ(wire(w), t.expected);
        // Starts at the capacity, not at the message's end, so unused room inside the capacity is
        // not examined.
        for (size_t i = t.capacity; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xCC) << i;
    }
}

} // namespace
