/*
 * Plays a small mail and chat service for the demo accounts. A worker thread polls the fake
 * server, and each line from the client goes to the post office, which returns the lines to send
 * back. Mails and address books of all accounts lie in two flat lists, filtered by owner and
 * written to one text file after a change. Calls from outside do not touch the post office
 * themselves: they queue tasks that the worker runs between polls. Which mailbox a command sees
 * depends on the account last given to setUser.
 */
#include "support/DemoMessenger.h"

#include "support/FakeMessengerServer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

namespace kvtest {

namespace {

using Lines = std::vector<std::u16string>;

constexpr int32_t SUPPORT = DEMO_SUPPORT_NUMBER;
constexpr const char16_t* SUPPORT_NAME = DEMO_SUPPORT_NAME;
// The subject every greeting card's starts with.
constexpr const char16_t* CARD_SUBJECT = u"A greeting card";
// The address of the sender of a new-address notice.
constexpr const char16_t* NULL_SENDER = u"0@0";

// Each byte becomes one char16_t, which is right for ASCII only; UTF-8 text has to go through
// decode.
std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::u16string decimal(int64_t value) { return widen(std::to_string(value)); }

std::u16string addressOf(int32_t number) { return widen(demoMailAddress(number)); }

// The number in front of the at sign of an address; -1 when there is none.
int32_t numberOf(const std::u16string& address) {
    int64_t n = 0;
    size_t i = 0;
    // The limit is tested before a digit is added, so n stays below 10,000,000 and fits an
    // int32_t. For "12345678@" the loop stops at the 8, which is not an at sign, and the result is
    // -1; "2@" gives 2.
    for (; i < address.size() && address[i] >= u'0' && address[i] <= u'9' && n < 1000000; ++i) n = n * 10 + (address[i] - u'0');
    return i > 0 && i < address.size() && address[i] == u'@' ? int32_t(n) : -1;
}

// The text between `open` and `close` (after `from`); empty when missing.
std::u16string between(const std::u16string& text, char16_t open, char16_t close, size_t from = 0) {
    // A `from` of npos finds nothing and gives the empty text, so a caller may pass the result of
    // a failed find.
    const size_t a = text.find(open, from);
    if (a == std::u16string::npos) return {};
    const size_t b = text.find(close, a + 1);
    return b == std::u16string::npos ? std::u16string() : text.substr(a + 1, b - a - 1);
}

bool startsWith(const std::u16string& text, const std::u16string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// "Tue, Oct 10 14:05:00 2000 -0000" for `seconds` before now.
std::u16string mailDate(int64_t secondsAgo) {
    const std::time_t t = std::time(nullptr) - std::time_t(secondsAgo);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %b %d %H:%M:%S %Y -0000", &tm);
    return widen(text);
}

// The pointer goes into the static user table and stays valid. A number outside the table, -1
// included, gives null, which the callers take as "no mailbox".
const MessengerUser* userOf(int32_t number) {
    for (const MessengerUser& u : demoMessengerUsers())
        if (u.number == number) return &u;
    return nullptr;
}

// The file's text: UTF-8 with tabs, line ends and backslashes escaped, so that each record
// is one line of tab-separated fields.
std::string encode(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A surrogate pair is joined into one code point, and the ++i uses up its low half. D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone half falls through to the
        // three-byte form, and decode gives it back unchanged.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        // The backslash must be escaped as well, or a text holding a backslash and a "t" would
        // come back as a tab.
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c < 0x80) out += char(c);
        else if (c < 0x800) out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
        else if (c < 0x10000)
            out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
        else
            out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F)), out += char(0x80 | (c >> 6 & 0x3F)),
                out += char(0x80 | (c & 0x3F));
    }
    return out;
}

