// Application flags that the connections and the world objects consult: kept below every
// layer that reads them, set by the start-up sequence and the window procedure.
#pragma once

// Set by the first exit handler: record access and music refuse work from then on.
extern bool shutdownSequenceStarted;

namespace AppState {
// The one quitting flag: set just before the quit message is posted (and while bulk
// deletions run). Polls and flushes of a closed socket then do nothing, and world-object
// destructors skip their list maintenance.
extern bool quitting;
// Set while the player is in the world (login confirmation, map change), cleared when a
// server is chosen.
extern bool inWorld;
} // namespace AppState
