/*
 * Turns SDL events, and input the program makes itself, into Windows-style messages on one queue,
 * and keeps the single main window whose procedure receives them. peekMessage pumps SDL and takes
 * the front message; the caller passes it through translateAccelerator or translateMessage and
 * then dispatchMessage, and blocks in waitMessage when nothing is left. Posting may come from
 * another thread, but the window, key and focus state has no lock and belongs to the thread that
 * pumps. SDL's video is started by the first function that needs it. A headless run may go on
 * without an SDL window, with a remembered size and the same queue.
 */
#include "platform/Window.h"
#include "platform/Clock.h"
#include "platform/System.h"
#include "platform/WindowSystemFd.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>

namespace plat {

namespace {

// Guards g_queue alone. It is not recursive, so nothing that posts a message may be called while
// it is held.
std::mutex g_queueLock;
std::deque<Msg> g_queue;
// waitMessage: woken by every message posted. While it waits on descriptors a poster on
// another thread writes to the wake descriptor; while it waits in SDL's own event wait (a
// window system without a descriptor), it pushes an SDL event of its own type.
std::condition_variable g_queueWake;
// Tells pushMsg that a descriptor or an SDL wait has to be broken. It is raised before the queue
// is checked, see pollTogether.
std::atomic<bool> g_waitingForEvents{false};
// 0 until ensureVideo has registered a type. Without one an SDL wait could not be broken by a
// poster, so canWaitForSdlEvents then refuses that wait.
uint32_t g_wakeEventType = 0;
// Made once, on whichever thread first asks.
int wakeFd() {
    // Non-blocking, so a read with no wake pending returns at once. A failure (-1) is kept for
    // good, and waitMessage then falls back to its other ways of waiting.
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}
// The window system's descriptor of the main window (-1: none, or not known).
int g_windowFd = -1;
// Indexed by virtual key and changed while SDL events are translated, so it can be ahead of the
// message now being handled. Left and right Ctrl, Shift and Alt share one entry each: releasing
// either side clears it.
bool g_keys[256] = {};
// Chooses what WM_CHAR carries: UTF-16 units when true, Windows-1252 bytes when false.
bool g_wide = false;
WndProc g_proc = nullptr;
// Also true in a headless run that has no SDL window, so code that calls SDL tests g_window
// instead.
bool g_haveWindow = false;
// Maximised as the window system last said, or as the program last asked (a window without
// a display, or a video driver that cannot maximise, keeps the request).
bool g_maximised = false;
SDL_Window* g_window = nullptr;
// A failed start is remembered too: video is tried once per process.
bool g_videoTried = false, g_videoUp = false;
std::string g_classLock;
bool g_focus = false;
bool g_cursorShown = true;
void (*g_resetHandler)() = nullptr;
// Set by the signal handler and turned into WM_CLOSE by pumpEvents.
volatile std::sig_atomic_t g_signalled = 0;
// Never reset, so however many signals arrive, they post one WM_CLOSE in total.
bool g_signalPosted = false;
// Client size reported while there is no SDL window.
int32_t g_headlessW = 640, g_headlessH = 480;

// SDL scancode -> virtual key, PC set-1 scan code, extended flag.
struct KeyInfo {
    uint8_t vk;
    uint8_t scan;
    bool extended;
};

// Maps the physical key, whatever the keyboard layout. Left and right Ctrl or Alt give the same
// virtual key and differ in the extended flag; the two Shift keys differ in scan code instead.
// Keypad digits give the VK_NUMPAD keys whatever the state of Num Lock. A key without an entry
// gives virtual key 0, which postKeyInfo drops.
KeyInfo keyInfo(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        // In order of letter, while the scan codes run along the rows of the keyboard: Q is entry
        // 16 and has code 0x10.
        static const uint8_t scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                          0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        int i = sc - SDL_SCANCODE_A;
        return {uint8_t('A' + i), scans[i], false};
    }
    // SDL puts 0 after 9, as the keyboard does, so 1 to 9 form one run and 0 has a line of its
    // own. The 5 key gives '5' and 0x02 + 4 = 0x06.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return {uint8_t('1' + (sc - SDL_SCANCODE_1)), uint8_t(0x02 + (sc - SDL_SCANCODE_1)), false};
    if (sc == SDL_SCANCODE_0) return {'0', 0x0B, false};
    // F1 to F10 run from 0x3B to 0x44. F11 and F12 have codes outside that run and are handled in
    // the switch.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return {uint8_t(VK_F1 + (sc - SDL_SCANCODE_F1)), uint8_t(0x3B + (sc - SDL_SCANCODE_F1)), false};
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
        // Keypad 1 to 9. Home, End and the arrows use the same codes with the extended flag set:
        // 0x47 is keypad 7 without it and Home with it.
        static const uint8_t scans[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        return {uint8_t(VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1)), scans[sc - SDL_SCANCODE_KP_1], false};
    }
    switch (sc) {
    case SDL_SCANCODE_F11: return {0x7A, 0x57, false};
    case SDL_SCANCODE_F12: return {0x7B, 0x58, false};
    case SDL_SCANCODE_ESCAPE: return {VK_ESCAPE, 0x01, false};
    case SDL_SCANCODE_MINUS: return {VK_OEM_MINUS, 0x0C, false};
    case SDL_SCANCODE_EQUALS: return {VK_OEM_PLUS, 0x0D, false};
    case SDL_SCANCODE_BACKSPACE: return {VK_BACK, 0x0E, false};
    case SDL_SCANCODE_TAB: return {VK_TAB, 0x0F, false};
    case SDL_SCANCODE_LEFTBRACKET: return {VK_OEM_4, 0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET: return {VK_OEM_6, 0x1B, false};
    case SDL_SCANCODE_RETURN: return {VK_RETURN, 0x1C, false};
    case SDL_SCANCODE_KP_ENTER: return {VK_RETURN, 0x1C, true};
    case SDL_SCANCODE_LCTRL: return {VK_CONTROL, 0x1D, false};
    case SDL_SCANCODE_RCTRL: return {VK_CONTROL, 0x1D, true};
    case SDL_SCANCODE_SEMICOLON: return {VK_OEM_1, 0x27, false};
    case SDL_SCANCODE_APOSTROPHE: return {VK_OEM_7, 0x28, false};
    case SDL_SCANCODE_GRAVE: return {VK_OEM_3, 0x29, false};
    case SDL_SCANCODE_LSHIFT: return {VK_SHIFT, 0x2A, false};
    case SDL_SCANCODE_BACKSLASH: return {VK_OEM_5, 0x2B, false};
    case SDL_SCANCODE_COMMA: return {VK_OEM_COMMA, 0x33, false};
    case SDL_SCANCODE_PERIOD: return {VK_OEM_PERIOD, 0x34, false};
    case SDL_SCANCODE_SLASH: return {VK_OEM_2, 0x35, false};
    case SDL_SCANCODE_KP_DIVIDE: return {VK_DIVIDE, 0x35, true};
    case SDL_SCANCODE_RSHIFT: return {VK_SHIFT, 0x36, false};
    case SDL_SCANCODE_KP_MULTIPLY: return {VK_MULTIPLY, 0x37, false};
    case SDL_SCANCODE_LALT: return {VK_MENU, 0x38, false};
    case SDL_SCANCODE_RALT: return {VK_MENU, 0x38, true};
    case SDL_SCANCODE_SPACE: return {VK_SPACE, 0x39, false};
    case SDL_SCANCODE_CAPSLOCK: return {VK_CAPITAL, 0x3A, false};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {VK_NUMLOCK, 0x45, false};
    case SDL_SCANCODE_SCROLLLOCK: return {VK_SCROLL, 0x46, false};
    case SDL_SCANCODE_KP_MINUS: return {VK_SUBTRACT, 0x4A, false};
    case SDL_SCANCODE_KP_PLUS: return {VK_ADD, 0x4E, false};
    case SDL_SCANCODE_KP_0: return {VK_NUMPAD0, 0x52, false};
    case SDL_SCANCODE_KP_PERIOD: return {VK_DECIMAL, 0x53, false};
    case SDL_SCANCODE_HOME: return {VK_HOME, 0x47, true};
    case SDL_SCANCODE_UP: return {VK_UP, 0x48, true};
    case SDL_SCANCODE_PAGEUP: return {VK_PRIOR, 0x49, true};
    case SDL_SCANCODE_LEFT: return {VK_LEFT, 0x4B, true};
    case SDL_SCANCODE_RIGHT: return {VK_RIGHT, 0x4D, true};
    case SDL_SCANCODE_END: return {VK_END, 0x4F, true};
    case SDL_SCANCODE_DOWN: return {VK_DOWN, 0x50, true};
    case SDL_SCANCODE_PAGEDOWN: return {VK_NEXT, 0x51, true};
    case SDL_SCANCODE_INSERT: return {VK_INSERT, 0x52, true};
    case SDL_SCANCODE_DELETE: return {VK_DELETE, 0x53, true};
    case SDL_SCANCODE_PAUSE: return {VK_PAUSE, 0x45, false};
    case SDL_SCANCODE_PRINTSCREEN: return {VK_SNAPSHOT, 0x37, true};
    default: return {0, 0, false};
    }
}

// The scan code Windows reports for a virtual key (for messages made without a scancode).
KeyInfo infoForVk(uint32_t vk) {
    // The lowest SDL scancode wins when several keys share a virtual key, so VK_RETURN gives the
    // main Enter key, and VK_CONTROL, VK_SHIFT and VK_MENU give the left-hand ones.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        KeyInfo k = keyInfo(SDL_Scancode(sc));
        if (k.vk == vk && vk != 0) return k;
    }
    // A key that keyInfo does not know still gets its message, with scan code 0.
    return {uint8_t(vk), 0, false};
}

