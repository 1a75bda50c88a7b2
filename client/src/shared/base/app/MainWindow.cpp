// The main window: its creation, title and sizes, the window procedure with its key, size and
// command steps, the cursor timer and the accelerator table.
#include "app/MainWindow.h"

#include "app/CApp.h"
#include "app/ControlChannel.h"
#include "app/DesktopStore.h"
#include "app/StartGumps.h"
#include "app/TimerGate.h"
#include "app/multcli.h"
#include "core/AppState.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/MonochromeMonitor.h"
#include "core/Settings.h"
#include "ingame/CMapGump.h"
#include "ingame/TextManager.h"
#include "media/IntroMovie.h"
#include "media/MusicManager.h"
#include "net/ProtocolConstants.h"
#include "platform/Clock.h"
#include "platform/PresentTarget.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/CircleTrans.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/MouseManager.h"
#include "ui/SkillNames.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

using namespace plat;

// The main loop hands the number of rows to translateAccelerator as its own literal 2, so a new
// row needs that number changed too, along with the array size here and in the header.
const Accel AccelTable[2] = {
    {FCONTROL | FSHIFT, 'F', IDM_TOGGLE_FOOTSTEPS},
    {FALT, VK_RETURN, IDM_TOGGLE_FULLSCREEN},
};

bool mainWindowStored = false;
int32_t platformKind = 1;
// Starting values only: CreateMainWindow takes the game view's size, and from then on onSize is
// what changes the pair.
int32_t clientWidth = 640;
int32_t clientHeight = 480;
int32_t viewOffsetX = 0;
int32_t viewOffsetY = 0;
int32_t savedWindowedWidth = 640;
int32_t savedWindowedHeight = 480;
// Must match what the platform really shows, since SetSystemCursorVisible skips the call when the
// two already agree.
bool systemCursorVisible = true;
bool skipDesktopSave = false;
uint32_t cursorTimerId = 0;

namespace {

// Owns the target for the whole run. The display holds only a plain pointer to it, or to the
// control channel's wrapper, so this must outlive the display's use of it.
std::unique_ptr<PresentTarget> g_presentTarget;

// Multiples of 4 stay as they are and anything else goes up: 640 gives 643 & ~3 = 640, while 641
// gives 644 & ~3 = 644.
int32_t roundUp4(int32_t v) { return (v + 3) & ~3; }

} // namespace

// The platform is called only on a change, which keeps the check cheap although the window
// procedure asks on every message.
void SetSystemCursorVisible(bool want) {
    if (want == systemCursorVisible) return;
    showSystemCursor(want);
    systemCursorVisible = want;
}

