/*
 * Runs small question windows whose result travels back to the window that opened them. A derived
 * constructor passes its text to the base, adds its buttons and calls Open last. A button press
 * then goes through AnswerOwner, which publishes the dialog in g_answering for the length of the
 * owner's OnAnswer call. The confirmation and the notice let the owner decide whether they close,
 * while the description editor closes either way.
 */
#include "messenger/MessengerDialogs.h"

#include "messenger/Messenger.h"
#include "ui/HTMLBox.h"
#include "ui/HTMLDocument.h"

namespace {

// Set and put back only by AnswerOwner, so it never outlasts the delivery of an answer.
MessengerDialogGump* g_answering = nullptr;

constexpr uint16_t TEXT_COLOUR = 1;

} // namespace

MessengerDialogGump* AnsweringMessengerDialog() { return g_answering; }

MessengerDialogGump::MessengerDialogGump(const char* name, int32_t gx, int32_t gy, int32_t answerCode, int32_t smallestW,
                                         int32_t smallestH, const char16_t* text) {
    label = name;
    x = gx, y = gy;
    code = answerCode;
    minWidth = smallestW, minHeight = smallestH;
    SetMessage(text);
}

void MessengerDialogGump::Open(CGump* owner, int32_t w, int32_t h) {
    SetSize(w, h);
    Link(this, owner);
}

bool MessengerDialogGump::AnswerOwner(const char16_t* text, bool* answer) {
    CGump* owner = parent;
    // The messenger check has to come before the cast below, since the parent is held as a plain
    // CGump and may be another kind of window.
    if (!owner || !ValidGump(owner, __LINE__) || !owner->IsMessengerGump()) return false;
    // The previous value is kept because an OnAnswer can lead to another dialog's answer; the
    // outer one is current again afterwards.
    MessengerDialogGump* const outer = g_answering;
    g_answering = this;
    *answer = static_cast<HTMLGump*>(owner)->OnAnswer(code, text, 0);
    // From here on no member is read, as the owner may have destroyed this dialog during the call.
    g_answering = outer;
    return true;
}

// ---- confirmation --------------------------------------------------------------------------

MessengerConfirmGump::MessengerConfirmGump(CGump* owner, int32_t gx, int32_t gy, int32_t w, int32_t h,
                                           int32_t answerCode, const char16_t* text)
    : MessengerDialogGump("MessengerConfirmGump", gx, gy, answerCode, 150, 100, text) {
    AddButton(HTML_BUTTON_OK, 1);
    AddButton(HTML_BUTTON_CANCEL, 5);
    Open(owner, w, h);
}

void MessengerConfirmGump::HandleButtonPress(int32_t buttonId) {
    if (buttonId == HTML_BUTTON_CANCEL) {
        Destroy(1);
        return;
    }
    if (buttonId != HTML_BUTTON_OK) return;
    bool close = true;
    if (!AnswerOwner(nullptr, &close)) {
        // The code is copied first because Destroy comes before the hand-over and the member must
        // not be read after it.
        const int32_t answered = code;
        Destroy(1);
        MessengerConfirmed(answered);
        return;
    }
    // The owner may have closed itself, and this dialog with it.
    if (close) Destroy(1);
}

// ---- notice --------------------------------------------------------------------------------

MessengerNoticeGump::MessengerNoticeGump(CGump* owner, int32_t gx, int32_t gy, int32_t w, int32_t h,
                                         int32_t answerCode, const char16_t* text)
    : MessengerDialogGump("MessengerNoticeGump", gx, gy, answerCode, 150, 100, text) {
    AddButton(HTML_BUTTON_OK, 2);
    Open(owner, w, h);
}

void MessengerNoticeGump::HandleButtonPress(int32_t buttonId) {
    if (buttonId != HTML_BUTTON_OK) return;
    // Stays true when there is no messenger owner to write an answer, so the notice still closes
    // on OK.
    bool close = true;
    AnswerOwner(nullptr, &close);
    if (close) Destroy(1);
}

// ---- description editor --------------------------------------------------------------------

EditDescriptionGump::EditDescriptionGump(CGump* owner, int32_t gx, int32_t gy, int32_t w, int32_t h,
                                         int32_t answerCode, const char16_t* name, const char16_t* description)
    : MessengerDialogGump("EditDescriptionGump", gx, gy, answerCode, 150, 75, name) {
    SetTitle(u"Edit Description");
    titleCentred = 1;
    hasEditRow = 1;
    bodyBox = new HTMLBox(this, 0, FIELD_FLAGS, 0, true);
    bodyBox->SetText(description, TEXT_COLOUR);
    bodyBox->placeholder = 0; // the entry's own text, not a prompt
    AddButton(HTML_BUTTON_OK, 1);
    AddButton(HTML_BUTTON_CANCEL, 5);
    Open(owner, w, h);
}

void EditDescriptionGump::HandleButtonPress(int32_t buttonId) {
    if (buttonId == HTML_BUTTON_OK) {
        std::u16string text = bodyBox ? bodyBox->Text() : std::u16string();
        // Cuts rather than refuses an overlong text: the units past the limit are dropped and the
        // rest is still delivered.
        if (text.size() > TEXT_UNITS) text.resize(TEXT_UNITS);
        bool ignored = true;
        AnswerOwner(text.c_str(), &ignored);
    } else if (buttonId != HTML_BUTTON_CANCEL) {
        return;
    }
    // Reached by OK and Cancel alike; other buttons returned above and leave the editor open.
    Destroy(1);
}

MessengerConfirmGump* OpenCentredConfirm(HTMLGump* owner, int32_t answerCode, const char16_t* text) {
    if (!owner) return nullptr;
    // 130 and 95 are half of 260 and 190: an owner of 600 x 400 gives position 170, 105. An owner
    // narrower than 260 gives a negative x.
    return new MessengerConfirmGump(owner, owner->width / 2 - 130, owner->height / 2 - 95, 260, 190, answerCode, text);
}
