/*
 * Runs the pair of windows through which a player trades with a vendor: a list of what is on
 * offer, or in sell mode of what can be sold, and a bill of the rows picked from it. The list
 * window owns the data (bill rows, sell entries, gold) and creates the bill, which reads it
 * through a link back, and closing either window closes the other. Clicks and held buttons become
 * quantity changes, limited by the stock, after which both pictures are redrawn. Signing the bill
 * plays out over several updates and then sends the rows as one order. The hooks installed last
 * let server messages and world changes open, refresh and close the windows.
 */
#include "ingame/CShopGump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/CTextGump.h"
#include "ingame/PlayerWindows.h"
#include "ingame/ServerWindows.h"
#include "ui/WindowSteps.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/ObjectMessageHooks.h"
#include "net/PacketCodec.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/FontManager.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CThumbGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/WorldHooks.h"

namespace {

constexpr int32_t FONT = 9, HUE = 543, SELECTED_HUE = 33, TOTAL_HUE = 902;
// Upper limit of one bill row; it also keeps the quantity well inside the 16 bits a row stores it
// in.
constexpr int32_t MAX_QUANTITY = 999;
// Place of the bill relative to the shop. It is used when the bill is created and, with the sign
// turned, when the bill is dragged and the shop follows, so both directions must share it.
constexpr int32_t BILL_DX = 170, BILL_DY = 214;

// Callbacks receive a plain window pointer. The kind flag is tested before the static_cast, and a
// null, closed or different window gives null, on which the callers simply return.
CShopGump* asShop(CGump* g) { return g && g->IsAlive() && g->IsShopGump() ? static_cast<CShopGump*>(g) : nullptr; }
CBillGump* asBill(CGump* g) { return g && g->IsAlive() && g->IsBillGump() ? static_cast<CBillGump*>(g) : nullptr; }

// Tells a drag from a shaky click: more than 4 pixels on either axis counts. After a press at
// (100, 100), the pointer at (104, 96) is still a click, at (105, 100) a drag.
bool moved(int32_t x, int32_t y, int32_t fromX, int32_t fromY) {
    return std::abs(x - fromX) > 4 || std::abs(y - fromY) > 4;
}

// Limits only the top. Zero and negative results pass through on purpose, because changeQuantity
// takes them as the sign to drop the row.
int32_t clampQuantity(int64_t q) { return int32_t(std::min<int64_t>(q, MAX_QUANTITY)); }

// The first shown row of a list of `rows` for a thumb at `position` of a track of `length`.
int32_t rowAtThumb(int32_t position, int32_t length, int32_t rows) {
    // `length` must be above zero; the scroll handlers return before calling otherwise. The
    // product is made in 64 bits. Thumb at 94 of 188 with 10 rows gives row 5; at 188 the quotient
    // is 10 and is clamped to 9. An empty list gives 0.
    return int32_t(std::clamp<int64_t>(int64_t(std::max(position, 0)) * rows / length, 0, std::max(rows - 1, 0)));
}

// A window of the pair sized by its art (at least 2 x 1) with its frame made.
void sizeByArt(CGump* window, int32_t art) {
    window->gumpArt = art;
    GetGumpArtSize(art, &window->width, &window->height);
    // The minimum keeps the frame bitmap from being made with a zero side when the art reports no
    // size.
    window->width = std::max(window->width, 2);
    window->height = std::max(window->height, 1);
    window->stride = window->width;
    window->frames[0] = std::make_unique<FrameBitmap>(window->width, window->height);
}

// Closes the other window of the pair, its link back cleared first (so neither closes
// twice) and this window's link to it gone.
template <class Other, class Self>
void closeOther(Other*& other, Self* self, Self* Other::*back) {
    // `back` names the pointer member in the other window that leads here, so one routine serves
    // both directions, shop to bill and bill to shop. The local copy is needed because `other` is
    // a reference to the member being cleared.
    Other* o = other;
    if (!o) return;
    other = nullptr;
    if (o->*back == self) o->*back = nullptr;
    if (o->IsAlive()) o->Destroy(1);
}

// A window of the pair dragged to the pointer; the other keeps its place beside it.
void dragPair(CGump* window, int32_t px, int32_t py, CGump* other, int32_t otherDx, int32_t otherDy) {
    CGump::MoveBy(window, px - window->dragX, py - window->dragY, 1);
    // The companion is placed from the window's position after the move, not shifted by the same
    // step, so the two keep their exact offset however far the window really went.
    if (other && other->IsAlive()) {
        other->x = window->x + otherDx;
        other->y = window->y + otherDy;
    }
}

// Every open shop window (top level), for the walks of the hooks.
template <class F> void eachShop(F f) {
    // The windows are gathered before any call, since `f` may destroy one and change the sibling
    // chain that the first loop follows. The second test skips a window that an earlier call has
    // closed.
    std::vector<CShopGump*> shops;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (CShopGump* s = asShop(g)) shops.push_back(s);
    }
    for (CShopGump* s : shops)
        if (s->IsAlive()) f(s);
}

} // namespace

// Makes a held button speed up. Counting calls from 1, the first 9 give 1 each, the next 10 give
// 2, the next 30 give 5, and later ones 10: the sum is 9 after 9 calls, 29 after 19 and 179 after
// 49. Callers stop counting at 100, which changes nothing as the step is constant from 50.
int32_t QuantityStep(int32_t repeats) {
    if (repeats <= 9) return 1;
    if (repeats < 20) return 2;
    if (repeats < 50) return 5;
    return 10;
}

// --- the shop window ---------------------------------------------------------------------------

CShopGump::CShopGump(int32_t gx, int32_t gy, CObj* vendor) : CGump(gx, gy, nullptr, vendor, 1, 0, 0) {
    init();
}

