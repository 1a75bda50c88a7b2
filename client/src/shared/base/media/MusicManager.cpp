/*
 * Keeps one MIDI song open at a time and decides what follows it. PlaySong filters a request and
 * hands the file name to OpenSong, which starts it at once or, while another song sounds, queues
 * it and begins a fade. Update carries that fade on call by call and opens the queued song at its
 * end; it also picks songs in the world, while OnSongEnd walks on through the table. All of them
 * share the variables below, which CMusicManager must set first.
 */
#include "media/MusicManager.h"
#include "media/MediaHooks.h"

#include "core/AppState.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Music.h"
#include "platform/Random.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace MusicManager {

const char* const SongTable[SONG_COUNT] = {
    "oldkel01.mid", "create1.mid",  "dragflit.mid", "oldkel02.mid", "oldkel03.mid", "oldkel04.mid",
    "oldkel05.mid", "oldkel06.mid", "stones2.mid",  "halvena1.mid", "halvena2.mid", "tarnhol.mid",
    "pirsto.mid",   "qncastle.mid", "vestoma.mid",  "telvoran.mid", "gasku.mid",    "urvik.mid",
    "orivaska.mid", "quenmarl.mid", "wendlefe.mid", "corvale.mid",  "ostrel.mid",   "vosk.mid",
    "bry.mid",      "cave01.mid",   "dungeon9.mid", "forest_a.mid", "intown01.mid", "jungle_a.mid",
    "mountn_a.mid", "plains_a.mid", "sailing.mid",  "swamp_a.mid",  "tavern01.mid", "tavern02.mid",
    "tavern03.mid", "tavern04.mid", "combat1.mid",  "combat2.mid",  "combat3.mid",  "approach.mid",
    "death.mid",    "victory.mid",  "zrcastle.mid", "rasquo.mid",   "dungeon2.mid", "lusk.mid",
    "dunreath.mid",
};

namespace {

constexpr uint32_t kGuardMs = 10000;
constexpr int32_t kChoiceInterval = 36;
// Volume taken off at each Update while fading: from 255, 25 calls leave 5 and the 26th ends the
// fade.
constexpr int32_t kFadeStep = 10;

// Kept for the program: the song plays on from one world to the next and to the main menu;
// the choice of songs follows the player's war mode, which ends with the world.
uint8_t musicEnabled = 1;
int32_t musicVolume = 255;
// How far the fade has lowered the output. musicVolume itself stays as it was, so the full level
// can be put back afterwards.
int32_t fadeOffset = 0;
int32_t fading = 0;
char queuedSong[256] = {};
// Id of the open song, 0 for none. A song that has stopped keeps its id until closeDevice, so open
// and playing are separate questions.
uint32_t mciDevice = 0;
// Also set when the song only waits behind a fade, so during a fade it names the coming song.
uint16_t currentSong = 0;
uint16_t nextSong = 0;
uint32_t lastStartTick = 0;
uint32_t savedMidiVolume = 0xFFFFFFFF;
int32_t volumeApplied = 0;
// Starting from 0, the first Update makes a choice at once.
int32_t updateCountdown = 0;

bool playing() { return mciDevice != 0 && plat::songPlaying(mciDevice); }

void setMidiVolume(int32_t level) {
    if (plat::musicVolumeControl()) plat::setMusicVolume(std::clamp(level, 0, 255));
}

void closeDevice() {
    if (mciDevice) plat::closeSong(mciDevice);
    mciDevice = 0;
}

bool isCombatSong(int32_t song) { return song >= FIRST_COMBAT_SONG && song < FIRST_COMBAT_SONG + 3; }

// The player's war-mode flag with combat music on.
bool inCombat() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player && player->warMode && CombatMusic;
}

// Answers 1 when the song plays, when it is queued and when music is off; 0 means refused or not
// opened.
int32_t OpenSong(const char* name, int32_t replace) {
    if (!musicEnabled) return 1;
    if (playing() || fading) {
        // The playing song fades out first (Update); the latest request waits behind it.
        fading = 1;
        std::snprintf(queuedSong, sizeof queuedSong, "%s", name);
        return 1;
    }
    // Reached only when nothing sounds, so this device belongs to a song that has stopped.
    if (mciDevice) {
        if (!replace) return 0;
        closeDevice();
    }
    const std::string path = GetSongPath(name);
    const uint32_t id = path.empty() ? 0 : plat::openSong(path.c_str());
    if (!id) {
        mciDevice = 0;
        return 0;
    }
    mciDevice = id;
    if (!plat::playSong(id)) {
        closeDevice();
        return 0;
    }
    KVReport::verbose("MusicManager::OpenSong: playing '%s'\n", name);
    return 1;
}

} // namespace

std::string GetSongPath(const char* name) {
    char relative[300];
    std::snprintf(relative, sizeof relative, "music\\%s%s", "", name ? name : "");
    for (const std::string& full : {FileManager::hdFilePath(relative), FileManager::cdFilePath(relative)}) {
        if (full.empty()) continue;
        const std::string found = plat::resolvePath(full.c_str());
        // An empty name leaves the music folder itself as the path, and the folder test turns that
        // down.
        if (!found.empty() && !plat::isFolder(found.c_str())) return found;
    }
    return std::string();
}

