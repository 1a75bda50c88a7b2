// What the gump framework asks of the layers above it: the windows whose classes live in
// the in-game, front-end and chat layers (overhead speech, status bars, the radar, the shop
// bill, the tooltip box, the waiting box, the editing kinds of the keyboard focus), the game
// view and the player's war mode. The composition root fills the table at start-up; every
// entry starts as a safe do-nothing (no bark is attached or expires, no tooltip is made, no
// war mode), so the framework runs alone in tests, which set fakes where they need them.
#pragma once
#include "core/HookTable.h"
#include <cstdint>

class CGump;
class CObj;
class CUnicodeString;

struct UiHooks {
    // --- overhead speech (bark gumps) ---
    // The gump a bark hangs on (it follows that gump to the front and when it moves), or null.
    CGump* (*barkAttachedGump)(CGump* bark) = [](CGump*) -> CGump* {
        HookNotWired("UiHooks::barkAttachedGump");
        return nullptr;
    };
    // The bark's speaker, or null for a system line.
    CObj* (*barkSpeaker)(CGump* bark) = [](CGump*) -> CObj* {
        HookNotWired("UiHooks::barkSpeaker");
        return nullptr;
    };
    // True when the bark's display time has run out at tick `now`.
    bool (*barkExpired)(CGump* bark, uint32_t now) = [](CGump*, uint32_t) {
        HookNotWired("UiHooks::barkExpired");
        return false;
    };
    // After the player stepped: a bark follows its speaker, then its stack is fitted into the view.
    void (*barkFollowSpeaker)(CGump* bark) = [](CGump*) { HookNotWired("UiHooks::barkFollowSpeaker"); };

    // --- windows of the layers above ---
    // The bill of a shop window (brought to the front with it), or null.
    CGump* (*shopBill)(CGump* shop) = [](CGump*) -> CGump* {
        HookNotWired("UiHooks::shopBill");
        return nullptr;
    };
    // The x of the leftmost and rightmost and the y of the topmost and bottommost member of
    // a status bar's dock group; false when the bar is in none.
    bool (*dockGroupBounds)(CGump* status, int32_t* left, int32_t* right, int32_t* top,
                            int32_t* bottom) = [](CGump*, int32_t*, int32_t*, int32_t*, int32_t*) {
        HookNotWired("UiHooks::dockGroupBounds");
        return false;
    };
    // Refreshes a status bar's contents (once per presented frame).
    void (*updateStatusGump)(CGump* status) = [](CGump*) { HookNotWired("UiHooks::updateStatusGump"); };
    // The radar's per-update step (throttled update, blinking player dot).
    void (*radarUpdate)(CGump* radar) = [](CGump*) { HookNotWired("UiHooks::radarUpdate"); };
    // The former keyboard-focus gump of an editing kind ends its editing.
    void (*endEditing)(CGump* former) = [](CGump*) { HookNotWired("UiHooks::endEditing"); };
    // A server request to close a server-described gump.
    void (*closeGenericByServer)(CGump* generic, int32_t gumpId, int32_t button) = [](CGump*, int32_t, int32_t) {
        HookNotWired("UiHooks::closeGenericByServer");
    };
    // Makes the tooltip box for a text, linked as the topmost gump; null for none.
    CGump* (*makeTooltip)(const char16_t* text) = [](const char16_t*) -> CGump* {
        HookNotWired("UiHooks::makeTooltip");
        return nullptr;
    };
    // The numbered language sections of the user's language (loaded on first use): the
    // entry count of a section (-1 when it does not exist) and one entry's text.
    int32_t (*languageSectionCount)(const char* section) = [](const char*) {
        HookNotWired("UiHooks::languageSectionCount");
        return -1;
    };
    bool (*languageSectionText)(const char* section, int32_t index, CUnicodeString* out) = [](const char*, int32_t,
                                                                                              CUnicodeString*) {
        HookNotWired("UiHooks::languageSectionText");
        return false;
    };
    // The skill groups of the character (gump manager start-up).
    void (*loadSkillGroups)() = [] { HookNotWired("UiHooks::loadSkillGroups"); };
    // Writes them (after every change of the groups and with the desktop).
    void (*saveSkillGroups)() = [] { HookNotWired("UiHooks::saveSkillGroups"); };
    // The background art is cleared and everything redrawn (after closing transient gumps).
    void (*resetBackgroundAndRedraw)() = [] { HookNotWired("UiHooks::resetBackgroundAndRedraw"); };

