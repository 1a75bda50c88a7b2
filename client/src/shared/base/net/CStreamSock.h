// A plain non-blocking TCP client socket (the translation-server link uses it).
#pragma once
#include <cstdint>

#include "net/CSocket.h"

class CStreamSock : public CSockBase {
public:
    static constexpr int RECEIVE_BUFFER_SIZE = 1024;

    // Creates the socket and stores the address (host order); does not connect.
    CStreamSock(uint32_t address, uint16_t port);
    ~CStreamSock() override;

    // True once connected. False while a connect is under way (the socket stays open; call
    // again on a later pass) and after a hard failure (the socket is closed).
    bool Connect();
    // One send; false on a send error, true otherwise (also when fewer bytes went out).
    bool Send(const void* data, int length);
    // One send that says how much went out: the byte count (0 when nothing can go now),
    // or -1 on a send error (the connection is then broken: Broken() is true).
    int SendSome(const void* data, int length);
    // Bytes received into the receive buffer; 0 when none wait, the peer closed, or on error.
    // A peer's close and a receive error set Broken(), so a caller tells them from "no data".
    int Receive();
    // True once the peer closed the connection or a send or receive failed for good.
    bool Broken() const { return m_broken; }

    const uint8_t* Buffer() const { return m_buffer; }
    int LastError() const { return m_lastError; }

private:
    uint32_t m_address = 0; // host order
    uint16_t m_port = 0;
    uint8_t m_buffer[RECEIVE_BUFFER_SIZE] = {};
    int m_lastError = 0;
    bool m_broken = false;
};
