/*
 * Converts between the tests' plain structs and the byte layout of chat, help-queue and staff
 * messages. Builders append fields in wire order to a body and then wrap it with its id. Readers
 * check size, id and the length field before they touch the contents, and return a struct whose
 * `ok` stays false on a mismatch. chatAnswers joins both sides into a scripted reply.
 */
#include "support/testshard/ChatMessages.h"

#include "support/testshard/ShardMessages.h"
#include "support/testshard/TalkMessages.h"

namespace kvtest::shardmsg {

namespace {

void putLanguage(Bytes& body, const std::string& language) {
    for (size_t i = 0; i < 4; ++i) body.push_back(i < language.size() ? uint8_t(language[i]) : 0);
}

void putWide(Bytes& body, const std::u16string& text, bool terminated) {
    const Bytes units = wideBigEndian(text);
    body.insert(body.end(), units.begin(), units.end());
    if (terminated) put16(body, 0);
}

} // namespace

Bytes chatEvent(uint16_t event, const std::string& language, const std::u16string& a1, const std::u16string& a2,
                bool terminated) {
    Bytes body;
    put16(body, event);
    putLanguage(body, language);
    // The first argument keeps its zero whatever `terminated` says, because that zero marks where
    // the second one starts.
    putWide(body, a1, true);
    putWide(body, a2, terminated);
    return variableMessage(0xB2, body);
}

Bytes chatLine(const std::string& language, uint16_t type, const std::u16string& text, bool terminated) {
    Bytes body;
    putLanguage(body, language);
    put16(body, type);
    putWide(body, text, terminated);
    return variableMessage(0xB3, body);
}

Bytes openChatAnswer() { return fixedMessage(0xB5, {0}); }

ChatCommand readChatCommand(const Bytes& m) {
    ChatCommand c;
    // The least size of 11 is the id and length (3), language (4), letter (2) and terminator (2).
    // The remainder test makes everything after the language whole 16-bit units.
    if (m.size() < 3 + 4 + 2 + 2 || m[0] != 0xB3 || size_t((m[1] << 8) | m[2]) != m.size() || (m.size() - 7) % 2)
        return c;
    for (size_t i = 3; i < 7 && m[i]; ++i) c.language += char(m[i]);
    c.letter = char16_t((m[7] << 8) | m[8]);
    // The last unit is left out as the terminator: with the argument "hi" the message has 15
    // bytes, the loop reads at 9 and 11 and stops at 13.
    for (size_t i = 9; i + 2 < m.size(); i += 2) c.argument += char16_t((m[i] << 8) | m[i + 1]);
    c.ok = m[m.size() - 2] == 0 && m[m.size() - 1] == 0;
    return c;
}

OpenChat readOpenChat(const Bytes& m) {
    OpenChat o;
    // Bytes 2 to 61 hold up to 30 units of the name.
    if (m.size() != 64 || m[0] != 0xB5 || m[1] != 0 || m[62] != 0 || m[63] != 0) return o;
    for (size_t i = 2; i < 62; i += 2) {
        const char16_t unit = char16_t((m[i] << 8) | m[i + 1]);
        if (!unit) break;
        o.name += unit;
    }
    o.ok = true;
    return o;
}

std::vector<Bytes> chatAnswers(const Bytes& message) {
    if (message.empty()) return {};
    if (message[0] == 0xB5 && readOpenChat(message).ok)
        return {chatEvent(1005, "enu", u"Aldric", u""), chatEvent(1000, "enu", u"Tavern", u"0"),
                chatEvent(1006, "enu", u"0Brenna", u"")};
    // A malformed 0xB5 also gets here and is refused for its id, so it has no answer.
    const ChatCommand c = readChatCommand(message);
    if (!c.ok || c.letter != u'a') return {};
    return {chatEvent(37, c.language, u"0Brenna", c.argument)};
}

Bytes helpQueueEntry(const HelpEntry& e) {
    auto counted = [](Bytes& body, const std::string& text, int field) {
        // A negative field writes the real size, cut to one byte; the text itself always follows
        // whole, whatever the field claims.
        body.push_back(uint8_t(field >= 0 ? field : int(text.size())));
        body.insert(body.end(), text.begin(), text.end());
    };
    Bytes body;
    put32(body, 0);
    put32(body, e.entryId);
    put32(body, e.number2);
    put32(body, e.number1);
    put32(body, e.serial);
    counted(body, e.name, e.nameLength);
    put16(body, e.kept);
    counted(body, e.shard, e.shardLength);
    put32(body, e.callTime);
    put16(body, e.facet);
    put32(body, e.x);
    put32(body, e.y);
    // A negative height goes out as two's complement: -5 becomes 0xFFFFFFFB.
    put32(body, uint32_t(e.z));
    put32(body, e.volume);
    put32(body, e.rank);
    put32(body, e.unshown);
    put32(body, e.type);
    body.push_back(e.sameShard);
    for (size_t i = 0; i < 3; ++i) body.push_back(i < e.language.size() ? uint8_t(e.language[i]) : 0);
    put16(body, uint32_t(e.textLength >= 0 ? e.textLength : int(e.text.size())));
    // Low byte first, the opposite of the order the chat readers above decode.
    for (char16_t c : e.text) body.push_back(uint8_t(c)), body.push_back(uint8_t(c >> 8));
    return variableMessage(0xC3, body);
}

namespace {
// A zero-ended 8-bit text from `at` to the message's end; false without its zero last.
bool endText(const Bytes& m, size_t at, std::string* out) {
    // The size test comes first so that back() is never called on an empty message; on failure
    // `out` is left unchanged.
    if (m.size() <= at || m.back() != 0) return false;
    for (size_t i = at; i + 1 < m.size() && m[i]; ++i) out->push_back(char(m[i]));
    return true;
}
// `least` must be 3 or more, since it guards the reads of the id and length bytes.
bool variableOf(const Bytes& m, uint8_t id, size_t least) {
    return m.size() >= least && m[0] == id && size_t((m[1] << 8) | m[2]) == m.size();
}
} // namespace

AsciiSpeech readAsciiSpeech(const Bytes& m) {
    AsciiSpeech s;
    if (!variableOf(m, 0x03, 9)) return s;
    s.mode = m[3];
    s.hue = uint16_t((m[4] << 8) | m[5]);
    s.font = uint16_t((m[6] << 8) | m[7]);
    s.ok = endText(m, 8, &s.text);
    return s;
}

TextCommand readTextCommand(const Bytes& m) {
    TextCommand c;
    if (!variableOf(m, 0x12, 5)) return c;
    c.type = m[3];
    c.ok = endText(m, 4, &c.text);
    return c;
}

} // namespace kvtest::shardmsg
