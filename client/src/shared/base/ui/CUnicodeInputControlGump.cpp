/*
 * Holds, edits and paints a field of UTF-16 text. Keys and mouse events go to the shared
 * InputControlSteps, which receive this class's own measuring as lambdas: how to scroll to the
 * caret, whether a longer text has outgrown the box, and which unit lies under a click. Redraw
 * composes background, text and caret into frame 0, and Draw shows that frame. The caret and
 * firstShown count units, not pixels; SetText and Redraw pull both back into the text's length.
 */
#include "ui/CUnicodeInputControlGump.h"

#include <algorithm>

#include "core/UnicodeStr.h"
#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/GumpCompose.h"
#include "ui/InputControlSteps.h"
#include "ui/MouseManager.h"

namespace {

constexpr int32_t CARET_HUE = 902;
constexpr char16_t CARET[] = u"_";

// Stops at the terminator or at limit, whichever comes first, so an array without a terminator is
// not read past limit.
int32_t unitLength(const char16_t* s, int32_t limit) {
    int32_t n = 0;
    while (n < limit && s[n]) ++n;
    return n;
}

// One "*" per unit of a text of `length` units.
void stars(char16_t* out, int32_t length) {
    // Writes length + 1 units: the longest text, MAX_LENGTH units, just fills a buffer of
    // TEXT_SIZE.
    std::fill(out, out + length, u'*');
    out[length] = 0;
}

uint16_t hueColour(int32_t hue) { return HueManager::GetHueColor(hue, 1); }

int32_t textWidth(const char16_t* s) {
    int32_t w = 0;
    UnicodeCalcInfo(s, &w, nullptr, nullptr);
    return w;
}

} // namespace

CUnicodeInputControlGump::CUnicodeInputControlGump(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t controlMode,
                                                   int32_t maximum, int32_t textFont, int32_t textHue,
                                                   int32_t isEditable, int32_t isCentered, int32_t fixedWidth)
    : CControlGump(cx, cy, nullptr, nullptr, 1, 0, 0) {
    label = "InputControl gump";
    gumpArt = 0;
    // Sizes pass through 16 bits before negative ones become 0, so 40000 turns into -25536 and
    // ends as 0.
    width = std::max<int32_t>(int16_t(w), 0);
    height = std::max<int32_t>(int16_t(h), 0);
    stride = width;
    plainBackground = 1;
    barBackground = fixedWidth != 0;
    mode = uint8_t(controlMode);
    maxLength = std::min(maximum, MAX_LENGTH);
    font = uint16_t(textFont);
    hue = uint16_t(textHue);
    editable = isEditable;
    centered = isCentered;
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    // A number field starts with the caret behind its first digit; Redraw clamps it to what is
    // shown.
    caret = mode == NUMBER ? 1 : 0;
    Redraw();
}

CUnicodeInputControlGump::~CUnicodeInputControlGump() {
    if (IsAlive()) Close();
}

void CUnicodeInputControlGump::SetText(const char16_t* newText) {
    const int32_t n = newText ? unitLength(newText, MAX_LENGTH) : 0;
    // For a null newText n is 0, so nothing is copied and the field is emptied.
    std::copy(newText, newText + n, text);
    text[n] = 0;
    // The caret stays where it was if the new text reaches that far: caret 5 over a text of 3
    // units moves to 3.
    caret = std::clamp(caret, 0, n);
    firstShown = std::clamp(firstShown, 0, n);
}

int32_t CUnicodeInputControlGump::TextLength() const { return unitLength(text, MAX_LENGTH); }

const char16_t* CUnicodeInputControlGump::shown(char16_t* digits) const {
    // The result points into either the member text or the caller's buffer, so it must not outlive
    // that buffer.
    if (mode == TEXT || mode == PICK) return text;
    UnicodeItoa(value, digits, 10);
    return digits;
}

