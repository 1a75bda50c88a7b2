/*
 * Sends the player's lines to the server and tells the player about skill changes. SendSpeechAuto
 * and SayUnicode first ask speechAllowed: a refused line is reported and queued, an allowed one is
 * sent at once and its length charged afterwards. SendSpeech and SendUnicodeSpeech tidy a copy of
 * the line, build the message in a local buffer and pass it to the current socket. The skill
 * notices stand apart and keep a running total per skill.
 */
#include "ingame/Speech.h"

#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/IngameHooks.h"
#include "net/ClientMessages.h"
#include "net/SendOnCurrent.h"
#include "ui/SkillNames.h"

#include <cstdio>
#include <cstring>
#include <string>

KV_HOOK_TABLE(IngameHooks, ingameHooks)

namespace {

// The language field: the user's three-letter code and a zero.
void languageField(char out[4]) {
    const char* code = ingameHooks.userLanguageCode();
    // Clearing all four bytes first leaves a terminator after at most three letters, and an
    // all-zero field when there is no code.
    std::memset(out, 0, 4);
    if (code) std::memcpy(out, code, std::min<size_t>(std::strlen(code), 3));
}

} // namespace

void NormaliseSpeech(char* text) {
    if (!text || !text[0] || !text[1]) return;
    char* out = text;
    for (const char* in = text; *in; ++in) {
        // Compares with the last character kept, so "a   b" becomes "a b". The write position
        // never passes the read position, which makes working in place possible.
        if (*in == ' ' && out > text && out[-1] == ' ') continue;
        *out++ = *in;
    }
    *out = 0;
}

void SendSpeech(const char* text, int type) {
    if (!text || !g_currentSocket) return;
    std::string line(text);
    NormaliseSpeech(line.data());
    // Normalising moves the terminator but not the string's size; without this the closing star of
    // an emote would land behind leftover characters.
    line.resize(std::strlen(line.c_str()));
    if (type == 2) line = "*" + line + "*";
    const SpeechStyle style = ingameHooks.speechStyle();
    // The builder cuts the text to what the message holds.
    std::string buffer(MAX_MESSAGE_LENGTH, '\0');
    MessageWriter m(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size());
    BuildAsciiSpeechPacket(m, uint8_t(type), style, line.c_str());
    g_currentSocket->SendPacket(m);
}

void SendSpeechAuto(const char* text, int hue, int type) {
    if (!text) return;
    if (!ingameHooks.speechAllowed()) {
        ingameHooks.reportSpeechQueued();
        ingameHooks.queueSpeech(text, hue, type);
        return;
    }
    SendSpeech(text, type);
    ingameHooks.addSpeechCost(int32_t(std::min<size_t>(std::strlen(text), INT32_MAX)));
}

void SendUnicodeSpeech(const char16_t* text, int type) {
    if (!text || !g_currentSocket) return;
    std::u16string line(text);
    while (!line.empty() && line.back() == u' ') line.pop_back();
    // The stars come after the trimming, so "bows  " goes out as "*bows*".
    if (type == 2) line = u"*" + line + u"*";
    char language[4];
    languageField(language);
    const SpeechStyle style = ingameHooks.speechStyle();
    std::string buffer(MAX_MESSAGE_LENGTH, '\0');
    MessageWriter m(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size());
    BuildUnicodeSpeechPacket(m, uint8_t(type), style, language, line.c_str(), line.size());
    g_currentSocket->SendPacket(m);
}

void SayUnicode(const char16_t* text, int hue, int type) {
    if (!text) return;
    if (!ingameHooks.speechAllowed()) {
        ingameHooks.reportSpeechQueued();
        QueueUnicodeSpeech(text, hue, type);
        return;
    }
    SendUnicodeSpeech(text, type);
    // The length is capped before the cast, so a huge text cannot turn into a negative charge.
    ingameHooks.addSpeechCost(int32_t(std::min<size_t>(std::char_traits<char16_t>::length(text), INT32_MAX)));
}

void QueueUnicodeSpeech(const char16_t* text, int hue, int type) {
    if (text) ingameHooks.queueSpeech16(text, hue, type);
}

// ---- skill notices -----------------------------------------------------------------------

namespace {
// The change in tenths of a percent since the last notice, per skill. Not a byte: one would
// wrap, so decreases past -128 would read as a rise and a report difference above 127 would
// never be met.
int32_t g_skillAccumulator[SKILL_COUNT] = {};
} // namespace

void ResetSkillReports() { std::memset(g_skillAccumulator, 0, sizeof g_skillAccumulator); }

void ReportSkillChange(int32_t index, uint16_t value) {
    if (index < 0 || index >= SKILL_COUNT) return;
    // Measured against the stored value, so the caller must report before storing; afterwards the
    // difference would be 0 and nothing would be told.
    const int32_t change = int32_t(value) - int32_t(Skills::values[index]);
    if (change == 0) return;
    int32_t& accumulated = g_skillAccumulator[index];
    accumulated += change;
    // Small steps add up: with a SkillReportDiff of 5, rises of 2, 2 and 1 give one notice, at the
    // third.
    if (accumulated < SkillReportDiff) return;
    accumulated = 0;
    char name[SKILL_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s", Skills::names[index]);
    char line[256];
    // The line quotes the latest change, not the total: going from 500 to 503 reads as 0.3% and
    // 50.3%.
    std::snprintf(line, sizeof line, change > 0 ? "Your skill in %s has increased by %.1f%%.  It is now %.1f%%."
                                                : "Your skill in %s has decreased by %.1f%%.  It is now %.1f%%.",
                  name, change * 0.1, value * 0.1);
    ShowSystemMessage(88, 3, line);
}
