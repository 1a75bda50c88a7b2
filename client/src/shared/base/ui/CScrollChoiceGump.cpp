/*
 * Draws a scrollable list of rows into one off-screen frame and turns pointer input into a picked
 * row. The constructor fixes the geometry and links the thumb and buttons; items are then
 * appended, and Refresh must follow, since adding does not repaint. Arrows, thumb and the server
 * sorts change firstShown or the items and repaint through Refresh, which also brings firstShown
 * back into range. A held press picks from the hover tick and leads either to the target field or
 * to the shard hook. Close reads goBack to tell a pick from an abandoned list, so goBack must be
 * set before the list is destroyed.
 */
#include "ui/CScrollChoiceGump.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/AppState.h"
#include "core/KVReport.h"
#include "net/CClientSock.h"
#include "net/LoginHandshake.h"
#include "net/PingServers.h"
#include "net/LoginState.h"
#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "ui/CButtonGump.h"
#include "ui/CDumbGump.h"
#include "ui/CWaitingGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CThumbGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"

namespace {

// ValidGump vets the pointer but the cast does not check the type, so callbacks using this must be
// attached to choice lists only.
CScrollChoiceGump* asList(CGump* g) {
    return ValidGump(g, __LINE__) ? static_cast<CScrollChoiceGump*>(g) : nullptr;
}

// Refresh goes first because it clamps firstShown; the thumb then gets the clamped value.
void scrolled(CScrollChoiceGump* list) {
    list->Refresh();
    CThumbGump::SetPosition(list->thumb, list->firstShown, list->itemCount);
}

// Orders the server list by a key, the servers without a time zone (byte 50) behind the
// others; then lists them as the shard list was filled (ids, hues and names alike) and
// marks the first.
template <class Key>
void sortServers(CGump* g, int32_t marker, Key key) {
    CScrollChoiceGump* list = asList(g);
    if (!list) return;
    // The count is clamped so that the loop below stays inside the servers array.
    const int32_t n = std::clamp(LoginState::serverCount, 0, LoginState::MAX_SERVERS);
    std::vector<const LoginState::Server*> order;
    for (int32_t i = 0; i < n; ++i) order.push_back(&LoginState::servers[i]);
    // best equal to order.size() means no server with a time zone is left from i on, so the rest
    // stays put. Keys 30, none, 10 become 10, none, 30 after the first pass and 10, 30, none after
    // the second.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        size_t best = order.size();
        for (size_t j = i; j < order.size(); ++j)
            if (order[j]->timeZone != LoginState::NO_TIME_ZONE && (best == order.size() || key(*order[j]) < key(*order[best])))
                best = j;
        // Swapped with the one at its place (a selection sort: the others' order may change).
        if (best != order.size()) std::swap(order[i], order[best]);
    }
    // AddItem appends at itemCount and ClearItems leaves it alone, so it has to be reset here or
    // the sorted servers would follow the old ones.
    list->itemCount = 0;
    list->ClearItems();
    for (const LoginState::Server* s : order) {
        const LoginHandshake::ShardEntry e = LoginHandshake::ShardEntryOf(*s);
        list->AddItem(e.id, e.text, e.hue);
    }
    // Only this order's marker moves; the other two keep their ids, so one server can carry up to
    // three marks. An empty list resets the marker to -1.
    list->markerId[marker] = list->itemCount > 0 ? list->itemIds[0] : -1;
    list->Refresh();
}

// The shard list whose ping button started the measurement under way.
CScrollChoiceGump* g_waitingForPing = nullptr;

// Marker slot 2 belongs to the ping order, as 0 does to distance and 1 to fullness.
void sortByPing(CGump* list) {
    sortServers(list, 2, [](const LoginState::Server& s) { return int32_t(s.pingSum); });
}

} // namespace

CScrollChoiceGump::CScrollChoiceGump() { label = "scrollchoice gump"; }

