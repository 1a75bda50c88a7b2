/*
 * Turns the server's ASCII, Unicode and numbered speech into system lines, journal entries and
 * text over the speaker. Each handler reads the shared fields with readSpeaker, then its own, and
 * drops the message if the reader ran short. The two display functions follow the same order:
 * death fade, obscenity filter, type, speaker lookup, ignore list. Speech whose speaker is not
 * found becomes a system message. For a known speaker the journal's speaker or prefix is set
 * before the text is made.
 */
#include "ingame/ServerSpeech.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/CBarkGump.h"
#include "ingame/IngameHooks.h"
#include "ingame/ObscenityFilter.h"
#include "ingame/TextManager.h"
#include "net/LanguageTranslationServer.h"
#include "net/PacketManager.h"
#include "ingame/ServerWindows.h"
#include "ingame/WireText.h"
#include "render/GraphicManager.h"
#include "ui/CGumpManager.h"
#include "world/CObjectManager.h"
#include "world/objects.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace PacketManager {

namespace {

constexpr uint32_t NO_SPEAKER = 0xFFFFFFFFu;
constexpr size_t NAME_FIELD = 30;

// The speech fields both messages share, from offset 3.
struct Speaker {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint8_t type = 0;
    uint16_t hue = 0;
    uint16_t font = 0;
};

// Takes 11 bytes, offsets 3 to 13, in wire order. It does not check the length itself: callers
// test r.ok() after their last fixed field and before they use any value.
Speaker readSpeaker(ByteReader& r) {
    Speaker s;
    s.serial = r.u32be();
    s.graphic = r.u16be();
    s.type = r.u8();
    s.hue = r.u16be();
    s.font = r.u16be();
    return s;
}

void systemLine(uint16_t hue, uint16_t font, const char* text) { serverWindows.showSystemMessage(hue, font, text); }

} // namespace

void HandleAsciiSpeech(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 3);
    const Speaker s = readSpeaker(r);
    // One byte more than the field, so a name that fills all 30 bytes leaves room for a
    // terminator.
    char name[NAME_FIELD + 1];
    r.fixedString(name, sizeof name, NAME_FIELD);
    if (!r.ok()) {
        DropShortMessage("PacketManager", "HandleAsciiSpeech", length);
        return;
    }
    // The text runs to its terminator or to the end of the message.
    const std::string text = WireText::Narrow(r.current(), r.remaining());
    DisplayAsciiSpeech(s.serial, s.graphic, s.type, s.hue, s.font, name, text.c_str());
}

void DisplayAsciiSpeech(uint32_t serial, uint16_t, uint8_t type, uint16_t hue, uint16_t font, const char* name,
                        const char* text) {
    // An empty text shows nothing at all, not even a name.
    if (!name || !text || !text[0]) return;
    if (GraphicManager::getDeathFadeCounter() != 0) return;
    // The filter works on a copy: the caller's text (often the received message) stays.
    std::string shown(text);
    if (ObscenityFilter) serverWindows.filterObscenity(shown.data());
    if (type == 5 || type >= 11) return;

    // Type 1 is finished before the speaker is looked up, so the ignore list does not apply to it.
    if (type == 1) {
        // The prefix and the name are kept; a long text is cut to fit the line.
        char line[SYSTEM_SPEECH_BUFFER];
        if (serial == NO_SPEAKER)
            std::snprintf(line, sizeof line, "[System]: %s", shown.c_str());
        else
            std::snprintf(line, sizeof line, "%s: %s", name, shown.c_str());
        systemLine(hue, font, line);
        return;
    }

    // Only a label without a speaker skips the lookup; any other type searches for the serial even
    // when it is NO_SPEAKER.
    CDynamicObj* speaker = (type == 6 && serial == NO_SPEAKER) ? nullptr : CObjectManager::FindObject(serial);
    if (!speaker) {
        systemLine(hue, font, shown.c_str());
        return;
    }
    if (ingameHooks.isIgnored(speaker->serial)) return;

    SetJournalSpeaker(type == 6 ? 3 : 2, name);
    switch (type) {
    case 6: // a label, inside the container or paperdoll that shows the item
        speaker->AddOverheadText(shown.c_str(), hue, font, FindGumpHoldingItem(speaker), 0);
        break;
    // Type 7 sets the text over the speaker where the other types add to it.
    case 7:
        speaker->SetOverheadText(shown.c_str(), hue, font, nullptr);
        break;
    case 10:
        speaker->AddOverheadText(shown.c_str(), hue, font, nullptr, 1);
        break;
    default:
        speaker->AddOverheadText(shown.c_str(), hue, font, nullptr, 0);
        break;
    }
}

