/*
 * Keeps the pointer's position, picks the cursor shape, passes mouse events to gumps, runs the
 * hover that asks for popup help, and paints the software cursor. Button events go to the capture
 * gump, which a press chooses when there is none. Painting takes one of two ways: into the back
 * buffer, undone by RestoreUnderCursor, or straight onto the screen, where DrawSoftwareCursor
 * posts a message and RunScreenStep does the work. Both share one save-under bitmap, guarded by
 * the display lock. startup fills the cursor table that LoadCursors reads, so it comes first.
 * Nested locks are taken in the order position, cursor id, image.
 */
#include "ui/MouseManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "core/AppState.h"
#include "core/KVReport.h"
#include "core/MemoryManager.h"
#include "core/Settings.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/PacketCodec.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "platform/PresentTarget.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "render/SkipDrawHandler.h"
#include "world/DrawPass.h"
#include "world/LandTile.h"
#include "world/objects.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/DrawKey.h"
#include "ui/UiHooks.h"

namespace MouseManager {

namespace {

// An art pixel of this value in the top row gives the hot spot's column, and one in the left
// column gives its row.
constexpr uint16_t HOT_SPOT_MARKER = 992;

// Rows are packed without padding, width pixels each, and a pixel of 0 is transparent. The normal
// image may carry the combat tint; the alternate is kept untinted and is turned grey when first
// needed.
struct CursorImage {
    int32_t width = 0, height = 0;
    std::vector<uint16_t> normal, alternate;
};

CursorEntry g_table[CURSOR_COUNT];
CursorImage g_images[CURSOR_ART_COUNT];
// Set once the alternates are grey, so that they are not put through the grey table a second time.
bool g_alternateGreyed = false;
// Counts the loads of the images (the drawn cursor's pixels change with each).
uint32_t g_imagesLoaded = 0;

std::recursive_mutex g_cursorIdLock, g_imageLock, g_positionLock;

// Not owned. While it is set, button events go to this gump even when the pointer is outside it.
CGump* g_capture = nullptr;
std::atomic<int32_t> g_requested{0};
std::atomic<int32_t> g_changed{1};
// The number of busy periods now open; while it is above 0, SetCursor turns each request into the
// busy cursor.
int32_t g_busy = 0;
// The table id actually shown, after the direction and peace form are worked out, or -1 for none.
// It differs from g_requested, which holds what was asked for.
int32_t g_shown = -1;                                 // cursor-id lock
// The top-left corner of the cursor image, not the hot spot.
int32_t g_posX = 0, g_posY = 0;                       // position lock
int32_t g_shownW = 0, g_shownH = 0, g_shownArt = -1;  // image lock
bool g_drawing = false;

// The screen snapshot and the save-under (display lock).
struct Snapshot {
    int32_t id = -1, x = 0, y = 0, w = 0, h = 0, art = -1;
};
Snapshot g_snapshot;
std::vector<uint16_t> g_saveBits, g_compositeBits;
// The width is also the row pitch of g_saveBits, so rows are found with it even when the saved
// rectangle is narrower.
int32_t g_saveCapW = 0, g_saveCapH = 0;
ScreenRect g_savedRect;
// Says that g_saveBits holds the screen's pixels under the cursor; g_savedInBuffer says the same
// of the back buffer. g_savedRect is the place for both.
bool g_saved = false;
bool g_savedInBuffer = false;
// True from the posting of the screen message until RunScreenStep takes it up.
std::atomic<bool> g_screenPending{false};

// Help hovering (main thread).
int32_t g_hoverState = 0;
uint32_t g_hoverTick = 0, g_requestTick = 0;
int32_t g_lastX = -1, g_lastY = -1;
CObj* g_hoverObject = nullptr;

// The help hovering's answer of an Update, for the mouse-over of the same point.
struct PointerPick {
    // The point is in the game view's own coordinates. kept tells a stored answer of "no object"
    // from no answer at all.
    bool kept = false;
    int32_t x = 0, y = 0;
    CObj* object = nullptr;
};
PointerPick g_pick;
bool g_keepPick = false;

// The order matters: the freed-pointer test comes before liveTag is read, so the memory of a freed
// object is not touched.
bool validObject(CObj* o) {
    return o && !MemoryManager::isFreedPointer(o) && o->liveTag == CDrawItem::LIVE_TAG;
}

// Validates the capture gump for a handler; one that fails is reported and dropped.
bool validCapture(const char* handler) {
    if (!g_capture) return false;
    if (ValidGump(g_capture, __LINE__)) return true;
    KVReport::error("MouseManager::%s: either pointer 'pCapture' is not valid, or the data it points to is not valid. setting 'pCapture = 0'.\n",
                    handler);
    g_capture = nullptr;
    return false;
}

void toGump(CGump* g, int32_t x, int32_t y, int32_t* lx, int32_t* ly) {
    *lx = x;
    *ly = y;
    CGump::ScreenToGumpCoords(g, lx, ly);
}

// Hands an event to the capture gump at the point in its own coordinates.
void toCapture(const char* handler, int32_t x, int32_t y, void (CGump::*slot)(int32_t, int32_t)) {
    if (!validCapture(handler)) return;
    int32_t lx = 0, ly = 0;
    toGump(g_capture, x, y, &lx, &ly);
    (g_capture->*slot)(lx, ly);
}

bool isPopupChild(CGump* g) { return CGumpManager::helpTextGump && g && g->parent == CGumpManager::helpTextGump; }

// The border itself counts as outside: with left 100 and width 50, x from 101 to 149 is inside.
// The sums are done in 64 bits so that a far-off gump cannot overflow them.
bool strictlyInside(CGump* g, int32_t x, int32_t y) {
    int32_t left = 0, top = 0;
    CGump::GumpToScreenCoords(g, &left, &top);
    return x > left && y > top && int64_t(x) < int64_t(left) + g->width && int64_t(y) < int64_t(top) + g->height;
}

// The game view's rectangle on the screen.
void gameViewCentre(int64_t* cx, int64_t* cy, ScreenRect* view) {
    int32_t ox = 0, oy = 0;
    uiHooks.playAreaOffset(&ox, &oy);
    const int32_t w = GraphicManager::getGameplayWindowPixelWidth(), h = GraphicManager::getGameplayWindowPixelHeight();
    *view = ScreenRect{ox, oy, ox + w, oy + h};
    *cx = int64_t(ox) + w / 2;
    *cy = int64_t(oy) + h / 2;
}

// Inside the walking ellipse; points far enough to overflow the squares are outside anyway.
bool nearCentre(int64_t dx, int64_t dy) {
    if (dx < -1000 || dx > 1000 || dy < -1000 || dy > 1000) return false;
    // An ellipse with half axes of about 213 across and 160 down. The limit of 409601 lets dy =
    // 160 on the vertical axis in, since 16 * 25600 is 409600.
    return 9 * dx * dx + 16 * dy * dy < 409601;
}

// Numbers eight sectors clockwise from 0 for up, with y growing downwards. The borders have slopes
// 2 and 1/2, so the straight sectors are wider than the diagonal ones. An offset of (100, -30)
// fails the first two tests and gives 2, right; (-100, -100) falls through to 7, up and left. The
// centre itself gives 0. Outside the game view the answer is -1 unless anyWhere is set.
int32_t direction(int32_t hx, int32_t hy, bool anyWhere) {
    int64_t cx = 0, cy = 0;
    ScreenRect view;
    gameViewCentre(&cx, &cy, &view);
    if (!anyWhere && (hx < view.left || hx >= view.right || hy < view.top || hy >= view.bottom)) return -1;
    const int64_t dx = hx - cx, dy = hy - cy;
    if (dx > 0) {
        if (dy < -2 * dx) return 0;
        if (2 * dy < -dx) return 1;
        if (2 * dy < dx) return 2;
        if (dy < 2 * dx) return 3;
        return 4;
    }
    if (dy > -2 * dx) return 4;
    if (2 * dy > -dx) return 5;
    if (2 * dy > dx) return 6;
    if (dy <= 2 * dx) return 0;
    return 7;
}

void greyAlternates() {
    // Done on first use, because a cursor that keeps to the normal image never needs the grey
    // pixels.
    if (g_alternateGreyed) return;
    g_alternateGreyed = true;
    for (CursorImage& img : g_images)
        for (uint16_t& p : img.alternate) {
            if (!p) continue;
            // In 5-6-5 the pixel is read and written in 5-6-5; the grey table is 5-5-5.
            uint16_t c = use565 ? uint16_t(((p >> 11) << 10) | (((p >> 6) & 31) << 5) | (p & 31)) : p;
            // Each channel is raised to at least 1 before the grey lookup. Pixels of 0 were
            // skipped above, as they mean transparent.
            const int r = std::max((c >> 10) & 31, 1), g = std::max((c >> 5) & 31, 1), b = std::max(c & 31, 1);
            c = GraphicManager::grey(uint16_t((r << 10) | (g << 5) | b));
            p = use565 ? Widen565(c) : c;
        }
}

// The image the cursor is drawn with: the normal one in war mode or on map facet 0, else
// the greyed alternate.
const std::vector<uint16_t>* imageFor(int32_t art, int32_t* w, int32_t* h) {
    // Art numbers outside the loaded range, such as the -1 of no cursor, and arts that gave no
    // image return null, and the callers then draw nothing.
    const int32_t index = art - CURSOR_FIRST_ART;
    if (index < 0 || index >= CURSOR_ART_COUNT || g_images[index].normal.empty()) return nullptr;
    const CursorImage& img = g_images[index];
    *w = img.width;
    *h = img.height;
    if (uiHooks.playerInWarMode() || uiHooks.mapFacet() == 0) return &img.normal;
    greyAlternates();
    return &img.alternate;
}

Snapshot takeSnapshot() {
    Snapshot s;
    // All three locks are held together so that id, position and size belong to the same moment.
    // Position before id before image is the order used elsewhere; another order could deadlock
    // with SetPosition or UpdateCursorShape.
    std::lock_guard<std::recursive_mutex> p(g_positionLock);
    std::lock_guard<std::recursive_mutex> c(g_cursorIdLock);
    std::lock_guard<std::recursive_mutex> i(g_imageLock);
    s.id = g_shown;
    s.x = g_posX;
    s.y = g_posY;
    s.w = g_shownW;
    s.h = g_shownH;
    s.art = g_shownArt;
    return s;
}

ScreenRect cursorRect(const Snapshot& s, int32_t screenW, int32_t screenH) {
    // Clips the cursor to the screen: at x = -5 with width 32 it covers columns 0 to 27, right
    // edge excluded. A cursor wholly outside gives the zero rectangle.
    ScreenRect r{std::max(s.x, 0), std::max(s.y, 0), int32_t(std::min<int64_t>(int64_t(s.x) + s.w, screenW)),
                 int32_t(std::min<int64_t>(int64_t(s.y) + s.h, screenH))};
    return r.empty() ? ScreenRect{} : r;
}

uint16_t toFormat(uint16_t p, bool surface565) {
    const bool buffer565 = use565 != 0;
    if (surface565 == buffer565) return p;
    // Going from 5-6-5 to 5-5-5 drops the lowest green bit: full green 0x07E0 becomes 0x03E0,
    // while blue stays in place.
    return surface565 ? Widen565(p) : uint16_t((p & 0x1f) | ((p >> 1) & 0x7fe0));
}

// Writes the cursor image's opaque pixels over `dst` (the rectangle r of the screen, rows of
// `pitch`), the image's top-left being at (s.x, s.y).
void compositeCursor(uint16_t* dst, int32_t pitch, const ScreenRect& r, const Snapshot& s, bool surface565) {
    int32_t w = 0, h = 0;
    const std::vector<uint16_t>* img = imageFor(s.art, &w, &h);
    if (!img) return;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            // Offsets are taken from the unclipped corner, so a cursor cut off at the left or top
            // starts inside its image and not at its first pixel.
            const int64_t ix = int64_t(x) - s.x, iy = int64_t(y) - s.y;
            // Needed because the snapshot's size comes from the cursor table, which keeps the full
            // art width, while the image's width was rounded down to even and may be one less.
            if (ix < 0 || iy < 0 || ix >= w || iy >= h) continue;
            const uint16_t p = (*img)[size_t(iy * w + ix)];
            if (p) dst[size_t(y - r.top) * size_t(pitch) + size_t(x - r.left)] = toFormat(p, surface565);
        }
}

// Follows the system pointer; the position is stored again once the shape (and with it
// the hot spot) is chosen.
void followSystemPointer() {
    int32_t px = 0, py = 0;
    const bool pointer = plat::pointerPosition(px, py);
    if (pointer) SetPosition(px, py);
    // The first SetPosition subtracts the old shape's hot spot, which is what lets the shape be
    // chosen from the right point. With the pointer at 200 and the hot spot going from 4 to 10,
    // the corner must move from 196 to 190, hence the second call.
    UpdateCursorShape();
    if (pointer) SetPosition(px, py);
}

} // namespace