CScrollChoiceGump::CScrollChoiceGump(CGump* listOpener, int32_t frameArt, int32_t lx, int32_t ly, int32_t w,
                                     int32_t h, CInputControlGump* fills, int32_t sortRow, int32_t wide,
                                     const char* titleText)
    : CGump(lx, ly, nullptr, nullptr, 1, std::max(w, 0), std::max(h, 0)), opener(listOpener), target(fills),
      hasSortRow(sortRow != 0), unicodeTexts(wide != 0) {
    label = "scrollchoice gump";
    gumpArt = frameArt;
    stride = width;
    std::snprintf(title, sizeof title, "%s", titleText ? titleText : "");
    trackX = width - 19;
    trackTop = 1;
    // The sort row takes its space from the bottom of the track and the list: at a height of 400
    // the track ends at 332 instead of 380, and the item area at 333 instead of 370.
    trackBottom = hasSortRow ? height - 68 : height - 20;
    if (hasSortRow) {
        // The wider left margin leaves room for the three markers Refresh draws at x 26, 40 and
        // 54.
        listLeft = 74, listTop = 10, listRight = width - 30, listBottom = height - 67;
    } else {
        listLeft = 20, listTop = 10, listRight = width - 20, listBottom = height - 30;
    }
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);

    thumb = new CThumbGump(width - 20, 22, 1, trackBottom, 254);
    Link(thumb, this);
    auto* up = new CButtonGump(width - 20, 1, CButtonGump::REPEAT, 0, ScrollChoiceUpCallback, 250, 251, 0);
    up->hoverArt = 250;
    Link(up, this);
    auto* down = new CButtonGump(width - 20, trackBottom, CButtonGump::REPEAT, 0, ScrollChoiceDownCallback, 252, 253, 0);
    down->hoverArt = 252;
    Link(down, this);
    if (hasSortRow) {
        auto* sortLabel = new CInputControlGump(0, height - 40, 160, 30, CInputControlGump::PICK, 16, 9, 1153, 0, 0, 0,
                                                "Sort by:");
        Link(sortLabel, this);
        const struct {
            int32_t x, normal, pressed, hover, tooltip;
            ButtonCallback callback;
        } sorts[] = {{80, 2363, 2364, 2365, 100060, SortByZoneCallback},
                     {188, 2366, 2367, 2368, 100059, SortByFullnessCallback},
                     {296, 2369, 2370, 2371, 100058, SortByPingCallback}};
        for (const auto& s : sorts) {
            auto* b = new CButtonGump(s.x, height - 40, CButtonGump::REPEAT, 0, s.callback, s.normal, s.pressed, 0);
            b->hoverArt = s.hover;
            b->tooltipId = s.tooltip;
            Link(b, this);
        }
    }
    // A virtual call in a constructor runs this class's Refresh, not a derived one. It paints the
    // list while it is still empty.
    Refresh();
}

// By now a derived part is already gone, so this runs the Close of this class; the IsAlive test
// keeps an already closed list from ending twice.
CScrollChoiceGump::~CScrollChoiceGump() {
    if (IsAlive()) Close();
}

void CScrollChoiceGump::Close() {
    if (!IsAlive()) return;
    // The global pointers to this list are dropped first, so that neither modal handling nor a
    // finished ping measurement reaches a closed list.
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    if (g_waitingForPing == this) g_waitingForPing = nullptr;
    // Without frames, Refresh and HitTest return early, so late calls draw nothing and hit
    // nothing.
    frames.clear();
    // Whatever the ending needs is copied before CGump::Close, and the code after it works from
    // these locals alone.
    CGump* const listOpener = opener;
    const bool hadTarget = target != nullptr;
    thumb = nullptr;
    target = nullptr;
    const bool sortRow = hasSortRow != 0, pickedNothing = goBack != 0;
    CGump::Close();
    // Only a list that fills a field reports its closing to the opener, and only if that opener
    // still exists.
    if (listOpener && hadTarget && ValidGump(listOpener, __LINE__)) listOpener->OnChoiceClosed();
    // The shard list's ending: nothing while the program quits or without a connection.
    if (!sortRow || AppState::quitting || !g_currentSocket) return;
    if (pickedNothing) {
        uiHooks.shardListAbandoned();
        return;
    }
    auto* box = new CWaitingGump(-1, -1, "Connecting... ", nullptr, 1, 1, 0);
    if (box->firstChild) box->firstChild->SetVisible(false);
    Link(box, nullptr);
    CGumpManager::waitingGump = box;
}

