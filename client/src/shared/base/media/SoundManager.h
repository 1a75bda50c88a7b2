// Sound effects. Nothing plays yet; the calls keep their places.
#pragma once

namespace SoundManager {
// Sound start (settings, empty channels) and its exit handler.
void CSoundManager();
void shutdown();
// Opens the audio output once the main window exists.
void Init();
// Feeds the streaming channels; called after every dispatched message and once per loop.
void Service();
} // namespace SoundManager
