/*
 * Builds the messenger's mail editor windows and turns what they hold into a MessengerMail. The
 * shared base constructor replaces the editor already open; the derived one then settles the
 * recipient, makes the subject and body boxes, remembers the body prompt, adds its buttons and
 * calls Open last. Button presses and dialog answers come back through HandleButtonPress and
 * OnAnswer, and CanSend gates Send. Address-book entries and messages belong to shared stores, so
 * they are copied while MessengerLock is held and the copies are used from then on.
 */
#include "messenger/MessageEditGump.h"

#include <mutex>

#include "core/KVReport.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerDialogs.h"
#include "messenger/MessengerWindows.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/HTMLBox.h"
#include "ui/HTMLDocument.h"

namespace {

constexpr uint16_t TEXT_COLOUR = 1;
constexpr int32_t BODY_ID = 2, SUBJECT_ID = 1;

using Lock = std::lock_guard<std::recursive_mutex>;

// Keeps a built subject within the number of units a text field takes.
void cut(std::u16string* text) {
    if (text->size() > HTMLGump::TEXT_UNITS) text->resize(HTMLGump::TEXT_UNITS);
}

} // namespace

// ---- what both editors share ---------------------------------------------------------------

std::u16string MessageComposeGump::RecipientText(const AddressBookEntry* entry) {
    if (!entry) return PICK_RECIPIENT;
    std::u16string text = entry->name;
    // A name "Bryn" with the description "Baker" reads "Bryn (Baker)". A description whose first
    // character is 5 or lower is left out.
    if (!entry->description.empty() && entry->description[0] > 5) text += u" (" + entry->description + u")";
    return text;
}

MessageComposeGump::MessageComposeGump(int32_t gx, int32_t gy) {
    // The old editor goes before the pointer is overwritten; afterwards it could no longer be
    // reached through it.
    if (OpenMessageEditor) OpenMessageEditor->Destroy(1);
    OpenMessageEditor = this;
    label = "MessageEditGump";
    x = gx, y = gy;
    minWidth = MIN_WIDTH, minHeight = MIN_HEIGHT;
    showTo = showFrom = showSubject = 1;
    AddButton(HTML_BUTTON_MINIMIZE, 0);
    AddButton(HTML_BUTTON_CLOSE, 0);
    AddButton(HTML_BUTTON_RESIZE, 0);
}

void MessageComposeGump::Close() {
    // Makes a second close do nothing.
    if (!IsAlive()) return;
    // The picker reports to this editor only; a second close of it does nothing.
    CGump* open = picker.get();
    // Cleared before the picker is destroyed, so that code run by its closing finds no picker
    // here.
    picker.set(nullptr);
    if (open) open->Destroy(1);
    if (OpenAddressPicker) OpenAddressPicker->Destroy(1);
    HTMLGump::Close();
}

// Called once the boxes and buttons exist, since the layout places them.
void MessageComposeGump::Open(int32_t w, int32_t h) {
    SetSize(w, h);
    Link(this, nullptr);
    // The other messenger windows' buttons follow whether an editor is open.
    messengerWindows.relayoutWindows();
}

HTMLBox* MessageComposeGump::MakeBox(int32_t id, uint32_t flags, int32_t tab, const std::u16string& text,
                                     bool prompt) {
    auto* box = new HTMLBox(this, id, flags, tab, true);
    box->SetText(text.c_str(), TEXT_COLOUR);
    box->placeholder = prompt ? 1 : 0;
    return box;
}

// The entry is copied under the lock because the pointer leads into the shared book. An index
// outside the book changes nothing: a new editor stays at -1, and one with a recipient keeps it.
void MessageComposeGump::TakeRecipient(int32_t index) {
    Lock lock(MessengerLock);
    const AddressBookEntry* entry = AddressBookAt(index);
    if (!entry) return;
    recipient = *entry;
    recipientIndex = index;
}

// The sender text is worked out again as well, because in MessageEditGump it depends on whether
// the recipient is special. Without a To box the recipient goes into the plain toText instead.
void MessageComposeGump::ShowRecipient() {
    fromText.clear();
    setField(fromText, SenderText().c_str());
    const std::u16string text = RecipientText(recipientIndex >= 0 ? &recipient : nullptr);
    if (toField) toField->SetText(text.c_str(), TEXT_COLOUR);
    else setField(toText, text.c_str());
}

