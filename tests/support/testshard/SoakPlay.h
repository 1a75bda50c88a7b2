// The soak shard's game: a long, seeded, legal play against the real client from the
// server's side. Every step is drawn from one seed: the player walks (the client's own
// requests, answered, now and then refused), is teleported near and far, across the wrap
// seams and to the map's edges; mobiles of every size come, walk, leave range, come back and
// die; items, stacks, multis, nested containers and corpses come and go, some under a serial
// used before; effects fly at things that then move or go; windows are opened on objects that
// then go; the player dies and is resurrected; weather, light and seasons change; the world
// set-up is sent again with windows open; the session ends (the shard's closing box, or the
// connection lost) with lights set, sequences playing and being recorded, windows open and
// a walk under way, and the player logs in again from the main menu, where what the new
// world sent is checked against what the client reports. Steps also give the client input
// (clicks, double clicks, drags, keys, typed lines) for the harness to play through the
// control channel.
//
// The steps are drawn from the seed, and the answers to what the client sends from a stream
// of their own, so the client's timing takes no draws from the steps. What the client does
// still counts: its walks, once answered, move the player, and later steps place things
// around the player and choose among what is in range. A run played again brings the same
// scenes in the same order until the client's walking first differs; the step log holds
// every choice as it was made.
#pragma once
#include "support/testshard/ShardMessages.h"
#include "support/testshard/TestShard.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kvtest {

class SoakPlay {
public:
    // One thing the harness does in a step: messages to the client, a control-channel
    // command, or frames to wait for (the client's messages are answered meanwhile); the
    // end of the session, the way back into the world, or a check of the client's state.
    //   EndSession: `command` "closing-box" (the shard sends 0x53 code 0 and the box's Enter
    //     returns to the main menu) or "lost-connection" (the shard drops the game
    //     connection; Enter on the box that tells it returns to the main menu). What the
    //     client sends meanwhile goes unanswered. The harness fails when the main menu does
    //     not come.
    //   LogIn: from the main menu the account is typed again and the road played up to the
    //     play request; then `messages` (the login confirmation ... login complete) and the
    //     demo world around the player at (64, 64).
    //   Check: `command` "state NAME=VALUE ..." (the control channel's state answer must
    //     hold each) or "object SERIAL none" (no object of the serial in the client's world);
    //     `why` says what a difference means. With `frames` above 0 it must hold within that
    //     many frames (the harness asks again every few frames, answering the client).
    struct Action {
        enum Kind { Send, Input, Frames, EndSession, LogIn, Check } kind = Send;
        std::vector<Bytes> messages;
        std::string command;
        int frames = 0;
        std::string why;
    };
    struct Step {
        uint64_t index = 0;
        std::string what; // a line for the step log
        std::vector<Action> actions;
        // The step sends the world set-up again (login confirmation, login complete): the
        // harness then expects the client's answers to a login confirmation.
        bool worldSetUp = false;
    };
    struct Figures {
        uint64_t steps = 0;
        uint64_t made = 0;      // objects the shard put into the world (every 0x1A, 0x78, 0x25, 0x2E of a new serial)
        uint64_t destroyed = 0; // objects it took out (0x1D, and those of a container or mobile that went)
        uint64_t answered = 0;  // client messages answered
        uint64_t walks = 0, refusals = 0;
    };

    // The player `player` stands at (x, y) after login; the screen is `width` x `height`.
    SoakPlay(uint64_t seed, uint32_t player, uint16_t x, uint16_t y, int width = 640, int height = 480);

    // The world the soak adds to the login (sent once the client is in the world).
    std::vector<Bytes> opening();
    // The client was started again and logged in (the player at (x, y)): the world it knew
    // is gone.
    void loggedInAgain(uint16_t x, uint16_t y);
    // The client has just logged in (again): its next walk request is the first of the
    // session.
    void newSession();
    Step next();
    // The answers to one client message (empty when the soak has none: the harness then asks
    // the demo's answers).
    bool answer(const Bytes& message, std::vector<Bytes>& out);

    // Scenes left out while a fault they show is being fixed (comma-separated): "seam" (walking
    // across a wrap seam), "flight-teleport" (the player teleported while effects fly),
    // "menu-return" (every end of the session and login again), "lost-connection" (the
    // session ends by the shard's closing box only), "login-error-box" (no 0x53 box before
    // the second login confirmation), "reset-lights" (no light levels set before the end of
    // the session or checked after the login again or a second login confirmation),
    // "reset-recording" (no sequence recorded across the end of the session, no recording
    // checked after it), "lost-under-box" (no server's box up when the connection is lost).
    void avoid(const std::string& scenes);
    // What the client did against the play, found while answering it (empty when nothing):
    // the harness fails with it.
    const std::string& problem() const { return m_problem; }

    const Figures& figures() const { return m_figures; }
    size_t objects() const { return m_objects.size(); }
    uint16_t playerX() const { return m_px; }
    uint16_t playerY() const { return m_py; }

