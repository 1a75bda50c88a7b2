// The main window and its message queue, shaped like the Windows ones the game code was
// written against: window messages with the Windows ids, virtual-key codes and lParam layout
// (repeat count in bits 0-15, scan code in bits 16-23, extended key in bit 24, Alt in bit
// 29, previous key state in bit 30, key-up in bit 31), a PeekMessage-style queue, a
// TranslateMessage emulation and accelerator translation.
//
// The SDL backend turns SDL events into these messages (the event pump); without a video
// driver, or before a window exists, the queue still works and tests post messages to it.
// Narrow characters (WM_CHAR) are Windows-1252 bytes, wide ones UTF-16 units.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// Window messages.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_WINDOWPOSCHANGING = 0x0046;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_MDIACTIVATE = 0x0222;
constexpr uint32_t WM_HOTKEY = 0x0312;
constexpr uint32_t MM_MCINOTIFY = 0x03B9;
constexpr uint32_t WM_USER = 0x0400;

// WM_SYSCOMMAND codes (wParam): the window came back from minimised.
constexpr uint32_t SC_RESTORE = 0xF120;

// WM_ACTIVATE states (low word of wParam).
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t WA_CLICKACTIVE = 2;

// Mouse-key flags of the mouse messages' wParam.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

// WINDOWPOS flags.
constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;

// Virtual-key codes.
enum : uint32_t {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04,
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
    VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
    VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F10 = 0x79, VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
};

// Helpers for packed parameters.
inline uint32_t loWord(uint64_t v) { return uint32_t(v & 0xffff); }
inline uint32_t hiWord(uint64_t v) { return uint32_t((v >> 16) & 0xffff); }
// Signed 16-bit x and y of a mouse message's lParam.
inline int32_t lParamX(int64_t l) { return int16_t(uint16_t(l & 0xffff)); }
inline int32_t lParamY(int64_t l) { return int16_t(uint16_t((l >> 16) & 0xffff)); }
inline int64_t makeLParam(int32_t lo, int32_t hi) {
    return int64_t(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16));
}

