#include "ui/CGumpManager.h"
#include "ui/Desktop.h"
#include "ui/CResizeGump.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "core/AppState.h"
#include "core/CUnicodeString.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "world/AnimationList.h"
#include "world/objects.h"
#include "ui/CDumbGump.h"
#include "ui/CWaitingGump.h"
#include "ui/DrawKey.h"
#include "ui/CGump.h"
#include "ui/CEditListGump.h"
#include "ui/CInputControlGump.h"
#include "ui/CUnicodeInputControlGump.h"
#include "ui/CInputWindow.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"

KV_HOOK_TABLE(UiHooks, uiHooks)

namespace CGumpManager {

CGump* topGump = nullptr;
CGump* bottomGump = nullptr;
CGump* modalGump = nullptr;
CGump* focusGump = nullptr;
CGump* mouseonGump = nullptr;
CGump* helpTextGump = nullptr;
CGump* toolTipGump = nullptr;
CGump* lastToolTipGump = nullptr;
uint32_t toolTipStartTick = 0;
CGump* updateLoopNext = nullptr;
CGump* closeLoopNext = nullptr;
int32_t backBufferNotReady = 0;
int32_t cascadeX = 16, cascadeY = 16;
ScreenRect updateRect;
CGump* radarGump = nullptr;
CGump* pointerGump = nullptr;
CGump* gmChatGump = nullptr;
CGump* webPageGump = nullptr;
CGump* messengerListGump = nullptr;
CGump* fightingGump = nullptr;
CGump* skillsGump = nullptr;
CGump* partyChatGump = nullptr;
CGump* waitingGump = nullptr;
CGump* errorBoxGump = nullptr;
CGump* optionsGump = nullptr;

namespace {

GumpPiece g_piece;
uint32_t g_redrawSerial = 0, g_lastRedrawSerial = 0;
std::vector<ScreenRect> g_saved;
// Where this redraw's saves begin in g_saved (a redraw without a present leaves its saves for
// the next present to restore).
size_t g_passSaves = 0;

// Whether a rectangle saved by this redraw holds all of `rect`. Every save of a piece comes
// before anything of it is drawn, and the pieces do not overlap, so such a rectangle holds
// the same pixels already, and restoring it puts them all back: the copy can be left out (a
// screen-wide window over another copies a whole screen less each way). Only the latest
// saves are looked through.
bool savedAlready(const ScreenRect& rect) {
    const size_t from = std::max(g_passSaves, g_saved.size() > 64 ? g_saved.size() - 64 : size_t(0));
    for (size_t i = g_saved.size(); i-- > from;) {
        const ScreenRect& s = g_saved[i];
        if (s.left <= rect.left && s.top <= rect.top && s.right >= rect.right && s.bottom >= rect.bottom) return true;
    }
    return false;
}
std::vector<CGump*> g_closed;
int32_t g_dispatchDepth = 0;

RingView saveRing() {
    const RingView back = BackBufferRing();
    RingView r = back;
    r.bits = Display::GetGumpSaveBuffer() && Display::GetGumpSaveBufferCapacity() >= size_t(back.pixelCount()) * 2
                 ? reinterpret_cast<uint16_t*>(Display::GetGumpSaveBuffer())
                 : nullptr;
    return r;
}

void copyRows(const Surface& to, const Surface& from, int32_t w, int32_t h) {
    for (int32_t row = 0; row < h; ++row) std::memcpy(to.row(row), from.row(row), size_t(w) * sizeof(uint16_t));
}

void freeClosed() {
    if (g_dispatchDepth > 0) return;
    std::vector<CGump*> closed;
    closed.swap(g_closed);
    for (CGump* g : closed) delete g;
}

// Takes a gump that fails validation out of the top-level list without reading it: its
// lower neighbour is known, its upper one is found from the top.
void unlinkInvalid(CGump* bad, CGump* below) {
    CGump* above = nullptr;
    for (CGump* g = topGump; g && g != bad; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) return;
        above = g;
    }
    if (above) above->nextSibling = below;
    else topGump = below;
    if (below) below->prevSibling = above;
    else bottomGump = above;
}

// Whether the pointer has rested long enough on a part of the gump it rests on that has a
// tooltip (id), counted from when the tooltip step first met that gump.
bool tooltipWaitOver(int32_t id, uint32_t now) {
    return id != -1 && now - toolTipStartTick > uint32_t(std::max(ToolTipPreDelay, 0));
}

// The tooltip step of a redraw (the pointer resting on one gump long enough).
void makeTooltip() {
    if (!UseToolTips) return;
    int32_t hx = 0, hy = 0, cw = 0, ch = 0;
    MouseManager::GetHotSpotPosition(hx, hy);
    MouseManager::GetCursorSize(cw, ch);
    CGump* g = GetGumpAt(hx, hy, nullptr, 0);
    if (!g || std::strcmp(g->label, "tutorial gump") == 0) return;
    const int32_t id = g->GetTooltipId(hx, hy);
    const uint32_t now = plat::getTickCount();
    if (g != lastToolTipGump) {
        lastToolTipGump = g;
        toolTipStartTick = now;
        return;
    }
    if (!tooltipWaitOver(id, now)) return;
    CUnicodeString text;
    if (!GetGumpTooltipText(id, &text) || !text.GetText() || !text.GetText()[0]) return;
    toolTipGump = uiHooks.makeTooltip(text.GetText());
    if (!toolTipGump) return;
    const int64_t tx = hx > 320 ? int64_t(hx) - toolTipGump->width : cw <= 250 ? int64_t(hx) + cw : hx;
    const int64_t ty = hy > 240 ? int64_t(hy) - toolTipGump->height : hy;
    if (tx >= BackBuffer.width || ty >= BackBuffer.height) {
        toolTipGump->Destroy(1);
        toolTipGump = nullptr;
        return;
    }
    toolTipGump->x = int32_t(tx);
    toolTipGump->y = int32_t(ty);
}

// What the tooltip step reads, without taking its steps: the window the pointer rests on,
// whether the step knows it already, and once its tooltip is due, where the pointer is.
void addTooltipState(DrawKey& key) {
    key.add(UseToolTips != 0);
    if (!UseToolTips) return;
    int32_t hx = 0, hy = 0;
    MouseManager::GetHotSpotPosition(hx, hy);
    CGump* g = GetGumpAt(hx, hy, nullptr, 0);
    key.add(static_cast<const void*>(g));
    if (!g || std::strcmp(g->label, "tutorial gump") == 0) return;
    const int32_t id = g->GetTooltipId(hx, hy);
    const bool known = g == lastToolTipGump;
    const bool due = known && tooltipWaitOver(id, plat::getTickCount());
    key.add(g->serial);
    key.add(known);
    key.add(id);
    key.add(due);
    if (!due) return;
    int32_t cw = 0, ch = 0;
    MouseManager::GetCursorSize(cw, ch);
    for (int32_t v : {hx, hy, cw, ch}) key.add(v);
}

// Every window from the bottom-most up, as the draw pass meets them, each followed by its
// children; false when one cannot say what it draws.
bool addWindows(CGump* g, DrawKey& key) {
    for (; g; g = g->prevSibling) {
        if (!ValidGump(g, __LINE__)) return false;
        int32_t sx = 0, sy = 0;
        CGump::GumpToScreenCoords(g, &sx, &sy);
        key.add(uint64_t(typeid(*g).hash_code()));
        key.add(g->serial);
        for (int32_t v : {g->x, g->y, sx, sy, g->width, g->height, int32_t(g->visible), g->minimized, g->currentFrame,
                          g->frameCount, g->gumpArt, int32_t(g->page)})
            key.add(v);
        key.add(static_cast<const void*>(g->frames.empty() ? nullptr : g->frames[0].get()));
        key.add(static_cast<const void*>(g->CurrentBitmap()));
        if (!g->AddDrawState(key)) return false;
        key.add(uint64_t(0xC0));
        if (!addWindows(g->lastChild, key)) return false;
        key.add(uint64_t(0xC1));
    }
    return true;
}

// The digest of what a gump pass over `rect` draws; false when some window cannot say.
bool pictureKey(const ScreenRect& rect, DrawKey& key) {
    for (int32_t v : {rect.left, rect.top, rect.right, rect.bottom, BackBuffer.width, BackBuffer.height})
        key.add(v);
    key.add(static_cast<const void*>(modalGump));
    // Without the cursor timer only the present draws the pointer, so it is part of the
    // picture (and is followed here first, so that the tooltip step sees where it is now).
    // With the timer on, its screen step moves the cursor over the shown frame by itself.
    key.add(MouseThread != 0);
    if (!MouseThread) MouseManager::AddPresentedCursor(key);
    addTooltipState(key);
    return addWindows(bottomGump, key);
}

// The key of the frame the frame step presented last, and that present's number.
uint64_t g_shownKey = 0, g_shownPresent = 0;
bool g_keyShown = false;

// The frame step's work beside the present (false: the back buffer is not ready).
bool stepsBesidePresent(const ScreenRect& rect) {
    if (CGumpManager::backBufferNotReady) return false;
    CGumpManager::updateRect = ScreenRect{std::max(rect.left, 0), std::max(rect.top, 0),
                                          std::min(rect.right, BackBuffer.width), std::min(rect.bottom, BackBuffer.height)};
    TickAnimations();
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (g->IsStatusGump()) uiHooks.updateStatusGump(g);
    }
    return true;
}

