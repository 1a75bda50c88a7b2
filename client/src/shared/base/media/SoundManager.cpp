#include "media/SoundManager.h"
#include "core/KVReport.h"

namespace SoundManager {
void CSoundManager() {}
void shutdown() { KVReport::verbose("SoundManager::shutdown\n"); }
void Init() {}
void Service() {}
} // namespace SoundManager
