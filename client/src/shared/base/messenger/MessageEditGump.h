// The message editors: MessageEditGump writes a new message, a reply or a forward;
// NewMessageGump is the mail the server asks the player to write (fixed or picked
// recipient, given subject and body). Only one editor of either kind is open at a time
// (OpenMessageEditor, messenger/HTMLGump.h). An editor keeps a copy of its recipient's address-book entry, so a
// book that arrives while it is open cannot turn the mail to someone else.
#pragma once
#include <cstdint>
#include <string>

#include "messenger/HTMLGump.h"
#include "messenger/MessengerStores.h"
#include "world/GumpRef.h"

// What both editors share: the recipient, the sender text, the prompts, Cancel and its
// confirmation, the recipient picker (button 50 and its answer) and Tab from the subject.
class MessageComposeGump : public HTMLGump {
public:
    static constexpr uint32_t TO_FLAGS = 823, SUBJECT_FLAGS = 309, FIXED_SUBJECT_FLAGS = 311;
    static constexpr int32_t TO_FIELD_ID = 50;
    static constexpr int32_t MIN_WIDTH = 450, MIN_HEIGHT = 300;
    static constexpr const char16_t* PICK_RECIPIENT = u"[Click here to select recipient.]";
    static constexpr const char16_t* SUBJECT_PROMPT = u"[Enter message subject here.]";
    static constexpr const char16_t* BODY_PROMPT = u"[Enter message body here.]";

    // The recipient text of an entry: its name and " (description)" unless the description
    // is empty or a marker; the pick prompt without an entry.
    static std::u16string RecipientText(const AddressBookEntry* entry);

    void HandleButtonPress(int32_t buttonId) override;
    bool OnAnswer(int32_t code, const char16_t* text, int32_t index) override;
    void OnChildTab(CGump* child) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    // Whether Send may compose the mail now.
    virtual bool CanSend() const = 0;

    int32_t recipientIndex = -1;
    // The picked or given recipient's entry as it was when chosen.
    AddressBookEntry recipient;
    GumpRef picker;

protected:
    // Closes the open editor and takes its place; sets the title buttons and the minimum.
    MessageComposeGump(int32_t x, int32_t y);
    void Close() override;
    // The body text as the mail takes it: false while the body still shows the prompt it
    // was opened with.
    bool BodyChanged() const;
    std::u16string Subject() const;
    // Makes a box of the fields; `prompt` keeps the placeholder flag (the first click
    // erases the text).
    HTMLBox* MakeBox(int32_t id, uint32_t flags, int32_t tabToParent, const std::u16string& text, bool prompt);
    // The recipient becomes the address-book entry at the index (none when outside).
    void TakeRecipient(int32_t index);
    void ShowRecipient();
    // The sender text for the current recipient.
    virtual std::u16string SenderText() const = 0;
    virtual void Send() = 0;
    // Sizes, lays out and links the window as a top-level gump.
    void Open(int32_t width, int32_t height);

    // The body's first run as it was opened (a prompt), empty when the body was given text.
    std::u16string bodyPrompt;
};

class MessageEditGump : public MessageComposeGump {
public:
    // The messenger's: its connection is not the game's.
    GumpLife Life() override { return GumpLife::Program; }
    // start: the address-book index of the recipient (-1 none); a reply or forward index
    // of the message answered (-1 none). The opener gives its width and height.
    MessageEditGump(CGump* opener, int32_t x, int32_t y, int32_t width, int32_t height, int32_t start,
                    int32_t replyIndex, int32_t forwardIndex);

    void HandleButtonPress(int32_t buttonId) override;
    void UpdateButtons() override;
    bool CanSend() const override;

    uint8_t includeQuoted = 0;
    uint8_t isReply = 0;

protected:
    std::u16string SenderText() const override;
    void Send() override;
};

class NewMessageGump : public MessageComposeGump {
public:
    // The messenger's: its connection is not the game's.
    GumpLife Life() override { return GumpLife::Program; }
    NewMessageGump(CGump* opener, int32_t x, int32_t y, int32_t width, int32_t height, bool pickRecipient,
                   const char16_t* recipientAddress, const char16_t* recipientName, bool accountSender,
                   bool subjectEditable, const char16_t* subject, bool bodyEditable, const char16_t* body,
                   const char16_t* title);

    void UpdateButtons() override;
    bool CanSend() const override;

    std::u16string recipientAddress;
    std::u16string recipientName;
    uint8_t accountSender = 0;

protected:
    std::u16string SenderText() const override;
    void Send() override;
};
