// The login stages of the application: the choice of a login server and the connection
// to it, the three stages the front end starts (account login, play, create), the extra
// shard connections of staff characters and the switching between connections.
#pragma once
#include <cstdint>

struct ShardConnection;

namespace CApp {

// Fills the chosen address and port from the login-server table (`which` 0, the login
// server). 0 when no login server is configured or its host cannot be resolved: no
// connection is then attempted.
int ChooseServer(int which);
// The address (host order) and port the next connect uses.
uint32_t ChosenAddress();
uint16_t ChosenPort();

// 1 when connected (or already connected), 0 when every attempt failed.
int ConnectToLoginServer();

// The three stages: each replaces the waiting gump and queues its message on the
// current connection.
void VerifyAccount(const char* account, const char* password, uint8_t nextLoginKey);
void EnterWorld(const char* name, const char* password, int32_t slot);
void CreateCharacter();

// Extra connections of staff characters.
void OpenShardConnection(const char* shardName);
// One item of the connection menu; ids are socket handles plus 1 (0 = dismissed).
struct ConnectionMenuItem {
    int32_t id;
    char text[96];
    bool greyed;
};
// Shows the menu and returns the chosen id, 0 when dismissed. The default chooser has no
// menu to show and returns 0; tests and the game's menu replace it.
using ConnectionChooser = int32_t (*)(const ConnectionMenuItem* items, int32_t count);
void SetConnectionChooser(ConnectionChooser chooser); // null: the default
// -1 chooses from the menu.
void SelectConnection(int32_t handle);
// The chosen socket handle, -1 when none was chosen.
int32_t ChooseConnection(int greyCurrent);
void CloseChosenConnection();
void SaveConnectionState();
void ClearWorldForSwitch();
void SwitchServer(ShardConnection* connection);

// Fills the hook tables of the network layer with the application's and the front end's
// services (called once at start-up).
void LinkLoginServices();

} // namespace CApp
