/*
 * Lays out, paints, scrolls and edits one text box, whose picture is kept in a bitmap of its own.
 * Render rebuilds that bitmap from the frame and the document and takes the scroll range from the
 * painted height; Draw merely copies the result. Mouse and keys work on caret and selection, which
 * are indexes into the document's first run, found by the document's hit tests with the same text
 * rectangle and scroll offset as the painting. A key edit changes the run first; caretMoved then
 * clamps, repaints and scrolls, in that order. Hooks and parent callbacks may close the box, so
 * IsAlive is asked before it is used further.
 */
#include "ui/HTMLBox.h"

#include <algorithm>

#include "core/KVReport.h"
#include "core/Settings.h"
#include "platform/Window.h"
#include "render/SkipDrawHandler.h"
#include "render/UnicodeFont.h"
#include "ui/CGumpManager.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"

// The size is written at each accepted step of a resizing drag, the place only when the button is
// released after a move.
HTMLBoxGeometry HTMLBoxLastGeometry;

namespace HTMLBoxClipboard {
namespace {
// Text() hands out a reference to this one string, so a later Set or Clear changes what the caller
// holds. InsertText copies its argument before it edits, which makes it fine to pass
// Text().c_str() to it.
std::u16string g_text;
} // namespace
const std::u16string& Text() { return g_text; }
void Set(const std::u16string& text) { g_text = text; }
void Clear() { g_text.clear(); }
} // namespace HTMLBoxClipboard

namespace {


// Shift counts only while neither Ctrl nor Alt is held.
bool shiftHeld() {
    return plat::isKeyDown(plat::VK_SHIFT) && !plat::isKeyDown(plat::VK_CONTROL) && !plat::isKeyDown(plat::VK_MENU);
}

// A link target as 8-bit text for the browser: refused (false) when a unit lies outside the
// printable ASCII range, instead of being cut to its low byte.
bool narrowTarget(const std::u16string& target, std::string* out) {
    // The blank (0x20) is refused too, and so is an empty target. After a refusal `out` may hold
    // the units read so far, so callers must go by the result.
    out->clear();
    for (char16_t u : target) {
        if (u < 0x21 || u > 0x7E) return false;
        out->push_back(char(u));
    }
    return !out->empty();
}

} // namespace

HTMLBox::HTMLBox(CGump* parentGump, int32_t boxId, uint32_t boxFlags, int32_t tab, bool link)
    : id(boxId), tabToParent(tab), flags(boxFlags) {
    label = "HTMLBox";
    SetFrameCount(1);
    width = height = stride = 1;
    frames[0] = std::make_unique<FrameBitmap>(1, 1, 1);
    // The nine pieces have consecutive art numbers, so piece i is base + i: the small frame's
    // centre is 3004, the normal one's 3504.
    const int32_t base = (flags & (HTMLFlags::SMALL_FRAME | HTMLFlags::SINGLE_LINE)) ? 3000 : 3500;
    for (int32_t i = 0; i < 9; ++i) frameArts[i] = base + i;
    if (!(flags & HTMLFlags::NO_SCROLLBAR)) scrollBar = new ChatScrollBar(this);
    if (link && parentGump) Link(this, parentGump);
}

HTMLBox::~HTMLBox() = default;

void HTMLBox::Close() {
    // The other methods test this pointer before they use the bar, so clearing it first keeps them
    // off the bar once closing has begun.
    scrollBar = nullptr;
    CGump::Close();
}

std::u16string HTMLBox::Text() const {
    return document && !document->runs.empty() ? document->runs[0]->text : std::u16string();
}

int32_t HTMLBox::TextLength() const {
    return document && !document->runs.empty() ? int32_t(document->runs[0]->text.size()) : 0;
}

