/*
 * Runs the web page window, the mailbox, the address book and the address picker from opening to
 * closing. Each constructor closes an earlier window of its kind, records itself in that kind's
 * shared pointer, adds its box and buttons, then sizes and links itself. Button presses act on the
 * current list selection; a deletion or a new description first puts a question, and OnAnswer
 * later works from the ids or address kept at that moment. Changes go both to the server, through
 * SendMessengerCommand, and to the local stores. InstallMessengerWindows has to run before other
 * code can reach these windows through messengerWindows.
 */
#include "messenger/MessengerWindows.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/AppState.h"
#include "core/Settings.h"
#include "messenger/MessageListBox.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerStores.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/Desktop.h"
#include "ui/HTMLBox.h"
#include "ui/HTMLDocument.h"

namespace {

constexpr int32_t TEXT_COLOUR = 1;
constexpr int32_t CONFIRM_WIDTH = 260, CONFIRM_HEIGHT = 190;
constexpr int32_t DESCRIPTION_WIDTH = 250, DESCRIPTION_HEIGHT = 150;
constexpr int32_t LIST_OPEN_SOUND = 81;
// A whole page with its own title, so the constructor can take the window title from the parsed
// document just as ShowPage does for a served page.
constexpr const char16_t* LOADING_PAGE = u"<TITLE>LOADING</TITLE><BODY>Loading page, please wait...</BODY>";
constexpr const char16_t* QUESTION_END = u". Are you sure you want to do this?";
constexpr const char16_t* GIVEN_CARD = u"This will permanently delete the greeting card you gave ";

void setDisabled(HTMLGump* window, int32_t kind, bool disabled) {
    // A window adds just some of the button kinds; the slot of a kind it lacks is null and is
    // skipped.
    if (CButtonGump* b = window->buttons[kind]) b->disabled = disabled ? 1 : 0;
}

// Closes the open window a pointer names, unless it is `keep`.
void closeOpen(HTMLGump* open, const CGump* keep) {
    // Null and already dead windows are passed over, so callers can hand in the shared pointers
    // unchecked.
    if (open && open != keep && open->IsAlive()) open->Destroy(1);
}

// The confirmation inside the window, centred.
void confirm(HTMLGump* window, int32_t code, const std::u16string& text) {
    // The 95 is half of CONFIRM_HEIGHT. In a 400 x 400 window the box lands at x = 200 - 130 = 70
    // and y = 200 - 95 = 105.
    messengerWindows.openConfirm(window, window->width / 2 - CONFIRM_WIDTH / 2, window->height / 2 - 95, CONFIRM_WIDTH,
                                 CONFIRM_HEIGHT, code, text.c_str());
}

// Deletes the message at the index and lets every window and paperdoll show the change.
void deleteAndRefresh(int32_t index) {
    DeleteMessage(index);
    RefreshMessengerGumps();
}

} // namespace

// The given card of the message at the index is gone: its sender's entry, when the book
// has one, is deleted on the server and removed here, then the message.
void DeleteGivenCard(int32_t index) {
    // Held to the end of the function, so that no other thread taking this lock can shift the
    // messages between the lookup and the deletion. The mutex is recursive, so functions called
    // from here may lock it again on this thread.
    std::lock_guard<std::recursive_mutex> lock(MessengerLock);
    const MessengerMessage* m = MessageAt(index);
    if (!m) return;
    const int32_t entry = AddressBookIndexByAddress(m->fromAddress.c_str());
    if (const AddressBookEntry* e = AddressBookAt(entry)) {
        // The command line is built from the entry's own fields, so it has to be sent before the
        // entry is removed. When the book has no entry for the sender, both steps are skipped and
        // the message alone is deleted.
        SendMessengerCommand(MSG_CMD_DELETE_GIVEN_CARD, MessengerAddressLine(e->address, e->name, e->description).c_str());
        RemoveAddressBookEntry(entry);
    }
    deleteAndRefresh(index);
}