// Scan code -> (virtual key, name) of the keys without the extended bit: the keypad's
// keys stand for the movement keys that share their scan codes.
struct ScanKey {
    uint8_t vk;
    const char* name;
};
// The position is the scan code, so entries cannot be moved or left out: entry 0x10 (16) is Q. An
// unused code has virtual key 0 and an empty name.
const ScanKey kScanKeys[KEY_SCAN_COUNT] = {
    {0, ""},           {VK_ESCAPE, "Esc"}, {'1', "1"},          {'2', "2"},          {'3', "3"},
    {'4', "4"},        {'5', "5"},         {'6', "6"},          {'7', "7"},          {'8', "8"},
    {'9', "9"},        {'0', "0"},         {VK_OEM_MINUS, "-"}, {VK_OEM_PLUS, "="},  {VK_BACK, "Backspace"},
    {VK_TAB, "Tab"},   {'Q', "Q"},         {'W', "W"},          {'E', "E"},          {'R', "R"},
    {'T', "T"},        {'Y', "Y"},         {'U', "U"},          {'I', "I"},          {'O', "O"},
    {'P', "P"},        {VK_OEM_4, "["},    {VK_OEM_6, "]"},     {VK_RETURN, "Enter"}, {VK_CONTROL, "Ctrl"},
    {'A', "A"},        {'S', "S"},         {'D', "D"},          {'F', "F"},          {'G', "G"},
    {'H', "H"},        {'J', "J"},         {'K', "K"},          {'L', "\x4c"},          {VK_OEM_1, ";"},
    {VK_OEM_7, "'"},   {VK_OEM_3, "`"},    {VK_SHIFT, "Shift"}, {VK_OEM_5, "\\"},    {'Z', "Z"},
    {'X', "X"},        {'C', "C"},         {'V', "V"},          {'B', "B"},          {'N', "N"},
    {'M', "M"},        {VK_OEM_COMMA, ","}, {VK_OEM_PERIOD, "."}, {VK_OEM_2, "/"},   {VK_SHIFT, "Right Shift"},
    {VK_MULTIPLY, "Num *"}, {VK_MENU, "Alt"}, {VK_SPACE, "Space"}, {VK_CAPITAL, "Caps Lock"}, {VK_F1, "F1"},
    {VK_F1 + 1, "F2"}, {VK_F1 + 2, "F3"},  {VK_F1 + 3, "F4"},   {VK_F1 + 4, "F5"},   {VK_F1 + 5, "F6"},
    {VK_F1 + 6, "F7"}, {VK_F1 + 7, "F8"},  {VK_F1 + 8, "F9"},   {VK_F10, "F10"},     {VK_PAUSE, "Pause"},
    {VK_SCROLL, "Scroll Lock"}, {VK_HOME, "Num 7"}, {VK_UP, "Num 8"}, {VK_PRIOR, "Num 9"}, {VK_SUBTRACT, "Num -"},
    {VK_LEFT, "Num 4"}, {0x0C, "Num 5"},   {VK_RIGHT, "Num 6"}, {VK_ADD, "Num +"},   {VK_END, "Num 1"},
    {VK_DOWN, "Num 2"}, {VK_NEXT, "Num 3"}, {VK_INSERT, "Num 0"}, {VK_DELETE, "Num Del"}, {VK_SNAPSHOT, "Sys Req"},
    {0, ""},           {0xE2, "\\"},       {0x7A, "F11"},       {VK_F12, "F12"},
};

