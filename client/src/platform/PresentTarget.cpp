/*
 * Takes 16-bit frames written by a caller, finds in tiles which parts differ from the picture
 * already shown, and passes those parts to a memory copy or an SDL window. A frame goes through
 * configure, lock, unlock and present in that order. FrameChanges compares for both backends and
 * updates the shown copy as it goes, so a change is reported once: the memory backend compares at
 * present, the SDL backend at unlock, holding the result until present. presentRect writes the
 * shown copy directly and notes the rectangle for the next comparison. Window events reach the SDL
 * backend through one atomic flag that forces a full repaint.
 */
#include "platform/PresentTarget.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace plat {

// ---- changed tiles ----

const std::vector<PixelRect>& FrameChanges::find(const uint16_t* frame, int32_t framePitch, uint16_t* shown,
                                                 int32_t shownPitch, int32_t width, int32_t height, const PixelRect* rects,
                                                 int32_t count) {
    // The result is a reference to this member, so it holds until the next find() on the same
    // object; bad arguments give an empty list.
    m_out.clear();
    if (!frame || !shown || width <= 0 || height <= 0) return m_out;
    // Rounded up so that partial tiles at the right and bottom count: 100 x 40 pixels give (100 +
    // 31) / 32 = 4 columns and (40 + 15) / 16 = 3 rows, the last ones 4 pixels wide and 8 high.
    const int32_t cols = (width + TILE_W - 1) / TILE_W, rows = (height + TILE_H - 1) / TILE_H;
    // A negative count marks all tiles and the loop below does not run, so rects may be null then,
    // as it may for a count of 0, which marks none.
    m_tiles.assign(size_t(cols) * size_t(rows), count < 0 ? 1 : 0);
    for (int32_t i = 0; i < count; ++i) {
        const PixelRect& r = rects[i];
        const int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        // The sum is taken in 64 bits because x + w may pass the int32_t range; once cut to the
        // width it fits again.
        const int32_t x1 = int32_t(std::min<int64_t>(int64_t(r.x) + r.w, width));
        const int32_t y1 = int32_t(std::min<int64_t>(int64_t(r.y) + r.h, height));
        // Drops rectangles that are empty, of negative size or wholly outside. The tile arithmetic
        // below relies on x1 - 1 and y1 - 1 being inside the rectangle.
        if (x0 >= x1 || y0 >= y1) continue;
        // x1 and y1 are exclusive, hence the - 1. A rectangle at x = 30 with w = 4 has x1 = 34 and
        // marks 33 / 32 - 30 / 32 + 1 = 2 tiles; one at x = 0 with w = 32 marks just the first.
        for (int32_t ty = y0 / TILE_H; ty <= (y1 - 1) / TILE_H; ++ty)
            std::memset(&m_tiles[size_t(ty) * size_t(cols) + size_t(x0 / TILE_W)], 1, size_t((x1 - 1) / TILE_W - x0 / TILE_W + 1));
    }
    for (int32_t ty = 0; ty < rows; ++ty) {
        const int32_t y = ty * TILE_H, h = std::min(TILE_H, height - y);
        int32_t runStart = -1;
        // Runs one step past the last column: there `changed` stays false, which closes a run that
        // reaches the right edge.
        for (int32_t tx = 0; tx <= cols; ++tx) {
            bool changed = false;
            if (tx < cols && m_tiles[size_t(ty) * size_t(cols) + size_t(tx)]) {
                const int32_t x = tx * TILE_W, w = std::min(TILE_W, width - x);
                // Rows are compared one by one up to the first difference, and over w pixels only,
                // so row padding never counts as a change.
                for (int32_t r = 0; r < h && !changed; ++r)
                    changed = std::memcmp(frame + size_t(y + r) * size_t(framePitch) + size_t(x),
                                          shown + size_t(y + r) * size_t(shownPitch) + size_t(x), size_t(w) * 2) != 0;
            }
            if (changed && runStart < 0) runStart = tx;
            if (!changed && runStart >= 0) {
                // tx is the first tile after the run, and the end is cut to the frame: at width
                // 100, a run of tiles 2 and 3 ends with tx = 4 and gives x = 64, w = min(128, 100)
                // - 64 = 36.
                const int32_t x = runStart * TILE_W, w = std::min(tx * TILE_W, width) - x;
                // Bringing the shown picture up to date here means a second find() on the same
                // frame reports nothing. Whoever receives the list has to show it, for these tiles
                // will not be reported again.
                for (int32_t r = 0; r < h; ++r)
                    std::memcpy(shown + size_t(y + r) * size_t(shownPitch) + size_t(x),
                                frame + size_t(y + r) * size_t(framePitch) + size_t(x), size_t(w) * 2);
                m_out.push_back(PixelRect{x, y, w, h});
                runStart = -1;
            }
        }
    }
    return m_out;
}

// ---- memory backend ----

