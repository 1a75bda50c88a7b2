/*
 * Takes server messages as raw bytes and a length, decodes their big-endian fields, and turns them
 * into prompts, windows, popups or changed client state. A handler either checks a minimum length
 * with MessageHolds before reading, or reads through a ByteReader and tests it before acting, so a
 * message that is too short is dropped without side effects. The decoded values then go to
 * serverWindows, ingameHooks, the input line, the object manager or a new GenericGump. Some state
 * outlives a message and steers later ones: the tip and notice numbers, the attack target's
 * serial, the open help popup and the once-only decision on whether help popups show.
 */
#include "ingame/GumpMessages.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "ingame/GenericGump.h"
#include "ingame/IngameHooks.h"
#include "ingame/PlayerStatus.h"
#include "ingame/ServerWindows.h"
#include "ingame/WireText.h"
#include "net/PacketManager.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/UnicodeFont.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CInputWindow.h"
#include "ui/Desktop.h"
#include "ui/MouseManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The 8-bit text of a message from `offset` to its end (or its first zero).
std::string textToEnd(const uint8_t* message, int32_t length, int32_t offset) {
    // The strict comparison keeps the subtraction from going negative before the cast to size_t; a
    // message that ends exactly at the offset gives an empty string.
    return length > offset ? WireText::Narrow(message + offset, size_t(length - offset)) : std::string();
}

// Shared by both prompt handlers, which check the length first. It reads 8 bytes from offset 3, so
// it needs at least 11; the callers ask for 15 and 19. A new prompt overwrites one still pending.
void setPrompt(const uint8_t* message, int32_t length, bool unicode) {
    if (!inputWindow) {
        KVReport::warning("PacketManager: a text prompt arrived while there is no input line; ignored\n");
        return;
    }
    ByteReader r = PacketManager::MessageFields(message, length, 3);
    inputWindow->promptPending = true;
    inputWindow->promptUnicode = unicode;
    inputWindow->promptSerial = r.u32be();
    inputWindow->promptId = r.u32be();
}

// The lines of a tip: every carriage return ends a line, longer lines break where they pass
// the width in the tip font; each line takes at least one character and at most 80, and at
// most 100 lines are kept.
std::vector<std::string> breakTipLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets one more pass run when the text ends in a carriage return: "ab\r" gives "ab" and
    // then an empty line. An empty text likewise gives one empty line.
    while (start <= text.size() && lines.size() < size_t(TIP_MAX_LINES)) {
        size_t end = text.find('\r', start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        size_t at = 0;
        // The body runs at least once, so an empty piece between two carriage returns still
        // becomes a blank line.
        do {
            const std::string rest = piece.substr(at);
            const int32_t wrap = FontManager::FindWrapPoint(TIP_FONT, rest.c_str(), TIP_LINE_WIDTH);
            // The wrap point is the index of the last character kept, hence the + 1; a negative
            // one means the rest fits the width.
            size_t take = wrap < 0 ? rest.size() : size_t(wrap) + 1;
            // The lower bound of 1 guarantees progress: without it a take of 0 would repeat the
            // same line until the line limit. The upper bound cuts a 200-character rest that fits
            // the width to 80.
            take = std::clamp<size_t>(take, rest.empty() ? 0 : 1, size_t(TIP_LINE_CHARS));
            lines.push_back(rest.substr(0, take));
            at += take;
            // One space at the break is swallowed so that the next line does not start with it;
            // further spaces stay.
            if (at < piece.size() && piece[at] == ' ') ++at;
        } while (at < piece.size() && lines.size() < size_t(TIP_MAX_LINES));
        if (end >= text.size()) break;
        start = end + 1;
    }
    return lines;
}

void invalidate(CDynamicObj* obj) {
    if (obj) obj->Invalidate();
}

bool g_helpFlagDecided = false;

} // namespace

// Settles the default once and keeps it until ResetHelpPopupFlag. An explicitly configured setting
// wins; otherwise popups are enabled for a language other than English. Call it before reading
// PopupHelpEnabled.
void UpdateHelpPopupFlag() {
    if (g_helpFlagDecided) return;
    g_helpFlagDecided = true;
    const char* name = ingameHooks.languageName();
    if (!PopupHelpEnabledConfigured) PopupHelpEnabled = StrICmp(name ? name : "", "english") != 0;
}

void ResetHelpPopupFlag() { g_helpFlagDecided = false; }

namespace PacketManager {

void HandleNameReply(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 7, "HandleNameReply")) return;
    // Bytes 3 to 6 are passed over; the name starts at 7, and a message of exactly 7 bytes gives
    // an empty name.
    ApplyNameReply(textToEnd(message, length, 7).c_str());
}