std::u16string MessengerStartPage() {
    // strnlen stops at the end of the array, so a name that fills it without a terminating zero is
    // still read within bounds.
    std::string host(MessengerServer, strnlen(MessengerServer, sizeof MessengerServer));
    // The port is cut off at the first colon: "mail:7000" leaves "mail". A name without a colon is
    // kept whole, and an empty one falls back to the local host below.
    if (const size_t colon = host.find(':'); colon != std::string::npos) host.resize(colon);
    if (host.empty()) host = "localhost";
    std::u16string page = u"http://";
    // The step through uint8_t prevents sign extension where char is signed: byte 0xE9 becomes
    // U+00E9, not U+FFE9.
    for (char c : host) page.push_back(char16_t(uint8_t(c)));
    return page + u"/default.htm";
}

// ---- web page window -----------------------------------------------------------------------

WebPageGump::WebPageGump(int32_t gx, int32_t gy, int32_t w, int32_t h) {
    label = "WebPageGump";
    // The earlier window is closed before the pointer is overwritten, because afterwards nothing
    // here would name it.
    closeOpen(static_cast<HTMLGump*>(CGumpManager::webPageGump), this);
    CGumpManager::webPageGump = this;
    x = gx, y = gy;
    titleCentred = 1;
    bodyBox = new HTMLBox(this, 0, 0, 0, true);
    // The page is no prompt: a click must not erase it.
    bodyBox->placeholder = 0;
    bodyBox->SetText(LOADING_PAGE, TEXT_COLOUR);
    // Has to follow SetText, since the title belongs to the document made from that text.
    SetTitle(bodyBox->document->title.c_str());
    AddButton(HTML_BUTTON_CLOSE, 0);
    AddButton(HTML_BUTTON_RESIZE, 0);
    AddButton(HTML_BUTTON_BACK, 5);
    minWidth = 320, minHeight = 160;
    // With an empty history the start page becomes entry 0 and the back position 0, so Back is
    // enabled at once. A history left by an earlier window is kept as it is.
    if (VisitedLinkList::Total() == 0) {
        VisitedLinkList::Add(MessengerStartPage());
        VisitedLinkList::SetBackPosition(0);
    }
    SetSize(w, h);
    Link(this, nullptr);
}

void WebPageGump::Close() {
    // A window that is no longer alive returns here, so "leaving" is not sent again for it.
    if (!IsAlive()) return;
    if (AppState::inWorld) SendMessengerCommandA(0, "leaving");
    HTMLGump::Close();
}

void WebPageGump::ShowPage(const char16_t* text) {
    if (!bodyBox) return;
    bodyBox->SetText(text, TEXT_COLOUR);
    SetTitle(bodyBox->document->title.c_str());
    // The size stays the same; the call lays the window out again for the new text and title.
    SetSize(width, height);
}

void WebPageGump::HandleButtonPress(int32_t id) {
    if (id != HTML_BUTTON_BACK) return;
    int32_t back = VisitedLinkList::BackPosition();
    if (back < 0) return;
    // The entry at the back position is requested first, and then the position moves. With three
    // entries and position 2, entry 2 is asked for and the position becomes 1; the next press asks
    // for entry 1 and returns to 2. With a single entry, position 0 becomes -1, which disables the
    // button in UpdateButtons.
    SendMessengerCommand(MSG_CMD_PAGE, VisitedLinkList::Entry(back).c_str());
    // Back from the newest page goes one back; from an older one forward again.
    back += back == VisitedLinkList::Total() - 1 ? -1 : 1;
    VisitedLinkList::SetBackPosition(back);
}

void WebPageGump::UpdateButtons() { setDisabled(this, HTML_BUTTON_BACK, VisitedLinkList::BackPosition() < 0); }

// ---- message list window -------------------------------------------------------------------

