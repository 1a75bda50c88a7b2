// The messenger's editors, reader and dialogs: what each window shows when it opens, the
// exact mail and command lines its buttons send, when Send is allowed, the recipient picker
// and Tab, the confirmations that keep what they ask about, and the windows that close
// themselves inside their own handlers (run under the address sanitizer).
#include "core/Settings.h"
#include "frontend/CLoginGump.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/LoginScreens.h"
#include "messenger/MessageEditGump.h"
#include "messenger/MessageListBox.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerDialogs.h"
#include "messenger/MessengerStores.h"
#include "messenger/MessengerWindows.h"
#include "messenger/ReadMessageGump.h"
#include "net/CGMSSock.h"
#include "net/LoginState.h"
#include "support/FakeMessengerServer.h"
#include "support/HookScope.h"
#include "support/MessageDelivery.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/render/BlockFonts.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/HTMLBox.h"
#include "ui/HTMLDocument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using kvtest::FakeMessengerServer;
using Listed = FakeMessengerServer::ListedMessage;
using Entry = FakeMessengerServer::BookEntry;
using Lines = std::vector<std::u16string>;

// A window that owns dialogs and records their answers with what the dialog kept.
class Owner : public HTMLGump {
public:
    GumpLife Life() override { return GumpLife::Program; }
    Owner() {
        SetSize(400, 300);
        Link(this, nullptr);
    }
    bool OnAnswer(int32_t code, const char16_t* text, int32_t) override {
        std::u16string note = std::u16string(u"") + char16_t(u'0' + code / 10) + char16_t(u'0' + code % 10);
        if (text) note += u" " + std::u16string(text);
        if (const MessengerDialogGump* d = AnsweringMessengerDialog()) note += u" @" + d->askedAddress;
        answers.push_back(note);
        return agree;
    }
    Lines answers;
    bool agree = true;
};

// Whether the dialog is still one of the owner's children (a closed one may be freed).
bool hasChild(const CGump* owner, const CGump* child) {
    for (const CGump* g = owner->firstChild; g; g = g->nextSibling)
        if (g == child) return true;
    return false;
}

class MessageWindows : public ::testing::Test {
protected:
    void SetUp() override {
        fonts.use();
        ClearMessages();
        ClearAddressBook();
        MessengerUserNumber = 5;
        std::strcpy(MessengerMailDomain, "mail.kv");
        MessengerPending = MessengerPendingRequest{};
        LoginState::Reset();
        std::strcpy(PlayerName, "Pat");
        LoginState::CopyText(LoginState::shardName, sizeof LoginState::shardName, "Dale");
        LoginState::CopyText(LoginState::accountName, sizeof LoginState::accountName, "acct");
        g_messengerSocket = &socket;
        HandleMessengerText(FakeMessengerServer::listLine({
            Listed{11, u"5@kv", u"Ann", u"7@kv", u"Bob", u"Tue, Oct 10 14:05:00 2000 GMT", u"Hello", 0},
            Listed{12, u"5@kv", u"Ann", u"8@kv", u"Cy", u"Tue, Oct 10 15:05:00 2000 GMT", u"Later", 1},
            Listed{13, u"", u"", u"9@kv", u"Dee", u"Tue, Oct 10 16:05:00 2000 GMT", u"Card", 1},
        }));
        HandleMessengerText(FakeMessengerServer::bookLine({{u"7@kv", u"Bob", u"pal"}, {u"8@kv", u"Cy", u""}}));
        body(11, u"Hi <B>there</B>");
        sent();
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        g_messengerSocket = nullptr;
        ClearMessages();
        ClearAddressBook();
        MessengerUserNumber = -1;
        std::strcpy(MessengerMailDomain, "localhost");
        LoginState::Reset();
        std::strcpy(PlayerName, "KV Player");
        DefaultChar = 0;
    }
    // The open address picker chooses the entry and is closed with OK.
    static void pick(int32_t index) {
        ASSERT_NE(OpenAddressPicker, nullptr);
        OpenAddressPicker->addressList->selection = index;
        OpenAddressPicker->HandleButtonPress(HTML_BUTTON_OK);
    }
    static void body(int32_t id, const std::u16string& text) {
        ParseMessageBody(FakeMessengerServer::bodyLine(id, text).substr(4).c_str());
    }
    static int32_t indexOf(int32_t id) { return MessageIndexById(id); }
    // The command lines sent since the last call, without their CR LF.
    Lines sent() {
        Lines lines = kvtest::outputLines(socket, &read);
        for (std::u16string& l : lines)
            if (l.size() >= 2 && l.substr(l.size() - 2) == u"\r\n") l.resize(l.size() - 2);
        return lines;
    }
    // Clicks a window's button through the real input path.
    void clickButton(HTMLGump* w, int32_t kind) {
        CButtonGump* b = w->buttons[kind];
        ASSERT_NE(b, nullptr);
        int32_t sx = b->width / 2, sy = b->height / 2;
        CGump::GumpToScreenCoords(b, &sx, &sy);
        input.click(sx, sy);
        input.run(20);
    }
    static void type(HTMLBox* box, const char16_t* text) {
        box->BeginEdit();
        box->InsertText(text);
    }

