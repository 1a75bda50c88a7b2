// What the front-end screens ask of the application above them: the login stages, the
// settings file, the window, the intro movie and the credits, web pages, the messenger and
// the party. The composition root fills the table at start-up; every entry starts as a
// safe do-nothing (failing, or answering 0), so the screens run alone in tests, which put
// fakes in where they watch a call.
#pragma once
#include "core/HookTable.h"
#include <cstdint>

// The settings the front end writes.
enum class FrontEndSetting {
    AcctID,
    AcctPassword,
    RememberAcctPW,
    NumPassTries,
    GlobalQueue,
    LastServerID,
    PlayerName,
    DefaultChar,
};

struct FrontEndHooks {
    // --- login stages ---
    // CApp::ConnectToLoginServer: 1 when connected.
    int (*connectToLoginServer)() = [] {
        HookNotWired("FrontEndHooks::connectToLoginServer");
        return 0;
    };
    void (*verifyAccount)(const char* account, const char* password, uint8_t loginKey) =
        [](const char*, const char*, uint8_t) { HookNotWired("FrontEndHooks::verifyAccount"); };
    void (*enterWorld)(const char* name, const char* password, int32_t index) = [](const char*, const char*, int32_t) {
        HookNotWired("FrontEndHooks::enterWorld");
    };
    // CApp::ChooseServer(0) and CApp::OpenShardConnection (the server-list fetch).
    int (*chooseServer)() = [] {
        HookNotWired("FrontEndHooks::chooseServer");
        return 0;
    };
    void (*openShardConnection)(const char* shardName) = [](const char*) {
        HookNotWired("FrontEndHooks::openShardConnection");
    };

    // --- settings ---
    // saveConfigDirective (global false) or saveGlobalConfigDirective (global true).
    void (*saveSetting)(FrontEndSetting which, const char* value, bool global) =
        [](FrontEndSetting, const char*, bool) { HookNotWired("FrontEndHooks::saveSetting"); };
    // The saved form of a password (in place).
    void (*encodeSavedText)(char* text) = [](char*) { HookNotWired("FrontEndHooks::encodeSavedText"); };
    // The full path of a file in the data folder (one buffer the next call overwrites).
    const char* (*dataPath)(const char* name) = [](const char*) {
        HookNotWired("FrontEndHooks::dataPath");
        return "";
    };

    // --- the window and the picture ---
    void (*setWindowTitle)(const char* text) = [](const char*) { HookNotWired("FrontEndHooks::setWindowTitle"); };
    void (*switchToWindowed)() = [] { HookNotWired("FrontEndHooks::switchToWindowed"); };
    void (*switchToFullScreen)() = [] { HookNotWired("FrontEndHooks::switchToFullScreen"); };
    void (*leaveFullScreen)() = [] { HookNotWired("FrontEndHooks::leaveFullScreen"); };
    bool (*inDirectFullScreen)() = [] {
        HookNotWired("FrontEndHooks::inDirectFullScreen");
        return false;
    };
    void (*setWindowClientSize)(int32_t x, int32_t y, int32_t width, int32_t height) =
        [](int32_t, int32_t, int32_t, int32_t) { HookNotWired("FrontEndHooks::setWindowClientSize"); };
    void (*clearGameView)() = [] { HookNotWired("FrontEndHooks::clearGameView"); };
    // The two scroll offsets of the game view in the window back to 0.
    void (*resetViewOffsets)() = [] { HookNotWired("FrontEndHooks::resetViewOffsets"); };
    void (*clearBackBuffer)() = [] { HookNotWired("FrontEndHooks::clearBackBuffer"); };
    // CApp::ResetWorld: everything of the world the player stood in.
    void (*resetWorld)() = [] { HookNotWired("FrontEndHooks::resetWorld"); };

