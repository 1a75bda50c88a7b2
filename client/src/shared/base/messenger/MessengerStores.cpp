/*
 * Turns the text of server replies into two sorted in-memory lists and answers lookups on them.
 * ParseMessageList walks the reply and hands each message's header lines to AddMessageHeaders,
 * which returns the place to go on from; ParseMessageBody later fills in the body of a record
 * already stored. ParseAddressBook feeds its lines to AddAddressBookEntry in the same way. The
 * parsers add to what is there, so a full refill needs the matching clear or reset first. The list
 * parsers notify the windows once, after the whole text is read.
 */
#include "messenger/MessengerStores.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "core/KVReport.h"
#include "messenger/MailHeaders.h"
#include "messenger/Messenger.h"
#include "net/CGMSSock.h"

// Recursive because locked functions call others that lock again, as ParseMessageBody does with
// MessageIndexById.
std::recursive_mutex MessengerLock;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Records sit behind unique_ptr, so inserting or erasing a neighbour shifts indexes but does not
// move the record itself.
std::vector<std::unique_ptr<MessengerMessage>> g_messages;
std::vector<std::unique_ptr<AddressBookEntry>> g_book;
// Raised by AddMessageHeaders and read at the end of ParseMessageList, so several notices in one
// list cause a single address book request.
bool g_newAddress = false;

char16_t lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

// True when the text starts with the prefix, ASCII case ignored.
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

// The next line of the text (without its LF or a CR before it); advances past its LF.
std::u16string_view nextLine(std::u16string_view& text) {
    // Without an LF the whole text is the line and the remainder becomes empty, which ends the
    // callers' loops. "a\r\nb" gives "a" and leaves "b".
    const size_t end = text.find(u'\n');
    std::u16string_view line = text.substr(0, end);
    text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    return line;
}

// The decimal number at the start (saturating at the int32 range); 0 without digits.
int32_t leadingNumber(std::u16string_view text) {
    int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') break;
        // Clamping after each digit keeps the next multiplication by ten well inside 64 bits,
        // however many digits follow. "12ab" gives 12 and "-5" gives 0.
        value = std::min<int64_t>(value * 10 + (c - u'0'), INT32_MAX);
    }
    return int32_t(value);
}

std::u16string field(std::u16string_view line, char16_t open) {
    // A view into a longer text has no terminator at its end, so the line is copied before it is
    // passed as a plain pointer.
    const std::u16string copy(line);
    char16_t buffer[MESSENGER_FIELD_UNITS + 1];
    ExtractAddressField(buffer, copy.c_str(), open, int32_t(MESSENGER_FIELD_UNITS + 1));
    return buffer;
}

std::u16string cut(std::u16string_view text) { return std::u16string(text.substr(0, MESSENGER_FIELD_UNITS)); }

// Month/day/two-digit year, each number taken modulo 100.
std::u16string dateTextOf(const std::tm& t) {
    // Adding 100 before the second modulo brings negative values into 0 to 99. A tm_year of 100
    // becomes 0 and prints as "00".
    auto mod100 = [](int v) { return ((v % 100) + 100) % 100; };
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d/%02d", mod100(t.tm_mon + 1), mod100(t.tm_mday), mod100(t.tm_year));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Orders by code unit value, so capitals sort before small letters: "Zoe" comes before "adam".
int compareUnits(const std::u16string& a, const std::u16string& b) { return a.compare(b); }

constexpr std::u16string_view NULL_SENDER = u"\"0\"<0@0>(0)";

} // namespace

// ---- message table ------------------------------------------------------------------------

