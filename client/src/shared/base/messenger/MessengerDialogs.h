// The messenger's small dialogs: the yes/no confirmation, the one-button notice and the
// description editor of an address-book entry. Each is linked under the window that asks
// (its owner, the gump's parent) and reports its answer through the owner's OnAnswer;
// without an owner it is a top-level gump. A dialog keeps what its question is about (the
// message ids, the entry's address), so that an answer acts on those records even when a
// list arrived in between and moved everything; the owner reads them through
// AnsweringMessengerDialog while it answers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "messenger/HTMLGump.h"

class MessengerDialogGump : public HTMLGump {
public:
    // The messenger's: its connection is not the game's.
    GumpLife Life() override { return GumpLife::Program; }
    // The answer code given to the owner.
    int32_t code = 0;
    // What the question is about, kept by the window that asks.
    std::vector<int32_t> askedIds;
    std::u16string askedAddress;

protected:
    // The label, place, answer code, minimum size and the text shown as the message.
    MessengerDialogGump(const char* name, int32_t x, int32_t y, int32_t code, int32_t minWidth, int32_t minHeight,
                        const char16_t* text);
    // After the derived dialog added its buttons: sizes, lays out and links the dialog
    // under the owner (top-level without one).
    void Open(CGump* owner, int32_t width, int32_t height);
    // Calls the owner's OnAnswer with this dialog as the answering one; false without an
    // owner that is a messenger window.
    bool AnswerOwner(const char16_t* text, bool* answer);
};

// The dialog whose answer is being delivered to its owner, null outside an answer.
MessengerDialogGump* AnsweringMessengerDialog();

// Yes (3) answers the owner with the code and closes when the owner agrees; without an
// owner it hands the code to MessengerConfirmed (51: the game masters' chat). No (4) closes.
class MessengerConfirmGump : public MessengerDialogGump {
public:
    MessengerConfirmGump(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height, int32_t code,
                         const char16_t* text);
    void HandleButtonPress(int32_t buttonId) override;
};

// OK (3, centred) answers the owner as the confirmation's Yes; without an owner it closes.
class MessengerNoticeGump : public MessengerDialogGump {
public:
    MessengerNoticeGump(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height, int32_t code,
                        const char16_t* text);
    void HandleButtonPress(int32_t buttonId) override;
};

// The entry's name as the message, its description in a one-line field; OK (3) gives the
// owner the field's text (at most 255 units) and closes, Cancel (4) closes.
class EditDescriptionGump : public MessengerDialogGump {
public:
    static constexpr uint32_t FIELD_FLAGS = 309;
    EditDescriptionGump(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height, int32_t code,
                        const char16_t* name, const char16_t* description);
    void HandleButtonPress(int32_t buttonId) override;
};

// The dialog texts of the messenger windows.
namespace MessengerTexts {
constexpr const char16_t* DELETE_MESSAGE = u"Are you sure you want to delete this message?";
constexpr const char16_t* DISCARD_MESSAGE =
    u"You have not sent this message. Are you sure you want to discard it?";
constexpr const char16_t* DELETE_GIVEN_CARD = u"This will permanently delete the greeting card you gave ";
constexpr const char16_t* ARE_YOU_SURE = u". Are you sure you want to do this?";
} // namespace MessengerTexts

// A confirmation of the messenger windows' size (260 x 190) centred in the owner.
MessengerConfirmGump* OpenCentredConfirm(HTMLGump* owner, int32_t code, const char16_t* text);
