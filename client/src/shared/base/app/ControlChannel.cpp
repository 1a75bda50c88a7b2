/*
 * Lets an outside program drive this one through a local socket, one text command a line. startup
 * opens the socket, poll collects bytes and runs the complete lines, and presented answers the
 * requests that wait for a frame. wrap has to be called after startup, because it returns the
 * target unchanged while the channel is off. A g_sock of -1 means closed, and since any send can
 * close the channel, the loops here test it again each round.
 */
#include "app/ControlChannel.h"

#include "core/AppState.h"
#include "core/KVReport.h"
#include "frontend/LoginScreens.h"
#include "platform/Net.h"
#include "platform/Pointer.h"
#include "platform/Window.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CSequence.h"
#include "ui/MouseManager.h"
#include "world/CObjectManager.h"
#include "world/objects.h"
#include "world/thelightthingie.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ControlChannel {

namespace {

// Applies to input that holds no line feed yet; poll drops such a buffer once it grows past this.
constexpr size_t MAX_LINE = 4096;
// The waiting allowed in one sendAll call, counted in steps of 50: 10000 / 50 = 200 waits without
// room. Progress does not refill it.
constexpr int SEND_WAIT_MS = 10000;

int g_sock = -1;
std::string g_input;
// Presented frames so far; a waiting request names the count it waits for.
uint64_t g_presents = 0;
// untilPresent is an absolute value of g_presents, not a number of frames left.
struct Waiter {
    uint64_t untilPresent;
    bool wantsPicture;
};
std::vector<Waiter> g_waiters;

// Also forgets half-received input and unanswered requests, so nothing carries over. Calling it on
// a closed channel does no harm to the socket, as the handle is tested first.
void closeChannel() {
    if (g_sock >= 0) plat::netClose(g_sock);
    g_sock = -1;
    g_input.clear();
    g_waiters.clear();
}

// Sends everything, waiting for room; the channel closes when the peer takes nothing.
void sendAll(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    int idle = SEND_WAIT_MS;
    while (size > 0 && g_sock >= 0) {
        plat::NetReady ready;
        if (plat::netWait(g_sock, false, true, 50, ready) <= 0 || !ready.writable) {
            // When the allowance runs out closeChannel sets g_sock to -1, and that is what ends
            // the loop after the continue.
            if ((idle -= 50) <= 0) {
                KVReport::error("ControlChannel: the peer takes nothing; the channel closes\n");
                closeChannel();
            }
            continue;
        }
        // The cap keeps the size within an int. A send may take only part of the block, so the
        // pointer and the size move by what was really taken.
        int n = plat::netSend(g_sock, p, size > 65536 ? 65536 : int(size));
        if (n <= 0) {
            closeChannel();
            return;
        }
        p += n;
        size -= size_t(n);
    }
}

void reply(const char* text) { sendAll(text, std::strlen(text)); }

// Low byte first, the order BMP fields use, whatever the byte order of the machine.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// The last presented frame as a 24-bit BMP (rows bottom-up, each padded to 4 bytes).
std::vector<uint8_t> frameBmp(const plat::PresentTarget& target) {
    // A frame without a size, or one that cannot be read back, gives an empty vector; the peer
    // then gets a picture of size 0.
    const int32_t w = target.frameWidth(), h = target.frameHeight();
    std::vector<uint8_t> out;
    if (w <= 0 || h <= 0) return out;
    std::vector<uint16_t> pixels(size_t(w) * size_t(h));
    if (!target.readFrameRect(0, 0, w, h, pixels.data(), w)) return out;
    const bool is565 = target.format() == plat::Pixel16::RGB565;
    // Rounds the row up to a multiple of 4: a width of 5 needs 15 bytes, and (15 + 3) & ~3 = 16.
    const uint32_t rowBytes = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * uint32_t(h);
    out.reserve(54 + dataBytes);
    out.push_back('B');
    out.push_back('M');
    // The whole file size: 14 bytes of file header, 40 of info header, then the pixel rows.
    put32(out, 54 + dataBytes);
    put32(out, 0);
    // The offset of the pixels, right after both headers.
    put32(out, 54);
    put32(out, 40);
    put32(out, uint32_t(w));
    // A positive height tells readers that the bottom row comes first, so it must agree with the
    // downward loop over y.
    put32(out, uint32_t(h));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, dataBytes);
    // Horizontal and then vertical resolution in pixels per metre, about 72 to the inch.
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int32_t y = h - 1; y >= 0; --y) {
        const uint16_t* row = &pixels[size_t(y) * size_t(w)];
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t p = row[x];
            uint32_t r, g, b;
            if (is565) {
                r = (p >> 11) & 31;
                g = (p >> 5) & 63;
                b = p & 31;
                // Widens 6 bits to 8 by repeating the top bits below, so full green stays full: 63
                // becomes 252 | 3 = 255.
                g = (g << 2) | (g >> 4);
            } else {
                r = (p >> 10) & 31;
                g = (p >> 5) & 31;
                b = p & 31;
                // The same widening from 5 bits: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4
                // = 132.
                g = (g << 3) | (g >> 2);
            }
            // BMP stores each pixel as blue, green, red.
            out.push_back(uint8_t((b << 3) | (b >> 2)));
            out.push_back(uint8_t(g));
            out.push_back(uint8_t((r << 3) | (r >> 2)));
        }
        for (uint32_t pad = uint32_t(w) * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

// The real target behind the wrapper, borrowed and not owned; pictures and upload counts are read
// from it.
plat::PresentTarget* g_inner = nullptr;

// Counts a frame and answers the requests now due, in the order they were made. Runs inside the
// present call, so sending a large picture to a slow peer holds up the frame.
void presented() {
    ++g_presents;
    for (size_t i = 0; i < g_waiters.size();) {
        if (g_presents < g_waiters[i].untilPresent) {
            ++i;
            continue;
        }
        const bool picture = g_waiters[i].wantsPicture;
        // Removed before the answer is sent, since a failed send clears g_waiters. The index stays
        // put, because the next waiter has moved into this place.
        g_waiters.erase(g_waiters.begin() + long(i));
        if (picture && g_inner) {
            std::vector<uint8_t> bmp = frameBmp(*g_inner);
            char head[48];
            std::snprintf(head, sizeof head, "bmp %zu\n", bmp.size());
            // The size goes first so that the peer knows how many raw bytes follow the line.
            reply(head);
            sendAll(bmp.data(), bmp.size());
        } else {
            reply("ok\n");
        }
    }
}

// Passes everything on and counts the presented frames.
class Watched : public plat::PresentTarget {
public:
    explicit Watched(plat::PresentTarget* inner) : m_inner(inner) {}
    bool configure(int32_t w, int32_t h, plat::Pixel16 f) override { return m_inner->configure(w, h, f); }
    plat::LockStatus lock(plat::LockedSurface& out) override { return m_inner->lock(out); }
    void unlock() override { m_inner->unlock(); }
    void unlockChanged(const plat::PixelRect* rects, int32_t count) override { m_inner->unlockChanged(rects, count); }
    bool present() override {
        const bool ok = m_inner->present();
        // Called after the inner present, so a picture request reads back the frame just shown.
        // The frame counts even when the inner call returns false.
        presented();
        return ok;
    }
    // Frames without changes count too; otherwise a request for N frames would stall on a still
    // screen.
    bool presentUnchanged() override {
        const bool ok = m_inner->presentUnchanged();
        presented();
        return ok;
    }
    uint64_t unlockCount() const override { return m_inner->unlockCount(); }
    bool isLost() const override { return m_inner->isLost(); }
    bool setFullScreen(bool on, int32_t w, int32_t h) override { return m_inner->setFullScreen(on, w, h); }
    bool isFullScreen() const override { return m_inner->isFullScreen(); }
    plat::Pixel16 fullScreenFormat() const override { return m_inner->fullScreenFormat(); }
    void markLost() override { m_inner->markLost(); }
    bool restore() override { return m_inner->restore(); }
    int32_t frameWidth() const override { return m_inner->frameWidth(); }
    int32_t frameHeight() const override { return m_inner->frameHeight(); }
    plat::Pixel16 format() const override { return m_inner->format(); }
    bool readFrameRect(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t* out, int32_t pitch) const override {
        return m_inner->readFrameRect(x, y, w, h, out, pitch);
    }
    bool presentRect(int32_t x, int32_t y, int32_t w, int32_t h, const uint16_t* pixels, int32_t pitch) override {
        return m_inner->presentRect(x, y, w, h, pixels, pitch);
    }
    plat::PresentStats stats() const override { return m_inner->stats(); }

private:
    plat::PresentTarget* m_inner;
};
// Owns the wrapper that wrap hands out; callers hold only a plain pointer to it.
std::unique_ptr<Watched> g_watched;

// Packs a point as mouse messages carry it, x in the low 16 bits and y in the next 16: (10, 5)
// gives 5 * 65536 + 10 = 327690.
int64_t pointLParam(int32_t x, int32_t y) { return int64_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }

// Sets the stored pointer positions at once and then queues the messages. A button message always
// follows a move to the same point, so a press needs no separate move command before it.
void pointer(uint32_t message, int32_t x, int32_t y) {
    plat::setHeadlessPointer(x, y);
    MouseManager::SetPosition(x, y);
    plat::postMessage(plat::WM_MOUSEMOVE, 0, pointLParam(x, y));
    if (message != plat::WM_MOUSEMOVE) plat::postMessage(message, 0, pointLParam(x, y));
}

// What a test compares with what its server sent: where the program is, the light levels,
// the sequence recording and the windows open of the kinds that belong to a session.
std::string stateLine() {
    int32_t gumps = 0, waiting = 0, trades = 0, shops = 0, containers = 0;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!g->IsAlive()) break;
        ++gumps;
        waiting += g->IsWaitingGump() != 0;
        trades += g->IsTradeGump() != 0;
        // Bill windows count as shops. The kinds are counted apart from each other, so they need
        // not add up to the total.
        shops += g->IsShopGump() != 0 || g->IsBillGump() != 0;
        containers += g->IsContainerGump() != 0;
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "state world %d menu %d light %d personal %d recording %d waiting %d trades %d shops %d "
                  "containers %d gumps %d\n",
                  AppState::inWorld ? 1 : 0, FrontEnd::mainMenuGump ? 1 : 0, thelightthingie::GetGlobalLightLevel(),
                  thelightthingie::GetPersonalLightLevel(), CSequence::Recording() ? 1 : 0, waiting, trades, shops,
                  containers, gumps);
    return text;
}