bool MemoryPresentTarget::configure(int32_t width, int32_t height, Pixel16 format) {
    // The test switch comes first, so a refused configure fails even for the size already in
    // place.
    if (m_refuseConfigure || width <= 0 || height <= 0) return false;
    // With nothing to change, the pixels and the fresh flag are left as they are, so the next
    // frame can still be a partial one.
    if (width == m_width && height == m_height && format == m_format && !m_surface.empty()) return true;
    m_width = width;
    m_height = height;
    m_format = format;
    // The surface has the padding in each row and the frame has none: 100 x 2 pixels with a
    // padding of 5 take 210 and 200 entries.
    m_surface.assign(size_t(width + m_padding) * size_t(height), 0);
    m_frame.assign(size_t(width) * size_t(height), 0);
    m_fresh = true;
    // Rectangles noted for the old size may still be in m_changed; this flag makes the next
    // present() ignore them before it clears the list.
    m_allChanged = true;
    return true;
}

// The order of the tests matters: a lost target answers Lost without using up one of the failures
// asked for by failNextLocks(). A second lock() before the unlock fails.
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
    out.fresh = m_fresh;
    // The count before this lock. A writer whose own unlock follows raises it by one, so finding
    // more than that at its next lock means somebody else unlocked in between.
    out.unlocks = m_unlocks;
    return LockStatus::Ok;
}

void MemoryPresentTarget::unlock() {
    ++m_unlocks;
    m_locked = false;
    m_fresh = false;
    m_unlocked = true;
    // Outweighs any rectangles listed before or after it until the next present(), because the
    // whole surface is then compared.
    m_allChanged = true;
}

void MemoryPresentTarget::unlockChanged(const PixelRect* rects, int32_t count) {
    ++m_unlocks;
    m_locked = false;
    m_fresh = false;
    m_unlocked = true;
    // Appended, since several unlocks may come before one present(). An empty list adds nothing
    // but still counts as an unlock, so that present() need not compare the whole surface.
    if (rects && count > 0) m_changed.insert(m_changed.end(), rects, rects + count);
}

bool MemoryPresentTarget::present() {
    if (m_surface.empty()) return false;
    const int32_t pitch = m_width + m_padding;
    // Without an unlock since the last present there is no word on what was written, for example
    // through surface(), so everything is compared.
    const bool all = m_allChanged || !m_unlocked;
    if (m_keepFrames) {
        // One set of scratch buffers per thread, shared by the targets used on it. That works
        // because the list is used up inside this loop, before another find() can overwrite it.
        static thread_local FrameChanges changes;
        for (const PixelRect& r : changes.find(m_surface.data(), pitch, m_frame.data(), m_width, m_width, m_height,
                                               m_changed.data(), all ? -1 : int32_t(m_changed.size()))) {
            m_stats.uploadedBytes += uint64_t(r.w) * uint64_t(r.h) * 2;
            ++m_stats.uploadedRects;
        }
    }
    m_changed.clear();
    m_allChanged = false;
    m_unlocked = false;
    ++m_presents;
    return true;
}

// Leaves the noted rectangles and flags alone, so changes unlocked but not yet presented still
// wait for the next present().
bool MemoryPresentTarget::presentUnchanged() {
    if (m_surface.empty()) return false;
    ++m_presents;
    ++m_unchangedPresents;
    return true;
}

namespace {
// Refuses a rectangle that sticks out instead of clipping it: x = 90 with w = 20 in a width of 100
// fails because 110 > 100. The 64-bit sums keep huge values from wrapping round to a pass.
bool insideFrame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t width, int32_t height) {
    return x >= 0 && y >= 0 && w > 0 && h > 0 && int64_t(x) + w <= width && int64_t(y) + h <= height;
}
// Copies a w x h rectangle between two row-major pixel arrays.
void copyRect(uint16_t* to, int32_t toPitch, const uint16_t* from, int32_t fromPitch, int32_t w, int32_t h) {
    // Both pitches are in pixels, and the two areas must not overlap because the rows are copied
    // with memcpy.
    for (int32_t r = 0; r < h; ++r)
        std::memcpy(to + size_t(r) * size_t(toPitch), from + size_t(r) * size_t(fromPitch), size_t(w) * 2);
}
} // namespace

bool MemoryPresentTarget::readFrameRect(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t* out, int32_t pitch) const {
    // Reads the presented picture, not the surface, so pixels written or unlocked since the last
    // present() are not seen here.
    if (!out || m_frame.empty() || !insideFrame(x, y, w, h, m_width, m_height)) return false;
    copyRect(out, pitch, &m_frame[size_t(y) * size_t(m_width) + size_t(x)], m_width, w, h);
    return true;
}

