/*
 * Drives an 8-bit text control whose state sits in its base classes and whose picture is composed
 * ahead of time. Both constructors end in init, which allocates frame 0 and draws it; afterwards
 * the key and mouse handlers hand the object to the InputControlSteps helpers along with callbacks
 * that measure in this control's font. Redraw turns the state into pixels, and Draw only puts that
 * frame on screen. Two file-level pointers carry a player picker through its two waits, first for
 * a target and then for a name, and Close drops them so that neither outlives its gump. The
 * press-counting functions near the end work on plain integers, so other controls can share them.
 */
#include "ui/CInputControlGump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/PacketCodec.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "world/objects.h"
#include "ui/DrawKey.h"
#include "ui/GumpCompose.h"
#include "ui/InputControlSteps.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"

namespace {

constexpr int32_t CARET_HUE = 902;
constexpr int32_t FIELD_ART = 3000;
// Not owning. Set by a double click on a picker and cleared by the target handler, by
// ForgetPendingPlayerPicker and by Close.
CInputControlGump* g_pendingPicker = nullptr;
// Of the game connection the name request went out on: CApp::EndSession forgets it.
CInputControlGump* g_nameRequest = nullptr;

// Goes by ASCII ranges, so accented letters fail even where the font has a glyph for them.
bool isNameChar(int32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '\'' ||
           c == '-' || c == '.';
}

// One "*" per character of a text of `length` characters.
void stars(char* out, int32_t length) {
    // `out` needs length + 1 bytes, and length must not be negative: the cast would make it a huge
    // size.
    std::memset(out, '*', size_t(length));
    out[length] = 0;
}

} // namespace

CInputControlGump* PendingPlayerPicker() { return g_pendingPicker; }
void ForgetPendingPlayerPicker() { g_pendingPicker = nullptr; }
CInputControlGump* NameRequestPicker() { return g_nameRequest; }
void ForgetNameRequest() { g_nameRequest = nullptr; }

void ApplyNameReply(const char* name) {
    // The slot is emptied before the check, so a second reply finds no picker, and a picker that
    // has gone is dropped instead of written to.
    CInputControlGump* picker = g_nameRequest;
    g_nameRequest = nullptr;
    if (!picker || !ValidGump(picker, __LINE__)) return;
    picker->SetText(name);
    picker->Redraw();
}

CInputControlGump::CInputControlGump(FromArt, int32_t cx, int32_t cy, int32_t normalArt, int32_t roArt,
                                     int32_t controlMode, int32_t maximum, int32_t textFont, int32_t textHue,
                                     int32_t isEditable, int32_t isCentered, int32_t w, const char* initialText)
    : CControlGump(cx, cy, nullptr, nullptr, 1, 0, 0) {
    readOnlyArt = roArt;
    gumpArt = normalArt;
    int32_t aw = 0, ah = 0;
    GetGumpArtSize(normalArt, &aw, &ah);
    width = aw;
    height = ah + 1;
    if (w != 0) {
        width = w;
        barBackground = 1;
    }
    init(controlMode, maximum, textFont, textHue, isEditable, isCentered, initialText);
}

CInputControlGump::CInputControlGump(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t controlMode,
                                     int32_t maximum, int32_t textFont, int32_t textHue, int32_t isEditable,
                                     int32_t isCentered, int32_t fixedWidth, const char* initialText)
    : CControlGump(cx, cy, nullptr, nullptr, 1, 0, 0) {
    gumpArt = 0;
    // The size is narrowed to 16 bits here; a negative result is raised to 0 in init.
    width = int16_t(w);
    height = int16_t(h);
    plainBackground = 1;
    barBackground = fixedWidth != 0;
    init(controlMode, maximum, textFont, textHue, isEditable, isCentered, initialText);
}

