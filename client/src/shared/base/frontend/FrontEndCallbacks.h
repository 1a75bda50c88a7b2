// The button callbacks of the front end that no screen of its own installs: the return
// from the game to the main menu, the deferred end of the login, and the fetch of the
// server list from the server-list service; with the logout step they share with the
// character list's back step.
#pragma once
#include <cstddef>
#include <cstdint>

class CClientSock;
class CGump;

// How long one logout may wait for its connection to take the bytes.
constexpr int LOGOUT_FLUSH_MS = 1000;

// Queues the logout message 0x01 on a connection and sends it, waiting at most
// LOGOUT_FLUSH_MS for a peer that takes nothing.
void SendLogoutAndFlush(CClientSock* socket);

// Every connection says goodbye and goes; the program is left as at a fresh start (one
// unconnected game connection, a new messenger connection, the hidden game view and a new
// main menu).
void ReturnToMainMenu(CGump* unused);
// The yes answer of the quit question.
void QuitToMainMenuCallback(CGump* question);

// The login-complete step: the login finishes at once unless a message box of the error
// handler is open; then it finishes when the player dismisses the box.
void FinishLoginCallback(CGump* unused);

// The server-list fetch: connections opened to the shards named in servers.txt (or, when
// it is missing, in servers.tmp fetched from the service). Returns their count.
int FetchServerList(CGump* accountPanel);

// Limits of the fetch: what is read from the service at most, and how long it may take
// (64 KB and 5 seconds unless changed).
void SetServerListLimits(size_t maxBytes, int maxMs);
// The service's port (tests point the fetch at a fake service of their own).
void SetServerListPort(uint16_t port); // 0: the standard port 80

// Percent-encodes `text` for a URL path or query (letters, digits and -._~ stay); false
// when it does not fit into `out`.
bool PercentEncode(const char* text, char* out, size_t outSize);
