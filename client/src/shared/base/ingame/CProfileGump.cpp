/*
 * Opens a scrolling window from a server message, lets the owner edit the profile text in it, and
 * sends the text back on closing if it changed. OpenProfileGump decodes the message and builds the
 * window unless one is already open for that serial. Edits, scrolling and resizing change fields
 * such as the caret, scroll offset and height, then call Layout, which redraws frame 0 from those
 * fields. Layout may repeat its pass, because drawing can show that the scroll offset must move.
 * Close compares the edited text with the received copy to decide whether to send.
 */
#include "ingame/CProfileGump.h"

#include <algorithm>
#include <cstdlib>

#include "core/ByteReader.h"
#include "core/Settings.h"
#include "ingame/CTextGump.h"
#include "ingame/PlayerWindows.h"
#include "ui/WindowSteps.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "net/SendOnCurrent.h"
#include "render/UnicodeFont.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CResizeGump.h"
#include "ui/CThumbGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "world/CObjectManager.h"

namespace {


// A divider: the left piece at `left`, the middle piece repeated, the right piece ending
// at `right`; the middle pieces `middleDrop` pixels lower.
void drawDivider(const Surface& s, int32_t base, int32_t left, int32_t right, int32_t y, int32_t middleDrop) {
    const int32_t lw = GumpArtWidth(base), mw = GumpArtWidth(base + 1), rw = GumpArtWidth(base + 2);
    DrawGumpArt(CopySpanTransparent, base, left, y, s);
    const int32_t rightStart = right - rw;
    // A missing middle piece has width 0, and the loop would never end. The last repeat is clipped
    // at `rightStart`, so it can't run under the right piece.
    if (mw > 0)
        for (int32_t x = left + lw; x < rightStart; x += mw)
            DrawGumpArtClipped(CopySpanTransparent, base + 1, ScreenRect{x, y + middleDrop, rightStart, y + middleDrop + 1000},
                               x, y + middleDrop, s);
    DrawGumpArt(CopySpanTransparent, base + 2, rightStart, y, s);
}

// The 8-bit title widened, or a UTF-16 big-endian text, up to its zero or the end, cut to
// the window's limit; the reader moves past the terminator.
std::u16string readNarrow(ByteReader& r) {
    std::u16string out;
    while (r.remaining() > 0) {
        const uint8_t c = r.u8();
        if (c == 0) break;
        // Characters over the limit are still read and dropped, so the next text starts at its own
        // first byte.
        if (out.size() < CProfileGump::TEXT_LIMIT) out += char16_t(c);
    }
    return out;
}

// Needs two bytes for each character, so a single byte left at the end is not read.
std::u16string readWide(ByteReader& r) {
    std::u16string out;
    while (r.remaining() >= 2) {
        const char16_t c = char16_t(r.u16be());
        if (c == 0) break;
        if (out.size() < CProfileGump::TEXT_LIMIT) out += c;
    }
    return out;
}

// Walks the sibling list from the top and stops at the first invalid gump, since its `nextSibling`
// can't be followed. A window that is no longer alive doesn't count, so a new one can open for the
// same serial.
CProfileGump* findProfile(uint32_t serial) {
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (g->IsAlive() && g->IsProfileGump() && static_cast<CProfileGump*>(g)->serial == serial)
            return static_cast<CProfileGump*>(g);
    }
    return nullptr;
}

} // namespace

CProfileGump::CProfileGump(const std::u16string& titleText, const std::u16string& staticIn,
                           const std::u16string& profileIn, bool own, uint32_t who)
    : CGump(170, 90, nullptr, nullptr, 2, 0, OPEN_HEIGHT), editable(own ? 1 : 0), serial(who) {
    label = "profile gump";
    gumpArt = ART;
    title = titleText.substr(0, TEXT_LIMIT);
    // The received copies stay as they came; Close compares the profile's with the edited text.
    staticText = staticTextReceived = staticIn.substr(0, TEXT_LIMIT);
    profileText = profileTextReceived = profileIn.substr(0, TEXT_LIMIT);
    // At least 1, so that the frame has a width even when the art is missing.
    width = std::max(GumpArtWidth(ART), 1);
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    MakeMinimizedForm(this, 2516);
    const int32_t h2094 = GumpArtHeight(2094);
    thumb = new CThumbGump(256, 72, 1, height - h2094 - 56, 31);
    CGump::Link(thumb, this);
    AddMinimizeAndResize(this, h2094);
    // The height is unchanged, so the children stay put; the call is here for its new frame and
    // the first Layout. It comes last because Layout also positions the thumb.
    Resize(width, height, 0);
}