void CInputControlGump::init(int32_t controlMode, int32_t maximum, int32_t textFont, int32_t textHue,
                             int32_t isEditable, int32_t isCentered, const char* initialText) {
    label = "InputControl gump";
    // Must come before the frame is allocated, which takes the size as it stands.
    width = std::max(width, 0);
    height = std::max(height, 0);
    stride = width;
    mode = uint8_t(controlMode);
    maxLength = maximum;
    font = uint16_t(textFont);
    hue = uint16_t(textHue);
    editable = isEditable;
    centered = isCentered;
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    SetText(initialText);
    value = 0;
    // A number field starts at 0 and shows "0", so caret 1 stands behind that digit; the other
    // modes start in front of the text.
    caret = mode == NUMBER ? 1 : 0;
    firstShown = 0;
    Redraw();
}

CInputControlGump::~CInputControlGump() {
    // Covers a gump deleted without being closed: the picker pointers are still cleared. Inside a
    // destructor the call binds to this class's Close, not to an override further down.
    if (IsAlive()) Close();
}

void CInputControlGump::Close() {
    if (!IsAlive()) return;
    // Each pointer is compared with this gump first, so closing one field leaves another picker's
    // wait alone.
    if (g_pendingPicker == this) g_pendingPicker = nullptr;
    if (g_nameRequest == this) g_nameRequest = nullptr;
    CGump::Close();
}

void CInputControlGump::SetText(const char* newText) {
    // The "%s" keeps percent signs in the text literal, and null gives an empty text. newText must
    // not point into `text`, since snprintf does not allow overlapping buffers.
    std::snprintf(text, sizeof text, "%s", newText ? newText : "");
    // A shorter text can leave both positions past its end: caret 10 on a new text of 4 characters
    // becomes 4.
    caret = std::clamp(caret, 0, TextLength());
    firstShown = std::clamp(firstShown, 0, TextLength());
}

int32_t CInputControlGump::TextLength() const { return int32_t(strnlen(text, sizeof text - 1)); }

// `digits` needs room for 16 bytes; the longest number, -2147483648, takes 11 and a terminator.
// The result points either into `text` or into `digits`, so it lasts no longer than the caller's
// buffer.
const char* CInputControlGump::shown(char* digits) const {
    if (mode == TEXT || mode == PICK) return text;
    std::snprintf(digits, 16, "%d", value);
    return digits;
}

// --- the face ---

int32_t CInputControlGump::textHue() { return hue; }

bool CInputControlGump::hoverChangesFace() { return hoverArt != 0; }

void CInputControlGump::drawBackground(FrameBitmap& face) { InputControlSteps::DrawFaceBackground(*this, face); }