void HTMLBox::Resize(int32_t bx, int32_t by, int32_t w, int32_t h) {
    x = std::clamp(bx, -MAX_COORD, MAX_COORD);
    y = std::clamp(by, -MAX_COORD, MAX_COORD);
    width = std::clamp(w, 1, MAX_SIZE);
    height = std::clamp(h, 1, MAX_SIZE);
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    if (flags & HTMLFlags::BORDERLESS) {
        textRect = ScreenRect{0, 0, width, height};
    } else {
        int32_t lw = 0, lh = 0, tw = 0, th = 0;
        // The left piece's width also serves as the right margin, and the top piece's height as
        // the bottom one. With 16-pixel pieces a 300 x 170 box gets the text rectangle 16, 16,
        // 284, 154; a bar 20 wide then moves the right edge to 264.
        GetGumpArtSize(frameArts[3], &lw, &lh);
        GetGumpArtSize(frameArts[1], &tw, &th);
        textRect = ScreenRect{lw, th, width - lw, height - th};
    }
    if (scrollBar) {
        int32_t bw = 0, bh = 0;
        GetGumpArtSize(SCROLLBAR_ART, &bw, &bh);
        textRect.right -= bw;
        if (textRect.bottom > textRect.top) scrollBar->SetGeometry(width - bw, 0, height);
    }
    // A box smaller than its borders would give an inverted rectangle. It is made empty instead,
    // so that Render never subtracts a negative height and insideText is false everywhere.
    if (textRect.right < textRect.left) textRect.right = textRect.left;
    if (textRect.bottom < textRect.top) textRect.bottom = textRect.top;
    Render();
}

void HTMLBox::SetText(const char16_t* text, int32_t textColour) {
    document = std::make_unique<HTMLDocument>(text, flags, textColour);
    // Only a starting value: Render below works out the real range from the painted height. The
    // offset must be 0 before that call, since the document is painted at it. The placeholder mark
    // is not touched, so text set while the mark is still 1 is emptied by the next BeginEdit or
    // editing click.
    scrollMax = 100;
    scrollOffset = 0;
    clampCaret();
    if (scrollBar) SetScrollBarPosition(scrollBar, 0, 100);
    Render();
}

void HTMLBox::clampCaret() {
    // Valid values run from -1 (no caret) to n, which stands behind the last character. With 5
    // characters left, a caret of 9 becomes 5. Whatever shortens the run or takes an index from a
    // hit test must come through here before the next painting.
    const int32_t n = TextLength();
    if (caret > n) caret = n;
    if (selectionEnd > n) selectionEnd = n;
    if (caret < -1) caret = -1;
    if (selectionEnd < -1) selectionEnd = -1;
}

void DrawNinePieceFrame(FrameBitmap& bitmap, const int32_t arts[9], int32_t drawWidth, int32_t height) {
    int32_t w[9] = {}, h[9] = {};
    for (int32_t i = 0; i < 9; ++i) GetGumpArtSize(arts[i], &w[i], &h[i]);
    const Surface s = bitmap.surface();
    const auto row = [&](int32_t left, int32_t middle, int32_t right, int32_t y0, const ScreenRect& band) {
        DrawGumpArtClipped(CopySpan, arts[left], band, 0, y0, s);
        // A middle piece of no width would never advance tx. The run rectangle clips the last tile
        // before the right piece: with drawWidth 100, 16-pixel corners and a 30-pixel middle,
        // tiles start at 16, 46 and 76, and the last is cut at 84.
        if (w[middle] > 0) {
            const ScreenRect run{w[left], band.top, std::max(w[left], drawWidth - w[right]), band.bottom};
            for (int64_t tx = w[left]; tx < int64_t(drawWidth) - w[right]; tx += w[middle])
                DrawGumpArtClipped(CopySpan, arts[middle], run, int32_t(tx), y0, s);
        }
        DrawGumpArtClipped(CopySpan, arts[right], band, drawWidth - w[right], y0, s);
    };
    const int32_t topH = h[1];
    const ScreenRect all{0, 0, drawWidth, height};
    row(0, 1, 2, 0, all);
    // Middle rows step by the lowest of the three middle pieces; a piece of no height ends
    // the tiling (it would never advance).
    const int32_t step = std::min({h[3], h[4], h[5]});
    if (step > 0) {
        // The band stops where the bottom row starts, which is found from the top piece's height.
        // With height 100, topH 16 and step 20, rows start at 16, 36, 56 and 76, and the last is
        // clipped at 84.
        const ScreenRect band{0, topH, drawWidth, std::max(topH, height - topH)};
        for (int64_t ty = topH; ty < int64_t(height) - topH; ty += step) row(3, 4, 5, int32_t(ty), band);
    }
    row(6, 7, 8, height - topH, all);
}

void HTMLBox::drawFrame(FrameBitmap& bitmap, int32_t drawWidth) { DrawNinePieceFrame(bitmap, frameArts, drawWidth, height); }

