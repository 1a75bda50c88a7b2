#include "app/multcli.h"

#include "app/ControlChannel.h"

#include "app/AppHooks.h"
#include "app/StartGumps.h"

#include "core/AppState.h"
#include "app/CApp.h"
#include "app/CharData.h"
#include "app/DesktopStore.h"
#include "core/FileManager.h"
#include "app/InstallKey.h"
#include "core/KVReport.h"
#include "app/LanguageManager.h"
#include "net/LanguageTranslationServer.h"
#include "net/PingServers.h"
#include "core/MemoryManager.h"
#include "core/MonochromeMonitor.h"
#include "core/ObjectTracker.h"
#include "app/TimerGate.h"
#include "app/OptionRegistry.h"
#include "core/Settings.h"
#include "app/WordLists.h"
#include "app/config.h"
#include "ingame/CMapGump.h"
#include "ingame/TextManager.h"
#include "net/CClientSock.h"
#include "net/CGMSSock.h"
#include "net/CNetInfo.h"
#include "net/PacketManager.h"
#include "net/ShardConnection.h"
#include "world/CDHDCache.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/PathManager.h"
#include "world/CVersionManager.h"
#include "world/MapManager.h"
#include "world/MultiComponents.h"
#include "world/MultiPreview.h"
#include "world/RegionManager.h"
#include "ingame/WeatherManager.h"
#include "world/TileData.h"
#include "world/animedit.h"
#include "world/thelightthingie.h"
#include "media/IntroMovie.h"
#include "media/MusicManager.h"
#include "media/SoundManager.h"
#include "platform/Clock.h"
#include "platform/PresentTarget.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/CircleTrans.h"
#include "render/Display.h"
#include "render/DrawManager.h"
#include "world/DrawPass.h"
#include "net/ProtocolConstants.h"
#include "render/GraphicManager.h"
#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/MouseManager.h"
#include "ui/SkillNames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace plat;

const Accel AccelTable[2] = {
    {FCONTROL | FSHIFT, 'F', IDM_TOGGLE_FOOTSTEPS},
    {FALT, VK_RETURN, IDM_TOGGLE_FULLSCREEN},
};


bool mainWindowStored = false;
int32_t platformKind = 1;
int32_t clientWidth = 640;
int32_t clientHeight = 480;
int32_t viewOffsetX = 0;
int32_t viewOffsetY = 0;
int32_t savedWindowedWidth = 640;
int32_t savedWindowedHeight = 480;
bool systemCursorVisible = true;
bool skipDesktopSave = false;
uint32_t cursorTimerId = 0;