void CUnicodeInputControlGump::Redraw() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& face = *frames[0];
    // The text array is public and the drawing calls take no length, so a terminator is forced
    // here before anything reads it.
    text[MAX_LENGTH] = 0;
    char16_t digits[16];
    const char16_t* s = shown(digits);
    const int32_t length = unitLength(s, MAX_LENGTH);
    caret = std::clamp(caret, 0, length);
    firstShown = std::clamp(firstShown, 0, length);

    InputControlSteps::DrawFaceBackground(*this, face);

    const int32_t lm = leftMargin, tm = topMargin;
    const Surface area = ClippedSurface(face.surface(), ScreenRect{lm, tm, width - lm, height - tm});
    const uint16_t colour = hueColour(hue);
    const bool focused = CGumpManager::focusGump == this;
    const int32_t boxWidth = width - 2 * lm;
    char16_t starText[TEXT_SIZE];
    // One star per shown unit, so that caret and firstShown index the stars just as they index the
    // text.
    stars(starText, length);

    using InputControlSteps::TextLook;
    switch (InputControlSteps::ChooseTextLook(*this, focused)) {
    case TextLook::FROM_FIRST_SHOWN:
        UnicodeDrawString(area, s + firstShown, lm, tm, colour);
        break;
    case TextLook::STARS:
        UnicodeDrawString(area, starText + firstShown, lm, tm, colour);
        break;
    case TextLook::WRAPPED:
        UnicodeDrawWrapped(area, boxWidth, s, lm, tm, colour, false);
        break;
    case TextLook::CENTRED_CHOICE: {
        const int32_t w = textWidth(s);
        // With width 100 and margin 5, a text 60 wide is centred at (100 - 60) / 2 = 20. From 90
        // pixels on it no longer fits between the margins and is drawn from the left one with an
        // ellipsis.
        if (w < width - 2 * lm) UnicodeDrawString(area, s, (width - w) / 2, tm, colour);
        else FontManager::DrawUnicodeStringEllips(area, lm, tm + FontManager::CalcInfo(font, "Aq").baseline, font, hue, s);
        if (!readOnly) InputControlSteps::DrawDropDownArrow(*this, face);
        break;
    }
    case TextLook::NUMBER_CENTRED:
        UnicodeDrawString(area, s, (width - textWidth(s)) / 2, tm, colour);
        break;
    case TextLook::NUMBER_AT_MARGIN:
        UnicodeDrawString(area, s, lm, tm, colour);
        break;
    }

    if (!focused) return;
    int32_t cx = 0, cy = 0;
    // Wrapped text needs both a column and a line for the caret. On a single line the column is
    // the width of the units between firstShown and the caret, measured on the stars in a password
    // field, since those are what is drawn.
    if (InputControlSteps::CaretFollowsWrap(*this)) {
        UnicodeGetWrapPosXY(caret, s, boxWidth, &cx, &cy);
    } else {
        const char16_t* measured = password ? starText : s;
        cx = UnicodeGetWidthN(caret - firstShown, measured + firstShown);
    }
    // Drawn on the whole face, not the clipped area, so the caret can stand in the margin behind a
    // full line.
    UnicodeDrawString(face.surface(), CARET, lm + cx, tm + cy + 2, hueColour(CARET_HUE));
}

void CUnicodeInputControlGump::Draw(const ScreenRect& rect) { DrawControlFrame(this, rect); }

int32_t CUnicodeInputControlGump::HitTest(int32_t hx, int32_t hy) {
    if (frames.empty() || !frames[0]) return 0;
    return hx >= 0 && hy >= 0 && hx < frames[0]->width && hy < frames[0]->height;
}

// Scrolls forwards only, by raising firstShown; a caret that already lies among the fitting units
// changes nothing. With units 10 wide and width 112, 100 pixels are usable and 10 units fit. For
// firstShown 0 and caret 13, the three units beyond them measure 30 pixels, so three units are
// dropped on the left and firstShown becomes 3.
void CUnicodeInputControlGump::KeepCaretVisible() {
    if (fitToWidth) return;
    char16_t digits[16];
    const char16_t* s = shown(digits);
    const int32_t length = unitLength(s, MAX_LENGTH);
    // The units from firstShown that fit in width - 12.
    int32_t n = 0;
    for (int64_t w = 0; firstShown + n < length; ++n) {
        w += UnicodeCharWidth(s[firstShown + n]);
        if (w > width - 12) break;
    }
    if (caret < firstShown + n) return;
    int64_t d = UnicodeGetWidthN(caret - (firstShown + n), s + firstShown + n);
    // Stops at the last unit, so that a text never scrolls out of view entirely.
    while (d > 0 && firstShown < length - 1) {
        d -= UnicodeCharWidth(s[firstShown]);
        ++firstShown;
    }
}

