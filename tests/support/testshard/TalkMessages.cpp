/*
 * Builds single server messages as byte vectors for the test shard to send. Each builder lays its
 * fields out in wire order in a local body, then hands that to fixedMessage or variableMessage
 * together with the message's id. The builders keep no state between calls, so they can be called
 * in any order. Flags and count arguments let a caller leave out a terminator or state a count
 * that disagrees with the data, and the builders write such values as given, without checking
 * them.
 */
#include "support/testshard/TalkMessages.h"

#include "support/testshard/ShardMessages.h"

namespace kvtest::shardmsg {

namespace {
void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
// Writes the 11 bytes the three speech messages share (4+2+1+2+2). The name is left to the
// callers, because 0xAE puts the language and 0xC1 the message number before it.
void putSpeech(Bytes& body, const SpeechFields& s) {
    put32(body, s.serial);
    put16(body, s.graphic);
    body.push_back(s.type);
    put16(body, s.hue);
    put16(body, s.font);
}
} // namespace

Bytes wideBigEndian(const std::u16string& text) {
    Bytes out;
    // Works unit by unit, so a character outside the basic plane goes out as its two surrogates, 4
    // bytes in all.
    for (char16_t c : text) put16(out, c);
    return out;
}

Bytes asciiSpeech(const SpeechFields& s, const std::string& text, bool terminated) {
    Bytes body;
    putSpeech(body, s);
    putText(body, s.name, 30);
    body.insert(body.end(), text.begin(), text.end());
    if (terminated) body.push_back(0);
    return variableMessage(0x1C, body);
}

Bytes unicodeSpeech(const SpeechFields& s, const std::string& language, const std::u16string& text, bool terminated,
                    const std::string& nameField) {
    Bytes body;
    putSpeech(body, s);
    // A short language is padded with zeros and a long one cut: "EN" gives E, N, 0, 0, while four
    // letters leave no zero at all.
    for (size_t i = 0; i < 4; ++i) body.push_back(i < language.size() ? uint8_t(language[i]) : 0);
    // An empty nameField means "use s.name", so it can't be used to ask for a blank raw field.
    if (nameField.empty()) putText(body, s.name, 30);
    else
        for (size_t i = 0; i < 30; ++i) body.push_back(i < nameField.size() ? uint8_t(nameField[i]) : 0);
    append(body, wideBigEndian(text));
    if (terminated) put16(body, 0);
    return variableMessage(0xAE, body);
}

Bytes localizedMessage(const SpeechFields& s, uint32_t number, const std::u16string& arguments, bool terminated) {
    Bytes body;
    putSpeech(body, s);
    put32(body, number);
    putText(body, s.name, 30);
    append(body, wideBigEndian(arguments));
    if (terminated) put16(body, 0);
    return variableMessage(0xC1, body);
}

Bytes mobileStatus(const StatusFields& s) {
    Bytes body;
    put32(body, s.serial);
    putText(body, s.name, 30);
    put16(body, s.firstBar);
    put16(body, s.secondBar);
    body.push_back(s.mayRename);
    body.push_back(s.extended ? 1 : 0);
    // The flag byte above tells the reader whether these 23 bytes follow (1+6+8+4+4), which is the
    // step from 43 to 66 bytes.
    if (s.extended) {
        body.push_back(s.sexOrForm);
        put16(body, s.strength);
        put16(body, s.dexterity);
        put16(body, s.intelligence);
        for (uint16_t v : s.further) put16(body, v);
        put32(body, s.gold);
        for (uint16_t v : s.lastValues) put16(body, v);
    }
    return variableMessage(0x11, body);
}

Bytes follow(uint32_t follower, uint32_t followed) {
    Bytes body;
    put32(body, follower);
    put32(body, followed);
    return fixedMessage(0x15, body);
}
Bytes attackGranted(uint32_t serial) {
    Bytes body;
    put32(body, serial);
    return fixedMessage(0x30, body);
}
Bytes attackEnded() { return fixedMessage(0x31); }
Bytes pathfind(int16_t x, int16_t y, int16_t z) {
    Bytes body;
    // The casts keep the two's complement bits, so -1 travels as 0xFFFF.
    put16(body, static_cast<uint16_t>(x));
    put16(body, static_cast<uint16_t>(y));
    put16(body, static_cast<uint16_t>(z));
    return fixedMessage(0x38, body);
}
Bytes buyResult(uint32_t vendor, uint8_t result) {
    Bytes body;
    put32(body, vendor);
    // Unlike its neighbours this message goes through variableMessage, although its body is always
    // 5 bytes.
    body.push_back(result);
    return variableMessage(0x3B, body);
}
Bytes personalLight(uint32_t serial, uint8_t level) {
    Bytes body;
    put32(body, serial);
    body.push_back(level);
    return fixedMessage(0x4E, body);
}
Bytes errorCode(uint8_t code) { return fixedMessage(0x53, {code}); }

Bytes skillList(uint8_t type, const std::vector<SkillEntry>& entries, bool terminated) {
    Bytes body{type};
    for (const SkillEntry& e : entries) {
        put16(body, e.number);
        put16(body, e.value);
        put16(body, e.base);
        body.push_back(e.lock);
    }
    // The terminator sits where the next entry's number would be, so an entry numbered 0 in a list
    // would look like its end.
    if (terminated) put16(body, 0);
    return variableMessage(0x3A, body);
}
Bytes oneSkill(const SkillEntry& e) {
    // 0xFF takes the place of the list type; one entry follows, with no terminator.
    Bytes body{0xFF};
    put16(body, e.number);
    put16(body, e.value);
    put16(body, e.base);
    body.push_back(e.lock);
    return variableMessage(0x3A, body);
}
Bytes skillNames(const std::vector<SkillName>& names, int countField) {
    Bytes body{0xFE};
    // A negative countField means the real count. Another value changes only the stated count: 5
    // with two names still writes two.
    put16(body, static_cast<uint32_t>(countField < 0 ? names.size() : static_cast<size_t>(countField)));
    for (const SkillName& n : names) {
        body.push_back(n.flag);
        // The length is one byte, so a 256-character name states 0 while all its characters still
        // follow.
        body.push_back(static_cast<uint8_t>(n.lengthField < 0 ? n.name.size() : static_cast<size_t>(n.lengthField)));
        body.insert(body.end(), n.name.begin(), n.name.end());
    }
    return variableMessage(0x3A, body);
}

Bytes extended(uint16_t sub, const Bytes& fields) {
    Bytes body;
    // The sub-command is 16 bits wide and comes before the fields; the builders below supply only
    // what follows it.
    put16(body, sub);
    append(body, fields);
    return variableMessage(0xBF, body);
}
// The array parameter is really a pointer, so the caller must supply five readable keys; the
// compiler doesn't check it.
Bytes walkKeys(const uint32_t keys[5]) {
    Bytes f;
    for (int i = 0; i < 5; ++i) put32(f, keys[i]);
    return extended(1, f);
}
Bytes addWalkKey(uint32_t key) {
    Bytes f;
    put32(f, key);
    return extended(2, f);
}
Bytes helpMail(const std::string& address, const std::string& name, const std::string& subject,
               const std::string& body) {
    Bytes f;
    for (const std::string* t : {&address, &name, &subject, &body})
        for (size_t i = 0; i < 32; ++i) f.push_back(i < t->size() ? static_cast<uint8_t>((*t)[i]) : 0);
    return extended(3, f);
}
Bytes closeGump(uint32_t gumpId, uint32_t button) {
    Bytes f;
    put32(f, gumpId);
    put32(f, button);
    return extended(4, f);
}
Bytes facet(uint8_t number) { return extended(8, {number}); }

Bytes partyRoster(const std::vector<uint32_t>& members, int countField) {
    // The count is one byte: 300 members would state 44, though all 300 serials are written.
    Bytes f{1, static_cast<uint8_t>(countField < 0 ? members.size() : static_cast<size_t>(countField))};
    for (uint32_t s : members) put32(f, s);
    return extended(6, f);
}
Bytes partyRemoval(uint32_t removed, const std::vector<uint32_t>& remaining, int countField) {
    // The count covers only the remaining members; the removed serial stands between it and their
    // list and is not counted.
    Bytes f{2, static_cast<uint8_t>(countField < 0 ? remaining.size() : static_cast<size_t>(countField))};
    put32(f, removed);
    for (uint32_t s : remaining) put32(f, s);
    return extended(6, f);
}
Bytes partyText(uint8_t command, uint32_t sender, const std::u16string& text, bool terminated) {
    Bytes f{command};
    put32(f, sender);
    append(f, wideBigEndian(text));
    if (terminated) put16(f, 0);
    return extended(6, f);
}
Bytes partyInvitation(uint32_t leader) {
    Bytes f{7};
    put32(f, leader);
    return extended(6, f);
}

} // namespace kvtest::shardmsg