MessageListGump::MessageListGump(int32_t gx, int32_t gy, int32_t w, int32_t h) {
    label = "MessageListGump";
    closeOpen(static_cast<HTMLGump*>(CGumpManager::messengerListGump), this);
    CGumpManager::messengerListGump = this;
    // The mailbox starts with no body request outstanding, so an action noted for an earlier
    // window does not carry over to this one.
    MessengerPending = MessengerPendingRequest{};
    x = gx, y = gy;
    SetTitle(u"Messages");
    messageList = new MessageListBox(this);
    AddButton(HTML_BUTTON_MINIMIZE, 0);
    AddButton(HTML_BUTTON_CLOSE, 0);
    AddButton(HTML_BUTTON_RESIZE, 0);
    AddButton(HTML_BUTTON_NEW_MESSAGE, 1);
    AddButton(HTML_BUTTON_REPLY, 6);
    AddButton(HTML_BUTTON_DELETE_CARD, 7);
    AddButton(HTML_BUTTON_FORWARD, 8);
    AddButton(HTML_BUTTON_DELETE, 9);
    AddButton(HTML_BUTTON_ADDRESS_BOOK, 5);
    minWidth = 400, minHeight = 300;
    SetSize(w, h);
    Link(this, nullptr);
    messengerHooks.playSound(LIST_OPEN_SOUND);
}

void MessageListGump::Close() {
    if (!IsAlive()) return;
    // Forgets which action was waiting for a message body, as the list that asked for it is going
    // away.
    MessengerPending = MessengerPendingRequest{};
    // The editor, the reader and both address windows close with the mailbox, before the server is
    // told that the list is closed.
    for (HTMLGump* open : {OpenMessageEditor, OpenMessageReader, OpenAddressBook, OpenAddressPicker})
        closeOpen(open, this);
    SendMessengerCommand(MSG_CMD_LIST_CLOSED, u"");
    HTMLGump::Close();
}

// One slot for each question code, so two different questions open together do not overwrite each
// other's ids. The default slot serves MSG_ANSWER_DELETE_SEVERAL_CARDS; OnAnswer turns away
// foreign codes before it calls this.
std::vector<int32_t>& MessageListGump::asked(int32_t code) {
    switch (code) {
    case MSG_ANSWER_DELETE: return askedIds[0];
    case MSG_ANSWER_DELETE_CARD: return askedIds[1];
    case MSG_ANSWER_DELETE_SEVERAL: return askedIds[2];
    default: return askedIds[3];
    }
}

void MessageListGump::ask(int32_t code, const std::u16string& text) {
    std::vector<int32_t>& ids = asked(code);
    // Ids left from an earlier question with this code are dropped even when nothing is selected.
    // The question is still shown then, but its answer finds an empty list and deletes nothing.
    ids.clear();
    if (messageList && messageList->selectionFirst >= 0) {
        std::lock_guard<std::recursive_mutex> lock(MessengerLock);
        const int32_t first = messageList->selectionFirst, last = std::max(messageList->selectionLast, first);
        // Ids are stored because row numbers may change before the answer comes. Both ends are
        // included and the end of the store cuts the range: with rows 2 to 5 selected and four
        // messages stored, the ids of rows 2 and 3 are kept.
        for (int32_t i = first; i <= last && i < MessageCount(); ++i) ids.push_back(MessageAt(i)->messageId);
    }
    confirm(this, code, text);
}

void MessageListGump::openSelected(int32_t action) {
    const int32_t S = messageList ? messageList->selectionFirst : -1;
    const MessengerMessage* m = MessageAt(S);
    if (!m) return;
    // Without its body the message cannot be shown or quoted yet. The wanted action is noted as
    // coming from the list, the body is requested, and nothing opens in this call.
    if (!m->bodyLoaded) {
        MessengerPending = MessengerPendingRequest{action, 1, 0};
        SendMessengerCommand(MSG_CMD_BODY, MessengerNumberText(m->messageId).c_str());
        return;
    }
    // The last three editor arguments are an address book index, the message to reply to and the
    // message to forward; -1 means none. Replying to row 3 passes -1, 3, -1 and forwarding it
    // passes -1, -1, 3.
    if (action == PENDING_READ) messengerWindows.openMessageReader(this, 0, 0, width, height, S);
    else if (action == PENDING_REPLY) messengerWindows.openMessageEditor(this, 5, 5, width, height, -1, S, -1);
    else messengerWindows.openMessageEditor(this, 5, 5, width, height, -1, -1, S);
}