std::u16string decode(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        if (b == '\\' && i + 1 < text.size()) {
            const char e = text[i + 1];
            // Any other escaped character stands for itself, which turns a doubled backslash back
            // into one. A single backslash at the very end of the text does not get here and is
            // kept.
            out += e == 't' ? u'\t' : e == 'n' ? u'\n' : e == 'r' ? u'\r' : char16_t(uint8_t(e));
            i += 2;
            continue;
        }
        // The lead byte tells how many bytes follow and which of its bits count. C3 A9 has one
        // more byte: 3 << 6 | 0x29 = 0xE9. A sequence cut off by the end of the text keeps the
        // bits read so far.
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        uint32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
        ++i;
        for (; extra > 0 && i < text.size(); --extra, ++i) c = c << 6 | (uint8_t(text[i]) & 0x3F);
        if (c >= 0x10000) {
            // Above 0xFFFF the code point is split into a surrogate pair again: 0x1F600 - 0x10000
            // = 0xF600, whose upper bits 0x3D give D83D and lower bits 0x200 give DE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    // getline gives no field after a trailing tab. Without this one, a mail with an empty body
    // would have 10 fields instead of 11, and load would skip it.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// The demo's web pages, by the name at the end of the address.
const char16_t* page(const std::u16string& name) {
    // The names are compared in lower case, so the caller lowers the requested name first.
    if (name == u"default.htm")
        return u"<TITLE>Kelvarn Messenger</TITLE><BODY><CENTER><B>Kelvarn Messenger</B></CENTER><BR>"
               u"Welcome to the demo town's pages. Your mail, your address book and your greeting cards "
               u"wait in the mailbox (the mailbag of your paperdoll).<BR><BR>"
               u"<A INT HREF=\"news.htm\">Town news</A><BR>"
               u"<A INT HREF=\"cards.htm\">Greeting cards</A><BR>"
               u"<A INT HREF=\"missing.htm\">A page that is not there</A></BODY>";
    if (name == u"news.htm")
        return u"<TITLE>Town news</TITLE><BODY><B>Market day</B><BR>The vendor west of the well has new wares."
               u"<BR><BR><B>Lanterns</B><BR>The lanterns by the well burn again.<BR><BR>"
               u"<A INT HREF=\"default.htm\">Back to the start</A></BODY>";
    if (name == u"cards.htm")
        return u"<TITLE>Greeting cards</TITLE><BODY>A greeting card is a letter to a friend of your address "
               u"book. Open the mailbox, choose New message, click the recipient field and pick a friend."
               u"<BR><BR><A INT HREF=\"default.htm\">Back to the start</A></BODY>";
    // The start page's link to missing.htm ends here too; answer turns the null into a "/f" line.
    return nullptr;
}

} // namespace

std::string demoMailAddress(int32_t number) { return std::to_string(number) + "@" + DEMO_MAIL_DOMAIN; }

const std::vector<MessengerUser>& demoMessengerUsers() {
    // The numbers are written to the mailbox file as owners and inside addresses, so renumbering
    // an account would give its stored mail to another. The seed also counts on 1 and 2 being
    // present and on 3 being the game master.
    static const std::vector<MessengerUser> users = {
        {1, "demo", u"Demo"}, {2, "guest", u"Guest"}, {3, "gm", DEMO_GM_NAME}, {4, "new", u"Newcomer"}};
    return users;
}

// The account name must match exactly, case included; -1 then selects no mailbox.
int32_t demoMessengerNumber(const std::string& account) {
    for (const MessengerUser& u : demoMessengerUsers())
        if (account == u.account) return u.number;
    return -1;
}

DemoPostOffice::DemoPostOffice(std::string file) : m_file(std::move(file)) {
    // The first letters are written only when the file cannot be opened. An existing file counts
    // as loaded even when it holds no records, so an emptied mailbox is not filled again.
    if (!load()) {
        seed();
        save();
    }
}

// An unknown account sets -1: lists come out empty, no greeting is sent and letters are refused.
void DemoPostOffice::setUser(const std::string& account) { m_user = demoMessengerNumber(account); }

// The id of another account's mail counts as absent. The pointer holds only until m_mail gains or
// loses a mail.
DemoPostOffice::Mail* DemoPostOffice::find(int32_t id) {
    for (Mail& m : m_mail)
        if (m.id == id && m.owner == m_user) return &m;
    return nullptr;
}

const DemoPostOffice::Entry* DemoPostOffice::entry(int32_t owner, int32_t number) const {
    // Only the number before the at sign is compared; the domain plays no part.
    for (const Entry& e : m_book)
        if (e.owner == owner && numberOf(e.address) == number) return &e;
    return nullptr;
}

void DemoPostOffice::addMail(Mail mail) {
    // The id is given here, whatever the caller had set, from one counter for all owners. Saving
    // is left to the caller, so that several mails can go into one write.
    mail.id = m_nextId++;
    m_mail.push_back(std::move(mail));
}

void DemoPostOffice::seed() {
    const std::vector<MessengerUser>& users = demoMessengerUsers();
    for (const MessengerUser& u : users) {
        // The address book: every other account, and the support desk (a marked entry).
        for (const MessengerUser& other : users)
            if (other.number != u.number)
                m_book.push_back({u.number, addressOf(other.number), other.name,
                                  other.number == 3 ? u"game master" : u"a friend"});
        m_book.push_back({u.number, addressOf(SUPPORT), SUPPORT_NAME, std::u16string(1, u'\x01')});

        // User 1 gets user 2 as the friend and everyone else gets user 1, so nobody is their own
        // friend and userOf finds the friend each time.
        const int32_t friendNumber = u.number == 1 ? 2 : 1;
        const MessengerUser* friendUser = userOf(friendNumber);
        // The game master signs the welcome letters, so their own comes from the support desk
        // instead of from themselves.
        const bool gm = u.number == 3;
        Mail welcome;
        welcome.owner = u.number;
        welcome.toAddress = addressOf(u.number), welcome.toName = u.name;
        welcome.fromAddress = addressOf(gm ? SUPPORT : 3);
        welcome.fromName = gm ? SUPPORT_NAME : DEMO_GM_NAME;
        welcome.date = mailDate(3 * 3600);
        welcome.subject = u"Welcome to Kelvarn Messenger";
        welcome.body = u"Dear " + std::u16string(u.name) +
                       u",<BR><BR>this mailbox lives beside the demo shard and keeps its letters between "
                       u"runs. Reply to this letter, write to the other demo accounts from the address book, "
                       u"or send a greeting card.<BR><BR><I>" +
                       std::u16string(gm ? SUPPORT_NAME : DEMO_GM_NAME) + u"</I>";
        addMail(welcome);

        Mail card;
        card.owner = u.number;
        card.toAddress = addressOf(u.number), card.toName = u.name;
        card.fromAddress = addressOf(friendNumber), card.fromName = friendUser->name;
        card.date = mailDate(2 * 3600);
        card.subject = CARD_SUBJECT;
        card.body = u"<CENTER><B>Season's greetings!</B><BR><BR>May your lanterns burn bright<BR>and your "
                    u"roads be short.<BR><BR><I>" +
                    std::u16string(friendUser->name) + u"</I></CENTER>";
        addMail(card);

        // The oldest letter is added last: mails are listed in the order they were added, not by
        // date.
        Mail note;
        note.owner = u.number;
        note.read = true;
        note.toAddress = addressOf(u.number), note.toName = u.name;
        note.fromAddress = addressOf(friendNumber), note.fromName = friendUser->name;
        note.date = mailDate(26 * 3600);
        note.subject = u"Market day";
        note.body = u"The vendor west of the well has new wares. See you there?";
        addMail(note);
    }
}

bool DemoPostOffice::load() {
    std::ifstream in(m_file, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // A line counts only with the right first word and the exact number of fields; others are
        // skipped without failing the load, and the next save drops them.
        const std::vector<std::string> f = splitTabs(line);
        if (f.size() == 2 && f[0] == "next") {
            // atoi gives 0 for text that is no number, so the counter is held at 1 or more.
            m_nextId = std::max(1, std::atoi(f[1].c_str()));
        } else if (f.size() == 11 && f[0] == "mail") {
            Mail m;
            m.id = std::atoi(f[1].c_str());
            m.owner = std::atoi(f[2].c_str());
            m.read = f[3] == "1";
            m.toAddress = decode(f[4]), m.toName = decode(f[5]), m.fromAddress = decode(f[6]), m.fromName = decode(f[7]);
            m.date = decode(f[8]), m.subject = decode(f[9]), m.body = decode(f[10]);
            // The counter is raised past each id read, so a "next" line that is too low cannot
            // lead to a duplicate: next 5 and a mail 7 give 8.
            m_nextId = std::max(m_nextId, m.id + 1);
            m_mail.push_back(std::move(m));
        } else if (f.size() == 5 && f[0] == "book") {
            m_book.push_back({std::atoi(f[1].c_str()), decode(f[2]), decode(f[3]), decode(f[4])});
        }
    }
    return true;
}

void DemoPostOffice::save() {
    std::ostringstream out;
    // This line has to come first. load sets the counter from it and then raises it by the mails,
    // and a later "next" line would undo that.
    out << "next\t" << m_nextId << "\n";
    for (const Mail& m : m_mail)
        out << "mail\t" << m.id << "\t" << m.owner << "\t" << (m.read ? 1 : 0) << "\t" << encode(m.toAddress) << "\t"
            << encode(m.toName) << "\t" << encode(m.fromAddress) << "\t" << encode(m.fromName) << "\t" << encode(m.date)
            << "\t" << encode(m.subject) << "\t" << encode(m.body) << "\n";
    for (const Entry& e : m_book)
        out << "book\t" << e.owner << "\t" << encode(e.address) << "\t" << encode(e.name) << "\t" << encode(e.description)
            << "\n";
    // A new file renamed into place: a stopped server never leaves half a mailbox.
    const std::string temporary = m_file + ".new";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    // good() after close also covers a failed flush, so an incomplete file is not renamed over the
    // old one. After a failure the changes remain in memory, and the next save writes everything
    // again.
    m_saved = file.good() && std::rename(temporary.c_str(), m_file.c_str()) == 0;
    if (!m_saved) std::fprintf(stderr, "demo messenger: cannot write %s\n", m_file.c_str());
}

Lines DemoPostOffice::listLines() const {
    std::vector<FakeMessengerServer::ListedMessage> listed;
    std::u16string notices;
    for (const Mail& m : m_mail) {
        if (m.owner != m_user) continue;
        FakeMessengerServer::ListedMessage l;
        l.id = m.id;
        l.toAddress = m.toAddress, l.toName = m.toName, l.fromAddress = m.fromAddress, l.fromName = m.fromName;
        l.date = m.date, l.subject = m.subject;
        l.read = m.read ? 1 : 0;
        // The sender's address alone marks a notice. Notices stay out of the message list and are
        // appended behind it, in the same single line.
        if (m.fromAddress == NULL_SENDER) notices += FakeMessengerServer::newAddressNotice(l);
        else listed.push_back(std::move(l));
    }
    return {FakeMessengerServer::listLine(listed) + notices};
}

Lines DemoPostOffice::bookLines() const {
    std::vector<FakeMessengerServer::BookEntry> entries;
    for (const Entry& e : m_book)
        if (e.owner == m_user) entries.push_back({e.address, e.name, e.description});
    return {FakeMessengerServer::bookLine(entries)};
}

Lines DemoPostOffice::greeting() const {
    // Until the account is known there is no book to send, and askForList then sends nothing.
    if (!userOf(m_user)) return {};
    Lines lines = bookLines();
    lines.push_back(u"/p");
    return lines;
}

Lines DemoPostOffice::bodyLines(int32_t id) const {
    // Reading a body does not mark the mail as read; the client's "/j" does that. An id that is
    // gone, or belongs to another account, gets the dead line.
    for (const Mail& m : m_mail)
        if (m.id == id && m.owner == m_user) return {FakeMessengerServer::bodyLine(id, m.body)};
    return {FakeMessengerServer::deadLine(id)};
}

// A mail text of the client: "To: <address> "name" (description)", "From: ...", "Subject: ...",
// an empty line and the body. The recipient gets it (and, when the sender is new to it, the
// sender's address with a notice); the sender keeps a read copy.
Lines DemoPostOffice::deliver(const std::u16string& text) {
    // Without an empty line, split is npos: the whole text is then taken as the head and the body
    // stays empty.
    const size_t split = text.find(u"\r\n\r\n");
    const std::u16string head = text.substr(0, split);
    std::u16string body = split == std::u16string::npos ? std::u16string() : text.substr(split + 4);
    while (body.size() >= 2 && body.compare(body.size() - 2, 2, u"\r\n") == 0) body.resize(body.size() - 2);
    std::u16string to, subject;
    // The last head line has no line end, so `end` is put at the size and `at` passes it, which
    // ends the loop. Of a repeated field the last one counts.
    for (size_t at = 0; at < head.size();) {
        size_t end = head.find(u"\r\n", at);
        if (end == std::u16string::npos) end = head.size();
        const std::u16string line = head.substr(at, end - at);
        if (startsWith(line, u"To: ")) to = line.substr(4);
        if (startsWith(line, u"Subject: ")) subject = line.substr(9);
        at = end + 2;
    }
    // The sender is the current user, whatever the letter's "From: " line says.
    const MessengerUser* sender = userOf(m_user);
    if (!sender) return {u"/k You have no mailbox here."};
    const int32_t number = numberOf(between(to, u'<', u'>'));
    const MessengerUser* recipient = userOf(number);
    // The support desk is not in the user table, so it needs its own test. An address that cannot
    // be read gives -1 and is refused here, before anything is stored.
    if (!recipient && number != SUPPORT) return {u"/k Nobody reads the mailbox <" + between(to, u'<', u'>') + u">."};

    Mail sent;
    sent.toAddress = addressOf(number);
    sent.toName = recipient ? recipient->name : SUPPORT_NAME;
    sent.fromAddress = addressOf(sender->number);
    sent.fromName = sender->name;
    sent.date = mailDate(0);
    sent.subject = subject;
    sent.body = body;
    // The copy is made before `sent` gets an owner, and it is stored for every accepted letter.
    // With the next id at 20 and a sender new to the recipient, the copy gets 20, the notice 21
    // and the letter 22.
    Mail copy = sent;
    copy.owner = sender->number;
    copy.read = true;
    addMail(copy);
    if (recipient) {
        // A letter to oneself makes no book entry and no notice, but arrives beside the read copy.
        if (!entry(number, sender->number) && number != sender->number) {
            m_book.push_back({number, sent.fromAddress, sender->name, u"a friend"});
            Mail notice;
            notice.owner = number;
            // This address is what makes listLines send the mail as a notice instead of listing
            // it.
            notice.fromAddress = NULL_SENDER;
            notice.toAddress = sent.toAddress, notice.toName = sent.toName;
            notice.date = sent.date;
            notice.subject = u"NEW_ADDRESS";
            addMail(notice);
        }
        sent.owner = number;
        addMail(sent);
    } else {
        // The support desk answers every letter.
        Mail reply;
        reply.owner = sender->number;
        reply.toAddress = sent.fromAddress, reply.toName = sender->name;
        reply.fromAddress = addressOf(SUPPORT), reply.fromName = SUPPORT_NAME;
        reply.date = mailDate(0);
        reply.subject = u"Re: " + subject;
        reply.body = u"Thank you for writing. A game master reads every letter.";
        addMail(reply);
    }
    save();
    return {u"/k Your message to " + sent.toName + u" was sent.", u"/p"};
}

Lines DemoPostOffice::giveCard(const std::string& account) {
    const MessengerUser* giver = userOf(m_user);
    const MessengerUser* taker = userOf(demoMessengerNumber(account));
    // Comparing the pointers is enough, as both come from the same static table. With no current
    // user, an unknown account or a card to oneself, nothing is stored and nothing is sent.
    if (!giver || !taker || giver == taker) return {};
    // Each side gets the other in its book, unless already there. Unlike a letter, a card adds no
    // new-address notice.
    for (const auto& [owner, other] : {std::pair{giver, taker}, std::pair{taker, giver}})
        if (!entry(owner->number, other->number))
            m_book.push_back({owner->number, addressOf(other->number), other->name, u"a friend"});
    Mail card;
    card.owner = taker->number;
    card.toAddress = addressOf(taker->number), card.toName = taker->name;
    card.fromAddress = addressOf(giver->number), card.fromName = giver->name;
    card.date = mailDate(0);
    // The subject must keep CARD_SUBJECT at its start, because "/v" finds the cards to delete by
    // that prefix.
    card.subject = std::u16string(CARD_SUBJECT) + u" from " + giver->name;
    card.body = u"<CENTER><B>A greeting card</B><BR><BR>" + std::u16string(giver->name) +
                u" gave you this card in the demo town.</CENTER>";
    addMail(card);
    save();
    return {u"/k You gave " + std::u16string(taker->name) + u" your greeting card.", u"/p"};
}

// The chat partner's side of a chat (the game master's, or the caller's for the game master):
// a greeting when the window opens, an answer to every line, and the end of the session when
// the player says bye.
Lines DemoPostOffice::chatLines(const std::u16string& command) {
    // "<session> <partner>" and, for a line, " <text>"
    const size_t first = command.find(u' ', 3);
    // The session starts at index 3. In "/m 1 Ann hello" the spaces at 4 and 8 enclose the partner
    // "Ann", and the text starts at 9. Without a second space the partner runs to the end of the
    // command; without a first, the game master's name is used.
    const size_t second = first == std::u16string::npos ? first : command.find(u' ', first + 1);
    const std::u16string gm = first == std::u16string::npos ? std::u16string(DEMO_GM_NAME)
                                                             : command.substr(first + 1, second - first - 1);
    if (command[1] == u'i')
        return {u"/m\r\n" + gm + (gm == DEMO_GM_NAME ? u": Hello! How can I help you?" : u": Thank you for coming!")};
    if (command[1] != u'm') return {};
    std::u16string said = second == std::u16string::npos ? std::u16string() : command.substr(second + 1);
    // Only the comparison uses the lowered copy; the reply quotes the line as typed. The whole
    // line must be "bye", so "bye now" does not end the chat.
    std::u16string lower = said;
    for (char16_t& c : lower) c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    if (lower == u"bye") return {u"/m\r\n" + gm + u": Farewell, and safe roads!", u"/e\r\n"};
    return {u"/m\r\n" + gm + u": I see: \"" + said + u"\". Type bye to end this chat."};
}

Lines DemoPostOffice::answer(const std::u16string& line) {
    if (line.size() < 2 || line[0] != u'/') return {};
    std::u16string command = line;
    // One line end is cut off, so that it does not become part of a page name or a chat line.
    if (command.size() >= 2 && command.compare(command.size() - 2, 2, u"\r\n") == 0) command.resize(command.size() - 2);
    const std::u16string argument = command.size() > 3 ? command.substr(3) : std::u16string();
    // This is worked out for every command, but only "/r", "/o" and "/j" use it; an argument that
    // is no number gives 0.
    const int32_t id = std::atoi(std::string(argument.begin(), argument.end()).c_str());
    switch (command[1]) {
    case u's': return listLines();
    case u'b': return bookLines();
    case u'r': return bodyLines(id);
    // The letter is taken from the untrimmed line, past its first four characters; deliver removes
    // the line ends at its end itself.
    case u'x': return deliver(line.size() > 4 ? line.substr(4) : std::u16string());
    case u'o': {
        const size_t before = m_mail.size();
        m_mail.erase(std::remove_if(m_mail.begin(), m_mail.end(),
                                    [&](const Mail& m) { return m.id == id && m.owner == m_user; }),
                     m_mail.end());
        // The file is rewritten only when a mail was really removed.
        if (m_mail.size() != before) save();
        return {};
    }
    case u'j':
        // A mail already read is left alone, so repeating the command costs no write.
        if (Mail* m = find(id); m && !m->read) {
            m->read = true;
            save();
        }
        return {};
    case u'a':
    case u'v':
    case u'd': {
        // "/a <own address> <address line>" changes an entry's description; "/v" and "/d"
        // with an address line drop the entry of a given or received greeting card, and "/v"
        // the cards of that address in the mailbox too (the client asks for the list next).
        const size_t from = command[1] == u'a' ? command.find(u'>') + 1 : 0;
        // For "/a" the search starts behind the first ">", which skips the user's own address: in
        // "/a <1@d> <2@d> "Guest" (pal)" the number is 2 and the description "pal". With no ">" at
        // all, npos + 1 wraps to 0 and the search starts at the front.
        const int32_t number = numberOf(between(command, u'<', u'>', from));
        bool changed = false;
        for (auto e = m_book.begin(); e != m_book.end(); ++e) {
            if (e->owner != m_user || numberOf(e->address) != number) continue;
            if (command[1] == u'a') e->description = between(command, u'(', u')', command.find(u'"', from));
            else m_book.erase(e);
            // Only the first matching entry is handled. The loop has to end here, because the
            // erase has made the iterator invalid.
            changed = true;
            break;
        }
        if (command[1] == u'v') {
            const size_t before = m_mail.size();
            std::erase_if(m_mail, [&](const Mail& m) {
                return m.owner == m_user && numberOf(m.fromAddress) == number && startsWith(m.subject, CARD_SUBJECT);
            });
            changed = changed || m_mail.size() != before;
        }
        if (changed) save();
        return {};
    }
    case u'g': {
        // Only the part behind the last slash counts, so "town/News.htm" asks for news.htm; a name
        // without a slash is taken whole.
        const size_t slash = argument.rfind(u'/');
        std::u16string name = slash == std::u16string::npos ? argument : argument.substr(slash + 1);
        for (char16_t& c : name) c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        if (const char16_t* html = page(name)) return {u"/h\r\n" + std::u16string(html)};
        return {u"/f\r\n"};
    }
    case u'i':
    case u'm': return chatLines(command);
    default: return {}; // "/e", "/y", "/q", "ECHO: leaving": nothing to answer
    }
}

// ---- the running server --------------------------------------------------------------------

struct DemoMessenger::Running {
    Running(uint16_t port, std::string file) : server(port), office(std::move(file)) {}
    FakeMessengerServer server;
    DemoPostOffice office;
    // Guards `tasks` alone. The office, the wanted chat and the session number need no lock as
    // long as other threads reach them only through post.
    std::mutex lock;
    std::vector<std::function<void()>> tasks; // run on the server's thread
    // Atomic, because the destructor sets it from another thread while run reads it.
    std::atomic<bool> stop{false};
    std::u16string chatWanted; // the partner of a chat to offer
    int32_t session = 0;
    std::thread thread;

    void askForList() {
        if (!server.connected()) return;
        for (const std::u16string& line : office.greeting()) server.sendLine(line);
    }
    void offerChat() {
        // A wanted chat waits here until a client is connected. It is cleared once offered, so
        // each request makes one offer, with a session number of its own.
        if (chatWanted.empty() || !server.connected()) return;
        server.sendLine(u"/i\r\n" + decimal(++session) + u" " + chatWanted);
        chatWanted.clear();
    }
    void run() {
        bool wasConnected = false;
        while (!stop) {
            server.poll(50);
            std::vector<std::function<void()>> now;
            {
                std::lock_guard<std::mutex> hold(lock);
                // The tasks are swapped out under the lock and run after it is released, in the
                // order they were posted. A slow task thus does not block post, and a task may
                // itself call post without a deadlock.
                now.swap(tasks);
            }
            for (auto& task : now) task();
            // A client that has just connected fetches its list and hears of a waiting chat.
            if (server.connected() && !wasConnected) askForList();
            // This comes after the greeting, so a new client receives its address book before the
            // chat offer.
            offerChat();
            wasConnected = server.connected();
        }
    }
    void post(std::function<void()> task) {
        std::lock_guard<std::mutex> hold(lock);
        tasks.push_back(std::move(task));
    }
};

DemoMessenger::DemoMessenger(uint16_t port, std::string file) : m_running(std::make_unique<Running>(port, std::move(file))) {
    // The lambdas keep a reference to the heap object, not to this DemoMessenger; it lives until
    // the destructor has joined the thread.
    Running& r = *m_running;
    // The answer function is set before the thread starts, so no line is polled without it.
    r.server.setAutoAnswer([&r](const std::u16string& line) {
        // Each command's first line goes to the output (a letter's text stays private).
        std::string shown;
        for (char16_t c : line.substr(0, line.find(u'\r'))) shown += c < 0x80 ? char(c) : '?';
        std::printf("messenger %d: %s\n", int(r.office.user()), shown.c_str());
        std::fflush(stdout);
        return r.office.answer(line);
    });
    // When the port could not be bound there is no thread, and posted tasks are never run;
    // listening() tells the caller.
    if (r.server.bound()) r.thread = std::thread([&r] { r.run(); });
}

DemoMessenger::~DemoMessenger() {
    // The flag must be set before the join, or the loop would not end. The current round is
    // finished first, and tasks posted too late for it are dropped.
    m_running->stop = true;
    if (m_running->thread.joinable()) m_running->thread.join();
}

bool DemoMessenger::listening() const { return m_running->server.bound(); }
uint16_t DemoMessenger::port() const { return m_running->server.port(); }

void DemoMessenger::setUser(const std::string& account) {
    Running& r = *m_running;
    // The account is copied into the task, since the caller's string may be gone when it runs. If
    // no client is connected yet, askForList does nothing and run sends the greeting on
    // connection.
    r.post([&r, account] {
        r.office.setUser(account);
        r.askForList();
    });
}

void DemoMessenger::giveCard(const std::string& account) {
    Running& r = *m_running;
    r.post([&r, account] {
        for (const std::u16string& line : r.office.giveCard(account)) r.server.sendLine(line);
    });
}

void DemoMessenger::requestChat(const std::u16string& partner) {
    Running& r = *m_running;
    // A later request replaces one that has not been offered yet.
    r.post([&r, partner] { r.chatWanted = partner; });
}

} // namespace kvtest
