// The messenger windows a player opens directly: the web page window (pages served over the
// messenger connection, with a Back button over the followed-link history), the mailbox
// (the message list), and from it the address book; the address picker serves a message
// editor. Only one window of each kind exists (CGumpManager::webPageGump,
// CGumpManager::messengerListGump, OpenAddressBook, OpenAddressPicker).
//
// A confirmation the mailbox or the address book asks keeps what it asks about: the ids of
// the messages and the address of the entry, read when the question is put. The answer acts
// on those records, looked up again, so a list or book that arrived in between never turns
// a Yes into the deletion of another record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "messenger/HTMLGump.h"
#include "world/GumpRef.h"

// The confirmation codes of these windows.
enum MessengerAnswerCode : int32_t {
    MSG_ANSWER_NOTICE = 0,
    MSG_ANSWER_DISCARD = 4,
    MSG_ANSWER_DELETE = 8,
    MSG_ANSWER_DELETE_CARD = 9,
    MSG_ANSWER_DESCRIPTION = 11,
    MSG_ANSWER_DELETE_SEVERAL = 47,
    MSG_ANSWER_DELETE_SEVERAL_CARDS = 48,
    MSG_ANSWER_RECIPIENT = 50,
};

class WebPageGump : public HTMLGump {
public:
    // A page of the web, of no connection.
    GumpLife Life() override { return GumpLife::Program; }
    // Shows "Loading page, please wait..." until a page comes; with an empty history the
    // start page becomes its first entry.
    WebPageGump(int32_t x, int32_t y, int32_t width, int32_t height);
    // A page (or the failure text): the body shows it and the title becomes its title.
    void ShowPage(const char16_t* text);
    void HandleButtonPress(int32_t buttonId) override;
    void UpdateButtons() override;

protected:
    void Close() override;
};

class MessageListGump : public HTMLGump {
public:
    // The messenger's: its connection is not the game's.
    GumpLife Life() override { return GumpLife::Program; }
    MessageListGump(int32_t x, int32_t y, int32_t width, int32_t height);
    void HandleButtonPress(int32_t buttonId) override;
    bool OnAnswer(int32_t code, const char16_t* text, int32_t index) override;
    void UpdateButtons() override;
    int32_t IsMessengerList() override { return 1; }

    // The message ids each open question asks about, by its code (8, 9, 47, 48).
    std::vector<int32_t> askedIds[4];

protected:
    void Close() override;

private:
    std::vector<int32_t>& asked(int32_t code);
    // Asks the confirmation about the selected messages (low .. high).
    void ask(int32_t code, const std::u16string& text);
    // Opens the reader or an editor for the selected message, or asks for its body first.
    void openSelected(int32_t action);
};

class AddressBookGump : public HTMLGump {
public:
    // The messenger's: its connection is not the game's.
    GumpLife Life() override { return GumpLife::Program; }
    AddressBookGump(CGump* opener, int32_t x, int32_t y, int32_t width, int32_t height);
    void HandleButtonPress(int32_t buttonId) override;
    bool OnAnswer(int32_t code, const char16_t* text, int32_t index) override;
    void UpdateButtons() override;

    // The addresses of the entries the open questions ask about (card deletion, new
    // description).
    std::u16string askedDeleteAddress, askedDescriptionAddress;
};

class AddressPickerGump : public HTMLGump {
public:
    // The messenger's: its connection is not the game's.
    GumpLife Life() override { return GumpLife::Program; }
    AddressPickerGump(CGump* editor, int32_t x, int32_t y, int32_t width, int32_t height);
    void HandleButtonPress(int32_t buttonId) override;

    // The message editor that asked (forgotten when it closes).
    GumpRef owner;
};

// The web page window: raised when open, else opened at 640 x 480 and asked for the start
// page.
void OpenWebPageGump();
// Asks for the message list, then raises (and restores) the mailbox, or opens it at
// (120, 90), 400 x 400.
void OpenMessengerGump();
// The start page: "http://" + the messenger server's host + "/default.htm".
std::u16string MessengerStartPage();

// What the messenger's line handler and stores ask of the open windows.
void ShowMessengerWebPage(const char16_t* html);
void MessengerListChanged();
void MessengerAddressListsChanged();
// The given card of the message at the index is gone: its sender's entry, when the book
// has one, is deleted on the server (command 5) and removed, then the message.
void DeleteGivenCard(int32_t index);
// Every open messenger window laid out again at its size.
void RelayoutMessengerWindows();
// Fills the window entries of messengerWindows that these windows serve.
void InstallMessengerWindows();
