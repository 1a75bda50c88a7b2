#include "ingame/Speech.h"

#include "core/KVReport.h"
#include "ingame/IngameHooks.h"

#include <cstring>
#include <string>

IngameHooks ingameHooks;

namespace {
// An emote goes out between stars.
int32_t sentLength(size_t textLength, int mode) { return static_cast<int32_t>(textLength + (mode == 2 ? 2 : 0)); }
} // namespace

void SendSpeechAuto(const char* text, int value, int mode) {
    if (!text) return;
    if (!ingameHooks.speechAllowed()) {
        ingameHooks.reportSpeechQueued();
        ingameHooks.queueSpeech(text, value, mode);
        return;
    }
    ingameHooks.addSpeechCost(sentLength(std::strlen(text), mode));
}

void SayUnicode(const char16_t* text, int value, int mode) {
    if (!text) return;
    if (!ingameHooks.speechAllowed()) {
        ingameHooks.reportSpeechQueued();
        ingameHooks.queueSpeech16(text, value, mode);
        return;
    }
    ingameHooks.addSpeechCost(sentLength(std::char_traits<char16_t>::length(text), mode));
}

void ShowSystemMessage(int hue, int font, const char* text) {
    KVReport::verbose("ShowSystemMessage: (hue %d, font %d) %s\n", hue, font, text ? text : "");
}
