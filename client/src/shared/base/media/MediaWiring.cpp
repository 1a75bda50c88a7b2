/*
 * Fills the world's, the interface's and the object messages' hook tables with calls into the
 * sound and music managers, so those layers reach audio through their tables alone.
 */
#include "media/MediaWiring.h"

#include "media/IntroMovie.h"
#include "media/MusicManager.h"
#include "media/SoundManager.h"
#include "world/MapManager.h"
#include "net/ObjectMessageHooks.h"
#include "ui/UiHooks.h"
#include "world/WorldHooks.h"

void InstallMediaWiring() {
    worldHooks.playSound = [](const WorldSound& s) {
        if (s.centred) SoundManager::PlaySound(s.id, 0, s.volume, 0, s.pitchVariation, 1);
        else SoundManager::PlaySoundAt(s.id, MapPoint{s.x, s.y}, 1.0f, 0, s.pitchVariation, 1);
    };
    // Recorded sounds play at their map point.
    uiHooks.playSoundAt = [](int32_t sound, int32_t x, int32_t y, int32_t) {
        SoundManager::PlaySoundAt(sound, MapPoint{x, y}, 1.0f, 0, 0, 0);
    };
    uiHooks.setAmbient = SoundManager::SetAmbient;
    // Replace and force are both 1, so the song passes the ten-second guard.
    objectMessageHooks.playSong = [](int32_t song) { MusicManager::PlaySong(song, 1, 1); };
    InstallIntroMovieMedia();
}
