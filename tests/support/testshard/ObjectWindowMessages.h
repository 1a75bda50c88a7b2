// The server's messages that open or feed the windows of objects, built from their formats
// by the test shard: map pins (0x56), secure trade (0x6F), buy lists (0x74), signs (0x8B),
// dye requests (0x95), sell lists (0x9E), book headers (0x93) and pages (0x66), bulletin
// boards (0x71); and the client's book and board messages as the server reads them. Counts and lengths can be given apart from the
// entries, for the hostile cases.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/testshard/ShardMessages.h"

namespace kvtest::shardmsg {

// 0x56.
Bytes mapPin(uint32_t map, uint8_t action, uint8_t pin, uint16_t x, uint16_t y);
// 0x6F: the name is written (with its zero) when the flag is set.
Bytes secureTrade(uint8_t action, uint32_t serial, uint32_t first, uint32_t second, const std::string& name = "",
                  bool nameFlag = false);

// 0x74: the count `declared` (-1: the entries'), per entry the price, the length byte
// (-1: the name's length plus its zero) and that many bytes: the name and a zero, cut or
// padded with zeros.
struct BuyEntry {
    uint32_t price = 0;
    std::string name;
    int lengthField = -1;
};
Bytes buyList(uint32_t container, const std::vector<BuyEntry>& entries, int declared = -1);

// 0x8B: the texts' length fields are theirs unless given.
Bytes sign(uint32_t serial, uint16_t art, const std::string& first, const std::string& second, int firstLength = -1,
           int secondLength = -1);
// 0x7C: the menu's serial and id, the question and the entries (graphic, hue, text);
// `declared` replaces the count.
struct MenuItem {
    uint16_t graphic = 0, hue = 0;
    std::string text;
};
Bytes itemMenu(uint32_t serial, uint16_t id, const std::string& question, const std::vector<MenuItem>& items,
               int declared = -1);
// 0x95.
Bytes dyeRequest(uint32_t tub, uint16_t value, uint16_t graphic);

// 0x9E.
struct SellEntry {
    uint32_t serial = 0;
    uint16_t graphic = 0, hue = 0, amount = 0, price = 0;
    std::string name;
    int lengthField = -1;
};
Bytes sellList(uint32_t vendor, const std::vector<SellEntry>& entries, int declared = -1);

// 0x93: the title and author fill their 60- and 30-byte fields (cut to them).
Bytes bookHeader(uint32_t book, bool whole, bool editable, uint16_t pages, const std::string& title,
                 const std::string& author);
// 0x66: per page its number and lines, each with a zero (`terminate` false leaves the last
// line's zero out); `declared` replaces the page count, `lineCounts` the pages' line counts.
struct BookPageText {
    uint16_t number = 0;
    std::vector<std::string> lines;
    int lineCount = -1;
};
Bytes bookPages(uint32_t book, const std::vector<BookPageText>& pages, int declared = -1, bool terminate = true);

// A client's 0x66 (one page: a request, with line count 0xFFFF, or its text) or 0x93; `ok`
// false for anything else or a message that does not hold what it says.
struct ClientBookMessage {
    bool ok = false;
    uint8_t id = 0;
    uint32_t book = 0;
    uint16_t page = 0;
    bool request = false;
    std::vector<std::string> lines;
    std::string title, author;
};
ClientBookMessage readBookMessage(const Bytes& message);

// 0x71 sub 0 (board and name), sub 1 (a summary) and sub 2 (a body); every text is written
// as a length byte counting its zero and the text with the zero.
Bytes boardOpen(uint32_t board, const std::string& name);
Bytes boardSummary(uint32_t board, uint32_t message, uint32_t parent, const std::string& poster,
                   const std::string& subject, const std::string& time);
Bytes boardBody(uint32_t board, uint32_t message, const std::string& poster, const std::string& subject,
                const std::string& time, const std::vector<std::string>& lines, uint8_t worn = 2);
// A client's 0x71: sub 3 and 6 (board, message) and sub 5 (board, reply-to, subject,
// lines); `ok` false when it does not hold what it says.
struct ClientBoardMessage {
    bool ok = false;
    uint8_t sub = 0;
    uint32_t board = 0, message = 0;
    std::string subject;
    std::vector<std::string> lines;
};
ClientBoardMessage readBoardMessage(const Bytes& message);

} // namespace kvtest::shardmsg
