/*
 * Shows one stored message in a read-only window and lets the player reply to it, forward it or
 * delete it. The constructor copies the message's texts under MessengerLock and keeps its id;
 * later steps turn that id into a current index through CurrentIndex, because rows may move while
 * the window is open. Replies and forwards open an editor at once or wait for the body, and
 * deletions go through a confirmation that ends in OnAnswer.
 */
#include "messenger/ReadMessageGump.h"

#include <mutex>
#include <string>

#include "messenger/MessageEditGump.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerDialogs.h"
#include "messenger/MessengerWindows.h"
#include "messenger/MessengerStores.h"
#include "ui/CButtonGump.h"
#include "ui/HTMLBox.h"
#include "ui/HTMLDocument.h"

namespace {

constexpr uint16_t TEXT_COLOUR = 1;
constexpr int32_t BODY_ID = 0;

using Lock = std::lock_guard<std::recursive_mutex>;

} // namespace

ReadMessageGump::ReadMessageGump(CGump*, int32_t gx, int32_t gy, int32_t w, int32_t h, int32_t index) {
    // One reader at a time: the earlier one is destroyed before this one takes over the shared
    // pointer.
    if (OpenMessageReader) OpenMessageReader->Destroy(1);
    OpenMessageReader = this;
    MessengerPending.fromReader = 0;
    label = "ReadMessageGump";
    x = gx, y = gy;
    minWidth = MIN_WIDTH, minHeight = MIN_HEIGHT;
    SetTitle(u"Read Message");
    showTo = showFrom = showDate = showSubject = 1;

    std::u16string body;
    bool toSomeone = false;
    {
        // The message pointer is used just inside this block. The body is copied out, so the text
        // box is built after the lock is released.
        Lock lock(MessengerLock);
        if (const MessengerMessage* m = MessageAt(index)) {
            hasMessage = 1;
            messageIndex = index;
            messageId = m->messageId;
            toSomeone = !m->toName.empty();
            if (toSomeone) setField(toText, m->toName.c_str());
            setField(fromText, m->fromName.c_str());
            setField(dateText, m->dateText.c_str());
            setField(subjectText, m->subject.c_str());
            body = m->body;
        }
    }
    // A message without a recipient name, or no message at all, shows the player's own name as the
    // recipient.
    if (!toSomeone) setField(toText, MessengerSenderName(true).c_str());
    // Links work when the recipient name is empty and are switched off when the message names one.
    bodyBox = new HTMLBox(this, BODY_ID, HTMLFlags::READ_ONLY | (toSomeone ? HTMLFlags::LINKS_OFF : 0), 0, true);
    bodyBox->placeholder = 0;
    bodyBox->Resize(0, 0, MIN_WIDTH, MIN_HEIGHT);
    bodyBox->SetText(body.c_str(), TEXT_COLOUR);

    AddButton(HTML_BUTTON_MINIMIZE, 0);
    AddButton(HTML_BUTTON_CLOSE, 0);
    AddButton(HTML_BUTTON_RESIZE, 0);
    AddButton(HTML_BUTTON_REPLY, 1);
    AddButton(HTML_BUTTON_FORWARD, 3);
    AddButton(HTML_BUTTON_DELETE, 4);
    AddButton(HTML_BUTTON_DELETE_CARD, 5);
    SetSize(w, h);
    Link(this, nullptr);
    // Only a message that is stored is marked read.
    if (hasMessage) MarkMessageRead(index);
}

void ReadMessageGump::Close() {
    if (!IsAlive()) return;
    // A body still on its way must not open an editor over a reader that has closed.
    MessengerPending.fromReader = 0;
    HTMLGump::Close();
}

int32_t ReadMessageGump::CurrentIndex() const { return hasMessage ? MessageIndexById(messageId) : -1; }

void ReadMessageGump::HandleButtonPress(int32_t buttonId) {
    const int32_t index = CurrentIndex();
    if (index < 0) return;
    switch (buttonId) {
    case HTML_BUTTON_REPLY:
    case HTML_BUTTON_FORWARD: {
        const MessengerMessage* m = MessageAt(index);
        const bool reply = buttonId == HTML_BUTTON_REPLY;
        if (m && m->bodyLoaded) {
            new MessageEditGump(this, 5, 5, width, height, -1, reply ? index : -1, reply ? -1 : index);
            return;
        }
        // The body comes first; its "/r" opens the editor over this reader.
        MessengerPending.action = reply ? PENDING_REPLY : PENDING_FORWARD;
        // The two flags say which window is waiting; the mailbox sets them the other way round in
        // openSelected.
        MessengerPending.fromList = 0;
        MessengerPending.fromReader = 1;
        SendMessageIdCommand(MSG_CMD_BODY, messageId);
        return;
    }
    case HTML_BUTTON_DELETE:
        // The id goes into the confirmation itself, when one was opened.
        if (auto* ask = OpenCentredConfirm(this, MSG_ANSWER_DELETE, MessengerTexts::DELETE_MESSAGE))
            ask->askedIds = {messageId};
        return;
    case HTML_BUTTON_DELETE_CARD: {
        std::u16string text = MessengerTexts::DELETE_GIVEN_CARD;
        {
            // The lock covers just the reading of the name and is released before the dialog
            // opens.
            Lock lock(MessengerLock);
            if (const MessengerMessage* m = MessageAt(index)) text += m->fromName;
        }
        text += MessengerTexts::ARE_YOU_SURE;
        if (auto* ask = OpenCentredConfirm(this, MSG_ANSWER_DELETE_CARD, text.c_str())) ask->askedIds = {messageId};
        return;
    }
    default: return;
    }
}

bool ReadMessageGump::OnAnswer(int32_t code, const char16_t*, int32_t) {
    if (code != MSG_ANSWER_DELETE && code != MSG_ANSWER_DELETE_CARD) return true;
    const int32_t index = CurrentIndex();
    // Deleted meanwhile: nothing to do.
    if (index < 0) return true;
    if (code == MSG_ANSWER_DELETE) {
        SendMessageIdCommand(MSG_CMD_DELETE, messageId);
        DeleteMessage(index);
        RefreshMessengerGumps();
    } else {
        // DeleteGivenCard already refreshes the messenger windows, so what remains is to tell the
        // address lists and ask for a new message list.
        DeleteGivenCard(index);
        messengerWindows.addressListsChanged();
        SendMessengerCommand(MSG_CMD_LIST, nullptr);
    }
    messengerWindows.messageListChanged();
    // The confirmation is this window's child and closes with it.
    Destroy(1);
    return false;
}

void ReadMessageGump::UpdateButtons() {
    const bool stored = CurrentIndex() >= 0;
    const bool editing = OpenMessageEditor != nullptr;
    for (int32_t kind = HTML_BUTTON_OK; kind < HTML_BUTTON_KINDS; ++kind) {
        if (!buttons[kind]) continue;
        const bool answers = kind == HTML_BUTTON_REPLY || kind == HTML_BUTTON_FORWARD;
        // Once the message has left the store, all buttons in this loop are disabled; reply and
        // forward are also disabled while an editor is open.
        buttons[kind]->disabled = !stored || (answers && editing);
    }
}