// Ids out of range, including the -1 of no cursor, give one shared default entry, so callers need
// no check of their own.
const CursorEntry& Entry(int32_t id) {
    static const CursorEntry none;
    return id >= 0 && id < CURSOR_COUNT ? g_table[id] : none;
}

void startup() {
    KVReport::message("MouseManager::startup: begin.\n");
    g_capture = nullptr;
    g_busy = 0;
    g_drawing = false;
    g_shown = -1;
    g_shownW = g_shownH = 0;
    g_shownArt = -1;
    g_saved = g_savedInBuffer = false;
    g_screenPending = false;
    g_alternateGreyed = false;
    for (CursorImage& img : g_images) img = CursorImage{};
    ++g_imagesLoaded;
    g_requested = 0;
    g_changed = 1;
    g_hoverState = 0;
    g_hoverObject = nullptr;
    // Ids 23 to 45 repeat 0 to 22 with the art 23 further on.
    struct Range {
        int32_t first, last, firstArt;
    } ranges[] = {{0, 7, 24659}, {8, 15, 24659}, {16, 16, 24667}, {17, 17, 24668}, {18, 22, 24670}};
    for (int32_t mode = 0; mode < 2; ++mode)
        for (const Range& r : ranges)
            for (int32_t id = r.first; id <= r.last; ++id) {
                CursorEntry& e = g_table[id + mode * PEACE_OFFSET];
                e = CursorEntry{};
                // Ids 8 to 15 share the arts of 0 to 7: ids 2 and 10 both get 24661, and their
                // peace forms 25 and 33 get 24684. Near the centre the shape thus has its own id
                // but the same picture.
                e.firstArt = r.firstArt + (r.last > r.first && id != 17 ? id - r.first : 0) + mode * PEACE_OFFSET;
                // Id 17 covers two arts, 24668 and 24669, so its size in LoadCursors is the larger
                // of the two.
                e.lastArt = id == 17 ? e.firstArt + 1 : e.firstArt;
            }
}

