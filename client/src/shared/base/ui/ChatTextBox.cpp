/*
 * Keeps a linked list of text lines from oldest to newest and redraws the box into its one frame
 * bitmap when something changes. Two numbers place the content: maxOffset follows the line
 * heights, scrollOffset the view, and drawing and hit testing both walk upwards from the newest
 * line with them. Keys edit the newest line; Enter gives the parent a copy of it, and the parent
 * may close or clear the box during that call. SetRect gives the box its real size, on which
 * wrapping and the scroll range depend.
 */
#include "ui/ChatTextBox.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/Settings.h"
#include "core/UnicodeStr.h"
#include "render/SkipDrawHandler.h"
#include "render/UnicodeFont.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"

bool ChatTextBox::popupHelpTextMode = false;

namespace {

// Boxes are laid out by their windows; none is larger than this.
constexpr int32_t MAX_BOX = 4096;

// The boxes that exist and have not been closed. IsLiveBox looks a pointer up here before
// following it, so a kept pointer to a deleted box is compared but not read.
std::unordered_set<const ChatTextBox*> g_liveBoxes;

// The chat font settings (or the popup help's font) for the life of the scope; the font,
// blank width and shading in effect before are put back.
class ChatFontScope {
public:
    // Scopes may nest, as when RemeasureAll calls measure: the inner one puts back what the outer
    // one had set, so the rest of the outer scope still works in the box's font.
    explicit ChatFontScope(const ChatTextBox* box)
        : m_font(UnicodeGetFont()), m_blank(UnicodeGetSpaceWidth()), m_shade(UnicodeGetShade()) {
        if (ChatTextBox::popupHelpTextMode) {
            UnicodeSetFont(PopupHelpTextFont);
            return;
        }
        UnicodeSetFont(ChatFontNumber);
        // A box with a fixed blank width of its own draws without shading.
        const int32_t blank = box->fixedSpaceWidth >= 0 ? box->fixedSpaceWidth : ChatSpaceWidth;
        if (blank != m_blank) UnicodeSetSpaceWidth(blank);
        UnicodeSetShade(box->fixedSpaceWidth >= 0 ? false : ChatAntiAlias != 0);
    }
    ~ChatFontScope() {
        UnicodeSetFont(m_font);
        if (UnicodeGetSpaceWidth() != m_blank) UnicodeSetSpaceWidth(m_blank);
        UnicodeSetShade(m_shade);
    }
    ChatFontScope(const ChatFontScope&) = delete;
    ChatFontScope& operator=(const ChatFontScope&) = delete;

private:
    int32_t m_font, m_blank;
    bool m_shade;
};

uint16_t boxColour(int32_t colour) {
    const uint16_t c = uint16_t(colour & 0x7FFF);
    return use565 ? Widen565(c) : c;
}

// All four bytes are cleared first because AddLine may pass a reused line that carries an older
// tag. At most three characters are copied, so the last byte stays 0 and ends the string.
void storeTag(ChatLine* line, const char* tag) {
    std::memset(line->languageTag, 0, sizeof line->languageTag);
    if (tag)
        for (int i = 0; i < 3 && tag[i]; ++i) line->languageTag[i] = tag[i];
}

} // namespace

ChatTextBox::ChatTextBox(CGump* parentGump, bool wrapLines, bool pick, int32_t lineLimit, int32_t id, int32_t bg)
    : boxId(id), wrap(wrapLines), pickMode(pick), maxLines(std::max(lineLimit, 1)), background(bg) {
    label = "ChatTextBox";
    SetFrameCount(1);
    width = height = stride = 1;
    frames[0] = std::make_unique<FrameBitmap>(1, 1, 1);
    g_liveBoxes.insert(this);
    Link(this, parentGump);
}

ChatTextBox::~ChatTextBox() {
    g_liveBoxes.erase(this);
    freeLines();
}

void ChatTextBox::Close() {
    g_liveBoxes.erase(this);
    CGump::Close();
}

bool ChatTextBox::IsLiveBox(const ChatTextBox* box) { return box && g_liveBoxes.count(box) && box->IsAlive(); }

void ChatTextBox::freeLines() {
    for (ChatLine* line = oldestLine; line;) {
        ChatLine* next = line->next;
        delete line;
        line = next;
    }
    oldestLine = newestLine = nullptr;
}

