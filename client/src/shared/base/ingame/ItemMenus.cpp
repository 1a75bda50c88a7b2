/*
 * Opens the windows for a server menu and for a server text query, and sends the user's answer
 * back. HandleItemMenu parses a whole menu message first, then opens a strip of pictures or a list
 * of text choices, depending on the first entry's graphic. Both menus answer with message 0x7D, in
 * which entries count from 1 and 0 means nothing was chosen. The picture menu sends its answer
 * from Close, while the text menu and the query send theirs from Answer and then destroy
 * themselves. The text menu and the query also make themselves the modal gump, and their Close
 * must give that up.
 */
#include "ingame/ItemMenus.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "ingame/WireText.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "net/SendOnCurrent.h"
#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/SkipDrawHandler.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CToggleControlGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"
#include "world/objects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The text menu made last, or null. The constructor sets it and Close clears it only while it
// still points to the closing menu, so closing an older menu does not lose a newer one.
CStringPickerGump* CurrentStringPicker = nullptr;

namespace {

constexpr int32_t TEXT_FONT = 1;
constexpr int32_t TEXT_HUE = 902;
constexpr int32_t QUERY_FONT = 2;
// Not 0, because CObjPickerGump::HitTest takes a pixel of 0 as a hole: the empty part of the strip
// must still catch the mouse.
constexpr uint16_t STRIP_BACKGROUND = (1 << 10) | (1 << 5) | 1; // RGB (8, 8, 8) in 5-5-5
// Item graphics follow the first 0x4000 entries of the art index, so graphic 0x10 is art 0x4010.
constexpr int32_t ITEM_ART = 0x4000;

// Measured on a text with a tall letter and a descender; added to a top edge, it gives the y at
// which DrawString is called.
int32_t baseline(int32_t font) { return FontManager::CalcInfo(font, "Aq").baseline; }

// Gives the gump a single new frame and returns it; the gump owns it. Sizes are raised to at least
// 1, so missing art still leaves a frame to draw in. The stride is the width rounded up to a
// multiple of 8, e.g. 218 gives 224, so pixels must be addressed by the pitch and not by the
// width.
FrameBitmap& makeFrame(CGump* g, int32_t w, int32_t h) {
    g->width = std::max(w, 1);
    g->height = std::max(h, 1);
    g->stride = (g->width + 7) & ~7;
    g->SetFrameCount(1);
    g->frames[0] = std::make_unique<FrameBitmap>(g->width, g->height, g->stride);
    return *g->frames[0];
}


// Links a push button with separate hover art into the owner, at a place relative to it.
CButtonGump* addButton(CGump* owner, int32_t x, int32_t y, int32_t normal, int32_t pressed, int32_t hover,
                       ButtonCallback callback) {
    auto* b = new CButtonGump(x, y, CButtonGump::PUSH, 0, callback, normal, pressed, 0);
    b->hoverArt = hover;
    CGump::Link(b, owner);
    return b;
}

} // namespace

// --- the picture menu ---

CObjPickerGump::CObjPickerGump(int32_t gx, int32_t gy, const char* text, uint32_t serial, uint16_t id,
                               const std::vector<MenuEntry>& list)
    : CGump(gx, gy, nullptr, nullptr, 1, 0, 0), menuSerial(serial), menuId(id) {
    // The list is cut at its end, so the remaining entries keep the positions the server gave
    // them. Entries without a name take the tile's name, which the text menu does not do.
    label = "objpicker gump";
    gumpArt = ART;
    question = text ? text : "";
    if (question.size() > QUESTION_CHARS) question.resize(QUESTION_CHARS);
    entries.assign(list.begin(), list.begin() + int32_t(std::min(list.size(), MAX_ENTRIES)));
    for (MenuEntry& e : entries)
        if (e.name.empty()) e.name = GetTileName(e.graphic, false);
    entryCount = int32_t(entries.size());
    int32_t w = 0, h = 0;
    GetGumpArtSize(ART, &w, &h);
    makeFrame(this, w, h);
    // Read-only: it serves as the display for the name of the picture under the pointer, filled by
    // OnMouseOver.
    nameField = new CInputControlGump(39, 103, 218, 16, CInputControlGump::TEXT, 30, TEXT_FONT, TEXT_HUE, 0, 0, 0, "");
    nameField->readOnly = 1;
    CGump::Link(nameField, this);
    // The arrows repeat while held. The calls that arrive during a slide are ignored by SlideLeft
    // and SlideRight, so a held arrow moves on one picture at a time.
    leftArrow = new CButtonGump(22, 61, 35, 79, CButtonGump::REPEAT, 0, ObjPickerLeftCallback, 0);
    CGump::Link(leftArrow, this);
    rightArrow = new CButtonGump(261, 61, 274, 79, CButtonGump::REPEAT, 0, ObjPickerRightCallback, 0);
    CGump::Link(rightArrow, this);
    DrawItems();
}

