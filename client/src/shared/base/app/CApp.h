// The application object: started once by WinMain, it owns the install path, reads the
// settings at start, and runs the per-frame update that drives input, the game clock, the
// speech throttle, the world tick and the keep-alive message. It also carries the small
// services that many parts of the program use: text commands, war mode, server prompts
// answered by targeting, typed-character dispatch and the target cursor.
#pragma once
#include <cstdint>
#include <string>

// The macro services of the application (CApp::StartMacro and the macro list) live with
// the macros.
#include "ui/Macros.h"

// What the pointer picked when a target cursor was up: a world object (with its serial), a
// static of the map or a land tile; its place and its graphic (0 for land).
struct PickedTarget {
    enum Kind { GROUND = 2, OBJECT = 1, STATIC = 3 };
    bool isWorldObject = false;
    uint32_t serial = 0;
    int x = 0, y = 0, z = 0;
    int kind = GROUND;
    uint16_t graphic = 0;
};
using TargetCallback = void (*)(const PickedTarget* target);

namespace CApp {

constexpr uint32_t INPUT_TICK_MS = 33;  // the input step runs when at least this much passed
constexpr uint32_t WORLD_TICK_MS = 76;  // the world step, with the drawing
constexpr uint32_t KEEP_ALIVE_SECONDS = 60;
constexpr int CURSOR_NORMAL = 17;
constexpr int CURSOR_TARGET = 19;

// --- life cycle -------------------------------------------------------------------------
void startup();
void shutdown();
bool isStarted();
// The handler of failed allocations: a message box, then the program ends with exit code 1.
[[noreturn]] void OutOfMemory();

// Full paths of a data file on the hard disk and on the CD; each returns one buffer of its
// own that the next call overwrites.
const char* GetDataPath(const char* name);
const char* get_CDpath(const char* name);

// Milliseconds between two frames of the frame clock; fixed at 50 by startup.
extern uint32_t frameInterval;

// --- the per-frame update ---------------------------------------------------------------
void Update(int noDraw);

// The clocks of the update: the frame tick (ms) and the system time (whole seconds) taken at
// its start, and the references of its steps.
extern uint32_t currentTick;
extern uint32_t currentTime;
extern uint32_t inputReference;
extern uint32_t secondReference;
extern uint32_t worldReference;
extern uint32_t keepAliveReference;

// The update's clocks: the platform's tick count and wall clock in seconds (a test drives
// both with the platform's fakes).
uint32_t TickCount();
uint32_t SecondsNow();

// The game clock: set by the server's time-of-day message and advanced once a second, with
// twenty seconds to the game minute.
struct GameClock {
    int hour = 0;   // 0-23
    int minute = 0; // 0-59
    int second = 0; // 0-19
};
extern GameClock gameClock;
void SetGameClock(int hour, int minute, int second);

// --- speech throttle --------------------------------------------------------------------
extern int32_t spamCounter;
extern uint32_t lastDrainTick;
bool SpeechAllowed();
void AddSpeechCost(int32_t cost);
void QueueSpeech(const char* text, int value, int mode);
void QueueSpeech(const char16_t* text, int value, int mode);
void FlushSpeechQueue();
void ReportSpeechQueued();
// Number of lines waiting in the queue.
int QueuedSpeechCount();
void ClearSpeechQueue();

// --- text commands, prompts and targeting -------------------------------------------------
void SendTextCommand(int type, const char* text);
// The death-choice message 0x2C on the current connection (nothing without one).
void SendDeathChoice(uint8_t choice);
void StartPrompt(const char* name, int type, int number);
void FinishPrompt(const PickedTarget* target);
extern bool targeting;
extern std::string promptName;
extern int promptType;
extern int promptNumber;
// The function that receives the picked target while the target cursor is up.
extern TargetCallback targetCallback;
void SetTargetCursor();
void ClearTargetCursor();

// --- war mode ---------------------------------------------------------------------------
// The pending request (-1 = none, else the state asked for) and the three fighting-style
// bytes sent after the state, in their order on the wire.
extern int warModeRequest;
extern uint8_t warModeBytes[3];
// The player's war mode is its mobile's flag (false without a player), which the server
// sets with 0x72 and with the status flags; a ghost's body marks the player as dead.
bool IsPlayerAtWar();
bool IsPlayerDead();
// Asks the server for war (1), peace (0) or the opposite of the player's mode (-1); a dead
// player first answers the death screen; the mobile under the pointer loses its highlight.
void RequestWarMode(int state);
// The server's answer: the player's flag (listed anew, so that it is drawn in its new
// stance), the player's status bars redrawn and the paperdoll's button art changed.
void SetWarMode(int state);
// The art of the player's paperdoll war/peace button: normal, pressed, hover.
void WarModeButtonArt(bool war, uint16_t art[3]);

// --- typed characters -------------------------------------------------------------------
// The direction (0-7) of a keyboard step code -1 to -8, or -1 for any other code.
int KeyStepDirection(int code);
// Typed characters, pasted text and key commands: Escape answers a pending server prompt or
// cancels the target cursor, else goes (like Tab) to the keyboard-focus gump; -1 to -8 step
// from the keyboard; anything else goes to the focus gump or to the typed-input line.
void HandleCharacter(int code);

// --- the picture --------------------------------------------------------------------------
// Zeroes the whole back buffer.
void ClearBackBuffer();
// Zeroes the game view's rows of the circular back buffer, following its wrap.
void ClearGameView();
// Everything of the world the player stood in goes (the login confirmation, the return to
// the main menu, the quit): effects and sequences, the picture's ring, facet and season, the
// light levels, the objects but the player, the map, the walk and paths, the weather, and
// what names the old world's objects.
void ResetWorld();
// Everything of the game connection goes (the main connection lost, the return to the main
// menu): a recording, the target cursor and prompts, queued speech and requests, the party
// and what the server told of the character.
void EndSession();
// Creates the player mobile with the player serial kept by the object manager.
void LoadPlayerFile();
// With the FrameCounter setting on, redraws the typed-input line (and its frame counter) in
// the current speech hue and font; called at the end of every drawn frame.
void RedrawInputLine();

// What the world asks of the application: whether a target cursor is up or the player is in
// war mode (the mobile under the pointer then shows its notoriety hue) and the tick of the current frame (an action
// that starts stamps it as the mobile's last activity).
void InstallWorldHooks();

} // namespace CApp

// A pseudo-random number below n (0 for n below 1).
int RandomBelow(int n);
