#include "ingame/TextManager.h"
#include "core/KVReport.h"

namespace TextManager {
void startup() {}
void shutdown() { KVReport::verbose("TextManager::shutdown\n"); }
void CloseJournalFile() {}
} // namespace TextManager