void CInputControlGump::Redraw() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& face = *frames[0];
    // `text` is public and can be written without SetText, so its end is fixed before strlen runs
    // over it.
    text[TEXT_SIZE - 1] = 0;
    char digits[16];
    const char* s = shown(digits);
    const int32_t length = int32_t(std::strlen(s));
    // Clamped against what is shown, not against `text`: a number going from 1000 to 5 pulls the
    // caret from 4 back to 1.
    caret = std::clamp(caret, 0, length);
    firstShown = std::clamp(firstShown, 0, length);

    drawBackground(face);
    const int32_t lm = leftMargin, tm = topMargin;
    const int32_t baseline = tm + FontManager::CalcInfo(font, "Aq").baseline;
    // The text is clipped to the margins, while the background, the arrow, the extras and the
    // caret get the whole face.
    const Surface area = ClippedSurface(face.surface(), ScreenRect{lm, tm, width - lm, height - tm});
    const int32_t colour = textHue();
    const bool focused = CGumpManager::focusGump == this;
    const int32_t boxWidth = width - 2 * lm;
    char starText[TEXT_SIZE];
    stars(starText, std::min(length, TEXT_SIZE - 1));

    using InputControlSteps::TextLook;
    switch (InputControlSteps::ChooseTextLook(*this, focused)) {
    case TextLook::FROM_FIRST_SHOWN:
        FontManager::DrawString(area, lm, baseline, font, colour, s + firstShown);
        break;
    case TextLook::STARS:
        FontManager::DrawString(area, lm, baseline, font, colour, starText + firstShown);
        break;
    case TextLook::WRAPPED:
        FontManager::DrawstringBuf(area, lm, tm, font, colour, s, boxWidth);
        break;
    case TextLook::CENTRED_CHOICE: {
        const int32_t w = FontManager::CalcInfo(font, s).width;
        // Text that fits is centred on the full width: 40 pixels in a field of 100 start at 30.
        // Text as wide as the space between the margins, or wider, starts at the left margin
        // instead.
        if (w < width - 2 * lm) FontManager::DrawString(area, (width - w) / 2, baseline, font, colour, s);
        else FontManager::DrawStringBufEllips(area, lm, baseline, font, colour, s);
        if (!readOnly) InputControlSteps::DrawDropDownArrow(*this, face);
        break;
    }
    case TextLook::NUMBER_CENTRED:
        FontManager::DrawString(area, (width - FontManager::CalcInfo(font, s).width) / 2, baseline, font, colour, s);
        break;
    case TextLook::NUMBER_AT_MARGIN:
        FontManager::DrawString(area, lm, baseline, font, colour, s);
        break;
    }
    drawExtras(face);

    if (!focused) return;
    int32_t cx = 0, cy = 0;
    // A wrapped text needs a row as well as a column. On a single line the caret's x is the width
    // from firstShown to the caret: caret 7 with 5 characters scrolled off measures two. A
    // password is measured in stars, because those are what is drawn.
    if (InputControlSteps::CaretFollowsWrap(*this)) {
        FontManager::GetStringWrapEndXY(font, caret, s, boxWidth, &cx, &cy);
    } else {
        const char* measured = password ? starText : s;
        cx = FontManager::GetWidthN(font, caret - firstShown, measured + firstShown);
    }
    FontManager::DrawString(face.surface(), lm + cx, baseline + cy + 2, font, CARET_HUE, "_");
}

void CInputControlGump::Draw(const ScreenRect& rect) { DrawControlFrame(this, rect); }

// All a field shows is its face, which Redraw rewrites in place.
bool CInputControlGump::AddDrawState(DrawKey& key) {
    // An exact type test on purpose: a class derived further may draw more than its face, and the
    // pixels of frame 0 would then not describe it fully.
    if (typeid(*this) != typeid(CInputControlGump) && typeid(*this) != typeid(CInputFieldGump)) return false;
    key.addPixels(frames.empty() ? nullptr : frames[0].get());
    return true;
}

int32_t CInputControlGump::HitTest(int32_t hx, int32_t hy) {
    if (frames.empty() || !frames[0]) return 0;
    // The whole rectangle counts, transparent pixels included; 0 is inside and the width or height
    // itself is outside.
    return hx >= 0 && hy >= 0 && hx < frames[0]->width && hy < frames[0]->height;
}

// --- editing ---

void CInputControlGump::keepCaretVisible() {
    // A fit-to-width field does not scroll; its limit is the width test in OnKey.
    if (fitToWidth) return;
    char digits[16];
    const char* s = shown(digits);
    const int32_t length = int32_t(std::strlen(s));
    const int32_t n = FontManager::CharsInWidth(font, s + firstShown, width - 12);
    if (caret < firstShown + n) return;
    // The pixels between the end of the visible part and the caret. Characters leave at the left
    // until that much room is gained: with 20 pixels missing and glyphs 8 wide, three go (12, 4,
    // -4). The bound on firstShown keeps at least the last character in view.
    int64_t d = FontManager::GetWidthN(font, caret - (firstShown + n), s + firstShown + n);
    while (d > 0 && firstShown < length - 1) {
        d -= FontManager::GetGlyphWidth(font, uint8_t(s[firstShown]));
        ++firstShown;
    }
}