void MessageListGump::HandleButtonPress(int32_t id) {
    const int32_t S = messageList ? messageList->selectionFirst : -1;
    // A range has two different ends: rows 2 to 4 make one, row 2 alone (2 to 2) does not. This
    // picks the singular or plural question, and with it the answer code.
    const bool range = messageList && S >= 0 && S != messageList->selectionLast;
    switch (id) {
    case HTML_BUTTON_REPLY: openSelected(PENDING_REPLY); break;
    case HTML_BUTTON_FORWARD: openSelected(PENDING_FORWARD); break;
    case MESSENGER_OPEN_BUTTON: openSelected(PENDING_READ); break;
    case HTML_BUTTON_NEW_MESSAGE: messengerWindows.openMessageEditor(this, 5, 5, width, height, -1, -1, -1); break;
    // The result of new is not kept here, because the constructor records the window in
    // OpenAddressBook. An 800 x 600 mailbox asks for a 400 x 300 book at (200, 150).
    case HTML_BUTTON_ADDRESS_BOOK: new AddressBookGump(this, width / 4, height / 4, width / 2, height / 2); break;
    case HTML_BUTTON_DELETE:
        if (range) ask(MSG_ANSWER_DELETE_SEVERAL, u"Are you sure you want to delete these messages?");
        else ask(MSG_ANSWER_DELETE, u"Are you sure you want to delete this message?");
        break;
    case HTML_BUTTON_DELETE_CARD:
        if (range) {
            ask(MSG_ANSWER_DELETE_SEVERAL_CARDS, std::u16string(u"This will permanently delete all of these greeting cards") +
                                                     QUESTION_END);
        } else {
            const MessengerMessage* m = MessageAt(S);
            // With no message at the selection the name in the question stays empty.
            ask(MSG_ANSWER_DELETE_CARD, GIVEN_CARD + (m ? m->fromName : std::u16string()) + QUESTION_END);
        }
        break;
    default: break;
    }
}

bool MessageListGump::OnAnswer(int32_t code, const char16_t*, int32_t) {
    // Codes that are not deletions end here, before asked() could map them to its default slot.
    if (code != MSG_ANSWER_DELETE && code != MSG_ANSWER_DELETE_CARD && code != MSG_ANSWER_DELETE_SEVERAL &&
        code != MSG_ANSWER_DELETE_SEVERAL_CARDS)
        return true;
    // The ids are taken out of the slot, so the same question answered a second time has nothing
    // left to act on.
    const std::vector<int32_t> askedAbout = std::move(asked(code));
    asked(code).clear();
    // The selection is read when the answer comes: with none, nothing is deleted. Of the
    // messages asked about, only those still selected go (a selection moved to other
    // messages meanwhile deletes none that the question did not name).
    std::vector<int32_t> ids;
    if (messageList && messageList->selectionFirst >= 0) {
        std::lock_guard<std::recursive_mutex> lock(MessengerLock);
        const int32_t first = messageList->selectionFirst, last = std::max(messageList->selectionLast, first);
        for (int32_t id : askedAbout) {
            const int32_t index = MessageIndexById(id);
            // Suppose ids 10, 11 and 12 were asked about at rows 4 to 6 and the selection is now
            // rows 5 to 8: 11 and 12 pass, 10 does not. An id that is gone has a negative index,
            // which lies below first and fails as well.
            if (index >= first && index <= last) ids.push_back(id);
        }
    }
    const bool cards = code == MSG_ANSWER_DELETE_CARD || code == MSG_ANSWER_DELETE_SEVERAL_CARDS;
    bool deleted = false;
    for (int32_t id : ids) {
        // The messages asked about, wherever they are now; one deleted meanwhile is skipped.
        const int32_t index = MessageIndexById(id);
        if (index < 0) continue;
        // The selection is cleared before the store changes, so it cannot point at whichever
        // message moves into the freed row. The ids to delete were already collected above.
        if (messageList) messageList->selectionFirst = messageList->selectionLast = -1;
        deleted = true;
        if (cards) {
            // This branch sends no MSG_CMD_DELETE for the message; DeleteGivenCard sends its own
            // command for the sender's entry.
            DeleteGivenCard(index);
        } else {
            SendMessengerCommand(MSG_CMD_DELETE, MessengerNumberText(id).c_str());
            deleteAndRefresh(index);
        }
    }
    // One list request covers the whole batch of cards, and none is sent when every id had already
    // gone.
    if (cards && deleted) SendMessengerCommand(MSG_CMD_LIST, u"");
    if (IsAlive()) SetSize(width, height);
    return true;
}

