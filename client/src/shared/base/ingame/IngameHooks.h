// What the in-game windows ask of the layers beside and above them: the application
// object's speech throttle, and sounds and effects for the weather. The composition root
// (app) fills the table at start-up; until then speech is never throttled and nothing is
// queued.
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
    // The weather's sounds and lightning: SoundManager::PlaySound (id, every other argument
    // 0), SoundManager::PlaySoundAt (id, map point, volume scale 1.0) and a lightning
    // effect at a map point. Until filled: silence, no lightning.
    void (*playSound)(int32_t id) = [](int32_t) {};
    void (*playSoundAt)(int32_t id, int32_t x, int32_t y, int32_t z) = [](int32_t, int32_t, int32_t, int32_t) {};
    void (*lightningAt)(int32_t x, int32_t y, int32_t z) = [](int32_t, int32_t, int32_t) {};
};

// The table in force.
extern IngameHooks ingameHooks;
