#include "core/KVReport.h"
#include "platform/PresentTarget.h"
#include "platform/System.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "core/Settings.h"
#include "support/render/RenderTestEnv.h"
#include "ui/MouseManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <thread>
#include <vector>

namespace {

constexpr int32_t W = 64, H = 48, N = W * H;

class Present : public ::testing::Test {
protected:
    plat::MemoryPresentTarget target;
    void SetUp() override {
        kvtest::resetRenderState(W, H);
        target.setRowPadding(7); // a pitch wider than the buffer
        Display::SetPresentTarget(&target);
        for (int32_t i = 0; i < N; ++i) BackBuffer.bits[i] = uint16_t(0x0400 + i); // unique, never 0
    }
    void TearDown() override {
        ReleaseDirectDraw();
        Display::SetPresentTarget(nullptr);
    }
    void setStart(int32_t s) {
        BackBuffer.start = s;
        BackBuffer.startColumn = s % W;
        BackBuffer.startRow = s / W;
    }
    // Screen pixel (x, y) of the frame: the buffer read from the start offset, less the view offsets.
    static uint16_t expected(int32_t s, int32_t x, int32_t y) { return BackBuffer.bits[(s + y * W + x) % N]; }
    void expectFrame(int32_t s, uint16_t (*conv)(uint16_t), const char* what) {
        ASSERT_EQ(target.width(), W);
        ASSERT_EQ(target.height(), H);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                ASSERT_EQ(target.frameAt(x, y), conv(expected(s, x, y))) << what << " s=" << s << " at " << x << "," << y;
    }
};

uint16_t same(uint16_t p) { return p; }
uint16_t widen(uint16_t p) { return Widen555To565(p); }

const int32_t kStarts[] = {0, 10 * W + 17 /* mid-row */, 20 * W /* row only */, 1 /* column only */, N - 1};

TEST_F(Present, WindowedRingAtEveryKindOfStart) {
    for (int32_t s : kStarts) {
        setStart(s);
        std::fill(target.surface().begin(), target.surface().end(), 0);
        PresentFrame();
        expectFrame(s, same, "windowed");
        EXPECT_EQ(target.format(), plat::Pixel16::RGB555);
    }
    // The start of W x H - 1: screen pixel (0, 0) is the buffer's last pixel.
    setStart(N - 1);
    PresentFrame();
    EXPECT_EQ(target.frameAt(0, 0), BackBuffer.bits[N - 1]);
    // A start of one pixel: the last screen pixel comes from the buffer's first.
    setStart(1);
    PresentFrame();
    EXPECT_EQ(target.frameAt(W - 1, H - 1), BackBuffer.bits[0]);
}

// A frame of the frame step hands on only what it marked this frame and the last; what it
// shows is what the whole-frame present would show, frame after frame, whatever the marks
// (overlapping, crossing the ring's wrap, reaching past the buffer), windowed and full screen
// (widened to 5-6-5); a frame that changed nothing hands on nothing, and one after another
// writer of the surface shows everything again.
TEST_F(Present, TrackedFramesShowWhatTheWholeFrameWould) {
    struct Step {
        ScreenRect drawn;    // pixels changed and marked
        ScreenRect overlaid; // drawn over, marked and put back after the present (a gump)
        int32_t start;       // the ring's start offset
    };
    const int32_t wrap = 20 * W + 30; // the wrap falls at view pixel (34, 27)
    const Step steps[] = {
        {{3, 4, 10, 9}, {}, 0},
        {{0, 0, W, 1}, {40, 10, 60, 30}, 0},  // the overlay goes...
        {{}, {}, 0},                          // ...and the world shows again
        {{30, 20, 40, 35}, {}, wrap},         // the ring moved: everything
        {{30, 20, 40, 35}, {}, wrap},         // a rectangle around the wrap
        {{-5, 40, 70, 60}, {0, 0, 8, 8}, wrap}, // past the buffer's edges
        {{10, 10, 20, 20}, {12, 12, 18, 18}, wrap},
        {{}, {}, wrap}, // the overlay's place shows the world again
        {{}, {}, wrap}, // nothing changed
    };
    for (bool fullScreen : {false, true}) {
        if (fullScreen) {
            setStart(0);
            CreatePrimarySurface();
            ASSERT_TRUE(Display::IsFullScreenActive());
        }
        const int32_t BW = BackBuffer.width, BH = BackBuffer.height, BN = BW * BH;
        uint16_t next = 0x0100;
        std::vector<uint16_t> under;
        for (const Step& step : steps) {
            setStart(step.start);
            Display::MarkTrackedFrame();
            const RingView ring = BackBufferRing();
            ring.forEachPiece(step.drawn, [&](const Surface& piece, int32_t, int32_t) {
                for (int32_t y = 0; y < piece.height; ++y)
                    for (int32_t x = 0; x < piece.width; ++x) piece.row(y)[x] = ++next;
            });
            Display::MarkChanged(step.drawn);
            under.clear();
            ring.forEachPiece(step.overlaid, [&](const Surface& piece, int32_t, int32_t) {
                for (int32_t y = 0; y < piece.height; ++y)
                    for (int32_t x = 0; x < piece.width; ++x) under.push_back(std::exchange(piece.row(y)[x], 0x7fff));
            });
            Display::MarkChanged(step.overlaid);
            const plat::PresentStats before = target.stats();
            PresentFrame();
            for (int32_t y = 0; y < BH; ++y)
                for (int32_t x = 0; x < BW; ++x) {
                    const uint16_t p = BackBuffer.bits[(step.start + y * BW + x) % BN];
                    ASSERT_EQ(target.frameAt(x, y), fullScreen ? Widen555To565(p) : p)
                        << (fullScreen ? "full screen" : "windowed") << " at " << x << "," << y;
                }
            size_t i = 0;
            ring.forEachPiece(step.overlaid, [&](const Surface& piece, int32_t, int32_t) {
                for (int32_t y = 0; y < piece.height; ++y)
                    for (int32_t x = 0; x < piece.width; ++x) piece.row(y)[x] = under[i++];
            });
            const uint64_t handed = target.stats().uploadedBytes - before.uploadedBytes;
            const uint64_t tileBytes = plat::FrameChanges::TILE_W * plat::FrameChanges::TILE_H * 2;
            const auto n = &step - steps;
            if (n == 2 || n == 7) {
                EXPECT_GT(handed, 0u) << "the overlay's place, step " << n;
            } else if (n == 8) {
                EXPECT_EQ(handed, 0u) << "an unchanged frame hands on nothing";
            } else if (n == 4) {
                EXPECT_EQ(handed, 4 * tileBytes) << "only the four tiles the rectangle meets";
            }
        }
        // Another writer of the surface between two frames (a movie): the next frame, marked
        // or not, shows the whole picture again.
        plat::LockedSurface movie;
        ASSERT_EQ(target.lock(movie), plat::LockStatus::Ok);
        for (int32_t y = 0; y < movie.height; ++y) std::fill_n(movie.pixels + size_t(y) * size_t(movie.pitch), movie.width, 0x1234);
        target.unlock();
        target.present();
        Display::MarkTrackedFrame();
        PresentFrame();
        for (int32_t y = 0; y < BH; ++y)
            for (int32_t x = 0; x < BW; ++x) {
                const uint16_t p = BackBuffer.bits[(wrap + y * BW + x) % BN];
                ASSERT_EQ(target.frameAt(x, y), fullScreen ? Widen555To565(p) : p) << "after the movie at " << x << "," << y;
            }
    }
}

// A frame that marks the whole picture every time (a screen-wide gump drawn again and again)
// hands on nothing while it stays the same; a single pixel changed after a quiet stretch, at
// either end of a run of marked tiles and across the ring's wrap, is shown, and only its tile
// is handed on.
TEST_F(Present, AChangeAfterAQuietStretchOfWholeFramesIsShown) {
    const uint64_t tileBytes = plat::FrameChanges::TILE_W * plat::FrameChanges::TILE_H * 2;
    const int32_t wrap = 20 * W + 30;
    const auto frame = [&] {
        Display::MarkTrackedFrame();
        Display::MarkChanged(ScreenRect{0, 0, W, H});
        const uint64_t before = target.stats().uploadedBytes;
        PresentFrame();
        return target.stats().uploadedBytes - before;
    };
    const auto expectShown = [&](const char* what) {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                ASSERT_EQ(target.frameAt(x, y), expected(BackBuffer.start, x, y)) << what << " at " << x << "," << y;
    };
    for (int32_t start : {0, wrap}) {
        setStart(start);
        PresentFrame(); // untracked: the whole picture
        expectShown("the first frame");
        for (const auto& [x, y] : {std::pair{40, 20}, std::pair{0, 47}, std::pair{63, 0}, std::pair{34, 27}}) {
            for (int quiet = 0; quiet < 3; ++quiet) EXPECT_EQ(frame(), 0u) << "a quiet frame hands on nothing";
            const RingView ring = BackBufferRing();
            ring.forEachPiece(ScreenRect{x, y, x + 1, y + 1},
                              [](const Surface& piece, int32_t, int32_t) { piece.row(0)[0] ^= 0x5555; });
            EXPECT_EQ(frame(), tileBytes) << "the changed pixel's tile at " << x << "," << y << " start " << start;
            expectShown("after the change");
        }
    }
}

TEST_F(Present, WindowViewOffsetsShiftThePicture) {
    setStart(5 * W + 3);
    Display::SetWindowViewOffsets(2, 1);
    PresentFrame();
    expectFrame(5 * W + 3 - W - 2, same, "offsets");
    Display::SetWindowViewOffsets(5, 6); // more than the start: wraps
    PresentFrame();
    expectFrame(5 * W + 3 - 6 * W - 5 + N, same, "wrapped offsets");
    Display::SetWindowViewOffsets(0, 0);
}

TEST_F(Present, FullScreenWidensToA565Surface) {
    renderHooks.isInWorld = [] { return true; };
    std::strcpy(FullScreenRes, "800x600");
    CreatePrimarySurface();
    ASSERT_TRUE(Display::IsFullScreenActive());
    EXPECT_TRUE(target.isFullScreen());
    EXPECT_EQ(target.logicalWidth(), 800);
    EXPECT_EQ(BackBuffer.width, 800);
    EXPECT_TRUE(Display::IsSurface565());
    EXPECT_TRUE(Display::IsPageFlipping());
    // Back to the small buffer, still full screen, to check the copies.
    BackBuffer.width = W;
    BackBuffer.height = H;
    RecreateBackBuffer();
    for (int32_t i = 0; i < N; ++i) BackBuffer.bits[i] = uint16_t(0x0400 + i);
    for (int32_t s : kStarts) {
        setStart(s);
        PresentFrame();
        expectFrame(s, widen, "full screen 5-6-5");
        EXPECT_EQ(target.format(), plat::Pixel16::RGB565);
    }
    BackBuffer.bits[0] = 0x7fff;
    BackBuffer.bits[1] = 0x001f;
    setStart(0);
    PresentFrame();
    EXPECT_EQ(target.frameAt(0, 0), 0xffdf);
    EXPECT_EQ(target.frameAt(1, 0), 0x001f);
    // With use565 the buffer is already 5-6-5: copied as it is.
    GraphicManager::setUse565(true);
    setStart(10 * W + 17);
    PresentFrame();
    expectFrame(10 * W + 17, same, "full screen with use565");
    // GDI full screen: the window-style pieces, with the blit's conversion.
    GraphicManager::setUse565(false);
    GDIFullScreen = 1;
    for (int32_t s : kStarts) {
        setStart(s);
        PresentFrame();
        expectFrame(s, widen, "GDI full screen");
    }
    ReleaseDirectDraw();
    EXPECT_FALSE(Display::IsFullScreenActive());
    EXPECT_FALSE(target.isFullScreen());
}

TEST_F(Present, FullScreenModeChoice) {
    // Outside the world always 640 x 480.
    std::strcpy(FullScreenRes, "800x600");
    CreatePrimarySurface();
    EXPECT_EQ(BackBuffer.width, 640);
    EXPECT_EQ(BackBuffer.height, 480);
    ReleaseDirectDraw();
    // In the world a mode that cannot be set falls back to 640 x 480.
    renderHooks.isInWorld = [] { return true; };
    for (const char* bad : {"junk", "320x200", "100000x5"}) {
        std::strcpy(FullScreenRes, bad);
        CreatePrimarySurface();
        EXPECT_EQ(BackBuffer.width, 640) << bad;
        ReleaseDirectDraw();
    }
    // A mode never cuts off the game view: an 800 x 600 view with a 640 x 480 mode gets 800 x 600.
    GraphicManager::setGameplayWindowPixelWidthAndHeight(800, 600);
    std::strcpy(FullScreenRes, "640x480");
    CreatePrimarySurface();
    EXPECT_EQ(BackBuffer.width, 800);
    EXPECT_EQ(BackBuffer.height, 600);
    EXPECT_EQ(target.logicalWidth(), 800);
    EXPECT_EQ(target.logicalHeight(), 600);
    ReleaseDirectDraw();
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    // No mode at all: nothing changes.
    BackBuffer.width = W;
    BackBuffer.height = H;
    RecreateBackBuffer();
    target.refuseFullScreen(true);
    CreatePrimarySurface();
    EXPECT_FALSE(Display::IsFullScreenActive());
    EXPECT_EQ(BackBuffer.width, W);
    // A surface that cannot be made is told in a box; full screen stays off.
    target.refuseFullScreen(false);
    target.refuseConfigure(true);
    std::vector<std::string> boxes;
    plat::setMessageBoxLogSink([&](const char* caption, const char* t) { boxes.push_back(std::string(caption) + "|" + t); });
    CreatePrimarySurface();
    plat::setMessageBoxLogSink(nullptr);
    EXPECT_FALSE(Display::IsFullScreenActive());
    EXPECT_EQ(boxes, std::vector<std::string>{"Note!|Failed to create primary surface."});
    target.refuseConfigure(false);
}

TEST_F(Present, ALostTargetSkipsTheFrameAndIsRestored) {
    setStart(0);
    PresentFrame();
    ASSERT_EQ(target.presents(), 1);
    target.markLost();
    PresentFrame();
    EXPECT_EQ(target.presents(), 1);
    EXPECT_EQ(target.restores(), 1);
    PresentFrame();
    EXPECT_EQ(target.presents(), 2);
    target.failNextLocks(1);
    PresentFrame();
    EXPECT_EQ(target.presents(), 2);
    EXPECT_FALSE(target.isLocked());
}

TEST_F(Present, TheDisplayLockIsReleasedOnEveryPath) {
    auto lockFree = [] {
        bool free = false;
        std::thread t([&] {
            free = DisplayLock.try_lock();
            if (free) DisplayLock.unlock();
        });
        t.join();
        return free;
    };
    PresentFrame();
    EXPECT_TRUE(lockFree());
    target.markLost();
    PresentFrame();
    EXPECT_TRUE(lockFree());
    DeleteBackBufferDIB(); // no buffer: nothing copied
    const int32_t presents = target.presents();
    PresentFrame();
    EXPECT_EQ(target.presents(), presents);
    EXPECT_TRUE(lockFree());
    Display::SetPresentTarget(nullptr);
    PresentFrame();
    EXPECT_TRUE(lockFree());
}

TEST_F(Present, RecreateKeepsTheSaveUnderLargeEnoughAndStartsAFullRedraw) {
    const size_t cap = Display::GetGumpSaveBufferCapacity();
    EXPECT_GE(cap, size_t(N) * 2);
    BackBuffer.width = 32;
    BackBuffer.height = 16;
    RecreateBackBuffer();
    EXPECT_EQ(Display::GetGumpSaveBufferCapacity(), cap); // kept when large enough
    EXPECT_TRUE(IsFullRedrawPending());
    BackBuffer.width = 800;
    BackBuffer.height = 600;
    RecreateBackBuffer();
    EXPECT_EQ(Display::GetGumpSaveBufferCapacity(), size_t(800) * 600 * 2);
    // A death fade keeps RedrawAll from running: the start still fits the new buffer.
    setStart(800 * 600 - 1);
    GraphicManager::setDeathFadeCounter(5);
    BackBuffer.width = 32;
    BackBuffer.height = 16;
    RecreateBackBuffer();
    EXPECT_EQ(BackBuffer.start, 0);
    GraphicManager::setDeathFadeCounter(0);
}

TEST_F(Present, CopyToSurfaceNeverCrossesARowEnd) {
    std::vector<uint16_t> surface(size_t(H) * (W + 5), 0xeeee);
    CopyToSurface(surface.data(), BackBuffer.bits, W - 3, 100, W + 5, W + 6); // starts 3 before a row end
    for (int32_t i = 0; i < W + 6; ++i) {
        const int32_t screen = W - 3 + i, row = screen / W, col = screen % W;
        EXPECT_EQ(surface[size_t(row) * (W + 5) + col], BackBuffer.bits[100 + i]) << i;
    }
    EXPECT_EQ(surface[W], 0xeeee); // the pitch padding is not written
    CopyToSurface565(surface.data(), BackBuffer.bits, 0, 0, W + 5, 3);
    EXPECT_EQ(surface[2], Widen555To565(BackBuffer.bits[2]));
}

TEST_F(Present, BlitBitmapToDCIsClipped) {
    uint16_t* px = nullptr;
    BackBufferBitmap* bmp = CreateBackBufferDIB(4, 4, &px);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->redMask, 0x7c00u);
    for (int i = 0; i < 16; ++i) px[i] = uint16_t(i + 1);
    std::vector<uint16_t> dst(size_t(6) * 6, 0);
    plat::LockedSurface s{dst.data(), 6, 6, 5, plat::Pixel16::RGB555};
    BlitBitmapToDC(s, 3, 3, 4, 4, bmp, 0, 0); // runs past the destination's right and bottom
    EXPECT_EQ(dst[size_t(3) * 6 + 3], 1);
    EXPECT_EQ(dst[size_t(4) * 6 + 5], 7);
    EXPECT_EQ(dst[size_t(3) * 6 + 5], 3);
    BlitBitmapToDC(s, -1, 0, 2, 1, bmp, 0, 0);
    EXPECT_EQ(dst[0], 2);
    DeleteGdiObject(bmp);
    EXPECT_EQ(CreateBackBufferDIB(0, 5, &px), nullptr);
}

} // namespace