void MessageListGump::UpdateButtons() {
    const int32_t S = messageList ? messageList->selectionFirst : -1;
    // While an editor is open, reply, forward and new message are all disabled, since each would
    // open another editor. Both deletions depend just on a stored message being selected.
    const bool stored = MessageAt(S) != nullptr, editing = OpenMessageEditor != nullptr;
    setDisabled(this, HTML_BUTTON_REPLY, editing || !stored);
    setDisabled(this, HTML_BUTTON_FORWARD, editing || !stored);
    setDisabled(this, HTML_BUTTON_DELETE, !stored);
    setDisabled(this, HTML_BUTTON_DELETE_CARD, !stored);
    setDisabled(this, HTML_BUTTON_NEW_MESSAGE, editing);
    setDisabled(this, HTML_BUTTON_ADDRESS_BOOK, false);
}

// ---- address book --------------------------------------------------------------------------

namespace {

// Title, address list and the close and resize buttons of the two address windows.
void buildAddressWindow(HTMLGump* window, HTMLGump*& open, int32_t gx, int32_t gy) {
    closeOpen(open, window);
    // The parameter is a reference to the shared pointer, so this assignment registers the window
    // in OpenAddressBook or OpenAddressPicker.
    open = window;
    window->x = gx, window->y = gy;
    window->SetTitle(u"Addresses");
    window->addressList = new AddressListBox(window);
    window->AddButton(HTML_BUTTON_CLOSE, 0);
    window->AddButton(HTML_BUTTON_RESIZE, 0);
}

const AddressBookEntry* selectedEntry(const HTMLGump* window) {
    // The result is null without a list box or without an entry at the selection; callers test it
    // before using any field.
    return window->addressList ? AddressBookAt(window->addressList->selection) : nullptr;
}

} // namespace

AddressBookGump::AddressBookGump(CGump*, int32_t gx, int32_t gy, int32_t w, int32_t h) {
    label = "AddressBookGump";
    buildAddressWindow(this, OpenAddressBook, gx, gy);
    AddButton(HTML_BUTTON_SEND, 1);
    AddButton(HTML_BUTTON_DELETE_CARD, 2);
    AddButton(HTML_BUTTON_EDIT_DESCRIPTION, 5);
    minWidth = 400, minHeight = 400;
    SetSize(w, h);
    Link(this, nullptr);
}

void AddressBookGump::HandleButtonPress(int32_t id) {
    const AddressBookEntry* e = selectedEntry(this);
    switch (id) {
    case HTML_BUTTON_SEND:
        if (e) messengerWindows.openMessageEditor(this, 5, 5, width, height, addressList->selection, -1, -1);
        break;
    case HTML_BUTTON_DELETE_CARD:
        // The address is stored rather than the row, because the book may be replaced before the
        // answer. With no entry selected it becomes empty, and OnAnswer then ignores the deletion.
        askedDeleteAddress = e ? e->address : std::u16string();
        confirm(this, MSG_ANSWER_DELETE_CARD, GIVEN_CARD + (e ? MessengerEntryTitle(*e) : std::u16string()) + QUESTION_END);
        break;
    case HTML_BUTTON_EDIT_DESCRIPTION:
        if (!e) break;
        askedDescriptionAddress = e->address;
        // Centred like the confirmations: a 400 x 400 book puts the 250 x 150 dialog at (75, 125).
        messengerWindows.openEditDescription(this, width / 2 - DESCRIPTION_WIDTH / 2, height / 2 - DESCRIPTION_HEIGHT / 2,
                                             DESCRIPTION_WIDTH, DESCRIPTION_HEIGHT, MSG_ANSWER_DESCRIPTION,
                                             e->name.c_str(), e->description.c_str());
        break;
    default: break;
    }
}