// Reserves the slot and stores id and hue; the text is left to the caller, which must write it
// unless -1 came back. A negative itemCount is treated as empty.
int32_t CScrollChoiceGump::newSlot(int32_t id, int32_t hue) {
    if (itemCount < 0) itemCount = 0;
    if (itemCount >= MAX_ITEMS) {
        KVReport::error("CScrollChoiceGump::AddItem: the list holds %d items; item %d dropped\n", MAX_ITEMS, id);
        return -1;
    }
    const int32_t slot = itemCount++;
    itemIds[slot] = id;
    itemHues[slot] = uint16_t(hue);
    return slot;
}

// Fills the 8-bit text only. A list with unicodeTexts set draws itemTextsW, so its items must come
// through the char16_t overload.
bool CScrollChoiceGump::AddItem(int32_t id, const char* text, int32_t hue) {
    const int32_t slot = newSlot(id, hue);
    if (slot < 0) return false;
    std::snprintf(itemTexts[slot], TEXT_SIZE, "%s", text ? text : "");
    return true;
}

bool CScrollChoiceGump::AddItem(int32_t id, const char16_t* text, int32_t hue) {
    const int32_t slot = newSlot(id, hue);
    if (slot < 0) return false;
    int32_t n = 0;
    // Stops at 79 units to leave the last place for the terminator; a null text gives an empty
    // item.
    for (; text && text[n] && n < TEXT_SIZE - 1; ++n) itemTextsW[slot][n] = text[n];
    itemTextsW[slot][n] = 0;
    // The 8-bit slot keeps what the 8-bit fonts can show (picks copy it into a field).
    for (int32_t i = 0; i <= n; ++i) itemTexts[slot][i] = itemTextsW[slot][i] < 256 ? char(itemTextsW[slot][i]) : '?';
    return true;
}

void CScrollChoiceGump::ClearItems() {
    std::memset(itemTexts, 0, sizeof itemTexts);
    std::memset(itemTextsW, 0, sizeof itemTextsW);
}

// The floor of 1 matters: ItemAt divides by this height and Refresh steps down the rows by it.
int32_t CScrollChoiceGump::RowHeight() const { return std::max(FontManager::CalcInfo(font, "Aq").height, 1); }

void CScrollChoiceGump::Refresh() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& face = *frames[0];
    const Surface s = face.surface();
    ClearSurface(s);
    // The frame leaves 20 pixels on the right for the track and, with a sort row, 45 at the bottom
    // for its buttons.
    DrawNinePieceFrame(0, 0, width - 20, hasSortRow ? height - 45 : height, gumpArt, face, 0);

    // The track: top piece, middle pieces up to the bottom piece, which goes last so that none covers it.
    const int32_t tx = trackX - 1, upH = GumpArtHeight(250), topH = GumpArtHeight(257), botH = GumpArtHeight(255);
    const int32_t midH = GumpArtHeight(256);
    const int32_t bottomY = trackBottom - botH + 1;
    DrawGumpArt(CopySpanTransparent, 257, tx, upH, s);
    // With a height of 0 the loop would never advance. The clip rectangle cuts the last middle
    // piece where the bottom piece begins.
    if (midH > 0) {
        const ScreenRect run{tx, upH + topH, width, std::min(bottomY, upH + trackBottom)};
        for (int64_t ty = upH + topH; ty < run.bottom; ty += midH)
            DrawGumpArtClipped(CopySpanTransparent, 256, run, tx, int32_t(ty), s);
    }
    DrawGumpArt(CopySpanTransparent, 255, tx, bottomY, s);

    if (title[0]) FontManager::DrawstringBuf(s, 28, height - 88, 6, 0, title, width - 40, 0, 14);

    const int32_t rowH = RowHeight();
    const int32_t baseline = FontManager::CalcInfo(font, "Aq").baseline;
    // A row may start as low as listBottom, so the clip reaches one row height further to show it
    // whole.
    const Surface textArea = ClippedSurface(s, ScreenRect{listLeft, listTop, listRight + 1, listBottom + 1 + rowH});
    // Covers a list that has shrunk since the last scroll; an empty one gives 0.
    firstShown = std::clamp(firstShown, 0, std::max(itemCount - 1, 0));
    for (int32_t i = firstShown, top = listTop; i < itemCount && i < MAX_ITEMS && top <= listBottom; ++i, top += rowH) {
        if (hasSortRow)
            for (int32_t m = 0; m < 3; ++m)
                if (itemIds[i] == markerId[m]) DrawGumpArt(CopySpanTransparent, MARKER_ART[m], 26 + 14 * m, top + 10, s);
        // The highlight wins over the item's own hue, and an item hue of 0 means the default
        // TEXT_HUE.
        const int32_t hue = i == highlighted ? HIGHLIGHT_HUE : itemHues[i] ? itemHues[i] : TEXT_HUE;
        if (unicodeTexts) FontManager::DrawUnicodeStringEllips(textArea, listLeft, top + baseline, font, hue, itemTextsW[i]);
        else FontManager::DrawStringBufEllips(textArea, listLeft, top + baseline, font, hue, itemTexts[i]);
    }
}