namespace {

const char* const kClassName = "Kelvarn Online";
std::unique_ptr<PresentTarget> g_presentTarget;

int32_t roundUp4(int32_t v) { return (v + 3) & ~3; }

void setSystemCursorVisible(bool want) {
    if (want == systemCursorVisible) return;
    showSystemCursor(want);
    systemCursorVisible = want;
}

// The system cursor is hidden over the play area while the window has the focus.
void updateCursorVisibility() {
    if (moviePlaying) return;
    int32_t x = 0, y = 0;
    getCursorPos(x, y);
    bool inside = x >= 0 && x < clientWidth && y >= 0 && y < clientHeight;
    bool hide = hasKeyboardFocus() && (Display::IsFullScreenActive() || inside);
    setSystemCursorVisible(!hide);
}

void onActivate() {
    if (CApp::targeting) MouseManager::SetCursor(17);
}

// Tab is the war-mode key only in the world: the game view object exists from start-up, on the
// front-end screens too.
bool inGame() { return AppState::inWorld && StartGumps::gameView() != nullptr; }

int64_t onKeyDown(uint32_t message, uint64_t wParam, int64_t lParam) {
    uint32_t k = uint32_t(wParam);
    if (k == VK_TAB && inGame()) {
        if (HoldTabForCombat) {
            if ((CApp::warModeRequest == -1 && !CApp::IsPlayerAtWar()) || CApp::warModeRequest == 0) CApp::RequestWarMode(1);
        } else if (!(lParam & (int64_t(1) << 30))) {
            CApp::RequestWarMode(-1);
        }
    }
    CGump* focus = CGumpManager::focusGump;
    if (focus && focus->IsMacroKeyField()) {
        focus->SetCapturedKey(k, lParam);
        if (focus->parent) focus->parent->OnChildChanged(focus);
        return 0;
    }
    bool ctrl = isKeyDown(VK_CONTROL), shift = isKeyDown(VK_SHIFT), alt = isKeyDown(VK_MENU);
    int32_t index = 0;
    for (CApp::Macro* m = CApp::macroList; m; m = m->next, ++index) {
        if (uint32_t(m->virtualKey) == k && (m->ctrl != 0) == ctrl && (m->alt != 0) == alt && (m->shift != 0) == shift) {
            CApp::StartMacro(index);
            return 0;
        }
    }
    if (focus) {
        if ((k >= VK_PRIOR && k <= VK_DOWN) || k == VK_INSERT || k == VK_DELETE) {
            focus->OnKey(int32_t(0xE000 + k));
            return 0;
        }
        return defWindowProc(message, wParam, lParam);
    }
    if (inputWindow && inputWindow->OnKeyDown(k, lParam)) return 0;
    return defWindowProc(message, wParam, lParam);
}

void onKeyUp(uint64_t wParam) {
    if (uint32_t(wParam) != VK_TAB || !inGame() || !HoldTabForCombat) return;
    if ((CApp::warModeRequest == -1 && CApp::IsPlayerAtWar()) || CApp::warModeRequest == 1) CApp::RequestWarMode(0);
}

void onSize(int64_t lParam) {
    int32_t w = int32_t(loWord(uint64_t(lParam))), h = int32_t(hiWord(uint64_t(lParam)));
    if (w == 0 || h == 0) return;
    if (!mainWindowStored) mainWindowStored = true;
    int32_t gw = GraphicManager::getGameplayWindowPixelWidth(), gh = GraphicManager::getGameplayWindowPixelHeight();
    if (AllowWindowResize) {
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

void onWindowPosChanging(int64_t lParam) {
    WindowPos* pos = reinterpret_cast<WindowPos*>(lParam);
    if (!pos) return;
    if (moviePlaying) {
        pos->flags |= SWP_NOSIZE | SWP_NOMOVE;
        return;
    }
    if (pos->flags & SWP_NOSIZE) return;
    int32_t fw = 2 * frameWidth(), fh = captionHeight() + 2 * frameHeight();
    int32_t gw = GraphicManager::getGameplayWindowPixelWidth(), gh = GraphicManager::getGameplayWindowPixelHeight();
    if (AllowWindowResize) {
        int32_t sw = 0, sh = 0;
        getDesktopSize(sw, sh);
        int32_t cx = std::max(pos->cx, gw + fw), cy = std::max(pos->cy, gh + fh);
        cx = fw + roundUp4(cx - fw);
        cy = fh + roundUp4(cy - fh);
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
        skipDesktopSave = true;
        if (!Display::IsFullScreenActive()) SwitchToFullScreen();
        else SwitchToWindowed();
        skipDesktopSave = false;
        break;
    case IDM_TOGGLE_FOOTSTEPS: Footsteps = Footsteps ? 0 : 1; break;
    case IDM_TOGGLE_MUSIC:
        Music = Music ? 0 : 1;
        MusicManager::Enable(Music);
        break;
    case IDM_TOGGLE_SOUND:
        Sound = Sound ? 0 : 1;
        SoundManager::Enable(Sound);
        break;
    default: defWindowProc(WM_COMMAND, wParam, lParam); break;
    }
}

// Message boxes also go into the log; the report facility's own boxes are logged already.
void logMessageBox(const char* caption, const char* text) {
    std::string c = caption ? caption : "", t = text ? text : "";
    if (c.rfind("KVReport::", 0) == 0) return;
    KVReport::message("MessageBox: %s%s%s\n", c.c_str(), c.empty() ? "" : ": ", t.c_str());
}

void onDeviceReset() {
    if (PresentTarget* t = Display::GetPresentTarget()) t->markLost();
}

// Exit handlers of the start-up sequence.
void CloseInstanceMapping() { releaseNamedLock("KvClientApp"); }
bool g_cursorTimerStopping = false;

// The stop is flagged under the display lock, so that no cursor is drawn after it; the
// timer thread is joined outside the lock, which its callback takes.
void KillCursorTimer() {
    uint32_t id = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(DisplayLock);
        id = cursorTimerId;
        if (!id) return;
        g_cursorTimerStopping = true;
        requestTimerStop(id);
        cursorTimerId = 0;
    }
    killTimer(id);
}
void SetShutdownSequenceStarted() {
    shutdownSequenceStarted = true;
    KVReport::verbose("SetShutdownSequenceStarted\n");
}

// The one line a second copy leaves on the terminal (and in its log) before its box.
void sayAnotherCopyRuns() {
    const char* const line = "Instance: another copy of the client is already running; this copy ends (close the "
                             "other one first)\n";
    std::fputs(line, stderr);
    std::fflush(stderr);
    KVReport::message("%s", line);
}

// Ends the process at once: none of the shutdowns registered so far run.
[[noreturn]] void refuse(const char* text, const char* caption) {
    messageBox(text, caption, MB_OK_ERROR);
    exitNow(1);
}

int32_t g_framesLeft = -1; // KV_QUIT_AFTER_FRAMES: drawn frames until the window closes

void frameUpdate(int32_t noDraw) {
    CApp::Update(noDraw);
    if (noDraw || g_framesLeft < 0) return;
    if (g_framesLeft > 0 && --g_framesLeft == 0) requestClose();
}

} // namespace

void CursorTimerProc() {
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    if (g_cursorTimerStopping) return;
    // The multimedia timer called its procedure with its id and the user data 1.
    CursorTimerProc(cursorTimerId, 0, 1, 0, 0);
}

void FrameClockStep(uint32_t now, uint32_t& reference, uint32_t interval, bool frameSkipping,
                    void (*update)(int32_t)) {
    uint32_t elapsed = now - reference;
    if (elapsed < interval) return;
    if (elapsed < 2 * interval) {
        update(0);
        reference += interval;
        return;
    }
    if (frameSkipping) update(1);
    update(0);
    reference = now;
}

uint32_t MainLoopWaitTime(uint32_t now, uint32_t reference, uint32_t interval) {
    const uint32_t elapsed = now - reference;
    return elapsed >= interval ? 0 : interval - elapsed;
}

uint32_t mainLoopWaits = 0;

int RunMainLoop(uint32_t reference, void (*update)(int32_t noDraw)) {
    Msg last;
    last.message = WM_USER;
    for (;;) {
        Msg msg;
        while (peekMessage(msg)) {
            last = msg;
            if (msg.message == WM_QUIT) break;
            ProcessMessage(msg);
        }
        if (last.message == WM_QUIT) break;
        ShardConnections::PollAll();
        ControlChannel::poll();
        PingServers::poll();
        if (g_messengerSocket) g_messengerSocket->SelectPoll();
        SoundManager::Service();
        // Also once a pass: an idle loop takes few messages, and the link connects and
        // takes its replies step by step.
        LanguageTranslationServer::update();
        FrameClockStep(getTickCount(), reference, CApp::frameInterval, FrameSkipping != 0, update);
        // Sleep until a message comes, a server's input arrives (or its output can go), or
        // the next frame is due, whichever is first. The cursor has its own timer thread and
        // the input tick falls inside the frame update, so neither needs the loop awake in
        // between. The control channel (scripted input) is not waited on: its commands are
        // taken once a pass, at the frame's pace, as they always were.
        if (const uint32_t wait = MainLoopWaitTime(getTickCount(), reference, CApp::frameInterval)) {
            ++mainLoopWaits;
            static std::vector<WaitSocket> sockets;
            sockets.clear();
            ShardConnections::AddWaitSockets(sockets);
            waitMessage(wait, sockets.data(), int(sockets.size()));
        }
    }
    return int(int64_t(last.wParam));
}

int64_t MainWndProc(uint32_t message, uint64_t wParam, int64_t lParam) {
    updateCursorVisibility();
    switch (message) {
    case WM_CREATE:
        if (MouseThread) {
            // The timer's ticks read the id under the display lock: they wait for it here.
            std::lock_guard<std::recursive_mutex> lock(DisplayLock);
            cursorTimerId = startPeriodicTimer(25, CursorTimerProc);
        }
        return 0;
    case WM_DESTROY:
        if (!skipDesktopSave) {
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
    case WM_SYSKEYDOWN: return onKeyDown(message, wParam, lParam);
    case WM_KEYUP: onKeyUp(wParam); return 0;
    case WM_CHAR: CApp::HandleCharacter(uint16_t(wParam & 0xffff)); return 0;
    case WM_COMMAND: onCommand(wParam, lParam); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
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
        if (hasKeyboardFocus()) CApp::StartMacro(int32_t(wParam));
        return 0;
    case MM_MCINOTIFY: MusicManager::OnSongEnd(uint32_t(lParam)); return 0;
    default: return defWindowProc(message, wParam, lParam);
    }
}

void SetWindowTitle(const char* text) {
    char title[500];
    if (!text) std::snprintf(title, sizeof title, "%s", kClassName);
    else std::snprintf(title, sizeof title, "%s - %s", kClassName, text);
    plat::setWindowTitle(title);
}

bool CreateMainWindow(void*, const char*, int showCommand) {
    int32_t sw = 0, sh = 0;
    getDesktopSize(sw, sh);
    // Always the Unicode family: the window system hands typed characters over as UTF-16
    // units (or Windows-1252 bytes to a narrow window), so there is no code page to convert.
    platformKind = 1;
    WindowConfig config;
    config.className = kClassName;
    config.title = kClassName;
    config.outerWidth = std::min(sw, 640) + 2 * frameWidth();
    config.outerHeight = std::min(sh, 480) + captionHeight() + 2 * frameHeight();
    config.proc = MainWndProc;
    config.wideChars = UnicodeSpeech && platformKind == 1;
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
    g_presentTarget = createSdlPresentTarget(plat::sdlWindow(), kClassName);
    if (!g_presentTarget) g_presentTarget = std::make_unique<MemoryPresentTarget>();
    ControlChannel::startup();
    Display::SetPresentTarget(ControlChannel::wrap(g_presentTarget.get()));

    if (AcctID[0] && AcctLastName[0]) {
        char text[2 * SETTING_NAME_SIZE + 2];
        std::snprintf(text, sizeof text, "%s %s", AcctID, AcctLastName);
        SetWindowTitle(text);
    } else {
        SetWindowTitle(nullptr);
    }
    showWindow(showCommand);
    sendMessage(WM_PAINT, 0, 0);
    if (FullScreen) sendMessage(WM_COMMAND, IDM_TOGGLE_FULLSCREEN, 0);
    return true;
}

void ToggleFullScreen() { sendMessage(WM_COMMAND, IDM_TOGGLE_FULLSCREEN, 0); }

void SwitchToFullScreen() {
    {
        std::lock_guard<std::recursive_mutex> lock(DisplayLock);
        setPopupStyle(true);
        savedWindowedWidth = clientWidth;
        savedWindowedHeight = clientHeight;
        CreatePrimarySurface();
    }
    FullScreen = 1;
    SaveConfigOptions();
}

void SwitchToWindowed() {
    {
        std::lock_guard<std::recursive_mutex> lock(DisplayLock);
        setPopupStyle(false);
        ReleaseDirectDraw();
        setClientSize(savedWindowedWidth, savedWindowedHeight);
        invalidateWindow();
    }
    FullScreen = 0;
    SaveConfigOptions();
}

void SetFullScreen(bool wanted) {
    if (wanted == Display::IsFullScreenActive()) return;
    ToggleFullScreen();
    viewOffsetX = viewOffsetY = 0;
    RedrawAll();
}

void LeaveFullScreen() {
    if (Display::IsFullScreenActive()) SetFullScreen(false);
}

void SetWindowClientSize(int32_t x, int32_t y, int32_t width, int32_t height) {
    setWindowPosition(x, y);
    setClientSize(width, height);
}

void PlaceWindowClientArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    SetWindowClientSize(x, y, width, height);
    onSize(makeLParam(width, height));
}

void SizeWindowToWorkArea() {
    // With resizing off the frame keeps the game view's size.
    if (!AllowWindowResize) return;
    int32_t w = 0, h = 0;
    getDesktopWorkArea(w, h);
    PlaceWindowClientArea(0, 0, w - 2 * frameWidth(), h - 30 - captionHeight() - 2 * frameHeight());
}

void GetMainWindowPosition(int32_t& left, int32_t& top) { getWindowPosition(left, top); }

void SetGameViewSizeFromSetting() {
    int w = 0, h = 0;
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
        if (BackBuffer.width < gw || BackBuffer.height < gh) {
            SwitchToWindowed();
            SwitchToFullScreen();
            viewOffsetX = viewOffsetY = 0;
        }
    } else {
        const int32_t w = AllowWindowResize ? std::max(clientWidth, gw) : gw;
        const int32_t h = AllowWindowResize ? std::max(clientHeight, gh) : gh;
        if (w != clientWidth || h != clientHeight || BackBuffer.width != w || BackBuffer.height != h) {
            setClientSize(w, h);
            onSize(makeLParam(w, h));
        }
    }
    const CircleTrans::State& circle = CircleTrans::Get();
    if (circle.viewWidth != gw || circle.viewHeight != gh) {
        CircleTrans::Init(gw, gh);
        CircleTrans::SetRadius(CircleTransRadius);
    }
    bool edges = false;
    for (GameAreaEdgeGump* e : GameAreaEdgeGump::edges) edges = edges || e;
    if (edges) GameAreaEdgeGump::RecreateAll();
    RedrawAll();
}