// Calls a slot of every top-level gump from the bottom-most up. A gump that fails validation
// is taken out of the list (never called or freed) and the pass ends.
void passOverGumps(const char* pass, const ScreenRect& piece, void (CGump::*slot)(const ScreenRect&)) {
    for (CGump *g = bottomGump, *below = nullptr; g; below = g, g = g->prevSibling) {
        if (!ValidGump(g, __LINE__)) {
            KVReport::error("CGumpManager::DrawAllGumps: either pointer 'pGump' is not valid, or the data it points to is not valid. deleting gump and breaking out of %s loop.\n",
                            pass);
            unlinkInvalid(g, below);
            KVReport::error("CGumpManager::DrawAllGumps: deleted pGump.\n");
            return;
        }
        (g->*slot)(piece);
    }
}

// Saves and draws every top-level gump into one piece of the redraw rectangle.
void drawPiece(const ScreenRect& piece, const Surface& back, const Surface& save) {
    g_piece = GumpPiece{back, save, piece.left, piece.top};
    makeTooltip();
    passOverGumps("pre-draw", piece, &CGump::SaveUnder);
    passOverGumps("draw", piece, &CGump::Draw);
    if (toolTipGump) {
        toolTipGump->Destroy(1);
        toolTipGump = nullptr;
    }
}

