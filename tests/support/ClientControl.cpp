/*
 * Speaks a line-based protocol over a loopback TCP socket. The constructor opens the listener,
 * environment() hands its port to the client, and accept() must succeed before a command can be
 * sent. Each command sends one line and waits for its answer. Received bytes collect in m_pending,
 * from which readLine and readBytes cut what they need, so whatever arrived beyond that stays for
 * the next read.
 */
#include "support/ClientControl.h"

#include "platform/Net.h"
#include "support/Bmp16.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstdlib>

namespace kvtest {

namespace {
using Clock = std::chrono::steady_clock;
// A deadline that has passed, or is less than a millisecond away, gives 0, which receiveBlock
// treats as a timeout.
int msLeft(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}
} // namespace

ClientControl::ClientControl() {
    m_listener = plat::netTcpSocket();
    if (m_listener < 0) return;
    plat::netSetReuseAddress(m_listener);
    // Port 0 lets the system pick a free port, which is read back below. After a failure
    // m_listener is -1 and accept() returns false at once.
    if (!plat::netBind(m_listener, 0x7F000001, 0) || !plat::netListen(m_listener, 1)) {
        plat::netClose(m_listener);
        m_listener = -1;
        return;
    }
    m_port = plat::netLocalPort(m_listener);
}

ClientControl::~ClientControl() {
    if (m_client >= 0) plat::netClose(m_client);
    if (m_listener >= 0) plat::netClose(m_listener);
}

std::string ClientControl::environment() const { return "KV_CONTROL_PORT=" + std::to_string(m_port); }

bool ClientControl::accept(int timeoutMs) {
    if (m_listener < 0) return false;
    // A client started again drops the channel of the one before.
    if (m_client >= 0) plat::netClose(m_client);
    m_client = -1;
    // Bytes left over from the earlier client would otherwise be read as the answer to the new
    // one's first command.
    m_pending.clear();
    plat::NetReady ready;
    if (plat::netWait(m_listener, true, false, timeoutMs, ready) <= 0 || !ready.readable) return false;
    m_client = plat::netAccept(m_listener);
    return m_client >= 0;
}

// Takes a deadline rather than a duration so that the many blocks of one answer share a single
// timeout. A closed connection (n of 0) ends the read just as an error does.
bool ClientControl::receiveBlock(std::chrono::steady_clock::time_point end) {
    plat::NetReady ready;
    const int left = msLeft(end);
    if (left == 0 || plat::netWait(m_client, true, false, left, ready) <= 0) return false;
    char block[65536];
    const int n = plat::netRecv(m_client, block, sizeof block);
    if (n <= 0) return false;
    m_pending.append(block, size_t(n));
    return true;
}

bool ClientControl::readBytes(size_t count, std::string& out, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pending.size() < count)
        if (!receiveBlock(end)) return false;
    out = m_pending.substr(0, count);
    m_pending.erase(0, count);
    return true;
}

bool ClientControl::readLine(std::string& line, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t at;
    while ((at = m_pending.find('\n')) == std::string::npos)
        if (!receiveBlock(end)) return false;
    line = m_pending.substr(0, at);
    // The newline is removed as well but is not part of the returned line.
    m_pending.erase(0, at + 1);
    return true;
}

bool ClientControl::command(const std::string& line, int timeoutMs) {
    if (m_client < 0) return false;
    const std::string wire = line + "\n";
    if (plat::netSend(m_client, wire.data(), int(wire.size())) != int(wire.size())) return false;
    std::string answer;
    return readLine(answer, timeoutMs) && answer == "ok";
}

bool ClientControl::ask(const std::string& line, std::string& answer, int timeoutMs) {
    if (m_client < 0) return false;
    const std::string wire = line + "\n";
    if (plat::netSend(m_client, wire.data(), int(wire.size())) != int(wire.size())) return false;
    return readLine(answer, timeoutMs) && answer != "error";
}

// The answer is a line "bmp <size>" followed by that many raw bytes, some of which may already
// have arrived with the line. A 640 x 480 picture is announced as 921654: 480 rows of 1920 bytes
// and 54 of header. The timeout applies to the line and to the bytes separately.
bool ClientControl::frame(const std::string& path, int timeoutMs) {
    if (m_client < 0) return false;
    const std::string wire = "frame\n";
    if (plat::netSend(m_client, wire.data(), int(wire.size())) != int(wire.size())) return false;
    std::string head;
    if (!readLine(head, timeoutMs) || head.rfind("bmp ", 0) != 0) return false;
    const size_t size = std::strtoul(head.c_str() + 4, nullptr, 10);
    std::string bmp;
    // A size that is not a number parses as 0 and is refused here.
    if (size == 0 || size > 64u * 1024 * 1024 || !readBytes(size, bmp, timeoutMs)) return false;
    return writeFile(path, bmp) && readBmp24(path, m_width, m_height, m_pixels);
}

} // namespace kvtest