void PasteText(const char* text, void (*put)(uint16_t)) {
    if (!text) return;
    int32_t limit = 1000;
    bool stopAtReturn = false;
    CGump* focus = CGumpManager::focusGump;
    if (!focus) {
        limit = 240;
        stopAtReturn = true;
    } else if (focus->IsInputControl() || focus->IsUnicodeInputControl()) {
        limit = 80;
        stopAtReturn = true;
    }
    for (int32_t i = 0; i < limit && text[i]; ++i) {
        if (stopAtReturn && text[i] == '\r') break;
        put(uint16_t(static_cast<unsigned char>(text[i])));
    }
}

void PasteClipboardText() {
    std::string text;
    if (!getClipboardText(text)) return;
    PasteText(text.c_str(), [](uint16_t character) { CApp::HandleCharacter(character); });
}

void ProcessMessage(const Msg& msg) {
    // The accelerator's command is sent, and the key message still goes its normal way.
    translateAccelerator(AccelTable, 2, msg);
    translateMessage(msg);
    dispatchMessage(msg);
    SoundManager::Service();
    LanguageTranslationServer::update();
}

namespace {

// The circle of transparency in the middle of the game view, then as configured.
void StartCircleTrans() {
    int32_t gw = 0, gh = 0;
    if (std::sscanf(GamePlayWindowSize, "%dx%d", &gw, &gh) != 2 || gw <= 0 || gh <= 0) gw = 640, gh = 480;
    CircleTrans::Init(gw, gh);
    CircleTrans::SetRadius(CircleTransRadius);
    CircleTrans::SetCenter(CircleTransPos.x, CircleTransPos.y);
}

// A start-up step: what it starts, what stops it at exit (or null), and whether the world
// view needs it (the data files, the drawing managers, the hues, the tile data, the light
// tables and the patch file).
struct StartupStep {
    const char* name;
    void (*start)();
    void (*stop)();
    bool worldView;
};

// WinMain's steps from the memory manager to the skill names, in the order they must run:
// the hues before the patch file (LoadVersionFile patches hue and tile-data groups in place,
// so loading hues.mul after it would undo them), the tile data before the cache is opened.
const StartupStep kStartupSteps[] = {
    {"memory", MemoryManager::start, MemoryManager::shutdown, false},
    {"object tracker", CreateObjectTracker, DestroyObjectTracker, false},
    {"monochrome monitor",
     [] {
         MonochromeMonitor::clear();
         MonochromeMonitor::setMode(2);
     },
     nullptr, false},
    {"files", FileManager::startup, FileManager::shutdown, true},
    {"mouse", MouseManager::startup, MouseManager::shutdown, false},
    {"graphics", GraphicManager::startup, GraphicManager::shutdown, true},
    {"draw lists",
     [] {
         DrawManager::ClearTable();
         DrawManager::startup();
         DrawManager::InitCellOrder();
     },
     nullptr, true},
    {"text", TextManager::startup, TextManager::shutdown, false},
    {"map", MapManager::startup, nullptr, true},
    {"run-length drawing", SkipDrawHandler::startup, nullptr, true},
    {"versions", CVersionManager::startup, CVersionManager::shutdown, true},
    {"hues", HueManager::startup, nullptr, true},
    {"fonts", FontManager::startup, FontManager::shutdown, false},
    // 16: the object manager, which reads the tile data.
    {"objects", CObjectManager::startup, CObjectManager::shutdown, true},
    {"gumps", CGumpManager::startup, CGumpManager::shutdown, false},
    {"messages", PacketManager::startup, PacketManager::shutdown, false},
    // 19: the window-procedure state.
    {"window procedure",
     [] {
         KVReport::message("CWinApp::startup(): begin.\n");
         cursorTimerId = 0;
         skipDesktopSave = false;
     },
     nullptr, false},
    {"data cache", CDHDCache::startup, CDHDCache::shutdown, true},
    {"application", CApp::startup, CApp::shutdown, false},
    // The protocol constants may be overridden by a protocol.cfg on the search paths,
    // which the configuration just read may have extended.
    {"protocol", ProtocolConstants::startup, ProtocolConstants::shutdown, false},
    {"music", [] { MusicManager::CMusicManager(); }, MusicManager::shutdown, false},
    {"sound", [] { SoundManager::CSoundManager(); }, SoundManager::shutdown, false},
    {"path search", PathManager::startup, PathManager::shutdown, false},
    {"multis", MzodoDanager::startup, nullptr, false},
    {"regions", RegionManager::startup, RegionManager::shutdown, false},
    {"weather", WeatherManager::startup, WeatherManager::shutdown, false},
    {"animated art", animCrap::Load, nullptr, true},
    {"circle of transparency", StartCircleTrans, nullptr, true},
    {"light", thelightthingie::startup, thelightthingie::shutdown, true},
    {"light tables", InitLightTables, nullptr, true},
    // 27-29: refusals that end the process at once. At exit the cursor timer stops before
    // the instance lock is let go. (Steps 30 and 41's application-starting cursor is left
    // out: the window system has a cursor over our window only, which does not exist yet,
    // and step 36 hides the system cursor over it.)
    {"refusals",
     [] {
         if (!acquireNamedLock("KvClientApp")) {
             sayAnotherCopyRuns();
             refuse("Another instance of KV is already running.", "ERROR");
         }
         if (namedLockHeldElsewhere("KvPatchApp")) refuse("An instance of KV Patch is already running.", "ERROR");
         if (desktopBitsPerPixel() < 16)
             refuse("ERROR: Kelvarn Online requires that Windows be in 16-bit color mode in order to run.\n\nPlease "
                    "go to the Windows Display Settings in the Control Panel and change the color setting before "
                    "attempting to run KV.",
                    "Error: Color Mode");
     },
     [] {
         KillCursorTimer();
         CloseInstanceMapping();
     },
     false},
    // 31: the placement preview, before the word lists.
    {"placement preview", MultiPreview::Create, nullptr, false},
    {"word lists", CApp::LoadWordLists, nullptr, false},
    // 33: a desktop no larger than the game view leaves no room to resize the window.
    {"window resizing",
     [] {
         int32_t sw = 0, sh = 0, gw = 0, gh = 0;
         getDesktopSize(sw, sh);
         if (std::sscanf(GamePlayWindowSize, "%dx%d", &gw, &gh) != 2) gw = gh = 0;
         if ((sw == 640 && sh == 480) || (sw == 800 && sh == 600 && gw == 800 && gh == 600)) AllowWindowResize = 0;
     },
     nullptr, false},
    {"data files", CDHDCache::Init, nullptr, true},
    {"patch file", LoadVersionFile, nullptr, true},
    // The font patches of verdata.mul replace whole fonts of fonts.mul.
    {"font patches",
     [] {
         ForEachVersionPatch(VerdataFile::FONT, [](int32_t slot, const uint8_t* data, int32_t length) {
             FontManager::ApplyPatch(slot, data, length);
         });
     },
     nullptr, false},
    {"animation patches", animCrap::ApplyPatches, nullptr, true},
    {"cursors", MouseManager::LoadCursors, nullptr, false},
    {"player", CApp::LoadPlayerFile, nullptr, false},
    {"skill names", LoadSkillNames, nullptr, false},
};

} // namespace

