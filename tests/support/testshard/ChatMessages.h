// The server's side of the player chat: the chat event 0xB2, the chat line 0xB3 and the
// answer 0xB5, built from their formats; and readers of the client's chat command 0xB3
// and open-chat request 0xB5. The help queue's entry 0xC3, and readers of the staff's
// speech 0x03 and text commands 0x12 it causes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/testshard/TestShard.h"

namespace kvtest::shardmsg {

// 0xB2: event, 4-byte language field (as given, cut or zero-padded to 4 bytes), the two
// arguments; without `terminated` the last argument has no zero and runs to the end.
Bytes chatEvent(uint16_t event, const std::string& language, const std::u16string& a1, const std::u16string& a2,
                bool terminated = true);
// 0xB3: language, line type and text.
Bytes chatLine(const std::string& language, uint16_t type, const std::u16string& text, bool terminated = true);
// 0xB5 (64 bytes, nothing the client uses).
Bytes openChatAnswer();

// The client's 0xB3; `ok` is false when it is not one or its text has no terminator as its
// last unit.
struct ChatCommand {
    bool ok = false;
    std::string language; // up to the first zero of the 4-byte field
    char16_t letter = 0;
    std::u16string argument;
};
ChatCommand readChatCommand(const Bytes& message);
// The client's 0xB5: the name (up to its first zero); `ok` false when not a 64-byte 0xB5
// with a zero first byte and a zero last unit.
struct OpenChat {
    bool ok = false;
    std::u16string name;
};
OpenChat readOpenChat(const Bytes& message);

// The chat script's answers to a client message: a 0xB5 gets the chat window for "Aldric"
// (event 1005), the conference "Tavern" (1000) and a user; an "a" line comes back as
// another user's line (event 37 from "Brenna"); anything else gets none.
std::vector<Bytes> chatAnswers(const Bytes& message);

// 0xC3, a help-queue entry for a staff client. The length fields default to the texts'
// lengths; others (-1: the real one) make a message that lies about them.
struct HelpEntry {
    uint32_t entryId = 41, number2 = 2, number1 = 1, serial = 0x1234;
    std::string name = "Ann";
    uint16_t kept = 0;
    std::string shard = "Dale";
    uint32_t callTime = 61;
    uint16_t facet = 1;
    uint32_t x = 100, y = 200;
    int32_t z = 5;
    uint32_t volume = 7, rank = 8, unshown = 9, type = 0;
    uint8_t sameShard = 1;
    std::string language = "ENU";
    std::u16string text = u"I am stuck";
    int nameLength = -1, shardLength = -1, textLength = -1;
};
Bytes helpQueueEntry(const HelpEntry& e);

// The client's 0x03 (speech: mode, hue, font, zero-ended text) and 0x12 (text command:
// type, zero-ended text); `ok` false when the message is not one or lacks its zero.
struct AsciiSpeech {
    bool ok = false;
    uint8_t mode = 0;
    uint16_t hue = 0, font = 0;
    std::string text;
};
AsciiSpeech readAsciiSpeech(const Bytes& message);
struct TextCommand {
    bool ok = false;
    uint8_t type = 0;
    std::string text;
};
TextCommand readTextCommand(const Bytes& message);

} // namespace kvtest::shardmsg
