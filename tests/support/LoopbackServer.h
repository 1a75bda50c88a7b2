// The socket half of the test's small servers on 127.0.0.1: one listening port (bound at
// construction, listened on at once or later), one client at a time, its bytes gathered in
// an input buffer that the derived server takes whole messages from, and sends that wait
// for a slow reader.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace kvtest {

class LoopbackServer {
public:
    // port 0: an ephemeral port. listenNow: listen at once.
    explicit LoopbackServer(uint16_t port = 0, bool listenNow = true);
    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool bound() const { return m_listener != -1; }
    uint16_t port() const { return m_port; }
    bool listen();
    // One pass, waiting at most waitMs for something to happen: accepts a client, reads its
    // bytes and hands the input to takeInput.
    void poll(int waitMs = 0);
    // Polls until pred holds or timeoutMs of real time have passed.
    bool pollUntil(const std::function<bool()>& pred, int timeoutMs = 2000);
    bool connected() const { return m_client != -1; }
    // Closes the client connection (the client sees the peer close).
    void closeClient();
    size_t bytesReceived() const { return m_received; }
    bool sendRaw(const std::vector<uint8_t>& bytes);

protected:
    // Takes the whole messages from the front of the input (called after every poll).
    virtual void takeInput(std::vector<uint8_t>& input) = 0;

private:
    int m_listener = -1;
    int m_client = -1;
    uint16_t m_port = 0;
    std::vector<uint8_t> m_in;
    size_t m_received = 0;
};

} // namespace kvtest