// Windows-1252 bytes 0x80-0x9F as Unicode (0 where the code page has no character).
const uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0};

// Gives the Windows-1252 byte of a code point, or -1 when it has none. ASCII and 0xA0 to 0xFF are
// the same in both; the rest is looked up, so U+2019, entry 18 of the table, becomes 0x92.
int toCp1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp && cp != 0) return 0x80 + i;
    return -1;
}

// Decodes UTF-8 into code points; malformed bytes are skipped.
template <class F> void forEachCodePoint(const char* s, F f) {
    // Unsigned, so that bytes from 0x80 up are not negative in the tests and shifts below.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        uint32_t c = *p;
        // Number of continuation bytes the lead byte announces; -1 for a byte that cannot start a
        // sequence.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0) {
            ++p;
            continue;
        }
        // Keeps the payload bits of the lead byte. For E2 82 AC that is 2; the two following bytes
        // make it 0x82 and then 0x20AC.
        c = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            // The terminating zero fails this test too, so a sequence cut off by the end of the
            // string is not read past it. The byte that failed is not consumed and is tried next
            // as a lead byte.
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
            ++p;
        }
        if (ok) f(c);
    }
}

// Queues a message from any thread and wakes whichever wait waitMessage is in. The message goes in
// first, so a woken waiter finds it.
void pushMsg(uint32_t m, uint64_t w, int64_t l) {
    {
        std::lock_guard<std::mutex> g(g_queueLock);
        g_queue.push_back(Msg{m, w, l});
    }
    g_queueWake.notify_all();
    // Only another thread can post while the main thread waits.
    if (!g_waitingForEvents) return;
    // Adds 1 to the descriptor's counter. Several posts add up, and one read clears them all.
    if (wakeFd() >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd(), &one, sizeof one);
    }
    // Ends SDL_WaitEventTimeout. pumpEvents later takes this event out of SDL's queue and ignores
    // it, as its switch has no case for the type.
    if (g_wakeEventType != 0) {
        SDL_Event e;
        SDL_zero(e);
        e.type = g_wakeEventType;
        SDL_PushEvent(&e);
    }
}