// An object of the world by serial: "object none", "object mobile" or "object item".
std::string objectLine(uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return !o ? "object none\n" : o->IsMobile() ? "object mobile\n" : "object item\n";
}

// One command line; false when it is not understood.
bool run(const std::string& line) {
    char word[16] = {};
    int used = 0;
    // The width of 15 leaves room for the terminator in word. A longer word is cut, and the cut
    // form is still longer than any command, so it matches none.
    if (std::sscanf(line.c_str(), "%15s%n", word, &used) != 1) return false;
    const std::string cmd = word;
    const char* rest = line.c_str() + used;
    int32_t x = 0, y = 0;
    // The upper limit also keeps both values within the 16 bits pointLParam gives them. When the
    // check fails, the chain below runs on to its final else and the command is refused.
    auto point = [&] { return std::sscanf(rest, "%d %d", &x, &y) == 2 && x >= 0 && y >= 0 && x < 4096 && y < 4096; };
    long value = 0;
    auto number = [&](long low, long high) {
        char* end = nullptr;
        value = std::strtol(rest, &end, 10);
        // strtol leaves end at rest when it finds no number, which tells a missing value from a
        // real 0.
        return end != rest && value >= low && value <= high;
    };
    if (cmd == "move" && point()) pointer(plat::WM_MOUSEMOVE, x, y);
    else if (cmd == "press" && point()) pointer(plat::WM_LBUTTONDOWN, x, y);
    else if (cmd == "release" && point()) pointer(plat::WM_LBUTTONUP, x, y);
    else if (cmd == "click" && point()) {
        pointer(plat::WM_LBUTTONDOWN, x, y);
        pointer(plat::WM_LBUTTONUP, x, y);
    } else if (cmd == "rpress" && point()) pointer(plat::WM_RBUTTONDOWN, x, y);
    else if (cmd == "rrelease" && point()) pointer(plat::WM_RBUTTONUP, x, y);
    else if (cmd == "rclick" && point()) {
        pointer(plat::WM_RBUTTONDOWN, x, y);
        pointer(plat::WM_RBUTTONUP, x, y);
    } else if ((cmd == "key" || cmd == "keydown" || cmd == "keyup") && number(1, 255)) {
        // The word key passes both tests and gives a press and a release; keydown and keyup each
        // pass one.
        if (cmd != "keyup") plat::postKey(uint32_t(value), true, false);
        if (cmd != "keydown") plat::postKey(uint32_t(value), false, false);
    } else if (cmd == "text") {
        // Drops only the one space that separates the command from its text, so further leading
        // spaces are typed.
        plat::postText(*rest == ' ' ? rest + 1 : rest);
    } else if (cmd == "frames" && number(1, 100000)) {
        // With 10 frames presented, a request for 3 waits for count 13. It returns without an
        // answer here, because presented sends the ok later.
        g_waiters.push_back({g_presents + uint64_t(value), false});
        return true;
    } else if (cmd == "uploads" && g_inner) {
        // Without a wrapped target there are no figures, and the command is refused like an
        // unknown one.
        const plat::PresentStats st = g_inner->stats();
        char text[96];
        std::snprintf(text, sizeof text, "uploads %llu %llu %llu\n", (unsigned long long)st.uploadedBytes,
                      (unsigned long long)st.uploadedRects, (unsigned long long)g_presents);
        reply(text);
        return true;
    } else if (cmd == "state") {
        reply(stateLine().c_str());
        return true;
    } else if (cmd == "object" && number(0, 0xFFFFFFFFL)) {
        reply(objectLine(uint32_t(value)).c_str());
        return true;
    } else if (cmd == "frame") {
        // Waits for the next present instead of copying the current frame, so the picture can show
        // what earlier commands changed.
        g_waiters.push_back({g_presents + 1, true});
        return true;
    } else {
        return false;
    }
    // Reached by the input commands alone; the other branches have returned with their own answer
    // or left it to presented.
    reply("ok\n");
    return true;
}

} // namespace

