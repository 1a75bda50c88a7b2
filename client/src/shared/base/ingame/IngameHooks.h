// What the in-game windows ask of the application object: its speech throttle, the ignore
// list, the game clock and the language tables. The composition root (app) fills the
// table at start-up; until then speech is never throttled and nothing is queued, nobody is
// ignored, the clock is not set and numbered messages have no text; the weather's sounds
// and lightning come through it too.
#pragma once
#include "core/HookTable.h"
#include <cstdint>

#include "core/CUnicodeString.h"
#include "net/ClientMessages.h"

struct IngameHooks {
    // CApp::SpeechAllowed, CApp::AddSpeechCost, CApp::ReportSpeechQueued and the two
    // CApp::QueueSpeech.
    bool (*speechAllowed)() = [] {
        HookNotWired("IngameHooks::speechAllowed");
        return true;
    };
    void (*addSpeechCost)(int32_t cost) = [](int32_t) { HookNotWired("IngameHooks::addSpeechCost"); };
    void (*reportSpeechQueued)() = [] { HookNotWired("IngameHooks::reportSpeechQueued"); };
    void (*queueSpeech)(const char* text, int value, int mode) = [](const char*, int, int) {
        HookNotWired("IngameHooks::queueSpeech");
    };
    void (*queueSpeech16)(const char16_t* text, int value, int mode) = [](const char16_t*, int, int) {
        HookNotWired("IngameHooks::queueSpeech16");
    };
    // The weather's sounds and lightning: SoundManager::PlaySound (id, every other argument
    // 0), SoundManager::PlaySoundAt (id, map point, volume scale 1.0) and a lightning
    // effect at a map point. Until filled: silence, no lightning.
    void (*playSound)(int32_t id) = [](int32_t) { HookNotWired("IngameHooks::playSound"); };
    void (*playSoundAt)(int32_t id, int32_t x, int32_t y, int32_t z) = [](int32_t, int32_t, int32_t, int32_t) {
        HookNotWired("IngameHooks::playSoundAt");
    };
    void (*lightningAt)(int32_t x, int32_t y, int32_t z) = [](int32_t, int32_t, int32_t) {
        HookNotWired("IngameHooks::lightningAt");
    };
    // CApp::IsIgnored (serial).
    bool (*isIgnored)(uint32_t serial) = [](uint32_t) {
        HookNotWired("IngameHooks::isIgnored");
        return false;
    };
    // CApp::SetGameClock (hours, minutes, seconds).
    void (*setGameClock)(int hour, int minute, int second) = [](int, int, int) {
        HookNotWired("IngameHooks::setGameClock");
    };
    // The text of a numbered message with its arguments substituted when there are any
    // (LanguageManager::getMessage and formatMessage).
    CUnicodeString (*numberedMessage)(int32_t number, const char16_t* arguments) = [](int32_t, const char16_t*) {
        HookNotWired("IngameHooks::numberedMessage");
        return CUnicodeString();
    };
    // The user's three-letter language code.
    const char* (*userLanguageCode)() = [] {
        HookNotWired("IngameHooks::userLanguageCode");
        return "";
    };
    // The hues and fonts of the player's speech and emotes.
    SpeechStyle (*speechStyle)() = [] {
        HookNotWired("IngameHooks::speechStyle");
        return SpeechStyle{995, 3, 995, 3};
    };
    // The obscene-word list: `count` words in slots of `stride` units (none until filled).
    const char16_t* (*obsceneWords)(int32_t* count, int32_t* stride) = [](int32_t* count, int32_t* stride) {
        HookNotWired("IngameHooks::obsceneWords");
        *count = *stride = 0;
        return static_cast<const char16_t*>(nullptr);
    };
    // The fighting-style settings that every war-mode request sends (style, value 1, value
    // 2): CApp::warModeBytes. Until filled, a table of its own with the built default.
    uint8_t* (*fightingSettings)() = [] {
        HookNotWired("IngameHooks::fightingSettings");
        static uint8_t settings[3] = {4, 0, 0};
        return settings;
    };
    // The name of the user's language (e.g. "English"), LanguageManager started first.
    const char* (*languageName)() = [] {
        HookNotWired("IngameHooks::languageName");
        return "";
    };
    // The web-browser service: whether an address may be opened (IsOpenableWebAddress),
    // opening it (OpenWebPage) and leaving full screen first (LeaveFullScreen, which does
    // nothing in a window). Until filled nothing is opened.
    bool (*isOpenableWebAddress)(const char* url) = [](const char*) {
        HookNotWired("IngameHooks::isOpenableWebAddress");
        return false;
    };
    int (*openWebPage)(const char* url) = [](const char*) {
        HookNotWired("IngameHooks::openWebPage");
        return 0;
    };
    void (*leaveFullScreen)() = [] { HookNotWired("IngameHooks::leaveFullScreen"); };
    // Writes a tip's number as LastTip (notice false) or a notice's as CurrentVer
    // (saveConfigDirective, the decimal text).
    void (*saveTipNumber)(bool notice, int32_t number) = [](bool, int32_t) {
        HookNotWired("IngameHooks::saveTipNumber");
    };
    // saveConfigDirective (ShowTips, "yes" or "no"): the tips window's box when it closes.
    void (*saveShowTips)(bool on) = [](bool) { HookNotWired("IngameHooks::saveShowTips"); };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("speechAllowed", &IngameHooks::speechAllowed);
        visit("addSpeechCost", &IngameHooks::addSpeechCost);
        visit("reportSpeechQueued", &IngameHooks::reportSpeechQueued);
        visit("queueSpeech", &IngameHooks::queueSpeech);
        visit("queueSpeech16", &IngameHooks::queueSpeech16);
        visit("playSound", &IngameHooks::playSound);
        visit("playSoundAt", &IngameHooks::playSoundAt);
        visit("lightningAt", &IngameHooks::lightningAt);
        visit("isIgnored", &IngameHooks::isIgnored);
        visit("setGameClock", &IngameHooks::setGameClock);
        visit("numberedMessage", &IngameHooks::numberedMessage);
        visit("userLanguageCode", &IngameHooks::userLanguageCode);
        visit("speechStyle", &IngameHooks::speechStyle);
        visit("obsceneWords", &IngameHooks::obsceneWords);
        visit("fightingSettings", &IngameHooks::fightingSettings);
        visit("languageName", &IngameHooks::languageName);
        visit("isOpenableWebAddress", &IngameHooks::isOpenableWebAddress);
        visit("openWebPage", &IngameHooks::openWebPage);
        visit("leaveFullScreen", &IngameHooks::leaveFullScreen);
        visit("saveTipNumber", &IngameHooks::saveTipNumber);
        visit("saveShowTips", &IngameHooks::saveShowTips);
    }
};
static_assert(HookTableListsEveryEntry<IngameHooks>());

// The table in force.
extern IngameHooks ingameHooks;