void shutdown() {
    KVReport::verbose("MouseManager::shutdown\n");
    // Taken so that no drawing step is using the bitmaps while they are cleared. The steps that
    // start afterwards find drawing off and g_saveBits empty, and return.
    std::lock_guard<std::recursive_mutex> d(DisplayLock);
    for (CursorImage& img : g_images) img = CursorImage{};
    g_saveBits.clear();
    g_compositeBits.clear();
    g_drawing = false;
    g_capture = nullptr;
}

void LoadCursors() {
    int32_t maxW = 0, maxH = 0;
    for (CursorEntry& e : g_table) {
        for (int32_t art = e.firstArt; art >= 0 && art <= e.lastArt; ++art) {
            const ArtImage img = GetArtImage(art);
            if (!img) continue;
            const int32_t w = img.width(), h = img.height();
            for (int32_t x = 0; x < w; ++x)
                if (GetArtPixel(img, x, 0) == HOT_SPOT_MARKER) {
                    // The hot spot is kept in one byte, so a marker further out is held at 255.
                    e.hotX = uint8_t(std::min(x, 255));
                    break;
                }
            for (int32_t y = 0; y < h; ++y)
                if (GetArtPixel(img, 0, y) == HOT_SPOT_MARKER) {
                    e.hotY = uint8_t(std::min(y, 255));
                    break;
                }
            e.loaded = 1;
            e.cursorWidth = std::max(e.cursorWidth, w);
            e.cursorHeight = std::max(e.cursorHeight, h);
        }
        maxW = std::max(maxW, e.cursorWidth);
        maxH = std::max(maxH, e.cursorHeight);
    }
    const int32_t tint = CombatHueColor;
    for (int32_t i = 0; i < CURSOR_ART_COUNT; ++i) {
        const ArtImage art = GetArtImage(CURSOR_FIRST_ART + i);
        CursorImage& img = g_images[i];
        img = CursorImage{};
        if (!art) continue;
        // An odd width is rounded down to even, so art 33 wide gives an image 32 wide.
        img.width = art.width() & ~1;
        img.height = art.height();
        if (img.width <= 0 || img.height <= 0) continue;
        img.normal.assign(size_t(img.width) * size_t(img.height), 0);
        const Surface s = WholeSurface(img.normal.data(), img.width, img.width, img.height);
        // The marker row and column are left out.
        SkipDraw(ClippedSurface(s, ScreenRect{1, 1, img.width - 1, img.height}), CopySpan, art, 0, 0);
        // Copied before the tint is applied, so the grey version is made from the art's own
        // colours.
        img.alternate = img.normal;
        // The tint goes to the first PEACE_OFFSET arts, the war forms; the peace forms keep their
        // colours.
        if (i < PEACE_OFFSET && tint != 0) {
            const int tr = (tint >> 10) & 31, tg = (tint >> 5) & 31, tb = tint & 31;
            for (uint16_t& p : img.normal) {
                if (!p) continue;
                // The red channel alone serves as the brightness for all three channels: red 20
                // with a tint channel of 16 gives 320 >> 5 = 10.
                const int r = (p >> 10) & 31;
                p = uint16_t((((r * tr) >> 5) << 10) | (((r * tg) >> 5) << 5) | ((r * tb) >> 5));
            }
        }
        // Widening comes last because the tint above works on 5-5-5 pixels.
        if (use565)
            for (auto* v : {&img.normal, &img.alternate})
                for (uint16_t& p : *v)
                    if (p) p = Widen565(p);
    }
    std::lock_guard<std::recursive_mutex> d(DisplayLock);
    ++g_imagesLoaded;
    // Sized from the largest cursor so that each one fits, with the width rounded up to a multiple
    // of 4: 33 becomes 36. The drawing steps leave out a cursor that would be larger than this.
    g_saveCapW = std::max((maxW + 3) & ~3, 4);
    g_saveCapH = std::max(maxH, 4);
    g_saveBits.assign(size_t(g_saveCapW) * size_t(g_saveCapH), 0);
    g_compositeBits.assign(size_t(g_saveCapW) * size_t(g_saveCapH), 0);
}

