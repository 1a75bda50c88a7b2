/*
 * Keeps hit bars that follow mobiles on the game view in two roles, last target and attack target,
 * with one bar for each. Opening a bar replaces the one in its role and asks the server for the
 * mobile's status; SetTargetGumpHits brings in the values, and Update redraws the bar and moves it
 * along. A bar knows its mobile by serial and looks it up at each use, so once the mobile is gone
 * Update destroys the bar. Close takes the bar out of g_bars and its role before it decides
 * whether the server is told.
 */
#include "ingame/CTargetGump.h"

#include <algorithm>
#include <vector>

#include "core/AppState.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/ExtendedSenders.h"
#include "net/SendOnCurrent.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "render/SkipDrawHandler.h"
#include "ui/CGumpManager.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MobileDraw.h"
#include "world/objects.h"

namespace LastTarget {
uint32_t serial = 0;
// Tells a known target from none, as zeros in the other fields are just their reset state.
bool set = false;
int32_t kind = 0;
int32_t x = 0, y = 0;
uint16_t graphic = 0;

void Forget() {
    serial = 0;
    set = false;
    kind = 0;
    x = y = 0;
    graphic = 0;
}
} // namespace LastTarget

namespace {

constexpr uint8_t STATUS_QUERY = 4;
constexpr uint8_t POISONED = 0x04;

// Every open bar, oldest first; the two process bars.
std::vector<CTargetGump*> g_bars;
// One mobile can hold both roles at once and then has two bars.
CTargetGump* g_lastTargetBar = nullptr;
CTargetGump* g_attackTargetBar = nullptr;

// The serial's mobile, or null when there is none (or the object is no mobile).
CMobile* mobileOf(uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// The mobile is checked before the old bar is touched, so a failed call leaves the role's open bar
// as it is. The slot is passed by address because each role has its own.
CTargetGump* open(CObj* mobile, int32_t kind, CTargetGump** slot) {
    if (!mobile || !mobile->IsMobile()) return nullptr;
    if (*slot && ValidGump(*slot, __LINE__)) (*slot)->Destroy(1);
    *slot = nullptr;
    auto* bar = new CTargetGump(mobile);
    CGump::Link(bar, nullptr);
    bar->kind = kind;
    *slot = bar;
    return bar;
}

} // namespace

// The base gets no owner: unlike a status bar, this one is tied to its mobile by serial alone. A
// serial of 0 stands for an object that has none.
CTargetGump::CTargetGump(CObj* mobile) : CGump(0, 0, nullptr, nullptr, 1, 0, 0) {
    label = "target gump";
    gumpArt = FRAME_ART;
    GetGumpArtSize(FRAME_ART, &width, &height);
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    serial = mobile && mobile->IsDynamic() ? static_cast<CDynamicObj*>(mobile)->serial : 0;
    Render(this);
    g_bars.push_back(this);
    const uint32_t s = serial;
    SendOnCurrentSocket<Msg{0x34}>([&](MessageWriter& m) { BuildMobileQueryPacket(m, STATUS_QUERY, s); });
}

// Covers a bar deleted without having been closed, which would otherwise stay in g_bars. In a
// destructor the call reaches this class's own Close.
CTargetGump::~CTargetGump() {
    if (IsAlive()) Close();
}

void CTargetGump::Close() {
    if (!IsAlive()) return;
    // Comes before FindTargetGump below, which would otherwise find this very bar and hold back
    // the message to the server.
    g_bars.erase(std::remove(g_bars.begin(), g_bars.end(), this), g_bars.end());
    if (g_lastTargetBar == this) g_lastTargetBar = nullptr;
    if (g_attackTargetBar == this) g_attackTargetBar = nullptr;
    // The server may stop sending the mobile's hits when no bar of it is left (neither the
    // other target bar nor a status bar); not while the program quits.
    if (!AppState::quitting && g_currentSocket && !FindTargetGump(serial)) {
        CMobile* mobile = mobileOf(serial);
        // A mobile that is no longer known cannot have a status bar to look for, so the message is
        // sent without that search.
        if (!mobile || !CGumpManager::FindGumpForObject(mobile, 0, 0, CGumpManager::topGump, 1)) SendCloseStatus(serial);
    }
    CGump::Close();
}

// Redraws the frame from scratch with the present hits. Without a mobile it leaves the bare frame
// art, with no hue and no fill.
void CTargetGump::Render(CTargetGump* bar) {
    if (!bar || bar->frames.empty() || !bar->frames[0]) return;
    FrameBitmap& f = *bar->frames[0];
    const Surface s = f.surface();
    ClearSurface(s);
    CMobile* mobile = mobileOf(bar->serial);
    if (!mobile) {
        DrawGumpArt(CopySpanTransparent, FRAME_ART, 0, 0, s);
        return;
    }
    // Hue numbers count from 1, the hue table's entries from 0; notoriety hue 0 is none.
    const int32_t notoriety = MobileDraw::NotorietyHueOf(mobile);
    if (notoriety > 0) DrawGumpArt(HueSpanTransparent, FRAME_ART, 0, 0, s, notoriety - 1);
    else DrawGumpArt(CopySpanTransparent, FRAME_ART, 0, 0, s);
    // The fill stays full when the maximum is 0 or below the hits. Otherwise 25 of 100 gives a
    // quarter of FILL_WIDTH, rounded down, and negative hits count as 0. The 64-bit product cannot
    // overflow.
    int64_t fill = FILL_WIDTH;
    if (bar->maxHits > 0 && bar->maxHits >= bar->hits) fill = int64_t(FILL_WIDTH) * std::max(bar->hits, 0) / bar->maxHits;
    const int32_t hue = (mobile->statusFlags & POISONED) ? POISONED_HUE : FILL_HUE;
    DrawGumpArtClipped(HueSpanTransparent, FILL_ART, ScreenRect{0, 0, int32_t(fill), f.height}, 0, 0, s, hue - 1);
}

void CTargetGump::Draw(const ScreenRect& rect) {
    if (frames.empty() || !frames[0]) return;
    BlitBitmapAtGump(this, *frames[0], rect, TranslucentSpanTransparent);
}

// The four button handlers just give up the mouse capture, so a press never starts a drag of the
// bar.
void CTargetGump::OnLButtonDown(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
void CTargetGump::OnLButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
void CTargetGump::OnRButtonDown(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }
void CTargetGump::OnRButtonUp(int32_t, int32_t) { MouseManager::SetCapture(nullptr); }

void CTargetGump::Update() {
    CMobile* mobile = mobileOf(serial);
    if (!mobile) {
        // Destroyed here, so the method must end without touching the bar again.
        Destroy(1);
        return;
    }
    Render(this);
    int32_t ax = 0, ay = 0;
    mobile->GetAnchor(ax, ay);
    int32_t areaX = 0, areaY = 0;
    uiHooks.playAreaOffset(&areaX, &areaY);
    // Centres the bar on the anchor and places it 10 pixels lower. With an area offset of 10, an
    // anchor of 400, a width of 60 and a view offset of 100, x is 10 + 400 - 30 - 100 = 280. The
    // sums are 64-bit so that extreme positions do not overflow.
    int64_t nx = int64_t(areaX) + ax - width / 2 - ViewOffset.x;
    int64_t ny = int64_t(areaY) + ay - ViewOffset.y + 10;
    // Held inside the play area (the game view gump itself has no size).
    if (uiHooks.gameView()) {
        const int64_t right = int64_t(areaX) + GraphicManager::getGameplayWindowPixelWidth();
        const int64_t bottom = int64_t(areaY) + GraphicManager::getGameplayWindowPixelHeight();
        // std::clamp needs its lower bound not to exceed the upper one, and the inner max ensures
        // that even for a play area without size.
        nx = std::clamp<int64_t>(nx, areaX, std::max<int64_t>(areaX, right));
        ny = std::clamp<int64_t>(ny, areaY, std::max<int64_t>(areaY, bottom));
    }
    // Half the 32-bit range leaves room to add sizes to the position later without overflow.
    x = int32_t(std::clamp<int64_t>(nx, INT32_MIN / 2, INT32_MAX / 2));
    y = int32_t(std::clamp<int64_t>(ny, INT32_MIN / 2, INT32_MAX / 2));
}

CTargetGump* OpenTargetGump(CObj* mobile) {
    CTargetGump* bar = open(mobile, CTargetGump::LAST_TARGET, &g_lastTargetBar);
    if (bar) {
        // Recorded only if a bar was really opened. The attack target's bar does not change
        // LastTarget.
        LastTarget::serial = bar->serial;
        LastTarget::set = true;
    }
    return bar;
}

// Compares serials, as the bar keeps no pointer to its mobile. Null is returned when the bar
// belongs to another one.
CTargetGump* LastTargetGumpOf(CObj* mobile) {
    if (!g_lastTargetBar || !mobile || !mobile->IsDynamic()) return nullptr;
    return g_lastTargetBar->serial == static_cast<CDynamicObj*>(mobile)->serial ? g_lastTargetBar : nullptr;
}

CTargetGump* OpenAttackTargetGump(CObj* mobile) { return open(mobile, CTargetGump::ATTACK_TARGET, &g_attackTargetBar); }

void CloseTargetGump(int32_t kind) {
    for (CTargetGump* bar : g_bars)
        if (bar->kind == kind) {
            bar->Destroy(1);
            // Leaves the loop at once, because destroying the bar can change g_bars and spoil the
            // iteration. One bar per role makes the first match the only one.
            return;
        }
}

void CloseTargetGumpsOf(uint32_t serial) {
    // Works on a copy, since Close erases each destroyed bar from g_bars during the loop.
    const std::vector<CTargetGump*> bars = g_bars;
    for (CTargetGump* bar : bars)
        if (bar->IsAlive() && bar->serial == serial) bar->Destroy(1);
}

void CloseAllTargetGumps() {
    const std::vector<CTargetGump*> bars = g_bars;
    for (CTargetGump* bar : bars)
        if (bar->IsAlive()) bar->Destroy(1);
}

// Close here and in the status bar both use this to learn whether a bar still needs the mobile's
// hits.
CTargetGump* FindTargetGump(uint32_t serial) {
    for (CTargetGump* bar : g_bars)
        if (bar->serial == serial) return bar;
    return nullptr;
}

// Does not stop at the first match, because the mobile may have a bar in both roles. Each is
// redrawn at once, and an unknown serial changes nothing.
void SetTargetGumpHits(uint32_t serial, int32_t hits, int32_t maxHits) {
    for (CTargetGump* bar : g_bars)
        if (bar->serial == serial) {
            bar->hits = hits;
            bar->maxHits = maxHits;
            CTargetGump::Render(bar);
        }
}

int32_t TargetGumpCount() { return int32_t(g_bars.size()); }