void restoreSaved() {
    const RingView back = BackBufferRing(), save = saveRing();
    if (back.bits && save.bits)
        for (auto it = g_saved.rbegin(); it != g_saved.rend(); ++it)
            copyRows(back.pieceSurface(*it), save.pieceSurface(*it), it->right - it->left, it->bottom - it->top);
    g_saved.clear();
}

// Walks the top-level list from the top, closing the gumps `pick` chooses; a gump closed by
// another's close is skipped through the close-loop pointer.
template <class Pick, class End>
void closeWhere(Pick pick, End end) {
    DispatchScope scope;
    CGump* const saved = closeLoopNext;
    for (CGump* g = topGump; g;) {
        if (!ValidGump(g, __LINE__)) break;
        closeLoopNext = g->nextSibling;
        if (pick(g)) end(g);
        g = closeLoopNext;
    }
    closeLoopNext = saved;
}

template <class Pick>
void closeWhere(Pick pick) {
    closeWhere(pick, [](CGump* g) { g->Destroy(1); });
}

const struct {
    const char* name;
    int32_t base;
} TOOLTIP_SECTIONS[] = {{"gt_5400", 5400}, {"gt_5000", 5000}, {"gt_4000", 4000}, {"gt_2400", 2400},
                        {"gt_2310", 2310}, {"gt_2000", 2000}, {"gt_1010", 1010}, {"gt_0000", 0}};

} // namespace

DispatchScope::DispatchScope() { ++g_dispatchDepth; }
DispatchScope::~DispatchScope() {
    if (--g_dispatchDepth == 0) freeClosed();
}

void FreeWhenIdle(CGump* gump) {
    if (!gump || std::find(g_closed.begin(), g_closed.end(), gump) != g_closed.end()) return;
    g_closed.push_back(gump);
}

void FreeClosedGumps() { freeClosed(); }

int32_t PendingFreeCount() { return int32_t(g_closed.size()); }

void ForgetRoles(CGump* gump) {
    CGump** roles[] = {&modalGump,         &helpTextGump, &toolTipGump,   &lastToolTipGump, &radarGump,
                       &pointerGump,       &gmChatGump,   &webPageGump,   &messengerListGump,
                       &fightingGump,      &skillsGump,   &partyChatGump, &waitingGump,     &optionsGump,
                       &errorBoxGump};
    for (CGump** role : roles)
        if (*role == gump) *role = nullptr;
    // A window's resize outline ends with the window.
    EndResizeOf(gump);
}

