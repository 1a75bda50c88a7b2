// The entry point WinMain: start-up, the main window, the main loop, shutdown.
#include "app/multcli.h"

#include "app/AppHooks.h"
#include "app/CApp.h"
#include "app/ControlChannel.h"
#include "app/InstallKey.h"
#include "app/LanguageManager.h"
#include "app/StartGumps.h"
#include "app/config.h"
#include "core/AppState.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/TextManager.h"
#include "ingame/WeatherManager.h"
#include "media/IntroMovie.h"
#include "media/MusicManager.h"
#include "media/SoundManager.h"
#include "net/CClientSock.h"
#include "net/CGMSSock.h"
#include "net/CNetInfo.h"
#include "net/LanguageTranslationServer.h"
#include "net/PingServers.h"
#include "net/ShardConnection.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/MouseManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MultiPreview.h"
#include "world/animedit.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace plat;

namespace {

// Message boxes also go into the log; the report facility's own boxes are logged already.
void logMessageBox(const char* caption, const char* text) {
    std::string c = caption ? caption : "", t = text ? text : "";
    // rfind with position 0 tests only the start of the caption, so a caption that has
    // "KVReport::" further in is still logged.
    if (c.rfind("KVReport::", 0) == 0) return;
    KVReport::message("MessageBox: %s%s%s\n", c.c_str(), c.empty() ? "" : ": ", t.c_str());
}

// Registered late in WinMain: exit handlers run in reverse order, so the flag is up before the
// handlers registered earlier do their work.
void SetShutdownSequenceStarted() {
    shutdownSequenceStarted = true;
    KVReport::verbose("SetShutdownSequenceStarted\n");
}

// -1 means no limit; 0 means the close has already been requested.
int32_t g_framesLeft = -1; // KV_QUIT_AFTER_FRAMES: drawn frames until the window closes

// The update comes first, so the last counted frame is complete before the close request. Passes
// with noDraw set don't count. With 3, the third drawn frame takes the count to 0 and requests the
// close; later frames find 0 and don't ask again.
void frameUpdate(int32_t noDraw) {
    CApp::Update(noDraw);
    if (noDraw || g_framesLeft < 0) return;
    if (g_framesLeft > 0 && --g_framesLeft == 0) requestClose();
}

} // namespace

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
    if (findWindowClass(kMainWindowClass)) {
        // This test must stay ahead of CreateMainWindow, or the program could find its own window
        // and quit.
        sayAnotherCopyRuns();
        messageBox("Another copy of KV is already running!", "", MB_OK_INFO);
        exitProcess(0);
    }

    // Exit handlers registered from here on run before KVReport::stop, so they can still write to
    // the log.
    RunStartupSteps(StartupScope::Program, atExit);

    CreateMainWindow(instance, commandLine, showCommand);
    if (systemCursorVisible) SetSystemCursorVisible(false);
    MouseManager::EnableCursorDrawing(1);
    SoundManager::Init();
    CNetInfo* netInfo = new CNetInfo();
    LanguageManager::startup();

    if (ShowIntroAnim || ClientFirstLaunch) {
        PlayIntroMovie();
        // Written back at once, so that the next start plays the intro only if ShowIntroAnim asks
        // for it.
        if (ClientFirstLaunch) saveConfigDirective(CFG_ClientFirstLaunch, "no");
    }

    delete g_messengerSocket;
    g_messengerSocket = new CGMSSock();

    StartGumps::create();
    inputWindow = new CInputWindow();
    setKeyboardFocus();
    g_currentSocket = ShardConnections::Create();

    // Taken after the slow start-up work, so that the time spent there isn't counted in the loop's
    // reference.
    uint32_t reference = getTickCount();
    MusicManager::PlaySong(8, 1, 0);
    atExit(SetShutdownSequenceStarted);
    KVReport::verbose("WinMain: just before main program loop.\n");

    if (const char* n = std::getenv("KV_QUIT_AFTER_FRAMES")) {
        long v = std::strtol(n, nullptr, 10);
        // Text that is no number gives 0 and leaves the limit off; the cap keeps a large value
        // within int32_t.
        if (v > 0) g_framesLeft = int32_t(std::min(v, 1L << 30));
    }

    const int exitCode = RunMainLoop(reference, frameUpdate);

    LanguageManager::shutdown();
    KillCursorTimer();
    // There is no player when the program closes before entering the world.
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) player->Release();
    delete inputWindow;
    inputWindow = nullptr;
    ShardConnections::DeleteAll(); // every connection, the current one included
    delete netInfo;
    TextManager::CloseJournalFile();
    MultiPreview::Shutdown();
    delete g_messengerSocket;
    g_messengerSocket = nullptr;
    // Display lets go of the target before ReleasePresentTarget frees it below.
    Display::SetPresentTarget(nullptr);
    ControlChannel::shutdown();
    ReleasePresentTarget();
    return exitCode;
}