    // --- what the controls ask of the front end and the game ---
    // Back to the main menu (closes the gumps, the waiting box among them).
    void (*returnToMainMenu)() = [] { HookNotWired("UiHooks::returnToMainMenu"); };
    // A system line at the bottom of the game view.
    void (*showSystemMessage)(int32_t hue, int32_t font, const char* text) = [](int32_t, int32_t, const char*) {
        HookNotWired("UiHooks::showSystemMessage");
    };
    // True while a target cursor is up.
    bool (*targetingInProgress)() = [] {
        HookNotWired("UiHooks::targetingInProgress");
        return false;
    };
    // Puts up the target cursor of a kind; `onTarget` receives the world object picked (null
    // for a place of the map or a cancel).
    void (*setTargetCursor)(int32_t kind, void (*onTarget)(CObj* picked)) = [](int32_t, void (*)(CObj*)) {
        HookNotWired("UiHooks::setTargetCursor");
    };
    void (*clearTargetCursor)() = [] { HookNotWired("UiHooks::clearTargetCursor"); };
    // A press on an HTML box: a server target cursor up in its object mode is answered with
    // the customer of the game masters' current help-queue entry when that object exists.
    void (*answerTargetWithCustomer)() = [] { HookNotWired("UiHooks::answerTargetWithCustomer"); };
    // The shard list picked a shard (the shard choice closes the list).
    void (*chooseShard)(CGump* list, int32_t id, const char* name) = [](CGump*, int32_t, const char*) {
        HookNotWired("UiHooks::chooseShard");
    };
    // The ping sort measures the servers first.
    void (*pingServers)() = [] { HookNotWired("UiHooks::pingServers"); };
    // The shard list closed without a pick: the main menu comes back (made when none is
    // open), the login connection is closed and the window title set back.
    void (*shardListAbandoned)() = [] { HookNotWired("UiHooks::shardListAbandoned"); };
    // The front end's step after every gump update, in the front end and in the world alike:
    // a login end that waits for a message box runs once the box is gone, however it closed.
    void (*frontEndUpdate)() = [] { HookNotWired("UiHooks::frontEndUpdate"); };

    // The options window's scroll bar: an arrow step (down 1, up 0) and a thumb drag.
    void (*optionsScrollStep)(CGump* options, int32_t down, CGump* bar) = [](CGump*, int32_t, CGump*) {
        HookNotWired("UiHooks::optionsScrollStep");
    };
    void (*optionsScrollThumb)(CGump* options, int32_t position, int32_t length, CGump* bar) =
        [](CGump*, int32_t, int32_t, CGump*) { HookNotWired("UiHooks::optionsScrollThumb"); };

    // A hue window opened by the options window closed: the hue picked, or -1 when cancelled.
    void (*optionsColorPicked)(int32_t hue) = [](int32_t) { HookNotWired("UiHooks::optionsColorPicked"); };

    // --- links of the HTML text boxes ---
    // Opens a web address in the user's browser: only a well-formed http or https address is
    // opened, and the game leaves full screen first; false when refused or not started.
    bool (*openWebLink)(const char* url) = [](const char*) {
        HookNotWired("UiHooks::openWebLink");
        return false;
    };
    // Sends a command with a text on the messenger connection (an internal link's target).
    void (*sendMessengerCommand)(int32_t command, const char16_t* text) = [](int32_t, const char16_t*) {
        HookNotWired("UiHooks::sendMessengerCommand");
    };

