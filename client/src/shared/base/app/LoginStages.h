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
// The typed "con": a shard already connected is switched to (one still logging in is once
// its login is confirmed); another gets a connection of its own (OpenShardConnection).
void ConnectToShard(const char* shardName);
// One item of the connection menu; ids are socket handles plus 1 (0 = dismissed).
struct ConnectionMenuItem {
    int32_t id;
    char text[96];
    bool greyed;
};
// Told once when the menu closes: the picked item's id, 0 when it was dismissed.
using ConnectionChosen = void (*)(int32_t id);
// Shows the menu; the game's chooser is the pop-up menu at the pointer (ConnectionMenu.h),
// tests put their own.
using ConnectionChooser = void (*)(const ConnectionMenuItem* items, int32_t count, ConnectionChosen chosen);
void SetConnectionChooser(ConnectionChooser chooser); // null: the game's menu
// -1 chooses from the menu.
void SelectConnection(int32_t handle);
// Shows the menu of the connections; when an item that is not greyed is picked, `then` is
// called with its socket handle (not at all when the menu is dismissed). A new menu
// replaces one still waiting for its answer.
void ChooseConnection(int greyCurrent, void (*then)(int32_t handle));
void CloseChosenConnection();
void SaveConnectionState();
void ClearWorldForSwitch();
void SwitchServer(ShardConnection* connection);
// The switch to another connection, for every road to it (the connection menu, a lost main
// connection, "con", a marked connection's login confirmation): the character left saved
// (its place and its files), the session ended and the world cleared, SwitchServer, and the
// next character's files read once it is in the world there.
void SwitchConnection(ShardConnection* connection);

// Fills the hook tables of the network layer with the application's and the front end's
// services (called once at start-up).
void LinkLoginServices();

} // namespace CApp