namespace {

// The system cursor is hidden over the play area while the window has the focus.
void updateCursorVisibility() {
    if (moviePlaying) return;
    int32_t x = 0, y = 0;
    getCursorPos(x, y);
    // Right and bottom edges are outside: at a width of 640, x runs from 0 to 639.
    bool inside = x >= 0 && x < clientWidth && y >= 0 && y < clientHeight;
    // In full screen the pointer's place does not matter. Without the focus the cursor comes back
    // even over the play area, so that other windows can be used.
    bool hide = hasKeyboardFocus() && (Display::IsFullScreenActive() || inside);
    SetSystemCursorVisible(!hide);
}

void onActivate() {
    if (CApp::targeting) MouseManager::SetCursor(17);
}

// Tab is the war-mode key only in the world: the game view object exists from start-up, on the
// front-end screens too.
bool inGame() { return AppState::inWorld && StartGumps::gameView() != nullptr; }

// Keys are offered in a fixed order: war mode, a field recording a macro key, the macros, the gump
// with the keyboard, the input window, then the system's default. The first taker ends the search,
// except for Tab, which goes on down the list after its war-mode step.
int64_t onKeyDown(uint32_t message, uint64_t wParam, int64_t lParam) {
    uint32_t k = uint32_t(wParam);
    // Tab is the war-mode key before anything else, also while the options window records a
    // macro key: a macro bound to Tab then runs beside the war-mode change, as recording shows.
    if (k == VK_TAB && inGame()) {
        // While the key is held, war is asked for only if it is neither on nor already requested.
        // A warModeRequest of -1 leaves the player's present state to decide; 0 is a request for
        // peace that this press must overrule. Key repeats therefore ask for nothing new once 1 is
        // pending.
        if (HoldTabForCombat) {
            if ((CApp::warModeRequest == -1 && !CApp::IsPlayerAtWar()) || CApp::warModeRequest == 0) CApp::RequestWarMode(1);
        } else if (!(lParam & (int64_t(1) << 30))) {
            CApp::RequestWarMode(-1);
        }
    }
    CGump* focus = CGumpManager::KeyboardGump();
    // This stands before the macro search so that a combination already in use can be recorded
    // instead of running its macro.
    if (focus && focus->IsMacroKeyField()) {
        focus->SetCapturedKey(k, lParam);
        if (focus->parent) focus->parent->OnChildChanged(focus);
        return 0;
    }
    bool ctrl = isKeyDown(VK_CONTROL), shift = isKeyDown(VK_SHIFT), alt = isKeyDown(VK_MENU);
    int32_t index = 0;
    // The position in the list is counted along because StartMacro takes an index. All three
    // modifiers must match exactly, so a macro on plain F1 does not run on Ctrl+F1, and of two
    // macros on the same keys the first in the list wins.
    for (CApp::Macro* m = CApp::macroList; m; m = m->next, ++index) {
        if (uint32_t(m->virtualKey) == k && (m->ctrl != 0) == ctrl && (m->alt != 0) == alt && (m->shift != 0) == shift) {
            CApp::StartMacro(index);
            return 0;
        }
    }
    if (focus) {
        // VK_PRIOR to VK_DOWN covers Page Up, Page Down, End, Home and the four arrows. They go to
        // the gump as KEY_NAVIGATION plus the key code.
        if ((k >= VK_PRIOR && k <= VK_DOWN) || k == VK_INSERT || k == VK_DELETE) {
            focus->OnKey(CGump::KEY_NAVIGATION + int32_t(k));
            return 0;
        }
        return defWindowProc(message, wParam, lParam);
    }
    // Reached only when no gump has the keyboard.
    if (inputWindow && inputWindow->OnKeyDown(k, lParam)) return 0;
    return defWindowProc(message, wParam, lParam);
}

void onKeyUp(uint64_t wParam) {
    if (uint32_t(wParam) != VK_TAB || !inGame() || !HoldTabForCombat) return;
    // The counterpart of the hold branch in onKeyDown: peace is asked for when war is on with
    // nothing pending, or when a request for war is still pending and would otherwise take effect
    // after the release.
    if ((CApp::warModeRequest == -1 && CApp::IsPlayerAtWar()) || CApp::warModeRequest == 1) CApp::RequestWarMode(0);
}

// Settles the client size, the scroll offsets and the back buffer together. Besides WM_SIZE,
// PlaceWindowClientArea and ApplyGamePlayWindowSize call it directly when they need the new sizes
// at once.
void onSize(int64_t lParam) {
    int32_t w = int32_t(loWord(uint64_t(lParam))), h = int32_t(hiWord(uint64_t(lParam)));
    // A minimised window reports 0 by 0; the last real size is kept for when it returns.
    if (w == 0 || h == 0) return;
    // The cursor timer reads the play area's offsets and the buffer under the display lock.
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    if (!mainWindowStored) mainWindowStored = true;
    int32_t gw = GraphicManager::getGameplayWindowPixelWidth(), gh = GraphicManager::getGameplayWindowPixelHeight();
    if (AllowWindowResize) {
        // The larger of window and game view is taken, then rounded up: a width of 1023 with a
        // view of 800 becomes 1024.
        clientWidth = roundUp4(std::max(w, gw));
        clientHeight = roundUp4(std::max(h, gh));
        viewOffsetX = std::max(viewOffsetX, 0);
        viewOffsetY = std::max(viewOffsetY, 0);
    } else {
        viewOffsetX = viewOffsetY = 0;
        clientWidth = gw;
        clientHeight = gh;
    }
    Display::SetWindowViewOffsets(viewOffsetX, viewOffsetY);
    // In a window the back buffer is the client area; full screen keeps the display mode's.
    if (!Display::IsFullScreenActive()) {
        BackBuffer.width = clientWidth;
        BackBuffer.height = clientHeight;
    }
    CGumpManager::CreateTextDC();
}

// Changes the proposed position in place, before the window takes it. The bounds are those of the
// whole window, so the frame and caption are added to the game view's size.
void onWindowPosChanging(int64_t lParam) {
    WindowPos* pos = reinterpret_cast<WindowPos*>(lParam);
    if (!pos) return;
    // During a movie both flags are added, so the window can neither move nor change size.
    if (moviePlaying) {
        pos->flags |= SWP_NOSIZE | SWP_NOMOVE;
        return;
    }
    // In a plain move cx and cy carry no meaning and must not be adjusted.
    if (pos->flags & SWP_NOSIZE) return;
    int32_t fw = 2 * frameWidth(), fh = captionHeight() + 2 * frameHeight();
    int32_t gw = GraphicManager::getGameplayWindowPixelWidth(), gh = GraphicManager::getGameplayWindowPixelHeight();
    if (AllowWindowResize) {
        int32_t sw = 0, sh = 0;
        getDesktopSize(sw, sh);
        int32_t cx = std::max(pos->cx, gw + fw), cy = std::max(pos->cy, gh + fh);
        // The client part is rounded, not the outer size: with fw = 8, a cx of 1009 has a client
        // width of 1001, which becomes 1004, so cx ends at 1012.
        cx = fw + roundUp4(cx - fw);
        cy = fh + roundUp4(cy - fh);
        // The desktop limit comes last and so overrides both the minimum and the rounding.
        pos->cx = std::min(cx, sw);
        pos->cy = std::min(cy, sh);
    } else {
        pos->cx = gw + fw;
        pos->cy = gh + fh;
    }
}

void onCommand(uint64_t wParam, int64_t lParam) {
    switch (loWord(wParam)) {
    case IDM_TOGGLE_FULLSCREEN:
        // A WM_DESTROY sent during the switch would otherwise save the desktop and quit the
        // program.
        skipDesktopSave = true;
        if (!Display::IsFullScreenActive()) SwitchToFullScreen();
        else SwitchToWindowed();
        skipDesktopSave = false;
        break;
    case IDM_TOGGLE_FOOTSTEPS: Footsteps = Footsteps ? 0 : 1; break;
    default: defWindowProc(WM_COMMAND, wParam, lParam); break;
    }
}

void onDeviceReset() {
    // The handler is registered before the display is given its target, so there may be none yet.
    if (PresentTarget* t = Display::GetPresentTarget()) t->markLost();
}

// Read and written under the display lock. Nothing clears it, so stopping the timer is final for
// the run.
bool g_cursorTimerStopping = false;

} // namespace