const char16_t* AddMessageHeaders(const char16_t* text, int32_t id) {
    if (!text) return text;
    std::u16string_view rest(text);
    {
        Lock lock(MessengerLock);
        // Checked before any parsing. The returned pointer is the terminator of the text, which
        // also stops the loop in ParseMessageList.
        if (int32_t(g_messages.size()) >= MESSENGER_MAX_RECORDS) {
            KVReport::error("AddMessageHeaders: the message table is full, the rest of the list is dropped.\n");
            return text + rest.size();
        }
    }
    auto record = std::make_unique<MessengerMessage>();
    record->messageId = id;
    bool nullSender = false;
    std::string date;
    while (!rest.empty()) {
        std::u16string_view peek = rest;
        const std::u16string_view line = nextLine(peek);
        // A line with a number above 0 belongs to the next message. It is only peeked at, so the
        // returned position still points to it and the caller can read the id.
        if (leadingNumber(line) > 0) break;
        rest = peek;
        if (startsWithNoCase(line, u"To: ")) {
            record->toAddress = field(line, u'<');
            record->toName = field(line, u'"');
        } else if (startsWithNoCase(line, u"From: ")) {
            // Remembered only as a flag, because the subject that decides whether this is a notice
            // may come on a later line.
            nullSender = startsWithNoCase(line.substr(6), NULL_SENDER);
            record->fromAddress = field(line, u'<');
            record->fromName = field(line, u'"');
        } else if (startsWithNoCase(line, u"Date: ")) {
            date.clear();
            for (char16_t c : line.substr(6, MESSENGER_FIELD_UNITS))
                if (c < 128) date.push_back(char(c));
        } else if (startsWithNoCase(line, u"Subject: ")) {
            record->subject = cut(line.substr(9));
        } else if (startsWithNoCase(line, u"Read: ")) {
            // Takes the single digit after "Read: ", so "Read: 1" stores 1. Without such a line
            // the record keeps 0 and counts as unread.
            record->read = line.size() > 6 ? int32_t(line[6]) - '0' : 0;
        }
    }
    const char16_t* stop = text + (std::u16string_view(text).size() - rest.size());

    // Both conditions are needed: a message with this subject from any other sender is stored as
    // usual.
    if (nullSender && startsWithNoCase(record->subject, u"NEW_ADDRESS")) {
        // The server's notice that the address book changed: consumed, not stored.
        g_newAddress = true;
        SendMessengerCommandA(MSG_CMD_DELETE, std::to_string(id).c_str());
        return stop;
    }
    std::tm t{};
    ParseMailDate(&t, date.c_str()); // a failed date leaves the zeroed record
    // With the zeroed record the text is "1/0/00", because only the month has 1 added, and the
    // sort key is 0.
    record->dateText = dateTextOf(t);
    // Counts each year as 365 days from tm_year, so the value serves for ordering and is not a
    // system time.
    record->sortKey = int64_t(t.tm_sec) + 60 * int64_t(t.tm_min) + 3600 * int64_t(t.tm_hour) +
                      86400 * int64_t(t.tm_yday) + 31536000 * int64_t(t.tm_year);

    Lock lock(MessengerLock);
    // Finds the first record that must come after the new one, by recipient name and then by date.
    // Full ties go behind the existing ones, so they keep their order of arrival.
    auto at = std::find_if(g_messages.begin(), g_messages.end(), [&](const std::unique_ptr<MessengerMessage>& m) {
        const int c = compareUnits(m->toName, record->toName);
        return c > 0 || (c == 0 && m->sortKey > record->sortKey);
    });
    g_messages.insert(at, std::move(record));
    return stop;
}

void ParseMessageList(const char16_t* text) {
    g_newAddress = false;
    if (text) {
        const char16_t* p = text;
        while (*p) {
            std::u16string_view rest(p);
            const std::u16string_view line = nextLine(rest);
            // The length consumed, line ending included, moves the raw pointer on: "12\r\n"
            // advances it by 4, to the first header line.
            const char16_t* next = p + (std::u16string_view(p).size() - rest.size());
            const int32_t id = leadingNumber(line);
            // Lines without an id above 0 are skipped here, so stray text before the first message
            // does no harm to the walk.
            p = id > 0 ? AddMessageHeaders(next, id) : next;
        }
    }
    if (g_newAddress) SendMessengerCommand(MSG_CMD_ADDRESS_BOOK, nullptr);
    messengerWindows.messageListChanged();
}

int32_t ParseMessageBody(const char16_t* text) {
    if (!text) return -1;
    const std::u16string_view all(text);
    Lock lock(MessengerLock);
    // The id is looked up before the reply is examined, so a reply for an unknown message changes
    // nothing and sends no request.
    const int32_t index = MessageIndexById(leadingNumber(all));
    if (index < 0) return -1;
    const size_t lineEnd = all.find(u"\r\n");
    if (lineEnd != std::u16string_view::npos && all.substr(lineEnd).substr(0, 8) == u"\r\nDEAD\r\n") {
        SendMessengerCommand(MSG_CMD_LIST, nullptr);
        return -1;
    }
    // The body follows the first empty line; without one it is empty.
    std::u16string_view body;
    const size_t empty = all.find(u"\r\n\r\n");
    if (empty != std::u16string_view::npos) body = all.substr(empty + 4);
    // Drops the closing dot line from the body: "7\r\n\r\nHi\r\n.\r\n" files "Hi" for message 7.
    if (body.size() >= 5 && body.substr(body.size() - 5) == u"\r\n.\r\n") body.remove_suffix(5);
    MessengerMessage& m = *g_messages[size_t(index)];
    m.body.assign(body);
    // Set even for an empty body, which tells a fetched empty message from one not fetched yet.
    m.bodyLoaded = 1;
    return index;
}

void DeleteMessage(int32_t index) {
    Lock lock(MessengerLock);
    // An index outside the table is ignored. After a removal the later messages move down by one.
    if (index < 0 || index >= int32_t(g_messages.size())) return;
    g_messages.erase(g_messages.begin() + index);
}