bool MemoryPresentTarget::presentRect(int32_t x, int32_t y, int32_t w, int32_t h, const uint16_t* pixels, int32_t pitch) {
    if (!pixels || m_frame.empty() || !insideFrame(x, y, w, h, m_width, m_height)) return false;
    copyRect(&m_frame[size_t(y) * size_t(m_width) + size_t(x)], m_width, pixels, pitch, w, h);
    // The shown frame now differs from the surface there: the next present compares it.
    m_changed.push_back(PixelRect{x, y, w, h});
    // Counts exactly the given rectangle, whereas present() counts whole tiles.
    m_stats.uploadedBytes += uint64_t(w) * uint64_t(h) * 2;
    ++m_stats.uploadedRects;
    ++m_rectPresents;
    return true;
}

bool MemoryPresentTarget::setFullScreen(bool on, int32_t logicalWidth, int32_t logicalHeight) {
    // Only switching on can be refused; going back to the window succeeds even with the refusal
    // set.
    if (on && m_refuseFullScreen) return false;
    m_fullScreen = on;
    m_logicalWidth = on ? logicalWidth : 0;
    m_logicalHeight = on ? logicalHeight : 0;
    return true;
}

// Keeps the pixel arrays and just flags the surface as fresh, which tells the next writer to fill
// all of it.
bool MemoryPresentTarget::restore() {
    m_lost = false;
    m_fresh = true;
    ++m_restores;
    return true;
}

// ---- SDL backend ----

