/*
 * Wraps POSIX IPv4 sockets so that callers written for Winsock can branch on its error codes. Most
 * calls make one system call on a plain int handle; a failure goes through failErrno, which
 * translates errno and stores it per thread for netLastError. Addresses and ports are in host
 * order at this interface and are swapped to network order only where a sockaddr_in is built or
 * read. The readiness tests share pollOne, while netConnectWithin runs its own poll around a
 * temporarily non-blocking connect.
 */
#include "platform/Net.h"
#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace plat {

namespace {

// Successful calls do not reset this, so it means something only right after a call that reported
// failure. Being per thread, it cannot be overwritten by a failure on another thread before it is
// read.
thread_local int t_lastError = WSA_OK;

int mapErrno(int e) {
    switch (e) {
    case 0: return WSA_OK;
    case EINTR: return WSAEINTR;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
    // Where both names have the same value, a second case label would not compile.
    case EAGAIN:
#endif
    case EWOULDBLOCK: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEWOULDBLOCK; // a non-blocking connect that has started
    case EALREADY: return WSAEALREADY;
    case EBADF: case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    // With MSG_NOSIGNAL, a send on a connection that can no longer be written fails with EPIPE
    // instead of raising a signal, and it reads to callers like a shut-down socket.
    case EPIPE: return WSAESHUTDOWN;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: case EHOSTDOWN: return WSAEHOSTUNREACH;
    default: return WSA_UNKNOWN;
    }
}

// Returns -1 so that int functions can return the call directly; the bool ones discard it with a
// comma and return false.
int failWith(int wsaError) {
    t_lastError = wsaError;
    return -1;
}
int failErrno() { return failWith(mapErrno(errno)); }

sockaddr_in makeAddress(uint32_t address, uint16_t port) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    return sa;
}

int pollOne(int sock, bool wantRead, bool wantWrite, bool wantError, int timeoutMs, NetReady& out) {
    out = NetReady{};
    // poll skips negative descriptors without an error, so a closed handle would otherwise look
    // merely not ready.
    if (sock < 0) return failWith(WSAENOTSOCK);
    pollfd p;
    p.fd = sock;
    // POLLERR and POLLHUP are reported without being asked for, so wanting errors adds only the
    // urgent-data event.
    p.events = static_cast<short>((wantRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0) | (wantError ? POLLPRI : 0));
    p.revents = 0;
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return failErrno();
    // A descriptor that is not open does not make poll fail; it shows up only in revents.
    if (p.revents & POLLNVAL) return failWith(WSAENOTSOCK);
    // A reset or a refused connect shows as POLLERR; an orderly close from the peer as
    // readable (its receive then gives 0 bytes).
    if (wantRead && (p.revents & (POLLIN | POLLHUP))) out.readable = true;
    if (wantWrite && (p.revents & POLLOUT)) out.writable = true;
    if (wantError && (p.revents & (POLLERR | POLLPRI))) out.error = true;
    // The answer follows the requested conditions, not poll's own count, so an event that sets
    // none of the three flags gives 0.
    return (out.readable || out.writable || out.error) ? 1 : 0;
}

} // namespace

int netLastError() { return t_lastError; }

bool netStartup() { return true; }
void netCleanup() {}

int netTcpSocket() {
    // Close-on-exec keeps the socket from leaking into programs this process starts.
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return failErrno();
    return s;
}

int netUdpSocket() {
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return failErrno();
    return s;
}

int netClose(int sock) {
    if (sock < 0) return failWith(WSAENOTSOCK);
    // Not repeated after EINTR: Linux has already released the number by then, and a second close
    // could hit a descriptor another thread has just been given.
    if (::close(sock) != 0) return failErrno();
    return 0;
}

int netCloseReset(int sock) {
    if (sock < 0) return failWith(WSAENOTSOCK);
    linger l;
    // Lingering switched on with a time of zero makes close discard unsent data and send a reset
    // instead of the orderly ending.
    l.l_onoff = 1;
    l.l_linger = 0;
    ::setsockopt(sock, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    return netClose(sock);
}

bool netSetNonBlocking(int sock, bool on) {
    int flags = ::fcntl(sock, F_GETFL, 0);
    if (flags < 0) return failErrno(), false;
    // Changes only the one bit, keeping the other status flags read above.
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(sock, F_SETFL, flags) != 0) return failErrno(), false;
    return true;
}

bool netSetNoDelay(int sock) {
    int one = 1;
    if (::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) return failErrno(), false;
    return true;
}

bool netSetReuseAddress(int sock) {
    // Lets a server bind its port again while old connections on it are still in TIME_WAIT; it has
    // to be set before netBind to have an effect.
    int one = 1;
    if (::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) return failErrno(), false;
    return true;
}

