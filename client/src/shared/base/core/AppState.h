// Application flags that the connections consult. They belong to the application object;
// they live here until it exists.
#pragma once

// Set by the first exit handler: record access and music refuse work from then on.
extern bool shutdownSequenceStarted;

namespace AppState {
// Set just before the quit message is posted (and while bulk deletions run): polls and
// flushes of a closed socket then do nothing.
extern bool quitting;
// Set while the player is in the world (login confirmation, map change), cleared when a
// server is chosen.
extern bool inWorld;
} // namespace AppState
