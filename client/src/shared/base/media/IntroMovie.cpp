#include "media/IntroMovie.h"

#include <memory>
#include <mutex>
#include <string>

#include "core/CUnicodeString.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "platform/Files.h"
#include "platform/PresentTarget.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "render/UnicodeFont.h"
#include "ui/MouseManager.h"

bool moviePlaying = false;
IntroMovieHooks introMovieHooks;

namespace {

// The intro's parameters, reachable from the player and its callback while it plays.
std::unique_ptr<QmPlayParams> g_params;
int32_t g_pumpCount = 0;
bool g_abandoned = false;

// The file under the install folder when it opens there, else under the CD folder, else
// empty.
std::string findMovieFile(const char* name) {
    for (const std::string& path : {FileManager::hdFilePath(name), FileManager::cdFilePath(name)}) {
        if (path.empty()) continue;
        if (std::FILE* f = plat::openFile(path.c_str(), "rb")) {
            std::fclose(f);
            return path;
        }
    }
    return {};
}

void clearScreen() {
    plat::PresentTarget* target = Display::GetPresentTarget();
    if (!target) return;
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    plat::LockedSurface out;
    if (target->lock(out) != plat::LockStatus::Ok) return;
    ClearSurface(WholeSurface(out.pixels, out.pitch, out.width, out.height));
    target->unlock();
    target->present();
}

} // namespace

bool IntroMovieAbandoned() { return g_abandoned; }

void IntroMeasureText(const CUnicodeString* text, int32_t& width, int32_t& height) {
    int32_t third = 0;
    width = height = 0;
    if (text && text->GetText()) UnicodeCalcInfo(text->GetText(), &width, &height, &third);
}

void IntroDrawText(const Surface& target, const CUnicodeString* text, int32_t x, int32_t y, uint16_t colour) {
    if (text && text->GetText()) UnicodeDrawString(target, text->GetText(), x, y, colour);
}

int32_t MoviePumpMessages() {
    if (++g_pumpCount == 2) clearScreen();
    plat::Msg msg;
    if (!plat::peekMessage(msg)) return 0;
    switch (msg.message) {
    case plat::WM_KEYDOWN:
    case plat::WM_LBUTTONDOWN:
    case plat::WM_RBUTTONDOWN: return 1;
    case plat::WM_SYSCOMMAND:
        if (msg.wParam == plat::SC_RESTORE) return 1;
        plat::dispatchMessage(msg);
        return 0;
    case plat::WM_QUIT:
        // The main loop must still see it.
        g_abandoned = true;
        plat::postQuitMessage(int32_t(msg.wParam));
        return 1;
    case plat::WM_CLOSE:
        // Closed after the intro, so nothing draws on a window that is gone.
        g_abandoned = true;
        plat::postMessage(msg.message, msg.wParam, msg.lParam);
        return 1;
    case plat::WM_PAINT:
        clearScreen();
        plat::dispatchMessage(msg);
        return 0;
    default:
        plat::translateMessage(msg);
        plat::dispatchMessage(msg);
        return 0;
    }
}

void PlayIntroMovie() {
    g_abandoned = false;
    if (plat::windowHiddenOrMinimised()) return;
    const std::string wve = findMovieFile("music\\intro.wve");
    const std::string mpg = findMovieFile("music\\intro.mpg");
    if (wve.empty() && mpg.empty()) return;

    plat::PresentTarget* target = Display::GetPresentTarget();
    int32_t width = 0, height = 0;
    plat::getClientSize(width, height);
    const bool fullScreen = Display::IsFullScreenActive();
    const plat::Pixel16 format = fullScreen ? target ? target->fullScreenFormat() : plat::Pixel16::RGB565
                                 : Display::IsSurface565() ? plat::Pixel16::RGB565
                                                           : plat::Pixel16::RGB555;
    if (!target || !target->configure(width, height, format)) {
        plat::messageBox("Failed to create primary surface.", "Note!");
        return;
    }

    g_params = std::make_unique<QmPlayParams>();
    QmPlayParams& params = *g_params;
    params.destination = target;
    if (format == plat::Pixel16::RGB565) {
        params.redMask = 0xF800;
        params.greenMask = 0x07E0;
    }
    params.frameCallback = MoviePumpMessages;
    params.flags = QM_PLAY_AUDIO | QM_FRAME_CALLBACK | QM_LINE_SKIP | QM_DOUBLE_PIXELS;
    if (fullScreen) {
        params.flags |= QM_CENTRE_X | QM_CENTRE_Y;
    } else {
        // Positions are the present target's own, which is the client area.
        params.flags |= QM_ADD_X | QM_ADD_Y;
        params.xOffset = (width - 640) / 2;
        params.yOffset = (height - 480) / 2;
    }

    moviePlaying = true;
    MouseManager::EnableCursorDrawing(0);
    const bool music = introMovieHooks.musicEnabled && introMovieHooks.enableMusic;
    const int32_t musicWasOn = music ? introMovieHooks.musicEnabled() : 0;
    g_pumpCount = 0;
    if (music) introMovieHooks.enableMusic(0);

    QmSetTextMeasureCallback(introMovieHooks.measureText);
    QmSetTextDrawCallback(introMovieHooks.drawText);
    QmSetTextSection(introMovieHooks.introSection ? introMovieHooks.introSection() : nullptr);

    if (!wve.empty()) QmPlayFile(wve.c_str(), params);
    if (!mpg.empty() && !g_abandoned) {
        // The MPEG part is not played yet.
        KVReport::verbose("PlayIntroMovie: '%s' is not played (no MPEG player)\n", mpg.c_str());
    }

    QmSetTextSection(nullptr);
    MouseManager::EnableCursorDrawing(1);
    moviePlaying = false;
    if (music) introMovieHooks.enableMusic(musicWasOn);
    g_params.reset();
}
