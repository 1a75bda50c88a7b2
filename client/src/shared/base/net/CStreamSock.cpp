#include "net/CStreamSock.h"

#include "platform/Net.h"

CStreamSock::CStreamSock(uint32_t address, uint16_t port) : m_address(address), m_port(port) {
    m_sock = plat::netTcpSocket();
    if (m_sock == -1) {
        m_lastError = plat::netLastError();
        return;
    }
    plat::netSetReuseAddress(m_sock);
    plat::netSetNonBlocking(m_sock, true);
}

CStreamSock::~CStreamSock() = default;

bool CStreamSock::Connect() {
    if (m_sock == -1) return false;
    if (plat::netConnect(m_sock, m_address, m_port) == 0) {
        m_lastError = 0;
        return true;
    }
    m_lastError = plat::netLastError();
    switch (m_lastError) {
    case plat::WSAEWOULDBLOCK:
    case plat::WSAEINPROGRESS:
    case plat::WSAEALREADY: // still under way
        return false;
    case plat::WSAEISCONN: // completed since the last call
        return true;
    // WSAEINVAL is not taken for success: a repeated connect under way answers WSAEALREADY
    // here (above), and EINVAL means a bad address, which success would hide.
    default:
        plat::netClose(m_sock);
        m_sock = -1;
        return false;
    }
}

bool CStreamSock::Send(const void* data, int length) {
    if (m_sock == -1) return false;
    if (plat::netSend(m_sock, data, length) < 0) {
        m_lastError = plat::netLastError();
        return false;
    }
    return true;
}

int CStreamSock::SendSome(const void* data, int length) {
    if (m_sock == -1) return -1;
    const int n = plat::netSend(m_sock, data, length);
    if (n >= 0) return n;
    const int e = plat::netLastError();
    if (e == plat::WSAEWOULDBLOCK) return 0;
    m_lastError = e;
    m_broken = true;
    return -1;
}

int CStreamSock::Receive() {
    if (m_sock == -1) return 0;
    int n = plat::netRecv(m_sock, m_buffer, RECEIVE_BUFFER_SIZE);
    if (n < 0) {
        int e = plat::netLastError();
        if (e != plat::WSAEWOULDBLOCK) {
            m_lastError = e;
            m_broken = true;
        }
        return 0;
    }
    if (n == 0) m_broken = true; // the peer closed the connection
    return n;
}
