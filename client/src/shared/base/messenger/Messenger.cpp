/*
 * Turns received messenger lines into store updates and window calls, and requests from the
 * program into command lines for the messenger socket. Incoming bytes become 16-bit text, which is
 * dispatched on its second character to a parser, a window hook or a small handler. Outgoing text
 * runs the other way: line ends are stripped from single-line fields, a prefix and CR LF are
 * added, and the result is appended to the socket's output. MessengerState, MessengerPending and
 * the chat session globals carry what one line or request leaves for a later one.
 */
#include "messenger/Messenger.h"

#include <algorithm>
#include <string_view>

#include "core/KVReport.h"
#include "core/Settings.h"
#include "messenger/GMChatGump.h"
#include "messenger/MessengerStores.h"
#include "net/CClientSock.h"
#include "net/CGMSSock.h"
#include "net/LoginState.h"
#include "net/ShardConnection.h"
#include "render/BackBuffer.h"
#include "ui/CGumpManager.h"

KV_HOOK_TABLE(MessengerHooks, messengerHooks)
KV_HOOK_TABLE(MessengerWindowHooks, messengerWindows)
MessengerPendingRequest MessengerPending;
// Of the messenger connection: ForgetGMChatSession clears them when it is replaced.
int32_t GMChatSessionId = 0;
std::u16string GMChatName;

void ForgetGMChatSession() {
    GMChatSessionId = 0;
    GMChatName.clear();
}

namespace {

char16_t lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

// Each byte passes through uint8_t first, so one above 127 is not sign-extended where char is
// signed: byte 0xE9 becomes unit 0x00E9, not 0xFFE9. Null gives an empty text.
std::u16string widen(const char* text) {
    std::u16string out;
    if (text)
        for (const char* p = text; *p; ++p) out.push_back(char16_t(uint8_t(*p)));
    return out;
}

// A single-line text: CR and LF are left out, so a field cannot start a new command or
// header line.
void appendOneLine(std::u16string* out, std::u16string_view text) {
    // The line ends are removed, not replaced by a blank: "a", CR, LF, "b" becomes "ab".
    for (char16_t c : text)
        if (c != u'\r' && c != u'\n') out->push_back(c);
}

const char16_t* prefixOf(int32_t number) {
    switch (number) {
    case MSG_CMD_PAGE: return u"/g ";
    case MSG_CMD_ADDRESS_BOOK: return u"/b ";
    case MSG_CMD_DESCRIPTION: return u"/a ";
    case MSG_CMD_DELETE_RECEIVED_CARD: return u"/d ";
    case MSG_CMD_DELETE_GIVEN_CARD: return u"/v ";
    case MSG_CMD_BODY: return u"/r ";
    case MSG_CMD_MAIL: return u"/x\r\n";
    case MSG_CMD_DELETE: return u"/o ";
    case MSG_CMD_LIST: return u"/s ";
    case MSG_CMD_CHAT_OPEN: return u"/i ";
    case MSG_CMD_CHAT_CLOSE: return u"/e ";
    case MSG_CMD_CHAT_LINE: return u"/m ";
    case MSG_CMD_LIST_CLOSED: return u"/y ";
    case MSG_CMD_MARK_READ: return u"/j ";
    case MSG_CMD_UNUSED: return u"/q ";
    default: return u"ECHO: ";
    }
}

// The decimal number at the start of the text, saturating at the int32 range (a sign
// allowed); the position after it goes to `end`.
int32_t leadingDecimal(std::u16string_view text, size_t* end) {
    size_t i = 0;
    bool negative = false;
    // The sign is consumed even when no digit follows: "-" alone gives 0 with the end position 1.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int64_t value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // Capping at every step keeps the int64 from overflowing, however many digits come. The
        // cap is one above INT32_MAX so that a negative number can still reach INT32_MIN:
        // "-99999999999" stops at 2147483648 and is negated, while the same digits without the
        // sign are clamped to 2147483647 below.
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t(INT32_MAX) + 1);
        ++i;
    }
    if (end) *end = i;
    value = negative ? -value : value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// "/r": the body goes to the store; the request that waited for it opens its window.
