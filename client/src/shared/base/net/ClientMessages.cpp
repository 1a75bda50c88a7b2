/*
 * Builds the messages the client sends, one function per message, in a MessageWriter that the
 * caller supplies. A builder starts with PacketInit and the message id and then adds the fields in
 * wire order, so the order of the calls is the format. Where a text or list is measured first,
 * PacketTextRoom or entriesThatFit works out what still fits, and the rest is cut with a warning.
 * Building does not send: SendTargetCancel and SendDoubleClick, at the end, build in a small stack
 * buffer and pass it to g_currentSocket. The target-cursor globals hold the values that a cancel
 * sends back.
 */
#include "net/ClientMessages.h"

#include "net/NetHooks.h"
#include "core/KVReport.h"
#include "net/CClientSock.h"
#include "net/PacketCodec.h"
#include "world/MultiPreview.h"

#include <algorithm>
#include <cstring>

const char CLIENT_VERSION[] = "2.0.2a";

namespace {

// The usable size of the writer's buffer: a message can never pass its 16-bit length.
size_t usable(const MessageWriter& message) {
    return message.capacity() < MAX_MESSAGE_LENGTH ? message.capacity() : MAX_MESSAGE_LENGTH;
}

// A null text counts as empty, which lets the builders take null for a text that is not there.
size_t lengthOf(const char* text) { return text ? std::strlen(text) : 0; }

// A text and its terminator.
void addText(MessageWriter& message, const char* text, size_t length) {
    // The length must already have been fitted to the room. The check also keeps a null text,
    // whose length is 0, away from PacketAddBytes.
    if (length) PacketAddBytes(message, text, length);
    PacketAddByte(message, 0);
}

} // namespace

// Writes exactly `width` bytes whatever the text length. The last byte stays zero, so a field of
// 30 holds at most 29 characters and a longer text is cut without a warning.
void PacketAddFixedText(MessageWriter& message, const char* text, size_t width) {
    if (width == 0) return;
    uint8_t* field = message.claim(width, "PacketAddFixedText");
    if (!field) return;
    // Clearing the whole field first keeps old buffer contents behind a short text from going out.
    std::memset(field, 0, width);
    size_t n = lengthOf(text);
    if (n > width - 1) n = width - 1;
    if (n) std::memcpy(field, text, n);
}

// Returns how many characters of the text may be written while `reserve` bytes stay free for what
// must follow, and never more than `limit`. With 100 usable bytes, 90 written and a reserve of 1,
// the room is 9, so a text of 12 is cut to 9.
size_t PacketTextRoom(const MessageWriter& message, const char* text, size_t reserve, size_t limit, const char* who) {
    size_t length = lengthOf(text);
    size_t end = message.length() + reserve;
    // Compared before subtracting because the values are unsigned: a full buffer would otherwise
    // wrap to an enormous room.
    size_t room = usable(message) > end ? usable(message) - end : 0;
    if (room > limit) room = limit;
    if (length > room) {
        KVReport::warning("%s: text of %zu characters cut to %zu.\n", who, length, room);
        length = room;
    }
    return length;
}

// --- the login exchange ---------------------------------------------------------------

void BuildCreateCharacterPacket(MessageWriter& m, const CharacterCreation& c, uint32_t localAddress) {
    PacketInit(m, 0x00);
    PacketAddLong(m, 0xEDEDEDEDu);
    PacketAddLong(m, 0xFFFFFFFFu);
    PacketAddByte(m, 0);
    PacketAddFixedText(m, c.name, LOGIN_TEXT_SIZE);
    PacketAddFixedText(m, c.password, LOGIN_TEXT_SIZE);
    PacketAddByte(m, c.female ? 1 : 0);
    PacketAddBytes(m, c.attributes, 3);
    // Each skill goes out as two bytes, in array order.
    for (const auto& skill : c.skills) PacketAddBytes(m, skill, 2);
    PacketAddShort(m, c.skinHue);
    PacketAddShort(m, c.hairStyle);
    PacketAddShort(m, c.hairHue);
    // A female character goes out with facial hair style 0 whatever the structure holds; the
    // facial hair hue below is sent unchanged.
    PacketAddShort(m, c.female ? 0 : c.facialHairStyle);
    PacketAddShort(m, c.facialHairHue);
    PacketAddByte(m, c.shardIndex);
    PacketAddByte(m, c.startCity);
    PacketAddLong(m, c.slot);
    PacketAddLong(m, localAddress);
    PacketAddShort(m, c.shirtHue);
    PacketAddShort(m, c.pantsHue);
}