void HTMLBox::Render() {
    FrameBitmap* bitmap = frames.empty() ? nullptr : frames[0].get();
    if (!bitmap || bitmap->pixels.empty()) return;
    bitmap->clear();
    if (!(flags & HTMLFlags::BORDERLESS)) {
        int32_t bw = 0, bh = 0;
        // Without a scroll bar bw stays 0 and the frame takes the full width; with one, the frame
        // ends where the bar begins.
        if (scrollBar) GetGumpArtSize(SCROLLBAR_ART, &bw, &bh);
        drawFrame(*bitmap, width - bw);
    }
    int32_t content = 0;
    if (document)
        content = document->Paint(bitmap->pixels.data(), bitmap->width, bitmap->height, textRect, scrollOffset, caret,
                                   selectionEnd, flags & HTMLFlags::BORDERLESS);
    // The range is what does not fit: 500 pixels of content in a rectangle 138 high give 362. It
    // is at least 1 even when everything fits, because OnThumbMoved refuses a range of 0.
    scrollMax = int32_t(std::clamp<int64_t>(int64_t(content) - (textRect.bottom - textRect.top), 1, INT32_MAX));
    if (scrollOffset > scrollMax) scrollOffset = scrollMax;
    placeThumb();
    // This must come last, as it flips the pixels just painted; the clear at the start of each
    // Render keeps the inversion from being applied twice.
    if (inverted) InvertRect(textRect);
}

void HTMLBox::placeThumb() {
    if (scrollBar) SetScrollBarPosition(scrollBar, scrollOffset, scrollMax);
}

void HTMLBox::InvertRect(const ScreenRect& r) {
    FrameBitmap* bitmap = frames.empty() ? nullptr : frames[0].get();
    if (!bitmap) return;
    // The rectangle is cut to the bitmap, so a caller may pass one that reaches beyond it. Rows
    // are found by the pitch, not by the width.
    const int32_t left = std::max(r.left, 0), right = std::min(r.right, bitmap->width);
    const int32_t top = std::max(r.top, 0), bottom = std::min(r.bottom, bitmap->height);
    for (int32_t yy = top; yy < bottom; ++yy)
        for (int32_t xx = left; xx < right; ++xx) {
            uint16_t& p = bitmap->pixels[size_t(yy) * size_t(bitmap->pitch) + size_t(xx)];
            p = HTMLInvertPixel(p);
        }
}

void HTMLBox::clearPlaceholder() {
    if (!placeholder) return;
    // The mark goes down first, so the text is emptied once only and later clicks keep what was
    // typed. Nothing is repainted here; the callers render afterwards.
    placeholder = 0;
    if (document && !document->runs.empty()) document->runs[0]->text.clear();
    clampCaret();
}

void HTMLBox::BeginEdit() {
    clearPlaceholder();
    caret = selectionEnd = 0;
    Render();
    CGumpManager::ReleaseFocusGump();
    CGumpManager::SetFocusGump(this);
}

bool HTMLBox::insideText(int32_t px, int32_t py) const {
    return px >= textRect.left && px < textRect.right && py >= textRect.top && py < textRect.bottom;
}

void HTMLBox::Draw(const ScreenRect& rect) {
    if (!visible) return;
    if (!frames.empty() && frames[0]) BlitBitmapAtGump(this, *frames[0], rect, CopySpanTransparent);
    if (!minimized) {
        DrawChildren(rect);
        return;
    }
    // A minimized box shows only those button children whose own minimized state equals the box's,
    // drawn from the last child to the first. A child that fails the check ends the walk, since
    // its sibling pointer can't be relied on.
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!ValidGump(child, __LINE__)) break;
        if (child->IsButton() && child->MinimizedState() == minimized) child->Draw(rect);
    }
}

// ---- mouse -------------------------------------------------------------------------------

void HTMLBox::OnLButtonDown(int32_t px, int32_t py) {
    // The press point is the base from which OnMouseDrag measures. The cases are tried in order:
    // Shift on a resizable box starts a resize, a movable box starts a move, and both end the
    // handling there, so a movable box never places its caret by a click.
    pressX = px;
    pressY = py;
    if (resizable && shiftHeld()) {
        resizing = 1;
        return;
    }
    uiHooks.answerTargetWithCustomer();
    // (The answer may close gumps, this one among them.)
    if (!IsAlive()) return;
    if (movable) {
        moving = 1;
        return;
    }
    const bool inside = insideText(px, py);
    if (!readOnly() && inside && document) {
        // The placeholder has to go before the hit test, or the index would refer to text that is
        // about to vanish. CharIndexAt gives -1 for a point in the top margin, which leaves the
        // box focused but without a caret.
        clearPlaceholder();
        caret = selectionEnd = document->CharIndexAt(px, py, textRect, scrollOffset);
        clampCaret();
        Render();
        CGumpManager::ReleaseFocusGump();
        CGumpManager::SetFocusGump(this);
    }
    if ((flags & HTMLFlags::PRESS_REPORTS) && inside && parent && ValidGump(parent, __LINE__)) {
        parent->pressedButtonId = id;
        ButtonPressCallback(parent);
        // The parent may have closed (and with it this box) in its handler.
        if (!IsAlive()) return;
    }
    if (parent && ValidGump(parent, __LINE__) && parent->IsChatWidget())
        ForwardMouseToParent(this, &CGump::OnLButtonDown, px, py);
}