// Offers the key to navigation, then to the number step, then takes it as a character; a negative
// result from a helper means the key was not its concern. Navigation has to come first, because
// the range test below answers 0 to all control codes.
int32_t CInputControlGump::OnKey(int32_t key) {
    if (readOnly) return 0;
    char digits[16];
    const int32_t shownLength = int32_t(std::strlen(shown(digits)));
    const int32_t step = InputControlSteps::NavigationKey(*this, key, shownLength, [this] { keepCaretVisible(); });
    if (step >= 0) return step;
    // Characters: the 8-bit fonts have none above 255 (wide input is refused here).
    if (key < 32 || key > 255) return 0;
    const int32_t digit = InputControlSteps::NumberDigit(*this, key, [this] { keepCaretVisible(); });
    if (digit >= 0) return digit;
    if (!FontManager::HasGlyph(font, uint8_t(key))) return 0;
    // A character stopped by a filter answers 1, while one the font cannot draw answers 0.
    if (nameCharsOnly && !isNameChar(key)) return 1;
    if (alphanumericOnly && !InputControlSteps::IsAlphanumeric(key)) return 1;
    // The last callback judges a candidate text: by its height when wrapped, by its width when it
    // must fit, and otherwise with no limit. Reaching the limit already counts, so in a
    // fit-to-width field of 100 a text of 94 pixels is too wide.
    return InputControlSteps::InsertChar(*this, char(key), [this] { keepCaretVisible(); }, [this](const char* withCaret) {
        if (wrapped) return FontManager::CalcInfoWrap(font, withCaret, width - 6).height >= height;
        if (fitToWidth) return FontManager::CalcInfo(font, withCaret).width >= width - 6;
        return false;
    });
}

// --- the mouse ---

void CInputControlGump::OnLButtonDown(int32_t lx, int32_t ly) {
    // The callback turns a point into a character position. Measuring starts at the first shown
    // character and firstShown is added back: 5 scrolled off and 3 in front of the point give 8. A
    // number field answers with the end of its digits wherever the point is.
    InputControlSteps::Press(*this, lx, ly, [this](int32_t px, int32_t py) {
        const int32_t length = TextLength();
        if (mode == NUMBER) {
            char digits[16];
            return int32_t(std::strlen(shown(digits)));
        }
        if (password) {
            char starText[TEXT_SIZE];
            stars(starText, length);
            return firstShown + FontManager::CharsInWidth(font, starText + std::min(firstShown, length), px - 1);
        }
        if (wrapped)
            return firstShown + FontManager::FitStringInBox(font, text + std::min(firstShown, length), width - 6, px - 1, py);
        return firstShown + FontManager::CharsInWidth(font, text + std::min(firstShown, length), px - 1);
    });
}

void CountPress(int32_t* clickState, uint32_t* firstClickTime) {
    // The time is taken at the first press alone, so a second press does not extend the wait. A
    // count left at 2 starts again at 1.
    if (*clickState == 1) {
        *clickState = 2;
    } else {
        *clickState = 1;
        *firstClickTime = plat::getTickCount();
    }
}

bool ExpireFirstClick(int32_t* clickState, uint32_t firstClickTime, int32_t mouseDown, int32_t* longPress) {
    // A click exactly as old as the double-click time is still kept.
    if (*clickState != 1 || plat::getTickCount() - firstClickTime <= plat::doubleClickTime()) return false;
    *clickState = 0;
    // Makes ReleaseCountedPress swallow the release that ends this hold.
    if (mouseDown) *longPress = 1;
    return true;
}

bool ReleaseCountedPress(int32_t* mouseDown, int32_t* longPress, int32_t* clickState) {
    *mouseDown = 0;
    if (*longPress) {
        *longPress = 0;
        *clickState = 0;
        return false;
    }
    // After a single click the count stays 1 past the release, so that a second press can raise it
    // to 2 or a hover tick can expire it.
    if (*clickState != 2) return false;
    *clickState = 0;
    return true;
}

void CInputControlGump::OnHoverTick() { ExpireFirstClick(&clickState, firstClickTime, mouseDown, &longPress); }

