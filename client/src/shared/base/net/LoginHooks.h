// What the login handlers call above the network layer: the front-end screens (account
// panel, shard choice, character list, creation and waiting gumps), the window title,
// the application's settings and hardware profile, the per-character files, and the
// steps of entering the world. The composition root fills the table at start-up; every
// entry starts as a safe do-nothing (answering false or 0), so a handler runs without
// any screen, and tests put fakes in.
#pragma once
#include <cstdint>

struct HardwareProfile;

// The screens that own a waiting gump.
enum class LoginScreen { None, Account, CharacterList, StartCity };

struct LoginHooks {
    // --- front-end screens -----------------------------------------------------------------
    bool (*accountScreenExists)() = [] { return false; };
    void (*setAccountScreenVisible)(bool visible) = [](bool) {};
    // The current waiting gump: opened modal over its owner screen, closed (deleted).
    void (*openWaitingGump)(LoginScreen owner, const char* text) = [](LoginScreen, const char*) {};
    void (*closeWaitingGump)() = [] {};
    // The shard choice (0xA8) or the scroll-choice list (0x81, with its note): opened,
    // filled in order with each server's text, item id and flag, then linked and shown.
    void (*openShardChoice)(const char* note) = [](const char*) {};
    void (*addShard)(int32_t id, const char* text, int32_t flag) = [](int32_t, const char*, int32_t) {};
    void (*showShardChoice)() = [] {};
    void (*setShardChoiceVisible)(bool visible) = [](bool) {};
    // The character list: made, filled, emptied slot by slot, shown, deleted.
    bool (*characterListExists)() = [] { return false; };
    void (*createCharacterList)() = [] {};
    void (*addCharacter)(const char* name, const char* password, int32_t slot) = [](const char*, const char*, int32_t) {};
    void (*removeCharacter)(int32_t slot) = [](int32_t) {};
    void (*showCharacterList)() = [] {};
    void (*deleteCharacterList)() = [] {};
    // NewCharacterCallback: the list holds no character.
    void (*newCharacter)() = [] {};
    // The character creation and start-city screens, closed at the login confirmation.
    void (*closeCreationScreens)() = [] {};
    // The front-end dialogs a login error closes: the pending dialog and the profession,
    // character-creation, shard-choice and start-city screens.
    void (*closeFrontEndDialogs)() = [] {};
    // The waiting gump in its "Closing..." variant (its second flag set): its button returns
    // to the main menu.
    void (*openClosingWaitingGump)(LoginScreen owner, const char* text) = [](LoginScreen, const char*) {};
    // The selected character leaves the character list; the selection moves one up (not
    // below the first).
    void (*removeSelectedCharacter)() = [] {};

    // --- application services ----------------------------------------------------------
    void (*setWindowTitle)(const char* text) = [](const char*) {};
    void (*showSystemMessage)(int32_t hue, int32_t font, const char* text) = [](int32_t, int32_t, const char*) {};
    // Saves the next-login key (NextLoginKey).
    void (*saveNextLoginKey)(uint8_t key) = [](uint8_t) {};
    // The hardware profile now, the one saved (false when none), and saving one.
    bool (*currentProfile)(HardwareProfile& out) = [](HardwareProfile&) { return false; };
    bool (*savedProfile)(HardwareProfile& out) = [](HardwareProfile&) { return false; };
    void (*saveProfile)(const HardwareProfile& profile) = [](const HardwareProfile&) {};
    // The client's time zone in whole hours.
    int32_t (*timeZoneHours)() = [] { return 0; };
    // The three-letter user language code.
    const char* (*userLanguageCode)() = [] { return ""; };
    // The saved text hues of a character slot become the current ones.
    void (*useCharacterHues)(int32_t slot) = [](int32_t) {};
    // CApp::SelectConnection (socket handle).
    void (*selectConnection)(int32_t handle) = [](int32_t) {};
    // CApp::ResetWorld.
    void (*resetWorld)() = [] {};
    // UnicodeSetStyle(0) before a character is created.
    void (*resetTextStyle)() = [] {};
    // Clears the flag that opens the skill window on the next skill list.
    void (*clearSkillGumpFlag)() = [] {};

    // --- entering the world (FinishLogin) -------------------------------------------------
    // Login complete: true when the front end finishes the login later itself (a message
    // box is still to be dismissed), false to finish it now.
    bool (*deferLoginComplete)() = [] { return false; };
    // Reads the per-character configuration and the macros.
    void (*loadCharacterSettings)() = [] {};
    // Makes the game view visible and rebuilds the typed-input line's prompt.
    void (*showGameView)() = [] {};
    // Closes the transient gumps, loads the desktop and recreates the edge gumps when
    // they are enabled.
    void (*restoreDesktop)() = [] {};
    // Centres the circle of transparency and restores the window mode and size.
    void (*restoreWindow)() = [] {};
};

// The table in force.
extern LoginHooks loginHooks;