void HTMLBox::OnMouseDrag(int32_t px, int32_t py) {
    const bool shift = shiftHeld();
    // Pressing or releasing Shift in the middle of a drag changes between resizing and moving
    // without a new click.
    if (resizing && !shift) {
        resizing = 0;
        moving = 1;
    } else if (moving && shift && resizable) {
        moving = 0;
        resizing = 1;
    }
    if (moving) {
        // The press point stays as it is: coordinates are relative to the box, so once the box has
        // moved by the difference the pointer is over the same spot again.
        MoveBy(this, px - pressX, py - pressY, 0);
        return;
    }
    if (resizing) {
        // The top left corner stays in place here, so the press point must follow the pointer.
        // Pressed at 290 in a box 300 wide and dragged to 305, the box becomes 315 wide and pressX
        // 305. A step outside the limits is ignored whole and the press point kept, so edge and
        // pointer stay together when the drag comes back into range.
        const int64_t w = int64_t(width) + px - pressX, h = int64_t(height) + py - pressY;
        if (w >= MIN_DRAG_SIZE && h >= MIN_DRAG_SIZE && w <= MAX_SIZE && h <= MAX_SIZE) {
            Resize(x, y, int32_t(w), int32_t(h));
            pressX = px;
            pressY = py;
            HTMLBoxLastGeometry.width = width;
            HTMLBoxLastGeometry.height = height;
        }
        return;
    }
    if (!readOnly() && insideText(px, py) && document) {
        clearPlaceholder();
        // Only the moving end follows the pointer; the caret remains the fixed end of the
        // selection.
        if (caret >= 0) selectionEnd = document->CharIndexAt(px, py, textRect, scrollOffset);
        clampCaret();
        Render();
    }
}

void HTMLBox::OnLButtonUp(int32_t px, int32_t py) {
    MouseManager::SetCapture(nullptr);
    if (moving) {
        HTMLBoxLastGeometry.x = x;
        HTMLBoxLastGeometry.y = y;
    }
    moving = resizing = 0;
    if (!(flags & (HTMLFlags::PLAIN_TEXT | HTMLFlags::LINKS_OFF)) && document) {
        // Following a link can run hooks that close the box, hence the check before the parent is
        // touched.
        followLink(px, py);
        if (!IsAlive()) return;
    }
    if (parent && ValidGump(parent, __LINE__) && parent->IsChatWidget())
        ForwardMouseToParent(this, &CGump::OnLButtonUp, px, py);
}

void HTMLBox::followLink(int32_t px, int32_t py) {
    std::u16string target;
    const int32_t result = document->LinkAt(px, py, &target);
    // LinkAt uses its result in two ways. With a target it is the link's internal flag, 1 meaning
    // the messenger connection; without one it is the height of an anchor, or -1 for nothing to
    // do.
    if (!target.empty()) {
        caret = selectionEnd = -1;
        if (result == 1) {
            uiHooks.sendMessengerCommand(1, target.c_str());
            return;
        }
        std::string url;
        if (narrowTarget(target, &url)) uiHooks.openWebLink(url.c_str());
        else KVReport::error("HTMLBox::OnLButtonUp: a link target that is not a web address was not opened.\n");
        if (IsAlive()) Render();
        return;
    }
    if (result >= 0) {
        // A "#" link: its anchor.
        scrollOffset = std::min(result, scrollMax);
        placeThumb();
        Render();
    }
}

// ---- scrolling ---------------------------------------------------------------------------