void EnableCursorDrawing(int32_t flag) { g_drawing = flag != 0; }
bool IsCursorDrawingEnabled() { return g_drawing; }

// --- capture ---

void SetCapture(CGump* gump) {
    // A gump that fails the test is replaced by null, so a bad pointer ends the capture and is not
    // stored.
    if (gump && !ValidGump(gump, __LINE__)) {
        KVReport::error("MouseManager::SetCapture: either pointer 'pCapture' is not valid, or the data it points to is not valid. setting 'pCapture = 0'.\n");
        gump = nullptr;
    }
    g_capture = gump;
}

CGump* GetCapture() { return g_capture; }

void ReleaseCaptureOf(CGump* gump) {
    // Compared first, so that a capture held by another gump stays.
    if (g_capture == gump) g_capture = nullptr;
}

// --- cursors ---

void SetCursor(int32_t id) {
    if (!AppState::inWorld) id = CURSOR_DEFAULT;
    // Asking for the busy cursor opens a busy period if none is open. Asking again adds none, so
    // one EndBusy closes it.
    if (id == CURSOR_BUSY && g_busy <= 0) ++g_busy;
    if (g_busy > 0) id = CURSOR_BUSY;
    if (id != g_requested.load()) {
        // The change flag is raised for a different id only, so repeated requests for the same
        // cursor cause no redraw.
        g_requested.exchange(id);
        g_changed.exchange(1);
    }
}

int32_t GetCursor() { return g_requested.load(); }
bool CursorChanged() { return g_changed.load() != 0; }
void BeginBusy() { ++g_busy; }
// Lowers the count without bringing an earlier cursor back: the requested id stays busy until the
// next SetCursor. Surplus calls do not take the count below 0.
void EndBusy() {
    if (g_busy > 0) --g_busy;
}
int32_t BusyCount() { return g_busy; }

int32_t ShownCursor() {
    std::lock_guard<std::recursive_mutex> c(g_cursorIdLock);
    return g_shown;
}

void UpdateCursorShape() {
    // The hot spot is read first: the position lock comes before the cursor-id lock.
    int32_t hx = 0, hy = 0;
    GetHotSpotPosition(hx, hy);
    std::lock_guard<std::recursive_mutex> c(g_cursorIdLock);
    int32_t id = g_requested.load();
    // A request of 0 means the cursor that follows the walking direction. Outside the game view it
    // is the default one.
    if (id == 0) {
        const int32_t d = direction(hx, hy, false);
        int64_t cx = 0, cy = 0;
        ScreenRect view;
        gameViewCentre(&cx, &cy, &view);
        // Ids 8 to 15 are the directions near the centre. Direction 2 close to the centre gives
        // 10, and out of war mode the offset below makes it 33.
        id = d == -1 ? CURSOR_DEFAULT : nearCentre(hx - cx, hy - cy) ? d + 8 : d;
    }
    // -1 asks for no cursor; every other id takes its peace form out of war mode.
    if (id >= 0 && !uiHooks.playerInWarMode()) id += PEACE_OFFSET;
    // The early return for an unchanged id keeps the change flag down while the pointer moves
    // within one sector.
    if (id < -1 || id >= CURSOR_COUNT || id == g_shown) return;
    g_changed.exchange(1);
    // The size and art are changed while the id lock is still held, so takeSnapshot, which needs
    // both locks, cannot see the new id with the old image.
    std::lock_guard<std::recursive_mutex> i(g_imageLock);
    if (id < 0) {
        g_shownW = g_shownH = 0;
        g_shownArt = -1;
    } else {
        g_shownW = g_table[id].cursorWidth;
        g_shownH = g_table[id].cursorHeight;
        g_shownArt = g_table[id].firstArt;
    }
    g_shown = id;
}