void BuildPlayCharacterPacket(MessageWriter& m, const char* name, uint32_t slot, uint32_t localAddress) {
    PacketInit(m, 0x5D);
    PacketAddLong(m, 0xEDEDEDEDu);
    PacketAddFixedText(m, name, LOGIN_TEXT_SIZE);
    // The character password is never sent with the play request.
    PacketAddFixedText(m, nullptr, LOGIN_TEXT_SIZE);
    PacketAddLong(m, slot);
    PacketAddLong(m, localAddress);
}

void BuildAccountLoginPacket(MessageWriter& m, const char* account, const char* password, uint8_t nextLoginKey) {
    PacketInit(m, 0x80);
    PacketAddFixedText(m, account, LOGIN_TEXT_SIZE);
    PacketAddFixedText(m, password, LOGIN_TEXT_SIZE);
    PacketAddByte(m, nextLoginKey);
}

void BuildDeleteCharacterPacket(MessageWriter& m, const char* password, uint32_t slot, uint32_t localAddress) {
    PacketInit(m, 0x83);
    PacketAddFixedText(m, password, LOGIN_TEXT_SIZE);
    PacketAddLong(m, slot);
    PacketAddLong(m, localAddress);
}

void BuildGameLoginPacket(MessageWriter& m, uint32_t key, const char* account, const char* password) {
    PacketInit(m, 0x91);
    PacketAddLong(m, key);
    PacketAddFixedText(m, account, LOGIN_TEXT_SIZE);
    PacketAddFixedText(m, password, LOGIN_TEXT_SIZE);
}

void BuildSelectServerPacket(MessageWriter& m, uint16_t serverIndex) {
    PacketInit(m, 0xA0);
    PacketAddShort(m, serverIndex);
}

void BuildSystemInfoPacket(MessageWriter& m, const HardwareProfile& p) {
    PacketInit(m, 0xA4);
    PacketAddByte(m, p.processorType);
    PacketAddShort(m, p.processorClock);
    PacketAddByte(m, p.nProcessors);
    // The descriptions are copied at their full fixed size, not up to a terminator, so each array
    // must hold at least HW_DESCRIPTION_SIZE bytes.
    PacketAddBytes(m, p.szVideoCardDescrip1, HW_DESCRIPTION_SIZE);
    PacketAddBytes(m, p.szVideoCardDescrip2, HW_DESCRIPTION_SIZE);
    PacketAddBytes(m, p.szModemManufacturer, HW_DESCRIPTION_SIZE);
    PacketAddBytes(m, p.szModemDescrip, HW_DESCRIPTION_SIZE);
    PacketAddShort(m, p.totalRAMInMB);
    PacketAddShort(m, p.largestPartitionInMB);
    // The cast keeps the bits of a negative bias: -60 goes out as 0xFFFFFFC4.
    PacketAddLong(m, static_cast<uint32_t>(p.timeZoneBias));
    PacketAddLong(m, 0);
    PacketAddLong(m, 0);
}

void BuildVersionReplyPacket(MessageWriter& m) {
    PacketInit(m, 0xBD);
    // sizeof counts the terminator, so "2.0.2a" goes out as 7 bytes. BuildValueReplyPacket relies
    // on the same.
    PacketAddBytes(m, CLIENT_VERSION, sizeof CLIENT_VERSION);
}

void BuildValueReplyPacket(MessageWriter& m, uint32_t value) {
    PacketInit(m, 0xBE);
    PacketAddLong(m, value);
    PacketAddBytes(m, CLIENT_VERSION, sizeof CLIENT_VERSION);
}