    kvtest::HookScope<MessengerHooks> hooks{messengerHooks};
    kvtest::HookScope<MessengerWindowHooks> windows{messengerWindows};
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addMessengerArts};
    kvtest::BlockFonts fonts{5, 5, 5};
    CGMSSock socket;
    int read = 0;
};

TEST_F(MessageWindows, EditorsOpenWithTheirTitlesFieldsAndButtons) {
    struct Case {
        const char* what;
        int32_t start, reply, forward;
        const char16_t* title;
        const char16_t* to; // the field's text, or the TO value of a reply
        const char16_t* subject;
        int32_t sendPlace;
        bool checkBox, linksOn;
        Lines sent;
    };
    const int32_t hello = indexOf(11), card = indexOf(13);
    const Case cases[] = {
        {"new", -1, -1, -1, u"Send Message", u"[Click here to select recipient.]", u"[Enter message subject here.]",
         1, false, false, {}},
        {"from the book", 0, -1, -1, u"Send Message", u"Bob (pal)", u"[Enter message subject here.]", 1, false, false, {}},
        {"reply", -1, hello, -1, u"Reply To Message", u"Bob (pal)", u"Re: Hello", 4, true, true, {u"/j 11 1"}},
        {"forward", -1, -1, hello, u"Forward Message", u"[Click here to select recipient.]", u"Fwd: Hello", 1, false,
         true, {u"/j 11 1"}},
        // A card without a recipient name keeps links off; its sender is not in the book.
        {"reply to a stranger", -1, card, -1, u"Reply To Message", u"[Click here to select recipient.]", u"Re: Card", 4,
         true, false, {u"/j 13 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* e = new MessageEditGump(nullptr, 5, 5, 300, 200, c.start, c.reply, c.forward);
        EXPECT_EQ(OpenMessageEditor, e);
        EXPECT_EQ(e->title, c.title);
        EXPECT_EQ((std::vector<int32_t>{e->width, e->height}), (std::vector<int32_t>{450, 300}));
        if (c.reply >= 0) {
            EXPECT_EQ(e->toField, nullptr);
            EXPECT_EQ(e->toText, c.to);
        } else {
            ASSERT_NE(e->toField, nullptr);
            EXPECT_EQ(e->toField->Text(), c.to);
        }
        EXPECT_EQ(e->fromText, u"Pat of Dale");
        EXPECT_EQ(e->subjectField->Text(), c.subject);
        ASSERT_NE(e->buttons[HTML_BUTTON_SEND], nullptr);
        EXPECT_EQ(e->buttonPlaces[HTML_BUTTON_SEND], c.sendPlace);
        EXPECT_EQ(e->buttons[HTML_BUTTON_INCLUDE] != nullptr, c.checkBox);
        EXPECT_EQ(e->includeQuoted, c.reply >= 0 || c.forward >= 0);
        EXPECT_EQ(e->bodyBox->flags, c.linksOn ? 0u : HTMLFlags::LINKS_OFF);
        const std::u16string bodyStart = e->bodyBox->Text();
        EXPECT_EQ(bodyStart.substr(0, 26), u"[Enter message body here.]");
        e->UpdateButtons();
        EXPECT_EQ(e->buttons[HTML_BUTTON_SEND]->disabled, 1); // nothing written yet
        EXPECT_EQ(sent(), c.sent);
    }
    EXPECT_EQ(MessageAt(indexOf(11))->read, 1);
    // Opening another editor closed the one before.
    EXPECT_EQ(kvtest::isTopLevel(OpenMessageEditor), true);
    int32_t editors = 0;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) editors += g->IsMessengerGump();
    EXPECT_EQ(editors, 1);
}

TEST_F(MessageWindows, AReplySendsTheExactMailWithOrWithoutTheOriginal) {
    const std::u16string head = u"/x\r\nTo: <7@kv> \"Bob\" (pal)\r\nFrom: <5@mail.kv> \"Pat of Dale\"\r\n"
                                u"Subject: Re: Hello\r\n\r\n";
    for (const bool include : {true, false}) {
        SCOPED_TRACE(include);
        auto* e = new MessageEditGump(nullptr, 5, 5, 0, 0, -1, indexOf(11), -1);
        sent();
        // The quoted message is drawn below the prompt; an untouched prompt is not sendable.
        EXPECT_EQ(e->bodyBox->Text(), u"[Enter message body here.]\n\n");
        e->UpdateButtons();
        EXPECT_EQ(e->buttons[HTML_BUTTON_SEND]->disabled, 1);
        type(e->bodyBox, u"Thanks");
        if (!include) {
            clickButton(e, HTML_BUTTON_INCLUDE);
            EXPECT_EQ(e->includeQuoted, 0);
            EXPECT_TRUE(e->bodyBox->flags & HTMLFlags::FIRST_RUN_ONLY);
        }
        e->UpdateButtons();
        ASSERT_EQ(e->buttons[HTML_BUTTON_SEND]->disabled, 0);
        clickButton(e, HTML_BUTTON_SEND);
        EXPECT_FALSE(kvtest::isTopLevel(e));
        EXPECT_EQ(OpenMessageEditor, nullptr);
        const Lines lines = sent();
        ASSERT_EQ(lines.size(), 1u);
        if (include) EXPECT_EQ(lines[0], head + u"Thanks<BQ>\nHi there\n\n\n</BQ>");
        else EXPECT_EQ(lines[0], head + u"Thanks");
    }
}

TEST_F(MessageWindows, SendWaitsForARecipientAndABodyAndClosesOnlyWhenQueued) {
    auto* e = new MessageEditGump(nullptr, 5, 5, 0, 0, -1, -1, -1);
    const auto sendable = [&] {
        e->UpdateButtons();
        return e->buttons[HTML_BUTTON_SEND]->disabled == 0;
    };
    // Tab in the subject moves to the body and erases its prompt.
    type(e->subjectField, u"Plans");
    EXPECT_EQ(e->subjectField->OnKey(9), 1);
    EXPECT_EQ(CGumpManager::focusGump, e->bodyBox);
    EXPECT_EQ(e->bodyBox->Text(), u"");
    EXPECT_EQ(e->bodyBox->caret, 0);
    EXPECT_FALSE(sendable()); // no recipient
    e->HandleButtonPress(HTML_BUTTON_SEND);
    EXPECT_TRUE(sent().empty());
    // A press on the TO field opens the picker, which names Cy.
    int32_t tx = 5, ty = 5;
    CGump::GumpToScreenCoords(e->toField, &tx, &ty);
    input.click(tx, ty);
    input.run(20);
    ASSERT_TRUE(kvtest::isTopLevel(OpenAddressPicker));
    pick(1);
    EXPECT_EQ(e->toField->Text(), u"Cy");
    EXPECT_TRUE(sendable());
    // The book is sent again in another order: the mail still goes to Cy.
    HandleMessengerText(FakeMessengerServer::bookLine({{u"1@kv", u"Al", u""}, {u"7@kv", u"Bob", u"pal"}}));
    // Without a connection the mail is not queued and the editor stays open.
    g_messengerSocket = nullptr;
    e->HandleButtonPress(HTML_BUTTON_SEND);
    EXPECT_TRUE(kvtest::isTopLevel(e));
    g_messengerSocket = &socket;
    e->HandleButtonPress(HTML_BUTTON_SEND);
    EXPECT_FALSE(kvtest::isTopLevel(e));
    EXPECT_EQ(sent(), Lines{u"/x\r\nTo: <8@kv> \"Cy\" ()\r\nFrom: <5@mail.kv> \"Pat of Dale\"\r\nSubject: Plans\r\n\r\n"});
}

TEST_F(MessageWindows, CancelAsksAndYesClosesTheEditorAndItsPicker) {
    auto* e = new MessageEditGump(nullptr, 5, 5, 0, 0, -1, -1, -1);
    e->HandleButtonPress(MessageComposeGump::TO_FIELD_ID);
    CGump* picker = OpenAddressPicker;
    ASSERT_NE(picker, nullptr);
    // No keeps the editor.
    clickButton(e, HTML_BUTTON_CANCEL);
    auto* ask = static_cast<HTMLGump*>(e->firstChild);
    ASSERT_TRUE(ask && ask->IsMessengerGump());
    EXPECT_EQ(ask->message, MessengerTexts::DISCARD_MESSAGE);
    EXPECT_EQ((std::vector<int32_t>{ask->x, ask->y, ask->width, ask->height}),
              (std::vector<int32_t>{450 / 2 - 130, 300 / 2 - 95, 260, 190}));
    clickButton(ask, HTML_BUTTON_CANCEL);
    EXPECT_TRUE(kvtest::isTopLevel(e));
    EXPECT_TRUE(kvtest::isTopLevel(picker));
    clickButton(e, HTML_BUTTON_CANCEL);
    ask = static_cast<HTMLGump*>(e->firstChild);
    clickButton(ask, HTML_BUTTON_OK);
    EXPECT_FALSE(kvtest::isTopLevel(e));
    EXPECT_FALSE(kvtest::isTopLevel(picker));
    EXPECT_EQ(OpenMessageEditor, nullptr);
    EXPECT_TRUE(sent().empty());
}

TEST_F(MessageWindows, TheServersMailKeepsItsFixedRecipientAndNeverSendsItsPrompt) {
    struct Case {
        const char* what;
        bool pick, subjectEditable, bodyEditable;
        const char16_t* subject;
        const char16_t* body;
        bool sendableAtOnce;
        const char16_t* mail; // after the body was typed into when it is editable and empty
    };
    const Case cases[] = {
        {"fixed recipient, given body", false, true, false, u"Stuck", u"I am stuck", true,
         u"/x\r\nTo: <help@kv> \"Help\" (dummy)\r\nFrom: <5@mail.kv> \"acct\"\r\nSubject: Stuck\r\n\r\nI am stuck"},
        {"fixed recipient, prompt body", false, false, true, u"", u"", false,
         u"/x\r\nTo: <help@kv> \"Help\" (dummy)\r\nFrom: <5@mail.kv> \"acct\"\r\nSubject: \r\n\r\nwritten"},
        {"picked recipient", true, true, true, u"S", u"", false,
         u"/x\r\nTo: <7@kv> \"Bob\" (pal)\r\nFrom: <5@mail.kv> \"acct\"\r\nSubject: S\r\n\r\nwritten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* n = new NewMessageGump(nullptr, 0, 0, 0, 0, c.pick, u"help@kv", u"Help", true, c.subjectEditable,
                                     c.subject, c.bodyEditable, c.body, u"Help Email");
        EXPECT_EQ(OpenMessageEditor, n);
        EXPECT_EQ(n->title, u"Help Email");
        EXPECT_EQ(n->toField != nullptr, c.pick);
        if (!c.pick) {
            EXPECT_EQ(n->toText, u"Help");
        }
        EXPECT_EQ(n->subjectField->flags, c.subjectEditable ? 309u : 311u);
        EXPECT_EQ(n->bodyBox->flags, c.bodyEditable ? 0u : HTMLFlags::READ_ONLY);
        n->UpdateButtons();
        EXPECT_EQ(n->buttons[HTML_BUTTON_SEND]->disabled, c.sendableAtOnce ? 0 : 1);
        n->HandleButtonPress(HTML_BUTTON_SEND);
        if (!c.sendableAtOnce) {
            EXPECT_TRUE(sent().empty()); // the untouched prompt is not mail
            if (c.pick) {
                n->HandleButtonPress(MessageComposeGump::TO_FIELD_ID);
                pick(0);
            }
            type(n->bodyBox, u"written");
            n->HandleButtonPress(HTML_BUTTON_SEND);
        }
        EXPECT_FALSE(kvtest::isTopLevel(n));
        EXPECT_EQ(sent(), Lines{c.mail});
    }
}

// The character list of the server has a gap: its second and third characters are shown in
// the first two slots. Playing the second slot signs the mail with that character's name,
// in the editor's FROM line and in the mail sent, whichever editor writes it.
TEST_F(MessageWindows, MailIsSignedWithThePlayedCharacterOfAListWithAGap) {
    kvtest::HookScope<FrontEndHooks> frontEnd{frontEndHooks};
    // No settings file is written and nothing is sent to a game server.
    frontEndHooks.saveSetting = [](FrontEndSetting, const char*, bool) {};
    frontEndHooks.enterWorld = [](const char*, const char*, int32_t) {};
    kvtest::deliverToHandler(kvtest::shardmsg::characterList({{"", ""}, {"Aldric", ""}, {"Cora", ""}}, {}));
    auto* list = static_cast<CLoginGump*>(FrontEnd::characterListGump);
    ASSERT_NE(list, nullptr);
    ASSERT_STREQ(list->nameFields[1]->text, "Cora");
    list->OnChildDoubleClicked(list->nameFields[1]);
    EXPECT_EQ(DefaultChar, 1);
    EXPECT_EQ(LoginState::currentCharacterIndex, 2);

    // The server's help mail: the editor opens signed by Cora, and so is what it sends.
    kvtest::deliverToHandler(kvtest::shardmsg::helpMail("help@kv", "Help", "Stuck", ""));
    ASSERT_NE(OpenMessageEditor, nullptr);
    HTMLGump* help = OpenMessageEditor;
    EXPECT_EQ(help->fromText, u"Cora of Dale");
    type(help->bodyBox, u"written");
    clickButton(help, HTML_BUTTON_SEND);
    EXPECT_EQ(sent(), Lines{u"/x\r\nTo: <help@kv> \"Help\" (dummy)\r\nFrom: <5@mail.kv> \"Cora of Dale\"\r\n"
                            u"Subject: Stuck\r\n\r\nwritten"});

    // A new message to an address-book entry.
    auto* e = new MessageEditGump(nullptr, 5, 5, 0, 0, 0, -1, -1);
    EXPECT_EQ(e->fromText, u"Cora of Dale");
    type(e->bodyBox, u"hello");
    clickButton(e, HTML_BUTTON_SEND);
    EXPECT_EQ(sent(), Lines{u"/x\r\nTo: <7@kv> \"Bob\" (pal)\r\nFrom: <5@mail.kv> \"Cora of Dale\"\r\n"
                            u"Subject: \r\n\r\nhello"});
}

TEST_F(MessageWindows, TheReaderShowsItsMessageAndMarksOnlyAStoredOneRead) {
    auto* r = new ReadMessageGump(nullptr, 0, 0, 500, 400, indexOf(11));
    EXPECT_EQ(OpenMessageReader, r);
    EXPECT_EQ(r->title, u"Read Message");
    EXPECT_EQ((Lines{r->toText, r->fromText, r->dateText, r->subjectText}),
              (Lines{u"Ann", u"Bob", u"10/10/00", u"Hello"}));
    EXPECT_EQ(r->bodyBox->flags, HTMLFlags::READ_ONLY | HTMLFlags::LINKS_OFF);
    EXPECT_EQ(r->bodyBox->Document()->RunCount() > 0, true);
    EXPECT_EQ(MessageAt(indexOf(11))->read, 1);
    EXPECT_EQ(sent(), Lines{u"/j 11 1"});
    // A card without a recipient: TO is the account and links are on.
    auto* card = new ReadMessageGump(nullptr, 0, 0, 0, 0, indexOf(13));
    EXPECT_FALSE(kvtest::isTopLevel(r));
    EXPECT_EQ(card->toText, u"acct");
    EXPECT_EQ(card->bodyBox->flags, HTMLFlags::READ_ONLY);
    sent();
    // A message that is not stored: nothing is marked or sent, the buttons do nothing.
    auto* none = new ReadMessageGump(nullptr, 0, 0, 0, 0, 99);
    EXPECT_TRUE(sent().empty());
    none->UpdateButtons();
    EXPECT_EQ(none->buttons[HTML_BUTTON_DELETE]->disabled, 1);
    for (int32_t kind : {7, 8, 9, 10}) none->HandleButtonPress(kind);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(none->firstChild->IsMessengerGump(), 0); // no confirmation opened
}

TEST_F(MessageWindows, TheReadersReplyOpensAnEditorOrAsksForTheBody) {
    auto* r = new ReadMessageGump(nullptr, 0, 0, 0, 0, indexOf(11));
    sent();
    r->HandleButtonPress(HTML_BUTTON_REPLY);
    auto* e = static_cast<MessageEditGump*>(OpenMessageEditor);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->title, u"Reply To Message");
    EXPECT_EQ((std::vector<int32_t>{e->x, e->y}), (std::vector<int32_t>{5, 5}));
    r->UpdateButtons();
    EXPECT_EQ(r->buttons[HTML_BUTTON_REPLY]->disabled, 1); // while an editor is open
    EXPECT_EQ(r->buttons[HTML_BUTTON_FORWARD]->disabled, 1);
    EXPECT_EQ(r->buttons[HTML_BUTTON_DELETE]->disabled, 0);
    e->Destroy(1);
    sent();
    // Message 12 has no body yet: the reader asks for it and waits.
    auto* later = new ReadMessageGump(nullptr, 0, 0, 0, 0, indexOf(12));
    sent();
    later->HandleButtonPress(HTML_BUTTON_FORWARD);
    EXPECT_EQ(OpenMessageEditor, nullptr);
    EXPECT_EQ(sent(), Lines{u"/r 12"});
    EXPECT_EQ((std::vector<int32_t>{MessengerPending.action, MessengerPending.fromList, MessengerPending.fromReader}),
              (std::vector<int32_t>{PENDING_FORWARD, 0, 1}));
    later->Destroy(1);
    EXPECT_EQ(MessengerPending.fromReader, 0);
}