void HTMLBox::OnThumbMoved(int32_t position, int32_t range, CGump*) {
    if (scrollMax <= 0 || range <= 0) return;
    // The thumb's share of its range is carried over to the document: position 50 of 200 with
    // scrollMax 362 gives 90. The product is taken in 64 bits, since two large 32-bit values could
    // overflow.
    const int64_t offset = std::clamp<int64_t>(int64_t(position) * scrollMax / range, 0, scrollMax);
    if (offset == scrollOffset) return;
    scrollOffset = int32_t(offset);
    placeThumb();
    Render();
}

void HTMLBox::OnScrollArrow(int32_t direction, CGump*) {
    // A direction of 0 scrolls up, any other value down, by one text line. At either end the
    // clamped offset equals the old one and nothing is repainted.
    const int64_t offset =
        std::clamp<int64_t>(int64_t(scrollOffset) + (direction ? SCROLL_STEP : -SCROLL_STEP), 0, std::max(scrollMax, 0));
    if (offset == scrollOffset) return;
    scrollOffset = int32_t(offset);
    placeThumb();
    Render();
}

// ---- editing -----------------------------------------------------------------------------

void HTMLBox::InsertText(const char16_t* text) {
    // A selection is not replaced here and nothing is repainted: the key handler calls
    // DeleteSelection before and caretMoved after. Without a caret (-1) the text is ignored.
    if (readOnly() || !text || !document || document->runs.empty() || caret < 0) return;
    std::u16string& run = document->runs[0]->text;
    const int32_t length = int32_t(run.size());
    const int32_t limit = (flags & HTMLFlags::SINGLE_LINE) ? MAX_SINGLE_LINE : MAX_TEXT;
    if (length > limit) return;
    // What would take the text past the limit is dropped.
    std::u16string add(text);
    const size_t room = size_t(limit + 1 - length);
    if (add.size() > room) add.resize(room);
    if (add.empty()) return;
    // std::u16string::insert throws for a position past the end, so a caret left over from longer
    // text is pulled back first.
    if (caret > length) caret = length;
    run.insert(size_t(caret), add);
    caret += int32_t(add.size());
    selectionEnd = caret;
}

void HTMLBox::DeleteSelection(bool copy) {
    if (!document || document->runs.empty()) return;
    std::u16string& run = document->runs[0]->text;
    const int32_t n = int32_t(run.size());
    // Read-only is not tested here, so callers must do it. Either end may be the larger: caret 7
    // and selectionEnd 3 erase the characters 3 to 6 and leave both at 3.
    if (caret == selectionEnd || caret < 0 || selectionEnd < 0 || caret > n || selectionEnd > n) return;
    const int32_t from = std::min(caret, selectionEnd), to = std::max(caret, selectionEnd);
    if (copy) HTMLBoxClipboard::Set(run.substr(size_t(from), size_t(to - from)));
    run.erase(size_t(from), size_t(to - from));
    caret = selectionEnd = from;
}

void HTMLBox::DeleteCharAtCaret() {
    if (readOnly() || !document || document->runs.empty()) return;
    std::u16string& run = document->runs[0]->text;
    if (caret < 0 || caret >= int32_t(run.size())) return;
    run.erase(size_t(caret), 1);
    clampCaret();
}

void HTMLBox::ScrollCaretIntoView() {
    // The selection end is followed rather than the caret, because Shift with a cursor key moves
    // only that end. A line at y 140 with the bottom limit at 144 reaches 158, so the offset grows
    // by 14.
    if (!document || selectionEnd < 0) return;
    int32_t cx = 0, cy = 0;
    if (!document->CaretPosition(selectionEnd, &cx, &cy, textRect, scrollOffset)) return;
    const int64_t top = int64_t(textRect.top) + document->topMargin;
    const int64_t bottom = int64_t(textRect.bottom) - document->bottomMargin;
    int64_t offset = scrollOffset;
    if (cy < top) offset -= top - cy;
    else if (int64_t(cy) + HTMLDocument::LINE_HEIGHT > bottom) offset += int64_t(cy) + HTMLDocument::LINE_HEIGHT - bottom;
    offset = std::clamp<int64_t>(offset, 0, std::max(scrollMax, 0));
    // The box was just painted: it is painted again only when the view moves.
    if (offset == scrollOffset) return;
    scrollOffset = int32_t(offset);
    placeThumb();
    Render();
}

void HTMLBox::caretMoved() {
    // Clamping comes before the painting that uses the indexes, and the painting before the
    // scrolling, which needs the scrollMax that Render has just worked out from the changed text.
    clampCaret();
    Render();
    ScrollCaretIntoView();
}

