// What the in-game windows ask of the application object: its speech throttle. The
// composition root (app) fills the table at start-up; until then speech is never throttled
// and nothing is queued.
#pragma once
#include <cstdint>

struct IngameHooks {
    // CApp::SpeechAllowed, CApp::AddSpeechCost, CApp::ReportSpeechQueued and the two
    // CApp::QueueSpeech.
    bool (*speechAllowed)() = [] { return true; };
    void (*addSpeechCost)(int32_t cost) = [](int32_t) {};
    void (*reportSpeechQueued)() = [] {};
    void (*queueSpeech)(const char* text, int value, int mode) = [](const char*, int, int) {};
    void (*queueSpeech16)(const char16_t* text, int value, int mode) = [](const char16_t*, int, int) {};
};

// The table in force.
extern IngameHooks ingameHooks;