void messageBody(const std::u16string& argument) {
    // Without the list window the body is dropped before it is parsed, so it does not reach the
    // store either.
    if (!CGumpManager::messengerListGump) return;
    const int32_t index = ParseMessageBody(argument.c_str());
    if (index < 0) return;
    // A copy, so that the owner and the action chosen below come from the same request, whatever
    // the window calls do to the global.
    const MessengerPendingRequest pending = MessengerPending;
    CGump* reader = messengerWindows.readerGump();
    CGump* owner = nullptr;
    // The list takes precedence when both flags are set. With no owner the parsed body opens no
    // window.
    if (pending.fromList) owner = CGumpManager::messengerListGump;
    else if (pending.fromReader && reader) owner = reader;
    if (!owner) return;
    switch (pending.action) {
    case PENDING_REPLY:
    case PENDING_FORWARD: messengerWindows.openEditor(owner, pending.action, index); break;
    case PENDING_READ:
        // A read request opens a reader only when the list asked; one marked as coming from the
        // reader opens nothing here.
        if (pending.fromList) messengerWindows.openReader(owner, index);
        break;
    default: break;
    }
}

// "/i": a game master asks for a chat session (ignored while one is open).
void chatRequest(const std::u16string& argument) {
    if (CGumpManager::gmChatGump) return;
    size_t end = 0;
    // Number and name are stored before the question is shown, because a Yes brings back only the
    // confirmation code. "12 Helper One" gives session 12 and the name "Helper One": the split is
    // at the first blank, and later blanks belong to the name.
    GMChatSessionId = leadingDecimal(argument, &end);
    const size_t blank = argument.find(u' ');
    GMChatName = blank == std::u16string::npos ? std::u16string() : argument.substr(blank + 1, MESSENGER_FIELD_UNITS);
    // Half of the 150 x 100 box is taken off the screen's centre: on a 1024 x 768 buffer it opens
    // at (437, 334).
    messengerWindows.openConfirm(nullptr, BackBuffer.width / 2 - 75, BackBuffer.height / 2 - 50, 150, 100,
                                 GM_CHAT_CONFIRM_CODE, u"A GM is requesting a chat session.");
}

// "/e": the game master ended the session.
void chatEnded() {
    CGump* chat = CGumpManager::gmChatGump;
    if (!chat) return;
    // The notice is centred over the chat window, so it has to be opened while that window's place
    // and size can still be read; closing comes last.
    messengerWindows.openNotice(nullptr, chat->x + chat->width / 2 - 75, chat->y + chat->height / 2 - 50, 150, 100, 0,
                                u"The GM has ended this chat session.");
    CloseGumpCallback(chat);
}

// "/k": the text from the fourth character to the first line end after the first.
void systemText(const std::u16string& line) {
    std::u16string text = line;
    // The cut is made on the whole line, before the first three characters are taken off: "/k
    // Hello", CR, LF, "more" becomes "/k Hello" and then "Hello". The shared argument would not do
    // here, as it starts one character later.
    const size_t end = text.find_first_of(u"\r\n", 1);
    if (end != std::u16string::npos) text.resize(end);
    text = text.size() > 3 ? text.substr(3) : std::u16string();
    messengerHooks.showUnicodeSystemMessage(43, 3, text.c_str());
}

} // namespace

void HandleMessengerLine(const uint8_t* buffer, int32_t length) {
    if (!buffer || length <= 0) return;
    std::u16string line;
    // Units are read in pairs of bytes, so an odd byte at the end is ignored.
    for (int32_t i = 0; i + 1 < length; i += 2) {
        const char16_t unit = char16_t(buffer[i] | (buffer[i + 1] << 8));
        if (unit == 0) break;
        // Tested before the unit is added: a line of exactly MAX_MESSENGER_LINE units passes, and
        // one more nonzero unit drops all of it.
        if (line.size() == MAX_MESSENGER_LINE) {
            KVReport::error("HandleMessengerLine: a line of more than %zu units was dropped.\n", MAX_MESSENGER_LINE);
            return;
        }
        line.push_back(unit);
    }
    HandleMessengerText(line);
}

