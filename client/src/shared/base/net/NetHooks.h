// What the connection code asks of the layers above it: system messages, the waiting gump,
// the login-server choice and account login, server switching, the frame drawn while a
// lost connection waits, the target cursor, and the messenger's received lines. The
// composition root (app) fills the table at start-up; every entry starts as a safe
// do-nothing (answering false or nothing), so the connections run alone in tests, which set
// fakes where they need them. Server messages reach the windows through the dispatch table
// of PacketManager, which app fills the same way.
#pragma once
#include "core/HookTable.h"
#include <cstdint>

struct ShardConnection;

struct NetHooks {
    // ShowSystemMessage (hue, font, text).
    void (*showSystemMessage)(int32_t hue, int32_t font, const char* text) = [](int32_t, int32_t, const char*) {
        HookNotWired("NetHooks::showSystemMessage");
    };
    // CApp::SwitchConnection: the game goes to another connection when the main one is lost
    // (the character left saved, the session ended, the world cleared, the next character's
    // files read).
    void (*switchConnection)(ShardConnection* connection) = [](ShardConnection*) {
        HookNotWired("NetHooks::switchConnection");
    };
    // CApp::EndSession: what the main connection started or asked for ends with it (run
    // once when it is lost and no other connection takes over, before the reconnect).
    void (*endSession)() = [] { HookNotWired("NetHooks::endSession"); };
    // True while a waiting gump is shown.
    bool (*waitingGumpShown)() = [] {
        HookNotWired("NetHooks::waitingGumpShown");
        return false;
    };
    // True while the box of a server's error is up (0x53: why the login at the character list
    // ended, say); the reconnect of a main connection lost meanwhile waits for its dismissal.
    bool (*errorBoxShown)() = [] {
        HookNotWired("NetHooks::errorBoxShown");
        return false;
    };
    // Deletes the object held on the mouse, if any, and opens the modal waiting gump with
    // the text "Connection lost", which becomes the current waiting gump.
    void (*openConnectionLostGump)() = [] { HookNotWired("NetHooks::openConnectionLostGump"); };
    // ChooseServer with 0: fills the address (host order) and port of the login server;
    // false when none is configured.
    bool (*chooseLoginServer)(uint32_t& address, uint16_t& port) = [](uint32_t&, uint16_t&) {
        HookNotWired("NetHooks::chooseLoginServer");
        return false;
    };
    // CApp::VerifyAccount with the saved account name, password and flag.
    void (*verifyAccount)() = [] { HookNotWired("NetHooks::verifyAccount"); };
    // One frame (GraphicManager::drawFrame) while a lost connection waits to reconnect.
    void (*drawFrame)() = [] { HookNotWired("NetHooks::drawFrame"); };
    // CApp::ClearTargetCursor: the target cursor is taken down after a cancel was sent.
    void (*clearTargetCursor)() = [] { HookNotWired("NetHooks::clearTargetCursor"); };
    // An input field waiting for the player to pick someone with the target cursor stops
    // waiting (the cursor was taken by a cancel or a server request).
    void (*forgetPlayerPick)() = [] { HookNotWired("NetHooks::forgetPlayerPick"); };
    // The messenger's handler of one zero-terminated line of 16-bit text (low byte first)
    // at the start of `buffer`; `length` counts its bytes with the terminator.
    void (*messengerLine)(const uint8_t* buffer, int32_t length) = [](const uint8_t*, int32_t) {
        HookNotWired("NetHooks::messengerLine");
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("showSystemMessage", &NetHooks::showSystemMessage);
        visit("switchConnection", &NetHooks::switchConnection);
        visit("endSession", &NetHooks::endSession);
        visit("waitingGumpShown", &NetHooks::waitingGumpShown);
        visit("errorBoxShown", &NetHooks::errorBoxShown);
        visit("openConnectionLostGump", &NetHooks::openConnectionLostGump);
        visit("chooseLoginServer", &NetHooks::chooseLoginServer);
        visit("verifyAccount", &NetHooks::verifyAccount);
        visit("drawFrame", &NetHooks::drawFrame);
        visit("clearTargetCursor", &NetHooks::clearTargetCursor);
        visit("forgetPlayerPick", &NetHooks::forgetPlayerPick);
        visit("messengerLine", &NetHooks::messengerLine);
    }
};
static_assert(HookTableListsEveryEntry<NetHooks>());

// The table in force.
extern NetHooks netHooks;
