// The server's messages that open windows and states of the client: name replies,
// prompts, web pages, tips and notices, the attack target, text entry, death animations,
// server-described gumps (0xB0), object help, the feature flag, the pointer arrow and 0xBB;
// and the reader of the client's gump reply (0xB1).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/testshard/TestShard.h"

namespace kvtest::shardmsg {

// 0x98: serial and the zero-terminated name.
Bytes nameReply(uint32_t serial, const std::string& name);
// 0x9A and 0xC2: serial, prompt id, type and the (not shown) text.
Bytes asciiPrompt(uint32_t serial, uint32_t id, const std::string& text = "");
Bytes unicodePrompt(uint32_t serial, uint32_t id, const std::u16string& text = u"");
// 0xA5: the address as it stands (no terminator unless given).
Bytes webPage(const std::string& address);
// 0xA6: kind (0 tip, 1 notice), number and text; `lengthField` replaces the 16-bit length
// (default: the text's).
Bytes tip(uint8_t kind, uint32_t number, const std::string& text, int lengthField = -1);
// 0xAA.
Bytes attackTarget(uint32_t serial);
// 0xAB.
Bytes textEntry(uint32_t serial, uint16_t parentId, const std::string& title, uint8_t cancel, uint8_t style,
                uint32_t limit, const std::string& description);
// 0xAF.
Bytes deathAnimation(uint32_t mobile, uint32_t corpse, uint32_t value);
// 0xB0: the layout (its length field given by `layoutLengthField` when not -1) and the
// texts; without `withTextCount` the message ends after the layout.
Bytes genericGump(uint32_t serial, uint32_t gumpId, int32_t x, int32_t y, const std::string& layout,
                  const std::vector<std::u16string>& texts, int layoutLengthField = -1, bool withTextCount = true);
// 0xB7: serial and UTF-16 text.
Bytes objectHelp(uint32_t serial, const std::u16string& text);
// 0xB8 reply: serial, the 8-bit title, the static and the profile text (UTF-16), each
// ending in its zero unless `terminate` is false (then the message ends after the profile).
Bytes profileReply(uint32_t serial, const std::string& title, const std::u16string& staticText,
                   const std::u16string& profileText, bool terminate = true);
// The fields of a client's 0xB8: the form byte, the serial and, for an update, the text;
// `ok` is false when the message does not hold what its count says.
struct ProfileMessage {
    bool ok = false;
    uint8_t form = 0;
    uint32_t serial = 0;
    uint16_t one = 0;
    std::u16string text;
};
ProfileMessage readProfileMessage(const Bytes& message);
// 0xB9, 0xBA, 0xBB.
Bytes featureFlags(uint16_t flags);
Bytes pointer(uint8_t show, uint16_t x, uint16_t y);
Bytes messageBB(uint32_t a, uint32_t b);

// The fields of a client's 0xB1; `ok` is false when the message does not hold what its
// counts say or has bytes left over.
struct GumpReply {
    bool ok = false;
    uint32_t serial = 0, gumpId = 0, button = 0;
    std::vector<uint32_t> switches;
    std::vector<std::pair<uint16_t, std::u16string>> entries;
};
GumpReply readGumpReply(const Bytes& message);

} // namespace kvtest::shardmsg
