// What the front-end screens ask of the application above them: the login stages, the
// settings file, the window, the intro movie and the credits, web pages, the messenger and
// the party. The composition root fills the table at start-up; every entry starts as a
// safe do-nothing (failing, or answering 0), so the screens run alone in tests, which put
// fakes in where they watch a call.
#pragma once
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
    int (*connectToLoginServer)() = [] { return 0; };
    void (*verifyAccount)(const char* account, const char* password, uint8_t loginKey) = [](const char*, const char*,
                                                                                             uint8_t) {};
    void (*enterWorld)(const char* name, const char* password, int32_t index) = [](const char*, const char*, int32_t) {};
    // CApp::ChooseServer(0) and CApp::OpenShardConnection (the server-list fetch).
    int (*chooseServer)() = [] { return 0; };
    void (*openShardConnection)(const char* shardName) = [](const char*) {};

    // --- settings ---
    // saveConfigDirective (global false) or saveGlobalConfigDirective (global true).
    void (*saveSetting)(FrontEndSetting which, const char* value, bool global) = [](FrontEndSetting, const char*,
                                                                                    bool) {};
    // The saved form of a password (in place).
    void (*encodeSavedText)(char* text) = [](char*) {};
    // The full path of a file in the data folder (one buffer the next call overwrites).
    const char* (*dataPath)(const char* name) = [](const char*) { return ""; };

    // --- the window and the picture ---
    void (*setWindowTitle)(const char* text) = [](const char*) {};
    void (*switchToWindowed)() = [] {};
    void (*switchToFullScreen)() = [] {};
    void (*leaveFullScreen)() = [] {};
    bool (*inDirectFullScreen)() = [] { return false; };
    void (*setWindowClientSize)(int32_t x, int32_t y, int32_t width, int32_t height) = [](int32_t, int32_t, int32_t,
                                                                                          int32_t) {};
    void (*clearGameView)() = [] {};
    // The two scroll offsets of the game view in the window back to 0.
    void (*resetViewOffsets)() = [] {};
    void (*clearBackBuffer)() = [] {};
    // CApp::ResetWorld: objects but the player, the map and the walking state.
    void (*resetWorld)() = [] {};

    // --- the rest of the program ---
    void (*quitProgram)(int32_t code) = [](int32_t) {};
    void (*playIntroMovie)() = [] {};
    void (*showCredits)() = [] {};
    // 1 when a browser was started.
    int (*openWebPage)(const char* url) = [](const char*) { return 0; };
    void (*clearParty)() = [] {};
    // The new character's speech colours for its index, then CApp::CreateCharacter (the
    // "Creating character... " box and the creation message).
    void (*createCharacter)(int32_t index) = [](int32_t) {};
    // The error box of the program (a message box with a caption; never blocks headless).
    void (*showErrorBox)(const char* text, const char* caption) = [](const char*, const char*) {};
    // CApp::IsInvalidName: true when the name check refuses a character name.
    bool (*isInvalidName)(const char* name) = [](const char*) { return false; };
    // A line at the bottom of the game view.
    void (*showSystemMessage)(int32_t hue, int32_t font, const char* text) = [](int32_t, int32_t, const char*) {};
};

extern FrontEndHooks frontEndHooks;