int32_t GetCursorDirection(bool anyWhere) {
    int32_t hx = 0, hy = 0;
    GetHotSpotPosition(hx, hy);
    return direction(hx, hy, anyWhere);
}

bool IsCursorNearCenter() {
    int32_t hx = 0, hy = 0;
    GetHotSpotPosition(hx, hy);
    int64_t cx = 0, cy = 0;
    ScreenRect view;
    gameViewCentre(&cx, &cy, &view);
    return nearCentre(hx - cx, hy - cy);
}

// --- position ---

void SetPosition(int32_t x, int32_t y) {
    std::lock_guard<std::recursive_mutex> p(g_positionLock);
    std::lock_guard<std::recursive_mutex> c(g_cursorIdLock);
    const CursorEntry& e = Entry(g_shown);
    const bool hot = g_shown >= 0 && e.loaded;
    // The caller passes the point of the hot spot and the image corner is stored: x = 100 with a
    // hot spot of 5 gives 95. Without a shown, loaded cursor the point is stored as it is.
    g_posX = hot ? x - e.hotX : x;
    g_posY = hot ? y - e.hotY : y;
}

void GetPosition(int32_t& x, int32_t& y) {
    std::lock_guard<std::recursive_mutex> p(g_positionLock);
    x = g_posX;
    y = g_posY;
}

void GetHotSpotPosition(int32_t& x, int32_t& y) {
    std::lock_guard<std::recursive_mutex> p(g_positionLock);
    std::lock_guard<std::recursive_mutex> c(g_cursorIdLock);
    const CursorEntry& e = Entry(g_shown);
    const bool hot = g_shown >= 0 && e.loaded;
    // The reverse of SetPosition, using the hot spot of the shape shown now. After a shape change
    // the answer is off until SetPosition has been called again.
    x = hot ? g_posX + e.hotX : g_posX;
    y = hot ? g_posY + e.hotY : g_posY;
}

void GetCursorSize(int32_t& width, int32_t& height) {
    std::lock_guard<std::recursive_mutex> i(g_imageLock);
    width = g_shownW;
    height = g_shownH;
}

bool GetMapPointAt(int32_t x, int32_t y, FrameCell& cell) {
    int32_t ox = 0, oy = 0;
    uiHooks.playAreaOffset(&ox, &oy);
    const int32_t vx = x - ox, vy = y - oy;
    // The land tile, never an object drawn over it: a tree's crown or the placement's own ghosts
    // stand on other cells than the ground under the pointer.
    CDrawItem* land = DrawManager::PickLandTile(vx, vy);
    if (!land) return false;
    cell = FrameCell(land->x, land->y);
    return true;
}

// --- events ---

void OnLButtonDown(int32_t x, int32_t y) {
    CGumpManager::DispatchScope scope;
    SetPosition(x, y);
    // An existing capture is kept, so a second press during a drag goes to the same gump.
    if (!g_capture) SetCapture(CGumpManager::GetGumpAt(x, y, nullptr, 1));
    toCapture("OnLButtonDown", x, y, &CGump::OnLButtonDown);
}

void OnLButtonUp(int32_t x, int32_t y) {
    CGumpManager::DispatchScope scope;
    SetPosition(x, y);
    if (!validCapture("OnLButtonUp"))
        return;
    if (isPopupChild(g_capture)) {
        CGump* capture = g_capture;
        // Dropped before the handler runs, so nothing is left pointing at the gump if the handler
        // closes the popup. On the other path this function leaves the capture as it is.
        g_capture = nullptr;
        capture->OnLButtonUp(x, y);
        return;
    }
    toCapture("OnLButtonUp", x, y, &CGump::OnLButtonUp);
}

void OnRButtonDown(int32_t x, int32_t y) {
    CGumpManager::DispatchScope scope;
    SetPosition(x, y);
    if (!g_capture) {
        CGump* target = nullptr;
        // With a modal gump up, the search is confined to it: a press outside finds no target and
        // goes nowhere. Inside, one of its inner gumps may be picked, whereas the walk below
        // captures the gump in the top list itself.
        if (CGump* modal = CGumpManager::modalGump) {
            int32_t lx = 0, ly = 0;
            if (ValidGump(modal, __LINE__)) {
                toGump(modal, x, y, &lx, &ly);
                if (modal->HitTest(lx, ly)) target = modal->GetGumpAt(lx, ly, nullptr);
            }
        } else {
            for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
                // The walk ends here because the next link of a gump that is not valid cannot be
                // followed.
                if (!ValidGump(g, __LINE__)) break;
                int32_t lx = 0, ly = 0;
                toGump(g, x, y, &lx, &ly);
                if (g->visible && !g->IsBark() && g->HitTest(lx, ly)) {
                    target = g;
                    break;
                }
            }
        }
        SetCapture(target);
    }
    toCapture("OnRButtonDown", x, y, &CGump::OnRButtonDown);
}