// The height in pixels, at least LINE_HEIGHT, so that an empty line still takes up a row. Wrapping
// uses width - 4, as Render does with its 2-pixel margins; another value here would put the
// heights out of step with the drawn text.
int32_t ChatTextBox::measure(const char16_t* text) const {
    // Measured in the font the box draws with, whatever font is current.
    ChatFontScope fonts(this);
    int32_t w = 0, h = 0, third = 0;
    if (wrap) UnicodeCalcWrapInfo(text, width - 4, &w, &h, &third);
    else UnicodeCalcInfo(text, &w, &h, &third);
    return std::max(h, LINE_HEIGHT);
}

void ChatTextBox::tellParent() {
    if (parent && ValidGump(parent, __LINE__)) parent->OnTextScrolled(scrollOffset, maxOffset, boxId);
}

void ChatTextBox::clampCaret() {
    if (caret < 0) return;
    const int32_t n = newestLine ? int32_t(newestLine->text.size()) : 0;
    if (caret > n) caret = n;
}

void ChatTextBox::SetRect(int32_t bx, int32_t by, int32_t w, int32_t h) {
    x = bx;
    y = by;
    width = std::clamp(w, 1, MAX_BOX);
    height = std::clamp(h, 1, MAX_BOX);
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    RemeasureAll();
    Render();
}

// At the limit the oldest line object moves to the newest end, so lineCount stays the same.
// Example: ten 18-pixel lines, the limit, in a 90-pixel box give maxOffset 180 - 90 = 90. With the
// view at the bottom, reuse lowers both offsets to 72 and the new 18-pixel line raises both to 90
// again.
void ChatTextBox::AddLine(const char16_t* text, int32_t colour, int32_t highlightColour, int32_t first, int32_t last,
                          const char* tag) {
    ChatLine* line = nullptr;
    if (lineCount >= maxLines && oldestLine) {
        // The oldest line is reused for the new one.
        line = oldestLine;
        oldestLine = line->next;
        if (oldestLine) oldestLine->prev = nullptr;
        else newestLine = nullptr;
        maxOffset -= line->height;
        // A view that is scrolled up moves with the content, so the lines on show keep their place
        // although one above them is gone. The result is not let below 0.
        scrollOffset = std::max(scrollOffset - line->height, 0);
        line->text.clear();
        line->next = line->prev = nullptr;
    } else {
        line = new ChatLine;
        ++lineCount;
    }
    line->colour = colour;
    line->highlightColour = highlightColour;
    line->highlightFirst = first;
    line->highlightLast = last;
    storeTag(line, tag);
    line->text = text ? text : u"";
    line->height = measure(line->text.c_str());
    line->prev = newestLine;
    if (newestLine) newestLine->next = line;
    else oldestLine = line;
    newestLine = line;
    // At the bottom the view follows the new line; scrolled up, it stays where it is.
    if (scrollOffset == maxOffset) scrollOffset += line->height;
    // Must follow the test above, which compares the two offsets as they were before the new line.
    maxOffset += line->height;
    clampCaret();
    tellParent();
    Render();
}

void ChatTextBox::SetOrAddLine(const char16_t* text, int32_t colour, int32_t highlightColour, int32_t first,
                               int32_t last, const char* tag) {
    const std::u16string wanted = text ? text : u"";
    for (ChatLine* line = oldestLine; line; line = line->next) {
        if (line->text != wanted) continue;
        line->colour = colour;
        line->highlightColour = highlightColour;
        line->highlightFirst = first;
        line->highlightLast = last;
        storeTag(line, tag);
        Render();
        return;
    }
    AddLine(text, colour, highlightColour, first, last, nullptr);
}

void ChatTextBox::RemoveLine(const char16_t* text) {
    const std::u16string wanted = text ? text : u"";
    ChatLine* line = oldestLine;
    while (line && line->text != wanted) line = line->next;
    if (!line) return;
    if (line->prev) line->prev->next = line->next;
    else oldestLine = line->next;
    if (line->next) line->next->prev = line->prev;
    else newestLine = line->prev;
    --lineCount;
    // Tested before maxOffset changes: a view at the bottom drops by the same height and so stays
    // there.
    if (scrollOffset == maxOffset) scrollOffset -= line->height;
    maxOffset -= line->height;
    delete line;
    clampCaret();
    tellParent();
    Render();
}