bool MessageComposeGump::BodyChanged() const {
    if (!bodyBox) return false;
    // An empty bodyPrompt means the body was opened with given text, which may be sent as it
    // stands. Otherwise the text must differ from the prompt.
    return bodyPrompt.empty() || bodyBox->Text() != bodyPrompt;
}

std::u16string MessageComposeGump::Subject() const {
    if (!subjectField) return subjectText;
    const std::u16string text = subjectField->Text();
    // Both tests are needed: the flag marks a box opened with the prompt, and the comparison shows
    // that the prompt is still there. The mail then gets an empty subject rather than the prompt.
    return subjectField->placeholder && text == SUBJECT_PROMPT ? std::u16string() : text;
}

void MessageComposeGump::HandleButtonPress(int32_t buttonId) {
    switch (buttonId) {
    // Nothing is discarded yet; the confirmation's answer arrives in OnAnswer as
    // MSG_ANSWER_DISCARD.
    case HTML_BUTTON_CANCEL: OpenCentredConfirm(this, MSG_ANSWER_DISCARD, MessengerTexts::DISCARD_MESSAGE); break;
    case HTML_BUTTON_SEND:
        // Asked again at the press, whatever state UpdateButtons last gave the button.
        if (CanSend()) Send();
        break;
    case TO_FIELD_ID: {
        // An earlier picker is closed first, so that the editor refers to one at a time. The new
        // one takes the middle half of the window: at 450 by 300 it sits at 112, 75 and measures
        // 225 by 150.
        if (CGump* open = picker.get()) open->Destroy(1);
        picker.set(new AddressPickerGump(this, width / 4, height / 4, width / 2, height / 2));
        break;
    }
    default: break;
    }
}

bool MessageComposeGump::OnAnswer(int32_t answer, const char16_t*, int32_t index) {
    if (answer == MSG_ANSWER_DISCARD) {
        // The confirmation is this window's child and closes with it.
        Destroy(1);
        // False is the answer just for the discard, after which this window is gone; the other
        // paths answer true.
        return false;
    }
    if (answer == MSG_ANSWER_RECIPIENT && index >= 0) {
        TakeRecipient(index);
        ShowRecipient();
        // Setting the unchanged size lays the window out again with the new recipient.
        SetSize(width, height);
    }
    return true;
}

void MessageComposeGump::OnChildTab(CGump* child) {
    // Tab leads from the subject to the body, and a read-only body is not opened for editing.
    if (child != subjectField || !bodyBox || (bodyBox->flags & HTMLFlags::READ_ONLY)) return;
    bodyBox->BeginEdit();
}

void MessageComposeGump::OnLButtonDown(int32_t px, int32_t py) {
    HTMLGump::OnLButtonDown(px, py);
    // Raised after the base has handled the click, so that the picker ends up in front of the
    // editor.
    if (CGump* open = picker.get()) BringToFront(open, 1);
}

// ---- new message, reply, forward -----------------------------------------------------------