void BuildScreenSizePacket(MessageWriter& m, uint32_t width, uint32_t height) {
    PacketInit(m, 0xBF);
    // The short behind the id 0xBF tells its uses apart: 5 here, 11 in BuildLanguagePacket.
    PacketAddShort(m, 5);
    PacketAddLong(m, width);
    PacketAddLong(m, height);
}

void BuildLanguagePacket(MessageWriter& m, const char* code) {
    PacketInit(m, 0xBF);
    PacketAddShort(m, 11);
    uint8_t field[3] = {};
    // Takes at most three characters and stops at the end of a shorter code. "en" leaves a zero in
    // the third byte, "enus" is sent as "enu" without a terminator, and null sends three zeros.
    for (size_t i = 0; i < 3 && code && code[i]; ++i) field[i] = static_cast<uint8_t>(code[i]);
    PacketAddBytes(m, field, 3);
}

// --- the world and its windows ----------------------------------------------------------

void BuildLogoutPacket(MessageWriter& m) {
    PacketInit(m, 0x01);
    PacketAddLong(m, 0xFFFFFFFFu);
}

void BuildWalkRequestPacket(MessageWriter& m, uint8_t direction, bool running, uint8_t sequence, uint32_t key) {
    PacketInit(m, 0x02);
    // The top bit marks running: direction 3 goes out as 0x03 when walking and as 0x83 when
    // running.
    PacketAddByte(m, static_cast<uint8_t>(running ? (direction | 0x80) : direction));
    PacketAddByte(m, sequence);
    PacketAddLong(m, key);
}

int BuildAsciiSpeechPacket(MessageWriter& m, uint8_t mode, const SpeechStyle& style, const char* text) {
    PacketInit(m, 0x03);
    PacketAddByte(m, mode);
    // Mode 2 picks the emote hue and font; every other mode uses the speech pair.
    PacketAddShort(m, mode == 2 ? style.emoteHue : style.speechHue);
    PacketAddShort(m, mode == 2 ? style.emoteFont : style.speechFont);
    // The reserve of 1 is the terminator that addText writes behind the text.
    addText(m, text, PacketTextRoom(m, text, 1, MAX_MESSAGE_LENGTH, "BuildAsciiSpeechPacket"));
    return PacketGetLength(m);
}

int BuildUnicodeSpeechPacket(MessageWriter& m, uint8_t mode, const SpeechStyle& style, const char language[4],
                             const char16_t* text, size_t units) {
    if (!text) units = 0;
    PacketInit(m, 0xAD);
    PacketAddByte(m, mode);
    PacketAddShort(m, mode == 2 ? style.emoteHue : style.speechHue);
    PacketAddShort(m, mode == 2 ? style.emoteFont : style.speechFont);
    const char none[4] = {};
    // Exactly four bytes are copied, so a language argument must point to four readable bytes;
    // null sends four zeros.
    PacketAddBytes(m, language ? language : none, 4);
    // Room for the units and the zero unit.
    const size_t end = m.length() + 2;
    // Each unit takes two bytes and the division rounds down: 11 bytes left after the zero unit
    // hold five units.
    const size_t room = usable(m) > end ? (usable(m) - end) / 2 : 0;
    if (units > room) {
        KVReport::warning("BuildUnicodeSpeechPacket: text of %zu units cut to %zu.\n", units, room);
        units = room;
    }
    for (size_t i = 0; i < units; ++i) PacketAddShort(m, uint16_t(text[i]));
    PacketAddShort(m, 0);
    return PacketGetLength(m);
}

namespace {
// The common start of messages whose first field is a serial. Callers with further fields append
// them afterwards, so this must be their first call.
void serialMessage(MessageWriter& m, uint8_t id, uint32_t serial) {
    PacketInit(m, id);
    PacketAddLong(m, serial);
}
} // namespace