void ClearMessages() {
    Lock lock(MessengerLock);
    g_messages.clear();
}

int32_t CountUnreadMessages() {
    Lock lock(MessengerLock);
    return int32_t(std::count_if(g_messages.begin(), g_messages.end(),
                                 [](const std::unique_ptr<MessengerMessage>& m) { return m->read == 0; }));
}

void ResetMessageTable() {
    MessengerState = MESSENGER_PROCESSING;
    ClearMessages();
}

int32_t MessageCount() {
    Lock lock(MessengerLock);
    return int32_t(g_messages.size());
}

MessengerMessage* MessageAt(int32_t index) {
    Lock lock(MessengerLock);
    // The lock is released on return, so a caller that goes on using the pointer should hold
    // MessengerLock itself if the store can change meanwhile.
    return index >= 0 && index < int32_t(g_messages.size()) ? g_messages[size_t(index)].get() : nullptr;
}

int32_t MessageIndexById(int32_t messageId) {
    Lock lock(MessengerLock);
    for (size_t i = 0; i < g_messages.size(); ++i)
        if (g_messages[i]->messageId == messageId) return int32_t(i);
    return -1;
}

// An unknown id becomes index -1, which MessageAt answers with null.
MessengerMessage* MessageById(int32_t messageId) { return MessageAt(MessageIndexById(messageId)); }

void RefreshMessengerGumps() {
    messengerHooks.refreshPaperdolls();
    messengerWindows.relayoutWindows();
}

// ---- address book -------------------------------------------------------------------------

void AddAddressBookEntry(const char16_t* line) {
    if (!line) return;
    auto entry = std::make_unique<AddressBookEntry>();
    const std::u16string_view text(line);
    entry->address = field(text, u'<');
    entry->name = field(text, u'"');
    entry->description = field(text, u'(');
    // Units 1 to 5 are control characters, so an ordinary description that starts with a letter or
    // digit is not taken for a marker.
    entry->special = !entry->description.empty() && entry->description[0] >= 1 && entry->description[0] <= 5;
    Lock lock(MessengerLock);
    if (int32_t(g_book.size()) >= MESSENGER_MAX_RECORDS) {
        KVReport::error("AddAddressBookEntry: the address book is full, the entry is dropped.\n");
        return;
    }
    auto at = std::find_if(g_book.begin(), g_book.end(), [&](const std::unique_ptr<AddressBookEntry>& e) {
        // Marked entries go ahead of all unmarked ones; names, and then descriptions, are compared
        // only within the same group.
        if (e->special != entry->special) return entry->special > e->special;
        const int c = compareUnits(e->name, entry->name);
        return c > 0 || (c == 0 && compareUnits(e->description, entry->description) > 0);
    });
    g_book.insert(at, std::move(entry));
}

void ParseAddressBook(const char16_t* text) {
    if (text) {
        std::u16string_view rest(text);
        while (!rest.empty()) {
            const std::u16string_view line = nextLine(rest);
            if (!line.empty() && line[0] == u'.') break;
            // The copy supplies the terminator that AddAddressBookEntry needs, as the view runs on
            // into the following lines.
            AddAddressBookEntry(std::u16string(line).c_str());
        }
    }
    messengerWindows.addressListsChanged();
}

void RemoveAddressBookEntry(int32_t index) {
    Lock lock(MessengerLock);
    if (index < 0 || index >= int32_t(g_book.size())) return;
    g_book.erase(g_book.begin() + index);
}

void ClearAddressBook() {
    Lock lock(MessengerLock);
    g_book.clear();
}

void ResetAddressBook() { ClearAddressBook(); }

int32_t AddressBookCount() {
    Lock lock(MessengerLock);
    return int32_t(g_book.size());
}

AddressBookEntry* AddressBookAt(int32_t index) {
    Lock lock(MessengerLock);
    return index >= 0 && index < int32_t(g_book.size()) ? g_book[size_t(index)].get() : nullptr;
}

// Compares exactly, case included. Adding does not reject a repeated address, so the first entry
// in list order is the one found.
int32_t AddressBookIndexByAddress(const char16_t* address) {
    if (!address) return -1;
    Lock lock(MessengerLock);
    for (size_t i = 0; i < g_book.size(); ++i)
        if (g_book[i]->address == address) return int32_t(i);
    return -1;
}

AddressBookEntry* AddressBookByAddress(const char16_t* address) {
    return AddressBookAt(AddressBookIndexByAddress(address));
}

std::u16string MessengerEntryTitle(const AddressBookEntry& e) {
    // Keeps a marker's control character out of visible text. "Ann" with the description "baker"
    // gives "Ann (baker)", with a marker just "Ann".
    if (e.description.empty() || e.description[0] <= 5) return e.name;
    return e.name + u" (" + e.description + u")";
}