// The width one entry takes in the strip. It is never 0: an index out of range or missing art
// gives MISSING_WIDTH. DrawItems, EntryAt and the slides all use it, which keeps the drawn places
// and the clicked places the same.
int32_t CObjPickerGump::PictureWidth(int32_t index) const {
    if (index < 0 || index >= entryCount) return MISSING_WIDTH;
    const ArtImage art = GetArtImage(ITEM_ART + entries[size_t(index)].graphic);
    return art ? std::max(art.width(), 1) : MISSING_WIDTH;
}

// Builds the whole frame anew: background, question, then the strip of pictures from firstVisible
// on. During a slide the strip starts slideOffset pixels further left, and the clipped surface
// cuts off what sticks out.
void CObjPickerGump::DrawItems() {
    FrameBitmap& b = *frames[0];
    const Surface whole = b.surface();
    // Pixels left at 0 are the transparent ones that HitTest lets through.
    std::fill(b.pixels.begin(), b.pixels.end(), uint16_t(0));
    DrawGumpArt(CopySpanTransparent, ART, 0, 0, whole);
    FontManager::DrawString(whole, 39, 18 + baseline(TEXT_FONT), TEXT_FONT, TEXT_HUE, question.c_str());
    const ScreenRect& a = pictureArea;
    const Surface strip = ClippedSurface(whole, a);
    FillRect16(a.left, a.top, a.right, a.bottom, STRIP_BACKGROUND, strip);
    int32_t px = a.left - (scrolling ? slideOffset : 0);
    for (int32_t i = firstVisible; i < entryCount && px <= a.right; ++i) {
        const MenuEntry& e = entries[size_t(i)];
        // Such an entry takes no room in the strip but keeps its index, so the numbers of the
        // entries after it stay right. EntryAt must skip the same ones.
        if (e.graphic > ITEM_ART) continue;
        ArtImage art = GetArtImage(ITEM_ART + e.graphic);
        if (!art) art = GetArtImage(ITEM_ART);
        // The area's edges are inclusive, hence the + 1. Art lower than the strip is centred: in a
        // strip 48 high, art 20 high starts 14 below the top. Taller art starts at the top and is
        // clipped.
        const int32_t areaHeight = a.bottom - a.top + 1;
        const int32_t py = art && art.height() < areaHeight ? a.top + (areaHeight - art.height()) / 2 : a.top;
        // Hue h is the hue table's entry h - 1, as the world's items are drawn.
        if (e.hue) SkipDraw(strip, HueSpanTransparent, art, px, py, e.hue - 1);
        else SkipDraw(strip, CopySpanTransparent, art, px, py);
        px += PictureWidth(i);
    }
    // Only the strip is converted here. Because every call redraws the strip from scratch, no
    // pixel is widened twice.
    if (GraphicManager::getUse565())
        for (int32_t y = a.top; y <= a.bottom && y < b.height; ++y)
            for (int32_t x = a.left; x <= a.right && x < b.width; ++x) {
                uint16_t& p = b.pixels[size_t(y) * size_t(b.pitch) + size_t(x)];
                p = Widen555To565(p);
            }
}

// The entry whose picture covers the window's x coordinate, or -1. It walks the strip just as
// DrawItems does, with the same start, skips and widths; a change to one must be made in the
// other.
int32_t CObjPickerGump::EntryAt(int32_t gx) const {
    int32_t px = pictureArea.left - (scrolling ? slideOffset : 0);
    for (int32_t i = firstVisible; i < entryCount && px <= pictureArea.right; ++i) {
        if (entries[size_t(i)].graphic > ITEM_ART) continue;
        const int32_t w = PictureWidth(i);
        if (gx >= px && gx < px + w) return i;
        px += w;
    }
    return -1;
}