void BuildAttackRequestPacket(MessageWriter& m, uint32_t serial) { serialMessage(m, 0x05, serial); }
void BuildDoubleClickPacket(MessageWriter& m, uint32_t serial) { serialMessage(m, 0x06, serial); }
void BuildSingleClickPacket(MessageWriter& m, uint32_t serial) { serialMessage(m, 0x09, serial); }
void BuildNameRequestPacket(MessageWriter& m, uint32_t serial) { serialMessage(m, 0x98, serial); }

void BuildPickUpPacket(MessageWriter& m, uint32_t serial, uint16_t amount) {
    serialMessage(m, 0x07, serial);
    PacketAddShort(m, amount);
}

void BuildDropItemPacket(MessageWriter& m, uint32_t serial, uint16_t x, uint16_t y, uint8_t z, uint32_t container) {
    serialMessage(m, 0x08, serial);
    PacketAddShort(m, x);
    PacketAddShort(m, y);
    PacketAddByte(m, z);
    PacketAddLong(m, container);
}

int BuildTextCommandPacket(MessageWriter& m, uint8_t type, const char* text) {
    PacketInit(m, 0x12);
    PacketAddByte(m, type);
    addText(m, text, PacketTextRoom(m, text, 1, MAX_MESSAGE_LENGTH, "BuildTextCommandPacket"));
    return PacketGetLength(m);
}

void BuildEquipItemPacket(MessageWriter& m, uint32_t item, uint8_t layer, uint32_t mobile) {
    serialMessage(m, 0x13, item);
    PacketAddByte(m, layer);
    PacketAddLong(m, mobile);
}

void BuildWalkResyncPacket(MessageWriter& m) {
    PacketInit(m, 0x22);
    PacketAddByte(m, 0);
    PacketAddByte(m, 0);
}

void BuildDeathChoicePacket(MessageWriter& m, uint8_t choice) {
    PacketInit(m, 0x2C);
    PacketAddByte(m, choice);
}

void BuildMobileQueryPacket(MessageWriter& m, uint8_t type, uint32_t serial) {
    PacketInit(m, 0x34);
    PacketAddLong(m, 0xEDEDEDEDu);
    PacketAddByte(m, type);
    PacketAddLong(m, serial);
}

void BuildSkillLockPacket(MessageWriter& m, uint16_t skill, uint8_t lock) {
    PacketInit(m, 0x3A);
    PacketAddShort(m, skill);
    PacketAddByte(m, lock);
}

namespace {
// How many entries of `size` bytes still fit behind what is written and `reserve` more
// bytes, at most `count`.
size_t entriesThatFit(const MessageWriter& m, size_t count, size_t size, size_t reserve, const char* who) {
    size_t end = m.length() + reserve;
    // Rounds down, so no entry is ever split: 30 free bytes with entries of 7 give 4.
    size_t room = usable(m) > end ? (usable(m) - end) / size : 0;
    if (count > room) {
        KVReport::warning("%s: %zu entries cut to %zu.\n", who, count, room);
        count = room;
    }
    return count;
}
} // namespace

void BuildBuyItemsPacket(MessageWriter& m, uint32_t vendor, uint8_t flag, const BuyItem* items, size_t count) {
    PacketInit(m, 0x3B);
    PacketAddLong(m, vendor);
    PacketAddByte(m, flag);
    if (!items) count = 0;
    // An entry is 1 + 4 + 2 = 7 bytes, which must match the loop below. Nothing follows the list,
    // hence the reserve of 0, and no count field is written.
    count = entriesThatFit(m, count, 7, 0, "BuildBuyItemsPacket");
    for (size_t i = 0; i < count; ++i) {
        PacketAddByte(m, items[i].layer);
        PacketAddLong(m, items[i].serial);
        PacketAddShort(m, items[i].amount);
    }
}

void BuildMapPinPacket(MessageWriter& m, uint32_t map, uint8_t action, uint8_t pin, int32_t gumpX, int32_t gumpY) {
    serialMessage(m, 0x56, map);
    PacketAddByte(m, action);
    PacketAddByte(m, pin);
    // Both coordinates are shifted before sending: a gump position of 100, 100 goes out as 76, 69.
    // A value below the offset wraps in 16 bits, so gumpX 20 becomes 0xFFFC.
    PacketAddShort(m, static_cast<uint16_t>(gumpX - 24));
    PacketAddShort(m, static_cast<uint16_t>(gumpY - 31));
}