MessageEditGump::MessageEditGump(CGump*, int32_t gx, int32_t gy, int32_t w, int32_t h, int32_t start,
                                 int32_t replyIndex, int32_t forwardIndex)
    : MessageComposeGump(gx, gy) {
    // What the answered message gives, copied under the lock.
    bool haveMessage = false, toSomeone = false;
    std::u16string subject, body;
    // A reply index wins when both are given. With neither, this is -1 and the message lookup
    // below is expected to find nothing.
    const int32_t answered = replyIndex >= 0 ? replyIndex : forwardIndex;
    isReply = replyIndex >= 0;
    {
        // The lock covers just the copying; the boxes are built from the copies after it is
        // released.
        Lock lock(MessengerLock);
        if (const MessengerMessage* m = MessageAt(answered)) {
            haveMessage = true;
            toSomeone = !m->toName.empty();
            subject = m->subject;
            body = m->body;
            if (isReply)
                for (int32_t i = 0; i < AddressBookCount(); ++i) {
                    const AddressBookEntry* e = AddressBookAt(i);
                    // Name and address must both match for the sender to become the recipient.
                    // Without a match, start keeps the index the opener passed.
                    if (e->address == m->fromAddress && e->name == m->fromName) {
                        start = i;
                        break;
                    }
                }
        }
    }
    // A reply whose message is no longer there gets no recipient, and CanSend refuses an index of
    // -1.
    if (isReply && !haveMessage) start = -1;
    TakeRecipient(start);

    SetTitle(isReply ? u"Reply To Message" : forwardIndex >= 0 ? u"Forward Message" : u"Send Message");
    // Made before ShowRecipient, which decides by toField where the text goes. A reply has no To
    // box and shows its recipient as plain text.
    if (!isReply) toField = MakeBox(TO_FIELD_ID, TO_FLAGS, 0, std::u16string(), false);
    ShowRecipient();

    std::u16string subjectLine;
    if (isReply || forwardIndex >= 0) {
        // The prefix is added without looking for an earlier one: "Re: Hello" answered again
        // becomes "Re: Re: Hello". A reply to an empty subject still has "Re: ", so it does not
        // show the prompt.
        subjectLine = (isReply ? u"Re: " : u"Fwd: ") + subject;
        cut(&subjectLine);
    }
    subjectField = MakeBox(SUBJECT_ID, SUBJECT_FLAGS, 1, subjectLine.empty() ? SUBJECT_PROMPT : subjectLine,
                           subjectLine.empty());

    std::u16string bodyText = BODY_PROMPT;
    uint32_t bodyFlags = HTMLFlags::LINKS_OFF;
    if (answered >= 0) {
        bodyText += u"\n\n";
        if (haveMessage) {
            // The quote follows the prompt as a block of its own, so that the player's text stays
            // the first run and the quote fills the later ones. Send relies on this split.
            bodyText += u"<BQ>" + body + u"\n</BQ>";
            if (toSomeone) bodyFlags = 0;
        }
        includeQuoted = 1;
    } else {
        bodyText += u"\n";
    }
    bodyBox = MakeBox(BODY_ID, bodyFlags, 0, bodyText, true);
    // Read back from the box rather than taken from BODY_PROMPT, because the text handed over also
    // carries line ends and perhaps the quote, and BodyChanged compares with what Text() returns.
    bodyPrompt = bodyBox->Text();

    if (isReply) {
        // The button's frame shows the state of includeQuoted, which was set to 1 above.
        if (CButtonGump* box = AddButton(HTML_BUTTON_INCLUDE, 1)) box->currentFrame = includeQuoted;
        caption = u"Include Original Message";
        AddButton(HTML_BUTTON_SEND, 4);
    } else {
        AddButton(HTML_BUTTON_SEND, 1);
    }
    AddButton(HTML_BUTTON_CANCEL, 5);
    Open(w, h);
    // Done for a forward as well as a reply, and not when the message was not found.
    if (haveMessage) MarkMessageRead(answered);
}

bool MessageEditGump::CanSend() const { return recipientIndex >= 0 && BodyChanged(); }

std::u16string MessageEditGump::SenderText() const {
    return MessengerSenderName(recipientIndex >= 0 && recipient.special);
}

void MessageEditGump::UpdateButtons() {
    // Buttons from HTML_BUTTON_OK on are enabled, except Send while CanSend is false. The title
    // buttons are left alone if their kinds come before that one.
    for (int32_t kind = HTML_BUTTON_OK; kind < HTML_BUTTON_KINDS; ++kind)
        if (buttons[kind]) buttons[kind]->disabled = kind == HTML_BUTTON_SEND && !CanSend();
}

void MessageEditGump::HandleButtonPress(int32_t buttonId) {
    if (buttonId != HTML_BUTTON_INCLUDE) {
        MessageComposeGump::HandleButtonPress(buttonId);
        return;
    }
    includeQuoted = !includeQuoted;
    if (bodyBox) {
        // Switching the quote off hides it but keeps its runs, so a second press brings it back.
        if (includeQuoted) bodyBox->flags &= ~HTMLFlags::FIRST_RUN_ONLY;
        else bodyBox->flags |= HTMLFlags::FIRST_RUN_ONLY;
        // The document has flags of its own and would otherwise keep the old setting.
        if (HTMLDocument* d = bodyBox->Document()) d->flags = bodyBox->flags;
    }
    SetSize(width, height);
}