    // --- the world under the pointer ---
    // The play-area offset of the game view in the window (added for gumps placed on it).
    void (*playAreaOffset)(int32_t* x, int32_t* y) = [](int32_t* x, int32_t* y) {
        HookNotWired("UiHooks::playAreaOffset");
        *x = *y = 0;
    };
    // The game view gump, or null.
    CGump* (*gameView)() = []() -> CGump* {
        HookNotWired("UiHooks::gameView");
        return nullptr;
    };
    // True while the player is in war mode.
    bool (*playerInWarMode)() = [] {
        HookNotWired("UiHooks::playerInWarMode");
        return false;
    };
    // The map facet the server put the player on (0 = the first).
    int32_t (*mapFacet)() = [] {
        HookNotWired("UiHooks::mapFacet");
        return 0;
    };
    // The server-made object drawn at a point of the game view (view coordinates), or null.
    CObj* (*objectAt)(int32_t x, int32_t y) = [](int32_t, int32_t) -> CObj* {
        HookNotWired("UiHooks::objectAt");
        return nullptr;
    };

    // --- sounds of the world and effect sequences ---
    // A sound (from the server or a sequence's replay) is played at a map point (full volume
    // scale, once, no pitch change, no duplicate of a sound already playing).
    void (*playSoundAt)(int32_t sound, int32_t x, int32_t y, int32_t z) = [](int32_t, int32_t, int32_t, int32_t) {
        HookNotWired("UiHooks::playSoundAt");
    };
    // Makes a sound the looping ambient sound.
    void (*setAmbient)(int32_t sound) = [](int32_t) { HookNotWired("UiHooks::setAmbient"); };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("barkAttachedGump", &UiHooks::barkAttachedGump);
        visit("barkSpeaker", &UiHooks::barkSpeaker);
        visit("barkExpired", &UiHooks::barkExpired);
        visit("barkFollowSpeaker", &UiHooks::barkFollowSpeaker);
        visit("shopBill", &UiHooks::shopBill);
        visit("dockGroupBounds", &UiHooks::dockGroupBounds);
        visit("updateStatusGump", &UiHooks::updateStatusGump);
        visit("radarUpdate", &UiHooks::radarUpdate);
        visit("endEditing", &UiHooks::endEditing);
        visit("closeGenericByServer", &UiHooks::closeGenericByServer);
        visit("makeTooltip", &UiHooks::makeTooltip);
        visit("languageSectionCount", &UiHooks::languageSectionCount);
        visit("languageSectionText", &UiHooks::languageSectionText);
        visit("loadSkillGroups", &UiHooks::loadSkillGroups);
        visit("saveSkillGroups", &UiHooks::saveSkillGroups);
        visit("resetBackgroundAndRedraw", &UiHooks::resetBackgroundAndRedraw);
        visit("returnToMainMenu", &UiHooks::returnToMainMenu);
        visit("showSystemMessage", &UiHooks::showSystemMessage);
        visit("targetingInProgress", &UiHooks::targetingInProgress);
        visit("setTargetCursor", &UiHooks::setTargetCursor);
        visit("clearTargetCursor", &UiHooks::clearTargetCursor);
        visit("answerTargetWithCustomer", &UiHooks::answerTargetWithCustomer);
        visit("chooseShard", &UiHooks::chooseShard);
        visit("pingServers", &UiHooks::pingServers);
        visit("shardListAbandoned", &UiHooks::shardListAbandoned);
        visit("frontEndUpdate", &UiHooks::frontEndUpdate);
        visit("optionsScrollStep", &UiHooks::optionsScrollStep);
        visit("optionsScrollThumb", &UiHooks::optionsScrollThumb);
        visit("optionsColorPicked", &UiHooks::optionsColorPicked);
        visit("openWebLink", &UiHooks::openWebLink);
        visit("sendMessengerCommand", &UiHooks::sendMessengerCommand);
        visit("playAreaOffset", &UiHooks::playAreaOffset);
        visit("gameView", &UiHooks::gameView);
        visit("playerInWarMode", &UiHooks::playerInWarMode);
        visit("mapFacet", &UiHooks::mapFacet);
        visit("objectAt", &UiHooks::objectAt);
        visit("playSoundAt", &UiHooks::playSoundAt);
        visit("setAmbient", &UiHooks::setAmbient);
    }
};
static_assert(HookTableListsEveryEntry<UiHooks>());

extern UiHooks uiHooks;