    // The map the soak plays on: facet 0's size (the world wraps at its width and height).
    static constexpr int MAP_WIDTH = 5120, MAP_HEIGHT = 4096;
    // Objects beyond this many cells from the player are out of its update range.
    static constexpr int RANGE = 18;

private:
    struct Object {
        uint32_t serial = 0;
        bool mobile = false;
        uint16_t graphic = 0; // body of a mobile; an item's art (0x4000 and up: a multi)
        uint16_t amount = 1, hue = 0;
        int x = 0, y = 0;
        int8_t z = 0;
        uint8_t direction = 0;
        uint32_t container = 0; // an item in a container
        uint32_t wornBy = 0;    // an item worn by a mobile
        uint8_t layer = 0;
        bool isContainer = false, isCorpse = false, isBook = false;
    };

    // Draws.
    uint32_t below(uint32_t n) { return n ? uint32_t(m_rng() % n) : 0; }
    bool chance(uint32_t percent) { return below(100) < percent; }
    int between(int lo, int hi) { return lo + int(below(uint32_t(hi - lo + 1))); }
    uint32_t answerBelow(uint32_t n) { return n ? uint32_t(m_answers() % n) : 0; }

    // The world model.
    uint32_t newSerial(bool mobile);
    // An item serial; an object still standing under it is deleted first (into `out`).
    uint32_t freshItemSerial(std::vector<Bytes>& out);
    Object* find(uint32_t serial);
    const Object* pick(bool (*fits)(const Object&));
    int distance(const Object& o) const;
    int wrapX(int x) const { return ((x % MAP_WIDTH) + MAP_WIDTH) % MAP_WIDTH; }
    int wrapY(int y) const { return ((y % MAP_HEIGHT) + MAP_HEIGHT) % MAP_HEIGHT; }
    // The message that shows an object as the model has it (0x1A, 0x25, 0x2E or 0x78).
    Bytes show(const Object& o) const;
    // Takes an object out of the model with everything it holds or wears (counted).
    void forget(uint32_t serial);
    // The screen point of a cell (the player stands at the view's middle).
    void screenOf(int x, int y, int z, int& sx, int& sy) const;

    // Builders of the world's pieces (each adds to the model and returns what shows it).
    std::vector<Bytes> makeMobile(int x, int y, uint16_t body);
    std::vector<Bytes> makeItem(int x, int y, uint16_t graphic, uint16_t amount);
    std::vector<Bytes> makeContainer(int x, int y, bool nested);
    std::vector<Bytes> makeCorpse(int x, int y, uint32_t from);
    std::vector<Bytes> makeBook(int x, int y);
    std::vector<Bytes> surroundings(int count);
    // Messages that take every object out of range and report them gone.
    std::vector<Bytes> dropOutOfRange();

    // The steps.
    void walkKeys(Step& s);
    void runWithMouse(Step& s);
    void teleport(Step& s, int kind);
    void spawn(Step& s);
    void moveMobiles(Step& s);
    void leaveAndReturn(Step& s);
    void groundItems(Step& s);
    void containers(Step& s);
    void moveItem(Step& s);
    void corpseScene(Step& s);
    void deleteSome(Step& s);
    void reuseSerial(Step& s);
    void playerDeath(Step& s);
    void effects(Step& s);
    void flightAndTeleport(Step& s, const Object& target);
    void windows(Step& s);
    void environment(Step& s);
    void speech(Step& s);
    void worldSetUp(Step& s);
    void clicks(Step& s);
    void drag(Step& s);
    void hoverAndGo(Step& s);
    void keys(Step& s);
    void sessionEnd(Step& s);
    void endSession(Step& s, bool lostConnection);

    // The windows, lights, sequences and walk of a session about to end.
    void sessionState(Step& s, bool lostConnection);
    void check(Step& s, const std::string& command, const std::string& why, int withinFrames = 0);

    void send(Step& s, std::vector<Bytes> messages);
    void send(Step& s, Bytes message) { send(s, std::vector<Bytes>{std::move(message)}); }
    void input(Step& s, const std::string& command);
    void frames(Step& s, int n);
    void note(Step& s, const std::string& text);
    shardmsg::PlayerUpdate self() const;

    std::mt19937_64 m_rng;
    std::mt19937_64 m_answers;
    uint32_t m_player;
    int m_px, m_py;
    int8_t m_pz = 0;
    uint8_t m_facing = 4;
    bool m_dead = false;
    bool m_avoidSeam = false, m_avoidFlightTeleport = false;
    bool m_avoidMenuReturn = false, m_avoidLostConnection = false, m_avoidLoginErrorBox = false;
    bool m_avoidResetLights = false, m_avoidResetRecording = false, m_avoidLostUnderBox = false;
    // The next walk request is the first of a new session (its sequence is 0).
    bool m_firstWalk = true;
    std::string m_problem;
    int m_width, m_height;
    std::map<uint32_t, Object> m_objects;
    std::vector<uint32_t> m_freedMobiles, m_freedItems; // serials to use again
    uint32_t m_nextMobile = 0x00000300, m_nextItem = 0x40000300;
    uint32_t m_held = 0;  // the item the client picked up
    uint32_t m_last = 0;  // the object made last
    uint32_t m_again = 0; // the serial the next new object takes
    Figures m_figures;
};

} // namespace kvtest