// The stop is flagged under the display lock, so that no cursor is drawn after it; the
// timer thread is joined outside the lock, which its callback takes.
void KillCursorTimer() {
    uint32_t id = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(DisplayLock);
        id = cursorTimerId;
        // An id of 0 means that no timer was started or that it was stopped already, which makes a
        // second call harmless.
        if (!id) return;
        g_cursorTimerStopping = true;
        requestTimerStop(id);
        cursorTimerId = 0;
    }
    // The caller must not hold the display lock either: the lock is recursive, so the block above
    // would succeed, but this join would wait for a callback that is itself waiting for the lock.
    killTimer(id);
}

void CursorTimerProc() {
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    // A tick may have been waiting for the lock while KillCursorTimer set the flag; it ends here
    // without drawing.
    if (g_cursorTimerStopping) return;
    // The multimedia timer called its procedure with its id and the user data 1.
    CursorTimerProc(cursorTimerId, 0, 1, 0, 0);
}

int64_t MainWndProc(uint32_t message, uint64_t wParam, int64_t lParam) {
    updateCursorVisibility();
    switch (message) {
    case WM_CREATE:
        // With MouseThread off no timer is started and cursorTimerId stays 0. With it on, a tick
        // comes every 25 ms, about 40 a second.
        if (MouseThread) {
            // The timer's ticks read the id under the display lock: they wait for it here.
            std::lock_guard<std::recursive_mutex> lock(DisplayLock);
            cursorTimerId = startPeriodicTimer(25, CursorTimerProc);
        }
        return 0;
    case WM_DESTROY:
        if (!skipDesktopSave) {
            // The desktop is saved before the quitting flag is set. The posted quit message then
            // ends RunMainLoop with code 0.
            DesktopStore::SaveAtExit();
            AppState::quitting = true;
            postQuitMessage(0);
        }
        return 0;
    case WM_SIZE: onSize(lParam); return 0;
    case WM_ACTIVATE:
        if (loWord(wParam) != WA_INACTIVE) onActivate();
        return defWindowProc(message, wParam, lParam);
    case WM_PAINT: return 0;
    case WM_WINDOWPOSCHANGING:
        onWindowPosChanging(lParam);
        return defWindowProc(message, wParam, lParam);
    case WM_KEYDOWN:
    // Keys pressed with Alt arrive as WM_SYSKEYDOWN, and macros with Alt would never match without
    // this case.
    case WM_SYSKEYDOWN: return onKeyDown(message, wParam, lParam);
    case WM_KEYUP: onKeyUp(wParam); return 0;
    case WM_CHAR: CApp::HandleCharacter(uint16_t(wParam & 0xffff)); return 0;
    case WM_COMMAND: onCommand(wParam, lParam); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // Capture brings the button's release here even when the pointer has left the window by
        // then.
        setCapture();
        setKeyboardFocus();
        if (message == WM_LBUTTONDOWN) MouseManager::OnLButtonDown(lParamX(lParam), lParamY(lParam));
        else MouseManager::OnRButtonDown(lParamX(lParam), lParamY(lParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        releaseCapture();
        if (message == WM_LBUTTONUP) MouseManager::OnLButtonUp(lParamX(lParam), lParamY(lParam));
        else MouseManager::OnRButtonUp(lParamX(lParam), lParamY(lParam));
        return 0;
    case MouseManager::WM_CURSOR_STEP: MouseManager::RunScreenStep(); return 0;
    case WM_MDIACTIVATE:
        if (lParam != 0) onActivate();
        return defWindowProc(message, wParam, lParam);
    case WM_HOTKEY:
        // The hotkey's id is used as the macro's index. System hotkeys also arrive while another
        // program has the focus, and those are ignored.
        if (hasKeyboardFocus()) CApp::StartMacro(int32_t(wParam));
        return 0;
    case MM_MCINOTIFY: MusicManager::OnSongEnd(uint32_t(lParam)); return 0;
    default: return defWindowProc(message, wParam, lParam);
    }
}

void SetWindowTitle(const char* text) {
    char title[500];
    // A null text gives the name alone. Longer titles are cut to 499 characters.
    if (!text) std::snprintf(title, sizeof title, "%s", kMainWindowClass);
    else std::snprintf(title, sizeof title, "%s - %s", kMainWindowClass, text);
    plat::setWindowTitle(title);
}

bool CreateMainWindow(void*, const char*, int showCommand) {
    int32_t sw = 0, sh = 0;
    getDesktopSize(sw, sh);
    // Always the Unicode family: the window system hands typed characters over as UTF-16
    // units (or Windows-1252 bytes to a narrow window), so there is no code page to convert.
    platformKind = 1;
    WindowConfig config;
    config.className = kMainWindowClass;
    config.title = kMainWindowClass;
    config.outerWidth = std::min(sw, 640) + 2 * frameWidth();
    config.outerHeight = std::min(sh, 480) + captionHeight() + 2 * frameHeight();
    config.proc = MainWndProc;
    config.wideChars = UnicodeSpeech && platformKind == 1;
    // Set before the window exists, because its procedure can already run during creation and
    // compares the cursor with this size on each message.
    clientWidth = GraphicManager::getGameplayWindowPixelWidth();
    clientHeight = GraphicManager::getGameplayWindowPixelHeight();
    if (!createMainWindow(config)) {
        // Without a display the plain window fails as well: no word on Unicode speech.
        if (UnicodeSpeech && hasDisplay()) {
            messageBox("CreateWindow?() returned a NULL window handle, Unicode speech disabled, trying CreateWindow()",
                       "Unicode Speech Error", MB_OK_ERROR);
            UnicodeSpeech = 0;
        }
        config.wideChars = false;
        if (!createMainWindow(config)) KVReport::fatal("CreateMainWindow: the main window cannot be created.\n");
    }
    mainWindowStored = true;
    setResizable(AllowWindowResize != 0);
    setDeviceResetHandler(onDeviceReset);
    g_presentTarget = createSdlPresentTarget(plat::sdlWindow(), kMainWindowClass);
    // If no SDL target can be made, frames go to one in memory, so that the display still has a
    // target.
    if (!g_presentTarget) g_presentTarget = std::make_unique<MemoryPresentTarget>();
    ControlChannel::startup();
    Display::SetPresentTarget(ControlChannel::wrap(g_presentTarget.get()));

    // Both names must be filled in, or the title stays plain. The buffer has room for both at full
    // setting size, the space and the end mark.
    if (AcctID[0] && AcctLastName[0]) {
        char text[2 * SETTING_NAME_SIZE + 2];
        std::snprintf(text, sizeof text, "%s %s", AcctID, AcctLastName);
        SetWindowTitle(text);
    } else {
        SetWindowTitle(nullptr);
    }
    showWindow(showCommand);
    sendMessage(WM_PAINT, 0, 0);
    // Goes through the same command as Alt+Enter, so skipDesktopSave guards this switch as well.
    // It comes last because the display needs its target first.
    if (FullScreen) sendMessage(WM_COMMAND, IDM_TOGGLE_FULLSCREEN, 0);
    return true;
}

void ReleasePresentTarget() { g_presentTarget.reset(); }

void SetWindowClientSize(int32_t x, int32_t y, int32_t width, int32_t height) {
    setWindowPosition(x, y);
    setClientSize(width, height);
}

void PlaceWindowClientArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    // The size is packed as WM_SIZE carries it, 16 bits a side. If either side is 0, onSize
    // changes nothing and the window gets the client size it had.
    onSize(makeLParam(width, height));
    // The frame takes the client size the sizing rules made of it (at least the game view,
    // multiples of 4), as WM_WINDOWPOSCHANGING would have it.
    SetWindowClientSize(x, y, clientWidth, clientHeight);
}

void SizeWindowToWorkArea() {
    // With resizing off the frame keeps the game view's size.
    if (!AllowWindowResize) return;
    int32_t w = 0, h = 0;
    getDesktopWorkArea(w, h);
    // With a work area of 1920 by 1040, a frame of 4 and a caption of 23, this asks for 1912 by
    // 979; onSize makes the height 980.
    PlaceWindowClientArea(0, 0, w - 2 * frameWidth(), h - 30 - captionHeight() - 2 * frameHeight());
}

void GetMainWindowPosition(int32_t& left, int32_t& top) { getWindowPosition(left, top); }

void SetGameViewSizeFromSetting() {
    int w = 0, h = 0;
    // Both numbers must be read and must form one of the two pairs: 800x480 is refused although
    // each number is known.
    if (std::sscanf(GamePlayWindowSize, "%dx%d", &w, &h) != 2 || !((w == 640 && h == 480) || (w == 800 && h == 600))) {
        KVReport::warning("SetGameViewSizeFromSetting: 'GamePlayWindowSize=%s' is not 640x480 or 800x600; ignored.\n",
                          GamePlayWindowSize);
        return;
    }
    GraphicManager::setGameplayWindowPixelWidthAndHeight(w, h);
}

void ApplyGamePlayWindowSize() {
    SetGameViewSizeFromSetting();
    const int32_t gw = GraphicManager::getGameplayWindowPixelWidth(), gh = GraphicManager::getGameplayWindowPixelHeight();
    if (Display::IsFullScreenActive()) {
        // A buffer of 640 by 480 cannot hold a view of 800 by 600, so full screen is left and
        // entered again. A buffer at least as large as the view stays.
        if (BackBuffer.width < gw || BackBuffer.height < gh) {
            SwitchToWindowed();
            SwitchToFullScreen();
            viewOffsetX = viewOffsetY = 0;
        }
    } else {
        // A client width of 1024 with a view of 800 stays 1024 while resizing is allowed and
        // becomes 800 while it is not.
        const int32_t w = AllowWindowResize ? std::max(clientWidth, gw) : gw;
        const int32_t h = AllowWindowResize ? std::max(clientHeight, gh) : gh;
        if (w != clientWidth || h != clientHeight || BackBuffer.width != w || BackBuffer.height != h) {
            setClientSize(w, h);
            // Called directly, without waiting for the size message, so that the client size and
            // back buffer are settled before the steps below.
            onSize(makeLParam(w, h));
        }
    }
    const CircleTrans::State& circle = CircleTrans::Get();
    // Init runs only when the view's size really changed; the radius is then set again from the
    // setting.
    if (circle.viewWidth != gw || circle.viewHeight != gh) {
        CircleTrans::Init(gw, gh);
        CircleTrans::SetRadius(CircleTransRadius);
    }
    bool edges = false;
    // Slots may be empty. The strips are rebuilt only if at least one exists, so none appear on a
    // screen that had none.
    for (GameAreaEdgeGump* e : GameAreaEdgeGump::edges) edges = edges || e;
    if (edges) GameAreaEdgeGump::RecreateAll();
    RedrawAll();
}