void startup() {
    KVReport::message("CGumpManager::startup(): begin.\n");
    topGump = bottomGump = modalGump = focusGump = mouseonGump = helpTextGump = nullptr;
    toolTipGump = lastToolTipGump = updateLoopNext = closeLoopNext = nullptr;
    radarGump = pointerGump = gmChatGump = webPageGump = messengerListGump = nullptr;
    fightingGump = skillsGump = partyChatGump = waitingGump = optionsGump = errorBoxGump = nullptr;
    cascadeX = cascadeY = 16;
    backBufferNotReady = 1;
    g_saved.clear();
    ClearMinimizeSlots();
    uiHooks.loadSkillGroups();
}

void shutdown() {
    KVReport::message("CGumpManager::shutdown(): begin.\n");
    {
        DispatchScope scope;
        while (topGump) {
            CGump* g = topGump;
            if (!ValidGump(g, __LINE__)) {
                topGump = bottomGump = nullptr;
                break;
            }
            g->Destroy(1);
        }
        if (toolTipGump) toolTipGump->Destroy(1);
        toolTipGump = nullptr;
        helpTextGump = nullptr;
    }
    DeleteBackBufferDIB();
}

bool SaveDesktop() { return desktopHooks.saveDesktop(); }

int32_t LoadDesktop() { return desktopHooks.loadDesktop(); }

void CreateTextDC() {
    RecreateBackBuffer();
    backBufferNotReady = 0;
}

CGump* GetGumpAt(int32_t x, int32_t y, CGump* exclude, int32_t forClick) {
    if (modalGump) {
        if (!ValidGump(modalGump, __LINE__)) return nullptr;
        int32_t lx = x, ly = y;
        CGump::ScreenToGumpCoords(modalGump, &lx, &ly);
        return modalGump->HitTest(lx, ly) ? modalGump->GetGumpAt(lx, ly, exclude) : nullptr;
    }
    for (CGump* g = topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) {
            KVReport::error("CGumpManager::GetGumpAt: either pointer 'pGump' is not valid, or the data it points to is not valid. returning NULL.\n");
            return nullptr;
        }
        if (g == exclude || !g->visible) continue;
        int32_t lx = x, ly = y;
        CGump::ScreenToGumpCoords(g, &lx, &ly);
        if (!g->HitTest(lx, ly)) continue;
        if (forClick && g->IsBark() && !BarkHasClickableOwner(g)) continue;
        return g->GetGumpAt(lx, ly, exclude);
    }
    return nullptr;
}

const GumpPiece& CurrentPiece() { return g_piece; }

uint32_t RedrawSerial() { return g_redrawSerial; }

void SaveRect(const ScreenRect& rect) {
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return;
    // The gump is drawn over it now, and the world put back after the present.
    Display::MarkChanged(rect);
    if (!g_piece.back.pixels || !g_piece.save.pixels) return;
    // The rectangle lies inside the current piece (it was cut to it).
    const ScreenRect local{rect.left - g_piece.x, rect.top - g_piece.y, rect.right - g_piece.x, rect.bottom - g_piece.y};
    if (local.left < 0 || local.top < 0 || local.right > g_piece.back.width || local.bottom > g_piece.back.height) return;
    if (savedAlready(rect)) return;
    if (g_saved.size() < size_t(MAX_SAVED_RECTS)) g_saved.push_back(rect);
    Surface from = g_piece.back, to = g_piece.save;
    from.pixels = from.row(local.top) + local.left;
    to.pixels = to.row(local.top) + local.left;
    copyRows(to, from, w, h);
}

int32_t SavedRectCount() { return int32_t(g_saved.size()); }

void DrawAllGumps(const ScreenRect& rect, int32_t present) {
    DispatchScope scope;
    const int32_t W = BackBuffer.width, H = BackBuffer.height;
    // The rectangle is cut to the screen before it is split at the ring's wrap.
    const ScreenRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, W), std::min(rect.bottom, H)};
    if (!r.empty()) {
        const RingView back = BackBufferRing(), save = saveRing();
        if (back.bits && !save.bits)
            KVReport::error("CGumpManager::DrawAllGumps: the save buffer is smaller than the back buffer; nothing is saved.\n");
        g_passSaves = g_saved.size();
        if (++g_lastRedrawSerial == 0) ++g_lastRedrawSerial;
        g_redrawSerial = g_lastRedrawSerial;
        back.splitAtWrap(r, [&](const ScreenRect& piece) {
            drawPiece(piece, back.bits ? back.pieceSurface(piece) : Surface{}, save.bits ? save.pieceSurface(piece) : Surface{});
        });
        g_redrawSerial = 0;
        g_piece = GumpPiece{};
    }
    if (!present) return;
    PresentGumpFrame(r);
    restoreSaved();
}

