// A translation server of our own for the tests, on 127.0.0.1: it takes the client's
// requests (recording every one), and answers them as a test scripts it, in whole, split,
// merged, duplicated or unterminated replies. Its port is bound at construction but not
// listened on until listen(), so a test can make the client try before the server listens.
// The same code runs as the executable kvtranserv (installed as TranServ.exe).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"

namespace kvtest {

class FakeTranslationServer : public LoopbackServer {
public:
    struct Request {
        int32_t id = 0;
        uint8_t sourceId = 0, sourceLetter = 0, targetId = 0, targetLetter = 0;
        std::u16string text;
        std::vector<uint8_t> bytes; // the whole request as it came
    };

    // port 0: an ephemeral port. listenNow: listen at once.
    explicit FakeTranslationServer(uint16_t port = 0, bool listenNow = true) : LoopbackServer(port, listenNow) {}

    const std::vector<Request>& requests() const { return m_requests; }

    // The reply bytes of a translation: id, 8 bytes, the text and (unless told not) its zero.
    static std::vector<uint8_t> reply(int32_t id, const std::u16string& text, bool terminated = true);
    // Answers every request as it comes: the text the function gives (nothing when null).
    void setAutoAnswer(std::function<std::u16string(const Request&)> answer) { m_answer = std::move(answer); }

protected:
    void takeInput(std::vector<uint8_t>& input) override;

private:
    std::vector<Request> m_requests;
    std::function<std::u16string(const Request&)> m_answer;
};

std::u16string u16(const std::string& ascii);
std::string narrow(const std::u16string& text);

} // namespace kvtest
