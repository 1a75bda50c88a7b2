#include "media/IntroMovie.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "core/CUnicodeString.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MpegStream.h"
#include "platform/PresentTarget.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "render/UnicodeFont.h"
#include "ui/MouseManager.h"

bool moviePlaying = false;
KV_HOOK_TABLE(IntroMovieHooks, introMovieHooks)

void InstallIntroMovieMedia() {
    introMovieHooks.measureText = IntroMeasureText;
    introMovieHooks.drawText = IntroDrawText;
    introMovieHooks.musicEnabled = MusicManager::IsEnabled;
    introMovieHooks.enableMusic = MusicManager::Enable;
}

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

// Takes one waiting message of either part; true stops the part. A key, a click (the MPEG
// part also stops at the middle button) or the restore command stops it without being
// handed on; quitting or closing ends the whole intro and goes back on the queue for the
// main loop. In the Qm part a paint clears the screen first.
bool takeMovieMessage(bool mpegPart) {
    plat::Msg msg;
    if (!plat::peekMessage(msg)) return false;
    switch (msg.message) {
    case plat::WM_KEYDOWN:
    case plat::WM_LBUTTONDOWN:
    case plat::WM_RBUTTONDOWN: return true;
    case plat::WM_MBUTTONDOWN:
        if (mpegPart) return true;
        break;
    case plat::WM_SYSCOMMAND:
        if (msg.wParam == plat::SC_RESTORE) return true;
        plat::dispatchMessage(msg);
        return false;
    case plat::WM_QUIT:
        g_abandoned = true;
        plat::postQuitMessage(int32_t(msg.wParam));
        return true;
    case plat::WM_CLOSE:
        // Closed after the intro, so nothing draws on a window that is gone.
        g_abandoned = true;
        plat::postMessage(msg.message, msg.wParam, msg.lParam);
        return true;
    case plat::WM_PAINT:
        if (mpegPart) break;
        clearScreen();
        plat::dispatchMessage(msg);
        return false;
    default: break;
    }
    plat::translateMessage(msg);
    plat::dispatchMessage(msg);
    return false;
}

// The movie's sound: a looping ring on the sound device, kept about a third of a second
// ahead of its play cursor from the decoded samples, padded with silence when they run out
// so the ring never replays old sound.
class MpegSound {
public:
    ~MpegSound() { delete m_buffer; }
    bool start(int32_t rate) {
        if (rate <= 0 || !plat::audioIsOpen()) return false;
        m_buffer = plat::AudioBuffer::create(uint32_t(rate) * 4, 2, uint32_t(rate));
        if (!m_buffer) return false;
        m_ring = m_buffer->size();
        m_ahead = (uint32_t(rate) / 3) * 4;
        m_minimum = (uint32_t(rate) / 20) * 4;
        return true;
    }
    void feed(plat::MpegStream& stream) {
        if (!m_buffer) return;
        uint32_t play = 0, write = 0;
        if (m_buffer->getCurrentPosition(&play, &write) != plat::AudioResult::Ok) return;
        m_played += (play + m_ring - m_lastPlay) % m_ring;
        m_lastPlay = play;
        if (m_written < m_played) m_written = m_played; // it ran dry: start again at the cursor
        const uint64_t queued = m_written - m_played;
        if (queued >= m_ahead) return;
        const uint32_t want = uint32_t(m_ahead - queued);
        const uint32_t have = uint32_t(std::min<size_t>(stream.audioFramesQueued() * 4, want));
        // Silence only when what is queued is about to run out.
        const uint32_t pad = have == 0 && queued < m_minimum ? m_minimum : 0;
        const uint32_t bytes = have + pad;
        if (bytes == 0) return;
        void *p1 = nullptr, *p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        if (m_buffer->lock(uint32_t(m_written % m_ring), bytes, &p1, &n1, &p2, &n2) != plat::AudioResult::Ok) return;
        fillPiece(stream, static_cast<int16_t*>(p1), n1);
        if (p2) fillPiece(stream, static_cast<int16_t*>(p2), n2);
        m_buffer->unlock();
        m_written += n1 + n2;
        if (!m_started) m_started = m_buffer->play(true) == plat::AudioResult::Ok;
    }

private:
    static void fillPiece(plat::MpegStream& stream, int16_t* out, uint32_t bytes) {
        const size_t frames = bytes / 4;
        const size_t got = stream.takeAudio(out, frames);
        std::fill(out + got * 2, out + frames * 2, int16_t(0));
    }
    plat::AudioBuffer* m_buffer = nullptr;
    uint32_t m_ring = 0;
    uint32_t m_ahead = 0;
    uint32_t m_minimum = 0;
    uint32_t m_lastPlay = 0;
    uint64_t m_played = 0;
    uint64_t m_written = 0;
    bool m_started = false;
};