void DrawFrameGumps(const ScreenRect& rect) {
    DispatchScope scope;
    DrawKey key;
    const bool known = pictureKey(rect, key);
    // Every window says what it draws, and it is what the last present drew over a world
    // that has not changed since: the screen shows this frame already.
    if (known && g_keyShown && key.value() == g_shownKey && g_saved.empty() && Display::ShowsPresent(g_shownPresent)) {
        if (stepsBesidePresent(rect)) Display::PresentUnchangedFrame();
        return;
    }
    const uint64_t before = Display::PresentCount();
    DrawAllGumps(rect, 1);
    g_shownPresent = Display::PresentCount();
    g_keyShown = known && g_shownPresent != before;
    g_shownKey = key.value();
}

void SetFocusGump(CGump* gump) {
    if (gump == focusGump) return;
    ReleaseFocusGump();
    focusGump = gump;
    if (inputWindow) inputWindow->UpdatePrompt();
}

void GiveFocusBack(CGump* gump) {
    SetFocusGump(gump);
    if (gump->IsInputControl()) static_cast<CInputControlGump*>(gump)->Redraw();
    else if (gump->IsUnicodeInputControl()) static_cast<CUnicodeInputControlGump*>(gump)->Redraw();
}

CGump* KeyboardGump() {
    CGump* const focus = focusGump;
    if (!focus) return nullptr;
    if (ValidGump(focus, __LINE__) && focus->IsShown()) return focus;
    ReleaseFocusGump();
    return nullptr;
}

void ReleaseFocusGump() {
    CGump* former = focusGump;
    if (!former) return;
    focusGump = nullptr;
    if (AppState::quitting || !ValidGump(former, __LINE__)) return;
    if ((former->IsInputControl() || former->IsUnicodeInputControl()) && former->gumpArt == 2444) former->gumpArt = 2443;
    const bool editing = former->IsGenericGump() || former->IsChatWidget() || former->IsProfileGump() ||
                         former->IsStackGump() || former->IsInputControl() || former->IsUnicodeInputControl() ||
                         former->IsBookGump() || former->IsBBMsgGump() || former->IsSkillGump() ||
                         former->IsEditList() || former->IsUnicodeEditList();
    if (editing) uiHooks.endEditing(former);
    // The chat family's text boxes drop their caret.
    if (former->IsChatWidget()) former->OnFocusLost();
    // A text field shows its caret only while it has the focus.
    if (former->IsInputControl()) static_cast<CInputControlGump*>(former)->Redraw();
    if (former->IsUnicodeInputControl()) static_cast<CUnicodeInputControlGump*>(former)->Redraw();
    // An edit list that loses the focus ends its selection.
    if (former->IsEditList() || former->IsUnicodeEditList()) static_cast<EditListBase*>(former)->EndSelection();
    if (AppState::inWorld && inputWindow) inputWindow->UpdatePrompt();
}

void Update() {
    DispatchScope scope;
    const uint32_t now = plat::getTickCount();
    for (CGump* g = topGump; g;) {
        if (!ValidGump(g, __LINE__)) {
            KVReport::error("CGumpManager::UpdateBarks: either pointer 'pGump' is not valid, or the data it points to is not valid. breaking out of loop.\n");
            break;
        }
        CGump* next = g->nextSibling;
        updateLoopNext = next;
        if (g->IsBark() && uiHooks.barkExpired(g, now)) g->Destroy(1);
        g = updateLoopNext;
    }
    if (radarGump && ValidGump(radarGump, __LINE__)) uiHooks.radarUpdate(radarGump);
    for (CGump* g = topGump; g;) {
        if (!ValidGump(g, __LINE__)) {
            KVReport::error("CGumpManager::Update: either pointer 'pGump' is not valid, or the data it points to is not valid. breaking out of loop.\n");
            break;
        }
        updateLoopNext = g->nextSibling;
        g->Update();
        g = updateLoopNext;
    }
    updateLoopNext = nullptr;
    uiHooks.frontEndUpdate();
}

void UpdateBarkPositions() {
    DispatchScope scope;
    for (CGump* g = topGump; g;) {
        if (!ValidGump(g, __LINE__)) break;
        updateLoopNext = g->nextSibling;
        if (g->IsBark() && !uiHooks.barkAttachedGump(g)) uiHooks.barkFollowSpeaker(g);
        g = updateLoopNext;
    }
    updateLoopNext = nullptr;
}