// sellMode and the records have to be in place before init runs, because the art, the first
// selection and the kind of bill all depend on them.
CShopGump::CShopGump(int32_t gx, int32_t gy, CObj* vendor, const std::vector<SellListEntry>& records)
    : CGump(gx, gy, nullptr, vendor, 1, 0, 0), sellMode(1), sellItems(records) {
    init();
}

// Shared second half of both constructors. It does not link the shop itself into the window list;
// that is left to whoever creates it. The bill, in contrast, is linked here.
void CShopGump::init() {
    label = "shop gump";
    sizeByArt(this, sellMode ? 2162 : 2160);
    if (owner && owner->IsDynamic()) {
        auto* v = static_cast<CDynamicObj*>(owner);
        vendorSerial = v->serial;
        // The window takes the vendor's first free window slot of two.
        v->AttachGump(this);
    }
    // The first offer starts out selected, so the increase step has a target without a click. In
    // sell mode Offers is empty and the selection is the index sellSelected instead.
    const std::vector<Offer> offers = Offers();
    if (!offers.empty()) {
        selectedSerial = offers.front().item->serial;
        selectedLayer = offers.front().layer;
    }
    thumb = new CThumbGump(236, 66, 1, 188, 2088);
    CGump::Link(thumb, this);
    CGump::Link(new CButtonGump(232, 48, 251, 61, CButtonGump::REPEAT, 0, ShopListUpCallback, 0), this);
    CGump::Link(new CButtonGump(234, 192, 252, 206, CButtonGump::REPEAT, 0, ShopListDownCallback, 0), this);
    CThumbGump::SetPosition(thumb, 0, 1);
    // The bill's constructor already draws its rows and reads this shop through the pointer passed
    // in, so the shop's own fields must be set up by now. Linked without a parent, the bill is a
    // window of its own and not a child clipped to the shop.
    bill = new CBillGump(x + BILL_DX, y + BILL_DY, this, sellMode);
    CGump::Link(bill, nullptr);
    DrawList();
}

// The single way to the vendor's goods: the containers worn on layers 26 and 27. Any other layer,
// a missing owner or one that is not a mobile gives null, so once owner is cleared the lookups
// built on this find nothing.
CContainerObj* CShopGump::ContainerOf(uint8_t layer) const {
    if (!owner || !owner->IsMobile() || (layer != 26 && layer != 27)) return nullptr;
    CDynamicObj* c = static_cast<CMobile*>(owner)->layers[layer];
    return c && c->IsContainer() ? static_cast<CContainerObj*>(c) : nullptr;
}

// Built anew from the live containers at each call, layer 26 first and then 27. That order is the
// row order of the list, so drawing, hit testing and selection agree on an index only while the
// contents stay unchanged between them.
std::vector<CShopGump::Offer> CShopGump::Offers() const {
    std::vector<Offer> out;
    if (sellMode) return out;
    for (uint8_t layer : {uint8_t(26), uint8_t(27)})
        if (CContainerObj* c = ContainerOf(layer))
            for (CObj* o = c->firstContent; o; o = o->worldNext)
                if (o->IsDynamic()) out.push_back({layer, static_cast<CDynamicObj*>(o)});
    return out;
}

int32_t CShopGump::RowTotal() const { return sellMode ? int32_t(sellItems.size()) : int32_t(Offers().size()); }

// Bill rows keep a layer and serial instead of a pointer, and the item is searched for whenever it
// is needed. An item that has left the container therefore comes back as null and not as a stale
// pointer.
CDynamicObj* CShopGump::ItemOf(uint8_t layer, uint32_t serial) const {
    if (CContainerObj* c = ContainerOf(layer))
        for (CObj* o = c->firstContent; o; o = o->worldNext)
            if (o->IsDynamic() && static_cast<CDynamicObj*>(o)->serial == serial) return static_cast<CDynamicObj*>(o);
    return nullptr;
}

// Prices are not stored in the bill row but read from the source each time. A row whose item or
// sell entry is gone counts as 0.
uint32_t CShopGump::PriceOf(const BillRow& row) const {
    if (sellMode) return row.sellIndex < sellItems.size() ? sellItems[row.sellIndex].price : 0;
    const CDynamicObj* item = ItemOf(row.layer, row.serial);
    return item ? item->shopPrice : 0;
}

std::string CShopGump::NameOf(const BillRow& row) const {
    if (sellMode) return row.sellIndex < sellItems.size() ? sellItems[row.sellIndex].name : std::string();
    const CDynamicObj* item = ItemOf(row.layer, row.serial);
    return item && item->shopText ? item->shopText : "";
}

// The result points into billRows, so adding or erasing a row makes it invalid. Copy what is
// needed before changing quantities.
BillRow* CShopGump::FindRow(uint32_t serial) {
    for (BillRow& r : billRows)
        if (r.serial == serial) return &r;
    return nullptr;
}

// While this holds, MoveTop and ShopRepeatIncreaseCallback do nothing.
bool CShopGump::Signing() const { return bill && bill->IsAlive() && bill->signing; }