// CanSend must have been true: it vouches for a recipient and, through BodyChanged, for bodyBox,
// which is used here without a test.
void MessageEditGump::Send() {
    MessengerMail mail;
    mail.toAddress = recipient.address;
    mail.toName = recipient.name;
    mail.toDescription = recipient.description;
    mail.senderName = SenderText();
    mail.subject = Subject();
    mail.body = bodyBox->Text();
    const HTMLDocument* d = bodyBox->Document();
    // Run 0 is the player's text and the rest is the quote: of three runs, 1 and 2 are joined with
    // nothing between them. With the quote switched off or no second run, hasQuote is not set
    // here.
    if (includeQuoted && d && d->RunCount() > 1) {
        mail.hasQuote = true;
        for (int32_t i = 1; i < d->RunCount(); ++i) mail.quoted += d->runs[size_t(i)]->text;
    }
    // The window closes only when the call answers true; otherwise it stays open with its text.
    if (SendMessengerMail(mail)) Destroy(1);
}

// ---- the server's mail request -------------------------------------------------------------

NewMessageGump::NewMessageGump(CGump*, int32_t gx, int32_t gy, int32_t w, int32_t h, bool pickRecipient,
                               const char16_t* address, const char16_t* name, bool account, bool subjectEditable,
                               const char16_t* subject, bool bodyEditable, const char16_t* body,
                               const char16_t* givenTitle)
    : MessageComposeGump(gx, gy) {
    label = "NewMessageGump";
    accountSender = account;
    setField(recipientAddress, address);
    setField(recipientName, name);
    // A null or empty title falls back to the usual one.
    SetTitle(givenTitle && givenTitle[0] ? givenTitle : u"Send Message");
    if (pickRecipient) toField = MakeBox(TO_FIELD_ID, TO_FLAGS, 0, std::u16string(), false);
    ShowRecipient();
    // Must follow ShowRecipient: with no address-book index that call has just put the pick prompt
    // into toText, and the given name replaces it.
    if (!pickRecipient) toText = recipientName;

    const std::u16string subjectLine = subject ? subject : u"";
    // An empty or null subject shows the prompt even where the subject is fixed; Subject() turns
    // an untouched prompt back into an empty string.
    subjectField = MakeBox(SUBJECT_ID, subjectEditable ? SUBJECT_FLAGS : FIXED_SUBJECT_FLAGS, 1,
                           subjectLine.empty() ? SUBJECT_PROMPT : subjectLine, subjectLine.empty());
    const std::u16string bodyText = body ? body : u"";
    bodyBox = MakeBox(BODY_ID, bodyEditable ? 0 : HTMLFlags::READ_ONLY, 0, bodyText.empty() ? BODY_PROMPT : bodyText,
                      bodyText.empty());
    // An untouched prompt is never sent: Send waits until the body differs from it.
    if (bodyText.empty()) bodyPrompt = bodyBox->Text();

    AddButton(HTML_BUTTON_SEND, 1);
    AddButton(HTML_BUTTON_CANCEL, 5);
    Open(w, h);
}

// Without a To box the recipient was given by name and address, so no address-book index is
// needed.
bool NewMessageGump::CanSend() const { return (!toField || recipientIndex >= 0) && BodyChanged(); }

std::u16string NewMessageGump::SenderText() const { return MessengerSenderName(accountSender); }

void NewMessageGump::UpdateButtons() {
    for (int32_t kind = HTML_BUTTON_OK; kind < HTML_BUTTON_KINDS; ++kind)
        if (buttons[kind]) buttons[kind]->disabled = kind == HTML_BUTTON_SEND && !CanSend();
}

void NewMessageGump::Send() {
    MessengerMail mail;
    // A picked entry takes precedence; an index of -1 means the address and name passed to the
    // constructor are used.
    if (recipientIndex >= 0) {
        mail.toAddress = recipient.address;
        mail.toName = recipient.name;
        mail.toDescription = recipient.description;
    } else {
        mail.toAddress = recipientAddress;
        mail.toName = recipientName;
        mail.toDescription = u"dummy";
    }
    mail.senderName = SenderText();
    mail.subject = Subject();
    mail.body = bodyBox->Text();
    if (SendMessengerMail(mail)) Destroy(1);
}