// Returns 1 when the key was used up and 0 when it was not. A read-only box still uses up the
// editing keys without acting on them, but passes on character keys; Escape works in both kinds.
int32_t HTMLBox::OnKey(int32_t key) {
    const bool shift = shiftHeld();
    const bool ro = readOnly();
    const int32_t n = TextLength();
    // Up and Down: the place 18 pixels above or below a caret position.
    const auto vertical = [&](int32_t from, int32_t dy) {
        int32_t cx = 0, cy = 0;
        if (!document || from < 0 || !document->CaretPosition(from, &cx, &cy, textRect, scrollOffset)) return -1;
        return document->CharIndexAt(cx, cy + dy, textRect, scrollOffset);
    };
    switch (key) {
    case KEY_LEFT:
        if (ro) return 1;
        if (shift) selectionEnd = std::max(selectionEnd - 1, 0);
        else caret = selectionEnd = std::max(caret - 1, 0);
        caretMoved();
        return 1;
    case KEY_RIGHT:
        if (ro) return 1;
        if (shift) selectionEnd = std::min(selectionEnd + 1, n);
        else caret = selectionEnd = std::min(caret + 1, n);
        caretMoved();
        return 1;
    case KEY_UP:
    case KEY_DOWN: {
        if (ro || (flags & HTMLFlags::SINGLE_LINE)) return 1;
        const int32_t dy = key == KEY_UP ? -HTMLDocument::LINE_HEIGHT : HTMLDocument::LINE_HEIGHT;
        if (shift) {
            const int32_t to = vertical(selectionEnd, dy);
            if (to >= 0) selectionEnd = to;
        } else {
            const int32_t to = vertical(caret, dy);
            // On the first line Up finds no place above and gets -1. The caret then stays and only
            // the selection is given up.
            if (to >= 0) caret = selectionEnd = to;
            else selectionEnd = caret;
        }
        caretMoved();
        return 1;
    }
    case KEY_HOME:
    case KEY_END: {
        if (ro) return 1;
        const int32_t to = key == KEY_HOME ? 0 : n;
        if (shift) selectionEnd = to;
        else caret = selectionEnd = to;
        caretMoved();
        return 1;
    }
    case KEY_BACKSPACE:
        if (ro) return 1;
        if (caret >= 0 && selectionEnd >= 0 && caret != selectionEnd) {
            DeleteSelection(false);
        } else if (caret > 0) {
            // Backspace is a step left followed by a delete at the caret: from caret 5 it goes to
            // 4 and erases the character with index 4.
            --caret;
            selectionEnd = caret;
            DeleteCharAtCaret();
        }
        caretMoved();
        return 1;
    case KEY_DELETE:
        if (ro) return 1;
        // Only a real selection is cut to the clipboard with Shift; without one, Shift+Delete
        // erases a single character and leaves the clipboard alone.
        if (caret >= 0 && selectionEnd >= 0 && caret != selectionEnd) DeleteSelection(shift);
        else DeleteCharAtCaret();
        caretMoved();
        return 1;
    case KEY_INSERT:
        if (ro || !shift) return 1;
        // The replaced selection is not copied, as that would overwrite the very text about to be
        // pasted.
        DeleteSelection(false);
        if (!HTMLBoxClipboard::Text().empty()) InsertText(HTMLBoxClipboard::Text().c_str());
        caretMoved();
        return 1;
    case KEY_TAB:
        if (ro) return 1;
        if (tabToParent && parent && ValidGump(parent, __LINE__)) {
            parent->OnChildTab(this);
            return 1;
        }
        DeleteSelection(false);
        InsertText(u"    ");
        caretMoved();
        return 1;
    case KEY_ENTER:
        if (ro || (flags & HTMLFlags::SINGLE_LINE)) return 1;
        DeleteSelection(false);
        InsertText(u"\n");
        caretMoved();
        return 1;
    case KEY_ESCAPE:
        if (CGumpManager::focusGump == this) CGumpManager::ReleaseFocusGump();
        caret = selectionEnd = -1;
        if (IsAlive()) Render();
        return 1;
    default:
        break;
    }
    if (key < 0 || key > 0xFFFF || ro) return 0;
    // A character the font can't show is refused before the selection is deleted, so such a key
    // never costs the user any text.
    if (!UnicodeHasGlyph(char16_t(key))) return 0;
    DeleteSelection(false);
    const char16_t unit[2] = {char16_t(key), 0};
    InsertText(unit);
    caretMoved();
    return 1;
}
