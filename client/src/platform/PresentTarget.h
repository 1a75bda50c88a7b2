// Where a finished frame goes: a 16-bit pixel surface that the game locks, fills and
// presents. The surface keeps its pixels from one frame to the next, so a frame may rewrite
// only what it changed and say so; the target then shows only what differs from the screen.
// The SDL backend shows the frame either through a streaming texture of the window's
// renderer or, where that renderer draws in software (SDL's own, or a software GL driver),
// by writing the changed pixels straight into the window's surface; windowed the picture
// fills the window, full screen it is scaled to a logical size with nearest-neighbour
// sampling and letterboxing. The memory backend keeps the presented frame for tests to read
// back.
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
    // The surface is new or was reset: its pixels are undefined and the whole of it must be
    // written this time.
    bool fresh = true;
    // How often the surface was handed back so far: a writer that finds it moved on since
    // its own last unlock knows another wrote the surface meanwhile.
    uint64_t unlocks = 0;
};

struct PixelRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// What a target handed to the display so far: the bytes of frame pixels (two a pixel,
// whatever the display converts them to) and the rectangles they came in.
struct PresentStats {
    uint64_t uploadedBytes = 0;
    uint64_t uploadedRects = 0;
};

class PresentTarget {
public:
    virtual ~PresentTarget() = default;
    // Makes the surface width x height pixels of the given format (nothing when it already
    // is). False when it cannot be made.
    virtual bool configure(int32_t width, int32_t height, Pixel16 format) = 0;
    virtual LockStatus lock(LockedSurface& out) = 0;
    // Hands the surface back; anything in it may have changed.
    virtual void unlock() = 0;
    // Hands the surface back after only the listed rectangles were written: every pixel
    // outside them is as the last unlock left it. (Rectangles may overlap and reach past the
    // surface; they are clipped.)
    virtual void unlockChanged(const PixelRect* rects, int32_t count) = 0;
    // Shows what was last unlocked: the pixels that differ from what the screen shows, and
    // nothing when none does.
    virtual bool present() = 0;
    // Shows the frame last presented once more, unchanged: only where the window system
    // lost the picture is anything drawn. It counts as a present.
    virtual bool presentUnchanged() = 0;
    // How often the surface was handed back so far (what lock() reports as `unlocks`).
    virtual uint64_t unlockCount() const = 0;
    // The target was reset (or never made): the next lock() does not answer Ok.
    virtual bool isLost() const = 0;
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
    virtual PresentStats stats() const = 0;
};

// The headless backend: a pixel array with an optional row padding, so that callers that
// ignore the pitch are caught; at every present() what differs from the frame shown last is
// copied out (everything when present() comes without an unlock), and counted in stats().
class MemoryPresentTarget : public PresentTarget {
public:
    bool configure(int32_t width, int32_t height, Pixel16 format) override;
    LockStatus lock(LockedSurface& out) override;
    void unlock() override;
    void unlockChanged(const PixelRect* rects, int32_t count) override;
    bool present() override;
    bool presentUnchanged() override;
    uint64_t unlockCount() const override { return m_unlocks; }
    bool isLost() const override { return m_lost || m_surface.empty(); }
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
    PresentStats stats() const override { return m_stats; }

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
    // Of those, the presents of an unchanged frame.
    int32_t unchangedPresents() const { return m_unchangedPresents; }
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
    std::vector<PixelRect> m_changed; // written since the last present (unlockChanged)
    bool m_allChanged = true;         // unlock(), or no unlock since the last present
    bool m_unlocked = false;
    bool m_fresh = true;
    uint64_t m_unlocks = 0;
    int32_t m_width = 0, m_height = 0, m_padding = 0;
    Pixel16 m_format = Pixel16::RGB555;
    Pixel16 m_fullScreenFormat = Pixel16::RGB565;
    bool m_fullScreen = false, m_lost = false, m_locked = false;
    bool m_refuseFullScreen = false, m_refuseConfigure = false, m_keepFrames = true;
    int32_t m_failLocks = 0, m_presents = 0, m_unchangedPresents = 0, m_restores = 0, m_rectPresents = 0;
    int32_t m_logicalWidth = 0, m_logicalHeight = 0;
    PresentStats m_stats;
};

// Finds the parts of a 16-bit frame that differ from the picture shown, in tiles of
// TILE_W x TILE_H pixels: only tiles that meet a listed rectangle are compared, and each
// changed tile is copied into the shown picture. The changed tiles come back as
// rectangles, a run of neighbouring tiles of one tile row in each.
class FrameChanges {
public:
    static constexpr int32_t TILE_W = 32, TILE_H = 16;
    // `frame` and `shown` hold width x height pixels, rows `framePitch` and `shownPitch`
    // pixels apart. count < 0: the whole frame.
    const std::vector<PixelRect>& find(const uint16_t* frame, int32_t framePitch, uint16_t* shown, int32_t shownPitch,
                                       int32_t width, int32_t height, const PixelRect* rects, int32_t count);

private:
    std::vector<uint8_t> m_tiles;
    std::vector<PixelRect> m_out;
};

// The SDL backend. `sdlWindow` is the SDL_Window of the main window; with null the target
// opens a window of its own (titled `title`) at the first configure(), for tools and tests.
// The way to the screen is chosen when the window is first shown into, and logged once
// ("PresentTarget: ..."): the renderer's streaming texture, or the window's surface where
// the renderer draws in software or none can be made. KV_PRESENT_PATH=renderer or
// KV_PRESENT_PATH=surface (read when the target is made) forces one of the two. Returns null
// when SDL's video cannot start.
std::unique_ptr<PresentTarget> createSdlPresentTarget(void* sdlWindow, const char* title);

// Reads back what the SDL target shows (the renderer's texture rendered again without
// presenting, or the window's surface), as 0xAARRGGBB pixels of the output size. False for a
// non-SDL target.
bool readSdlPresentTarget(PresentTarget& target, std::vector<uint32_t>& argb, int32_t& width, int32_t& height);

} // namespace plat