void CScrollChoiceGump::Draw(const ScreenRect& rect) { DrawControlFrameAndChildren(this, rect); }

int32_t CScrollChoiceGump::HitTest(int32_t hx, int32_t hy) {
    if (frames.empty() || !frames[0]) return 0;
    return hx >= 0 && hy >= 0 && hx < frames[0]->width && hy < frames[0]->height;
}

// The part of a last row hanging below listBottom is drawn but cannot be picked. With listTop 10,
// rows of 20 and firstShown 4, a y of 55 gives 4 + 45 / 20 = item 6.
int32_t CScrollChoiceGump::ItemAt(int32_t px, int32_t py) {
    if (px < listLeft || px > listRight || py < listTop || py > listBottom) return -1;
    const int64_t item = int64_t(firstShown) + (py - listTop) / RowHeight();
    return item >= 0 && item < itemCount ? int32_t(item) : -1;
}

void CScrollChoiceGump::OnMouseOver(int32_t mx, int32_t my) {
    MouseManager::SetCursor(MouseManager::CURSOR_DEFAULT);
    const int32_t now = ItemAt(mx, my);
    // Refresh recomposes the whole face, so it runs only when the pointer reaches another item.
    if (now == highlighted) return;
    highlighted = now;
    Refresh();
}

void CScrollChoiceGump::OnMouseLeave() {
    if (highlighted == -1) return;
    highlighted = -1;
    Refresh();
}

void CScrollChoiceGump::OnLButtonDown(int32_t px, int32_t py) {
    dragX = px;
    dragY = py;
    mouseDown = 1;
    // Starting at 1 makes the first hover tick reach 2 and pick at once; after that the counter
    // restarts at 0 and a held button picks on every second tick.
    tickCounter = 1;
    BringToFront(this, 0);
    CountPress(&clickState, &firstClickTime);
}

void CScrollChoiceGump::OnHoverTick() {
    ExpireFirstClick(&clickState, firstClickTime, mouseDown, &longPress);
    if (!mouseDown) return;
    if (++tickCounter >= 2) {
        tickCounter = 0;
        // Uses the point of the press, not the present pointer. The pick may destroy the list, so
        // nothing may touch members after it.
        PickAt(dragX, dragY);
    }
}

void CScrollChoiceGump::OnLButtonUp(int32_t, int32_t) {
    mouseDown = 0;
    if (longPress) {
        longPress = 0;
        clickState = 0;
    } else if (clickState == 2) {
        clickState = 0;
    }
    MouseManager::SetCapture(nullptr);
}

void CScrollChoiceGump::OnRButtonUp(int32_t, int32_t) {
    if (!rightClickCloses) return;
    MouseManager::SetCapture(nullptr);
    // Set before Destroy so that Close takes this as leaving without a choice.
    goBack = 1;
    Destroy(1);
}