CGump* FindGumpForObject(CObj* object, int32_t wantPaperdoll, int32_t wantShop, CGump* start, int32_t wantStatus) {
    if (!object) return nullptr;
    for (CGump* g = start; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) return nullptr;
        if (g->owner == object) {
            if (g->IsCourseGump() || g->IsStackGump()) return g;
            const bool none = !wantPaperdoll && !wantShop && !wantStatus;
            if (object->IsContainer() && none && g->IsContainerGump()) return g;
            if (object->IsMobile()) {
                if ((wantPaperdoll && g->IsPaperdoll()) || (wantShop && g->IsShopGump()) || (wantStatus && g->IsStatusGump()))
                    return g;
                if (none && !g->IsPaperdoll() && !g->IsShopGump() && !g->IsStatusGump()) return g;
            }
        }
        if (CGump* found = FindGumpForObject(object, wantPaperdoll, wantShop, g->firstChild, 0)) return found;
    }
    return nullptr;
}

void CloseAllGumps() {
    closeWhere([](CGump* g) { return g->IsClosable() != 0; });
}

void CloseAllButPartyChat() {
    closeWhere([](CGump* g) { return g->IsClosable() && g != partyChatGump; });
}

void CloseTransientGumps() {
    closeWhere([](CGump* g) { return !g->IsMapGump() && !g->IsGameAreaEdge() && !g->IsInputGump() && !g->IsPointerGump(); });
    uiHooks.resetBackgroundAndRedraw();
}

void CloseGumpsWhere(bool (*pick)(CGump*)) {
    if (pick) closeWhere(pick);
}

void CloseGumpsOfLife(GumpLife life) {
    // Only the two ends that a walk serves: the other lives are ended by their own steps.
    if (life != GumpLife::Connection && life != GumpLife::World) return;
    closeWhere([life](CGump* g) { return g->Life() == life; }, [](CGump* g) { g->EndOfLife(); });
}

void CloseGenericGumps(int32_t gumpId, int32_t button) {
    DispatchScope scope;
    for (CGump* g = topGump; g;) {
        if (!ValidGump(g, __LINE__)) break;
        CGump* next = g->nextSibling;
        if (g->IsGenericGump()) uiHooks.closeGenericByServer(g, gumpId, button);
        g = next;
    }
}

namespace {
CGump* openModal(CGump* box) {
    modalGump = box;
    CGump::Link(box, nullptr);
    return box;
}
} // namespace

CGump* OpenWaitingGump(const char* text, CGump* hiddenGump, int32_t largeLayout, int32_t returnToMenu) {
    KVReport::message("CGumpManager::OpenWaitingGump: %s\n", text ? text : "");
    return openModal(new CWaitingGump(-1, -1, text, hiddenGump, 0, largeLayout, returnToMenu));
}

CGump* OpenWaitingGump(const char16_t* text, CGump* hiddenGump, int32_t largeLayout, int32_t returnToMenu) {
    return openModal(new CWaitingGump(-1, -1, text, hiddenGump, 0, largeLayout, returnToMenu));
}

bool GetGumpTooltipText(int32_t id, CUnicodeString* out) {
    if (id < 0 || !out) return false;
    for (const auto& s : TOOLTIP_SECTIONS) {
        const int32_t count = uiHooks.languageSectionCount(s.name);
        if (id >= s.base && id - s.base < count) return uiHooks.languageSectionText(s.name, id - s.base, out);
    }
    if (id > 99999) {
        const int32_t count = uiHooks.languageSectionCount("tooltips");
        if (id - 100000 < count) return uiHooks.languageSectionText("tooltips", id - 100000, out);
    }
    return false;
}

} // namespace CGumpManager

CGump* FindGumpHoldingItem(CObj* item) {
    if (!item || !item->IsDynamic()) return nullptr;
    CObj* holder = static_cast<CDynamicObj*>(item)->parent;
    if (!holder) return nullptr;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) return nullptr;
        if (g->owner != holder) continue;
        if (holder->IsMobile() && g->IsPaperdoll()) return g;
        if (!holder->IsMobile() && holder->IsContainer() && g->IsContainerGump()) return g;
    }
    return nullptr;
}

bool BarkHasClickableOwner(CGump* bark) {
    CObj* speaker = uiHooks.barkSpeaker(bark);
    if (!speaker) return false;
    return speaker->IsMobile() || speaker->IsCorpse();
}

void PresentGumpFrame(const ScreenRect& rect) {
    if (CGumpManager::stepsBesidePresent(rect)) PresentFrame();
}