void RunStartupSteps(StartupScope scope, void (*registerStop)(void (*stop)())) {
    for (const StartupStep& step : kStartupSteps) {
        if (scope == StartupScope::WorldView && !step.worldView) continue;
        step.start();
        if (step.stop && registerStop) registerStop(step.stop);
    }
}

int WinMain(void* instance, void*, const char* commandLine, int showCommand) {
    // 1: the report facility first; its stop runs last.
    KVReport::start();
    atExit(KVReport::stop);
    setMessageBoxLogSink(logMessageBox);
    KVReport::message("reached winmain!\n");
    // The lower layers' hook tables, before any of them runs.
    AppHooks::install();
    installQuitSignals();
    // The platform's registry learns which key holds the install paths.
    plat::setInstallKey(kGameInstallKey);

    // 2: a copy whose window is open.
    if (findWindowClass(kClassName)) {
        sayAnotherCopyRuns();
        messageBox("Another copy of KV is already running!", "", MB_OK_INFO);
        exitProcess(0);
    }

    RunStartupSteps(StartupScope::Program, atExit);

    CreateMainWindow(instance, commandLine, showCommand);
    if (systemCursorVisible) setSystemCursorVisible(false);
    MouseManager::EnableCursorDrawing(1);
    SoundManager::Init();
    CNetInfo* netInfo = new CNetInfo();
    LanguageManager::startup();

    if (ShowIntroAnim || ClientFirstLaunch) {
        PlayIntroMovie();
        if (ClientFirstLaunch) saveConfigDirective(CFG_ClientFirstLaunch, "no");
    }

    delete g_messengerSocket;
    g_messengerSocket = new CGMSSock();

    StartGumps::create();
    inputWindow = new CInputWindow();
    setKeyboardFocus();
    g_currentSocket = ShardConnections::Create();

    uint32_t reference = getTickCount();
    MusicManager::PlaySong(8, 1, 0);
    atExit(SetShutdownSequenceStarted);
    KVReport::verbose("WinMain: just before main program loop.\n");

    if (const char* n = std::getenv("KV_QUIT_AFTER_FRAMES")) {
        long v = std::strtol(n, nullptr, 10);
        if (v > 0) g_framesLeft = int32_t(std::min(v, 1L << 30));
    }

    const int exitCode = RunMainLoop(reference, frameUpdate);

    LanguageManager::shutdown();
    KillCursorTimer();
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) player->Release();
    delete inputWindow;
    inputWindow = nullptr;
    ShardConnections::DeleteAll(); // every connection, the current one included
    delete netInfo;
    TextManager::CloseJournalFile();
    MultiPreview::Shutdown();
    delete g_messengerSocket;
    g_messengerSocket = nullptr;
    Display::SetPresentTarget(nullptr);
    ControlChannel::shutdown();
    g_presentTarget.reset();
    return exitCode;
}
