// Sockets of the platform layer: IPv4 TCP and UDP over POSIX sockets, polled with zero
// time-outs, with the error codes of Winsock where callers branch on them.
// Handles are plain ints, -1 when closed. Sends never raise SIGPIPE.
#pragma once
#include <cstdint>

namespace plat {

// Winsock error codes. Every failing call records one of these as the calling thread's
// last net error; system errors without a Winsock counterpart are reported as WSA_UNKNOWN.
enum NetError : int {
    WSA_OK = 0,
    WSAEINTR = 10004,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAEOPNOTSUPP = 10045,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTUNREACH = 10065,
    WSANOTINITIALISED = 10093,
    WSAHOST_NOT_FOUND = 11001,
    WSA_UNKNOWN = 10000,
};

constexpr int NET_INVALID = -1;

// Last error recorded by a failing call of this thread.
int netLastError();

// Start-up and clean-up of the socket library (nothing to do on POSIX; kept so that the
// callers' life cycle matches the system they were written for).
bool netStartup();
void netCleanup();

int netTcpSocket();
int netUdpSocket();
// Returns 0 or -1.
int netClose(int sock);
// An abortive close: the peer sees a connection reset.
int netCloseReset(int sock);
bool netSetNonBlocking(int sock, bool on);
bool netSetNoDelay(int sock);
bool netSetReuseAddress(int sock);

// Connects to an IPv4 address (host order) and port. Returns 0 when connected, else -1
// with the last error: WSAEWOULDBLOCK when a non-blocking connect has started, WSAEALREADY
// while it is still under way, WSAEISCONN once it has completed, the failure otherwise.
int netConnect(int sock, uint32_t address, uint16_t port);
// A connect that waits at most `timeoutMs` (a silent host cannot hang the caller for the
// system's minutes): 0 when connected, else -1 with the last error (WSAETIMEDOUT when the
// time ran out). The socket keeps its blocking mode. A time-out of 0 or less waits as long
// as the system does.
int netConnectWithin(int sock, uint32_t address, uint16_t port, int timeoutMs);

// One send (never raising SIGPIPE) or receive. Returns the byte count or -1 with the last
// error (WSAEWOULDBLOCK when nothing can move now). A receive of 0 means the peer closed.
int netSend(int sock, const void* data, int length);
int netRecv(int sock, void* data, int length);

// Zero-time-out readiness test. Returns 1 when any requested condition holds, 0 when none
// does, -1 on failure. `error` is set for a broken connection or pending urgent data.
struct NetReady {
    bool readable = false;
    bool writable = false;
    bool error = false;
};
int netSelect(int sock, bool wantRead, bool wantWrite, bool wantError, NetReady& out);
// The same with a time-out in milliseconds (used by test servers and tools).
int netWait(int sock, bool wantRead, bool wantWrite, int timeoutMs, NetReady& out);

// Servers and datagrams.
bool netBind(int sock, uint32_t address, uint16_t port);
bool netListen(int sock, int backlog);
// Returns the accepted handle or -1 (WSAEWOULDBLOCK when none waits).
int netAccept(int sock, uint32_t* peerAddress = nullptr, uint16_t* peerPort = nullptr);
// The local port of a bound socket, 0 on failure.
uint16_t netLocalPort(int sock);
int netSendTo(int sock, const void* data, int length, uint32_t address, uint16_t port);
int netRecvFrom(int sock, void* data, int length, uint32_t* address, uint16_t* port);

// Name resolution: the first IPv4 address of a host name or dotted address, host order.
bool netResolveIPv4(const char* host, uint32_t& address);
// This machine's host name, and its IPv4 address from that name (host order).
bool netHostName(char* out, int size);
bool netLocalIPv4(uint32_t& address);

} // namespace plat