bool AddressBookGump::OnAnswer(int32_t code, const char16_t* text, int32_t) {
    if (code == MSG_ANSWER_DELETE_CARD && !askedDeleteAddress.empty()) {
        const int32_t index = AddressBookIndexByAddress(askedDeleteAddress.c_str());
        // Cleared as soon as it has been looked up, so each question is answered at most once,
        // even when the entry has left the book.
        askedDeleteAddress.clear();
        if (const AddressBookEntry* e = AddressBookAt(index)) {
            // The command reads the entry's fields and therefore goes out before
            // RemoveAddressBookEntry. The selection is dropped in between, as its row may name
            // another entry after the removal.
            SendMessengerCommand(MSG_CMD_DELETE_GIVEN_CARD, MessengerAddressLine(e->address, e->name, e->description).c_str());
            if (addressList) addressList->selection = -1;
            RemoveAddressBookEntry(index);
            SendMessengerCommand(MSG_CMD_LIST, u"");
        }
    } else if (code == MSG_ANSWER_DESCRIPTION && !askedDescriptionAddress.empty()) {
        AddressBookEntry* e = AddressBookByAddress(askedDescriptionAddress.c_str());
        askedDescriptionAddress.clear();
        if (e) {
            // The entry is changed first because the command below sends its description, which
            // must be the new one. The line starts with the player's own address, then a space,
            // then the entry's line.
            setField(e->description, text);
            SendMessengerCommand(MSG_CMD_DESCRIPTION,
                                 (MessengerOwnAddress() + u" " + MessengerAddressLine(e->address, e->name, e->description)).c_str());
        }
    }
    if (IsAlive()) SetSize(width, height);
    return true;
}

void AddressBookGump::UpdateButtons() {
    const AddressBookEntry* e = selectedEntry(this);
    setDisabled(this, HTML_BUTTON_SEND, OpenMessageEditor != nullptr || !e);
    // A special entry can still be written to, but its card cannot be deleted and its description
    // cannot be edited.
    setDisabled(this, HTML_BUTTON_DELETE_CARD, !e || e->special);
    setDisabled(this, HTML_BUTTON_EDIT_DESCRIPTION, !e || e->special);
}

// ---- address picker ------------------------------------------------------------------------

AddressPickerGump::AddressPickerGump(CGump* editor, int32_t gx, int32_t gy, int32_t w, int32_t h) {
    label = "AddressPickerGump";
    buildAddressWindow(this, OpenAddressPicker, gx, gy);
    // Kept as a GumpRef because the editor may close while the picker is open; get() is then
    // tested before use.
    owner.set(editor);
    AddButton(HTML_BUTTON_OK, 1);
    AddButton(HTML_BUTTON_CANCEL, 5);
    minWidth = 400, minHeight = 200;
    SetSize(w, h);
    Link(this, nullptr);
}

void AddressPickerGump::HandleButtonPress(int32_t id) {
    if (id == HTML_BUTTON_OK) {
        CGump* editor = owner.get();
        const int32_t E = addressList ? addressList->selection : -1;
        // The editor must still exist and be a messenger window before the cast, and the row must
        // still hold an entry. If any test fails, OK closes the picker without giving a recipient.
        if (editor && editor->IsMessengerGump() && AddressBookAt(E))
            static_cast<HTMLGump*>(editor)->OnAnswer(MSG_ANSWER_RECIPIENT, nullptr, E);
    } else if (id != HTML_BUTTON_CANCEL) {
        // Buttons other than OK and Cancel leave the picker open.
        return;
    }
    Destroy(1);
}