void HandleLocalizedMessage(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 3);
    const Speaker s = readSpeaker(r);
    // The number stands between the shared fields and the name, at offset 14; the name follows at
    // 18 and the arguments at 48.
    const uint32_t number = r.u32be();
    char name[NAME_FIELD + 1];
    r.fixedString(name, sizeof name, NAME_FIELD);
    if (!r.ok()) {
        DropShortMessage("PacketManager", "HandleLocalizedMessage", length);
        return;
    }
    const std::u16string arguments = WireText::WideBigEndian(r.current(), r.remaining());

    // A message without arguments passes null and not an empty text.
    CUnicodeString found = ingameHooks.numberedMessage(static_cast<int32_t>(number),
                                                       arguments.empty() ? nullptr : arguments.c_str());
    char16_t text[LOCALIZED_TEXT_BUFFER];
    int32_t n = 0;
    // Copies at most LOCALIZED_TEXT_BUFFER - 1 characters, so the terminator below fits. A null
    // text leaves n at 0 and the result empty.
    if (const char16_t* t = found.GetText())
        for (; n < LOCALIZED_TEXT_BUFFER - 1 && t[n]; ++n) text[n] = t[n];
    text[n] = 0;

    const char* language = ingameHooks.userLanguageCode();
    serverWindows.displayUnicodeSpeech(s.serial, s.graphic, s.type, s.hue, s.font, language ? language : "", name,
                                       text);
}

} // namespace PacketManager

namespace PacketManager {

void HandleUnicodeSpeech(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 3);
    const Speaker s = readSpeaker(r);
    char language[4];
    r.fixedString(language, sizeof language, 4);
    char name[NAME_FIELD];
    r.fixedString(name, sizeof name, NAME_FIELD);
    if (!r.ok()) {
        // A wording of its own, which the speech tests read.
        KVReport::error("PacketManager::HandleUnicodeSpeech: message of %d bytes is shorter than its fields, dropped\n",
                        length);
        return;
    }
    // Text beyond UNICODE_SPEECH_TEXT_BYTES is cut off. The display function may filter the text
    // in place, so it gets this local copy and the received message stays as it was.
    std::u16string text = WireText::WideBigEndian(r.current(), std::min(r.remaining(), UNICODE_SPEECH_TEXT_BYTES));
    DisplayUnicodeSpeech(s.serial, s.graphic, s.type, s.hue, s.font, language, name, text.data());
}

} // namespace PacketManager

void TranslationReadyCallback(void*, int32_t serial, const char16_t*, const char16_t* text) {
    if (serial == 0 || !text) return;
    // Only the serial travels with the request, so the speaker is looked up again: it may be gone
    // by the time the translation arrives. The original hue and font are not passed along, hence
    // the fixed ones here.
    CDynamicObj* speaker = CObjectManager::FindObject(static_cast<uint32_t>(serial));
    if (!speaker) return;
    CUnicodeBarkGump::Make(speaker, text, CBarkGump::HOVER_HUE, BarkFontNumber, ingameHooks.userLanguageCode(), nullptr);
}

// Filters in two passes, first a narrow copy and then the wide text itself. The copy has one byte
// for each character, so positions match, and characters from 128 up become spaces in it.
void FilterUnicodeSpeech(char16_t* text) {
    if (!text) return;
    const size_t n = std::char_traits<char16_t>::length(text);
    std::string copy(n, ' ');
    for (size_t i = 0; i < n; ++i) copy[i] = text[i] < 128 ? char(text[i]) : ' ';
    const std::string before = copy;
    FilterObscenity(copy.data());
    // Only ASCII positions that the filter changed are written back. In "né" the copy holds a
    // space for the é, and the é stays in the text.
    for (size_t i = 0; i < n; ++i)
        if (text[i] < 128 && copy[i] != before[i]) text[i] = char16_t(uint8_t(copy[i]));
    FilterObscenityW(text);
}

void DisplayUnicodeSpeech(uint32_t serial, uint16_t, uint8_t type, uint16_t hue, uint16_t font, const char* language,
                          const char* name, char16_t* text) {
    if (!name || !text) return;
    if (GraphicManager::getDeathFadeCounter() != 0) return;
    if (ObscenityFilter) FilterUnicodeSpeech(text);
    // This path drops types 1 and 10, both of which the ASCII path shows.
    if (type == 1 || type == 5 || type > 9) return;

    CDynamicObj* speaker = (type == 6 && serial == 0xFFFFFFFFu) ? nullptr : CObjectManager::FindObject(serial);
    if (!speaker) {
        ShowUnicodeSystemMessage(hue, font, text, language);
        return;
    }
    if (ingameHooks.isIgnored(speaker->serial)) return;

    if (type == 6) {
        SetJournalPrefix(JOURNAL_YOU_SEE, name);
        speaker->TrimOverheadTexts();
        CUnicodeBarkGump::Make(speaker, text, hue, font, language, FindGumpHoldingItem(speaker));
        return;
    }
    SetJournalPrefix(JOURNAL_NAMED, name);
    // Type 7 clears what hangs over the speaker and is never sent for translation.
    if (type == 7) {
        speaker->ClearOverheadTexts();
    } else {
        // A result of -1 means no translation was requested, so the original text is shown below.
        // Otherwise TranslationReadyCallback makes the bark, and showing it here too would double
        // it.
        if (TranslationServerAutomatic && LanguageTranslationServer::needsTranslation(language) &&
            LanguageTranslationServer::requestTranslation(nullptr, text, TranslationReadyCallback, nullptr,
                                                         static_cast<int32_t>(serial)) != -1)
            return; // the translation makes the bark
        speaker->TrimOverheadTexts();
    }
    CUnicodeBarkGump::Make(speaker, text, hue, font, language, nullptr);
}
