// The real client, started headless on a demo install folder and driven through its control
// channel, against the scripted login shard: the parts of a run that every end-to-end test
// of the real program shares (start, shots, clicks, the screens of the login road, the way
// into the world). A test fixture derives from it beside ::testing::Test and calls
// prepare() in SetUp and finish() in TearDown.
//
// The frames are kept as BMP files in the install folder (and, when KV_SHOTS names a
// folder, copied there for a person to look at, with the client's log).
#pragma once
#include "support/ClientControl.h"
#include "support/InstallFolder.h"
#include "support/Subprocess.h"
#include "support/testshard/DemoPlay.h"
#include "support/testshard/LoginShard.h"
#include "support/testshard/ShardMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

class ClientRun {
public:
    static constexpr int kStartMs = 60000;
    static constexpr int kWaitMs = 30000;
    static constexpr uint32_t VK_TAB = 9, VK_RETURN = 13, VK_ESCAPE = 27;
    // The controls of the login screens.
    static constexpr int ARROW_X = 623, ARROW_Y = 458, BACK_X = 597, SLOT_X = 340;
    static int slotY(int slot) { return 165 + 40 * slot; }

    // Writes the demo install (without a saved account: the player types it) and points
    // its login.cfg at the shard.
    void prepare();
    // Stops the client; keeps its log beside the pictures, and prints its end on a failure.
    void finish();

    void useLoginPort(uint16_t port);
    // Starts the client (with `extraEnv` besides the headless ones) and takes its control
    // channel.
    void start(const std::vector<std::string>& extraEnv = {});
    // The pointer away from every control, a few frames for the input steps, then the next
    // frame, kept under `name`.
    void shot(const std::string& name);
    // The next frame kept under `name`, as it is (the pointer where it was, no frames
    // waited for).
    void frameNow(const std::string& name);
    // The next frame, kept under `name`, as its pixels (0xRRGGBB, rows from the top).
    std::vector<uint32_t> framePixels(const std::string& name);
    // How many pixels of the box [left, right) x [top, bottom) differ between two frames.
    int changedIn(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int left, int top, int right,
                  int bottom) const;
    // A click, then a few frames: the click reaches its gump in the next input step, and
    // the next click must not come in the same step.
    void tap(int x, int y);
    // Two taps on one point, inside the double-click time.
    void doubleTap(int x, int y);
    // A press at (x, y), the pointer moved in steps to (tx, ty) and released there.
    void drag(int x, int y, int tx, int ty);
    // The game masters' help-queue box (at 10, 10): the right button at its corner puts its
    // menu there (kept under `shotName`), and a tap on the eighth line, "Valid Counselor
    // Call", resolves the call.
    void resolveHelpCall(const std::string& shotName);
    // Whether the last frame shows gump art `id` at (x, y): the pixels around it are those
    // around some place of the demo's art.
    bool showsArt(int x, int y, int32_t id) const;
    // The top-left corner of gump art `id` in the last frame, found by an opaque 4 x 4 block
    // near one of the art's corners. False when the frame does not show it.
    bool findArt(int32_t id, int& x, int& y) const;
    // The same, for an art whose block lies inside [left, right) x [top, bottom).
    bool findArtIn(int32_t id, int left, int top, int right, int bottom, int& x, int& y) const;
    bool showsMainMenu() const { return showsArt(320, 240, 5500); }
    // Pixels of the last frame that are not black.
    int litPixels() const;
    std::string log() const;
    std::string settings() const;

    // Frames, one at a time with `between` run before each (at most 100), until `done` holds.
    bool framesUntil(const std::function<bool()>& done, const std::function<void()>& between);

    // A message from the client on `connection`, the keep-alives and system facts skipped;
    // empty on time-out.
    Bytes next(TestShard& connection, int timeoutMs = kWaitMs);
    // The next message with the id, the others (at most 50) passed over; empty when none came.
    Bytes nextWithId(TestShard& connection, uint8_t id);
    // The client's game messages, each answered as the demo shard answers `player`, until one
    // of `id` (returned); empty (and a failure) when none came. The tip asked for at login is
    // not answered: its window would lie over the town.
    Bytes serveDemoUntil(DemoPlayer& player, uint8_t id);
    // Types the account and password on the account panel (the focus starts on the
    // password field) and logs in; the login server takes the connection and the 0x80.
    void logIn(const std::string& account, const std::string& password, Bytes& accountLogin);
    // From the shard list to the character list: the relay to the game listener and the
    // game login. A client that takes the game listener's address for its own stays on the
    // login connection (the relay's rule), so the game then runs there.
    void relayToGame(const std::vector<shardmsg::Character>& characters);
    void relayToGame(const std::vector<shardmsg::Character>& characters, const std::vector<shardmsg::City>& cities);
    void sendShards();
    // Start, log in as demo, the default shard, the relay: the character list of
    // `characters` is shown.
    void toCharacterList(const std::vector<shardmsg::Character>& characters);
    void toCharacterList(const std::vector<shardmsg::Character>& characters, const std::vector<shardmsg::City>& cities,
                         const std::vector<std::string>& extraEnv);
    // The whole road: start, log in as demo, the default shard, the first of `characters`
    // played with Enter, then the login confirmation at `place` and the world's first
    // messages (`beforeComplete` just before login complete). The client is in the world
    // when it returns (a frame of it is in `control`).
    void enterWorld(const shardmsg::Placement& place,
                    const std::vector<shardmsg::Character>& characters = {{"Aldric", ""}, {"Brenna", "rose"}},
                    const std::vector<Bytes>& beforeComplete = {});
    // The same road into the demo town: the player 0x1234 at (64, 64).
    void enterDemoTown(const std::vector<Bytes>& beforeComplete = {});
    // The same, as the demo shard's `player` (its status and first cell), with the pack it
    // carries.
    void enterDemoTown(DemoPlayer& player);

    InstallFolder install;
    LoginShard shard;
    // The connection the game runs on after the relay.
    TestShard* game = nullptr;
    ClientControl control;
    std::unique_ptr<Subprocess> client;
};

} // namespace kvtest