    // --- the rest of the program ---
    void (*quitProgram)(int32_t code) = [](int32_t) { HookNotWired("FrontEndHooks::quitProgram"); };
    void (*playIntroMovie)() = [] { HookNotWired("FrontEndHooks::playIntroMovie"); };
    void (*showCredits)() = [] { HookNotWired("FrontEndHooks::showCredits"); };
    // 1 when a browser was started.
    int (*openWebPage)(const char* url) = [](const char*) {
        HookNotWired("FrontEndHooks::openWebPage");
        return 0;
    };
    // CApp::EndSession: what belonged to the game connection (a recording, the target cursor,
    // queued requests, the party, the character's remembered statistics).
    void (*endSession)() = [] { HookNotWired("FrontEndHooks::endSession"); };
    // The messenger's messages and address book emptied (ClearMessages, ClearAddressBook),
    // the game masters' chat session forgotten (ForgetGMChatSession), and what shows them
    // told.
    void (*clearMessengerStores)() = [] { HookNotWired("FrontEndHooks::clearMessengerStores"); };
    // The new character's speech colours for its index, then CApp::CreateCharacter (the
    // "Creating character... " box and the creation message).
    void (*createCharacter)(int32_t index) = [](int32_t) { HookNotWired("FrontEndHooks::createCharacter"); };
    // The error box of the program (a message box with a caption; never blocks headless).
    void (*showErrorBox)(const char* text, const char* caption) = [](const char*, const char*) {
        HookNotWired("FrontEndHooks::showErrorBox");
    };
    // CApp::IsInvalidName: true when the name check refuses a character name.
    bool (*isInvalidName)(const char* name) = [](const char*) {
        HookNotWired("FrontEndHooks::isInvalidName");
        return false;
    };
    // A line at the bottom of the game view.
    void (*showSystemMessage)(int32_t hue, int32_t font, const char* text) = [](int32_t, int32_t, const char*) {
        HookNotWired("FrontEndHooks::showSystemMessage");
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("connectToLoginServer", &FrontEndHooks::connectToLoginServer);
        visit("verifyAccount", &FrontEndHooks::verifyAccount);
        visit("enterWorld", &FrontEndHooks::enterWorld);
        visit("chooseServer", &FrontEndHooks::chooseServer);
        visit("openShardConnection", &FrontEndHooks::openShardConnection);
        visit("saveSetting", &FrontEndHooks::saveSetting);
        visit("encodeSavedText", &FrontEndHooks::encodeSavedText);
        visit("dataPath", &FrontEndHooks::dataPath);
        visit("setWindowTitle", &FrontEndHooks::setWindowTitle);
        visit("switchToWindowed", &FrontEndHooks::switchToWindowed);
        visit("switchToFullScreen", &FrontEndHooks::switchToFullScreen);
        visit("leaveFullScreen", &FrontEndHooks::leaveFullScreen);
        visit("inDirectFullScreen", &FrontEndHooks::inDirectFullScreen);
        visit("setWindowClientSize", &FrontEndHooks::setWindowClientSize);
        visit("clearGameView", &FrontEndHooks::clearGameView);
        visit("resetViewOffsets", &FrontEndHooks::resetViewOffsets);
        visit("clearBackBuffer", &FrontEndHooks::clearBackBuffer);
        visit("resetWorld", &FrontEndHooks::resetWorld);
        visit("quitProgram", &FrontEndHooks::quitProgram);
        visit("playIntroMovie", &FrontEndHooks::playIntroMovie);
        visit("showCredits", &FrontEndHooks::showCredits);
        visit("openWebPage", &FrontEndHooks::openWebPage);
        visit("endSession", &FrontEndHooks::endSession);
        visit("clearMessengerStores", &FrontEndHooks::clearMessengerStores);
        visit("createCharacter", &FrontEndHooks::createCharacter);
        visit("showErrorBox", &FrontEndHooks::showErrorBox);
        visit("isInvalidName", &FrontEndHooks::isInvalidName);
        visit("showSystemMessage", &FrontEndHooks::showSystemMessage);
    }
};
static_assert(HookTableListsEveryEntry<FrontEndHooks>());

extern FrontEndHooks frontEndHooks;