void ChatTextBox::Clear() {
    if (!oldestLine) return;
    for (ChatLine* line = oldestLine; line; line = line->next) maxOffset -= line->height;
    freeLines();
    // From 0 the next lines fill the box from the top: in a 90-pixel box maxOffset is now -90, a
    // first line of 18 makes it -72, and Render puts that line's bottom at -72 + 90 - 0 = 18.
    scrollOffset = 0;
    lineCount = 0;
    clampCaret();
    if (parent && ValidGump(parent, __LINE__)) parent->OnTextScrolled(0, maxOffset, boxId);
    Render();
}

void ChatTextBox::SetScrollOffset(int32_t offset) {
    scrollOffset = offset;
    tellParent();
    Render();
}

void ChatTextBox::ScrollToFraction(int32_t position, int32_t range) {
    // Position 50 of range 200 with maxOffset 360 gives offset 90; the product is formed in 64
    // bits so that it cannot overflow. Content that fits the box is not moved, and the parent gets
    // no report, unlike in ScrollStep.
    if (maxOffset > 0 && range > 0) scrollOffset = int32_t(int64_t(position) * maxOffset / range);
    Render();
}

void ChatTextBox::ScrollStep(bool down) {
    int64_t offset = int64_t(scrollOffset) + (down ? LINE_HEIGHT : -LINE_HEIGHT);
    // The order of the two limits matters: content shorter than the box has a negative maxOffset,
    // and the second limit then wins. With longer content, a step down from 30 with maxOffset 40
    // gives 48, cut to 40.
    offset = std::max<int64_t>(offset, 0);
    offset = std::min<int64_t>(offset, maxOffset);
    if (offset == scrollOffset) return;
    scrollOffset = int32_t(offset);
    tellParent();
    Render();
}

void ChatTextBox::RemeasureAll() {
    ChatFontScope fonts(this);
    int64_t sum = 0;
    for (ChatLine* line = oldestLine; line; line = line->next) {
        line->height = measure(line->text.c_str());
        sum += line->height;
    }
    maxOffset = int32_t(std::clamp<int64_t>(sum - height, INT32_MIN, INT32_MAX));
    scrollOffset = maxOffset;
    if (parent && ValidGump(parent, __LINE__)) parent->OnTextScrolled(maxOffset, maxOffset, boxId);
}

void ChatTextBox::RemeasureLast() {
    if (!newestLine) return;
    ChatFontScope fonts(this);
    // Only the newest line's share of maxOffset is exchanged. The view then goes to the bottom,
    // where the edited line is, and drawing is left to the caller.
    maxOffset -= newestLine->height;
    newestLine->height = measure(newestLine->text.c_str());
    maxOffset += newestLine->height;
    scrollOffset = maxOffset;
    tellParent();
}

void ChatTextBox::BeginEdit() {
    caret = newestLine ? int32_t(newestLine->text.size()) : 0;
    Render();
}

void ChatTextBox::SetLastLine(const char16_t* text) {
    if (!newestLine) return;
    newestLine->text = text ? text : u"";
    bool send = false;
    if (!newestLine->text.empty() && newestLine->text.back() == u'$') {
        newestLine->text.pop_back();
        send = true;
    }
    clampCaret();
    RemeasureLast();
    // Nothing may follow this call, since the parent's handler for the entered text can close the
    // box.
    if (send) OnKey(13);
    else Render();
}

void ChatTextBox::AppendToLastLine(const char16_t* text) {
    if (!newestLine) return;
    SetLastLine((newestLine->text + (text ? text : u"")).c_str());
}

const char16_t* ChatTextBox::LastLineText() const { return newestLine ? newestLine->text.c_str() : u""; }

int32_t ChatTextBox::LastLineHeight() const { return newestLine ? newestLine->height : 0; }

int32_t ChatTextBox::LastLineWidth() {
    if (!newestLine || newestLine->text.empty()) return 0;
    ChatFontScope fonts(this);
    return UnicodeStringWidth(newestLine->text.c_str()) + 4;
}