// Must arrive at the same height as DrawList, or clicks would land on the wrong row. The taller of
// picture and wrapped text counts, with 44 as the minimum: picture 30 and text 52 give 52, picture
// 30 and text 26 give 44. An index outside the list also gives 44.
int32_t CShopGump::rowHeight(int32_t index) const {
    char text[300];
    int32_t pictureH = 44;
    if (sellMode) {
        if (index < 0 || size_t(index) >= sellItems.size()) return 44;
        const SellListEntry& e = sellItems[size_t(index)];
        std::snprintf(text, sizeof text, "%s at %ugp", e.name.c_str(), unsigned(e.price));
        const ItemPicture p = PictureOf(e.graphic, e.amount, e.hue, false);
        if (p.image.width() > 0) pictureH = p.height();
    } else {
        const std::vector<Offer> offers = Offers();
        if (index < 0 || size_t(index) >= offers.size()) return 44;
        const CDynamicObj* item = offers[size_t(index)].item;
        std::snprintf(text, sizeof text, "%s at %ugp", item->shopText ? item->shopText : "", unsigned(item->shopPrice));
        const ItemPicture p = PictureOf(item->DisplayedGraphic(), item->amount, item->hue, false);
        if (p.image.width() > 0) pictureH = p.height();
    }
    const int32_t c = std::max(pictureH, FontManager::CalcInfoWrap(FONT, text, 100).height);
    return std::max(c, 44);
}

// Redraws the whole list into the window's frame: background art first, then the rows from
// topIndex down until the list area is full. It has to be called after any change of selection,
// scroll position, stock or bill, since Draw only shows the finished frame.
void CShopGump::DrawList() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& frame = *frames[0];
    std::fill(frame.pixels.begin(), frame.pixels.end(), uint16_t(0));
    const Surface whole = frame.surface();
    DrawGumpArt(CopySpanTransparent, gumpArt, 0, 0, whole);
    const ScreenRect clip{listLeft + 2, listTop + 2, listRight - 2, listBottom - 2};
    // Rows go through the clipped surface, so a row only partly inside the list is cut at its edge
    // instead of running over the window's border.
    const Surface s = ClippedSurface(whole, clip);
    const std::vector<Offer> offers = Offers();
    const int32_t rows = RowTotal();
    // The offers may have shrunk since the last draw, so the scroll position is brought back into
    // range before it is used as an index.
    topIndex = std::clamp(topIndex, 0, std::max(rows - 1, 0));
    auto divider = [&](int32_t y) {
        const int32_t leftW = GumpArtWidth(57), midW = GumpArtWidth(58), rightW = GumpArtWidth(59);
        DrawGumpArt(CopySpanTransparent, 57, clip.left, y, s);
        // A middle piece of zero width would leave x standing still and the loop without an end.
        if (midW > 0)
            for (int32_t x = clip.left + leftW; x < clip.right - rightW; x += midW)
                DrawGumpArt(CopySpanTransparent, 58, x, y, s);
        DrawGumpArt(CopySpanTransparent, 59, clip.right - rightW, y, s);
    };
    int32_t y = listTop + 8;
    bool first = true;
    for (int32_t i = topIndex; i < rows && y <= clip.bottom; ++i) {
        if (!first) {
            // The 18 pixels between two rows are skipped even when the divider itself no longer
            // fits, which keeps the spacing equal to the one rowAt walks.
            if (y + 18 < clip.bottom) divider(y);
            y += 18;
            if (y > clip.bottom) break;
        }
        first = false;
        char text[300];
        char amountText[16];
        ItemPicture picture;
        bool selected = false;
        int32_t available = 0;
        if (sellMode) {
            const SellListEntry& e = sellItems[size_t(i)];
            std::snprintf(text, sizeof text, "%s at %ugp", e.name.c_str(), unsigned(e.price));
            picture = PictureOf(e.graphic, e.amount, e.hue, false);
            selected = i == sellSelected;
            const BillRow* r = FindRow(e.serial);
            // Shows what is still left to pick, not the full stock: with 20 in the entry and 5 on
            // the bill the row reads 15.
            available = int32_t(e.amount) - (r ? r->quantity : 0);
        } else {
            const Offer& o = offers[size_t(i)];
            std::snprintf(text, sizeof text, "%s at %ugp", o.item->shopText ? o.item->shopText : "",
                          unsigned(o.item->shopPrice));
            picture = PictureOf(o.item->DisplayedGraphic(), o.item->amount, o.item->hue, false);
            selected = o.item->serial == selectedSerial && o.layer == selectedLayer;
            const BillRow* r = FindRow(o.item->serial);
            // An item on layer 27 counts as a single piece whatever its amount says, matching the
            // cap in ChangeBuyQuantity.
            available = (o.layer == 27 ? 1 : int32_t(o.item->amount)) - (r ? r->quantity : 0);
        }
        const int32_t hue = selected ? SELECTED_HUE : HUE;
        const int32_t pictureH = picture.image.width() > 0 ? picture.height() : 44;
        const int32_t c = std::max(pictureH, FontManager::CalcInfoWrap(FONT, text, 100).height);
        FontManager::DrawstringBuf(s, clip.left + 50, y + 2, FONT, hue, text, 100);
        std::snprintf(amountText, sizeof amountText, "%d", int(available));
        const int32_t amountW = FontManager::CalcInfo(FONT, amountText).width;
        // Right aligned by its measured width and placed 29 pixels above the row's bottom, so it
        // moves down with taller rows.
        FontManager::DrawstringBuf(s, clip.right - amountW, y + std::max(c, 44) - 29, FONT, hue, amountText, amountW + 1);
        // A row lower than the minimum centres its picture: with a content height of 30 it starts
        // (44 - 30) / 2 = 7 pixels down.
        DrawPicture(picture, s, clip.left, y + (c < 44 ? (44 - c) / 2 : 0));
        y += std::max(c, 44);
    }
    if (rows > 0 && y + 18 < clip.bottom) divider(y);
}

void CShopGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    DrawFrame(rect);
    DrawChildren(rect);
}

int32_t CShopGump::HitTest(int32_t hx, int32_t hy) { return MinimizableWindowHit(this, hx, hy); }

