// The sound effects on eight channels, streamed and ambient sound.
#pragma once

namespace SoundManager {
// Feeds the streaming channels and the ambient fades.
void Service();
} // namespace SoundManager