// The picture to the left becomes the first one at once, shifted almost fully out of the strip,
// and Update brings the shift down to 0. With a width of 44 the step is -9 and the offset runs 43,
// 34, 25, 16, 7, then 0.
void CObjPickerGump::SlideLeft() {
    if (scrolling || firstVisible == 0) return;
    --firstVisible;
    slideWidth = PictureWidth(firstVisible);
    scrolling = 1;
    slideOffset = slideWidth - 1;
    // At least a pixel an update: a picture 8 or 9 pixels wide would give a step of 0 and a
    // slide that never ends.
    slideStep = -std::max(1, (slideWidth - 6) / 4);
    DrawItems();
}

// The opposite order to SlideLeft: the first picture is pushed out and firstVisible moves on only
// when the slide ends in Update. With a width of 44 the step is 9 and the offset runs 1, 10, 19,
// 28, 37 and then passes the end. The last entry can't be slid away.
void CObjPickerGump::SlideRight() {
    if (scrolling || firstVisible + 1 >= entryCount) return;
    slideWidth = PictureWidth(firstVisible);
    scrolling = 1;
    slideOffset = 1;
    // At least a pixel an update (a step of 0 would read as a slide to the left).
    slideStep = std::max(1, (slideWidth - 6) / 4);
    DrawItems();
}

void CObjPickerGump::Update() {
    if (!scrolling) return;
    // The sign of the step is the direction of the slide. Near the end a fixed 3 pixels replaces
    // the step.
    if (slideStep <= 0) {
        slideOffset += slideOffset > 6 ? slideStep : -3;
        if (slideOffset <= 0) {
            slideOffset = 0;
            scrolling = 0;
        }
    } else {
        slideOffset += slideOffset < slideWidth - 6 ? slideStep : 3;
        if (slideOffset >= slideWidth - 1) {
            // The offset returns to 0 together with the move to the next entry, so the following
            // picture stays where the slide brought it.
            slideOffset = 0;
            scrolling = 0;
            ++firstVisible;
        }
    }
    DrawItems();
}

void CObjPickerGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    DrawFrame(rect);
    DrawChildren(rect);
}

int32_t CObjPickerGump::HitTest(int32_t hx, int32_t hy) {
    return WindowSteps::InsideFrame(*this, hx, hy) && frames[0]->at(hx, hy) != 0;
}

void CObjPickerGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump::BringToFront(this, 0);
    mouseDown = 1;
    dragX = px;
    dragY = py;
    CountPress(&clickState, &firstClickTime);
}

void CObjPickerGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!mouseDown) return;
    // A move of more than 4 pixels on either axis starts the drag and cancels any click counted so
    // far, so a small tremble does not spoil a double click.
    if (!dragging && (std::abs(px - dragX) > 4 || std::abs(py - dragY) > 4)) {
        dragging = 1;
        clickState = 0;
    }
    // The points are relative to the window. Moving it brings the pointer back over the grabbed
    // spot, so the difference is taken from dragX and dragY, which stay as they were.
    if (dragging) CGump::MoveBy(this, px - dragX, py - dragY, 1);
}

void CObjPickerGump::OnHoverTick() { ExpireFirstClick(&clickState, firstClickTime, mouseDown, &longPress); }

void CObjPickerGump::OnLButtonUp(int32_t px, int32_t py) {
    mouseDown = 0;
    MouseManager::ReleaseCaptureOf(this);
    // The release that ends a drag or a long press chooses nothing.
    if (dragging || longPress) {
        dragging = longPress = 0;
        clickState = 0;
        return;
    }
    if (clickState != 2) return;
    clickState = 0;
    // During a slide the pictures are moving under the pointer, so no choice is taken.
    if (scrolling || px < pictureArea.left || px > pictureArea.right || py < pictureArea.top ||
        py > pictureArea.bottom)
        return;
    const int32_t index = EntryAt(px);
    if (index < 0) return;
    // Stored counted from 1, since 0 stands for no choice. Close reads it when it builds the
    // answer.
    chosenIndex = index + 1;
    Destroy(1);
}

void CObjPickerGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

void CObjPickerGump::OnMouseOver(int32_t px, int32_t py) {
    if (scrolling) return;
    const bool inside =
        px >= pictureArea.left && px <= pictureArea.right && py >= pictureArea.top && py <= pictureArea.bottom;
    const int32_t index = inside ? EntryAt(px) : -1;
    // The field is drawn again only when the pointer reaches another entry; -1 empties it.
    if (index == hoverIndex || !nameField) return;
    hoverIndex = index;
    nameField->SetText(index >= 0 ? entries[size_t(index)].name.c_str() : "");
    nameField->Redraw();
}