void BuildBookPagePacket(MessageWriter& m, uint32_t book, uint16_t page) {
    PacketInit(m, 0x66);
    PacketAddLong(m, book);
    PacketAddShort(m, 1);
    PacketAddShort(m, page);
    // Stands where BuildBookPageTextPacket writes its line count; no line text follows it here.
    PacketAddShort(m, 0xFFFF);
}

void BuildBookPageTextPacket(MessageWriter& m, uint32_t book, uint16_t page, const char* const* lines, uint16_t count) {
    PacketInit(m, 0x66);
    PacketAddLong(m, book);
    PacketAddShort(m, 1);
    PacketAddShort(m, page);
    if (!lines) count = 0;
    PacketAddShort(m, count);
    // Room stays for the terminator of every later line, so a long line is cut rather
    // than the message refused, and the count holds.
    for (uint16_t i = 0; i < count && m.ok(); ++i) {
        // One byte for this line's own terminator plus one for each later line: with 8 lines the
        // first reserves 8 and the last 1. A null line is sent as an empty one.
        size_t reserve = 1 + static_cast<size_t>(count - i - 1);
        addText(m, lines[i], PacketTextRoom(m, lines[i], reserve, MAX_MESSAGE_LENGTH, "BuildBookPageTextPacket"));
    }
}

void BuildTargetReplyPacket(MessageWriter& m, uint8_t kind, uint32_t cursorId, uint8_t cursorFlag, uint32_t serial,
                            uint16_t x, uint16_t y, uint16_t z, uint16_t graphic) {
    PacketInit(m, 0x6C);
    PacketAddByte(m, kind);
    PacketAddLong(m, cursorId);
    PacketAddByte(m, cursorFlag);
    PacketAddLong(m, serial);
    PacketAddShort(m, x);
    PacketAddShort(m, y);
    PacketAddShort(m, z);
    PacketAddShort(m, graphic);
}

void BuildSecureTradePacket(MessageWriter& m, uint8_t action, uint32_t container, uint32_t first, uint32_t second) {
    PacketInit(m, 0x6F);
    PacketAddByte(m, action);
    PacketAddLong(m, container);
    PacketAddLong(m, first);
    PacketAddLong(m, second);
    PacketAddByte(m, 0);
}

void BuildBulletinBoardPacket(MessageWriter& m, uint8_t action, uint32_t board, uint32_t messageSerial) {
    PacketInit(m, 0x71);
    PacketAddByte(m, action);
    PacketAddLong(m, board);
    PacketAddLong(m, messageSerial);
}

namespace {
// A text behind a byte of its length plus 1: at most 254 characters.
void addCountedText(MessageWriter& m, const char* text, size_t reserve, const char* who) {
    // The extra 2 are this text's own length byte and terminator. "abc" goes out as 04, the three
    // characters and 00; the limit of 254 keeps n + 1 within a byte.
    size_t n = PacketTextRoom(m, text, 2 + reserve, 254, who);
    PacketAddByte(m, static_cast<uint8_t>(n + 1));
    addText(m, text, n);
}
} // namespace

void BuildBulletinPostPacket(MessageWriter& m, uint8_t action, uint32_t board, uint32_t repliedTo, const char* subject,
                             const char* const* lines, uint8_t count) {
    PacketInit(m, 0x71);
    PacketAddByte(m, action);
    PacketAddLong(m, board);
    PacketAddLong(m, repliedTo);
    if (!lines) count = 0;
    // Room is kept for the count byte and two bytes of every line.
    addCountedText(m, subject, 1 + 2u * count, "BuildBulletinPostPacket");
    PacketAddByte(m, count);
    // Each line leaves two bytes for every line after it, so with 3 lines the reserves are 4, 2
    // and 0. That way the count already written still holds when a long line is cut.
    for (uint8_t i = 0; i < count && m.ok(); ++i)
        addCountedText(m, lines[i], 2u * (count - i - 1), "BuildBulletinPostPacket");
}

