#include "media/MusicManager.h"
#include "core/AppState.h"
#include "core/KVReport.h"

namespace MusicManager {
void CMusicManager() {}
void shutdown() { KVReport::verbose("MusicManager::shutdown\n"); }
void PlaySong(int32_t, int32_t, int32_t) {
    if (shutdownSequenceStarted) return;
}
void OnSongEnd() {}
void Update() {}
} // namespace MusicManager
