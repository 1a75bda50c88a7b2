/*
 * Plays the server's side of the messenger protocol. takeInput cuts the received bytes into lines,
 * records each and, when an answer function is set, sends back the lines it returns. The static
 * builders just make text, which sendLine turns into bytes. pollWith gives client and server their
 * turns on the calling thread, so a test needs no second one.
 */
#include "support/FakeMessengerServer.h"

#include <chrono>
#include <cstddef>

#include "net/CGMSSock.h"

namespace kvtest {

namespace {
std::u16string decimal(int64_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}
} // namespace

// `*from` is a byte offset that must lie on a character boundary. It moves to the end of the
// output even if the last line has no zero yet, and that part is not returned, so call this when
// whole lines have been written.
std::vector<std::u16string> outputLines(const CGMSSock& socket, int* from) {
    std::vector<std::u16string> lines;
    std::u16string line;
    const uint8_t* out = socket.Output();
    for (int i = *from; i + 1 < socket.OutputLength(); i += 2) {
        const char16_t c = char16_t(out[i] | out[i + 1] << 8);
        if (c == 0) lines.push_back(line), line.clear();
        else line.push_back(c);
    }
    *from = socket.OutputLength();
    return lines;
}

bool FakeMessengerServer::received(const std::u16string& prefix) const {
    // The beginning is compared as plain text, so "/r" also matches a longer command word that
    // starts with it.
    for (const std::u16string& c : m_commands)
        if (c.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

std::vector<uint8_t> FakeMessengerServer::lineBytes(const std::u16string& text, bool terminated) {
    std::vector<uint8_t> b;
    b.reserve(text.size() * 2 + 2);
    for (char16_t c : text) {
        // Low byte first: U+0416 becomes 16 04.
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
    }
    if (terminated) b.insert(b.end(), {0, 0});
    return b;
}

void FakeMessengerServer::takeInput(std::vector<uint8_t>& in) {
    for (;;) {
        // Steps by whole characters, because two zero bytes can also meet across a boundary: "A"
        // and U+0100 are 41 00 00 01, which holds no line end.
        size_t end = 0;
        while (end + 2 <= in.size() && (in[end] || in[end + 1])) end += 2;
        // An unfinished line stays in the buffer until a later call brings the rest. Several lines
        // that came together are handled one by one by the outer loop.
        if (end + 2 > in.size()) return;
        std::u16string line;
        for (size_t i = 0; i < end; i += 2) line.push_back(char16_t(in[i] | in[i + 1] << 8));
        // The line is out of the buffer and recorded before it is answered, so the answer function
        // already finds it in commands().
        in.erase(in.begin(), in.begin() + ptrdiff_t(end + 2));
        m_commands.push_back(line);
        if (m_answer)
            for (const std::u16string& reply : m_answer(line)) sendLine(reply);
    }
}

namespace {
// Sender and subject come separately from the message because newAddressNotice replaces both,
// while id, recipient, date and read flag are still the message's own.
std::u16string listed(const FakeMessengerServer::ListedMessage& m, const std::u16string& from,
                      const std::u16string& subject) {
    std::u16string text = decimal(m.id) + u"\n";
    text += u"To: <" + m.toAddress + u"> \"" + m.toName + u"\" (x)\r\n";
    text += u"From: " + from + u"\r\n";
    text += u"Date: " + m.date + u"\n";
    text += u"Subject: " + subject + u"\n";
    if (m.read >= 0) text += u"Read: " + decimal(m.read) + u"\n";
    return text;
}
} // namespace

std::u16string FakeMessengerServer::listLine(const std::vector<ListedMessage>& messages) {
    std::u16string text = u"/s\r\n";
    for (const ListedMessage& m : messages)
        text += listed(m, u"<" + m.fromAddress + u"> \"" + m.fromName + u"\" (y)", m.subject);
    return text;
}

// Carries no "/s" prefix, so it has to follow one, for example at the end of a listLine text.
std::u16string FakeMessengerServer::newAddressNotice(const ListedMessage& m) {
    return listed(m, u"\"0\"<0@0>(0)", u"NEW_ADDRESS");
}

std::u16string FakeMessengerServer::bodyLine(int32_t id, const std::u16string& body, bool endMarker) {
    // Message 7 with body "Hi" gives "/r\r\n7\r\nContent-Type: text/html\r\n\r\nHi\r\n.\r\n".
    return u"/r\r\n" + decimal(id) + u"\r\nContent-Type: text/html\r\n\r\n" + body + (endMarker ? u"\r\n.\r\n" : u"");
}

std::u16string FakeMessengerServer::deadLine(int32_t id) { return u"/r\r\n" + decimal(id) + u"\r\nDEAD\r\n"; }

std::u16string FakeMessengerServer::addressLine(const BookEntry& e) {
    return u"<" + e.address + u"> \"" + e.name + u"\" (" + e.description + u")";
}

std::u16string FakeMessengerServer::bookLine(const std::vector<BookEntry>& entries) {
    std::u16string text = u"/b\r\n";
    for (const BookEntry& e : entries) text += addressLine(e) + u"\n";
    // The closing "." line comes even for an empty book, which is then "/b\r\n.\n".
    return text + u".\n";
}

bool FakeMessengerServer::pollWith(CGMSSock& client, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The condition is tested before the clock, so one that already holds succeeds without
    // polling. A closed client is skipped but the server still gets its turn, to take in what was
    // sent before the close.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (client.IsOpen()) client.SelectPoll();
        poll(2);
    }
    return true;
}

} // namespace kvtest