// Reads the pointer's current position, not an event's, and uses the same layout as Render.
// Example: height 90, maxOffset 90 and scrollOffset 54 give a first bottom of 126; of 18-pixel
// lines the two newest, with tops 108 and 90, lie below the box, and the third, at 72, is the
// lowest on show.
ChatLine* ChatTextBox::LineAtPointer(int32_t* top) {
    int32_t px = 0, py = 0;
    MouseManager::GetHotSpotPosition(px, py);
    ScreenToGumpCoords(this, &px, &py);
    if (!HitTest(px, py)) return nullptr;
    int64_t bottom = int64_t(maxOffset) + height - scrollOffset;
    for (ChatLine* line = newestLine; line; line = line->prev) {
        const int64_t lineTop = bottom - line->height;
        if (lineTop < height && lineTop <= py && py < bottom) {
            if (top) *top = int32_t(lineTop);
            return line;
        }
        if (lineTop < 0) return nullptr;
        bottom = lineTop;
    }
    return nullptr;
}

void ChatTextBox::Render() {
    FrameBitmap* bitmap = frames.empty() ? nullptr : frames[0].get();
    if (!bitmap || bitmap->pixels.empty()) return;
    ChatFontScope fonts(this);
    const Surface whole = bitmap->surface();
    if (background < 0) {
        const int32_t art = -int64_t(background) > INT32_MAX ? INT32_MAX : -background;
        int32_t aw = 0, ah = 0;
        GetGumpArtSize(art, &aw, &ah);
        if (aw <= 0 || ah <= 0) {
            // An art the data lacks: black from now on.
            background = 0;
        } else {
            std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), uint16_t(0));
            for (int32_t ty = 0; ty < height; ty += ah)
                for (int32_t tx = 0; tx < width; tx += aw) DrawGumpArt(CopySpan, art, tx, ty, whole);
        }
    }
    // A test of its own, not an else: a missing art has just set background to 0 and needs the
    // fill in this same pass.
    if (background >= 0) std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), boxColour(background));

    const Surface text = ClippedSurface(whole, ScreenRect{2, 0, width - 2, height});
    int64_t bottom = int64_t(maxOffset) + height - scrollOffset;
    for (ChatLine* line = newestLine; line; line = line->prev) {
        const int64_t top = bottom - line->height;
        if (top < height) {
            if (wrap)
                UnicodeDrawWrappedSelected(text, width - 4, line->text.c_str(), 2, int32_t(top), boxColour(line->colour),
                                           boxColour(line->highlightColour), line->highlightFirst, line->highlightLast);
            else
                UnicodeDrawStringSelected(text, line->text.c_str(), 2, int32_t(top), boxColour(line->colour),
                                          boxColour(line->highlightColour), line->highlightFirst, line->highlightLast);
        }
        // Checked after drawing, so a line cut by the top edge still shows its lower part.
        if (top < 0) break;
        bottom = top;
    }
    // The same test as top < height above, for the newest line, with the height taken off both
    // sides. In a 90-pixel box scrolled to the bottom with an 18-pixel line, caretY is 72 + cy.
    if (caret >= 0 && newestLine && int64_t(maxOffset) - newestLine->height - scrollOffset < 0) {
        int32_t cx = 0, cy = 0;
        UnicodeGetWrapPosXY(caret, newestLine->text.c_str(), width - 4, &cx, &cy);
        const int64_t caretY = int64_t(height) + maxOffset + cy - newestLine->height - scrollOffset;
        UnicodeDrawString(text, u"_", cx + 2, int32_t(std::clamp<int64_t>(caretY, -LINE_HEIGHT, height)),
                          use565 ? uint16_t(0xFFFF) : uint16_t(0x7FFF));
    }
    // Done last, over the finished text, and found anew from the pointer at each Render, so the
    // mouse handlers only have to redraw. The mask keeps bit 15 clear in 15-bit pixels.
    if (pickMode) {
        int32_t top = 0;
        if (const ChatLine* line = LineAtPointer(&top)) {
            const uint16_t mask = use565 ? 0xFFFF : 0x7FFF;
            const int32_t y0 = std::max(top, 0), y1 = std::min<int64_t>(int64_t(top) + line->height, height);
            for (int32_t yy = y0; yy < y1; ++yy)
                for (int32_t xx = 2; xx < width - 2; ++xx) {
                    uint16_t& p = bitmap->pixels[size_t(yy) * size_t(bitmap->pitch) + size_t(xx)];
                    p = uint16_t(~p & mask);
                }
        }
    }
}

// ---- mouse -------------------------------------------------------------------------------

