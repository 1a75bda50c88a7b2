// The messenger's line protocol: the handler of one received line of its connection
// (net/CGMSSock.h), the command lines the client sends, the mail text it composes, and the
// request that waits for a message body. The stores that keep what arrives are in
// messenger/MessengerStores.h.
//
// Received lines act by their first two characters (ASCII case ignored); the argument
// starts at the fifth character:
//   "/s" message list, "/b" address book, "/r" a message body, "/k" a system text,
//   "/p" the server asks the client to fetch the list, "/h" "/f" a web page or its failure,
//   "/i" "/m" "/e" a game master's chat request, line and end.
#pragma once
#include "core/HookTable.h"
#include <cstdint>
#include <string>

class CGump;

// Handles one zero-terminated line of 16-bit text (low byte first) at the start of
// `buffer`; `length` counts its bytes with the terminator (a line without its zero runs to
// the end of the buffer). A line longer than MAX_MESSENGER_LINE units is dropped whole.
void HandleMessengerLine(const uint8_t* buffer, int32_t length);
// The same for a line already in memory.
void HandleMessengerText(const std::u16string& line);
constexpr size_t MAX_MESSENGER_LINE = 30000;

// ---- commands -----------------------------------------------------------------------------
// Command numbers (prefix): 1 "/g " page, 2 "/b " address book, 3 "/a " description,
// 4 "/d " received card deleted, 5 "/v " given card deleted, 6 "/r " body wanted,
// 7 "/x" + CR LF + mail text, 8 "/o " delete, 9 "/s " list wanted, 10 "/i " chat opened,
// 11 "/e " chat closed, 12 "/m " chat line, 13 "/y " list window closed, 14 "/j " mark
// read, 15 "/q "; any other "ECHO: ".
enum MessengerCommand : int32_t {
    MSG_CMD_PAGE = 1, MSG_CMD_ADDRESS_BOOK = 2, MSG_CMD_DESCRIPTION = 3, MSG_CMD_DELETE_RECEIVED_CARD = 4,
    MSG_CMD_DELETE_GIVEN_CARD = 5, MSG_CMD_BODY = 6, MSG_CMD_MAIL = 7, MSG_CMD_DELETE = 8, MSG_CMD_LIST = 9,
    MSG_CMD_CHAT_OPEN = 10, MSG_CMD_CHAT_CLOSE = 11, MSG_CMD_CHAT_LINE = 12, MSG_CMD_LIST_CLOSED = 13,
    MSG_CMD_MARK_READ = 14, MSG_CMD_UNUSED = 15,
};

// Appends the command's prefix, the argument and CR LF to the buffer (command 9 also sets
// the state waiting). Every argument but the mail text (command 7) is one line: its CR and
// LF characters are left out. Nothing for a null buffer.
void FormatMessengerCommand(std::u16string* buffer, int32_t number, const char16_t* argument);
// Formats the command and appends the line to the messenger connection's output. Answers
// whether it was queued: false without a messenger connection object or when the output
// cannot hold the line (reported).
bool SendMessengerCommand(int32_t number, const char16_t* argument);
// The same with an 8-bit argument, widened (Latin-1).
bool SendMessengerCommandA(int32_t number, const char* argument);
// The command with a message id in decimal, followed by the suffix, as its argument.
bool SendMessageIdCommand(int32_t number, int32_t messageId, const char16_t* suffix = u"");
// The stored message at the index is marked read, command 14 tells the server ("id 1") and
// the windows are refreshed; nothing for an index outside the table.
void MarkMessageRead(int32_t index);

// A number in decimal (the argument of the commands that name a message).
std::u16string MessengerNumberText(int64_t number);
// An address line: "<address> \"name\" (description)", each field on one line.
std::u16string MessengerAddressLine(const std::u16string& address, const std::u16string& name,
                                    const std::u16string& description);
// The own address: "<" + the messenger user number + "@" + the mail domain + ">".
std::u16string MessengerOwnAddress();

// ---- mail -------------------------------------------------------------------------------
// The fields of a mail: the recipient (its description "dummy" when the server gave it
// rather than the address book), the sender number (-1: the messenger user number), the
// sender name, the subject and the body (a quoted earlier message goes in `quoted` and is
// enclosed in "<BQ>" and "\n</BQ>" after the body).
struct MessengerMail {
    std::u16string toAddress, toName, toDescription;
    int32_t senderNumber = -1;
    std::u16string senderName;
    std::u16string subject, body, quoted;
    bool hasQuote = false;
};
// The argument of command 7: "To: ", "From: ", "Subject: " lines, an empty line, the body.
// CR and LF are left out of the header fields.
std::u16string FormatMailText(const MessengerMail& mail);
// Sends the mail as command 7; false when it was not queued.
bool SendMessengerMail(const MessengerMail& mail);
// The sender name of a mail: the account name for `accountSender`, else the chosen
// character's name (the PlayerName setting when the slot is empty), " of " and the current
// shard's name ("Nowhere" when none is known).
std::u16string MessengerSenderName(bool accountSender);