void OnRButtonUp(int32_t x, int32_t y) {
    CGumpManager::DispatchScope scope;
    SetPosition(x, y);
    if (g_capture) {
        if (isPopupChild(g_capture)) {
            // A right release over a part of the help popup is not passed on; it just ends the
            // capture. The check below then closes the popup if the point is inside it.
            g_capture = nullptr;
        } else {
            toCapture("OnRButtonUp", x, y, &CGump::OnRButtonUp);
        }
    }
    // Read after the handler has run, since that may have closed or replaced the popup.
    CGump* popup = CGumpManager::helpTextGump;
    if (popup && ValidGump(popup, __LINE__) && strictlyInside(popup, x, y)) popup->Destroy(1);
}

void Update() {
    CGumpManager::DispatchScope scope;
    g_pick = {};
    // Lets UpdateHelpHovering store the object it finds, so that a mouse-over handler asking
    // ObjectUnderPointer for the same point gets it without a second search. A call made outside
    // Update stores nothing.
    g_keepPick = true;
    UpdateHelpHovering();
    g_keepPick = false;
    // The handlers below may change the world; after them the point is asked anew.
    struct Forget {
        // Runs on leaving Update, so an answer never outlives the tick it was found in.
        ~Forget() { g_pick = {}; }
    } forget;
    int32_t hx = 0, hy = 0;
    GetHotSpotPosition(hx, hy);
    // Dropped before the drag handler is called, because that may move or remove the object.
    if (g_capture) g_pick = {};
    toCapture("Update", hx, hy, &CGump::OnMouseDrag);
    CGump* g = CGumpManager::GetGumpAt(hx, hy, nullptr, 0);
    if (g && !ValidGump(g, __LINE__)) {
        KVReport::error("MouseManager::Update: either pointer 'pGump' is not valid, or the data it points to is not valid. setting 'pGump = 0'.\n");
        g = nullptr;
    }
    CGump* previous = CGumpManager::mouseonGump;
    if (previous && previous != g) {
        // The leave handler below may change things as well, so the answer is given up whenever
        // the pointer changes gumps.
        g_pick = {};
        if (ValidGump(previous, __LINE__)) {
            previous->OnMouseLeave();
        } else {
            KVReport::error("MouseManager::Update: either pointer 'CGumpManager::mouseonGump' is not valid, or the data it points to is not valid. setting 'CGumpManager::mouseonGump = 0'.\n");
        }
        CGumpManager::mouseonGump = nullptr;
    }
    // Remembers that g had its hover tick, so that a capture gump which is also under the pointer
    // is not ticked twice.
    bool ticked = false;
    if (g) {
        CGumpManager::mouseonGump = g;
        int32_t lx = 0, ly = 0;
        toGump(g, hx, hy, &lx, &ly);
        g->OnMouseOver(lx, ly);
        // The gump may have closed itself in its mouse-over handler.
        if (ValidGump(g, __LINE__)) {
            g->OnHoverTick();
            ticked = true;
        } else {
            KVReport::error("MouseManager::Update: either pointer 'pGump' is not valid, or the data it points to is not valid. setting 'pGump = 0' and 'CGumpManager::mouseonGump = 0'.\n");
            CGumpManager::mouseonGump = nullptr;
        }
    }
    // The capture gump gets its hover tick too, once, also when it is the gump under the pointer.
    if (g_capture && !(ticked && g_capture == g) && ValidGump(g_capture, __LINE__)) g_capture->OnHoverTick();
}

CObj* ObjectUnderPointer(int32_t x, int32_t y) {
    // Both coordinates must match exactly; any other point is searched anew through the hook.
    if (g_pick.kept && g_pick.x == x && g_pick.y == y) return g_pick.object;
    return uiHooks.objectAt(x, y);
}

void ForgetObject(const CObj* object) {
    if (!object) return;
    // Clears the pointers held to this object, so neither the pick nor the hover can return it
    // later.
    if (g_pick.object == object) g_pick = {};
    if (g_hoverObject != object) return;
    g_hoverObject = nullptr;
    // States 0 to 2 still work towards a request for this object and start over. States 3 and 4
    // wait on the popup or the clock and can finish without it.
    if (g_hoverState <= 2) g_hoverState = 0;
}

