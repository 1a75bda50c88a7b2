// Where a finished frame goes: a 16-bit pixel surface that the game locks, fills and
// presents. The SDL backend is a streaming texture of the window's renderer (windowed, or
// full screen on the desktop at a logical size scaled with nearest-neighbour sampling and
// letterboxing); the memory backend keeps the presented frame for tests to read back.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

enum class Pixel16 { RGB555, RGB565 };

enum class LockStatus {
    Ok,     // pixels may be written until unlock()
    Lost,   // the device or render target was reset: call restore(), skip this frame
    Failed, // nothing to write into this frame
};

struct LockedSurface {
    uint16_t* pixels = nullptr;
    int32_t pitch = 0; // in pixels
    int32_t width = 0;
    int32_t height = 0;
    Pixel16 format = Pixel16::RGB555;
};

class PresentTarget {
public:
    virtual ~PresentTarget() = default;
    // Makes the surface width x height pixels of the given format (nothing when it already
    // is). False when it cannot be made.
    virtual bool configure(int32_t width, int32_t height, Pixel16 format) = 0;
    virtual LockStatus lock(LockedSurface& out) = 0;
    virtual void unlock() = 0;
    // Shows what was last unlocked.
    virtual bool present() = 0;
    // Full screen on the desktop with the given logical size, or back to the window.
    virtual bool setFullScreen(bool on, int32_t logicalWidth, int32_t logicalHeight) = 0;
    virtual bool isFullScreen() const = 0;
    // The pixel layout of the surface in full screen (a 16-bit display mode's layout).
    virtual Pixel16 fullScreenFormat() const = 0;
    // Called by the event pump when the renderer reports a device or target reset; the
    // next lock() answers Lost.
    virtual void markLost() = 0;
    // Recreates what a reset destroyed. False when that failed too.
    virtual bool restore() = 0;

    // The last presented frame, for the software cursor between frames: its size and
    // layout, a rectangle of it read back, and a rectangle of it replaced and shown at once
    // (the next full frame replaces it). Pixels are in the surface's layout; rectangles
    // outside the frame are refused.
    virtual int32_t frameWidth() const = 0;
    virtual int32_t frameHeight() const = 0;
    virtual Pixel16 format() const = 0;
    virtual bool readFrameRect(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t* out, int32_t pitch) const = 0;
    virtual bool presentRect(int32_t x, int32_t y, int32_t w, int32_t h, const uint16_t* pixels, int32_t pitch) = 0;
};

// The headless backend: a pixel array with an optional row padding, so that callers that
// ignore the pitch are caught; the frame is copied out at every present().
class MemoryPresentTarget : public PresentTarget {
public:
    bool configure(int32_t width, int32_t height, Pixel16 format) override;
    LockStatus lock(LockedSurface& out) override;
    void unlock() override;
    bool present() override;
    bool setFullScreen(bool on, int32_t logicalWidth, int32_t logicalHeight) override;
    bool isFullScreen() const override { return m_fullScreen; }
    Pixel16 fullScreenFormat() const override { return m_fullScreenFormat; }
    void markLost() override { m_lost = true; }
    bool restore() override;
    int32_t frameWidth() const override { return m_width; }
    int32_t frameHeight() const override { return m_height; }
    Pixel16 format() const override { return m_format; }
    bool readFrameRect(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t* out, int32_t pitch) const override;
    bool presentRect(int32_t x, int32_t y, int32_t w, int32_t h, const uint16_t* pixels, int32_t pitch) override;

    // Test controls.
    void setRowPadding(int32_t pixels) { m_padding = pixels < 0 ? 0 : pixels; }
    void setFullScreenFormat(Pixel16 f) { m_fullScreenFormat = f; }
    void failNextLocks(int32_t n) { m_failLocks = n; }
    void refuseFullScreen(bool refuse) { m_refuseFullScreen = refuse; }
    void refuseConfigure(bool refuse) { m_refuseConfigure = refuse; }
    // Off: present() only counts, the frame is not copied out (for timing the copy in).
    void keepFrames(bool keep) { m_keepFrames = keep; }

    // What the last present() showed: width x height pixels, rows packed.
    const std::vector<uint16_t>& frame() const { return m_frame; }
    uint16_t frameAt(int32_t x, int32_t y) const { return m_frame[size_t(y) * size_t(m_width) + size_t(x)]; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t presents() const { return m_presents; }
    // Rectangles shown by presentRect.
    int32_t rectPresents() const { return m_rectPresents; }
    int32_t restores() const { return m_restores; }
    int32_t logicalWidth() const { return m_logicalWidth; }
    int32_t logicalHeight() const { return m_logicalHeight; }
    bool isLocked() const { return m_locked; }
    // The surface itself, padding included (what lock() hands out).
    std::vector<uint16_t>& surface() { return m_surface; }
    int32_t pitch() const { return m_width + m_padding; }

private:
    std::vector<uint16_t> m_surface;
    std::vector<uint16_t> m_frame;
    int32_t m_width = 0, m_height = 0, m_padding = 0;
    Pixel16 m_format = Pixel16::RGB555;
    Pixel16 m_fullScreenFormat = Pixel16::RGB565;
    bool m_fullScreen = false, m_lost = false, m_locked = false;
    bool m_refuseFullScreen = false, m_refuseConfigure = false, m_keepFrames = true;
    int32_t m_failLocks = 0, m_presents = 0, m_restores = 0, m_rectPresents = 0;
    int32_t m_logicalWidth = 0, m_logicalHeight = 0;
};

// The SDL backend. `sdlWindow` is the SDL_Window of the main window; with null the target
// opens a window of its own (titled `title`) at the first configure(), for tools and tests.
// Returns null when no renderer can be made.
std::unique_ptr<PresentTarget> createSdlPresentTarget(void* sdlWindow, const char* title);

// Reads back what the SDL target would show (renders the texture again without presenting),
// as 0xAARRGGBB pixels of the renderer's output size. False for a non-SDL target.
bool readSdlPresentTarget(PresentTarget& target, std::vector<uint32_t>& argb, int32_t& width, int32_t& height);

} // namespace plat