// True when the window system delivers its events to a waiting thread (a real display);
// the dummy and offscreen drivers of headless runs make none, so the queue alone is waited on.
bool canWaitForSdlEvents() {
    if (!g_videoUp || g_wakeEventType == 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

// Starts SDL's video on the first call and gives that same answer from then on. A failure is
// reported on stderr only when the run is not meant to be headless.
bool ensureVideo() {
    if (g_videoTried) return g_videoUp;
    g_videoTried = true;
    // Has to be set before SDL starts, or SDL may install its own SIGINT and SIGTERM handlers,
    // which would compete with those of installQuitSignals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    g_videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (g_videoUp) {
        // SDL returns the largest uint32_t when it has no event type left to give.
        uint32_t type = SDL_RegisterEvents(1);
        if (type != uint32_t(-1)) g_wakeEventType = type;
    } else if (!isHeadless()) {
        std::fprintf(stderr, "Display: no display (%s); the game window cannot open (DISPLAY or WAYLAND_DISPLAY "
                             "names no desktop that answers)\n",
                     SDL_GetError());
    }
    return g_videoUp;
}

// Builds the key flags of a mouse message. The buttons come from SDL's current state, not from the
// event being translated; Shift and Ctrl come from g_keys.
uint64_t mouseKeys() {
    uint64_t w = 0;
    uint32_t b = g_videoUp ? SDL_GetMouseState(nullptr, nullptr) : 0;
    if (b & SDL_BUTTON_LMASK) w |= MK_LBUTTON;
    if (b & SDL_BUTTON_RMASK) w |= MK_RBUTTON;
    if (b & SDL_BUTTON_MMASK) w |= MK_MBUTTON;
    if (g_keys[VK_SHIFT]) w |= MK_SHIFT;
    if (g_keys[VK_CONTROL]) w |= MK_CONTROL;
    return w;
}

// Records the key's state and posts its message. lParam has the repeat count 1 in bit 0, the scan
// code from bit 16, the extended flag in bit 24, Alt in bit 29, "was already down" in bit 30 and
// "released" in bit 31. Pressing A gives 0x001E0001, releasing it 0xC01E0001.
void postKeyInfo(const KeyInfo& k, bool down, bool repeat) {
    if (k.vk == 0) return;
    // Set before Alt is read, so that pressing Alt itself counts as a system key. On release the
    // flag is cleared only after the message type is chosen, so that letting go of Alt gives
    // WM_SYSKEYUP.
    if (down) g_keys[k.vk] = true;
    bool alt = g_keys[VK_MENU];
    int64_t l = int64_t(1) | (int64_t(k.scan) << 16) | (k.extended ? (int64_t(1) << 24) : 0);
    if (alt) l |= int64_t(1) << 29;
    if (down) {
        if (repeat) l |= int64_t(1) << 30;
        pushMsg((alt || k.vk == VK_F10) ? WM_SYSKEYDOWN : WM_KEYDOWN, k.vk, l);
    } else {
        l |= (int64_t(1) << 30) | (int64_t(1) << 31);
        bool sys = alt || k.vk == VK_F10;
        g_keys[k.vk] = false;
        pushMsg(sys ? WM_SYSKEYUP : WM_KEYUP, k.vk, l);
    }
}

// Takes the new client size, offers it to the window procedure as an outer size, applies any
// change the procedure made and then posts WM_SIZE. SDL may report an applied change as a further
// size event, which brings control here again; it settles once the procedure leaves the size
// alone.
void sizeChanged(int32_t w, int32_t h) {
    // Let the procedure adjust the proposed size first, as the window system asks before
    // it sizes a window.
    WindowPos pos;
    pos.cx = w + 2 * frameWidth();
    pos.cy = h + captionHeight() + 2 * frameHeight();
    // Called directly rather than queued: the procedure writes its answer into pos, which lives
    // only as long as this call.
    if (g_proc) g_proc(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<int64_t>(&pos));
    int32_t nw = pos.cx - 2 * frameWidth(), nh = pos.cy - captionHeight() - 2 * frameHeight();
    // SWP_NOSIZE, an unchanged size or one that is not positive leaves the window as it is.
    if (!(pos.flags & SWP_NOSIZE) && (nw != w || nh != h) && nw > 0 && nh > 0 && g_window) {
        SDL_SetWindowSize(g_window, nw, nh);
        // Reads back what SDL really set, so WM_SIZE carries the actual size and not the one asked
        // for.
        SDL_GetWindowSize(g_window, &w, &h);
    }
    pushMsg(WM_SIZE, 0, makeLParam(w, h));
}

// Moves all waiting SDL events into the message queue. It must run on the thread that started
// SDL's video and without the queue lock, since pushMsg takes it. Most events are only queued, but
// a size change calls the window procedure and a device reset calls its handler from inside the
// pump.
void pumpEvents() {
    // Comes before the video test so that a run without a display can be ended by a signal as
    // well.
    if (g_signalled && !g_signalPosted) {
        g_signalPosted = true;
        pushMsg(WM_CLOSE, 0, 0);
    }
    if (!g_videoUp) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        // Closing the only window can bring both this and the window's own close event, so
        // WM_CLOSE may be posted twice. destroyMainWindow does nothing when the window is already
        // gone.
        case SDL_QUIT: pushMsg(WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: pushMsg(WM_CLOSE, 0, 0); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: sizeChanged(e.window.data1, e.window.data2); break;
            case SDL_WINDOWEVENT_EXPOSED: pushMsg(WM_PAINT, 0, 0); break;
            case SDL_WINDOWEVENT_RESTORED:
                g_maximised = false;
                pushMsg(WM_SYSCOMMAND, SC_RESTORE, 0);
                break;
            case SDL_WINDOWEVENT_MAXIMIZED: g_maximised = true; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                g_focus = true;
                pushMsg(WM_ACTIVATE, WA_ACTIVE, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // The key flags are cleared without posting WM_KEYUP. A release that happens in
                // another window may not be seen here, and an Alt or Ctrl left set would change
                // the meaning of later keys.
                g_focus = false;
                // Keys held while the focus left are released.
                for (int vk = 0; vk < 256; ++vk) g_keys[vk] = false;
                pushMsg(WM_ACTIVATE, WA_INACTIVE, 0);
                break;
            default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Keys go by physical position; typed characters arrive separately as SDL_TEXTINPUT.
            postKeyInfo(keyInfo(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0);
            break;
        case SDL_TEXTINPUT: {
            // Characters under Alt, or Ctrl without AltGr, are not typed text.
            SDL_Keymod mod = SDL_GetModState();
            // With AltGr down, Ctrl no longer keeps the text out; left Alt still does.
            bool altGr = (mod & KMOD_RALT) || (mod & KMOD_MODE);
            if ((mod & KMOD_LALT) || ((mod & KMOD_CTRL) && !altGr)) break;
            postText(e.text.text);
            break;
        }
        case SDL_MOUSEMOTION:
            pushMsg(WM_MOUSEMOVE, mouseKeys(), makeLParam(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // Stays 0 for buttons other than left, right and middle, which then post nothing.
            uint32_t m = 0;
            if (e.button.button == SDL_BUTTON_LEFT) m = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            else if (e.button.button == SDL_BUTTON_RIGHT) m = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            else if (e.button.button == SDL_BUTTON_MIDDLE) m = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            if (m) pushMsg(m, mouseKeys(), makeLParam(e.button.x, e.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            // The high word holds the signed distance, 120 per notch. One notch down is -120,
            // stored as 0xFF88; going through uint16_t keeps the sign from spreading into the bits
            // above.
            uint64_t w = mouseKeys() | (uint64_t(uint16_t(int16_t(e.wheel.y * 120))) << 16);
            pushMsg(WM_MOUSEWHEEL, w, makeLParam(x, y));
            break;
        }
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // Runs at once, so before the messages that are already queued are dispatched.
            if (g_resetHandler) g_resetHandler();
            break;
        default: break;
        }
    }
}

// Does no more than set the flag, because a signal can interrupt any code, even code that holds
// the queue lock.
void onSignal(int) { g_signalled = 1; }

// createMainWindow and findWindowClass must build the same name, or one would not find the lock of
// the other.
std::string classLockName(const char* className) { return std::string("wndclass-") + className; }

} // namespace

bool hasDisplay() { return ensureVideo(); }

// Answers from the lock that createMainWindow takes, without asking the window system, so a holder
// that runs without a display counts too.
bool findWindowClass(const char* className) { return namedLockHeldElsewhere(classLockName(className)); }

// Opens the window, or in a headless run without video only notes its size. A second call returns
// true and ignores its config. It fails for a size that is not positive, when SDL cannot create
// the window, and when there is no display in a run that is not headless.
bool createMainWindow(const WindowConfig& config) {
    if (g_haveWindow) return true;
    g_proc = config.proc;
    g_wide = config.wideChars;
    int32_t w = config.outerWidth - 2 * frameWidth(), h = config.outerHeight - captionHeight() - 2 * frameHeight();
    if (w <= 0 || h <= 0) return false;
    if (ensureVideo()) {
        g_window = SDL_CreateWindow(config.title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                    SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
        if (!g_window) return false;
        // Lets waitMessage watch the window system and sockets in one poll; with -1 it waits
        // inside SDL instead.
        g_windowFd = windowSystemDescriptor(g_window);
        SDL_StartTextInput();
    } else if (!isHeadless()) {
        // No display to open the window on: a headless run goes on without one, a player's
        // run cannot.
        return false;
    }
    g_headlessW = w;
    g_headlessH = h;
    g_haveWindow = true;
    g_classLock = classLockName(config.className);
    acquireNamedLock(g_classLock);
    // Sent directly, once the window counts as existing, so the procedure can already use the
    // window functions. WM_SIZE is queued and so arrives later.
    if (g_proc) g_proc(WM_CREATE, 0, 0);
    // Asked again because the window system or the procedure may have changed the size.
    if (g_window) SDL_GetWindowSize(g_window, &w, &h);
    pushMsg(WM_SIZE, 0, makeLParam(w, h));
    return true;
}

bool hasMainWindow() { return g_haveWindow; }
void setWindowProc(WndProc proc) { g_proc = proc; }

// Sends WM_DESTROY while the window still exists, then takes it down and frees the class lock. It
// posts no WM_QUIT: ending the message loop is left to a call of postQuitMessage.
void destroyMainWindow() {
    if (!g_haveWindow) return;
    if (g_proc) g_proc(WM_DESTROY, 0, 0);
    g_haveWindow = false;
    g_maximised = false;
    if (g_window) {
        SDL_StopTextInput();
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        g_windowFd = -1;
    }
    releaseNamedLock(g_classLock);
}

void* sdlWindow() { return g_window; }

void setWindowTitle(const char* title) {
    if (g_window) SDL_SetWindowTitle(g_window, title ? title : "");
}

void getClientSize(int32_t& width, int32_t& height) {
    if (g_window) {
        SDL_GetWindowSize(g_window, &width, &height);
        return;
    }
    width = g_headlessW;
    height = g_headlessH;
}

// Posts no WM_SIZE itself. With an SDL window the message follows from SDL's size event; without
// one only the remembered size changes.
void setClientSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    g_headlessW = width;
    g_headlessH = height;
    if (g_window) SDL_SetWindowSize(g_window, width, height);
}

void getWindowPosition(int32_t& left, int32_t& top) {
    left = top = 0;
    if (g_window) SDL_GetWindowPosition(g_window, &left, &top);
}
void setWindowPosition(int32_t left, int32_t top) {
    if (g_window) SDL_SetWindowPosition(g_window, left, top);
}
void setResizable(bool on) {
    if (g_window) SDL_SetWindowResizable(g_window, on ? SDL_TRUE : SDL_FALSE);
}
void setPopupStyle(bool popup) {
    if (g_window) SDL_SetWindowBordered(g_window, popup ? SDL_FALSE : SDL_TRUE);
}
void showWindow(int showCommand) {
    if (!g_window) return;
    // 0 hides the window; every other command just shows it.
    if (showCommand == 0) SDL_HideWindow(g_window);
    else SDL_ShowWindow(g_window);
}
bool windowHiddenOrMinimised() {
    // A run without an SDL window counts as visible.
    if (!g_window) return false;
    const uint32_t flags = SDL_GetWindowFlags(g_window);
    return (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}
// True when either SDL's flag or the remembered state says so; the second covers a run without a
// window and a driver that ignored the request.
bool windowMaximised() {
    if (g_window && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MAXIMIZED)) return true;
    return g_haveWindow && g_maximised;
}
void maximiseWindow(bool on) {
    if (!g_haveWindow) return;
    g_maximised = on;
    if (!g_window) return;
    if (on) SDL_MaximizeWindow(g_window);
    else SDL_RestoreWindow(g_window);
}
void invalidateWindow() { pushMsg(WM_PAINT, 0, 0); }
// SDL sizes the client area and leaves the borders to the window system, so these are all 0 and
// outer and client size are equal: an outer 800 by 600 gives a client area of 800 by 600.
int32_t frameWidth() { return 0; }
int32_t frameHeight() { return 0; }
int32_t captionHeight() { return 0; }

bool hasKeyboardFocus() {
    if (g_window) return (SDL_GetWindowFlags(g_window) & SDL_WINDOW_INPUT_FOCUS) != 0 || g_focus;
    return g_focus;
}
// Only asks for the focus. g_focus changes when the window system's event has been pumped.
void setKeyboardFocus() {
    if (g_window) SDL_RaiseWindow(g_window);
}
void setCapture() {
    if (g_window) SDL_CaptureMouse(SDL_TRUE);
}
void releaseCapture() {
    if (g_window) SDL_CaptureMouse(SDL_FALSE);
}
void getCursorPos(int32_t& x, int32_t& y) {
    // Stays -1, -1 when there is no window to measure from.
    x = y = -1;
    if (g_window) SDL_GetMouseState(&x, &y);
}
void showSystemCursor(bool show) {
    g_cursorShown = show;
    if (g_videoUp) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// Takes KV_DESKTOP_SIZE first, then the first display, and 1024 by 768 when neither gives a size.
void getDesktopSize(int32_t& width, int32_t& height) {
    width = 1024;
    height = 768;
    if (const char* s = std::getenv("KV_DESKTOP_SIZE")) {
        int w = 0, h = 0;
        // Both numbers must be there and positive: "800x600" is used, "800x" is passed over.
        if (std::sscanf(s, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
            width = w;
            height = h;
            return;
        }
    }
    SDL_DisplayMode mode;
    if (ensureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    }
}

void getDesktopWorkArea(int32_t& width, int32_t& height) {
    getDesktopSize(width, height);
    // A size given by the environment has no real panels to subtract, so it is kept whole.
    if (std::getenv("KV_DESKTOP_SIZE")) return;
    SDL_Rect usable;
    if (ensureVideo() && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        width = usable.w;
        height = usable.h;
    }
}

int32_t desktopBitsPerPixel() {
    if (const char* s = std::getenv("KV_DESKTOP_BPP")) {
        // atoi gives 0 for text that is not a number, which leads on to the real display.
        int v = std::atoi(s);
        if (v > 0) return v;
    }
    SDL_DisplayMode mode;
    if (ensureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        int bpp = int(SDL_BITSPERPIXEL(mode.format));
        // 24-bit colour in 32-bit pixels reports 24; either is a true-colour desktop.
        return bpp > 0 ? bpp : 32;
    }
    return 32;
}

void postMessage(uint32_t message, uint64_t wParam, int64_t lParam) { pushMsg(message, wParam, lParam); }
// Goes to the back of the queue, so messages posted earlier are handled first. The code is
// sign-extended: -1 fills all 64 bits and reads back as -1.
void postQuitMessage(int32_t code) { pushMsg(WM_QUIT, uint64_t(int64_t(code)), 0); }

// Calls the procedure straight away on the caller's thread, past the queue. Once a procedure is
// set, default handling such as closing on WM_CLOSE happens only if that procedure calls
// defWindowProc.
int64_t sendMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    if (g_proc) return g_proc(message, wParam, lParam);
    return defWindowProc(message, wParam, lParam);
}

// Takes the next message out of the queue, or returns false without waiting. The pump has to come
// before the lock, as pushMsg locks the same mutex.
bool peekMessage(Msg& msg) {
    pumpEvents();
    std::lock_guard<std::mutex> g(g_queueLock);
    if (g_queue.empty()) return false;
    msg = g_queue.front();
    g_queue.pop_front();
    return true;
}

// Looks at the front message only, so the order is never changed. With two mouse moves and then a
// key press queued, two calls for WM_MOUSEMOVE take the moves and a third returns false.
bool takeMessageIf(Msg& msg, uint32_t message) {
    pumpEvents();
    std::lock_guard<std::mutex> g(g_queueLock);
    if (g_queue.empty() || g_queue.front().message != message) return false;
    msg = g_queue.front();
    g_queue.pop_front();
    return true;
}

namespace {

// Waits on the wake descriptor, the window system's descriptor (when >= 0) and the sockets
// together; true when any is ready.
bool pollTogether(uint32_t timeoutMs, int windowFd, const WaitSocket* sockets, int socketCount) {
    std::vector<pollfd> fds;
    fds.reserve(size_t(2 + std::max(socketCount, 0)));
    // Must stay first: the code after the poll looks for the wake in fds[0].
    fds.push_back({wakeFd(), POLLIN, 0});
    if (windowFd >= 0) fds.push_back({windowFd, POLLIN, 0});
    for (int i = 0; i < socketCount; ++i) {
        const WaitSocket& w = sockets[i];
        // A socket asked for nothing is not watched: a closed peer would wake every wait.
        if (w.handle < 0 || (!w.read && !w.write)) continue;
        fds.push_back({w.handle, short((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0});
    }
    // Raised before the queue is checked. A message posted before the check is seen there; one
    // posted after it comes from a thread that sees the flag and writes to the wake descriptor. In
    // the other order a message could slip between the two and the wait would sleep on it.
    g_waitingForEvents = true;
    bool queued;
    {
        std::lock_guard<std::mutex> g(g_queueLock);
        queued = !g_queue.empty();
    }
    // The limit keeps a large timeout from turning into a negative int, which poll takes as "wait
    // for ever": 0xFFFFFFFF becomes 2147483647 ms.
    const int ready = queued ? 1 : poll(fds.data(), nfds_t(fds.size()), int(std::min<uint32_t>(timeoutMs, INT32_MAX)));
    g_waitingForEvents = false;
    // Empties the counter, or every later poll would return at once.
    if (fds[0].revents & POLLIN) {
        uint64_t count;
        [[maybe_unused]] const ssize_t n = read(wakeFd(), &count, sizeof count);
    }
    // An interrupted poll returns -1 and counts as nothing ready, so the caller gets control back
    // and its next pump sees a signal's flag.
    return ready > 0;
}

} // namespace

// Blocks until there may be something to do or the time is up. True is a hint to pump again, not a
// promise of a message. The caller should empty the queue with peekMessage first, since a timeout
// of 0 returns false without looking at it. Sockets are watched only on the paths that go through
// pollTogether.
bool waitMessage(uint32_t timeoutMs, const WaitSocket* sockets, int socketCount) {
    if (fakeClockOn()) {
        std::lock_guard<std::mutex> g(g_queueLock);
        if (!g_queue.empty()) return true;
        // Moves the fake clock on by the whole timeout instead of sleeping. The queue lock is held
        // meanwhile, so nothing called from here may post a message.
        advanceFakeClock(timeoutMs);
        return false;
    }
    if (timeoutMs == 0) return false;
    if (canWaitForSdlEvents()) {
        if (wakeFd() >= 0 && g_windowFd >= 0) {
            // What the window system already sent is taken first: the descriptor shows only
            // what is still to be read.
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
            return pollTogether(timeoutMs, g_windowFd, sockets, socketCount);
        }
        g_waitingForEvents = true;
        bool queued;
        {
            std::lock_guard<std::mutex> g(g_queueLock);
            queued = !g_queue.empty();
        }
        // The event stays in SDL's queue for the next pump.
        bool event = queued || SDL_WaitEventTimeout(nullptr, int(std::min<uint32_t>(timeoutMs, INT32_MAX))) == 1;
        g_waitingForEvents = false;
        return event;
    }
    // No window system to watch, as in a headless run: the wake descriptor and the sockets are
    // enough.
    if (wakeFd() >= 0) return pollTogether(timeoutMs, -1, sockets, socketCount);
    std::unique_lock<std::mutex> g(g_queueLock);
    // The condition is tested before sleeping and after each wake, so a message posted earlier or
    // a wake without cause does no harm.
    return g_queueWake.wait_for(g, std::chrono::milliseconds(timeoutMs), [] { return !g_queue.empty(); });
}

// Posts WM_CHAR for keys that stand for control characters and returns whether it did. Printable
// characters are left to postText, or they would arrive twice. Ctrl and Alt are read from g_keys
// as they are now, not as they were when the message was posted.
bool translateMessage(const Msg& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    if (g_keys[VK_MENU] || msg.message == WM_SYSKEYDOWN) return false;
    uint32_t vk = uint32_t(msg.wParam);
    // -1 means no character. Ctrl with a letter gives its place in the alphabet, so Ctrl+C is 3;
    // Ctrl also turns Enter from 13 into 10 and Backspace from 8 into 127.
    int ch = -1;
    if (vk == VK_ESCAPE) ch = 27;
    else if (vk == VK_TAB) ch = 9;
    else if (vk == VK_RETURN) ch = g_keys[VK_CONTROL] ? 10 : 13;
    else if (vk == VK_BACK) ch = g_keys[VK_CONTROL] ? 127 : 8;
    else if (g_keys[VK_CONTROL] && vk >= 'A' && vk <= 'Z') ch = int(vk - 'A' + 1);
    if (ch < 0) return false;
    pushMsg(WM_CHAR, uint64_t(ch), msg.lParam);
    return true;
}

int64_t dispatchMessage(const Msg& msg) {
    // WM_QUIT is meant for the message loop and does not reach the procedure.
    if (msg.message == WM_QUIT) return 0;
    return sendMessage(msg.message, msg.wParam, msg.lParam);
}

int64_t defWindowProc(uint32_t message, uint64_t, int64_t) {
    if (message == WM_CLOSE) destroyMainWindow();
    return 0;
}

// Sends WM_COMMAND directly for the first table entry that fits and returns true, which tells the
// caller that the key is used up.
bool translateAccelerator(const Accel* table, int count, const Msg& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    uint8_t held = uint8_t((g_keys[VK_SHIFT] ? FSHIFT : 0) | (g_keys[VK_CONTROL] ? FCONTROL : 0) |
                           (g_keys[VK_MENU] ? FALT : 0));
    for (int i = 0; i < count; ++i) {
        // The modifiers must match exactly: an entry for Ctrl+S does not answer to Ctrl+Shift+S.
        if (table[i].key == uint32_t(msg.wParam) && table[i].modifiers == held) {
            sendMessage(WM_COMMAND, table[i].command, 0);
            return true;
        }
    }
    return false;
}

bool isKeyDown(uint32_t vk) { return vk < 256 && g_keys[vk]; }
// Changes the recorded state only; postKey is the way to make a key message as well.
void setKeyDown(uint32_t vk, bool down) {
    if (vk < 256) g_keys[vk] = down;
}

// Expects a code without the extended flag, so 0x47 gives VK_HOME here although keyInfo reports
// the keypad's 7 as a VK_NUMPAD key.
uint32_t scanToVirtualKey(uint32_t scan) { return scan < KEY_SCAN_COUNT ? kScanKeys[scan].vk : 0; }

const char* scanKeyName(uint32_t scan) { return scan < KEY_SCAN_COUNT ? kScanKeys[scan].name : ""; }

// Builds the same bits as postKeyInfo, but takes Alt from the caller and leaves g_keys alone. F10
// has scan code 0x44, giving 0x00440001 when pressed and 0xC0440001 when released.
int64_t keyLParam(uint32_t vk, bool repeat, bool keyUp, bool altDown) {
    KeyInfo k = infoForVk(vk);
    int64_t l = int64_t(1) | (int64_t(k.scan) << 16) | (k.extended ? (int64_t(1) << 24) : 0);
    if (altDown) l |= int64_t(1) << 29;
    if (repeat || keyUp) l |= int64_t(1) << 30;
    if (keyUp) l |= int64_t(1) << 31;
    return l;
}

// Goes the same way as a real key, so g_keys changes and Alt or F10 gives the WM_SYSKEY messages.
void postKey(uint32_t vk, bool down, bool repeat) {
    KeyInfo k = infoForVk(vk);
    postKeyInfo(k, down, repeat);
}

void postText(const char* utf8) {
    if (!utf8) return;
    forEachCodePoint(utf8, [](uint32_t cp) {
        if (g_wide) {
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                // Above 0xFFFF a character takes two messages, high surrogate first: U+1F600
                // leaves 0xF600, which gives 0xD83D and 0xDE00.
                cp -= 0x10000;
                pushMsg(WM_CHAR, 0xD800 + (cp >> 10), 0);
                pushMsg(WM_CHAR, 0xDC00 + (cp & 0x3FF), 0);
            } else if (cp < 0x10000) {
                pushMsg(WM_CHAR, cp, 0);
            }
            return;
        }
        // A character that Windows-1252 lacks is dropped without a substitute.
        int b = toCp1252(cp);
        if (b >= 0) pushMsg(WM_CHAR, uint64_t(b), 0);
    });
}

// Affects text posted from now on; WM_CHAR messages already queued keep their form.
void setWideChars(bool wide) { g_wide = wide; }

void setDeviceResetHandler(void (*handler)()) { g_resetHandler = handler; }

void installQuitSignals() {
    struct sigaction sa;
    // Leaves sa_flags at 0, so system calls are not restarted after the signal and a wait can end
    // early.
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void requestClose() { pushMsg(WM_CLOSE, 0, 0); }

// Gives the clipboard as Windows-1252 whatever g_wide says. Characters without a byte are left
// out, and text of which nothing remains counts as no text.
bool getClipboardText(std::string& out) {
    out.clear();
    if (!ensureVideo() || !SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    forEachCodePoint(text, [&out](uint32_t cp) {
        int b = toCp1252(cp);
        if (b > 0) out.push_back(char(b));
    });
    // SDL hands over ownership of the string, and it has to go back through SDL's own free.
    SDL_free(text);
    return !out.empty();
}

} // namespace plat
