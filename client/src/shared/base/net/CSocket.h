// The socket base classes: CSocket holds a handle and closes it on destruction; CSockBase
// is the abstract base of the plain stream socket.
#pragma once
#include <cstdint>

class CSocket {
public:
    CSocket();
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Closes an open handle; returns the close result, or -1 when it was already closed.
    int Close();
    bool SetNonBlocking();
    bool SetBlocking();
    bool IsOpen() const { return m_sock != -1; }
    int Handle() const { return m_sock; }

    int m_sock = -1;
};

class CSockBase {
public:
    virtual ~CSockBase() = 0;
    int m_sock = -1;
};

// The text of a Winsock error code ("UNKNOWN ERROR." for codes without one).
const char* SocketErrorText(int code);
