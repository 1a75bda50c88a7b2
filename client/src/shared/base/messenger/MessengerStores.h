// The messenger's two stores, filled from the server's lines: the message table (the
// user's message headers and, once fetched, their bodies) and the address book (contacts
// and greeting-card partners). Both live for the whole process, are empty at start and
// are guarded by MessengerLock. Positions change whenever a list refills a store, so
// windows keep message ids and entry addresses and look them up again (the *ById and
// *ByAddress functions); a pointer answered here stays valid until the store changes.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

// What the message list shows while no list has arrived.
enum MessengerStateValue : int32_t {
    MESSENGER_NOT_AVAILABLE = 0,
    MESSENGER_WAITING = 1,
    MESSENGER_LIST_RECEIVED = 2,
    MESSENGER_PROCESSING = 3,
};

// Held by every store operation (and by a window while it walks a store).
extern std::recursive_mutex MessengerLock;

// Every text field holds at most this many code units.
constexpr size_t MESSENGER_FIELD_UNITS = 255;
// Each store holds at most this many records.
constexpr int32_t MESSENGER_MAX_RECORDS = 1999;

struct MessengerMessage {
    std::u16string toName, toAddress, fromName, fromAddress, subject;
    std::u16string dateText; // month/day/two-digit year, e.g. "10/10/00"
    int64_t sortKey = 0;     // seconds from the date, for ordering within one recipient
    int32_t messageId = 0;
    uint8_t bodyLoaded = 0;
    std::u16string body;
    int32_t read = 0;
};

struct AddressBookEntry {
    std::u16string address, name, description;
    uint8_t special = 0; // the description's first unit is 1 to 5: a marker, not a text
};

// ---- message table ------------------------------------------------------------------------
// The argument of a "/s" line: each line starting with a number above 0 opens a message
// whose header lines follow. A consumed new-address notice asks for the address book.
void ParseMessageList(const char16_t* text);
// The header lines at `text` for message `id` (up to the next message line or the end);
// answers where reading stopped (the end when the table is full).
const char16_t* AddMessageHeaders(const char16_t* text, int32_t id);
// The argument of a "/r" line: files the body for the message of the leading id and
// answers the message's index; -1 for an unknown id or a dead message (which asks for the
// list again).
int32_t ParseMessageBody(const char16_t* text);
void DeleteMessage(int32_t index);
void ClearMessages();
int32_t CountUnreadMessages();
// Empties the table (state processing).
void ResetMessageTable();
int32_t MessageCount();
// The record at the index, null outside the table.
MessengerMessage* MessageAt(int32_t index);
// The index of the message with the id, -1 when none is stored.
int32_t MessageIndexById(int32_t messageId);
MessengerMessage* MessageById(int32_t messageId);
// Lays out the messenger windows again and renders the paperdolls (their mailbag).
void RefreshMessengerGumps();

// ---- address book -------------------------------------------------------------------------
// The argument of a "/b" line: one address line per line, up to a line starting with ".".
void ParseAddressBook(const char16_t* text);
// One address line ('<address> "name" (description)'), placed in order.
void AddAddressBookEntry(const char16_t* line);
void RemoveAddressBookEntry(int32_t index);
void ClearAddressBook();
void ResetAddressBook();
int32_t AddressBookCount();
AddressBookEntry* AddressBookAt(int32_t index);
int32_t AddressBookIndexByAddress(const char16_t* address);
// An entry as lists and questions name it: its name, and " (description)" unless the
// description is empty or a marker.
std::u16string MessengerEntryTitle(const AddressBookEntry& entry);
AddressBookEntry* AddressBookByAddress(const char16_t* address);