TEST_F(MessageWindows, TheReadersDeletesActOnTheirOwnMessageOnly) {
    struct Case {
        const char* what;
        int32_t kind;
        bool listBetween; // a list without the message arrives before Yes
        Lines sent;
        int32_t bookLeft;
    };
    const Case cases[] = {
        {"delete", HTML_BUTTON_DELETE, false, {u"/o 11"}, 2},
        {"delete a given card", HTML_BUTTON_DELETE_CARD, false, {u"/v <7@kv> \"Bob\" (pal)", u"/s "}, 1},
        {"deleted meanwhile", HTML_BUTTON_DELETE, true, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto* r = new ReadMessageGump(nullptr, 0, 0, 0, 0, indexOf(11));
        sent();
        clickButton(r, c.kind);
        auto* ask = static_cast<MessengerConfirmGump*>(r->firstChild);
        ASSERT_TRUE(ask->IsMessengerGump());
        if (c.kind == HTML_BUTTON_DELETE_CARD)
            EXPECT_EQ(ask->message,
                      u"This will permanently delete the greeting card you gave Bob. Are you sure you want to do this?");
        else EXPECT_EQ(ask->message, u"Are you sure you want to delete this message?");
        if (c.listBetween) {
            HandleMessengerText(FakeMessengerServer::listLine({Listed{12, u"5@kv", u"Ann"}, Listed{14}}));
            sent();
        }
        clickButton(ask, HTML_BUTTON_OK);
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(AddressBookCount(), c.bookLeft);
        EXPECT_EQ(kvtest::isTopLevel(r), c.listBetween);
        if (!c.listBetween) EXPECT_EQ(indexOf(11), -1);
        else EXPECT_EQ(MessageCount(), 2); // nothing else was deleted
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
    }
}

TEST_F(MessageWindows, DialogsAnswerTheirOwnerWithWhatTheyKept) {
    auto* owner = new Owner;
    // The confirmation answers with its code; the owner's false keeps it open.
    auto* ask = new MessengerConfirmGump(owner, 10, 10, 0, 0, 47, u"Sure?");
    EXPECT_EQ(ask->parent, owner);
    EXPECT_EQ((std::vector<int32_t>{ask->width, ask->height}), (std::vector<int32_t>{150, 100}));
    ask->askedAddress = u"7@kv";
    owner->agree = false;
    clickButton(ask, HTML_BUTTON_OK);
    EXPECT_TRUE(hasChild(owner, ask));
    owner->agree = true;
    clickButton(ask, HTML_BUTTON_OK);
    EXPECT_FALSE(hasChild(owner, ask));
    // The notice's OK, centred.
    auto* notice = new MessengerNoticeGump(owner, 0, 0, 200, 100, 0, u"Done");
    EXPECT_EQ(notice->buttons[HTML_BUTTON_OK]->x, (200 - notice->buttons[HTML_BUTTON_OK]->width) / 2);
    clickButton(notice, HTML_BUTTON_OK);
    EXPECT_FALSE(hasChild(owner, notice));
    // The description editor gives the field's text, cut at 255 units.
    auto* edit = new EditDescriptionGump(owner, 0, 0, 250, 150, 11, u"Bob", u"pal");
    EXPECT_EQ(edit->title, u"Edit Description");
    EXPECT_EQ(edit->message, u"Bob");
    EXPECT_EQ(edit->bodyBox->Text(), u"pal");
    edit->askedAddress = u"7@kv";
    edit->bodyBox->BeginEdit();
    edit->bodyBox->selectionEnd = edit->bodyBox->TextLength();
    edit->bodyBox->DeleteSelection(false);
    edit->bodyBox->InsertText(u"old friend");
    clickButton(edit, HTML_BUTTON_OK);
    EXPECT_FALSE(hasChild(owner, edit));
    auto* longer = new EditDescriptionGump(owner, 0, 0, 0, 0, 11, u"Bob", std::u16string(400, u'd').c_str());
    longer->HandleButtonPress(HTML_BUTTON_OK);
    EXPECT_EQ(owner->answers, (Lines{u"47 @7@kv", u"47 @7@kv", u"00 @", u"11 old friend @7@kv",
                                     u"11 " + std::u16string(255, u'd') + u" @"}));
    // Without an owner: the notice closes, a confirmation's Yes hands its code on.
    auto* lone = new MessengerNoticeGump(nullptr, 0, 0, 0, 0, 0, u"Ended");
    EXPECT_TRUE(kvtest::isTopLevel(lone));
    clickButton(lone, HTML_BUTTON_OK);
    EXPECT_FALSE(kvtest::isTopLevel(lone));
    auto* question = new MessengerConfirmGump(nullptr, 0, 0, 0, 0, 3, u"?");
    clickButton(question, HTML_BUTTON_OK);
    EXPECT_FALSE(kvtest::isTopLevel(question));
    EXPECT_EQ(AnsweringMessengerDialog(), nullptr);
}

} // namespace
