// The connection object of the messenger service: lines of 16-bit text (low byte first),
// each ended by a 16-bit zero. Its connect step opens no connection, so as built it stays
// closed and every poll runs the reconnect step, at most one attempt per 60 seconds.
#pragma once
#include <cstdint>

#include "core/Settings.h"
#include "net/CSocket.h"

class CGMSSock : public CSocket {
public:
    static constexpr int BUFFER_SIZE = 65536;
    static constexpr uint16_t MESSENGER_PORT = 5300;

    CGMSSock();
    ~CGMSSock() override;

    // Starts a connection to the MessengerServer setting ("host:port"; the port given is
    // used when it names none) without blocking; with the setting empty nothing is opened.
    // False when a connection could not be started.
    bool Connect(uint16_t port);
    void Reconnect(const char* reason);
    void SelectPoll();
    bool Flush();
    // Appends a zero-terminated text and its terminator when both fit; else nothing.
    bool AppendText(const char16_t* text);
    void ProcessInput();

    int InputLength() const { return m_inLength; }
    int OutputLength() const { return m_outLength; }
    const uint8_t* Output() const { return m_out; }
    // Places bytes in the input buffer as a receive would (tests, tools).
    bool PutInput(const void* data, int length);

private:
    uint8_t m_in[BUFFER_SIZE];
    uint8_t m_out[BUFFER_SIZE];
    int m_inLength = 0;
    int m_outLength = 0;
    uint32_t m_localAddress = 0;
    // The buffer filled without a terminator: the rest of that line is being dropped.
    bool m_discarding = false;
};

// The one messenger socket (made by the entry point, deleted last at shutdown).
extern CGMSSock* g_messengerSocket;
// State of the messenger mailbox; 0 = not available.
extern int32_t MessengerState;
// The messenger user number is the MessengerUserNumber setting (core/Settings.h).