void CScrollChoiceGump::OnScrollThumbMoved(int32_t position, int32_t length, CGump*) {
    // A track without length cannot say where the thumb is.
    if (length <= 0) return;
    // Widened to 64 bits before multiplying. With 40 items and a length of 200, position 50 gives
    // item 10; position 200 gives 40, which the clamp lowers to 39.
    const int64_t item = int64_t(std::max(position, 0)) * std::max(itemCount, 0) / length;
    firstShown = int32_t(std::clamp<int64_t>(item, 0, std::max(itemCount - 1, 0)));
    Refresh();
}

void CScrollChoiceGump::PickAt(int32_t px, int32_t py) {
    const int32_t item = ItemAt(px, py);
    if (item < 0) return;
    if (target) {
        // If the field has gone, the pick is dropped and the list stays open.
        if (!ValidGump(target, __LINE__)) return;
        // The field is complete before the opener hears of the change, so the opener can read the
        // new value and text from it.
        target->value = itemIds[item];
        target->SetText(itemTexts[item]);
        target->Redraw();
        if (opener && ValidGump(opener, __LINE__)) opener->OnChildChanged(target);
        // The opener's handler may already have closed this list, hence the test.
        if (IsAlive()) Destroy(1);
        return;
    }
    // Cleared before the hook runs: if the hook closes the list, Close must see a real choice and
    // not report the list as abandoned.
    goBack = 0;
    LoginState::CopyText(LoginState::shardName, sizeof LoginState::shardName, itemTexts[item]);
    uiHooks.chooseShard(this, itemIds[item], itemTexts[item]);
}

void ScrollChoiceUpCallback(CGump* g) {
    CScrollChoiceGump* list = asList(g);
    if (!list) return;
    if (list->firstShown > 0) --list->firstShown;
    scrolled(list);
}

void ScrollChoiceDownCallback(CGump* g) {
    CScrollChoiceGump* list = asList(g);
    if (!list) return;
    // Scrolling goes on until the last item stands at the top. On an empty list the limit is -1,
    // so nothing moves.
    if (list->firstShown < list->itemCount - 1) ++list->firstShown;
    scrolled(list);
}

void SortByZoneCallback(CGump* list) {
    sortServers(list, 0, [](const LoginState::Server& s) { return s.distance; });
}

void SortByFullnessCallback(CGump* list) {
    sortServers(list, 1, [](const LoginState::Server& s) { return int32_t(s.percentFull); });
}

void SortByPingCallback(CGump* list) {
    CScrollChoiceGump* shards = asList(list);
    if (!shards) return;
    // Only remembers the list and starts the measurement; the sorting happens in the finished
    // hook, for the list that asked last.
    g_waitingForPing = shards;
    uiHooks.pingServers();
}

void InstallServerPing() {
    if (const char* text = std::getenv("KV_PING_PORT")) {
        // Text without a leading number reads as 0 and is refused like any value outside 1 to
        // 65535, leaving the settings unchanged.
        const long port = std::strtol(text, nullptr, 10);
        if (port > 0 && port < 65536) {
            PingServers::settings.serverPort = uint16_t(port);
            PingServers::settings.localPort = 0;
        } else {
            KVReport::error("InstallServerPing: KV_PING_PORT is not a port number\n");
        }
    }
    PingServers::hooks.notice = [](const char* text) { CGumpManager::OpenWaitingGump(text, nullptr, 0, 0); };
    uiHooks.pingServers = [] { PingServers::start(LoginHandshake::PingList()); };
    PingServers::hooks.beginBusy = [] {
        MouseManager::BeginBusy();
        MouseManager::SetCursor(MouseManager::CURSOR_BUSY);
    };
    PingServers::hooks.endBusy = [] {
        MouseManager::EndBusy();
        MouseManager::SetCursor(0);
    };
    PingServers::hooks.finished = [](PingServers::ServerList&) {
        CScrollChoiceGump* shards = g_waitingForPing;
        // Cleared before sorting so that one request leads to one sort. If the list closed
        // meanwhile, Close has already nulled the pointer and the result is ignored.
        g_waitingForPing = nullptr;
        if (shards && ValidGump(shards, __LINE__) && shards->IsAlive()) sortByPing(shards);
    };
}