int netConnect(int sock, uint32_t address, uint16_t port) {
    sockaddr_in sa = makeAddress(address, port);
    int r;
    do {
        r = ::connect(sock, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return 0;
    return failErrno();
}

int netConnectWithin(int sock, uint32_t address, uint16_t port, int timeoutMs) {
    if (timeoutMs <= 0) return netConnect(sock, address, port);
    int flags = ::fcntl(sock, F_GETFL, 0);
    if (flags < 0) return failErrno();
    // A socket that was already non-blocking is left so, and restore then does nothing.
    bool wasBlocking = (flags & O_NONBLOCK) == 0;
    if (wasBlocking && ::fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) return failErrno();
    auto restore = [&] {
        if (wasBlocking) ::fcntl(sock, F_SETFL, flags);
    };
    sockaddr_in sa = makeAddress(address, port);
    int r;
    do {
        r = ::connect(sock, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return restore(), 0;
    if (errno != EINPROGRESS) {
        // restore calls fcntl, which may overwrite errno, so the connect's own error is kept
        // across it.
        int e = errno;
        restore();
        errno = e;
        return failErrno();
    }
    // The socket turns writable when the connect finishes, whether it succeeded or failed, so
    // SO_ERROR is read below to tell which.
    pollfd p{sock, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // Only the waiting ends here: the socket stays open, and closing it is left to the caller.
    if (ready == 0) return restore(), failWith(WSAETIMEDOUT);
    if (ready < 0) {
        int e = errno;
        restore();
        errno = e;
        return failErrno();
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    restore();
    if (error != 0) {
        // Passing the result through errno reuses the common mapping: ECONNREFUSED is recorded as
        // WSAECONNREFUSED, 10061.
        errno = error;
        return failErrno();
    }
    return 0;
}

int netSend(int sock, const void* data, int length) {
    // A negative length would turn into a huge size_t in the cast below.
    if (length < 0) return failWith(WSAEINVAL);
    ssize_t n;
    do {
        n = ::send(sock, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return failErrno();
    // May be less than length on a stream socket; sending the rest is up to the caller.
    return static_cast<int>(n);
}

int netRecv(int sock, void* data, int length) {
    if (length < 0) return failWith(WSAEINVAL);
    ssize_t n;
    do {
        n = ::recv(sock, data, static_cast<size_t>(length), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return failErrno();
    return static_cast<int>(n);
}

int netSelect(int sock, bool wantRead, bool wantWrite, bool wantError, NetReady& out) {
    return pollOne(sock, wantRead, wantWrite, wantError, 0, out);
}

int netWait(int sock, bool wantRead, bool wantWrite, int timeoutMs, NetReady& out) {
    // Errors are always watched, so a broken connection ends the wait with 1 and out.error set.
    return pollOne(sock, wantRead, wantWrite, true, timeoutMs, out);
}

bool netBind(int sock, uint32_t address, uint16_t port) {
    // Port 0 lets the system choose a free port, which netLocalPort then tells.
    sockaddr_in sa = makeAddress(address, port);
    if (::bind(sock, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return failErrno(), false;
    return true;
}

bool netListen(int sock, int backlog) {
    if (::listen(sock, backlog) != 0) return failErrno(), false;
    return true;
}

int netAccept(int sock, uint32_t* peerAddress, uint16_t* peerPort) {
    sockaddr_in sa;
    socklen_t len = sizeof sa;
    int s;
    do {
        // On Linux the new socket does not inherit the listener's non-blocking mode; it starts out
        // blocking.
        s = ::accept4(sock, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    } while (s < 0 && errno == EINTR);
    if (s < 0) return failErrno();
    if (peerAddress) *peerAddress = ntohl(sa.sin_addr.s_addr);
    if (peerPort) *peerPort = ntohs(sa.sin_port);
    return s;
}

uint16_t netLocalPort(int sock) {
    sockaddr_in sa;
    socklen_t len = sizeof sa;
    if (::getsockname(sock, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return failErrno(), 0;
    return ntohs(sa.sin_port);
}

int netSendTo(int sock, const void* data, int length, uint32_t address, uint16_t port) {
    if (length < 0) return failWith(WSAEINVAL);
    sockaddr_in sa = makeAddress(address, port);
    ssize_t n = ::sendto(sock, data, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa),
                         sizeof sa);
    if (n < 0) return failErrno();
    return static_cast<int>(n);
}

int netRecvFrom(int sock, void* data, int length, uint32_t* address, uint16_t* port) {
    if (length < 0) return failWith(WSAEINVAL);
    sockaddr_in sa;
    socklen_t len = sizeof sa;
    // A datagram longer than the buffer is cut and its remainder lost. Unlike on a stream, 0 here
    // can be an empty datagram.
    ssize_t n = ::recvfrom(sock, data, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0) return failErrno();
    if (address) *address = ntohl(sa.sin_addr.s_addr);
    if (port) *port = ntohs(sa.sin_port);
    return static_cast<int>(n);
}

bool netResolveIPv4(const char* host, uint32_t& address) {
    std::vector<uint32_t> found;
    if (!lookupHostIPv4(host, found)) return failWith(WSAHOST_NOT_FOUND), false;
    // Relies on a successful lookup leaving at least one address in found.
    address = found.front();
    return true;
}

bool netHostName(char* out, int size) {
    if (!out || size <= 0) return false;
    if (::gethostname(out, static_cast<size_t>(size)) != 0) return failErrno(), false;
    // A name cut to fit may come back without a terminator, so the last byte is forced to zero.
    out[size - 1] = 0;
    return true;
}

bool netLocalIPv4(uint32_t& address) {
    char name[256];
    if (!netHostName(name, sizeof name)) return false;
    // The answer is whatever the host name resolves to first; no network interface is asked.
    return netResolveIPv4(name, address);
}

} // namespace plat