// Sends the answer however the window is closed: the chosen entry with its graphic and hue, or
// zeros when nothing was chosen. A server menu thus gets its reply on a right click too.
void CObjPickerGump::Close() {
    uint16_t graphic = 0, hue = 0;
    if (chosenIndex > 0 && chosenIndex <= entryCount) {
        graphic = entries[size_t(chosenIndex - 1)].graphic;
        hue = entries[size_t(chosenIndex - 1)].hue;
    } else {
        chosenIndex = 0;
    }
    SendOnCurrentSocket<Msg{0x7D}>(
        [&](MessageWriter& m) { BuildMenuChoicePacket(m, menuSerial, menuId, uint16_t(chosenIndex), graphic, hue); });
    // These are child gumps, so the pointers are dropped before the base class closes the window.
    nameField = nullptr;
    leftArrow = rightArrow = nullptr;
    CGump::Close();
}

void ObjPickerLeftCallback(CGump* owner) {
    if (owner && owner->IsAlive()) static_cast<CObjPickerGump*>(owner)->SlideLeft();
}

void ObjPickerRightCallback(CGump* owner) {
    if (owner && owner->IsAlive()) static_cast<CObjPickerGump*>(owner)->SlideRight();
}

// --- the text menu ---

CStringPickerGump::CStringPickerGump(const char* text, uint32_t serial, uint16_t id,
                                     const std::vector<MenuEntry>& list)
    : CGump(0, 0, nullptr, nullptr, 1, 0, 0), menuSerial(serial), menuId(id) {
    // Measures all texts first, because the frame needs its final height before anything is drawn
    // in it. The widths 360 and 330 must match those of the drawing below, or wrapped lines would
    // overlap. With a question 18 high and two entries 18 high, the height is 18 + 106 + 24 + 24 =
    // 172; the rows start at 54 and 78, and the buttons stand at 128.
    label = "stringpicker gump";
    const char* q = text ? text : "";
    const size_t n = std::min(list.size(), MAX_ENTRIES);
    const int32_t questionHeight = FontManager::CalcInfoWrap(TEXT_FONT, q, 360).height;
    int32_t h = questionHeight + 106;
    std::vector<int32_t> heights(n);
    for (size_t i = 0; i < n; ++i) {
        heights[i] = FontManager::CalcInfoWrap(TEXT_FONT, list[i].name.c_str(), 330).height;
        h += heights[i] + 6;
    }
    FrameBitmap& b = makeFrame(this, WIDTH, h);
    x = (BackBuffer.width - width) / 2;
    y = (BackBuffer.height - height) / 2;
    FillNinePieceBackground(5100, b, 0);
    FontManager::DrawstringBuf(b.surface(), 20, 16, TEXT_FONT, TEXT_HUE, q, 360);
    int32_t ty = questionHeight + 36;
    for (size_t i = 0; i < n; ++i) {
        // graphics and toggles grow together, so the same index means the same entry in both.
        graphics.push_back(list[i].graphic);
        // The toggle carries no text of its own; the entry's name is drawn into the frame beside
        // it.
        auto* toggle = new CToggleControlGump(20, ty, 5002, 5003, TEXT_FONT, TEXT_HUE, nullptr, 0, 0, 0);
        CGump::Link(toggle, this);
        toggles.push_back(toggle);
        FontManager::DrawstringBuf(b.surface(), 50, ty + 2, TEXT_FONT, TEXT_HUE, list[i].name.c_str(), 330);
        ty += heights[i] + 6;
    }
    CGump::Link(new CButtonGump(40, height - 44, CButtonGump::PUSH, 0, StringPickerCancelCallback, 5200, 5201, 0),
                this);
    CGump::Link(new CButtonGump(160, height - 44, CButtonGump::PUSH, 0, StringPickerChooseCallback, 5042, 5043, 0),
                this);
    CGumpManager::modalGump = this;
    CurrentStringPicker = this;
}

// Takes the entry counted from 1, or 0 for a cancel, which sends graphic 0. The hue sent is always
// 0 in this menu. Destroying the window by another path sends nothing, so a user's cancel has to
// come through here.
void CStringPickerGump::Answer(int32_t entry) {
    const uint16_t graphic = entry > 0 && size_t(entry) <= graphics.size() ? graphics[size_t(entry - 1)] : 0;
    SendOnCurrentSocket<Msg{0x7D}>(
        [&](MessageWriter& m) { BuildMenuChoicePacket(m, menuSerial, menuId, uint16_t(entry), graphic, 0); });
    Destroy(1);
}

void CStringPickerGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    DrawFrame(rect);
    DrawChildren(rect);
}

int32_t CStringPickerGump::HitTest(int32_t hx, int32_t hy) {
    return WindowSteps::InsideFrame(*this, hx, hy) && frames[0]->at(hx, hy) != 0;
}

void CStringPickerGump::OnLButtonDown(int32_t, int32_t) {
    CGump::BringToFront(this, 0);
    mouseDown = 1;
    CountPress(&clickState, &firstClickTime);
}

void CStringPickerGump::OnLButtonUp(int32_t, int32_t) {
    mouseDown = longPress = 0;
    MouseManager::ReleaseCaptureOf(this);
}

void CStringPickerGump::OnHoverTick() { ExpireFirstClick(&clickState, firstClickTime, mouseDown, &longPress); }

void CStringPickerGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    Answer(0);
}

void CStringPickerGump::OnChildChanged(CGump* child) {
    // Other children, such as the two buttons, are not in the list and are ignored.
    auto it = std::find(toggles.begin(), toggles.end(), child);
    if (it == toggles.end()) return;
    CToggleControlGump* changed = *it;
    // Radio buttons: the one chosen stays on, every other goes off.
    if (!changed->isOn) {
        changed->isOn = 1;
        changed->Render();
    }
    for (CToggleControlGump* t : toggles)
        if (t != changed && t->isOn) {
            t->isOn = 0;
            t->Render();
        }
}

void CStringPickerGump::Close() {
    // Cleared only when still this window, as another one may have become modal since.
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    if (CurrentStringPicker == this) CurrentStringPicker = nullptr;
    toggles.clear();
    CGump::Close();
}

void StringPickerCancelCallback(CGump* owner) {
    if (owner && owner->IsAlive()) static_cast<CStringPickerGump*>(owner)->Answer(0);
}

void StringPickerChooseCallback(CGump* owner) {
    if (!owner || !owner->IsAlive()) return;
    auto* picker = static_cast<CStringPickerGump*>(owner);
    for (size_t i = 0; i < picker->toggles.size(); ++i)
        if (picker->toggles[i]->isOn) {
            // Entry numbers are one above the index. Answer destroys the picker, so the loop must
            // not go on after it.
            picker->Answer(int32_t(i + 1));
            return;
        }
    // With nothing chosen no answer is sent and the menu stays open.
    CGumpManager::OpenWaitingGump("Must choose one to continue.", nullptr, 0, 0);
}

// --- the text query ---

CStringQueryGump::CStringQueryGump(uint32_t serial, uint16_t type, const char* question, uint8_t cancel,
                                   uint8_t queryStyle, uint32_t maximum, const char* description)
    : CGump(121, 102, nullptr, nullptr, 1, 0, 0), querySerial(serial), queryType(type), style(queryStyle),
      cancelAllowed(cancel & 1) {
    // Only the lowest bit of cancel counts. Unlike the two menus, the query links itself as a
    // top-level gump, so its creator just makes it. With a style other than TEXT or NUMBER there
    // is no field, and only the buttons answer.
    label = "stringquery gump";
    gumpArt = ART;
    int32_t w = 0, h = 0;
    GetGumpArtSize(ART, &w, &h);
    FrameBitmap& b = makeFrame(this, w, h);
    DrawGumpArt(CopySpanTransparent, ART, 0, 0, b.surface());
    FontManager::DrawstringBuf(b.surface(), 60, 50, QUERY_FONT, TEXT_HUE, question ? question : "",
                               std::max(width - 120, 1));
    FontManager::DrawString(b.surface(), 60, 125, QUERY_FONT, TEXT_HUE, description ? description : "");
    CGump::Link(this, nullptr);
    if (style == TEXT || style == NUMBER) {
        // Keeps a large unsigned maximum from turning negative: 0xFFFFFFFF becomes 0x7FFFFFFF.
        const int32_t limit = int32_t(std::min<uint32_t>(maximum, 0x7FFFFFFF));
        field = new CInputControlGump(CInputControlGump::FromArt{}, 60, 130, 1141, 1141,
                                      style == NUMBER ? CInputControlGump::NUMBER : CInputControlGump::TEXT, limit,
                                      TEXT_FONT, TEXT_HUE, 1, 0, 0);
        field->hoverArt = 1142;
        field->activeArt = 1143;
        CGump::Link(field, this);
        CGumpManager::SetFocusGump(field);
    }
    if (cancelAllowed) {
        addButton(this, 117, 190, 1147, 1148, 1149, StringQueryOkCallback);
        addButton(this, 204, 190, 1144, 1145, 1146, StringQueryCancelCallback);
    } else {
        // Without a cancel button, OK stands midway between the two places used above.
        addButton(this, 161, 190, 1147, 1148, 1149, StringQueryOkCallback);
    }
    CGumpManager::modalGump = this;
}