void HandleMessengerText(const std::u16string& line) {
    // The limit is checked again because this function can also be called directly, without the
    // byte decoder.
    if (line.size() > MAX_MESSENGER_LINE) {
        KVReport::error("HandleMessengerLine: a line of more than %zu units was dropped.\n", MAX_MESSENGER_LINE);
        return;
    }
    if (line.size() < 2 || line[0] != u'/') return;
    // A line of four characters or fewer has an empty argument, and its command still runs.
    const std::u16string argument = line.size() > 4 ? line.substr(4) : std::u16string();
    switch (lower(line[1])) {
    case u'h': messengerWindows.showWebPage(argument.c_str()); break;
    case u'f': messengerWindows.showWebPage(u"Cannot load the requested page."); break;
    case u'e': chatEnded(); break;
    case u'i': chatRequest(argument); break;
    case u'm':
        if (CGumpManager::gmChatGump) GMChatAddLine(argument.c_str(), 0);
        break;
    case u'p':
        // Only the request goes out here; the list itself arrives later as an "/s" line, which
        // ends the waiting state.
        MessengerState = MESSENGER_WAITING;
        if (g_messengerSocket) SendMessengerCommand(MSG_CMD_LIST, nullptr);
        break;
    case u'b':
        // The reset comes before the parse and also runs for an empty argument.
        ResetAddressBook();
        ParseAddressBook(argument.c_str());
        break;
    case u's':
        ResetMessageTable();
        ParseMessageList(argument.c_str());
        // Set before the refresh, so that windows drawn by it see the received state rather than
        // the waiting one. The unread count needs the table already parsed.
        MessengerState = MESSENGER_LIST_RECEIVED;
        RefreshMessengerGumps();
        if (CountUnreadMessages() > 0) messengerHooks.showSystemMessage(0, 3, "You have a new message.");
        break;
    case u'k': systemText(line); break;
    case u'r': messageBody(argument); break;
    default: break;
    }
}

// ---- commands -----------------------------------------------------------------------------

void FormatMessengerCommand(std::u16string* buffer, int32_t number, const char16_t* argument) {
    if (!buffer) return;
    // Text is appended and the buffer is not cleared, so several commands can be gathered in one.
    // Command 14 with "7 1" adds "/j 7 1" and CR LF.
    buffer->append(prefixOf(number));
    if (argument) {
        // Mail text needs its line breaks to separate the headers and the body, so it alone skips
        // the filter.
        if (number == MSG_CMD_MAIL) buffer->append(argument);
        else appendOneLine(buffer, argument);
    }
    buffer->append(u"\r\n");
    if (number == MSG_CMD_LIST) MessengerState = MESSENGER_WAITING;
}

bool SendMessengerCommand(int32_t number, const char16_t* argument) {
    // Tested before formatting, because formatting the list command changes MessengerState;
    // without a connection object that state stays untouched.
    if (!g_messengerSocket) return false;
    std::u16string line;
    FormatMessengerCommand(&line, number, argument);
    if (!g_messengerSocket->AppendText(line.c_str())) {
        KVReport::error("SendMessengerCommand: command %d of %zu units does not fit the output and was not sent.\n",
                        number, line.size());
        return false;
    }
    return true;
}

bool SendMessengerCommandA(int32_t number, const char* argument) {
    // Held in a local so that the pointer passed on stays valid for the whole call.
    const std::u16string wide = widen(argument);
    return SendMessengerCommand(number, argument ? wide.c_str() : nullptr);
}

std::u16string MessengerNumberText(int64_t number) { return widen(std::to_string(number).c_str()); }

std::u16string MessengerAddressLine(const std::u16string& address, const std::u16string& name,
                                    const std::u16string& description) {
    std::u16string line = u"<";
    appendOneLine(&line, address);
    line.append(u"> \"");
    appendOneLine(&line, name);
    line.append(u"\" (");
    appendOneLine(&line, description);
    line.append(u")");
    return line;
}

namespace {
std::u16string ownAddress(int32_t number) {
    std::u16string own = u"<";
    own.append(MessengerNumberText(number)).append(u"@");
    appendOneLine(&own, widen(MessengerMailDomain));
    return own + u">";
}
} // namespace

std::u16string MessengerOwnAddress() { return ownAddress(MessengerUserNumber); }

bool SendMessageIdCommand(int32_t number, int32_t messageId, const char16_t* suffix) {
    // The suffix is joined directly to the number, so the caller supplies any blank: id 812 with "
    // 1" gives "812 1". A null suffix counts as empty.
    const std::u16string argument = MessengerNumberText(messageId) + (suffix ? suffix : u"");
    return SendMessengerCommand(number, argument.c_str());
}

