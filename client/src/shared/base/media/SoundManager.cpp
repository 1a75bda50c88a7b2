#include "media/SoundManager.h"

namespace SoundManager {
void Service() {}
} // namespace SoundManager