// Sends what the field holds, whether ok is 1 or 0, then closes the window. A number goes out as
// decimal text.
void CStringQueryGump::Answer(uint8_t ok) {
    char text[CInputControlGump::TEXT_SIZE] = "";
    // A query without a field answers with an empty text.
    if (field && field->IsAlive()) {
        if (field->mode == CInputControlGump::NUMBER) std::snprintf(text, sizeof text, "%d", field->value);
        else std::snprintf(text, sizeof text, "%s", field->text);
    }
    // Room for the longest text plus 12 bytes for the rest of the message.
    constexpr size_t MAX_MESSAGE = 12 + CInputControlGump::TEXT_SIZE;
    SendOnCurrentSocket<Msg{0xAC}, MAX_MESSAGE>(
        [&](MessageWriter& m) { BuildTextEntryReplyPacket(m, querySerial, queryType, ok, text); });
    Destroy(1);
}

void CStringQueryGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    DrawFrame(rect);
    DrawChildren(rect);
}

// The whole rectangle takes the mouse, transparent pixels included, unlike in the two menus.
int32_t CStringQueryGump::HitTest(int32_t hx, int32_t hy) { return WindowSteps::InsideFrame(*this, hx, hy); }

void CStringQueryGump::OnLButtonDown(int32_t, int32_t) { CGump::BringToFront(this, 1); }

void CStringQueryGump::OnLButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }

// A right click does not close the query; it has to be answered by a button, Enter or, where
// allowed, Escape.
void CStringQueryGump::OnRButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }

void CStringQueryGump::OnChildEnter(CGump*) { Answer(1); }

void CStringQueryGump::OnChildEscape(CGump*) {
    // Escape does nothing when the server did not allow a cancel.
    if (cancelAllowed) Answer(0);
}

void CStringQueryGump::Close() {
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    field = nullptr;
    CGump::Close();
}

void StringQueryOkCallback(CGump* owner) {
    if (owner && owner->IsAlive()) static_cast<CStringQueryGump*>(owner)->Answer(1);
}

void StringQueryCancelCallback(CGump* owner) {
    if (owner && owner->IsAlive()) static_cast<CStringQueryGump*>(owner)->Answer(0);
}

// --- the item menu message ---

namespace PacketManager {

void HandleItemMenu(const uint8_t* message, int32_t length) {
    // The fields start after the message number and the two-byte length.
    ByteReader r = MessageFields(message, length, 3);
    const uint32_t serial = r.u32be();
    const uint16_t id = r.u16be();
    const uint8_t questionLength = r.u8();
    std::string question;
    // The length byte comes from the message, so the remaining bytes are checked before the text
    // is read.
    if (r.ok() && r.has(questionLength)) question = WireText::Narrow(r.current(), questionLength);
    r.skip(questionLength);
    const uint8_t count = r.u8();
    std::vector<MenuEntry> entries;
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        MenuEntry e;
        e.graphic = r.u16be();
        e.hue = r.u16be();
        const uint8_t n = r.u8();
        // Leaving here keeps the entry out of the list, so the count check below drops the message
        // even if the reader itself has not failed.
        if (!r.ok() || !r.has(n)) break;
        e.name = WireText::Narrow(r.current(), n);
        r.skip(n);
        entries.push_back(std::move(e));
    }
    // Nothing opens unless every announced entry was read in full; half a menu would offer the
    // user an incomplete choice.
    if (!r.ok() || entries.size() != count) {
        KVReport::error("PacketManager::HandleItemMenu: a message of %d bytes cannot hold its %d entries; dropped\n",
                        length, int(count));
        return;
    }
    // The first entry alone decides the kind: a graphic other than 0 means pictures. An empty list
    // opens the text menu, where only a cancel can answer.
    if (!entries.empty() && entries[0].graphic != 0) {
        CGump::Link(new CObjPickerGump(0, 0, question.c_str(), serial, id, entries), nullptr);
        return;
    }
    CGump::Link(new CStringPickerGump(question.c_str(), serial, id, entries), nullptr);
}

} // namespace PacketManager
