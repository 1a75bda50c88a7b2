// The journal of texts seen in the game.
#pragma once

namespace TextManager {
void startup();
// Frees the journal entries.
void shutdown();
// Closes the journal log file when it is open.
void CloseJournalFile();
} // namespace TextManager
