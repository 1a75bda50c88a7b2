// A messenger server of our own for the tests, on 127.0.0.1: it records the client's
// command lines (UTF-16, low byte first, each ended by a 16-bit zero) and sends lines as a
// test scripts them, whole, split over several sends, merged into one, overlong or not
// terminated; it can answer commands as they arrive and close the connection. The text
// builders give the formats the server speaks: the message list of "/s", a body of "/r"
// (with its end marker, or the dead marker), the address book of "/b".
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"

class CGMSSock;

namespace kvtest {

// The lines in a messenger connection's output from byte `*from` on (without their zeros);
// `*from` moves past them.
std::vector<std::u16string> outputLines(const CGMSSock& socket, int* from);

class FakeMessengerServer : public LoopbackServer {
public:
    explicit FakeMessengerServer(uint16_t port = 0, bool listenNow = true) : LoopbackServer(port, listenNow) {}

    // Polls the client's socket (while open) and this server until the condition holds;
    // false after two seconds.
    bool pollWith(CGMSSock& client, const std::function<bool()>& done);

    // The client's lines as they came, without their zeros.
    const std::vector<std::u16string>& commands() const { return m_commands; }
    // True once a command with this beginning has come.
    bool received(const std::u16string& prefix) const;

    // A line's bytes: the text and (unless told not) its 16-bit zero.
    static std::vector<uint8_t> lineBytes(const std::u16string& text, bool terminated = true);
    // Sends one whole line.
    bool sendLine(const std::u16string& text) { return sendRaw(lineBytes(text)); }
    // Answers each command as it comes with the lines the function gives.
    void setAutoAnswer(std::function<std::vector<std::u16string>(const std::u16string&)> answer) {
        m_answer = std::move(answer);
    }

    struct ListedMessage {
        int32_t id = 1;
        std::u16string toAddress = u"5@kv", toName = u"Ann", fromAddress = u"7@kv", fromName = u"Bob";
        std::u16string date = u"Tue, Oct 10 14:05:00 2000 -0700";
        std::u16string subject = u"Hello";
        int32_t read = -1; // -1: no "Read: " line
    };
    // A "/s" line: the prefix, CR LF, then each message's id line and header lines (LF ends).
    static std::u16string listLine(const std::vector<ListedMessage>& messages);
    // One message of a "/s" line from the null sender: the new-address notice (its subject
    // "NEW_ADDRESS", its from and date lines those of the message given).
    static std::u16string newAddressNotice(const ListedMessage& message);
    // A "/r" line for the message: its id line, a header line, an empty line and the body,
    // followed by the end marker "\r\n.\r\n" when asked.
    static std::u16string bodyLine(int32_t id, const std::u16string& body, bool endMarker = true);
    // A "/r" line marking the message dead.
    static std::u16string deadLine(int32_t id);
    struct BookEntry {
        std::u16string address, name, description;
    };
    // One address line: <address> "name" (description).
    static std::u16string addressLine(const BookEntry& entry);
    // A "/b" line: the entries, one a line, ended by a "." line.
    static std::u16string bookLine(const std::vector<BookEntry>& entries);

protected:
    void takeInput(std::vector<uint8_t>& input) override;

private:
    std::vector<std::u16string> m_commands;
    std::function<std::vector<std::u16string>(const std::u16string&)> m_answer;
};

} // namespace kvtest
