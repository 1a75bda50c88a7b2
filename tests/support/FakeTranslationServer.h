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

namespace kvtest {

class FakeTranslationServer {
public:
    struct Request {
        int32_t id = 0;
        uint8_t sourceId = 0, sourceLetter = 0, targetId = 0, targetLetter = 0;
        std::u16string text;
        std::vector<uint8_t> bytes; // the whole request as it came
    };

    // port 0: an ephemeral port. listenNow: listen at once.
    explicit FakeTranslationServer(uint16_t port = 0, bool listenNow = true);
    ~FakeTranslationServer();
    FakeTranslationServer(const FakeTranslationServer&) = delete;
    FakeTranslationServer& operator=(const FakeTranslationServer&) = delete;

    bool bound() const { return m_listener != -1; }
    uint16_t port() const { return m_port; }
    bool listen();
    // One pass, waiting at most waitMs for something to happen: accepts a client, reads its
    // bytes, takes whole requests (answering each through the auto answer when one is set).
    void poll(int waitMs = 0);
    // Polls until pred holds or timeoutMs of real time have passed.
    bool pollUntil(const std::function<bool()>& pred, int timeoutMs = 2000);
    bool connected() const { return m_client != -1; }
    // Closes the client connection (the client sees the peer close).
    void closeClient();

    const std::vector<Request>& requests() const { return m_requests; }
    size_t bytesReceived() const { return m_received; }

    // The reply bytes of a translation: id, 8 bytes, the text and (unless told not) its zero.
    static std::vector<uint8_t> reply(int32_t id, const std::u16string& text, bool terminated = true);
    bool sendRaw(const std::vector<uint8_t>& bytes);
    // Answers every request as it comes: the text the function gives (nothing when null).
    void setAutoAnswer(std::function<std::u16string(const Request&)> answer) { m_answer = std::move(answer); }

private:
    void takeRequests();

    int m_listener = -1;
    int m_client = -1;
    uint16_t m_port = 0;
    std::vector<uint8_t> m_in;
    size_t m_received = 0;
    std::vector<Request> m_requests;
    std::function<std::u16string(const Request&)> m_answer;
};

std::u16string u16(const std::string& ascii);
std::string narrow(const std::u16string& text);

} // namespace kvtest