// The server's request to write a mail (extended command 0xBF, sub-command 3): with any of
// the three "may change" flags an editor opens; else the mail goes out at once to the
// given recipient. `senderNumber` -1: none given.
void ComposeMessengerMail(bool pickRecipient, const char16_t* recipientAddress, const char16_t* recipientName,
                          bool accountSender, bool subjectEditable, const char16_t* subject, bool bodyEditable,
                          const char16_t* body, const char16_t* title, int32_t senderNumber);

// ---- the request waiting for a body -------------------------------------------------------
// What a window asked a body for: 7 reply, 10 forward, 49 read, -1 none; and who asked (the
// message list window or the message reader).
struct MessengerPendingRequest {
    int32_t action = -1;
    uint8_t fromList = 0;
    uint8_t fromReader = 0;
};
extern MessengerPendingRequest MessengerPending;
constexpr int32_t PENDING_REPLY = 7, PENDING_FORWARD = 10, PENDING_READ = 49;

// ---- the game masters' chat session of the last "/i" line ---------------------------------
extern int32_t GMChatSessionId;
extern std::u16string GMChatName; // at most 255 units
// The session belongs to the messenger connection it was asked on: when that connection is
// replaced (the return to the main menu), the number and the name are forgotten, so nothing
// of the next connection announces or ends the old session.
void ForgetGMChatSession();
// Code of the chat-request confirmation: its Yes opens the game masters' chat window.
constexpr int32_t GM_CHAT_CONFIRM_CODE = 51;

// ---- what the messenger asks of the program around it -------------------------------------
// The composition root fills these; each starts as a do-nothing.
struct MessengerHooks {
    // ShowSystemMessage / ShowUnicodeSystemMessage (hue, font, text).
    void (*showSystemMessage)(int32_t hue, int32_t font, const char* text) = [](int32_t, int32_t, const char*) {
        HookNotWired("MessengerHooks::showSystemMessage");
    };
    void (*showUnicodeSystemMessage)(int32_t hue, int32_t font, const char16_t* text) =
        [](int32_t, int32_t, const char16_t*) { HookNotWired("MessengerHooks::showUnicodeSystemMessage"); };
    // SendSpeech of an 8-bit line (message 0x03) on the current connection.
    void (*sendSpeech)(const char* text) = [](const char*) { HookNotWired("MessengerHooks::sendSpeech"); };
    // CApp::SaveConnectionState of the current connection.
    void (*saveConnectionState)() = [] { HookNotWired("MessengerHooks::saveConnectionState"); };
    // A random number from 0 to n - 1.
    int32_t (*randomBelow)(int32_t n) = [](int32_t) {
        HookNotWired("MessengerHooks::randomBelow");
        return 0;
    };
    // The world view highlights the serial's mobile (-1: none) and redraws the mobiles'
    // places.
    void (*setHighlightedSerial)(int32_t serial) = [](int32_t) {
        HookNotWired("MessengerHooks::setHighlightedSerial");
    };
    // The paperdolls render again (their mailbag shows whether mail is unread).
    void (*refreshPaperdolls)() = [] { HookNotWired("MessengerHooks::refreshPaperdolls"); };
    // A sound played without a place (a restored messenger window's).
    void (*playSound)(int32_t id) = [](int32_t) { HookNotWired("MessengerHooks::playSound"); };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("showSystemMessage", &MessengerHooks::showSystemMessage);
        visit("showUnicodeSystemMessage", &MessengerHooks::showUnicodeSystemMessage);
        visit("sendSpeech", &MessengerHooks::sendSpeech);
        visit("saveConnectionState", &MessengerHooks::saveConnectionState);
        visit("randomBelow", &MessengerHooks::randomBelow);
        visit("setHighlightedSerial", &MessengerHooks::setHighlightedSerial);
        visit("refreshPaperdolls", &MessengerHooks::refreshPaperdolls);
        visit("playSound", &MessengerHooks::playSound);
    }
};
static_assert(HookTableListsEveryEntry<MessengerHooks>());
extern MessengerHooks messengerHooks;