// Repeats DrawList's layout without drawing, starting 8 pixels below listTop with 18 between rows.
// With two rows of 44 the first covers offsets 8 to 51 and the second starts at 70; a click on the
// gap from 52 to 69 gives -1.
int32_t CShopGump::rowAt(int32_t py) const {
    const int32_t rows = RowTotal();
    int32_t y = listTop + 8;
    for (int32_t i = topIndex; i < rows && y <= listBottom; ++i) {
        if (i != topIndex) y += 18;
        const int32_t h = rowHeight(i);
        if (py >= y && py < y + h) return i;
        y += h;
    }
    return -1;
}

// Raises the pair with the bill last, notes the press for a drag or double click, and selects the
// row under the pointer.
void CShopGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump::BringToFront(this, 0);
    if (bill && bill->IsAlive()) CGump::BringToFront(bill, 1);
    mouseDown = 1;
    longPress = 0;
    CountPress(&clickState, &firstClickTime);
    dragX = px;
    dragY = py;
    // rowHit decides what the press can become: on a row it selects and may lead to a double
    // click, elsewhere it may drag the windows.
    rowHit = 0;
    if (px < listLeft || px > listRight || py < listTop + 6 || py > listBottom) return;
    const int32_t row = rowAt(py);
    if (row < 0) return;
    rowHit = 1;
    if (sellMode) {
        sellSelected = row;
    } else {
        const std::vector<Offer> offers = Offers();
        selectedSerial = offers[size_t(row)].item->serial;
        selectedLayer = offers[size_t(row)].layer;
    }
    DrawList();
}

void CShopGump::OnLButtonUp(int32_t, int32_t) {
    mouseDown = 0;
    // A second click on a row, without a drag between, puts the selected offer on the bill by the
    // same routine that serves repeated increases.
    if (!dragging && clickState == 2 && rowHit) {
        clickState = 0;
        ShopRepeatIncreaseCallback(this);
    }
    dragging = 0;
    if (IsAlive()) MouseManager::ReleaseCaptureOf(this);
}

void CShopGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

void CShopGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!mouseDown) return;
    if (!dragging && moved(px, py, dragX, dragY)) dragging = 1;
    // A press that began on a row still sets dragging, so that its release is not taken for a
    // double click, but it does not move the windows.
    if (!dragging || rowHit) return;
    dragPair(this, px, py, bill, BILL_DX, BILL_DY);
}

void CShopGump::OnHoverTick() {
    // A long press is turned into a drag. Otherwise the target cursor below is served only after
    // the button is up and clickState is back to 0, so a double click still in progress is not
    // mistaken for picking a target.
    ExpireFirstClick(&clickState, firstClickTime, mouseDown, &longPress);
    if (longPress) {
        longPress = 0;
        dragging = 1;
        return;
    }
    // A row picked while a target cursor waits: the item goes to the target.
    if (!sellMode && rowHit && !mouseDown && clickState == 0 && playerWindowHooks.targetCursorUp()) {
        // Cleared before the item is handed over, so one click answers the target cursor once and
        // not again at the next tick.
        rowHit = 0;
        if (CDynamicObj* item = ItemOf(selectedLayer, selectedSerial)) playerWindowHooks.targetObject(item);
    }
}

// Scrolls by rows, clamped to the list, and brings the thumb along. OnScrollThumbMoved goes the
// other way and leaves the thumb alone, since the thumb caused the move.
void CShopGump::MoveTop(int32_t delta) {
    if (Signing()) return;
    const int32_t rows = RowTotal();
    topIndex = std::clamp(topIndex + delta, 0, std::max(rows - 1, 0));
    DrawList();
    if (thumb && thumb->IsAlive()) CThumbGump::SetPosition(thumb, topIndex, rows);
}

void CShopGump::OnScrollThumbMoved(int32_t position, int32_t length, CGump*) {
    if (length <= 0) return;
    const int32_t rows = RowTotal();
    topIndex = rowAtThumb(position, length, rows);
    DrawList();
}

// `at` must be a valid index. The bill's scroll position is pulled back when the last rows vanish;
// redrawing is left to the caller.
void CShopGump::removeRow(size_t at) {
    billRows.erase(billRows.begin() + ptrdiff_t(at));
    if (bill && bill->IsAlive())
        bill->topRow = std::clamp(bill->topRow, 0, std::max(int32_t(billRows.size()) - 1, 0));
}

// Common end of buying and selling. `at` equal to the number of rows means that the search found
// none, and `added` is then the row to append, its quantity filled in here. `cap` is the stock and
// `canAdd` says whether a new row is allowed at all.
void CShopGump::changeQuantity(size_t at, BillRow added, int32_t delta, int32_t cap, bool canAdd) {
    if (at < billRows.size()) {
        BillRow& r = billRows[at];
        // Added in 64 bits, then limited by the stock and by 999. A row of 5 with delta 10 and cap
        // 12 becomes 12; with delta -10 it reaches -5 and is removed. A cap of 0 removes the row
        // whatever the delta.
        const int64_t q = clampQuantity(std::min<int64_t>(int64_t(r.quantity) + delta, cap));
        if (q <= 0) removeRow(at);
        else r.quantity = uint16_t(q);
    } else {
        if (delta <= 0 || !canAdd || cap <= 0) return;
        // An order carries at most so many rows: a row more would go unsent.
        if (billRows.size() >= MAX_ORDER_ROWS) {
            serverWindows.showSystemMessage(0, 0, BILL_FULL_TEXT);
            return;
        }
        added.quantity = uint16_t(clampQuantity(std::min<int64_t>(delta, cap)));
        billRows.push_back(added);
    }
    if (bill && bill->IsAlive()) bill->DrawRows();
}

