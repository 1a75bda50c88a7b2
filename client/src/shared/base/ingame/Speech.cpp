#include "ingame/Speech.h"

#include "app/CApp.h"
#include "core/KVReport.h"

#include <cstring>
#include <string>

namespace {
// An emote goes out between stars.
int32_t sentLength(size_t textLength, int mode) { return static_cast<int32_t>(textLength + (mode == 2 ? 2 : 0)); }
} // namespace

void SendSpeechAuto(const char* text, int value, int mode) {
    if (!text) return;
    if (!CApp::SpeechAllowed()) {
        CApp::ReportSpeechQueued();
        CApp::QueueSpeech(text, value, mode);
        return;
    }
    CApp::AddSpeechCost(sentLength(std::strlen(text), mode));
}

void SayUnicode(const char16_t* text, int value, int mode) {
    if (!text) return;
    if (!CApp::SpeechAllowed()) {
        CApp::ReportSpeechQueued();
        CApp::QueueSpeech(text, value, mode);
        return;
    }
    CApp::AddSpeechCost(sentLength(std::char_traits<char16_t>::length(text), mode));
}

void ShowSystemMessage(int hue, int font, const char* text) {
    KVReport::verbose("ShowSystemMessage: (hue %d, font %d) %s\n", hue, font, text ? text : "");
}