void MarkMessageRead(int32_t index) {
    int32_t id = 0;
    {
        // The lock covers only the lookup, the mark and the copy of the id. Sending and refreshing
        // work from that copy after the lock is released, and the message pointer must not be used
        // beyond this block.
        std::lock_guard<std::recursive_mutex> lock(MessengerLock);
        MessengerMessage* m = MessageAt(index);
        if (!m) return;
        m->read = 1;
        id = m->messageId;
    }
    SendMessageIdCommand(MSG_CMD_MARK_READ, id, u" 1");
    RefreshMessengerGumps();
}

// ---- mail -------------------------------------------------------------------------------

std::u16string FormatMailText(const MessengerMail& mail) {
    std::u16string text;
    // The 512 is only a reserve for the header lines; longer headers make the string grow as
    // usual.
    text.reserve(mail.body.size() + mail.quoted.size() + 512);
    text.append(u"To: ");
    text.append(MessengerAddressLine(mail.toAddress, mail.toName, mail.toDescription));
    text.append(u"\r\nFrom: ");
    // Any negative sender number selects the user's own; 0 is used as given.
    text.append(ownAddress(mail.senderNumber >= 0 ? mail.senderNumber : MessengerUserNumber));
    text.append(u" \"");
    appendOneLine(&text, mail.senderName);
    text.append(u"\"\r\nSubject: ");
    appendOneLine(&text, mail.subject);
    text.append(u"\r\n\r\n");
    // The body keeps its line breaks. The empty line before it marks where the headers end.
    text.append(mail.body);
    // The flag decides, not the length of the quote: an empty quote still produces the pair of
    // tags.
    if (mail.hasQuote) {
        text.append(u"<BQ>");
        text.append(mail.quoted);
        text.append(u"\n</BQ>");
    }
    return text;
}

bool SendMessengerMail(const MessengerMail& mail) {
    return SendMessengerCommand(MSG_CMD_MAIL, FormatMailText(mail).c_str());
}

std::u16string MessengerSenderName(bool accountSender) {
    // An empty account name falls back to the AcctID setting.
    if (accountSender) return widen(LoginState::accountName[0] ? LoginState::accountName : AcctID);
    // The played character's entry: the list is in the server's order, with gaps, so its
    // index, not the slot it was shown in.
    const int32_t index = LoginState::currentCharacterIndex;
    // An index outside the slots, such as a negative one for no character, yields an empty name
    // and so leads to PlayerName below.
    const char* character = index >= 0 && index < int32_t(LoginState::CHARACTER_SLOTS)
                                ? LoginState::characters[index].name
                                : "";
    if (!character[0]) character = PlayerName;
    const ShardConnection* current = ShardConnections::FindBySocket(g_currentSocket);
    // The connection of the current socket is asked first, then the name kept from the login. With
    // neither, a character "Test" signs as "Test of Nowhere".
    const char* shard = current && current->shardName && current->shardName[0] ? current->shardName
                        : LoginState::shardName[0]                             ? LoginState::shardName
                                                                               : "Nowhere";
    return widen(character) + u" of " + widen(shard);
}

void ComposeMessengerMail(bool pickRecipient, const char16_t* recipientAddress, const char16_t* recipientName,
                          bool accountSender, bool subjectEditable, const char16_t* subject, bool bodyEditable,
                          const char16_t* body, const char16_t* title, int32_t senderNumber) {
    // Null texts become empty ones, so neither the editor hook nor the string assignments below
    // receive a null pointer.
    auto text = [](const char16_t* t) { return t ? t : u""; };
    if (pickRecipient || subjectEditable || bodyEditable) {
        // The editor hook has no parameter for the sender number, so senderNumber matters only for
        // mail sent directly.
        messengerWindows.openNewMessage(CGumpManager::messengerListGump, pickRecipient, text(recipientAddress),
                                        text(recipientName), accountSender, subjectEditable, text(subject),
                                        bodyEditable, text(body), text(title));
        return;
    }
    MessengerMail mail;
    mail.toAddress = text(recipientAddress);
    mail.toName = text(recipientName);
    mail.toDescription = u"dummy";
    mail.senderNumber = senderNumber;
    mail.senderName = MessengerSenderName(accountSender);
    mail.subject = text(subject);
    // The quote flag keeps its default of false, so this mail ends with its body.
    mail.body = text(body);
    if (!SendMessengerMail(mail)) KVReport::verbose("ComposeMessengerMail: the mail was not sent.\n");
}

void MessengerConfirmed(int32_t code) {
    // Other codes are ignored. The session number and name were already stored when the request
    // arrived.
    if (code == GM_CHAT_CONFIRM_CODE) OpenGMChatGump();
}