namespace {

// The SDL backend under SDL's dummy video driver, through the renderer's texture and
// through the window surface: a presented ring reads back with the right colours, windowed
// (5-5-5) and full screen (5-6-5 at a logical size).
TEST(SdlPresent, PresentedFrameReadsBack) {
    std::vector<uint32_t> scaled[2]; // a full-screen frame as each path shows it
    int32_t scaledW[2] = {}, scaledH[2] = {};
    for (const char* path : {"renderer", "surface"}) {
        SCOPED_TRACE(path);
        setenv("KV_PRESENT_PATH", path, 1);
        kvtest::resetRenderState(64, 48);
        auto target = plat::createSdlPresentTarget(nullptr, "Kelvarn Online");
        unsetenv("KV_PRESENT_PATH");
        ASSERT_NE(target, nullptr);
        Display::SetPresentTarget(target.get());
        for (int32_t i = 0; i < 64 * 48; ++i) BackBuffer.bits[i] = (i % 64) < 32 ? 0x7c00 : 0x001f; // red | blue
        BackBuffer.start = 16; // the ring starts 16 pixels into the first row
        PresentFrame();
        std::vector<uint32_t> argb;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(plat::readSdlPresentTarget(*target, argb, w, h));
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 48);
        EXPECT_EQ(argb[0] & 0xffffff, 0xff0000u);              // screen x 0 = buffer column 16: red
        EXPECT_EQ(argb[20] & 0xffffff, 0x0000ffu);             // buffer column 36: blue
        EXPECT_EQ(argb[size_t(47) * 64 + 63] & 0xffffff, 0xff0000u); // the last pixel from buffer column 15

        // The same frame again changes nothing; one pixel changed after it is shown, and so is
        // the frame before it when it comes back.
        PresentFrame();
        BackBuffer.bits[16 + 64 * 10 + 5] = 0x03e0; // green at screen (5, 10)
        PresentFrame();
        ASSERT_TRUE(plat::readSdlPresentTarget(*target, argb, w, h));
        EXPECT_EQ(argb[size_t(10) * 64 + 5] & 0xffffff, 0x00ff00u);
        BackBuffer.bits[16 + 64 * 10 + 5] = 0x7c00;
        PresentFrame();
        ASSERT_TRUE(plat::readSdlPresentTarget(*target, argb, w, h));
        EXPECT_EQ(argb[size_t(10) * 64 + 5] & 0xffffff, 0xff0000u);

        CreatePrimarySurface();
        ASSERT_TRUE(Display::IsFullScreenActive());
        EXPECT_TRUE(Display::IsSurface565());
        for (int32_t i = 0; i < BackBuffer.pixelCount(); ++i) BackBuffer.bits[i] = 0x03e0; // green
        PresentFrame();
        ASSERT_TRUE(plat::readSdlPresentTarget(*target, argb, w, h));
        ASSERT_GT(w, 0);
        // Widened green keeps its lowest bit 0: 62 of 63, not full.
        const uint32_t centre = argb[size_t(h / 2) * size_t(w) + size_t(w / 2)];
        EXPECT_EQ(centre & 0xff00ff, 0u);
        EXPECT_GE((centre >> 8) & 0xff, 0xf0u);
        // One-pixel stripes and bands of colour: any difference in the scaling shows.
        for (int32_t i = 0; i < BackBuffer.pixelCount(); ++i)
            BackBuffer.bits[i] = uint16_t(((i % BackBuffer.width) * 7 + (i / BackBuffer.width) * 3) & 0x7fff);
        PresentFrame();
        const int k = path[0] == 'r' ? 0 : 1;
        ASSERT_TRUE(plat::readSdlPresentTarget(*target, scaled[k], scaledW[k], scaledH[k]));
        ReleaseDirectDraw();
        Display::SetPresentTarget(nullptr);
    }
    // Both paths letterbox and scale alike.
    ASSERT_EQ(scaledW[0], scaledW[1]);
    ASSERT_EQ(scaledH[0], scaledH[1]);
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < scaled[0].size(); ++i)
        if ((scaled[0][i] & 0xffffff) != (scaled[1][i] & 0xffffff) && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at " << first % size_t(scaledW[0]) << "," << first / size_t(scaledW[0]) << " of "
                          << scaledW[0] << "x" << scaledH[0] << ": " << std::hex << scaled[0][first] << " "
                          << scaled[1][first] << " " << scaled[0][first + 1] << " " << scaled[1][first + 1];
}

} // namespace