void CShopGump::ChangeBuyQuantity(uint8_t layer, uint32_t serial, int32_t delta) {
    if (sellMode || (layer != 26 && layer != 27)) return;
    const CDynamicObj* item = ItemOf(layer, serial);
    // Layer 27 sells one of each item, layer 26 as many as are in stock. A vanished item gives a
    // cap of 0 on layer 26, so the next change of its row drops it.
    const int32_t cap = layer == 27 ? 1 : (item ? int32_t(item->amount) : 0);
    const auto row = std::find_if(billRows.begin(), billRows.end(), [&](const BillRow& r) { return r.serial == serial; });
    changeQuantity(size_t(row - billRows.begin()), {layer, serial, 0, 0}, delta, cap, item != nullptr);
}

void CShopGump::ChangeSellQuantity(int32_t sellIndex, int32_t delta) {
    if (!sellMode || sellIndex < 0 || size_t(sellIndex) >= sellItems.size()) return;
    const SellListEntry& e = sellItems[size_t(sellIndex)];
    // Sell rows are matched by their index into sellItems, which also leads to price and name; the
    // serial is kept in the row for the order.
    const auto row =
        std::find_if(billRows.begin(), billRows.end(), [&](const BillRow& r) { return r.sellIndex == sellIndex; });
    changeQuantity(size_t(row - billRows.begin()), {0, e.serial, uint16_t(sellIndex), 0}, delta, e.amount, true);
}

// Brings the bill into line after an item in the vendor's containers changed or left. Once the
// order is sent nothing is adjusted, so the rows stay as ordered when the goods move.
void CShopGump::ItemQuantityChanged(uint32_t serial) {
    if (sellMode || sent) return;
    for (size_t i = 0; i < billRows.size(); ++i) {
        BillRow& r = billRows[i];
        if (r.serial != serial) continue;
        const CDynamicObj* item = ItemOf(r.layer, r.serial);
        if (!item) {
            // This erases the element that `r` refers to, so `r` must not be used afterwards.
            removeRow(i);
            serverWindows.showSystemMessage(0, 0, "Item removed from shopping list.");
        } else if (r.layer == 26 && item->amount < r.quantity) {
            char text[320];
            std::snprintf(text, sizeof text, "%s dropped to quantity (%d).", item->shopText ? item->shopText : "",
                          int(item->amount));
            if (item->amount == 0) removeRow(i);
            else r.quantity = item->amount;
            serverWindows.showSystemMessage(0, 0, text);
        }
        if (bill && bill->IsAlive()) bill->DrawRows();
        // ChangeBuyQuantity keeps one row per serial, so the first match is the only one, and
        // leaving here also avoids walking on after an erase.
        break;
    }
    // Drawn even if the item is not on the bill, because the number left in its list row has
    // changed.
    DrawList();
}

void CShopGump::Close() {
    // Set before the contents are deleted: an item leaving may be reported back to this shop, and
    // ItemQuantityChanged returns at once while it is set.
    sent = 1;
    billRows.clear();
    sellItems.clear();
    // A buying window takes the vendor's offered contents with it when it closes. With owner
    // cleared beforehand, as ShopsForgetVendor does, the containers are left alone.
    if (owner && owner->IsDynamic()) {
        if (!sellMode)
            for (uint8_t layer : {uint8_t(26), uint8_t(27)})
                if (CContainerObj* c = ContainerOf(layer)) CContainerObj::DeleteContents(c);
    }
    thumb = nullptr;
    closeOther(bill, this, &CBillGump::shop);
    CGump::Close();
}

// --- the bill -------------------------------------------------------------------------------------

CBillGump::CBillGump(int32_t gx, int32_t gy, CShopGump* owningShop, int32_t sale)
    : CGump(gx, gy, nullptr, nullptr, 1, 0, 0), sellMode(sale), shop(owningShop) {
    label = "bill gump";
    sizeByArt(this, sellMode ? 2163 : 2161);
    thumb = new CThumbGump(236, 66, 1, 154, 2088);
    CGump::Link(thumb, this);
    CGump::Link(new CButtonGump(232, 50, 251, 62, CButtonGump::REPEAT, 0, BillListUpCallback, 0), this);
    CGump::Link(new CButtonGump(232, 156, 251, 171, CButtonGump::REPEAT, 0, BillListDownCallback, 0), this);
    CGump::Link(new CButtonGump(34, 196, 54, 218, CButtonGump::PUSH, 0, BillSignCallback, 0), this);
    CGump::Link(new CButtonGump(207, 200, 223, 215, CButtonGump::PUSH, 0, BillClearCallback, 0), this);
    CThumbGump::SetPosition(thumb, 0, 1);
    DrawRows();
}

// Summed afresh at each draw and in 64 bits, since 999 pieces at a high price do not fit in 32.
// Three at 15 and two at 100 give 245. Without a living shop the total is 0.
int64_t CBillGump::ComputeTotal() {
    total = 0;
    if (shop && shop->IsAlive())
        for (const BillRow& r : shop->billRows) total += int64_t(r.quantity) * int64_t(shop->PriceOf(r));
    return total;
}