void UpdateHelpHovering() {
    int32_t hx = 0, hy = 0;
    GetHotSpotPosition(hx, hy);
    const uint32_t now = plat::getTickCount();
    CObj* object = nullptr;
    if (CGump* view = uiHooks.gameView()) {
        if (ValidGump(view, __LINE__)) {
            int32_t lx = 0, ly = 0;
            toGump(view, hx, hy, &lx, &ly);
            object = uiHooks.objectAt(lx, ly);
            if (g_keepPick) g_pick = PointerPick{true, lx, ly, object};
        } else {
            KVReport::error("MouseManager::UpdateHelpHovering: the game view is not valid.\n");
        }
    }
    // Only dynamic objects can be asked about, since the request below casts to CDynamicObj to
    // read the serial.
    if (object && (!validObject(object) || !object->IsDynamic())) object = nullptr;
    // Forgetting the object once the pointer is off it lets the same object be asked about again
    // later.
    if (!object) g_hoverObject = nullptr;
    if (g_hoverObject && !validObject(g_hoverObject)) g_hoverObject = nullptr;

    CGump* popup = CGumpManager::helpTextGump;
    if (popup && !ValidGump(popup, __LINE__)) {
        KVReport::error("MouseManager::UpdateHelpHovering: the help popup is not valid.\n");
        popup = CGumpManager::helpTextGump = nullptr;
    }
    // Each call takes at most one step: 0 waits for a new object, 1 for the pointer to rest, 2
    // sends the request, 3 waits for the popup or 2000 ms, and 4 holds until hovering may begin
    // again. A request therefore goes out one call after the delay has passed.
    switch (g_hoverState) {
    case 0:
        g_hoverTick = now;
        // The object last hovered does not count as new, so resting on it does not send one
        // request after another.
        if (object && object != g_hoverObject) {
            g_hoverObject = object;
            g_hoverState = 1;
        }
        break;
    case 1:
        if (hx == g_lastX && hy == g_lastY) {
            // The time runs from when the object was met, and the pointer must stand where it
            // stood at the previous call. The unsigned difference stays right when the tick count
            // wraps, and a negative delay setting counts as 0.
            if (now - g_hoverTick >= uint32_t(std::max(PopupHelpPreDelay, 0))) g_hoverState = 2;
        }
        break;
    case 2:
        // The one object help request, for the object the pointer rested on; the game view
        // answers only which object that is (no help slot of its own sends a second).
        if (g_hoverObject && PopupHelpEnabled && g_currentSocket) {
            // Zeroed and filled with at most three characters, so it ends in a zero byte even for
            // a longer code.
            char language[4] = {};
            if (const char* l = inputWindowHooks.userLanguageCode()) std::strncpy(language, l, 3);
            uint8_t buffer[16];
            MessageWriter message(buffer);
            BuildObjectHelpRequestPacket(message, static_cast<CDynamicObj*>(g_hoverObject)->serial, 0, language);
            g_currentSocket->SendPacket(message);
        }
        // Reached also when no request was sent, for instance with popup help turned off; the
        // cycle then runs on through the timeout.
        g_requestTick = now;
        g_hoverState = 3;
        break;
    case 3:
        if (popup || now - g_requestTick >= 2000) g_hoverState = 4;
        break;
    default:
        // Unless help is persistent, the next hover may start while the popup is still open; with
        // it, the popup has to go first.
        if (!PopupHelpPersistant || !popup) g_hoverState = 0;
        break;
    }
    g_lastX = hx;
    g_lastY = hy;
    // Closes the popup once the pointer has left it, unless help is sticky or one of the popup's
    // children holds the capture, as during a drag that goes outside.
    if (popup && !strictlyInside(popup, hx, hy) && !PopupHelpSticky && !(g_capture && g_capture->parent == popup))
        popup->Destroy(1);
}

int32_t HelpHoverState() { return g_hoverState; }

// --- the software cursor ---

void DrawSoftwareCursor(int32_t takeDisplayLock) {
    if (AppState::quitting || !g_drawing) return;
    std::unique_lock<std::recursive_mutex> d(DisplayLock, std::defer_lock);
    // A caller that passes 0 must hold the display lock already, because g_snapshot is written
    // below.
    if (takeDisplayLock) d.lock();
    g_snapshot = takeSnapshot();
    if (g_snapshot.id < 0 || !MouseThread) return;
    // The screen itself is the main thread's: wake it for the screen step.
    if (!g_screenPending.exchange(true)) plat::postMessage(WM_CURSOR_STEP, 0, 0);
}

bool ScreenStepPending() { return g_screenPending.load(); }

void RunScreenStep() {
    std::lock_guard<std::recursive_mutex> d(DisplayLock);
    // The flag is taken down before the work, so a move that comes later can post a new step.
    if (!g_screenPending.exchange(false) || AppState::quitting || !g_drawing) return;
    plat::PresentTarget* target = Display::GetPresentTarget();
    if (!target || g_saveBits.empty()) return;
    const int32_t W = target->frameWidth(), H = target->frameHeight();
    if (W <= 0 || H <= 0) return;
    const Snapshot s = g_snapshot;
    const ScreenRect now = cursorRect(s, W, H);
    // One rectangle holds the old and the new place.
    ScreenRect u = now;
    if (g_saved && !g_savedRect.empty()) {
        // A cursor going from columns 100-132 to 110-142 gives one area of 100-142. Treating both
        // places in memory and presenting once avoids showing the screen without a cursor in
        // between.
        if (u.empty()) u = g_savedRect;
        else u = ScreenRect{std::min(u.left, g_savedRect.left), std::min(u.top, g_savedRect.top),
                            std::max(u.right, g_savedRect.right), std::max(u.bottom, g_savedRect.bottom)};
    }
    u = ScreenRect{std::max(u.left, 0), std::max(u.top, 0), std::min(u.right, W), std::min(u.bottom, H)};
    if (u.empty()) return;
    const int32_t uw = u.right - u.left, uh = u.bottom - u.top;
    std::vector<uint16_t> area(size_t(uw) * size_t(uh));
    // If the frame cannot be read, the saved pixels and their rectangle stay as they were, so a
    // later step can still take the old cursor away.
    if (!target->readFrameRect(u.left, u.top, uw, uh, area.data(), uw)) return;
    const bool surface565 = target->format() == plat::Pixel16::RGB565;
    // Back what the old cursor covered.
    if (g_saved)
        for (int32_t y = g_savedRect.top; y < g_savedRect.bottom; ++y)
            std::memcpy(&area[size_t(y - u.top) * size_t(uw) + size_t(g_savedRect.left - u.left)],
                        &g_saveBits[size_t(y - g_savedRect.top) * size_t(g_saveCapW)],
                        size_t(g_savedRect.right - g_savedRect.left) * 2);
    // Cleared now that the pixels are back; it is set again only if the cursor is drawn at a new
    // place.
    g_saved = false;
    // Save the screen under the new place, then draw the cursor over it.
    if (!now.empty() && now.right - now.left <= g_saveCapW && now.bottom - now.top <= g_saveCapH) {
        // Copied after the old cursor was taken out of the area, otherwise its pixels would be
        // saved as background and left behind as a trail.
        for (int32_t y = now.top; y < now.bottom; ++y)
            std::memcpy(&g_saveBits[size_t(y - now.top) * size_t(g_saveCapW)],
                        &area[size_t(y - u.top) * size_t(uw) + size_t(now.left - u.left)], size_t(now.right - now.left) * 2);
        g_savedRect = now;
        g_saved = true;
        compositeCursor(&area[size_t(now.top - u.top) * size_t(uw) + size_t(now.left - u.left)], uw, now, s, surface565);
    }
    target->presentRect(u.left, u.top, uw, uh, area.data(), uw);
    g_changed.exchange(0);
}