void BuildWarModePacket(MessageWriter& m, uint8_t war, const uint8_t style[3]) {
    PacketInit(m, 0x72);
    PacketAddByte(m, war);
    // The pointer must lead to three readable bytes; the [3] in the parameter is not enforced by
    // the language.
    PacketAddBytes(m, style, 3);
}

void BuildKeepAlivePacket(MessageWriter& m, uint8_t value) {
    PacketInit(m, 0x73);
    PacketAddByte(m, value);
}

void BuildRenamePacket(MessageWriter& m, uint32_t serial, const char* name) {
    serialMessage(m, 0x75, serial);
    PacketAddFixedText(m, name, 30);
}

void BuildMenuChoicePacket(MessageWriter& m, uint32_t menu, uint16_t menuId, uint16_t entry, uint16_t graphic,
                           uint16_t hue) {
    serialMessage(m, 0x7D, menu);
    PacketAddShort(m, menuId);
    PacketAddShort(m, entry);
    PacketAddShort(m, graphic);
    PacketAddShort(m, hue);
}

void BuildBookHeaderPacket(MessageWriter& m, uint32_t book, const char* title, const char* author) {
    serialMessage(m, 0x93, book);
    PacketAddByte(m, 0);
    PacketAddByte(m, 0);
    PacketAddShort(m, 0);
    // The fixed fields hold at most 59 characters of title and 29 of author.
    PacketAddFixedText(m, title, 60);
    PacketAddFixedText(m, author, 30);
}

void BuildDyeReplyPacket(MessageWriter& m, uint32_t tub, uint16_t value, uint16_t hue) {
    serialMessage(m, 0x95, tub);
    PacketAddShort(m, value);
    PacketAddShort(m, hue);
}

int BuildPromptReplyPacket(MessageWriter& m, uint32_t serial, uint32_t id, uint32_t code, const char* text) {
    PacketInit(m, 0x9A);
    PacketAddLong(m, serial);
    PacketAddLong(m, id);
    PacketAddLong(m, code);
    addText(m, text, PacketTextRoom(m, text, 1, MAX_MESSAGE_LENGTH, "BuildPromptReplyPacket"));
    return PacketGetLength(m);
}

void BuildHelpRequestPacket(MessageWriter& m, uint8_t type, const char* text) {
    PacketInit(m, 0x9B);
    PacketAddByte(m, type);
    // The field takes 256 bytes even for a short or null text, and at most 255 characters fit.
    PacketAddFixedText(m, text, 256);
}

void BuildSellItemsPacket(MessageWriter& m, uint32_t vendor, const SellItem* items, uint16_t count) {
    PacketInit(m, 0x9F);
    PacketAddLong(m, vendor);
    if (!items) count = 0;
    // An entry is 4 + 2 = 6 bytes and the reserve of 2 is the count field itself. The count is
    // written after the cut, so it matches the entries that follow.
    size_t n = entriesThatFit(m, count, 6, 2, "BuildSellItemsPacket");
    PacketAddShort(m, static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) {
        PacketAddLong(m, items[i].serial);
        PacketAddShort(m, items[i].amount);
    }
}

void BuildTipRequestPacket(MessageWriter& m, uint16_t tip, uint8_t flag) {
    PacketInit(m, 0xA7);
    PacketAddShort(m, tip);
    PacketAddByte(m, flag);
}

void BuildProfileRequestPacket(MessageWriter& m, uint32_t serial) {
    PacketInit(m, 0xB8);
    // The byte behind 0xB8 tells the two profile messages apart: 0 asks for a profile, 1 in
    // BuildProfileUpdatePacket carries new text.
    PacketAddByte(m, 0);
    PacketAddLong(m, serial);
}

