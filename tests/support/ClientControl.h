// The test's end of the real client's control channel (KV_CONTROL_PORT): a listener on
// 127.0.0.1 that the client connects to at start, and the commands that post window
// messages into the client's queue or wait for its presented frames. Every wait is bounded;
// none sleeps for a fixed time.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

class ClientControl {
public:
    ClientControl();
    ~ClientControl();
    ClientControl(const ClientControl&) = delete;
    ClientControl& operator=(const ClientControl&) = delete;

    // "KV_CONTROL_PORT=<port>" for the client's environment.
    std::string environment() const;
    // Takes the client's connection (a client started again: the new one's).
    bool accept(int timeoutMs);
    bool connected() const { return m_client >= 0; }

    // One command; true when the client answered "ok".
    bool command(const std::string& line, int timeoutMs = 20000);
    bool move(int32_t x, int32_t y) { return command("move " + point(x, y)); }
    bool click(int32_t x, int32_t y) { return command("click " + point(x, y)); }
    bool rightClick(int32_t x, int32_t y) { return command("rclick " + point(x, y)); }
    bool key(uint32_t virtualKey) { return command("key " + std::to_string(virtualKey)); }
    bool text(const std::string& utf8) { return command("text " + utf8); }
    // One command whose answer is a line of its own (not "ok"); false on "error".
    bool ask(const std::string& line, std::string& answer, int timeoutMs = 20000);
    // Waits until the client presented `count` more frames.
    bool frames(int count, int timeoutMs = 20000) { return command("frames " + std::to_string(count), timeoutMs); }
    // The next presented frame, kept as a BMP file at `path` and read back as 0xRRGGBB
    // pixels (rows from the top).
    bool frame(const std::string& path, int timeoutMs = 20000);
    int width() const { return m_width; }
    int height() const { return m_height; }
    uint32_t pixel(int x, int y) const { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }

private:
    static std::string point(int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); }
    bool receiveBlock(std::chrono::steady_clock::time_point end);
    bool readLine(std::string& line, int timeoutMs);
    bool readBytes(size_t count, std::string& out, int timeoutMs);
    int m_listener = -1;
    int m_client = -1;
    uint16_t m_port = 0;
    std::string m_pending;
    int m_width = 0, m_height = 0;
    std::vector<uint32_t> m_pixels;
};

} // namespace kvtest
