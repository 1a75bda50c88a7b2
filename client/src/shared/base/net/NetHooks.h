// What the connection code calls in the application and in the windows: system messages,
// the waiting gump, the login-server choice and account login, server switching. Each subsystem sets its entries when it starts;
// an entry left null does nothing (and answers false or 0).
#pragma once
#include <cstdint>

struct ShardConnection;

namespace NetHooks {

// ShowSystemMessage (hue, font, text).
extern void (*ShowSystemMessage)(int32_t hue, int32_t font, const char* text);
// CApp::ClearWorldForSwitch and CApp::SwitchServer.
extern void (*ClearWorldForSwitch)();
extern void (*SwitchServer)(ShardConnection* connection);
// True while a waiting gump is shown.
extern bool (*WaitingGumpShown)();
// Deletes the object held on the mouse, if any, and opens the modal waiting gump with
// the text "Connection lost", which becomes the current waiting gump.
extern void (*OpenConnectionLostGump)();
// ChooseServer with 0: fills the address (host order) and port of the login server;
// false when none is configured.
extern bool (*ChooseLoginServer)(uint32_t& address, uint16_t& port);
// CApp::VerifyAccount with the saved account name, password and flag.
extern void (*VerifyAccount)();

// Sets every entry back to null.
void Reset();

} // namespace NetHooks
