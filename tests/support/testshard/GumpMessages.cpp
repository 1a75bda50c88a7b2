/*
 * Builds server messages byte by byte and takes apart two messages a client sends back. Each
 * builder appends its fields in wire order to a byte vector. Fixed-length messages start with
 * their own id byte, while the others hand id and body to variableMessage. The two readers work
 * the other way: they check id and length first, then bounds before each variable part, and set
 * `ok` only at the end. A failed read therefore returns whatever fields were filled so far, so
 * callers need to look at `ok` first.
 */
#include "support/testshard/GumpMessages.h"

#include "support/testshard/ShardMessages.h"
#include "support/testshard/TalkMessages.h"

namespace kvtest::shardmsg {

namespace {
void append(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
// The head both prompt messages share: serial, prompt id and a zero type. The callers add what
// differs, a zero-terminated text for 0x9A, or four zero bytes and then UTF-16 text for 0xC2.
Bytes prompt(uint32_t serial, uint32_t id) {
    Bytes b;
    put32(b, serial);
    put32(b, id);
    put32(b, 0);
    return b;
}
} // namespace

Bytes nameReply(uint32_t serial, const std::string& name) {
    Bytes b;
    put32(b, serial);
    append(b, name);
    b.push_back(0);
    return variableMessage(0x98, b);
}

Bytes asciiPrompt(uint32_t serial, uint32_t id, const std::string& text) {
    Bytes b = prompt(serial, id);
    append(b, text);
    b.push_back(0);
    return variableMessage(0x9A, b);
}

Bytes unicodePrompt(uint32_t serial, uint32_t id, const std::u16string& text) {
    Bytes b = prompt(serial, id);
    put32(b, 0);
    append(b, wideBigEndian(text));
    return variableMessage(0xC2, b);
}

Bytes webPage(const std::string& address) {
    Bytes b;
    append(b, address);
    return variableMessage(0xA5, b);
}

// A negative `lengthField` writes the real text length. Any other value is written as it stands
// while the whole text still follows, so 3 with "hello" sends a count of 3 and five characters,
// which lets a test send a count that disagrees with the text.
Bytes tip(uint8_t kind, uint32_t number, const std::string& text, int lengthField) {
    Bytes b{kind};
    put32(b, number);
    put16(b, lengthField >= 0 ? uint32_t(lengthField) : uint32_t(text.size()));
    append(b, text);
    return variableMessage(0xA6, b);
}

Bytes attackTarget(uint32_t serial) {
    Bytes b{0xAA};
    put32(b, serial);
    return b;
}

// Neither string gets a terminator; the 16-bit count before each one is what marks its end.
Bytes textEntry(uint32_t serial, uint16_t parentId, const std::string& title, uint8_t cancel, uint8_t style,
                uint32_t limit, const std::string& description) {
    Bytes b;
    put32(b, serial);
    put16(b, parentId);
    put16(b, uint32_t(title.size()));
    append(b, title);
    b.push_back(cancel);
    b.push_back(style);
    put32(b, limit);
    put16(b, uint32_t(description.size()));
    append(b, description);
    return variableMessage(0xAB, b);
}

Bytes deathAnimation(uint32_t mobile, uint32_t corpse, uint32_t value) {
    Bytes b{0xAF};
    put32(b, mobile);
    put32(b, corpse);
    put32(b, value);
    return b;
}

Bytes genericGump(uint32_t serial, uint32_t gumpId, int32_t x, int32_t y, const std::string& layout,
                  const std::vector<std::u16string>& texts, int layoutLengthField, bool withTextCount) {
    Bytes b;
    put32(b, serial);
    put32(b, gumpId);
    // The casts keep the bit pattern of negative positions: -1 goes out as 0xFFFFFFFF.
    put32(b, uint32_t(x));
    put32(b, uint32_t(y));
    put16(b, layoutLengthField >= 0 ? uint32_t(layoutLengthField) : uint32_t(layout.size()));
    append(b, layout);
    if (withTextCount) {
        put16(b, uint32_t(texts.size()));
        for (const auto& t : texts) {
            // Counts UTF-16 units, not bytes: a text of two units writes 2 and then four bytes.
            put16(b, uint32_t(t.size()));
            append(b, wideBigEndian(t));
        }
    }
    return variableMessage(0xB0, b);
}

Bytes objectHelp(uint32_t serial, const std::u16string& text) {
    Bytes b;
    put32(b, serial);
    append(b, wideBigEndian(text));
    return variableMessage(0xB7, b);
}

Bytes profileReply(uint32_t serial, const std::string& title, const std::u16string& staticText,
                   const std::u16string& profileText, bool terminate) {
    Bytes b;
    put32(b, serial);
    b.insert(b.end(), title.begin(), title.end());
    b.push_back(0);
    append(b, wideBigEndian(staticText));
    put16(b, 0);
    append(b, wideBigEndian(profileText));
    if (terminate) put16(b, 0);
    return variableMessage(0xB8, b);
}

// Form 0 is a bare request of exactly 8 bytes. Any other form carries a further 16-bit field, a
// count n and n UTF-16 units, so the size has to be 12 + 2n, for example 18 bytes for three units.
ProfileMessage readProfileMessage(const Bytes& m) {
    ProfileMessage out;
    if (m.size() < 8 || m[0] != 0xB8 || size_t((m[1] << 8) | m[2]) != m.size()) return out;
    out.form = m[3];
    out.serial = uint32_t(m[4]) << 24 | uint32_t(m[5]) << 16 | uint32_t(m[6]) << 8 | m[7];
    if (out.form == 0) {
        out.ok = m.size() == 8;
        return out;
    }
    if (m.size() < 12) return out;
    out.one = uint16_t((m[8] << 8) | m[9]);
    const size_t n = size_t((m[10] << 8) | m[11]);
    if (m.size() != 12 + 2 * n) return out;
    for (size_t i = 0; i < n; ++i) out.text += char16_t((m[12 + 2 * i] << 8) | m[13 + 2 * i]);
    out.ok = true;
    return out;
}

Bytes featureFlags(uint16_t flags) {
    Bytes b{0xB9};
    put16(b, flags);
    return b;
}

Bytes pointer(uint8_t show, uint16_t x, uint16_t y) {
    Bytes b{0xBA, show};
    put16(b, x);
    put16(b, y);
    return b;
}

Bytes messageBB(uint32_t a, uint32_t c) {
    Bytes b{0xBB};
    put32(b, a);
    put32(b, c);
    return b;
}

// `at` is the read cursor. The two small readers advance it without checking bounds, so `has` must
// cover their bytes beforehand.
GumpReply readGumpReply(const Bytes& m) {
    GumpReply r;
    size_t at = 0;
    auto has = [&](size_t n) { return at + n <= m.size(); };
    auto u16 = [&] {
        const uint16_t v = uint16_t(m[at] << 8 | m[at + 1]);
        at += 2;
        return v;
    };
    auto u32 = [&] {
        const uint32_t v = uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
        at += 4;
        return v;
    };
    // 23 bytes is the smallest reply: id, length, five 32-bit fields up to the switch count, and
    // the entry count, with no switches or entries.
    if (!has(23) || m[0] != 0xB1) return r;
    at = 1;
    if (u16() != m.size()) return r;
    r.serial = u32();
    r.gumpId = u32();
    r.button = u32();
    const uint32_t switches = u32();
    if (!has(size_t(switches) * 4)) return r;
    for (uint32_t i = 0; i < switches; ++i) r.switches.push_back(u32());
    // The switches have moved the cursor, so the first size check no longer covers the entry
    // count.
    if (!has(4)) return r;
    const uint32_t entries = u32();
    for (uint32_t i = 0; i < entries; ++i) {
        if (!has(4)) return r;
        const uint16_t id = u16();
        const uint16_t n = u16();
        if (!has(size_t(n) * 2)) return r;
        std::u16string text;
        for (uint16_t k = 0; k < n; ++k) text.push_back(char16_t(u16()));
        r.entries.emplace_back(id, text);
    }
    // Bytes left after the last entry make the reply not ok, although its fields stay filled.
    r.ok = at == m.size();
    return r;
}

} // namespace kvtest::shardmsg