void ChatTextBox::OnMouseOver(int32_t, int32_t) {
    if (pickMode) Render();
}

void ChatTextBox::OnMouseLeave() {
    if (pickMode) Render();
}

void ChatTextBox::OnMouseDrag(int32_t px, int32_t py) {
    if (pickMode) Render();
    else ChatWidget::OnMouseDrag(px, py);
}

void ChatTextBox::OnLButtonDown(int32_t px, int32_t py) {
    if (!pickMode) ChatWidget::OnLButtonDown(px, py);
}

void ChatTextBox::OnLButtonUp(int32_t px, int32_t py) {
    if (!pickMode) {
        ChatWidget::OnLButtonUp(px, py);
        return;
    }
    MouseManager::SetCapture(nullptr);
    const ChatLine* line = LineAtPointer(nullptr);
    if (line && parent && ValidGump(parent, __LINE__)) {
        // The parent may close this box: the text goes as a copy.
        const std::u16string picked = line->text;
        parent->OnChildPicked(picked.c_str(), this);
    }
}

// ---- keys --------------------------------------------------------------------------------

int32_t ChatTextBox::OnKey(int32_t key) {
    if (key == KEY_ESCAPE) {
        CGumpManager::ReleaseFocusGump();
        return 1;
    }
    if (key == KEY_ENTER) {
        if (!newestLine || !parent || !ValidGump(parent, __LINE__)) return 1;
        const std::u16string entered = newestLine->text;
        const int32_t more = parent->OnTextEntered(entered.c_str(), this);
        // The parent may have closed the box, or cleared it, in its handler.
        if (!more || !IsAlive() || !newestLine) return 1;
        // The caret belongs to the fresh line added below. With a line limit of 1 AddLine reuses
        // the entered line itself; its colours and range go by value, so they survive that.
        caret = 0;
        // The entered line stays above as history.
        AddLine(u"", newestLine->colour, newestLine->highlightColour, newestLine->highlightFirst,
                newestLine->highlightLast, nullptr);
        return 1;
    }
    // The edit keys need a line being edited.
    if (!newestLine || caret < 0) return 0;
    std::u16string& text = newestLine->text;
    const int32_t n = int32_t(text.size());
    // The erase and insert below throw for a position past the end, so the caret is brought into
    // range first.
    clampCaret();
    const int32_t before = caret;
    switch (key) {
    case KEY_TAB:
        return 1;
    case KEY_BACKSPACE:
        // Backspace is a step left followed by a delete: "abc" with the caret at 2 goes to caret 1
        // and loses the "b". At 0 there is nothing to remove.
        if (caret < 1) return 1;
        --caret;
        [[fallthrough]];
    case KEY_DELETE:
        if (caret < int32_t(text.size())) {
            text.erase(size_t(caret), 1);
            RemeasureLast();
            Render();
        } else if (caret != before) {
            Render();
        }
        return 1;
    case KEY_END:
    case KEY_DOWN:
        caret = n;
        break;
    case KEY_HOME:
    case KEY_UP:
        caret = 0;
        break;
    case KEY_LEFT:
        if (caret >= 1) --caret;
        break;
    case KEY_RIGHT:
        if (caret < n) ++caret;
        break;
    default:
        // The range is tested before the cast, which would cut a larger value down to some other
        // character. A full line refuses the key in the same way as a missing glyph.
        if (key < 0 || key > 0xFFFF || !UnicodeHasGlyph(char16_t(key)) || n >= MAX_EDIT) return 0;
        text.insert(size_t(caret), 1, char16_t(key));
        ++caret;
        RemeasureLast();
        Render();
        return 1;
    }
    if (caret != before) Render();
    return 1;
}

void ChatTextBox::OnFocusLost() {
    // The text stays, but the edit keys are refused until the caret is set again, as BeginEdit
    // does.
    caret = -1;
    Render();
}

// ---- the translation link's callback -----------------------------------------------------

void FormatChatLine(ChatTextBox* box, void*, const char16_t* name, const char16_t* text) {
    if (!ChatTextBox::IsLiveBox(box)) return;
    // The line is sized from what it holds: name, ": ", text.
    std::u16string line;
    if (name) {
        line = name;
        line += u": ";
    }
    if (text) line += text;
    if (line.empty()) return;
    box->AddLine(line.c_str(), ChatColorText, 0, -1, -1, UserLanguageCodeString);
}