void BuildProfileUpdatePacket(MessageWriter& m, uint32_t serial, const char16_t* text, size_t count) {
    PacketInit(m, 0xB8);
    PacketAddByte(m, 1);
    PacketAddLong(m, serial);
    PacketAddShort(m, 1);
    // The text is delimited by this count alone; no zero unit follows, unlike in
    // BuildUnicodeSpeechPacket.
    PacketAddShort(m, uint16_t(count));
    for (size_t i = 0; i < count; ++i) PacketAddShort(m, uint16_t(text[i]));
}

void BuildTextEntryReplyPacket(MessageWriter& m, uint32_t serial, uint16_t gumpId, uint8_t flag, const char* text) {
    PacketInit(m, 0xAC);
    PacketAddLong(m, serial);
    PacketAddShort(m, gumpId);
    PacketAddByte(m, flag);
    // The reserve of 3 is the two-byte length plus the terminator. The length sent includes the
    // terminator, so the limit of 0xFFFE keeps n + 1 within 16 bits.
    size_t n = PacketTextRoom(m, text, 3, 0xFFFE, "BuildTextEntryReplyPacket");
    PacketAddShort(m, static_cast<uint16_t>(n + 1));
    addText(m, text, n);
}

// Sends the switches first and then the text entries, each list behind its own 32-bit count.
// Switches therefore have first claim on the room, and the entries get what is left.
int BuildGumpReplyPacket(MessageWriter& m, uint32_t serial, uint32_t gumpId, uint32_t button,
                         const uint32_t* switches, size_t switchCount, const GumpReplyEntry* entries,
                         size_t entryCount) {
    PacketInit(m, 0xB1);
    PacketAddLong(m, serial);
    PacketAddLong(m, gumpId);
    PacketAddLong(m, button);
    if (!switches) switchCount = 0;
    if (!entries) entryCount = 0;
    // The entry count follows the switches.
    switchCount = entriesThatFit(m, switchCount, 4, 8, "BuildGumpReplyPacket (switches)");
    PacketAddLong(m, static_cast<uint32_t>(switchCount));
    for (size_t i = 0; i < switchCount; ++i) PacketAddLong(m, switches[i]);
    size_t room = usable(m) > m.length() + 4 ? usable(m) - m.length() - 4 : 0;
    size_t fitting = 0;
    // Measures before writing, because the count goes out ahead of the entries. An entry costs 4
    // bytes for its id and length plus 2 per unit, so 10 units take 24. The first entry that does
    // not fit ends the list, even if a later one would.
    for (; fitting < entryCount; ++fitting) {
        const size_t units = entries[fitting].text ? std::min<size_t>(entries[fitting].units, 0xFFFF) : 0;
        if (4 + 2 * units > room) break;
        room -= 4 + 2 * units;
    }
    if (fitting < entryCount)
        KVReport::warning("BuildGumpReplyPacket: %zu text entries cut to %zu.\n", entryCount, fitting);
    PacketAddLong(m, static_cast<uint32_t>(fitting));
    for (size_t i = 0; i < fitting; ++i) {
        const GumpReplyEntry& e = entries[i];
        // Must give the same number as the measuring loop above; otherwise the entries written
        // would no longer match the room worked out for them.
        const size_t units = e.text ? std::min<size_t>(e.units, 0xFFFF) : 0;
        PacketAddShort(m, e.id);
        PacketAddShort(m, static_cast<uint16_t>(units));
        for (size_t u = 0; u < units; ++u) PacketAddShort(m, static_cast<uint16_t>(e.text[u]));
    }
    return PacketGetLength(m);
}

void BuildObjectHelpRequestPacket(MessageWriter& m, uint32_t serial, uint8_t languageFlag, const char* code) {
    serialMessage(m, 0xB6, serial);
    PacketAddByte(m, languageFlag);
    uint8_t field[3] = {};
    // Fills the three-byte code the same way as BuildLanguagePacket: cut at three characters,
    // padded with zeros.
    for (size_t i = 0; i < 3 && code && code[i]; ++i) field[i] = static_cast<uint8_t>(code[i]);
    PacketAddBytes(m, field, 3);
}

