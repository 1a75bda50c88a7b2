#include "platform/PresentTarget.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace plat {

// ---- memory backend ----

bool MemoryPresentTarget::configure(int32_t width, int32_t height, Pixel16 format) {
    if (m_refuseConfigure || width <= 0 || height <= 0) return false;
    if (width == m_width && height == m_height && format == m_format && !m_surface.empty()) return true;
    m_width = width;
    m_height = height;
    m_format = format;
    m_surface.assign(size_t(width + m_padding) * size_t(height), 0);
    m_frame.assign(size_t(width) * size_t(height), 0);
    return true;
}

LockStatus MemoryPresentTarget::lock(LockedSurface& out) {
    if (m_lost) return LockStatus::Lost;
    if (m_failLocks > 0) {
        --m_failLocks;
        return LockStatus::Failed;
    }
    if (m_surface.empty() || m_locked) return LockStatus::Failed;
    m_locked = true;
    out.pixels = m_surface.data();
    out.pitch = m_width + m_padding;
    out.width = m_width;
    out.height = m_height;
    out.format = m_format;
    return LockStatus::Ok;
}

void MemoryPresentTarget::unlock() { m_locked = false; }

bool MemoryPresentTarget::present() {
    if (m_surface.empty()) return false;
    const int32_t pitch = m_width + m_padding;
    for (int32_t y = 0; m_keepFrames && y < m_height; ++y)
        std::memcpy(&m_frame[size_t(y) * size_t(m_width)], &m_surface[size_t(y) * size_t(pitch)], size_t(m_width) * 2);
    ++m_presents;
    return true;
}

namespace {
bool insideFrame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t width, int32_t height) {
    return x >= 0 && y >= 0 && w > 0 && h > 0 && int64_t(x) + w <= width && int64_t(y) + h <= height;
}
// Copies a w x h rectangle between two row-major pixel arrays.
void copyRect(uint16_t* to, int32_t toPitch, const uint16_t* from, int32_t fromPitch, int32_t w, int32_t h) {
    for (int32_t r = 0; r < h; ++r)
        std::memcpy(to + size_t(r) * size_t(toPitch), from + size_t(r) * size_t(fromPitch), size_t(w) * 2);
}
} // namespace

bool MemoryPresentTarget::readFrameRect(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t* out, int32_t pitch) const {
    if (!out || m_frame.empty() || !insideFrame(x, y, w, h, m_width, m_height)) return false;
    copyRect(out, pitch, &m_frame[size_t(y) * size_t(m_width) + size_t(x)], m_width, w, h);
    return true;
}

bool MemoryPresentTarget::presentRect(int32_t x, int32_t y, int32_t w, int32_t h, const uint16_t* pixels, int32_t pitch) {
    if (!pixels || m_frame.empty() || !insideFrame(x, y, w, h, m_width, m_height)) return false;
    copyRect(&m_frame[size_t(y) * size_t(m_width) + size_t(x)], m_width, pixels, pitch, w, h);
    ++m_rectPresents;
    return true;
}

bool MemoryPresentTarget::setFullScreen(bool on, int32_t logicalWidth, int32_t logicalHeight) {
    if (on && m_refuseFullScreen) return false;
    m_fullScreen = on;
    m_logicalWidth = on ? logicalWidth : 0;
    m_logicalHeight = on ? logicalHeight : 0;
    return true;
}

bool MemoryPresentTarget::restore() {
    m_lost = false;
    ++m_restores;
    return true;
}

// ---- SDL backend ----

namespace {

// The frame is written into a copy of our own; unlock() hands it to the texture only when it
// differs from the frame on the screen, and present() renders only then, or when the window
// system asks for the picture again (exposed, resized, shown, full screen switched, the
// texture made anew). An idle game presents the same frame twenty times a second, and
// converting and rendering it is most of what an idle client costs.
class SdlPresentTarget : public PresentTarget {
public:
    SdlPresentTarget(SDL_Window* window, const char* title) : m_window(window), m_ownWindow(window == nullptr) {
        if (title) m_title = title;
        SDL_AddEventWatch(watchWindow, this);
    }
    ~SdlPresentTarget() override {
        SDL_DelEventWatch(watchWindow, this);
        if (m_texture) SDL_DestroyTexture(m_texture);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        if (m_ownWindow && m_window) SDL_DestroyWindow(m_window);
    }

    bool init() {
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        return true;
    }

    bool configure(int32_t width, int32_t height, Pixel16 format) override {
        if (width <= 0 || height <= 0) return false;
        if (m_texture && width == m_width && height == m_height && format == m_format) return true;
        if (!m_window) {
            m_window = SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
            if (!m_window) return false;
        }
        if (!m_renderer && !makeRenderer()) return false;
        if (!m_fullScreen) SDL_SetWindowSize(m_window, width, height);
        m_width = width;
        m_height = height;
        m_format = format;
        return makeTexture();
    }

    LockStatus lock(LockedSurface& out) override {
        if (m_lost) return LockStatus::Lost;
        if (!m_texture) return LockStatus::Failed;
        out.pixels = m_frame.data();
        out.pitch = m_width;
        out.width = m_width;
        out.height = m_height;
        out.format = m_format;
        return LockStatus::Ok;
    }