void CInputControlGump::OnLButtonUp(int32_t, int32_t) {
    // A player picker's double click asks for a target cursor.
    InputControlSteps::Release(*this, [this] {
        if (playerPicker && !uiHooks.targetingInProgress()) {
            uiHooks.showSystemMessage(0, 3, "Select a player.");
            // Stored before the cursor is set, so that the handler finds its picker. A later
            // picker replaces an earlier one.
            g_pendingPicker = this;
            uiHooks.setTargetCursor(2, PlayerPickerTarget);
        }
    });
}

void CInputControlGump::OnRButtonUp(int32_t lx, int32_t ly) { InputControlSteps::RightRelease(*this, lx, ly); }

void CInputControlGump::OnMouseOver(int32_t, int32_t) { InputControlSteps::MouseOver(*this, hoverChangesFace()); }

void CInputControlGump::OnMouseLeave() { InputControlSteps::MouseLeave(*this, hoverChangesFace()); }

// --- the player picker ---

void PlayerPickerTarget(CObj* picked) {
    CInputControlGump* picker = g_pendingPicker;
    // Cleared whatever was picked, so one target serves one wait.
    g_pendingPicker = nullptr;
    if (picked && picked->IsMobile() && picker && ValidGump(picker, __LINE__)) {
        // The IsMobile test above is what permits this cast.
        const uint32_t serial = static_cast<CDynamicObj*>(picked)->serial;
        picker->value = int32_t(serial);
        picker->SetText("(mobile)");
        picker->Redraw();
        // The owner is told now, while the text is still "(mobile)"; ApplyNameReply changes the
        // text later without notifying it again.
        if (picker->parent && ValidGump(picker->parent, __LINE__)) picker->parent->OnChildChanged(picker);
        if (g_currentSocket) {
            uint8_t buffer[16];
            MessageWriter message(buffer);
            BuildNameRequestPacket(message, serial);
            // Recorded when the send succeeded. There is a single slot, so a newer request takes
            // the place of an earlier one.
            if (g_currentSocket->SendPacket(message)) g_nameRequest = picker;
        }
    } else {
        uiHooks.showSystemMessage(0, 3, "Not a mobile.");
    }
    uiHooks.clearTargetCursor();
}

// --- the form field ---

CInputFieldGump::CInputFieldGump(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t controlMode, int32_t maximum,
                                 int32_t textFont, int32_t textHue, int32_t isEditable, int32_t isCentered,
                                 int32_t fixedWidth, const char* initialText)
    : CInputControlGump(cx, cy, w, h, controlMode, maximum, textFont, textHue, isEditable, isCentered, fixedWidth,
                        initialText) {
    rightArt = -1;
    // The draw in the base constructor could not reach this class's overrides yet, so it used the
    // plain background and hue; this one paints the field's own face over it.
    Redraw();
}

int32_t CInputFieldGump::textHue() {
    // Active wins over hovering, and a hue of 0 means unset and falls through to the next choice.
    if (active && activeHue) return activeHue;
    if (hovering && hoverHue) return hoverHue;
    return hue;
}

void CInputFieldGump::drawBackground(FrameBitmap& face) {
    // The frame is reused from draw to draw, so the former text has to be wiped first.
    ClearSurface(face.surface());
    FillNinePieceBackground(FIELD_ART, face, 0);
}

// A field without hover art must still be recomposed when just its text colour reacts.
bool CInputFieldGump::hoverChangesFace() { return hoverArt != 0 || hoverHue != 0; }

void CInputFieldGump::drawExtras(FrameBitmap& face) {
    if (rightArt < 0) return;
    int32_t w = 0, h = 0;
    GetGumpArtSize(rightArt, &w, &h);
    // Placed 3 pixels from the right edge: art 16 wide in a field of 200 starts at 181.
    DrawGumpArt(CopySpanTransparent, rightArt, width - w - 3, 2, face.surface());
}