void HandleAsciiPrompt(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 15, "HandleAsciiPrompt")) return;
    setPrompt(message, length, false);
}

void HandleUnicodePrompt(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 19, "HandleUnicodePrompt")) return;
    setPrompt(message, length, true);
}

void HandleOpenWebPage(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 3, "HandleOpenWebPage")) return;
    const std::string address = textToEnd(message, length, 3);
    // Only a well-formed web address reaches the browser; a refused one leaves the view as
    // it is.
    if (!ingameHooks.isOpenableWebAddress(address.c_str())) {
        KVReport::error("PacketManager::HandleOpenWebPage: address refused (%zu characters)\n", address.size());
        return;
    }
    ingameHooks.leaveFullScreen();
    ingameHooks.openWebPage(address.c_str());
}

void HandleTipWindow(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 3);
    const uint8_t kind = r.u8();
    const int32_t number = r.s32be();
    const uint16_t n = r.u16be();
    if (!r.ok()) {
        KVReport::error("PacketManager::HandleTipWindow: message of %d bytes too short, dropped\n", length);
        return;
    }
    if (!r.has(n)) {
        KVReport::error("PacketManager::HandleTipWindow: text of %u bytes runs past the message, dropped\n", n);
        return;
    }
    // Narrow gets a bare pointer and a count, so the has(n) test above must come first.
    const std::vector<std::string> lines = breakTipLines(WireText::Narrow(r.current(), n));
    // A notice already seen is not shown, and the number of the newest one seen stays: an
    // older notice arriving later must not make the ones after it show again.
    if (kind == 1 && number <= CurrentVer) return;
    const bool big = GraphicManager::getGameplayWindowPixelWidth() >= 800 &&
                     GraphicManager::getGameplayWindowPixelHeight() >= 600;
    // A new player's first desktop leaves the right of a large screen free for the window.
    const bool beside = Desktop::state.defaultDesktop && big;
    // Kind 0 is a tip and kind 1 a notice. With CurrentVer at 12, notices 9 and 12 stop above,
    // while 13 opens the window and becomes the new CurrentVer. A tip shows whatever its number,
    // and LastTip simply follows it, even downwards. Other kinds show without any number being
    // stored.
    serverWindows.openTips(beside ? 450 : 200, beside ? 500 : 100, lines, kind == 0, beside);
    if (kind == 0) {
        LastTip = number;
        ingameHooks.saveTipNumber(false, number);
    } else if (kind == 1) {
        CurrentVer = number;
        ingameHooks.saveTipNumber(true, number);
    }
}

void HandleAttackTarget(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 5, "HandleAttackTarget")) return;
    const uint32_t serial = MessageFields(message, length, 1).u32be();
    // The old target must be invalidated before its serial is overwritten, as the serial is the
    // only link to it here.
    if (AttackTargetSerial) invalidate(CObjectManager::FindObject(AttackTargetSerial));
    AttackTargetSerial = serial;
    // Serial 0 clears the target. A nonzero serial stays stored even when its object is unknown or
    // not a mobile; only the window is skipped then.
    if (!AttackTargetSerial) return;
    CDynamicObj* mobile = CObjectManager::FindObject(AttackTargetSerial);
    if (!mobile || !mobile->IsMobile()) return;
    invalidate(mobile);
    serverWindows.openAttackTargetGump(mobile);
}

void HandleTextEntryGump(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 3);
    const uint32_t serial = r.u32be();
    const uint16_t parentId = r.u16be();
    const uint16_t titleLength = r.u16be();
    const bool titleFits = r.has(titleLength);
    // The reader's state is tested only after the remaining fields, so the title needs its own
    // bounds test before it is copied.
    const std::string title = titleFits ? WireText::Narrow(r.current(), titleLength) : std::string();
    r.skip(titleLength);
    const uint8_t cancelAllowed = r.u8();
    const uint8_t style = r.u8();
    const uint32_t limit = r.u32be();
    const uint16_t descriptionLength = r.u16be();
    if (!r.ok() || !r.has(descriptionLength)) {
        KVReport::error("PacketManager::HandleTextEntryGump: fields run past the message of %d bytes, dropped\n",
                        length);
        return;
    }
    const std::string description = WireText::Narrow(r.current(), descriptionLength);
    serverWindows.openTextEntry(serial, parentId, title, cancelAllowed, style, limit, description);
}

