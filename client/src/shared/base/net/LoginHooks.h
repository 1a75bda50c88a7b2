// What the login handlers call above the network layer: the front-end screens (account
// panel, shard choice, character list, creation and waiting gumps), the window title,
// the application's settings and hardware profile, the per-character files, and the
// steps of entering the world. The composition root fills the table at start-up; every
// entry starts as a safe do-nothing (answering false or 0), so a handler runs without
// any screen, and tests put fakes in.
#pragma once
#include "core/HookTable.h"
#include <cstdint>

struct HardwareProfile;

// The screens that own a waiting gump.
enum class LoginScreen { None, Account, CharacterList, StartCity };

struct LoginHooks {
    // --- front-end screens -----------------------------------------------------------------
    bool (*accountScreenExists)() = [] {
        HookNotWired("LoginHooks::accountScreenExists");
        return false;
    };
    void (*setAccountScreenVisible)(bool visible) = [](bool) { HookNotWired("LoginHooks::setAccountScreenVisible"); };
    // The current waiting gump: opened modal over its owner screen, closed (deleted).
    void (*openWaitingGump)(LoginScreen owner, const char* text) = [](LoginScreen, const char*) {
        HookNotWired("LoginHooks::openWaitingGump");
    };
    void (*closeWaitingGump)() = [] { HookNotWired("LoginHooks::closeWaitingGump"); };
    // The shard choice (0xA8) or the scroll-choice list (0x81, with its note): opened,
    // filled in order with each server's text, item id and flag, then linked and shown.
    void (*openShardChoice)(const char* note) = [](const char*) { HookNotWired("LoginHooks::openShardChoice"); };
    void (*addShard)(int32_t id, const char* text, int32_t flag) = [](int32_t, const char*, int32_t) {
        HookNotWired("LoginHooks::addShard");
    };
    void (*showShardChoice)() = [] { HookNotWired("LoginHooks::showShardChoice"); };
    void (*setShardChoiceVisible)(bool visible) = [](bool) { HookNotWired("LoginHooks::setShardChoiceVisible"); };
    // The character list: made, filled, emptied slot by slot, shown, deleted.
    bool (*characterListExists)() = [] {
        HookNotWired("LoginHooks::characterListExists");
        return false;
    };
    void (*createCharacterList)() = [] { HookNotWired("LoginHooks::createCharacterList"); };
    void (*addCharacter)(const char* name, const char* password, int32_t slot) = [](const char*, const char*, int32_t) {
        HookNotWired("LoginHooks::addCharacter");
    };
    void (*removeCharacter)(int32_t slot) = [](int32_t) { HookNotWired("LoginHooks::removeCharacter"); };
    void (*showCharacterList)() = [] { HookNotWired("LoginHooks::showCharacterList"); };
    void (*deleteCharacterList)() = [] { HookNotWired("LoginHooks::deleteCharacterList"); };
    // NewCharacterCallback: the list holds no character.
    void (*newCharacter)() = [] { HookNotWired("LoginHooks::newCharacter"); };
    // The character creation and start-city screens, closed at the login confirmation.
    void (*closeCreationScreens)() = [] { HookNotWired("LoginHooks::closeCreationScreens"); };
    // The front-end dialogs a login error closes: the pending dialog and the profession,
    // character-creation, shard-choice and start-city screens.
    void (*closeFrontEndDialogs)() = [] { HookNotWired("LoginHooks::closeFrontEndDialogs"); };
    // The waiting gump in its "Closing..." variant (its second flag set): its button returns
    // to the main menu.
    void (*openClosingWaitingGump)(LoginScreen owner, const char* text) = [](LoginScreen, const char*) {
        HookNotWired("LoginHooks::openClosingWaitingGump");
    };
    // The selected character leaves the character list; the selection moves one up (not
    // below the first).
    void (*removeSelectedCharacter)() = [] { HookNotWired("LoginHooks::removeSelectedCharacter"); };
    // The waiting gump just opened becomes the login error's box: no longer the current
    // waiting gump (which the login's next steps close), it stays until the player
    // dismisses it, and the end of the login waits for it.
    void (*holdErrorBox)() = [] { HookNotWired("LoginHooks::holdErrorBox"); };