struct Msg {
    uint32_t message = WM_NULL;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// What WM_WINDOWPOSCHANGING's lParam points at: the proposed outer size of the window.
struct WindowPos {
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t flags = 0;
};

using WndProc = int64_t (*)(uint32_t message, uint64_t wParam, int64_t lParam);

// ---- the main window ----

struct WindowConfig {
    const char* className = "";
    const char* title = "";
    int32_t outerWidth = 640;
    int32_t outerHeight = 480;
    WndProc proc = nullptr;
    bool wideChars = false; // WM_CHAR carries UTF-16 units instead of Windows-1252 bytes
};

// True when a window of this class is open in any process (the class is held as a named
// lock by the process whose window it is).
bool findWindowClass(const char* className);

// Registers the class, creates the window (an SDL window when a video driver can be
// started; in a headless run without one, a window without a display), holds the class
// lock, sends WM_CREATE and the first WM_SIZE to the procedure. False when the window cannot
// be created, no display answering a player's run among the causes.
bool createMainWindow(const WindowConfig& config);
// Whether a display answers (SDL's video starts). The first call tries; a player's run
// without one says so in one line on standard error.
bool hasDisplay();
bool hasMainWindow();
// The procedure that sendMessage and dispatchMessage call (createMainWindow sets it; tests
// set it to drive a procedure without a window).
void setWindowProc(WndProc proc);
// Sends WM_DESTROY to the procedure, then closes the window and drops the class lock.
void destroyMainWindow();
// The SDL_Window of the main window (null without a display).
void* sdlWindow();
void setWindowTitle(const char* title);
// Client size as the window system sees it.
void getClientSize(int32_t& width, int32_t& height);
void setClientSize(int32_t width, int32_t height);
void getWindowPosition(int32_t& left, int32_t& top);
void setWindowPosition(int32_t left, int32_t top);
void setResizable(bool on);
// Pop-up style without caption and frame (true), or captioned sizable window.
void setPopupStyle(bool popup);
void showWindow(int showCommand);
// True when the window is hidden or minimised (a window without a display is neither).
bool windowHiddenOrMinimised();
// Whether the window is maximised (the window system's word, else the last request), and
// maximising or restoring it. Without a main window: false, and nothing happens.
bool windowMaximised();
void maximiseWindow(bool on);
void invalidateWindow();
// Frame metrics added to the client size for the outer size (0 for SDL windows, whose
// sizes are client sizes).
int32_t frameWidth();
int32_t frameHeight();
int32_t captionHeight();
bool hasKeyboardFocus();
void setKeyboardFocus();
void setCapture();
void releaseCapture();
// The pointer position in client coordinates.
void getCursorPos(int32_t& x, int32_t& y);
// The system cursor over the window.
void showSystemCursor(bool show);
// The desktop's size and bits per pixel (KV_DESKTOP_BPP and KV_DESKTOP_SIZE="WxH" override
// them, for tests).
void getDesktopSize(int32_t& width, int32_t& height);
// The part of the desktop that windows may cover (without task bars and docks); the whole
// desktop when the window system does not tell, or when KV_DESKTOP_SIZE sets the desktop.
void getDesktopWorkArea(int32_t& width, int32_t& height);
int32_t desktopBitsPerPixel();

// ---- messages ----

// Appends a message to the queue (any thread).
void postMessage(uint32_t message, uint64_t wParam, int64_t lParam);
void postQuitMessage(int32_t code);
// Calls the window procedure at once.
int64_t sendMessage(uint32_t message, uint64_t wParam, int64_t lParam);
// Pumps the window system's events into the queue, then takes the oldest message.
// False when the queue is empty.
bool peekMessage(Msg& msg);
// Takes the oldest message only when it is `message` (after pumping the window system's
// events); false, and the queue as it was, otherwise.
bool takeMessageIf(Msg& msg, uint32_t message);
// A socket the wait also watches: readable, writable (either asked for), or broken.
struct WaitSocket {
    int handle = -1;
    bool read = false;
    bool write = false;
};
// Waits until a message is posted (from any thread), the window system has an event, one of
// `sockets` is ready as asked, or timeoutMs pass; true when something may be waiting
// (peekMessage, or the socket's poll, takes it). SIGTERM and SIGINT are seen at the latest
// when the time-out ends. The sockets are watched with the events of a real display (X11)
// and without a display; a window system whose events cannot be waited on together with
// descriptors wakes for its events and the time-out only. With the test clock on nothing
// waits: when the queue is empty the clock moves on by the time-out instead.
bool waitMessage(uint32_t timeoutMs, const WaitSocket* sockets = nullptr, int socketCount = 0);
// TranslateMessage: for a key-down, posts the character Windows would make of it:
// Esc 27, Tab 9, Enter 13, Backspace 8, Ctrl+letter 1-26; none while Alt is down.
// Printable characters come from the text input of the window system as WM_CHAR.
bool translateMessage(const Msg& msg);
int64_t dispatchMessage(const Msg& msg);
// The default handling of a message: WM_CLOSE destroys the window.
int64_t defWindowProc(uint32_t message, uint64_t wParam, int64_t lParam);

// Accelerator table entries: virtual key with modifier flags, and the command it makes.
constexpr uint8_t FSHIFT = 0x04;
constexpr uint8_t FCONTROL = 0x08;
constexpr uint8_t FALT = 0x10;
struct Accel {
    uint8_t modifiers;
    uint32_t key;
    uint32_t command;
};
// When a key-down matches an entry exactly (the same modifiers held, no others), sends
// WM_COMMAND with the command to the window procedure and returns true.
bool translateAccelerator(const Accel* table, int count, const Msg& msg);

// Keyboard state as of the messages taken so far (GetKeyState): true while down.
bool isKeyDown(uint32_t vk);
// Sets the kept state of a key (the pump does this; tests may too).
void setKeyDown(uint32_t vk, bool down);
// The keys by their set-1 scan code (0 to KEY_SCAN_COUNT - 1, the extended bit ignored):
// the virtual key a scan code stands for (0 when none), as the key-to-name mapping of the
// keyboard layout gives it, and the key's name ("Esc", "F1", "Num 8"; empty when the scan
// code names no key). The names are what keynames.txt lists, line i for scan code i.
constexpr uint32_t KEY_SCAN_COUNT = 89;
uint32_t scanToVirtualKey(uint32_t scan);
const char* scanKeyName(uint32_t scan);
// Builds the lParam of a key message: scan code of the key, repeat bit, key-up bits.
int64_t keyLParam(uint32_t vk, bool repeat, bool keyUp, bool altDown);
// Makes the key message the pump would make (updates the key state and posts it).
void postKey(uint32_t vk, bool down, bool repeat);
// Makes the WM_CHAR messages of typed UTF-8 text.
void postText(const char* utf8);
void setWideChars(bool wide);

// Called from the pump when the renderer reports a device or render-target reset.
void setDeviceResetHandler(void (*handler)());

// SIGTERM and SIGINT become WM_CLOSE on the queue (taken at the next peekMessage).
void installQuitSignals();
// Asks the window to close as the window system would (WM_CLOSE).
void requestClose();

// The clipboard's text as Windows-1252 bytes; false when there is none.
bool getClipboardText(std::string& out);

} // namespace plat