    void unlock() override {
        if (!m_texture) return;
        const bool repaint = m_repaint.exchange(false);
        if (!repaint && m_frame == m_shown) return;
        if (SDL_UpdateTexture(m_texture, nullptr, m_frame.data(), m_width * 2) != 0) {
            m_repaint = true;
            return;
        }
        m_shown = m_frame;
        m_pending = true;
    }

    bool present() override {
        if (!m_renderer || !m_texture) return false;
        if (!m_pending) return true; // the screen shows this frame already
        draw();
        SDL_RenderPresent(m_renderer);
        m_pending = false;
        return true;
    }

    bool setFullScreen(bool on, int32_t logicalWidth, int32_t logicalHeight) override {
        if (!m_window) {
            m_window = SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        logicalWidth > 0 ? logicalWidth : 640, logicalHeight > 0 ? logicalHeight : 480, 0);
            if (!m_window) return false;
        }
        if (!m_renderer && !makeRenderer()) return false;
        if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
        m_fullScreen = on;
        m_repaint = true;
        if (on) {
            SDL_RenderSetLogicalSize(m_renderer, logicalWidth, logicalHeight);
        } else {
            SDL_RenderSetLogicalSize(m_renderer, 0, 0);
        }
        return true;
    }

    int32_t frameWidth() const override { return m_texture ? m_width : 0; }
    int32_t frameHeight() const override { return m_texture ? m_height : 0; }
    Pixel16 format() const override { return m_format; }
    bool readFrameRect(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t* out, int32_t pitch) const override {
        if (!out || m_shown.empty() || !insideFrame(x, y, w, h, m_width, m_height)) return false;
        copyRect(out, pitch, &m_shown[size_t(y) * size_t(m_width) + size_t(x)], m_width, w, h);
        return true;
    }
    bool presentRect(int32_t x, int32_t y, int32_t w, int32_t h, const uint16_t* pixels, int32_t pitch) override {
        if (!pixels || !m_renderer || !m_texture || m_shown.empty() || !insideFrame(x, y, w, h, m_width, m_height))
            return false;
        copyRect(&m_shown[size_t(y) * size_t(m_width) + size_t(x)], m_width, pixels, pitch, w, h);
        const SDL_Rect rect{x, y, w, h};
        if (SDL_UpdateTexture(m_texture, &rect, pixels, pitch * 2) != 0) return false;
        draw();
        SDL_RenderPresent(m_renderer);
        return true;
    }

    bool isFullScreen() const override { return m_fullScreen; }
    // A 16-bit display mode of the kind full screen used to switch to is 5-6-5.
    Pixel16 fullScreenFormat() const override { return Pixel16::RGB565; }
    void markLost() override { m_lost = true; }

    bool restore() override {
        m_lost = false;
        if (!m_renderer) return false;
        return makeTexture();
    }

    bool read(std::vector<uint32_t>& argb, int32_t& width, int32_t& height) {
        if (!m_renderer || !m_texture) return false;
        draw();
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0) return false;
        argb.assign(size_t(w) * size_t(h), 0);
        if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4) != 0) return false;
        width = w;
        height = h;
        return true;
    }

private:
    bool makeRenderer() {
        m_renderer = SDL_CreateRenderer(m_window, -1, 0);
        if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        return m_renderer != nullptr;
    }
    bool makeTexture() {
        if (m_texture) SDL_DestroyTexture(m_texture);
        m_texture = SDL_CreateTexture(m_renderer, m_format == Pixel16::RGB565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555,
                                      SDL_TEXTUREACCESS_STREAMING, m_width, m_height);
        if (!m_texture) return false;
        m_frame.assign(size_t(m_width) * size_t(m_height), 0);
        m_shown.clear();
        m_repaint = true;
        // Never blurred: a scaled full-screen view keeps its hard pixel edges.
        SDL_SetTextureScaleMode(m_texture, SDL_ScaleModeNearest);
        return true;
    }
    void draw() {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    }

    // Window events that make the window system forget the picture; called on the thread
    // that queues the event.
    static int watchWindow(void* self, SDL_Event* e) {
        auto* t = static_cast<SdlPresentTarget*>(self);
        if (e->type != SDL_WINDOWEVENT || !t->m_window || e->window.windowID != SDL_GetWindowID(t->m_window)) return 0;
        switch (e->window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: t->m_repaint = true; break;
        default: break;
        }
        return 0;
    }

    SDL_Window* m_window = nullptr;
    bool m_ownWindow = false;
    std::vector<uint16_t> m_frame; // written between lock() and unlock()
    std::vector<uint16_t> m_shown; // what the texture and the screen hold
    std::atomic<bool> m_repaint{true};
    bool m_pending = false; // the texture holds a frame not yet presented
    std::string m_title = "Kelvarn Online";
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int32_t m_width = 0, m_height = 0;
    Pixel16 m_format = Pixel16::RGB555;
    bool m_fullScreen = false;
    bool m_lost = false;
};

} // namespace

std::unique_ptr<PresentTarget> createSdlPresentTarget(void* sdlWindow, const char* title) {
    auto t = std::make_unique<SdlPresentTarget>(static_cast<SDL_Window*>(sdlWindow), title);
    if (!t->init()) return nullptr;
    return t;
}

bool readSdlPresentTarget(PresentTarget& target, std::vector<uint32_t>& argb, int32_t& width, int32_t& height) {
    auto* sdl = dynamic_cast<SdlPresentTarget*>(&target);
    return sdl && sdl->read(argb, width, height);
}

} // namespace plat