// Rebuilds the bill's picture from the shop's rows and, in the same pass, fits the row buttons to
// the rows shown. Every change to the rows, the scroll position, the gold or the signature needs
// this call to become visible.
void CBillGump::DrawRows() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& frame = *frames[0];
    std::fill(frame.pixels.begin(), frame.pixels.end(), uint16_t(0));
    const Surface whole = frame.surface();
    DrawGumpArt(CopySpanTransparent, gumpArt, 0, 0, whole);
    const ScreenRect clip{listLeft + 2, listTop + 2, listRight - 2, listBottom - 2};
    ComputeTotal();
    const std::vector<BillRow> rows = shop && shop->IsAlive() ? shop->billRows : std::vector<BillRow>();
    topRow = std::clamp(topRow, 0, std::max(int32_t(rows.size()) - 1, 0));
    size_t shown = 0;
    for (int32_t i = topRow, top = listTop + 2; i < int32_t(rows.size()) && top <= clip.bottom; ++i, top += 28, ++shown) {
        const BillRow& r = rows[size_t(i)];
        const Surface s = ClippedSurface(whole, clip);
        char text[64];
        std::snprintf(text, sizeof text, "%d", int(r.quantity));
        FontManager::DrawstringBuf(s, clip.left, top, FONT, HUE, text, 30);
        const std::string name = shop->NameOf(r);
        // Leaves 30 pixels on the left for the quantity and 40 on the right for the two buttons,
        // so a long name cannot run into either.
        const Surface nameArea = ClippedSurface(whole, ScreenRect{clip.left + 30, clip.top, clip.right - 40, clip.bottom});
        FontManager::DrawStringBufEllips(nameArea, clip.left + 30,
                                         top + FontManager::CalcInfo(FONT, "A").baseline, FONT, HUE, name.c_str());
        std::snprintf(text, sizeof text, "at %u g.p.", unsigned(shop->PriceOf(r)));
        FontManager::DrawstringBuf(s, clip.left + 30, top + 13, FONT, HUE, text, clip.right - clip.left);
        // The row's pair of buttons, kept while the row is shown (a held button stays held).
        const int32_t by = top + 8;
        // Height left to the bottom of the list, for a last row that sticks out: buttons starting
        // 10 pixels above listBottom become at most 10 high, and below it they get 0.
        const int32_t room = std::clamp(listBottom - by, 0, 17);
        // Buttons belong to places on the screen, not to bill rows: pair number `shown` serves
        // whatever row is drawn there. A pair is made only when a place is used for the first
        // time.
        if (m_rowButtons.size() < 2 * (shown + 1)) {
            auto* inc = new CButtonGump(listRight - 42, by, CButtonGump::REPEAT, 0, BillIncreaseCallback, 55, 55, 0);
            auto* dec = new CButtonGump(listRight - 22, by, CButtonGump::REPEAT, 0, BillDecreaseCallback, 56, 56, 0);
            for (CButtonGump* b : {inc, dec}) {
                b->storeIdInOwner = 1;
                CGump::Link(b, this);
                m_rowButtons.push_back(b);
            }
        }
        for (size_t k = 0; k < 2; ++k) {
            CButtonGump* b = m_rowButtons[2 * shown + k];
            // The serial is renewed at each draw, since scrolling puts another row in this place.
            // changeBillRow finds the row again by the serial the pressed button leaves in
            // pressedButtonId.
            b->id = int32_t(r.serial);
            b->y = by;
            b->height = std::min(GumpArtHeight(k ? 56 : 55), room);
        }
    }
    // Pairs beyond the rows now shown go away, last first. Each leaves the vector before it is
    // destroyed, so the vector holds no closed button.
    while (m_rowButtons.size() > 2 * shown) {
        CButtonGump* b = m_rowButtons.back();
        m_rowButtons.pop_back();
        if (b->IsAlive()) b->Destroy(1);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(total));
    if (sellMode) {
        FontManager::DrawstringBuf(whole, 188, 172, FONT, TOTAL_HUE, text, width);
    } else {
        FontManager::DrawstringBuf(whole, 70, 171, FONT, TOTAL_HUE, text, width);
        // A buying bill shows the player's gold beside the total; a selling bill shows only the
        // total, in that right-hand place.
        std::snprintf(text, sizeof text, "%u", unsigned(shop && shop->IsAlive() ? shop->playerGold : 0));
        FontManager::DrawstringBuf(whole, 188, 171, FONT, TOTAL_HUE, text, width);
    }
    // The signature written so far.
    if (signatureWidth > 0) {
        const char* name = PlayerName[0] ? PlayerName : "NoName";
        const FontLineInfo info = FontManager::CalcInfo(5, name);
        // The name is drawn whole into a strip of its own, at most 124 wide, and only its first
        // signatureWidth columns are copied, which makes it appear from left to right. Zero pixels
        // are skipped so the bill's art shows through.
        FrameBitmap strip(std::max(std::min(info.width + 2, 124), 1), std::max(info.height, 1));
        FontManager::DrawstringBuf(strip.surface(), 0, 0, 5, TOTAL_HUE, name, strip.width);
        const int32_t columns = std::min(signatureWidth, strip.width);
        for (int32_t yy = 0; yy < strip.height && 194 + yy < frame.height; ++yy)
            for (int32_t xx = 0; xx < columns && 74 + xx < frame.width; ++xx)
                if (const uint16_t p = strip.at(xx, yy)) frame.pixels[size_t(194 + yy) * size_t(frame.pitch) + size_t(74 + xx)] = p;
    }
}

// Advances the signature by 6 pixels an update and sends the order when it is complete. A strip 62
// wide takes 11 updates, ten full steps and one cut to the remaining 2. The width has to be worked
// out as in DrawRows, or the order would go out before or after the name is finished.
void CBillGump::Update() {
    if (!signing) return;
    const char* name = PlayerName[0] ? PlayerName : "NoName";
    const int32_t stripW = std::min(FontManager::CalcInfo(5, name).width + 2, 124);
    signatureWidth = std::min(signatureWidth + 6, stripW);
    DrawRows();
    if (signatureWidth >= stripW) {
        // Cleared before the order is sent, so the next update returns at the top and does not
        // send it again.
        signing = 0;
        if (shop && shop->IsAlive()) BillAcceptCallback(shop);
    }
}

void CBillGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    DrawFrame(rect);
    // The row buttons are cut to the list area, the rest to the window.
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(this, &sx, &sy);
    const ScreenRect listRect{sx + listLeft, sy + listTop, sx + listRight, sy + listBottom};
    ScreenRect inList{};
    const bool listShows = RectsOverlap(rect, listRect);
    if (listShows) ClipRect(rect, listRect, &inList);
    // Children are drawn from the last sibling to the first. A row button gets the part of `rect`
    // inside the list and is left out when the two do not overlap, as inList is then not filled
    // in.
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!ValidGump(child, __LINE__)) break;
        const bool rowButton = std::find(m_rowButtons.begin(), m_rowButtons.end(), child) != m_rowButtons.end();
        if (!rowButton) child->Draw(rect);
        else if (listShows) child->Draw(inList);
    }
}

int32_t CBillGump::HitTest(int32_t hx, int32_t hy) { return MinimizableWindowHit(this, hx, hy); }

void CBillGump::OnLButtonDown(int32_t px, int32_t py) {
    // The shop is raised first and the bill after it, so the bill ends up above its partner.
    if (shop && shop->IsAlive()) CGump::BringToFront(shop, 1);
    CGump::BringToFront(this, 0);
    mouseDown = 1;
    dragX = px;
    dragY = py;
}

void CBillGump::OnLButtonUp(int32_t, int32_t) {
    mouseDown = dragging = 0;
    MouseManager::ReleaseCaptureOf(this);
}

void CBillGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

void CBillGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!mouseDown) return;
    if (!dragging && moved(px, py, dragX, dragY)) dragging = 1;
    if (!dragging) return;
    // The negated offset puts the shop back where the bill's own placement started: 170 to the
    // left and 214 above.
    dragPair(this, px, py, shop, -BILL_DX, -BILL_DY);
}

void CBillGump::OnScrollThumbMoved(int32_t position, int32_t length, CGump*) {
    if (length <= 0 || !shop || !shop->IsAlive()) return;
    const int32_t rows = int32_t(shop->billRows.size());
    topRow = rowAtThumb(position, length, rows);
    DrawRows();
}

void CBillGump::Close() {
    // The vector and thumb only point at child windows, so the pointers are dropped before the
    // base class closes the window.
    m_rowButtons.clear();
    thumb = nullptr;
    closeOther(shop, this, &CShopGump::bill);
    CGump::Close();
}

// --- callbacks ---------------------------------------------------------------------------------------

void ShopListDownCallback(CGump* owner) {
    if (CShopGump* s = asShop(owner)) s->MoveTop(1);
}

void ShopListUpCallback(CGump* owner) {
    if (CShopGump* s = asShop(owner)) s->MoveTop(-1);
}

namespace {

// Scrolls the bill by rows. Nothing moves while the signature is being written or once the shop is
// gone.
void moveBillTop(CGump* owner, int32_t delta) {
    CBillGump* b = asBill(owner);
    if (!b || b->signing || !b->shop || !b->shop->IsAlive()) return;
    const int32_t rows = int32_t(b->shop->billRows.size());
    b->topRow = std::clamp(b->topRow + delta, 0, std::max(rows - 1, 0));
    b->DrawRows();
    if (b->thumb && b->thumb->IsAlive()) CThumbGump::SetPosition(b->thumb, b->topRow, rows);
}

// Shared by the plus and minus buttons of a bill row. The step grows with the time the button is
// held, and `sign` gives its direction.
void changeBillRow(CGump* owner, int32_t sign) {
    CBillGump* b = asBill(owner);
    if (!b || b->signing || !b->shop || !b->shop->IsAlive()) return;
    CShopGump* shop = b->shop;
    b->buttonHeld = std::min(b->buttonHeld + 1, 100);
    const int32_t step = sign * QuantityStep(b->buttonHeld);
    const BillRow* r = shop->FindRow(uint32_t(b->pressedButtonId));
    // The row may already be gone, for instance when a held minus button has taken it to zero.
    if (!r) return;
    // The row's fields are passed by value, because the call may erase the row and leave `r`
    // dangling.
    if (shop->sellMode) shop->ChangeSellQuantity(r->sellIndex, step);
    else shop->ChangeBuyQuantity(r->layer, r->serial, step);
    // changeQuantity redraws the bill; the list needs its own redraw for the number still
    // available.
    shop->DrawList();
}

} // namespace

void BillListDownCallback(CGump* owner) { moveBillTop(owner, 1); }
void BillListUpCallback(CGump* owner) { moveBillTop(owner, -1); }
void BillIncreaseCallback(CGump* owner) { changeBillRow(owner, 1); }
void BillDecreaseCallback(CGump* owner) { changeBillRow(owner, -1); }

// Only starts the signature. The order itself goes out from Update once the name is complete, and
// a second press meanwhile is ignored.
void BillSignCallback(CGump* owner) {
    CBillGump* b = asBill(owner);
    if (!b || b->signing) return;
    b->signing = 1;
    b->signatureWidth = 0;
}

void BillClearCallback(CGump* owner) {
    CBillGump* b = asBill(owner);
    if (!b || !b->shop || !b->shop->IsAlive()) return;
    CShopGump* shop = b->shop;
    while (!shop->billRows.empty()) {
        // A copy, since taking the full quantity away erases the row it came from.
        const BillRow r = shop->billRows.front();
        const size_t before = shop->billRows.size();
        if (shop->sellMode) shop->ChangeSellQuantity(r.sellIndex, -int32_t(r.quantity));
        else shop->ChangeBuyQuantity(r.layer, r.serial, -int32_t(r.quantity));
        // If the quantity change left the row in place, it is erased directly. Each pass thus
        // removes a row and the loop ends.
        if (shop->billRows.size() == before) shop->billRows.erase(shop->billRows.begin());
    }
    b->topRow = 0;
    b->DrawRows();
    shop->DrawList();
}

