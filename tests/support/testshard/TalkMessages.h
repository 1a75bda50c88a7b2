// The server's messages of speech, status, skills, login errors, the extended command and
// the party, built from their formats by the test shard itself. Texts are given as the
// wire carries them; a builder that takes `terminated` leaves the terminator out when it is
// false, so that a text runs to the end of the message.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/testshard/TestShard.h"

namespace kvtest::shardmsg {

// UTF-16 big-endian units of a text (no terminator).
Bytes wideBigEndian(const std::u16string& text);

struct SpeechFields {
    uint32_t serial = 0xFFFFFFFF;
    uint16_t graphic = 0;
    uint8_t type = 0;
    uint16_t hue = 0;
    uint16_t font = 3;
    std::string name;
};
// 0x1C.
Bytes asciiSpeech(const SpeechFields& s, const std::string& text, bool terminated = true);
// 0xAE: the language field (4 bytes, filled to the width when longer) and the UTF-16 text;
// `nameField`, when given, is written raw over the whole 30-byte name field (unterminated
// when 30 long).
Bytes unicodeSpeech(const SpeechFields& s, const std::string& language, const std::u16string& text,
                    bool terminated = true, const std::string& nameField = "");
// 0xC1 with its message number and (big-endian) argument text.
Bytes localizedMessage(const SpeechFields& s, uint32_t number, const std::u16string& arguments,
                       bool terminated = true);

struct StatusFields {
    uint32_t serial = 0;
    std::string name;
    uint16_t firstBar = 0, secondBar = 0;
    uint8_t mayRename = 0;
    bool extended = false;
    uint8_t sexOrForm = 0;
    uint16_t strength = 0, dexterity = 0, intelligence = 0;
    uint16_t further[4] = {};
    uint32_t gold = 0;
    uint16_t lastValues[2] = {};
};
// 0x11: 43 bytes, or 66 with the extended fields.
Bytes mobileStatus(const StatusFields& s);

// 0x15, 0x30, 0x31, 0x38, 0x3B, 0x4E, 0x53.
Bytes follow(uint32_t follower, uint32_t followed);
Bytes attackGranted(uint32_t serial);
Bytes attackEnded();
Bytes pathfind(int16_t x, int16_t y, int16_t z);
Bytes buyResult(uint32_t vendor, uint8_t result);
Bytes personalLight(uint32_t serial, uint8_t level);
Bytes errorCode(uint8_t code);

struct SkillEntry {
    uint16_t number = 0; // from 1 in lists, an index from 0 for one skill
    uint16_t value = 0, base = 0;
    uint8_t lock = 0;
};
struct SkillName {
    uint8_t flag = 0;
    std::string name;
    int lengthField = -1; // -1: the name's length
};
// 0x3A: a list of `type` (0, 1, ...), one skill (0xFF), the skill names (0xFE).
Bytes skillList(uint8_t type, const std::vector<SkillEntry>& entries, bool terminated = true);
Bytes oneSkill(const SkillEntry& entry);
Bytes skillNames(const std::vector<SkillName>& names, int countField = -1);

// 0xBF with a sub-command and its fields.
Bytes extended(uint16_t sub, const Bytes& fields = {});
Bytes walkKeys(const uint32_t keys[5]);
Bytes addWalkKey(uint32_t key);
// Sub 3: four 32-byte texts, each filled to the width when longer.
Bytes helpMail(const std::string& address, const std::string& name, const std::string& subject,
               const std::string& body);
Bytes closeGump(uint32_t gumpId, uint32_t button);
Bytes facet(uint8_t number);
// Sub 6, the party: roster (command 1) and removal (2) with a count field that may claim
// more members than follow, a party text (3, 4 or 5), an invitation (7).
Bytes partyRoster(const std::vector<uint32_t>& members, int countField = -1);
Bytes partyRemoval(uint32_t removed, const std::vector<uint32_t>& remaining, int countField = -1);
Bytes partyText(uint8_t command, uint32_t sender, const std::u16string& text, bool terminated = true);
Bytes partyInvitation(uint32_t leader);

} // namespace kvtest::shardmsg