// Copies the frame's source part to the top left of the screen, clipped to it.
void presentMpegFrame(plat::PresentTarget& target, const plat::MpegFrame& frame) {
    const MpegPlacement at = PlaceMpegFrame(frame.width, frame.height);
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    plat::LockedSurface out;
    const plat::LockStatus status = target.lock(out);
    if (status == plat::LockStatus::Lost) {
        target.restore();
        return;
    }
    if (status != plat::LockStatus::Ok) return;
    const int32_t w = std::min(at.width, out.width - at.dstX);
    const int32_t h = std::min(at.height, out.height - at.dstY);
    for (int32_t y = 0; y < h; ++y) {
        const uint16_t* src = frame.pixels + size_t(at.srcY + y) * size_t(frame.pitch) + size_t(at.srcX);
        std::copy(src, src + std::max(w, 0), out.pixels + size_t(at.dstY + y) * size_t(out.pitch) + size_t(at.dstX));
    }
    target.unlock();
    target.present();
}

} // namespace

MpegPlacement PlaceMpegFrame(int32_t width, int32_t height) {
    // Each axis on its own: one that fits is shown whole, one that does not shows its centre.
    MpegPlacement p;
    p.width = std::min(width, 640);
    p.height = std::min(height, 480);
    p.srcX = width > 640 ? width / 2 - 320 : 0;
    p.srcY = height > 480 ? height / 2 - 240 : 0;
    return p;
}

bool OpenMultiMediaStream(const char* path, plat::Pixel16 format, std::unique_ptr<plat::MpegStream>& out) {
    std::string error;
    out = plat::MpegStream::open(path, format, &error);
    if (!out) std::printf("OpenMultiMediaStream: %s\n", error.c_str());
    return out != nullptr;
}

bool RenderMultiMediaStream(plat::PresentTarget& target, plat::MpegStream& stream) {
    MpegSound sound;
    if (stream.hasAudio()) sound.start(stream.audioRate());
    const uint32_t start = plat::getTickCount();
    for (;;) {
        plat::MpegFrame frame;
        const plat::MpegStream::Next next = stream.nextFrame(frame);
        if (next == plat::MpegStream::Next::Error) {
            std::printf("RenderMultiMediaStream: %s\n", stream.lastError().c_str());
            return false;
        }
        if (next == plat::MpegStream::Next::End) return true;
        // Wait for the frame's time, keeping the sound fed meanwhile.
        const uint32_t due = uint32_t(frame.seconds * 1000.0);
        for (;;) {
            sound.feed(stream);
            const uint32_t now = plat::getTickCount() - start;
            if (now >= due) break;
            plat::sleepMs(std::min<uint32_t>(due - now, 10));
        }
        presentMpegFrame(target, frame);
        if (takeMovieMessage(true)) return true;
    }
}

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
    return takeMovieMessage(false) ? 1 : 0;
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
    const int32_t musicWasOn = introMovieHooks.musicEnabled();
    g_pumpCount = 0;
    introMovieHooks.enableMusic(0);

    // The movie plays its sound whatever the Sound setting. With sound switched off the
    // device is open but its output stands stopped, so no play cursor would move and the
    // movie, paced by its sound, would wait out every frame in silence: the output runs
    // while the intro plays and is stopped again after it.
    const bool outputStarted =
        plat::audioIsOpen() && !plat::primaryPlaying() && plat::playPrimary() == plat::AudioResult::Ok;

    QmSetTextMeasureCallback(introMovieHooks.measureText);
    QmSetTextDrawCallback(introMovieHooks.drawText);
    QmSetTextSection(introMovieHooks.introSection());

    if (!wve.empty()) QmPlayFile(wve.c_str(), params);
    if (!mpg.empty() && !g_abandoned) {
        std::unique_ptr<plat::MpegStream> stream;
        if (OpenMultiMediaStream(mpg.c_str(), format, stream)) {
            // A movie smaller than the screen leaves nothing of what was there before.
            clearScreen();
            RenderMultiMediaStream(*target, *stream);
        }
    }

    QmSetTextSection(nullptr);
    if (outputStarted) plat::stopPrimary();
    MouseManager::EnableCursorDrawing(1);
    moviePlaying = false;
    introMovieHooks.enableMusic(musicWasOn);
    g_params.reset();
}