void HandleDeathAnimation(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 13, "HandleDeathAnimation")) return;
    ByteReader r = MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    const uint32_t corpse = r.u32be();
    const uint32_t flag = r.u32be();
    CDynamicObj* obj = CObjectManager::FindObject(serial);
    // The IsMobile test is what makes the static_cast below valid, so it must stay ahead of it.
    if (!obj || !obj->IsMobile()) return;
    CMobile::StartDeath(static_cast<CMobile*>(obj), corpse, flag == 0);
}

void HandleGenericGump(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 3);
    const uint32_t serial = r.u32be();
    const uint32_t gumpId = r.u32be();
    const int32_t x = r.s32be();
    const int32_t y = r.s32be();
    const uint16_t layoutLength = r.u16be();
    if (!r.ok() || !r.has(layoutLength)) {
        KVReport::error("PacketManager::HandleGenericGump: layout runs past the message of %d bytes, dropped\n", length);
        return;
    }
    const char* layout = reinterpret_cast<const char*>(r.current());
    r.skip(layoutLength);
    std::vector<std::u16string> texts;
    if (r.remaining() == 0) {
        KVReport::warning("PacketManager::HandleGenericGump: gump %08X has no text count; no texts\n", gumpId);
    } else {
        const uint16_t count = r.u16be();
        // The count is the sender's claim, so the reservation is limited by what can arrive: a
        // text takes at least its 2 length bytes, so a count of 65535 with 10 bytes left reserves
        // 5.
        texts.reserve(std::min<size_t>(count, r.remaining() / 2));
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t units = r.u16be();
            // Lengths count UTF-16 units, so 5 units need 10 bytes. One text that does not fit
            // drops the whole gump, since the layout refers to texts by index.
            if (!r.ok() || !r.has(size_t(units) * 2)) {
                KVReport::error("PacketManager::HandleGenericGump: text %u of gump %08X runs past the message, "
                                "dropped\n",
                                i, gumpId);
                return;
            }
            texts.push_back(WireText::WideBigEndian(r.current(), size_t(units) * 2));
            r.skip(size_t(units) * 2);
        }
    }
    // A position far off any screen would overflow the gump's screen arithmetic.
    const int32_t gx = std::clamp(x, -GENERIC_MAX_COORD, 2 * GENERIC_MAX_COORD);
    const int32_t gy = std::clamp(y, -GENERIC_MAX_COORD, 2 * GENERIC_MAX_COORD);
    // The pointer is not kept because the constructor links the gump into the gump list. The
    // layout still points into the message, so the message must stay alive through this call.
    new GenericGump(gx, gy, layout, layoutLength, texts, serial, gumpId);
}

void HandleObjectHelp(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 7, "HandleObjectHelp")) return;
    ByteReader r = MessageFields(message, length, 3);
    if (!CObjectManager::FindObject(r.u32be())) return;
    UpdateHelpPopupFlag();
    if (!PopupHelpEnabled) return;
    // A persistent popup stays and the new text is dropped. Otherwise the old one is destroyed, if
    // still valid, and the pointer is cleared so that it does not dangle when no new popup opens.
    if (CGump* open = CGumpManager::helpTextGump) {
        if (PopupHelpPersistant) return;
        if (ValidGump(open, __LINE__)) open->Destroy(1);
        CGumpManager::helpTextGump = nullptr;
    }
    const std::u16string text = WireText::WideBigEndian(r.current(), r.remaining());
    constexpr int32_t W = 160, H = 100;
    int32_t hx = 0, hy = 0;
    MouseManager::GetHotSpotPosition(hx, hy);
    // Without the sticky setting the popup is centred on the hot spot: 400, 300 becomes 320, 250.
    // With it, the hot spot itself is the position passed on.
    if (!PopupHelpSticky) {
        hx -= W / 2;
        hy -= H / 2;
    }
    CGump* popup = serverWindows.openObjectHelp(hx, hy, W, H, text.c_str());
    if (popup) CGumpManager::helpTextGump = popup;
}

void HandleFeatureFlags(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 3, "HandleFeatureFlags")) return;
    // Only the lowest bit counts: 3 passes 1, and 2 passes 0.
    SetFeatureFlag(MessageFields(message, length, 1).u16be() & 1);
}

void HandlePointer(const uint8_t* message, int32_t length) {
    if (!MessageHolds(length, 6, "HandlePointer")) return;
    ByteReader r = MessageFields(message, length, 1);
    const uint8_t flag = r.u8();
    const uint16_t x = r.u16be();
    const uint16_t y = r.u16be();
    serverWindows.showPointerGump(x, y, flag);
}

void HandleMessageBB(const uint8_t*, int32_t length) {
    // Two 32-bit values, read and dropped.
    (void)MessageHolds(length, 9, "HandleMessageBB");
}

} // namespace PacketManager