// No song may be open at this call: the device id is set to 0 without closing anything.
void CMusicManager() {
    KVReport::verbose("MusicManager::CMusicManager(): begin.\n");
    musicEnabled = Music ? 1 : 0;
    musicVolume = std::clamp(MusicVol, 0, 255);
    fadeOffset = 0;
    fading = 0;
    queuedSong[0] = 0;
    mciDevice = 0;
    currentSong = nextSong = 0;
    lastStartTick = 0;
    volumeApplied = 0;
    updateCountdown = 0;
    plat::seedRandom(plat::getTickCount());
    // Read before the first song changes the output volume, so that shutdown can restore it; all
    // bits set means there is nothing to restore.
    savedMidiVolume = plat::musicVolumeControl() ? uint32_t(plat::getMusicVolume()) : 0xFFFFFFFF;
}

void shutdown() {
    KVReport::verbose("MusicManager::shutdown\n");
    closeDevice();
    if (plat::musicVolumeControl() && savedMidiVolume != 0xFFFFFFFF) plat::setMusicVolume(int32_t(savedMidiVolume));
}

int32_t PlaySong(int32_t index, int32_t replace, int32_t force) {
    if (shutdownSequenceStarted) {
        KVReport::error("MusicManager::PlaySong: 'shutdownSequenceStarted'. program would probably crash if we did "
                        "not 'return FALSE'!\n");
        return 0;
    }
    if (playing() && !force && plat::getTickCount() - lastStartTick < kGuardMs) return 1;
    if (index < 0 || index >= SONG_COUNT) return 0;
    if (!musicEnabled) return 1;
    if (index == currentSong) return 1;
    int32_t r;
    {
        // The gate is held for this block only and released before the volume is touched.
        TimerGateHold gate;
        r = OpenSong(SongTable[index], replace);
    }
    if (!r) return 0;
    // The volume setting reaches the output with the first accepted song, not at start-up.
    if (!volumeApplied) {
        musicVolume = std::clamp(MusicVol, 0, 255);
        setMidiVolume(musicVolume - fadeOffset);
        volumeApplied = 1;
    }
    currentSong = uint16_t(index);
    lastStartTick = plat::getTickCount();
    return r;
}

void OnSongEnd(uint32_t device) {
    // A notice that was on its way while its song was closed belongs to no song now.
    if (device == 0 || device != mciDevice) return;
    // The ended song's device is closed first: a play that does not replace refuses while a
    // device is open, and the songs would stop after the first.
    closeDevice();
    // With the device closed nothing is playing, so neither the guard nor the missing replace
    // stops this request.
    if (!PlaySong(nextSong, 0, 0)) return;
    ++nextSong;
    // Wraps the counter at the end of its range: in combat 41 becomes 38, in the world 9 becomes
    // 0, and without a player 49 becomes 0.
    if (CObjectManager::GetPlayer()) {
        if (inCombat()) {
            if (nextSong >= FIRST_COMBAT_SONG + 3) nextSong = FIRST_COMBAT_SONG;
        } else if (nextSong >= POOL_SONGS) {
            nextSong = 0;
        }
    } else if (nextSong >= SONG_COUNT) {
        nextSong = 0;
    }
}

void Update() {
    if (--updateCountdown <= 0) {
        updateCountdown = kChoiceInterval;
        if (musicEnabled && CObjectManager::GetPlayer()) {
            // During a fade into combat the old song still sounds but currentSong is already the
            // combat one, so the switch is not requested again.
            const bool playingCombat = playing() && isCombatSong(currentSong);
            const bool combat = inCombat();
            if (combat && !playingCombat) PlaySong(FIRST_COMBAT_SONG + int32_t(plat::randomNumber() % 3), 1, 1);
            else if (!combat && playingCombat) PlaySong(int32_t(plat::randomNumber() % POOL_SONGS), 1, 1);
            else if (!combat && !playing()) PlaySong(int32_t(plat::randomNumber() % POOL_SONGS), 0, 0);
        }
    }
    if (!fading) return;
    fadeOffset += kFadeStep;
    // The fade also ends early when the old song stops by itself.
    if (musicVolume - fadeOffset >= 0 && playing()) {
        setMidiVolume(musicVolume - fadeOffset);
        return;
    }
    fadeOffset = 0;
    setMidiVolume(musicVolume);
    // The flag must be cleared and the device closed before OpenSong, or it would queue the same
    // song again.
    fading = 0;
    closeDevice();
    char name[sizeof queuedSong];
    std::memcpy(name, queuedSong, sizeof name);
    queuedSong[0] = 0;
    OpenSong(name, 1);
}

// Turning music off during a fade also drops the queued song, because OpenSong does nothing while
// music is off. Turning it on starts no song here; Update chooses one in the world.
void Enable(int32_t on) {
    musicEnabled = on ? 1 : 0;
    if (!on) closeDevice();
}

int32_t IsEnabled() { return musicEnabled; }

void SetVolume(int32_t level) {
    musicVolume = level & 0xFF;
    // Taking off fadeOffset keeps a running fade at its present depth.
    setMidiVolume(musicVolume - fadeOffset);
}

void Stop() { closeDevice(); }

State GetState() {
    // The queued name is a pointer to the live buffer, so later calls change what it shows.
    return State{mciDevice, currentSong, nextSong, fading, fadeOffset, musicVolume, queuedSong};
}

} // namespace MusicManager