// The messenger windows' entry points: the windows fill these when they are built; each
// starts as a do-nothing (a window that is not open drops what it is given).
struct MessengerWindowHooks {
    // "/h": the web page window shows the page; "/f" passes the failure text.
    void (*showWebPage)(const char16_t* html) = [](const char16_t*) {
        HookNotWired("MessengerWindowHooks::showWebPage");
    };
    // A notice (OK) and a confirmation (Yes/No) with the owner (null: none) at the screen
    // place; the confirmation's Yes without owner hands the code to MessengerConfirmed.
    void (*openNotice)(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height, int32_t code,
                       const char16_t* text) = [](CGump*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                  const char16_t*) {
        HookNotWired("MessengerWindowHooks::openNotice");
    };
    void (*openConfirm)(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height, int32_t code,
                        const char16_t* text) = [](CGump*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                   const char16_t*) {
        HookNotWired("MessengerWindowHooks::openConfirm");
    };
    // The message list's box after the table changed; the address lists after the book
    // changed; every messenger window laid out again at its size.
    void (*messageListChanged)() = [] { HookNotWired("MessengerWindowHooks::messageListChanged"); };
    void (*addressListsChanged)() = [] { HookNotWired("MessengerWindowHooks::addressListsChanged"); };
    void (*relayoutWindows)() = [] { HookNotWired("MessengerWindowHooks::relayoutWindows"); };
    // The open message reader, or null.
    CGump* (*readerGump)() = []() -> CGump* {
        HookNotWired("MessengerWindowHooks::readerGump");
        return nullptr;
    };
    // A body arrived for a pending request: a reply (7) or forward (10) editor, or the
    // reader, for the message at the index, over the owner (the list or the reader).
    void (*openEditor)(CGump* owner, int32_t action, int32_t index) = [](CGump*, int32_t, int32_t) {
        HookNotWired("MessengerWindowHooks::openEditor");
    };
    void (*openReader)(CGump* owner, int32_t index) = [](CGump*, int32_t) {
        HookNotWired("MessengerWindowHooks::openReader");
    };
    // The windows the mailbox, the reader and the address book open: a message editor
    // (start: the address-book index of the recipient; reply and forward: the message's
    // index; -1 none), a reader of the message at the index, and the description editor
    // of an address-book entry, each over its owner at the place and size given.
    void (*openMessageEditor)(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height, int32_t start,
                              int32_t reply, int32_t forward) = [](CGump*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                                   int32_t, int32_t) {
        HookNotWired("MessengerWindowHooks::openMessageEditor");
    };
    void (*openMessageReader)(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t index) = [](CGump*, int32_t, int32_t, int32_t, int32_t, int32_t) {
        HookNotWired("MessengerWindowHooks::openMessageReader");
    };
    void (*openEditDescription)(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height, int32_t code,
                                const char16_t* name, const char16_t* description) =
        [](CGump*, int32_t, int32_t, int32_t, int32_t, int32_t, const char16_t*, const char16_t*) {
            HookNotWired("MessengerWindowHooks::openEditDescription");
        };
    // The server's mail request with a field the player may change: the new-message
    // editor over the message list window (null: none open) with these values.
    void (*openNewMessage)(CGump* owner, bool pickRecipient, const char16_t* recipientAddress,
                           const char16_t* recipientName, bool accountSender, bool subjectEditable,
                           const char16_t* subject, bool bodyEditable, const char16_t* body, const char16_t* title) =
        [](CGump*, bool, const char16_t*, const char16_t*, bool, bool, const char16_t*, bool, const char16_t*,
           const char16_t*) { HookNotWired("MessengerWindowHooks::openNewMessage"); };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("showWebPage", &MessengerWindowHooks::showWebPage);
        visit("openNotice", &MessengerWindowHooks::openNotice);
        visit("openConfirm", &MessengerWindowHooks::openConfirm);
        visit("messageListChanged", &MessengerWindowHooks::messageListChanged);
        visit("addressListsChanged", &MessengerWindowHooks::addressListsChanged);
        visit("relayoutWindows", &MessengerWindowHooks::relayoutWindows);
        visit("readerGump", &MessengerWindowHooks::readerGump);
        visit("openEditor", &MessengerWindowHooks::openEditor);
        visit("openReader", &MessengerWindowHooks::openReader);
        visit("openMessageEditor", &MessengerWindowHooks::openMessageEditor);
        visit("openMessageReader", &MessengerWindowHooks::openMessageReader);
        visit("openEditDescription", &MessengerWindowHooks::openEditDescription);
        visit("openNewMessage", &MessengerWindowHooks::openNewMessage);
    }
};
static_assert(HookTableListsEveryEntry<MessengerWindowHooks>());
extern MessengerWindowHooks messengerWindows;

// A confirmation without owner was answered Yes: code 51 opens the game masters' chat.
void MessengerConfirmed(int32_t code);