void BuildMessageBBPacket(MessageWriter& m, uint32_t serial) {
    serialMessage(m, 0xBB, serial);
    // serialMessage has already written the serial once, so it goes out twice in a row.
    PacketAddLong(m, serial);
}

int BuildUnicodePromptReplyPacket(MessageWriter& m, uint32_t serial, uint32_t id, uint32_t code,
                                  const char language[4], const char16_t* text, size_t units) {
    if (!text) units = 0;
    // This cap cuts without a warning; only the cut for lack of buffer room further down is
    // reported.
    if (units > MAX_PROMPT_REPLY_UNITS) units = MAX_PROMPT_REPLY_UNITS;
    PacketInit(m, 0xC2);
    PacketAddLong(m, serial);
    PacketAddLong(m, id);
    PacketAddLong(m, code);
    const char none[4] = {};
    PacketAddBytes(m, language ? language : none, 4);
    // No terminator is written, so nothing is reserved and all the remaining room goes to the
    // units.
    size_t room = usable(m) > m.length() ? (usable(m) - m.length()) / 2 : 0;
    if (units > room) {
        KVReport::warning("BuildUnicodePromptReplyPacket: text of %zu units cut to %zu.\n", units, room);
        units = room;
    }
    for (size_t i = 0; i < units; ++i) {
        // Units go out low byte first, 0x0041 as 41 00, which is why they are written byte by byte
        // and not through PacketAddShort.
        PacketAddByte(m, static_cast<uint8_t>(text[i] & 0xFF));
        PacketAddByte(m, static_cast<uint8_t>(text[i] >> 8));
    }
    return PacketGetLength(m);
}

void BuildMapBlockReportPacket(MessageWriter& m, uint32_t value, uint16_t value16, const uint8_t* block) {
    PacketInit(m, 0xC5);
    PacketAddLong(m, value);
    PacketAddShort(m, value16);
    if (uint8_t* field = m.claim(MAP_BLOCK_RECORD_SIZE, "BuildMapBlockReportPacket")) {
        // A null block still sends a record of zeros, so the message keeps its size.
        if (block) std::memcpy(field, block, MAP_BLOCK_RECORD_SIZE);
        else std::memset(field, 0, MAP_BLOCK_RECORD_SIZE);
    }
}

// --- the target cursor -------------------------------------------------------------------

uint32_t TargetCursorId = 0;
uint8_t TargetCursorFlag = 0;
uint8_t TargetType = 0;

// Answers the pending target request with an empty target and then clears the local cursor state.
// The clearing runs even without a socket. TargetCursorId and TargetType keep their values here;
// ForgetTargetRequest is what resets them.
void SendTargetCancel() {
    // Exactly the size of the reply: 1 + 1 + 4 + 1 + 4 and four shorts make 19 bytes. A field
    // added to BuildTargetReplyPacket needs a larger buffer here.
    uint8_t buffer[19];
    MessageWriter message(buffer);
    // Must come before TargetCursorFlag is cleared below, because the reply carries the flag.
    // Serial 0 with both coordinates at 0xFFFF stands for no target.
    BuildTargetReplyPacket(message, 0, TargetCursorId, TargetCursorFlag, 0, 0xFFFF, 0xFFFF, 0, 0);
    if (g_currentSocket) g_currentSocket->SendPacket(message);
    netHooks.clearTargetCursor();
    TargetCursorFlag = 0;
    netHooks.forgetPlayerPick();
    // A cancelled placement leaves no ghosts following the pointer.
    MultiPreview::Clear();
    MultiPreview::SetPlacing(0);
}

// Drops the request locally: nothing is sent, and the cursor and placement preview are not
// touched.
void ForgetTargetRequest() {
    TargetType = 0;
    TargetCursorId = 0;
    TargetCursorFlag = 0;
}

void SendDoubleClick(uint32_t serial) {
    // The message needs only 5 bytes, the id and the serial.
    uint8_t buffer[8];
    MessageWriter message(buffer);
    BuildDoubleClickPacket(message, serial);
    if (g_currentSocket) g_currentSocket->SendPacket(message);
}
