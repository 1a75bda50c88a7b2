/*
 * Connects the message handlers to the in-game layer's own speech code. InstallServerWindowSpeech
 * fills five entries of serverWindows; until it runs, those entries only call HookNotWired. The
 * remaining functions log a status record and set what the next overhead text or journal line
 * carries.
 */
#include "ingame/ServerWindows.h"

#include "core/KVReport.h"
#include "ingame/PlayerStatus.h"
#include "ingame/CBarkGump.h"
#include "ingame/ObscenityFilter.h"
#include "ingame/ServerSpeech.h"
#include "ingame/Speech.h"

#include <cstdio>
#include <string>

namespace {
// The handler's text is its own copy: the display may filter it.
void displayOwnCopy(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                          const char* language, const char* name, const char16_t* text) {
    // A null text becomes an empty line, because a string cannot be built from a null pointer.
    std::u16string own(text ? text : u"");
    DisplayUnicodeSpeech(serial, graphic, type, hue, font, language, name, own.data());
}
} // namespace

void LogStatusRecord(const StatusRecord& r) {
    KVReport::message("CStatusGump: %.30s, %u/%u, strength %u, dexterity %u, intelligence %u, gold %u\n", r.name,
                      r.firstBar, r.secondBar, r.strength, r.dexterity, r.intelligence, r.gold);
}

KV_HOOK_TABLE(ServerWindowHooks, serverWindows)

void InstallServerWindowSpeech() {
    serverWindows.showSystemMessage = [](int32_t hue, int32_t font, const char* text) {
        ::ShowSystemMessage(hue, font, text);
    };
    serverWindows.displayUnicodeSpeech = displayOwnCopy;
    // The flags argument is ignored, so a handler's value for it does not change the bark.
    serverWindows.unicodeBark = [](CObj* speaker, const char16_t* text, int32_t hue, int32_t font,
                                   const char* language, int32_t) {
        CUnicodeBarkGump::Make(speaker, text, hue, font, language, nullptr);
    };
    serverWindows.filterObscenity = FilterObscenity;
    serverWindows.reportSkillChange = ReportSkillChange;
}

char TextLanguageCode[4] = "";

// Keeps at most three characters and the terminator: "ENGL" becomes "ENG", and null clears the
// code.
void SetTextLanguageCode(const char* code) { std::snprintf(TextLanguageCode, sizeof TextLanguageCode, "%s", code ? code : ""); }

void SetJournalSpeaker(int32_t kind, const char* name) { SetJournalPrefix(kind, name); }