void AddPresentedCursor(DrawKey& key) {
    std::lock_guard<std::recursive_mutex> d(DisplayLock);
    // The same condition as the back-buffer step's, which follows the pointer too.
    const bool drawing = g_drawing && !AppState::quitting;
    // The key takes in everything that decides the cursor's pixels, so that equal keys mean an
    // equal picture. Whatever is added to the drawing has to be added here too.
    key.add(drawing);
    if (!drawing) return;
    followSystemPointer();
    key.add(!g_saveBits.empty());
    const Snapshot s = takeSnapshot();
    for (int32_t v : {s.id, s.x, s.y, s.w, s.h, s.art}) key.add(v);
    // The image: its pixels as loaded, and the normal or the greyed alternate one.
    key.add(uint64_t(g_imagesLoaded));
    // Must stay the same test as in imageFor, which chooses between the two images by it.
    key.add(uiHooks.playerInWarMode() || uiHooks.mapFacet() == 0);
}

void DrawCursorToBackBuffer() {
    std::lock_guard<std::recursive_mutex> d(DisplayLock);
    // Cleared before the early returns, so that RestoreUnderCursor does not put back pixels of an
    // earlier frame when no cursor was drawn.
    g_savedInBuffer = false;
    if (!g_drawing || AppState::quitting) return;
    followSystemPointer();
    g_snapshot = takeSnapshot();
    const Snapshot s = g_snapshot;
    if (s.id < 0 || g_saveBits.empty()) return;
    const RingView ring = BackBufferRing();
    const ScreenRect r = cursorRect(s, ring.width, ring.height);
    if (r.empty() || r.right - r.left > g_saveCapW || r.bottom - r.top > g_saveCapH) return;
    int32_t w = 0, h = 0;
    const std::vector<uint16_t>* img = imageFor(s.art, &w, &h);
    if (!img) return;
    // The rectangle may come in several pieces. x0 and y0 are the piece's place on the screen, so
    // its saved rows go to the matching part of g_saveBits.
    ring.forEachPiece(r, [&](const Surface& piece, int32_t x0, int32_t y0) {
        for (int32_t y = 0; y < piece.height; ++y) {
            uint16_t* row = piece.row(y);
            // The row is saved before the loop below writes the cursor into it.
            std::memcpy(&g_saveBits[size_t(y0 + y - r.top) * size_t(g_saveCapW) + size_t(x0 - r.left)], row,
                        size_t(piece.width) * 2);
            for (int32_t x = 0; x < piece.width; ++x) {
                const int64_t ix = int64_t(x0) + x - s.x, iy = int64_t(y0) + y - s.y;
                if (ix < 0 || iy < 0 || ix >= w || iy >= h) continue;
                // Needs no format conversion, unlike the screen step: the images and the back
                // buffer both follow use565.
                if (const uint16_t p = (*img)[size_t(iy * w + ix)]) row[x] = p;
            }
        }
    });
    g_savedInBuffer = true;
    g_savedRect = r;
    Display::MarkChanged(r);
}

// Meant to run after the frame with the cursor has been presented. It gives the back buffer its
// own pixels again, and the same bitmap then lets RunScreenStep lift the cursor off the screen.
void RestoreUnderCursor() {
    std::lock_guard<std::recursive_mutex> d(DisplayLock);
    if (g_savedInBuffer) {
        const RingView ring = BackBufferRing();
        const ScreenRect r = g_savedRect;
        ring.forEachPiece(r, [&](const Surface& piece, int32_t x0, int32_t y0) {
            for (int32_t y = 0; y < piece.height; ++y)
                std::memcpy(piece.row(y), &g_saveBits[size_t(y0 + y - r.top) * size_t(g_saveCapW) + size_t(x0 - r.left)],
                            size_t(piece.width) * 2);
        });
        g_savedInBuffer = false;
        // The save bitmap now holds the screen's pixels under the cursor just shown.
        g_saved = true;
    }
    g_changed.exchange(0);
}

} // namespace MouseManager

void SetDefaultCursor(int kind) {
    // These kinds request id 0, which UpdateCursorShape turns into a direction cursor; the others
    // get the default one.
    const bool zero = (kind >= 1 && kind <= 8) || (kind >= 31 && kind <= 38);
    MouseManager::SetCursor(zero ? 0 : MouseManager::CURSOR_DEFAULT);
}