namespace {

// Undecided is also where a failed choice ends up, so that the next configure() or setFullScreen()
// tries again.
enum class Path { Undecided, Renderer, Surface };

// The name of the GL driver behind an OpenGL renderer (its GL_RENDERER string), or "".
std::string glDriverName() {
    using GetString = const unsigned char* (*)(unsigned int);
    // glGetString answers for the current GL context, so this is called only after the OpenGL
    // renderer, which makes one, has been created.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return "";
    const unsigned char* name = getString(0x1F01); // GL_RENDERER
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Looks for the names anywhere in the string, with case counting: "llvmpipe (LLVM)" matches. An
// empty driver name matches none and so counts as hardware.
bool softwareGl(const std::string& driver) {
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"})
        if (driver.find(soft) != std::string::npos) return true;
    return false;
}

// 16-bit pixels of the frame's layout to 32-bit pixels of a destination layout: each
// channel widened to v * 255 / max, rounded down (as SDL widens them when it converts a
// texture or blits), alpha opaque.
class PixelTable {
public:
    void make(Pixel16 from, const SDL_PixelFormat* to) {
        // Makes it cheap to call make() before each present. The layout is compared by its format
        // number because the pointer is not kept and may belong to a surface that is gone by the
        // next call.
        if (m_made && from == m_from && to->format == m_to) return;
        m_table.resize(65536);
        for (uint32_t p = 0; p < 65536; ++p) {
            uint32_t r, g, b;
            if (from == Pixel16::RGB565) {
                r = (p >> 11) & 31;
                // Green has six bits in this layout, so its maximum is 63: a value of 32 becomes
                // 32 * 255 / 63 = 129.
                g = ((p >> 5) & 63) * 255 / 63;
                b = p & 31;
            } else {
                // The top bit of a 5-5-5 pixel is unused, so p and p | 0x8000 get the same entry.
                r = (p >> 10) & 31;
                g = ((p >> 5) & 31) * 255 / 31;
                b = p & 31;
            }
            // Red and blue have five bits in both layouts and are widened here for both: 16
            // becomes 16 * 255 / 31 = 131.
            r = r * 255 / 31;
            b = b * 255 / 31;
            // The loss is the number of low bits the destination channel lacks. For a 5-6-5
            // surface full red is 255 >> 3 = 31, shifted up by 11, so an entry for a 16-bit layout
            // fits in 16 bits. Amask is 0 where the layout has no alpha.
            m_table[p] = ((r >> to->Rloss) << to->Rshift) | ((g >> to->Gloss) << to->Gshift) |
                         ((b >> to->Bloss) << to->Bshift) | to->Amask;
        }
        m_from = from;
        m_to = to->format;
        m_made = true;
    }
    uint32_t operator[](uint16_t p) const { return m_table[p]; }

private:
    std::vector<uint32_t> m_table;
    Pixel16 m_from = Pixel16::RGB555;
    uint32_t m_to = 0;
    bool m_made = false;
};

// The shown frame goes to the screen through a path chosen at the first configure(): the
// renderer's streaming texture (of the frame's own layout where the renderer offers it, else
// a 32-bit one the changed pixels are converted into), drawn over the whole window at each
// present that changed anything; or, where the renderer would draw in software, the
// window's own surface, into which the changed pixels are converted (scaled where the
// window is not the frame's size) and of which only the changed rectangles are shown.
// Either way only the tiles of the frame that differ from the shown copy are uploaded, and a
// present with none does nothing, unless the window system asked for the picture again
// (exposed, resized, shown, full screen switched, the texture made anew).
class SdlPresentTarget : public PresentTarget {
public:
    // Whether the window is the target's own is settled by this argument: one passed in stays the
    // caller's and is not destroyed here.
    SdlPresentTarget(SDL_Window* window, const char* title) : m_window(window), m_ownWindow(window == nullptr) {
        if (title) m_title = title;
        if (const char* forced = std::getenv("KV_PRESENT_PATH")) m_force = forced;
        // SDL keeps the raw `this`, so the object must stay at its address until the destructor
        // removes the watch.
        SDL_AddEventWatch(watchWindow, this);
    }
    ~SdlPresentTarget() override {
        // The watch goes first, so that events from taking down the window no longer reach this
        // object. Then the texture goes before its renderer, and the renderer before the window it
        // draws into.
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
        // m_made is part of the test so that a configure() whose makeFrame() failed is tried again
        // when called with the same size.
        if (m_made && width == m_width && height == m_height && format == m_format) return true;
        if (!m_window) {
            m_window = SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
            if (!m_window) return false;
        }
        // The window has to exist before the path is chosen, and the path before makeFrame(),
        // which creates a texture only for the renderer.
        if (!choosePath()) return false;
        // In full screen the window keeps the desktop's size, and the frame is scaled to it when
        // shown.
        if (!m_fullScreen) SDL_SetWindowSize(m_window, width, height);
        m_width = width;
        m_height = height;
        m_format = format;
        return makeFrame();
    }

    // Hands out m_frame, which no present reads: the screen is fed from m_shown, so a half-written
    // frame cannot appear on it.
    LockStatus lock(LockedSurface& out) override {
        if (m_lost) return LockStatus::Lost;
        if (!m_made) return LockStatus::Failed;
        out.pixels = m_frame.data();
        out.pitch = m_width;
        out.width = m_width;
        out.height = m_height;
        out.format = m_format;
        out.fresh = m_fresh;
        out.unlocks = m_unlocks;
        return LockStatus::Ok;
    }

    void unlock() override { take(nullptr, -1); }
    // A negative count means the whole frame to take(), so it is turned into "no rectangles" here.
    void unlockChanged(const PixelRect* rects, int32_t count) override { take(rects, count < 0 ? 0 : count); }

    bool present() override {
        if (!m_made) return false;
        // Reads and clears the flag in one step before drawing, so a window event that arrives
        // during the drawing sets it again and is served by the next present. The single tiles can
        // go because the whole of m_shown covers them.
        if (m_repaint.exchange(false)) {
            m_pending.clear();
            m_whole = true;
        }
        if (!m_whole && m_pending.empty()) return true; // the screen shows this frame already
        const bool ok = m_path == Path::Renderer ? presentTexture() : presentSurface();
        m_pending.clear();
        m_whole = false;
        return ok;
    }

    bool presentUnchanged() override {
        if (!m_made) return false;
        // Without a repaint request the window still has the picture and nothing is drawn.
        if (!m_repaint.exchange(false)) return true;
        m_pending.clear();
        m_whole = true;
        const bool ok = m_path == Path::Renderer ? presentTexture() : presentSurface();
        m_whole = false;
        return ok;
    }
    uint64_t unlockCount() const override { return m_unlocks; }
    bool isLost() const override { return m_lost || !m_made; }

    bool setFullScreen(bool on, int32_t logicalWidth, int32_t logicalHeight) override {
        if (!m_window) {
            // Serves a switch to full screen that comes before the first configure(); 640 x 480
            // stands in for a missing logical size.
            m_window = SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        logicalWidth > 0 ? logicalWidth : 640, logicalHeight > 0 ? logicalHeight : 480, 0);
            if (!m_window) return false;
        }
        if (!choosePath()) return false;
        // The desktop kind of full screen scales to the current display mode instead of changing
        // it. The fields below are set only after it succeeds, so a refusal leaves the old state
        // in force.
        if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
        m_fullScreen = on;
        m_logicalWidth = on ? logicalWidth : 0;
        m_logicalHeight = on ? logicalHeight : 0;
        m_repaint = true;
        // On the renderer path SDL does the scaling and letterboxing, and a size of 0 x 0 switches
        // that off. The surface path has no such help and works it out in placement().
        if (m_renderer) SDL_RenderSetLogicalSize(m_renderer, m_logicalWidth, m_logicalHeight);
        return true;
    }

    int32_t frameWidth() const override { return m_made ? m_width : 0; }
    int32_t frameHeight() const override { return m_made ? m_height : 0; }
    Pixel16 format() const override { return m_format; }
    // m_shown already includes tiles handed back by an unlock that still wait for their present.
    bool readFrameRect(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t* out, int32_t pitch) const override {
        if (!out || !m_made || !insideFrame(x, y, w, h, m_width, m_height)) return false;
        copyRect(out, pitch, &m_shown[size_t(y) * size_t(m_width) + size_t(x)], m_width, w, h);
        return true;
    }
    bool presentRect(int32_t x, int32_t y, int32_t w, int32_t h, const uint16_t* pixels, int32_t pitch) override {
        if (!pixels || !m_made || !insideFrame(x, y, w, h, m_width, m_height)) return false;
        copyRect(&m_shown[size_t(y) * size_t(m_width) + size_t(x)], m_width, pixels, pitch, w, h);
        // The frame and the screen differ there now: the next frame compares it again.
        m_recheck.push_back(PixelRect{x, y, w, h});
        // Tiles still waiting from an earlier unlock go out together with this rectangle.
        // m_repaint is not touched, so a requested repaint stays due for the next present.
        m_pending.push_back(PixelRect{x, y, w, h});
        const bool ok = m_path == Path::Renderer ? presentTexture() : presentSurface();
        m_pending.clear();
        return ok;
    }
    PresentStats stats() const override { return m_stats; }

    bool isFullScreen() const override { return m_fullScreen; }
    // A 16-bit display mode of the kind full screen used to switch to is 5-6-5.
    Pixel16 fullScreenFormat() const override { return Pixel16::RGB565; }
    void markLost() override { m_lost = true; }

    bool restore() override {
        m_lost = false;
        // With no path chosen nothing was ever configured, so there is no size to rebuild.
        // Otherwise makeFrame() starts again with blank pixels and a fresh surface.
        if (m_path == Path::Undecided) return false;
        return makeFrame();
    }

    bool read(std::vector<uint32_t>& argb, int32_t& width, int32_t& height) {
        if (!m_made) return false;
        if (m_path == Path::Renderer) {
            // The back buffer cannot be relied on after SDL_RenderPresent, so the picture is drawn
            // again before it is read.
            draw();
            int w = 0, h = 0;
            // The output may be larger than the frame, as in full screen, so the caller gets this
            // size and not the frame's. width and height are written only on success.
            if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0) return false;
            argb.assign(size_t(w) * size_t(h), 0);
            if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4) != 0) return false;
            width = w;
            height = h;
            return true;
        }
        SDL_Surface* s = SDL_GetWindowSurface(m_window);
        if (!s) return false;
        argb.assign(size_t(s->w) * size_t(s->h), 0);
        if (SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                              s->w * 4) != 0)
            return false;
        width = s->w;
        height = s->h;
        return true;
    }

