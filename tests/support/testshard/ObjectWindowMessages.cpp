/*
 * Builds the body of one server message per call, and takes client book and board messages apart.
 * Each builder appends its fields in wire order, then passes the body with its message id to
 * fixedMessage or variableMessage. A given count or length replaces only the number sent, except
 * in buyList, where an entry's length also cuts or pads its text. The readers take a whole
 * message, id included, and leave ok false until size and layout have been checked.
 */
#include "support/testshard/ObjectWindowMessages.h"

#include "support/testshard/TestShard.h"

#include <cstring>

namespace kvtest::shardmsg {

namespace {
// Appends the bytes alone, with no length and no closing zero; callers add what their message
// needs.
void putText(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
} // namespace

Bytes mapPin(uint32_t map, uint8_t action, uint8_t pin, uint16_t x, uint16_t y) {
    Bytes b;
    put32(b, map);
    b.push_back(action);
    b.push_back(pin);
    put16(b, x);
    put16(b, y);
    return fixedMessage(0x56, b);
}

Bytes itemMenu(uint32_t serial, uint16_t id, const std::string& question, const std::vector<MenuItem>& items,
               int declared) {
    Bytes b;
    put32(b, serial);
    put16(b, id);
    b.push_back(uint8_t(question.size()));
    b.insert(b.end(), question.begin(), question.end());
    // Any negative value selects the real number of entries; a given one is cut to 8 bits, so 256
    // is sent as 0.
    b.push_back(uint8_t(declared < 0 ? items.size() : size_t(declared)));
    for (const MenuItem& e : items) {
        put16(b, e.graphic);
        put16(b, e.hue);
        b.push_back(uint8_t(e.text.size()));
        b.insert(b.end(), e.text.begin(), e.text.end());
    }
    return variableMessage(0x7C, b);
}

Bytes secureTrade(uint8_t action, uint32_t serial, uint32_t first, uint32_t second, const std::string& name,
                  bool nameFlag) {
    Bytes b{action};
    put32(b, serial);
    put32(b, first);
    put32(b, second);
    b.push_back(nameFlag ? 1 : 0);
    // Without the flag the body ends at the flag byte, and a name passed in is dropped.
    if (nameFlag) {
        putText(b, name);
        b.push_back(0);
    }
    return variableMessage(0x6F, b);
}

Bytes buyList(uint32_t container, const std::vector<BuyEntry>& entries, int declared) {
    Bytes b;
    put32(b, container);
    b.push_back(uint8_t(declared < 0 ? entries.size() : size_t(declared)));
    for (const BuyEntry& e : entries) {
        put32(b, e.price);
        // The length covers the closing zero. For the name "ab", -1 gives n = 3 and the bytes a,
        // b, 0; 5 gives a, b, 0, 0, 0; 1 gives a alone, with no zero.
        const size_t n = e.lengthField < 0 ? e.name.size() + 1 : size_t(e.lengthField);
        b.push_back(uint8_t(n));
        std::string field = e.name + '\0';
        field.resize(n, '\0');
        putText(b, field);
    }
    return variableMessage(0x74, b);
}

Bytes sign(uint32_t serial, uint16_t art, const std::string& first, const std::string& second, int firstLength,
           int secondLength) {
    Bytes b;
    put32(b, serial);
    put16(b, art);
    // A given length changes the field alone: the text still follows in full, so the two can
    // disagree.
    put16(b, uint16_t(firstLength < 0 ? first.size() : size_t(firstLength)));
    putText(b, first);
    put16(b, uint16_t(secondLength < 0 ? second.size() : size_t(secondLength)));
    putText(b, second);
    return variableMessage(0x8B, b);
}

Bytes dyeRequest(uint32_t tub, uint16_t value, uint16_t graphic) {
    Bytes b;
    put32(b, tub);
    put16(b, value);
    put16(b, graphic);
    return fixedMessage(0x95, b);
}

Bytes sellList(uint32_t vendor, const std::vector<SellEntry>& entries, int declared) {
    Bytes b;
    put32(b, vendor);
    put16(b, uint16_t(declared < 0 ? entries.size() : size_t(declared)));
    for (const SellEntry& e : entries) {
        put32(b, e.serial);
        put16(b, e.graphic);
        put16(b, e.hue);
        put16(b, e.amount);
        put16(b, e.price);
        put16(b, uint16_t(e.lengthField < 0 ? e.name.size() : size_t(e.lengthField)));
        putText(b, e.name);
    }
    return variableMessage(0x9E, b);
}

Bytes bookHeader(uint32_t book, bool whole, bool editable, uint16_t pages, const std::string& title,
                 const std::string& author) {
    Bytes b;
    put32(b, book);
    b.push_back(whole ? 1 : 0);
    b.push_back(editable ? 1 : 0);
    put16(b, pages);
    std::string t = title, a = author;
    // resize both cuts and pads, which keeps the body at 98 bytes; a title of 60 bytes or more
    // leaves no zero in its field.
    t.resize(60, '\0');
    a.resize(30, '\0');
    putText(b, t);
    putText(b, a);
    return fixedMessage(0x93, b);
}

Bytes bookPages(uint32_t book, const std::vector<BookPageText>& pages, int declared, bool terminate) {
    Bytes b;
    put32(b, book);
    put16(b, uint16_t(declared < 0 ? pages.size() : size_t(declared)));
    for (size_t p = 0; p < pages.size(); ++p) {
        const BookPageText& page = pages[p];
        put16(b, page.number);
        put16(b, uint16_t(page.lineCount < 0 ? page.lines.size() : size_t(page.lineCount)));
        for (size_t l = 0; l < page.lines.size(); ++l) {
            putText(b, page.lines[l]);
            // With terminate false, only the last line of the last page goes without its zero. If
            // that page has no lines, the last line of the page before still gets one.
            if (terminate || p + 1 < pages.size() || l + 1 < page.lines.size()) b.push_back(0);
        }
    }
    return variableMessage(0x66, b);
}

ClientBookMessage readBookMessage(const Bytes& m) {
    ClientBookMessage out;
    auto u16 = [&](size_t at) { return uint16_t(m[at] << 8 | m[at + 1]); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) << 16 | u16(at + 2); };
    if (m.size() == 99 && m[0] == 0x93) {
        out.id = 0x93;
        out.book = u32(1);
        // strnlen stops at the field's width because a full field holds no zero.
        out.title.assign(reinterpret_cast<const char*>(&m[9]), strnlen(reinterpret_cast<const char*>(&m[9]), 60));
        out.author.assign(reinterpret_cast<const char*>(&m[69]), strnlen(reinterpret_cast<const char*>(&m[69]), 30));
        out.ok = true;
        return out;
    }
    // The size test comes first because u16 and u32 check no bounds; 13 bytes reach to the end of
    // the line count. The length field must equal the real size, and exactly one page is accepted.
    if (m.size() < 13 || m[0] != 0x66 || u16(1) != m.size() || u16(7) != 1) return out;
    out.id = 0x66;
    out.book = u32(3);
    out.page = u16(9);
    const uint16_t lines = u16(11);
    if (lines == 0xFFFF) {
        out.request = true;
        out.ok = m.size() == 13;
        return out;
    }
    size_t at = 13;
    for (uint16_t l = 0; l < lines; ++l) {
        size_t end = at;
        while (end < m.size() && m[end]) ++end;
        // A line without its zero ends the read with ok false, though the fields and lines read so
        // far stay in out.
        if (end >= m.size()) return out;
        out.lines.emplace_back(reinterpret_cast<const char*>(&m[at]), end - at);
        at = end + 1;
    }
    out.ok = at == m.size();
    return out;
}

namespace {
// The length byte counts the zero: "abc" goes out as 4, a, b, c, 0 and an empty text as 1, 0.
void putCounted(Bytes& b, const std::string& text) {
    b.push_back(uint8_t(text.size() + 1));
    putText(b, text);
    b.push_back(0);
}
} // namespace

Bytes boardOpen(uint32_t board, const std::string& name) {
    Bytes b{0};
    put32(b, board);
    // Unlike the texts of boardSummary and boardBody, this name has no length byte and simply runs
    // to its zero.
    putText(b, name);
    b.push_back(0);
    return variableMessage(0x71, b);
}

Bytes boardSummary(uint32_t board, uint32_t message, uint32_t parent, const std::string& poster,
                   const std::string& subject, const std::string& time) {
    Bytes b{1};
    put32(b, board);
    put32(b, message);
    put32(b, parent);
    putCounted(b, poster);
    putCounted(b, subject);
    putCounted(b, time);
    return variableMessage(0x71, b);
}

Bytes boardBody(uint32_t board, uint32_t message, const std::string& poster, const std::string& subject,
                const std::string& time, const std::vector<std::string>& lines, uint8_t worn) {
    Bytes b{2};
    put32(b, board);
    put32(b, message);
    putCounted(b, poster);
    putCounted(b, subject);
    putCounted(b, time);
    put16(b, 400);
    put16(b, 0x83EA);
    b.push_back(worn);
    // Each step writes a pair of 16-bit values; the default worn of 2 gives 0x1515, 0 and then
    // 0x1516, 1.
    for (uint8_t i = 0; i < worn; ++i) {
        put16(b, 0x1515 + i);
        put16(b, i);
    }
    b.push_back(uint8_t(lines.size()));
    for (const std::string& l : lines) putCounted(b, l);
    return variableMessage(0x71, b);
}

ClientBoardMessage readBoardMessage(const Bytes& m) {
    ClientBoardMessage out;
    auto u16 = [&](size_t at) { return uint16_t(m[at] << 8 | m[at + 1]); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) << 16 | u16(at + 2); };
    if (m.size() < 12 || m[0] != 0x71 || u16(1) != m.size()) return out;
    out.sub = m[3];
    out.board = u32(4);
    out.message = u32(8);
    // Any sub but 5 passes here if the message is 12 bytes long, so callers must check sub as well
    // as ok.
    if (out.sub != 5) {
        out.ok = m.size() == 12;
        return out;
    }
    size_t at = 12;
    auto counted = [&](std::string& text) {
        if (at >= m.size()) return false;
        const size_t n = m[at++];
        // n includes the zero, so 0 is refused. The bound is tested before the last byte is read,
        // and that byte must be the zero.
        if (n == 0 || at + n > m.size() || m[at + n - 1] != 0) return false;
        text.assign(reinterpret_cast<const char*>(&m[at]), n - 1);
        at += n;
        return true;
    };
    if (!counted(out.subject) || at >= m.size()) return out;
    const size_t count = m[at++];
    for (size_t i = 0; i < count; ++i) {
        std::string line;
        if (!counted(line)) return out;
        out.lines.push_back(line);
    }
    out.ok = at == m.size();
    return out;
}

} // namespace kvtest::shardmsg
