// Process-level services of the platform layer: message boxes, named instance locks,
// exit handlers.
#pragma once
#include <functional>
#include <string>

namespace plat {

enum MessageBoxKind { MB_OK_INFO = 0, MB_OK_ERROR = 1, MB_OK_WARNING = 2 };

// Shows a modal message box on the desktop, with or without a window of the program (never
// in headless runs, which have KV_HEADLESS set or SDL's dummy or offscreen video), and always
// writes caption and text to standard error and to the log sink.
void messageBox(const char* text, const char* caption, int kind = MB_OK_INFO);
// Where message-box texts are also logged (set by the report facility).
void setMessageBoxLogSink(std::function<void(const char* caption, const char* text)> sink);
bool isHeadless();
// The text as the box shows it: SDL's own box (where no desktop dialog program answers) never
// wraps, so a long line would run off the screen. Lines longer than `width` are broken at
// spaces; a word longer than that (a path) stays whole on a line of its own.
std::string wrapForMessageBox(const std::string& text, size_t width = 100);

// A named lock held for the life of the process (a flock'ed file in the user's runtime
// folder; the kernel drops it when the process dies).
// acquireNamedLock returns true when this process now holds it, false when another holds it
// or the lock file cannot be made; lockNamed tells those two apart.
enum class LockResult { Acquired, HeldElsewhere, Failed };
LockResult lockNamed(const std::string& name);
bool acquireNamedLock(const std::string& name);
// True when another process holds the named lock (this process not counted).
bool namedLockHeldElsewhere(const std::string& name);
void releaseNamedLock(const std::string& name);

// Registers a function to run at normal process exit (in reverse order of registration).
void atExit(void (*fn)());
// True while the exit handlers run.
bool exitInProgress();
// Ends the process: through the exit handlers, or at once when they are already running.
[[noreturn]] void exitProcess(int code);
// Ends the process at once with the code: no exit handler runs.
[[noreturn]] void exitNow(int code);

} // namespace plat