    // --- application services ----------------------------------------------------------
    void (*setWindowTitle)(const char* text) = [](const char*) { HookNotWired("LoginHooks::setWindowTitle"); };
    void (*showSystemMessage)(int32_t hue, int32_t font, const char* text) = [](int32_t, int32_t, const char*) {
        HookNotWired("LoginHooks::showSystemMessage");
    };
    // Saves the next-login key (NextLoginKey).
    void (*saveNextLoginKey)(uint8_t key) = [](uint8_t) { HookNotWired("LoginHooks::saveNextLoginKey"); };
    // The hardware profile now, the one saved (false when none), and saving one.
    bool (*currentProfile)(HardwareProfile& out) = [](HardwareProfile&) {
        HookNotWired("LoginHooks::currentProfile");
        return false;
    };
    bool (*savedProfile)(HardwareProfile& out) = [](HardwareProfile&) {
        HookNotWired("LoginHooks::savedProfile");
        return false;
    };
    void (*saveProfile)(const HardwareProfile& profile) = [](const HardwareProfile&) {
        HookNotWired("LoginHooks::saveProfile");
    };
    // The client's time zone in whole hours.
    int32_t (*timeZoneHours)() = [] {
        HookNotWired("LoginHooks::timeZoneHours");
        return 0;
    };
    // The three-letter user language code.
    const char* (*userLanguageCode)() = [] {
        HookNotWired("LoginHooks::userLanguageCode");
        return "";
    };
    // The saved text hues of a character slot become the current ones.
    void (*useCharacterHues)(int32_t slot) = [](int32_t) { HookNotWired("LoginHooks::useCharacterHues"); };
    // CApp::SelectConnection (socket handle).
    void (*selectConnection)(int32_t handle) = [](int32_t) { HookNotWired("LoginHooks::selectConnection"); };
    // CApp::ResetWorld.
    void (*resetWorld)() = [] { HookNotWired("LoginHooks::resetWorld"); };
    // CApp::ClearBackBuffer.
    void (*clearBackBuffer)() = [] { HookNotWired("LoginHooks::clearBackBuffer"); };
    // UnicodeSetStyle(0) before a character is created.
    void (*resetTextStyle)() = [] { HookNotWired("LoginHooks::resetTextStyle"); };
    // Clears the flag that opens the skill window on the next skill list.
    void (*clearSkillGumpFlag)() = [] { HookNotWired("LoginHooks::clearSkillGumpFlag"); };

    // --- entering the world (FinishLogin) -------------------------------------------------
    // Login complete: true when the front end finishes the login later itself (a message
    // box is still to be dismissed), false to finish it now.
    bool (*deferLoginComplete)() = [] {
        HookNotWired("LoginHooks::deferLoginComplete");
        return false;
    };
    // Reads the per-character configuration and the macros.
    void (*loadCharacterSettings)() = [] { HookNotWired("LoginHooks::loadCharacterSettings"); };
    // Makes the game view visible and rebuilds the typed-input line's prompt.
    void (*showGameView)() = [] { HookNotWired("LoginHooks::showGameView"); };
    // Closes the transient gumps, loads the desktop and recreates the edge gumps when
    // they are enabled.
    void (*restoreDesktop)() = [] { HookNotWired("LoginHooks::restoreDesktop"); };
    // Centres the circle of transparency and restores the window mode and size.
    void (*restoreWindow)() = [] { HookNotWired("LoginHooks::restoreWindow"); };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("accountScreenExists", &LoginHooks::accountScreenExists);
        visit("setAccountScreenVisible", &LoginHooks::setAccountScreenVisible);
        visit("openWaitingGump", &LoginHooks::openWaitingGump);
        visit("closeWaitingGump", &LoginHooks::closeWaitingGump);
        visit("openShardChoice", &LoginHooks::openShardChoice);
        visit("addShard", &LoginHooks::addShard);
        visit("showShardChoice", &LoginHooks::showShardChoice);
        visit("setShardChoiceVisible", &LoginHooks::setShardChoiceVisible);
        visit("characterListExists", &LoginHooks::characterListExists);
        visit("createCharacterList", &LoginHooks::createCharacterList);
        visit("addCharacter", &LoginHooks::addCharacter);
        visit("removeCharacter", &LoginHooks::removeCharacter);
        visit("showCharacterList", &LoginHooks::showCharacterList);
        visit("deleteCharacterList", &LoginHooks::deleteCharacterList);
        visit("newCharacter", &LoginHooks::newCharacter);
        visit("closeCreationScreens", &LoginHooks::closeCreationScreens);
        visit("closeFrontEndDialogs", &LoginHooks::closeFrontEndDialogs);
        visit("openClosingWaitingGump", &LoginHooks::openClosingWaitingGump);
        visit("removeSelectedCharacter", &LoginHooks::removeSelectedCharacter);
        visit("holdErrorBox", &LoginHooks::holdErrorBox);
        visit("setWindowTitle", &LoginHooks::setWindowTitle);
        visit("showSystemMessage", &LoginHooks::showSystemMessage);
        visit("saveNextLoginKey", &LoginHooks::saveNextLoginKey);
        visit("currentProfile", &LoginHooks::currentProfile);
        visit("savedProfile", &LoginHooks::savedProfile);
        visit("saveProfile", &LoginHooks::saveProfile);
        visit("timeZoneHours", &LoginHooks::timeZoneHours);
        visit("userLanguageCode", &LoginHooks::userLanguageCode);
        visit("useCharacterHues", &LoginHooks::useCharacterHues);
        visit("selectConnection", &LoginHooks::selectConnection);
        visit("resetWorld", &LoginHooks::resetWorld);
        visit("clearBackBuffer", &LoginHooks::clearBackBuffer);
        visit("resetTextStyle", &LoginHooks::resetTextStyle);
        visit("clearSkillGumpFlag", &LoginHooks::clearSkillGumpFlag);
        visit("deferLoginComplete", &LoginHooks::deferLoginComplete);
        visit("loadCharacterSettings", &LoginHooks::loadCharacterSettings);
        visit("showGameView", &LoginHooks::showGameView);
        visit("restoreDesktop", &LoginHooks::restoreDesktop);
        visit("restoreWindow", &LoginHooks::restoreWindow);
    }
};
static_assert(HookTableListsEveryEntry<LoginHooks>());

// The table in force.
extern LoginHooks loginHooks;
