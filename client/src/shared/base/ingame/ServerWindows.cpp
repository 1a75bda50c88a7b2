#include "ingame/ServerWindows.h"

#include "core/KVReport.h"
#include "ingame/PlayerStatus.h"
#include "ingame/Speech.h"

#include <cstdio>
#include <string>

namespace {
void logUnicodeSpeech(uint32_t serial, uint16_t, uint8_t type, uint16_t, uint16_t, const char* language,
                      const char* name, const char16_t* text) {
    std::string shown;
    for (; text && *text; ++text) shown.push_back(*text < 128 ? static_cast<char>(*text) : '?');
    KVReport::message("DisplayUnicodeSpeech: %08X type %u (%s) %s: %s\n", serial, type, language ? language : "",
                      name ? name : "", shown.c_str());
}
void logStatus(CObj*, const StatusRecord& r, bool) {
    KVReport::message("CStatusGump: %.30s, %u/%u, strength %u, dexterity %u, intelligence %u, gold %u\n", r.name,
                      r.firstBar, r.secondBar, r.strength, r.dexterity, r.intelligence, r.gold);
}
} // namespace

ServerWindowHooks::ServerWindowHooks()
    : showSystemMessage([](int32_t hue, int32_t font, const char* text) { ::ShowSystemMessage(hue, font, text); }),
      displayUnicodeSpeech(logUnicodeSpeech), updateStatusBars(logStatus) {}

ServerWindowHooks serverWindows;

char TextLanguageCode[4] = "";

void SetTextLanguageCode(const char* code) { std::snprintf(TextLanguageCode, sizeof TextLanguageCode, "%s", code ? code : ""); }

int32_t JournalKind = 2;
char JournalSpeakerName[32] = "";

void SetJournalSpeaker(int32_t kind, const char* name) {
    JournalKind = kind;
    std::snprintf(JournalSpeakerName, sizeof JournalSpeakerName, "%s", name ? name : "");
}
