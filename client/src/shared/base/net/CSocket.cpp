/*
 * Manages a socket handle kept in m_sock, where -1 means none, and turns Winsock error numbers
 * into text. CSocket and CSockBase are unrelated bases that each close an open handle on
 * destruction, the first through Close and the second directly. Derived classes store the handle
 * in m_sock themselves and leave its release to the base destructor.
 */
#include "net/CSocket.h"

#include "core/KVReport.h"
#include "platform/Net.h"

CSocket::CSocket() {
    KVReport::message("CSocket::CSocket() begin.\n");
    m_sock = -1;
}

// Close does nothing when the handle is already -1, so an object closed by hand earlier is not
// closed twice.
CSocket::~CSocket() { Close(); }

int CSocket::Close() {
    if (m_sock == -1) return -1;
    int r = plat::netClose(m_sock);
    // The handle is forgotten even when netClose reports a failure, so a later Close cannot hit a
    // number that the system has since given to another socket.
    m_sock = -1;
    return r;
}

// False covers both a missing socket and a failed call; the first test keeps -1 from reaching the
// platform layer.
bool CSocket::SetNonBlocking() { return m_sock != -1 && plat::netSetNonBlocking(m_sock, true); }
bool CSocket::SetBlocking() { return m_sock != -1 && plat::netSetNonBlocking(m_sock, false); }

// The destructor is pure virtual, which makes the class abstract, yet it needs this body because
// every derived destructor calls it; without it the program would not link.
CSockBase::~CSockBase() {
    if (m_sock != -1) plat::netClose(m_sock);
    m_sock = -1;
}

// Returns string literals, so the pointer stays valid and must not be freed. A code that is not
// listed, such as 10039, reaches the default text.
const char* SocketErrorText(int code) {
    switch (code) {
    case 10004: return "The (blocking) call was canceled through WSACancelBlockingCall.";
    case 10013:
        return "Attempt to connect datagram socket to broadcast address failed because setsockopt option "
               "SO_BROADCAST is not enabled.";
    case 10014:
        return "The name or the namelen parameter is not a valid part of the user address space, the namelen "
               "parameter is too small, the name parameter contains incorrect address format for the associated "
               "address family, or the first two bytes of the memory block specified by name does not match the "
               "address family associated with the socket descriptor s.";
    // This is WSAEINVAL, which Winsock also gives for other invalid arguments; the text names only
    // the bind case.
    case 10022: return "The socket is already bound to an address.";
    case 10024: return "No more socket descriptors are available.";
    // This is WSAEWOULDBLOCK, which a non-blocking connect, send or receive gives as well; the
    // text describes only the accept case.
    case 10035: return "The socket is marked as nonblocking and no connections are present to be accepted.";
    case 10036:
        return "A blocking Windows Sockets 1.1 call is in progress, or the service provider is still processing a "
               "callback function.";
    case 10037:
        return "A nonblocking connect call is in progress on the specified socket. Note In order to preserve "
               "backward compatibility, this error is reported as WSAEINVAL to Windows Sockets 1.1 applications "
               "that link to either WINSOCK.DLL or WSOCK32.DLL.";
    case 10038: return "The descriptor is not a socket.";
    case 10040:
        return "The socket is message oriented, and the message is larger than the maximum supported by the "
               "underlying transport.";
    case 10041: return "The specified protocol is the wrong type for this socket.";
    case 10045: return "The referenced socket is not of a type that supports the listen operation.";
    case 10047: return "The specified address family is not supported.";
    case 10048: return "The specified address is already in use. (See the SO_REUSEADDR socket option under setsockopt.)";
    case 10049: return "The specified address is not available from the local machine.";
    case 10050: return "The network subsystem or the associated service provider has failed.";
    case 10051: return "The network cannot be reached from this host at this time.";
    case 10052: return "The connection has been broken due to the remote host resetting.";
    case 10053:
        return "The virtual circuit was terminated due to a time-out or other failure. The application should close "
               "the socket as it is no longer usable.";
    case 10054:
        return "The virtual circuit was reset by the remote side executing a 'hard' or 'abortive' close. The "
               "application should close the socket as it is no longer usable. On a UDP datagram socket this error "
               "would indicate that a previous send operation resulted in an ICMP 'Port Unreachable' message.";
    case 10055: return "No buffer space is available. The socket cannot be created.";
    case 10056: return "The socket is already connected.";
    case 10057: return "The socket is not connected.";
    case 10058:
        return "The socket has been shut down; it is not possible to send on a socket after shutdown has been "
               "invoked with how set to SD_SEND or SD_BOTH.";
    case 10060: return "Attempt to connect timed out without establishing a connection.";
    case 10061: return "The attempt to connect was forcefully rejected.";
    case 10065: return "The remote host cannot be reached from this host at this time.";
    case 10093: return "A successful WSAStartup must occur before using this function.";
    default: return "UNKNOWN ERROR.";
    }
}