int32_t CUnicodeInputControlGump::OnKey(int32_t key) {
    if (readOnly) return 0;
    char16_t digits[16];
    const int32_t shownLength = unitLength(shown(digits), MAX_LENGTH);
    // The handlers are tried in turn: a result of 0 or more is the answer to the key, a negative
    // one passes it on to the next.
    const int32_t step = InputControlSteps::NavigationKey(*this, key, shownLength, [this] { KeepCaretVisible(); });
    if (step >= 0) return step;
    // Characters: one UTF-16 unit each (navigation keys are above 0xE000 and handled above).
    if (key < 32 || key > 0xFFFF) return 0;
    const int32_t digit = InputControlSteps::NumberDigit(*this, key, [this] { KeepCaretVisible(); });
    if (digit >= 0) return digit;
    if (!UnicodeHasGlyph(char16_t(key))) return 0;
    // A refused character returns 1 without being inserted, whereas a unit the font cannot draw
    // returned 0 above.
    if (alphanumericOnly && !InputControlSteps::IsAlphanumeric(key)) return 1;
    return InputControlSteps::InsertChar(*this, char16_t(key), [this] { KeepCaretVisible(); },
                                         [this](const char16_t* withCaret) {
                                             // Tells InsertChar whether the text, caret included,
                                             // has outgrown the box: by height when wrapped, by
                                             // width when fitToWidth is set. Other fields have no
                                             // such limit, as they scroll.
                                             if (wrapped) {
                                                 int32_t h = 0;
                                                 UnicodeCalcWrapInfo(withCaret, width - 6, nullptr, &h, nullptr);
                                                 return h >= height;
                                             }
                                             if (fitToWidth) return textWidth(withCaret) >= width - 6;
                                             return false;
                                         });
}

void CUnicodeInputControlGump::OnLButtonDown(int32_t lx, int32_t ly) {
    // Turns the press point into a caret index. Measuring starts at the first visible unit, so
    // firstShown is added back: index 2 in the visible part is unit 6 when firstShown is 4.
    InputControlSteps::Press(*this, lx, ly, [this](int32_t px, int32_t py) {
        const int32_t length = TextLength();
        const int32_t from = std::min(firstShown, length);
        if (mode == NUMBER) {
            char16_t digits[16];
            // In a number field the caret goes behind the last digit, wherever the press fell.
            return unitLength(shown(digits), 16);
        }
        if (password) {
            // The stars are measured instead of the text, because their widths are the ones on the
            // screen.
            char16_t starText[TEXT_SIZE];
            stars(starText, length);
            return firstShown + UnicodeCharIndexAtX(starText + from, px - 1);
        }
        if (wrapped) return firstShown + UnicodeFitInBox(text + from, width - 6, px - 1, py);
        return firstShown + UnicodeCharIndexAtX(text + from, px - 1);
    });
}

void CUnicodeInputControlGump::OnHoverTick() { ExpireFirstClick(&clickState, firstClickTime, mouseDown, &longPress); }

void CUnicodeInputControlGump::OnLButtonUp(int32_t, int32_t) {
    InputControlSteps::Release(*this, [] {});
}

void CUnicodeInputControlGump::OnRButtonUp(int32_t lx, int32_t ly) { InputControlSteps::RightRelease(*this, lx, ly); }

void CUnicodeInputControlGump::OnMouseOver(int32_t, int32_t) { InputControlSteps::MouseOver(*this, hoverArt != 0); }

void CUnicodeInputControlGump::OnMouseLeave() { InputControlSteps::MouseLeave(*this, hoverArt != 0); }