bool CProfileGump::layoutPass() {
    FrameBitmap& frame = *frames[0];
    // A pass that returned false has already drawn text at the old offset, so each pass starts
    // from an empty frame.
    std::fill(frame.pixels.begin(), frame.pixels.end(), uint16_t(0));
    const int32_t W = width, H = height;
    DrawVerticalFrame(ART, 2, frame, GumpArtHeight(2093) - 1, GumpArtHeight(2094));
    const Surface s = frame.surface();
    const ScreenRect clip{90, 60, W - 70, H - 70};
    const Surface area = ClippedSurface(s, clip);
    int32_t tw = 0, th = 0, t3 = 0;
    // The measured height `th` places everything below the title, so measuring and drawing must
    // use the same wrap width.
    UnicodeCalcWrapInfo(title.c_str(), W - 160, &tw, &th, &t3);
    UnicodeDrawWrapped(area, W - 160, title.c_str(), 90, 56 - scrollOffset, TITLE_COLOR, false);
    const int32_t dividerY = th - scrollOffset + 30;
    drawDivider(area, 92, 40, W - 85, dividerY, 0);

    const ScreenRect textClip{40, 60, W - 50, H - 70};
    const Surface textArea = ClippedSurface(s, textClip);
    const int32_t textWidth = W - 90;
    // One text with its caret while it is the edited one; false when the view had to move
    // to keep the caret in sight. `bottom` is where the text (or the caret's line) ends.
    auto drawText = [&](const std::u16string& text, int32_t top, uint16_t colour, int32_t& bottom) {
        int32_t w = 0, h = 0, third = 0;
        UnicodeCalcWrapInfo(text.c_str(), textWidth, &w, &h, &third);
        UnicodeDrawWrapped(textArea, textWidth, text.c_str(), 40, top, colour, false);
        bottom = top + std::max(h, 0);
        // Compares addresses, not contents: two texts with equal words must not both get the
        // caret.
        if (!editing || &text != &EditText()) return true;
        int32_t cx = 0, cy = 0;
        UnicodeGetWrapPosXY(std::clamp(caret, 0, int32_t(text.size())), text.c_str(), textWidth, &cx, &cy);
        UnicodeDrawString(textArea, u"_", 40 + cx, top + cy, colour);
        // A caret on an empty last line (after Enter) lies below the text: its line counts.
        const int32_t caretBottom = top + cy + CARET_LINE;
        bottom = std::max(bottom, caretBottom);
        // With a height of 300 the clip ends at 230: a caret line ending at 250 adds 20 to the
        // offset, and the next pass puts it at 230.
        if (caretBottom > textClip.bottom) {
            scrollOffset += caretBottom - textClip.bottom;
            return false;
        }
        return true;
    };
    int32_t bottom = 0;
    if (!drawText(profileText, dividerY + 44, uint16_t(ProfileColor2), bottom)) return false;
    if (!staticText.empty()) {
        drawDivider(textArea, 95, 40, W - 85, bottom, 9);
        if (!drawText(staticText, bottom + 26, uint16_t(ProfileColor1), bottom)) return false;
    }
    contentBottom = bottom;
    // `bottom` is already shifted up by the scroll offset, so adding the offset back gives the
    // same maximum at every position. For a height of 300 and text ending at 400 unscrolled, the
    // maximum is 180; scrolled that far, the text ends at 220 and 220 + 180 - 300 + 80 is again
    // 180.
    maxScroll = std::max(bottom + scrollOffset - H + 80, 0);
    // Happens when the text gets shorter or the window taller while scrolled down.
    if (scrollOffset > maxScroll) {
        scrollOffset = maxScroll;
        return false;
    }
    return true;
}

void CProfileGump::Layout() {
    if (!frames[0]) return;
    // The font is a shared setting: wrapping and caret positions depend on it, and other text
    // drawing expects its own back.
    const int32_t previousFont = UnicodeGetFont();
    UnicodeSetFont(FONT);
    // The caret's pass and the end's pass agree (the end counts the caret's line): at most
    // two passes move the view, the last one draws it.
    for (int32_t pass = 0; pass < 3 && !layoutPass(); ++pass) {
    }
    UnicodeSetFont(previousFont);
    if (thumb && thumb->IsAlive()) CThumbGump::SetPositionFromScroll(thumb, 0, scrollOffset, maxScroll);
}

void CProfileGump::EndEdit() {
    if (!editing) return;
    editing = 0;
    Layout();
}

void CProfileGump::Draw(const ScreenRect& rect) { DrawMinimizable(rect); }

int32_t CProfileGump::HitTest(int32_t hx, int32_t hy) { return WindowSteps::HitInSize(*this, hx, hy); }

void CProfileGump::OnLButtonDown(int32_t px, int32_t py) { WindowSteps::Press(*this, px, py); }

void CProfileGump::OnMouseDrag(int32_t px, int32_t py) { WindowSteps::Drag(*this, px, py); }

void CProfileGump::OnHoverTick() { WindowSteps::ExpirePress(*this); }

void CProfileGump::OnLButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    // A plain click starts editing the owner's own profile.
    if (!WindowSteps::Release(*this)) return;
    if (!minimized && editable && !editing) {
        CGumpManager::ReleaseFocusGump();
        CGumpManager::SetFocusGump(this);
        editing = 1;
        // The caret starts at the end, so this Layout may scroll down to show it.
        caret = int32_t(EditText().size());
        Layout();
    }
}

void CProfileGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

int32_t CProfileGump::OnKey(int32_t key) {
    if (!editing) return 0;
    std::u16string& text = EditText();
    const int32_t n = int32_t(text.size());
    caret = std::clamp(caret, 0, n);
    switch (key) {
    case KEY_BACKSPACE:
        if (caret < 1) return 1;
        --caret;
        text.erase(size_t(caret), 1);
        break;
    case KEY_TAB: return 1;
    case KEY_ESCAPE:
        CGumpManager::ReleaseFocusGump();
        // Does nothing if the focus release has already ended the edit.
        EndEdit();
        return 1;
    case KEY_END:
    case KEY_DOWN: caret = n; break;
    case KEY_HOME:
    case KEY_UP: caret = 0; break;
    case KEY_LEFT: caret = std::max(caret - 1, 0); break;
    case KEY_RIGHT: caret = std::min(caret + 1, n); break;
    case KEY_DELETE:
        // At the end there is nothing to remove.
        if (caret >= n) return 1;
        text.erase(size_t(caret), 1);
        break;
    default: {
        // The keys handled above have matched by now, so this range only catches codes without a
        // case.
        if (key >= 0xE000 && key <= 0xE0FF) return 0;
        const char16_t c = char16_t(key);
        // The glyph is looked for in the window's own font.
        const int32_t previousFont = UnicodeGetFont();
        UnicodeSetFont(FONT);
        const bool drawable = key == KEY_ENTER || (key >= 32 && key <= 0xFFFF && UnicodeHasGlyph(c));
        UnicodeSetFont(previousFont);
        if (!drawable) return 1;
        // A received text may be longer than this limit. It can be shortened but not extended:
        // with 600 characters, 90 must go before one can be typed.
        if (text.size() >= TYPING_LIMIT) return 1;
        // Enter is stored as a carriage return and skips the glyph test above.
        text.insert(size_t(caret), 1, key == KEY_ENTER ? u'\r' : c);
        ++caret;
        break;
    }
    }
    Layout();
    return 1;
}

void CProfileGump::OnScrollThumbMoved(int32_t position, int32_t trackLength, CGump*) {
    if (trackLength <= 0) return;
    // Multiplied in 64 bits so that a long text can't overflow. Position 50 on a track of 100 with
    // a maximum of 180 gives offset 90. During an edit, Layout moves the view down again if the
    // caret would fall below the clip.
    const int32_t offset = int32_t(int64_t(position) * maxScroll / trackLength);
    if (offset == scrollOffset) return;
    scrollOffset = offset;
    Layout();
}

void CProfileGump::Resize(int32_t, int32_t newHeight, int32_t) {
    const int32_t h = std::max(newHeight, 1);
    // Needs the old height for the difference, so it runs before `height` changes. The requested
    // width is ignored.
    MoveChildrenForResize(this, thumb, nullptr, 0, h - height);
    height = h;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    Layout();
}

void CProfileGump::Close() {
    // Nothing is sent without a connection, for another character's profile, or when the edits end
    // up equal to the received text.
    if (g_currentSocket && editable && profileText != profileTextReceived) {
        const std::u16string text = profileText;
        const uint32_t who = serial;
        SendOnCurrentSocket<Msg{0xB8}, 16 + 2 * TEXT_LIMIT>(
            [&](MessageWriter& m) { BuildProfileUpdatePacket(m, who, text.data(), text.size()); });
    }
    // Must come before the base Close, or the manager would keep sending the focus to a closed
    // window.
    if (CGumpManager::focusGump == this) CGumpManager::ReleaseFocusGump();
    // Layout checks this pointer, so a late call leaves the thumb alone.
    thumb = nullptr;
    CGump::Close();
}

void OpenProfileGump(const uint8_t* message, int32_t length) {
    // The fields start at offset 3, after the message number and the two length bytes.
    ByteReader r = PacketManager::MessageFields(message, length, 3);
    const uint32_t serial = r.u32be();
    if (!r.ok()) {
        PacketManager::DropShortMessage("PacketManager", "OpenProfileGump", length);
        return;
    }
    // Each text ends at its zero or at the message's end.
    const std::u16string title = readNarrow(r);
    // The static text comes before the profile text in the message, although the window shows it
    // below.
    const std::u16string staticText = readWide(r);
    const std::u16string profileText = readWide(r);
    // The texts just read are dropped, so a second reply can't overwrite an edit in progress.
    if (CProfileGump* open = findProfile(serial)) {
        CGump::ClampToScreen(open);
        return;
    }
    auto* profile = new CProfileGump(title, staticText, profileText, serial == CObjectManager::PlayerSerial(), serial);
    CGump::Link(profile, nullptr);
}

void InstallProfileHooks() {
    // Only sends the request; no window appears until a reply reaches OpenProfileGump.
    playerWindowHooks.requestProfile = [](uint32_t serial) {
        SendOnCurrentSocket<Msg{0xB8}, 8>([&](MessageWriter& m) { BuildProfileRequestPacket(m, serial); });
    };
}