private:
    // Decides once how frames reach the screen, and says so.
    bool choosePath() {
        if (m_path != Path::Undecided) return true;
        const std::string& force = m_force;
        std::string why;
        if (force != "surface") {
            // Any renderer SDL offers first, then its software one. With the surface forced none
            // is made at all.
            m_renderer = SDL_CreateRenderer(m_window, -1, 0);
            if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        }
        SDL_RendererInfo info{};
        if (m_renderer && SDL_GetRendererInfo(m_renderer, &info) != 0) info = SDL_RendererInfo{};
        const std::string name = info.name ? info.name : "";
        // rfind with position 0 tests for a prefix, so "opengl" and "opengles2" both ask for the
        // driver's name while other renderers do not.
        const std::string driver = name.rfind("opengl", 0) == 0 ? glDriverName() : "";
        // A forced renderer is taken even if it draws in software; the surface is used only when
        // no renderer could be made.
        if (force == "renderer") {
            m_path = m_renderer ? Path::Renderer : Path::Surface;
            why = m_renderer ? "forced by KV_PRESENT_PATH" : "no renderer could be made";
        } else if (force == "surface") {
            m_path = Path::Surface;
            why = "forced by KV_PRESENT_PATH";
        } else if (!m_renderer) {
            m_path = Path::Surface;
            why = "no renderer could be made";
        } else if (name == "software") {
            m_path = Path::Surface;
            why = "the renderer draws in software";
        } else if (softwareGl(driver)) {
            m_path = Path::Surface;
            why = "the renderer's GL driver draws in software";
        } else {
            m_path = Path::Renderer;
        }
        // SDL does not allow a window surface to be combined with a renderer on the same window,
        // so the renderer made for the test has to go before the surface is asked for.
        if (m_path == Path::Surface && m_renderer) {
            SDL_DestroyRenderer(m_renderer);
            m_renderer = nullptr;
        }
        if (m_path == Path::Surface) {
            // The window system's own framebuffer, not one SDL would draw through a renderer.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (!SDL_GetWindowSurface(m_window)) {
                std::fprintf(stderr, "PresentTarget: the window has no surface (%s)\n", SDL_GetError());
                // Back to Undecided, so that the next call makes the choice again instead of
                // returning true for a window without a surface.
                m_path = Path::Undecided;
                return false;
            }
            std::fprintf(stderr, "PresentTarget: frames go to the window surface (%s%s%s%s)\n", why.c_str(),
                         name.empty() ? "" : ": ", name.c_str(), driver.empty() ? "" : (" " + driver).c_str());
        } else {
            // The strings joined here are temporaries that live until the call returns, which
            // keeps their c_str() valid. `why` is empty when the renderer was chosen without being
            // forced.
            std::fprintf(stderr, "PresentTarget: frames go to the %s renderer's texture%s%s%s\n", name.c_str(),
                         driver.empty() ? "" : (" (" + driver + ")").c_str(), why.empty() ? "" : ", ", why.c_str());
        }
        return true;
    }

    bool makeFrame() {
        if (m_texture) SDL_DestroyTexture(m_texture);
        m_texture = nullptr;
        // Cleared before anything can fail: after a failed attempt lock() answers Failed and
        // isLost() is true.
        m_made = false;
        if (m_path == Path::Renderer) {
            const uint32_t own = m_format == Pixel16::RGB565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(m_renderer, &info);
            uint32_t chosen = 0;
            for (uint32_t i = 0; i < info.num_texture_formats; ++i)
                if (info.texture_formats[i] == own) chosen = own;
            // Else a 32-bit layout the renderer takes as it is.
            for (uint32_t i = 0; !chosen && i < info.num_texture_formats; ++i)
                if (SDL_BYTESPERPIXEL(info.texture_formats[i]) == 4 && !SDL_ISPIXELFORMAT_FOURCC(info.texture_formats[i]))
                    chosen = info.texture_formats[i];
            // SDL accepts a layout the renderer does not list and converts it itself.
            if (!chosen) chosen = SDL_PIXELFORMAT_ARGB8888;
            // Streaming access is what allows presentTexture() to lock the texture for converted
            // pixels.
            m_texture = SDL_CreateTexture(m_renderer, chosen, SDL_TEXTUREACCESS_STREAMING, m_width, m_height);
            if (!m_texture) return false;
            m_textureOwn = chosen == own;
            if (!m_textureOwn) {
                m_textureFormat.reset(SDL_AllocFormat(chosen));
                if (!m_textureFormat) return false;
                m_table.make(m_format, m_textureFormat.get());
            }
            // Never blurred: a scaled full-screen view keeps its hard pixel edges.
            SDL_SetTextureScaleMode(m_texture, SDL_ScaleModeNearest);
        }
        // Frame and copy both start as zeros, so a frame that leaves a tile at zero shows no
        // difference there. The repaint flag set below gets such tiles to the screen with the
        // first present.
        m_frame.assign(size_t(m_width) * size_t(m_height), 0);
        m_shown.assign(size_t(m_width) * size_t(m_height), 0);
        m_pending.clear();
        m_recheck.clear();
        m_fresh = true;
        m_repaint = true;
        m_made = true;
        return true;
    }

    // The frame handed back: the tiles that differ from the shown copy become the copy and
    // wait for the present.
    void take(const PixelRect* rects, int32_t count) {
        if (!m_made) return;
        ++m_unlocks;
        m_fresh = false;
        // What presentRect() showed must be compared even if the writer did not list it. After a
        // rectangle at 40, 8 of 32 x 32 pixels, unlockChanged() with no rectangles still compares
        // columns 1 to 2 and rows 0 to 2 and brings the frame back there. A whole-frame comparison
        // covers this by itself.
        if (count >= 0 && !m_recheck.empty()) {
            m_recheck.insert(m_recheck.end(), rects, rects + count);
            rects = m_recheck.data();
            count = int32_t(m_recheck.size());
        }
        const std::vector<PixelRect>& changed =
            m_changes.find(m_frame.data(), m_width, m_shown.data(), m_width, m_width, m_height, rects, count);
        // Added to what is there, because several unlocks may come before one present and find()
        // will not report the earlier tiles again.
        m_pending.insert(m_pending.end(), changed.begin(), changed.end());
        m_recheck.clear();
    }

    bool presentTexture() {
        const std::vector<PixelRect> whole{PixelRect{0, 0, m_width, m_height}};
        for (const PixelRect& r : m_whole ? whole : m_pending) {
            const SDL_Rect rect{r.x, r.y, r.w, r.h};
            const uint16_t* from = &m_shown[size_t(r.y) * size_t(m_width) + size_t(r.x)];
            if (m_textureOwn) {
                if (SDL_UpdateTexture(m_texture, &rect, from, m_width * 2) != 0) continue;
            } else {
                void* to = nullptr;
                int pitch = 0;
                // The locked pixels are for writing only and may hold anything, so the loop fills
                // the whole rectangle. This pitch is in bytes, unlike the others here.
                if (SDL_LockTexture(m_texture, &rect, &to, &pitch) != 0) continue;
                for (int32_t y = 0; y < r.h; ++y) {
                    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(to) + size_t(y) * size_t(pitch));
                    const uint16_t* src = from + size_t(y) * size_t(m_width);
                    for (int32_t x = 0; x < r.w; ++x) row[x] = m_table[src[x]];
                }
                SDL_UnlockTexture(m_texture);
            }
            m_stats.uploadedBytes += uint64_t(r.w) * uint64_t(r.h) * 2;
            ++m_stats.uploadedRects;
        }
        // However few tiles were uploaded, the whole texture is drawn, because the back buffer's
        // old content is not kept after a present.
        draw();
        SDL_RenderPresent(m_renderer);
        return true;
    }

    // Where the frame lies in a window of w x h: the whole window, or full screen the
    // largest rectangle of the logical size's shape, centred (as SDL letterboxes it).
    SDL_Rect placement(int w, int h) const {
        if (!m_fullScreen || m_logicalWidth <= 0 || m_logicalHeight <= 0) return SDL_Rect{0, 0, w, h};
        // Compares the shapes as width / height. A logical 640 x 480 (1.33) in a window of 1920 x
        // 1080 (1.78) is limited by the height: vw = 640 * 2.25 = 1440, centred at x = 240.
        const float want = float(m_logicalWidth) / float(m_logicalHeight), real = float(w) / float(h);
        if (SDL_fabs(double(want - real)) < 0.0001) return SDL_Rect{0, 0, w, h};
        // The frame is wider in shape than the window, so the bars lie above and below: 640 x 480
        // in 1280 x 1024 gives vh = 480 * 2 = 960 at y = 32.
        if (want > real) {
            const int vh = int(SDL_floor(double(m_logicalHeight) * (float(w) / float(m_logicalWidth))));
            return SDL_Rect{0, (h - vh) / 2, w, vh};
        }
        const int vw = int(SDL_floor(double(m_logicalWidth) * (float(h) / float(m_logicalHeight))));
        return SDL_Rect{(w - vw) / 2, 0, vw, h};
    }

    // Converts the frame's rectangle r into the window surface where it is shown, with
    // nearest-neighbour sampling when the frame is scaled; returns the window rectangle.
    SDL_Rect toSurface(SDL_Surface* s, const SDL_Rect& place, const PixelRect& r) {
        const bool scaled = place.w != m_width || place.h != m_height;
        SDL_Rect d;
        if (!scaled) {
            d = SDL_Rect{place.x + r.x, place.y + r.y, r.w, r.h};
        } else {
            // The window pixels whose samples may fall in r, one more on each side.
            const int x0 = int(int64_t(r.x) * place.w / m_width) - 1, x1 = int((int64_t(r.x) + r.w) * place.w / m_width) + 2;
            const int y0 = int(int64_t(r.y) * place.h / m_height) - 1, y1 = int((int64_t(r.y) + r.h) * place.h / m_height) + 2;
            d.x = std::max(x0, 0);
            d.y = std::max(y0, 0);
            // Cut to the placed picture while the coordinates are still relative to it, so that
            // the sampling below stays inside the frame and off the bars.
            d.w = std::min(x1, place.w) - d.x;
            d.h = std::min(y1, place.h) - d.y;
            d.x += place.x;
            d.y += place.y;
        }
        d.w = std::min(d.w, s->w - d.x);
        d.h = std::min(d.h, s->h - d.y);
        // A width of 0 tells presentSurface() that there is nothing to show for this rectangle.
        if (d.w <= 0 || d.h <= 0 || d.x < 0 || d.y < 0) return SDL_Rect{0, 0, 0, 0};
        const int bpp = s->format->BytesPerPixel;
        for (int y = 0; y < d.h; ++y) {
            const int64_t wy = d.y + y - place.y;
            // Samples at the middle of the window pixel, (wy + 0.5) * m_height / place.h, in whole
            // numbers. For the last row, wy = place.h - 1, the result is still below m_height.
            const int32_t fy = scaled ? int32_t((2 * wy + 1) * m_height / (2 * int64_t(place.h))) : r.y + y;
            const uint16_t* src = &m_shown[size_t(fy) * size_t(m_width)];
            uint8_t* row = static_cast<uint8_t*>(s->pixels) + size_t(d.y + y) * size_t(s->pitch) + size_t(d.x) * size_t(bpp);
            for (int x = 0; x < d.w; ++x) {
                const int64_t wx = d.x + x - place.x;
                const int32_t fx = scaled ? int32_t((2 * wx + 1) * m_width / (2 * int64_t(place.w))) : r.x + x;
                const uint32_t p = m_table[src[fx]];
                // For a 2-byte surface the table was made from that surface's layout, so the cast
                // drops no set bits.
                if (bpp == 4) reinterpret_cast<uint32_t*>(row)[x] = p;
                else reinterpret_cast<uint16_t*>(row)[x] = uint16_t(p);
            }
        }
        return d;
    }

    bool presentSurface() {
        // Asked for at each present because SDL replaces the surface when the window is resized
        // and the old pointer is then no longer valid.
        SDL_Surface* s = SDL_GetWindowSurface(m_window);
        if (!s || (s->format->BytesPerPixel != 4 && s->format->BytesPerPixel != 2)) return false;
        // A new surface (the window was resized) holds nothing yet.
        bool whole = m_whole || s != m_surface || s->w != m_surfaceW || s->h != m_surfaceH;
        // Kept for comparison only and never read through. The size is compared as well, since a
        // new surface may get the old one's address.
        m_surface = s;
        m_surfaceW = s->w;
        m_surfaceH = s->h;
        m_table.make(m_format, s->format);
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
        const SDL_Rect place = placement(s->w, s->h);
        m_shownRects.clear();
        if (whole) {
            // The bars are blacked out only with a whole picture; single tiles are cut to the
            // placed area and leave them as they are.
            if (place.w != s->w || place.h != s->h) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
            toSurface(s, place, PixelRect{0, 0, m_width, m_height});
            // Counts the frame's pixels, not the window's, so the figure does not depend on the
            // scaling.
            m_stats.uploadedBytes += uint64_t(m_width) * uint64_t(m_height) * 2;
            ++m_stats.uploadedRects;
        } else {
            for (const PixelRect& r : m_pending) {
                const SDL_Rect d = toSurface(s, place, r);
                if (d.w > 0) m_shownRects.push_back(d);
                m_stats.uploadedBytes += uint64_t(r.w) * uint64_t(r.h) * 2;
                ++m_stats.uploadedRects;
            }
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        if (whole) return SDL_UpdateWindowSurface(m_window) == 0;
        // With every rectangle clipped away there is nothing to show, and that counts as success.
        return m_shownRects.empty() || SDL_UpdateWindowSurfaceRects(m_window, m_shownRects.data(), int(m_shownRects.size())) == 0;
    }

    void draw() {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        // With no rectangles given, the texture fills the output, or the logical area when one is
        // set; the clear before it paints the bars black.
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    }

    // Window events that make the window system forget the picture; called on the thread
    // that queues the event.
    static int watchWindow(void* self, SDL_Event* e) {
        auto* t = static_cast<SdlPresentTarget*>(self);
        // The watch sees the events of all windows, and may run before this target has one of its
        // own.
        if (e->type != SDL_WINDOWEVENT || !t->m_window || e->window.windowID != SDL_GetWindowID(t->m_window)) return 0;
        switch (e->window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        // Nothing is drawn here because this may be another thread; the atomic flag is picked up
        // by the next present() or presentUnchanged().
        case SDL_WINDOWEVENT_MAXIMIZED: t->m_repaint = true; break;
        default: break;
        }
        return 0;
    }

    struct FreeFormat {
        void operator()(SDL_PixelFormat* f) const { SDL_FreeFormat(f); }
    };

    SDL_Window* m_window = nullptr;
    bool m_ownWindow = false;
    Path m_path = Path::Undecided;
    std::string m_force; // KV_PRESENT_PATH when the target was made
    std::vector<uint16_t> m_frame; // written between lock() and unlock()
    std::vector<uint16_t> m_shown; // what the screen shows (or is about to)
    std::vector<PixelRect> m_pending; // tiles of m_shown not yet on the screen
    std::vector<PixelRect> m_recheck; // shown by presentRect since the last frame
    // Scratch list of presentSurface(), kept as a member so that its memory is reused.
    std::vector<SDL_Rect> m_shownRects;
    FrameChanges m_changes;
    PixelTable m_table;
    std::atomic<bool> m_repaint{true};
    bool m_whole = false; // the whole picture goes to the screen at the next present
    bool m_made = false, m_fresh = true;
    uint64_t m_unlocks = 0;
    std::string m_title = "Kelvarn Online";
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    bool m_textureOwn = true;
    std::unique_ptr<SDL_PixelFormat, FreeFormat> m_textureFormat;
    // Belongs to the window, so it is never freed here.
    SDL_Surface* m_surface = nullptr;
    int m_surfaceW = 0, m_surfaceH = 0;
    int32_t m_width = 0, m_height = 0;
    // Both are 0 while windowed, which makes placement() use the whole window.
    int32_t m_logicalWidth = 0, m_logicalHeight = 0;
    Pixel16 m_format = Pixel16::RGB555;
    bool m_fullScreen = false;
    // Set by markLost() and cleared only by restore(); a configure() in between does not clear it.
    bool m_lost = false;
    PresentStats m_stats;
};

} // namespace

std::unique_ptr<PresentTarget> createSdlPresentTarget(void* sdlWindow, const char* title) {
    auto t = std::make_unique<SdlPresentTarget>(static_cast<SDL_Window*>(sdlWindow), title);
    // On failure the object is destroyed on return, which also takes back the event watch its
    // constructor added.
    if (!t->init()) return nullptr;
    return t;
}

bool readSdlPresentTarget(PresentTarget& target, std::vector<uint32_t>& argb, int32_t& width, int32_t& height) {
    // The cast gives null for another kind of target, and the outputs are then left untouched.
    auto* sdl = dynamic_cast<SdlPresentTarget*>(&target);
    return sdl && sdl->read(argb, width, height);
}

} // namespace plat
