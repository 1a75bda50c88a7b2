#include "media/MusicManager.h"

namespace MusicManager {
void Update() {}
} // namespace MusicManager