void ShopRepeatIncreaseCallback(CGump* owner) {
    CShopGump* s = asShop(owner);
    if (!s || s->Signing()) return;
    s->buttonHeld = std::min(s->buttonHeld + 1, 100);
    const int32_t step = QuantityStep(s->buttonHeld);
    if (s->sellMode) s->ChangeSellQuantity(s->sellSelected, step);
    else if (s->selectedSerial) s->ChangeBuyQuantity(s->selectedLayer, s->selectedSerial, step);
    s->DrawList();
}

// Sends the rows as a sell or buy order, whichever the window is for. The rows stay in the shop;
// `sent` stops later stock changes from altering them.
void BillAcceptCallback(CGump* owner) {
    CShopGump* s = asShop(owner);
    if (!s) return;
    s->sent = 1;
    if (!g_currentSocket) return;
    // (The bill takes no more rows than an order carries.)
    const size_t n = std::min(s->billRows.size(), CShopGump::MAX_ORDER_ROWS);
    // Room for a header and 7 bytes a row: layer 1, serial 4, quantity 2. Three rows give 16 + 21
    // = 37 bytes. Sell rows have no layer and so need less.
    std::vector<uint8_t> buffer(16 + n * 7);
    MessageWriter m(buffer.data(), buffer.size());
    if (s->sellMode) {
        std::vector<SellItem> items;
        for (size_t i = 0; i < n; ++i) items.push_back({s->billRows[i].serial, s->billRows[i].quantity});
        BuildSellItemsPacket(m, s->vendorSerial, items.data(), uint16_t(items.size()));
    } else {
        std::vector<BuyItem> items;
        for (size_t i = 0; i < n; ++i) items.push_back({s->billRows[i].layer, s->billRows[i].serial, s->billRows[i].quantity});
        BuildBuyItemsPacket(m, s->vendorSerial, 2, items.data(), items.size());
    }
    g_currentSocket->SendPacket(m);
}

// --- hooks ---------------------------------------------------------------------------------------------

namespace {
// An item of a vendor's container: the vendor's shop windows follow.
void vendorItemChanged(CDynamicObj* vendor, uint32_t serial) {
    if (!vendor) return;
    eachShop([&](CShopGump* s) {
        if (s->owner == vendor) s->ItemQuantityChanged(serial);
    });
}
} // namespace

// The item lay in a container worn by the vendor, so the vendor is the parent of the old parent.
// If that container has no parent, nothing happens.
void ShopsFollowItemLeft(CDynamicObj* item, CDynamicObj* oldParent) {
    if (item && oldParent) vendorItemChanged(oldParent->parent, item->serial);
}

void ShopsForgetVendor(CDynamicObj* obj) {
    eachShop([&](CShopGump* s) {
        if (s->owner != obj) return;
        // The vendor is going: the window leaves the vendor's containers alone.
        s->owner = nullptr;
        s->Destroy(1);
    });
}

void InstallShopHooks() {
    playerWindowHooks.makeShopGump = [](CObj* vendor) -> CGump* { return new CShopGump(150, 5, vendor); };
    // A shop raised to the front takes its bill along, above it.
    uiHooks.shopBill = [](CGump* g) -> CGump* {
        auto* shop = dynamic_cast<CShopGump*>(g);
        return shop && shop->IsAlive() && shop->bill && shop->bill->IsAlive() ? shop->bill : nullptr;
    };
    windowMessages.openSellList = [](CObj* vendor, const std::vector<SellListEntry>& items) {
        // Windows already open for this vendor close first, so a new list replaces the old one
        // instead of lying beside it.
        eachShop([&](CShopGump* s) {
            if (s->owner == vendor) s->Destroy(1);
        });
        auto* shop = new CShopGump(100, 0, vendor, items);
        CGump::Link(shop, nullptr);
        // The constructor linked the bill before the shop itself was linked, so the bill has to be
        // raised afterwards to lie on top.
        if (shop->bill) CGump::BringToFront(shop->bill, 0);
    };
    serverWindows.setShopMoney = [](uint32_t gold) {
        // The gold is the player's, so every open shop gets it, whichever vendor it belongs to.
        eachShop([&](CShopGump* s) {
            s->playerGold = gold;
            if (s->bill) s->bill->DrawRows();
        });
    };
    serverWindows.clearShopBills = [](uint32_t vendor) {
        eachShop([&](CShopGump* s) {
            if (s->vendorSerial != vendor) return;
            // Back to 0, the bill follows stock changes again through ItemQuantityChanged.
            s->sent = 0;
            s->DrawList();
            if (s->bill) s->bill->DrawRows();
        });
    };
    // New contents of a vendor's container replace its offer: the shop list shown for the
    // vendor closes.
    objectMessageHooks.closeShopListOf = [](CDynamicObj* mobile) {
        CGump* g = mobile ? mobile->attachedGump.get() : nullptr;
        if (g && g->IsAlive() && g->IsShopGump()) g->Destroy(1);
    };
    serverWindows.closeShopWindows = [](uint32_t vendor) {
        eachShop([&](CShopGump* s) {
            // Compared by serial, which the window keeps even after its owner pointer has been
            // cleared.
            if (s->vendorSerial == vendor) s->Destroy(1);
        });
    };
    worldHooks.buyListItemChanged = [](CDynamicObj* vendor, CDynamicObj* item) {
        if (item) vendorItemChanged(vendor, item->serial);
    };
}