// ---- openers and the line handler's entry points -------------------------------------------

namespace {

// The rectangle the desktop kept for a window (its last save or load), when it kept one.
const DesktopRecord* savedRectangle(uint8_t type) {
    // The saved windows are stored from DSK_GMCHAT onward, so the type must not lie below it:
    // DSK_GMCHAT itself is slot 0.
    const DesktopRecord& d = Desktop::state.savedWindows[type - DSK_GMCHAT];
    // A record without a positive width and height counts as not saved, and the caller uses its
    // default rectangle.
    return d.width > 0 && d.height > 0 ? &d : nullptr;
}

void minimiseWhenSaved(CGump* window, const DesktopRecord* saved) {
    if (saved && saved->minimized && window && window->IsAlive()) CGump::Minimize(window);
}

} // namespace

void OpenWebPageGump() {
    if (CGump* open = CGumpManager::webPageGump) {
        // An open window is just raised; no page is requested, so the player keeps the page on
        // show.
        CGump::BringToFront(open, 0);
        return;
    }
    if (const DesktopRecord* saved = savedRectangle(DSK_WEBPAGE)) {
        new WebPageGump(saved->x, saved->y, saved->width, saved->height);
        // The constructor has set this pointer, which is why the new window can be reached here
        // without keeping the result of new.
        minimiseWhenSaved(CGumpManager::webPageGump, saved);
    } else {
        new WebPageGump(0, 0, 640, 480);
    }
    // Sent after the window exists, because ShowMessengerWebPage drops a page that finds no open
    // window.
    SendMessengerCommand(MSG_CMD_PAGE, MessengerStartPage().c_str());
}

void OpenMessengerGump() {
    // Sent before the check for an open window, so reopening or raising the mailbox also refreshes
    // its list.
    SendMessengerCommand(MSG_CMD_LIST, u"");
    if (CGump* open = CGumpManager::messengerListGump) {
        if (open->minimized) CGump::Restore(open);
        CGump::BringToFront(open, 0);
        return;
    }
    if (const DesktopRecord* saved = savedRectangle(DSK_MESSENGER)) {
        new MessageListGump(saved->x, saved->y, saved->width, saved->height);
        minimiseWhenSaved(CGumpManager::messengerListGump, saved);
    } else {
        new MessageListGump(120, 90, 400, 400);
    }
}

void ShowMessengerWebPage(const char16_t* html) {
    CGump* open = CGumpManager::webPageGump;
    // IsMessengerGump is tested before the cast, as the shared pointer is a plain CGump.
    if (open && open->IsAlive() && open->IsMessengerGump()) static_cast<WebPageGump*>(open)->ShowPage(html);
}

void MessengerListChanged() {
    CGump* open = CGumpManager::messengerListGump;
    if (!open || !open->IsAlive() || !open->IsMessengerGump() || !open->IsMessengerList()) return;
    if (MessageListBox* box = static_cast<HTMLGump*>(open)->messageList) box->ListChanged();
}

void MessengerAddressListsChanged() {
    for (HTMLGump* window : {OpenAddressBook, OpenAddressPicker})
        if (window && window->addressList) window->addressList->ListChanged();
}

void RelayoutMessengerWindows() {
    for (CGump* g = CGumpManager::topGump; g;) {
        // The next sibling is read before the layout call, so the walk does not depend on the
        // links SetSize leaves behind.
        CGump* next = g->nextSibling;
        if (g->IsAlive() && g->IsMessengerGump()) static_cast<HTMLGump*>(g)->SetSize(g->width, g->height);
        g = next;
    }
}

void InstallMessengerWindows() {
    // The openers in the same table, such as openConfirm, are filled by InstallMessengerWiring,
    // which also calls this function.
    messengerWindows.showWebPage = ShowMessengerWebPage;
    messengerWindows.messageListChanged = MessengerListChanged;
    messengerWindows.addressListsChanged = MessengerAddressListsChanged;
    messengerWindows.relayoutWindows = RelayoutMessengerWindows;
}