void startup() {
    const char* text = std::getenv("KV_CONTROL_PORT");
    if (!text || !*text) return;
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    // A character left after the digits makes the whole value invalid, so 80x is refused and not
    // taken as 80.
    if (*end || port <= 0 || port > 65535) {
        KVReport::error("ControlChannel: KV_CONTROL_PORT is not a port number\n");
        return;
    }
    g_sock = plat::netTcpSocket();
    // Connects to the loopback address and only then turns blocking off. A failure at any of the
    // three steps ends in closeChannel, which copes with a socket that was never made.
    if (g_sock < 0 || plat::netConnect(g_sock, 0x7F000001, uint16_t(port)) != 0 ||
        !plat::netSetNonBlocking(g_sock, true)) {
        KVReport::error("ControlChannel: cannot connect to 127.0.0.1 port %ld\n", port);
        closeChannel();
        return;
    }
    KVReport::message("ControlChannel: scripted input from 127.0.0.1 port %ld\n", port);
}

// Destroys the wrapper, so a pointer obtained from wrap must not be used after this.
void shutdown() {
    closeChannel();
    g_watched.reset();
    g_inner = nullptr;
}

bool active() { return g_sock >= 0; }

void poll() {
    // Takes all the waiting bytes first; commands run only after the socket has nothing more to
    // give.
    while (g_sock >= 0) {
        plat::NetReady ready;
        if (plat::netSelect(g_sock, true, false, true, ready) <= 0 || !(ready.readable || ready.error)) break;
        char block[1024];
        const int n = plat::netRecv(g_sock, block, sizeof block);
        if (n <= 0) {
            KVReport::message("ControlChannel: the peer closed the channel\n");
            closeChannel();
            return;
        }
        g_input.append(block, size_t(n));
        // Only input without a line feed is measured, so a large batch of complete commands is
        // kept.
        if (g_input.size() > MAX_LINE && g_input.find('\n') == std::string::npos) {
            KVReport::error("ControlChannel: a command line over %zu bytes is dropped\n", MAX_LINE);
            g_input.clear();
        }
    }
    size_t at;
    while (g_sock >= 0 && (at = g_input.find('\n')) != std::string::npos) {
        std::string line = g_input.substr(0, at);
        // The line is copied out and removed before it runs, because a failed reply closes the
        // channel and clears g_input.
        g_input.erase(0, at + 1);
        // Accepts lines ended by a carriage return and line feed as well.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!run(line)) {
            KVReport::error("ControlChannel: command not understood: %.60s\n", line.c_str());
            reply("error\n");
        }
    }
}

plat::PresentTarget* wrap(plat::PresentTarget* target) {
    if (!active() || !target) return target;
    g_inner = target;
    // Replaces any earlier wrapper, which makes the pointer from a previous call invalid.
    g_watched = std::make_unique<Watched>(target);
    return g_watched.get();
}

} // namespace ControlChannel
