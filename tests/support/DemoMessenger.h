// The demo's messenger server: mail, address books, greeting cards, web pages and a game
// master's chat for the demo accounts, speaking the messenger line protocol from the server
// side over FakeMessengerServer's connection. Its mail and address books live in a file
// (written anew after every change), so that they outlive a restart.
//
// The protocol names nobody on the connection, so the demo shard says who is in the world
// (setUser); the client then gets its address book and is asked to fetch its list ("/p").
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

// The demo accounts' mailboxes: messenger number, account, the name others write to.
struct MessengerUser {
    int32_t number;
    const char* account;
    const char16_t* name;
};
const std::vector<MessengerUser>& demoMessengerUsers();
// The number of an account's mailbox; -1 for an account without one.
int32_t demoMessengerNumber(const std::string& account);
// The mail domain of the demo's addresses ("<number>@domain").
constexpr const char* DEMO_MAIL_DOMAIN = "kelvarn.demo";
// The name the demo game master uses in chats and letters.
constexpr const char16_t* DEMO_GM_NAME = u"Seraphine";
// The support desk's mailbox (every book holds it, marked): a letter to it is answered at once.
constexpr int32_t DEMO_SUPPORT_NUMBER = 90;
constexpr const char16_t* DEMO_SUPPORT_NAME = u"Kelvarn Support";
// "<number>@<domain>".
std::string demoMailAddress(int32_t number);

class DemoPostOffice {
public:
    struct Mail {
        int32_t id = 0;
        int32_t owner = 0; // whose mailbox holds it
        bool read = false;
        std::u16string toAddress, toName, fromAddress, fromName, date, subject, body;
    };
    struct Entry {
        int32_t owner = 0;
        std::u16string address, name, description;
    };

    // Reads `file`; a file that does not exist yet starts with the demo's first letters and
    // address books (and is written).
    explicit DemoPostOffice(std::string file);

    // The account on the connection (an unknown one has no mailbox).
    void setUser(const std::string& account);
    int32_t user() const { return m_user; }
    // The user gives `account` a greeting card (the mailbag dropped on that player): a card in
    // that mailbox, and each in the other's address book. The answer lines tell the user.
    std::vector<std::u16string> giveCard(const std::string& account);
    // The lines that bring the client the user's address book and then its list ("/b", "/p").
    std::vector<std::u16string> greeting() const;
    // The answer lines to one command line of the client.
    std::vector<std::u16string> answer(const std::u16string& command);

    const std::vector<Mail>& mail() const { return m_mail; }
    const std::vector<Entry>& book() const { return m_book; }
    bool saved() const { return m_saved; }

private:
    std::vector<std::u16string> listLines() const;
    std::vector<std::u16string> bookLines() const;
    std::vector<std::u16string> bodyLines(int32_t id) const;
    std::vector<std::u16string> deliver(const std::u16string& mailText);
    std::vector<std::u16string> chatLines(const std::u16string& command);
    Mail* find(int32_t id);
    const Entry* entry(int32_t owner, int32_t number) const;
    void addMail(Mail mail);
    void seed();
    bool load();
    void save();

    std::string m_file;
    int32_t m_user = -1;
    int32_t m_nextId = 1;
    std::vector<Mail> m_mail;
    std::vector<Entry> m_book;
    bool m_saved = false;
};

// The post office behind a listener on 127.0.0.1, served on a thread of its own.
class DemoMessenger {
public:
    // port 0: a free one.
    DemoMessenger(uint16_t port, std::string file);
    ~DemoMessenger();
    DemoMessenger(const DemoMessenger&) = delete;
    DemoMessenger& operator=(const DemoMessenger&) = delete;

    bool listening() const;
    uint16_t port() const;
    // The account now in the world; the client fetches that mailbox.
    void setUser(const std::string& account);
    // The user gives `account` a greeting card (DemoPostOffice::giveCard).
    void giveCard(const std::string& account);
    // A chat session with `partner` ("/i": the demo game master for a player, the caller for
    // the game master), offered now or once the client connects.
    void requestChat(const std::u16string& partner);

private:
    struct Running;
    std::unique_ptr<Running> m_running;
};

} // namespace kvtest
