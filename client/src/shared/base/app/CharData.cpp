/*
 * Keeps the speech and emote hues of the character slots in memory and moves them to and from a
 * small binary file. Loading resets both arrays to the defaults, lays the file's values over them
 * and then copies one slot's hues to the current text style. Saving writes the arrays alone, so a
 * hue changed only in speechHue or emoteHue does not reach the file.
 */
#include "app/CharData.h"

#include "core/ByteReader.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "app/config.h"

#include <string>

uint16_t SpeechHue[CHARACTER_SLOTS] = {DEFAULT_SPEECH_HUE, DEFAULT_SPEECH_HUE, DEFAULT_SPEECH_HUE, DEFAULT_SPEECH_HUE,
                                       DEFAULT_SPEECH_HUE};
uint16_t EmoteHue[CHARACTER_SLOTS] = {DEFAULT_EMOTE_HUE, DEFAULT_EMOTE_HUE, DEFAULT_EMOTE_HUE, DEFAULT_EMOTE_HUE,
                                      DEFAULT_EMOTE_HUE};

namespace CApp {

uint16_t speechHue = 995;
uint16_t speechFont = 3;
uint16_t emoteHue = 995;
uint16_t emoteFont = 3;

namespace {
const char* const kFileName = "chardata.mul";
// Two arrays of two-byte hues: 2 * 2 * 5 = 20 bytes.
constexpr size_t kFileSize = 2 * 2 * CHARACTER_SLOTS;

// A DefaultChar outside the slots falls back to slot 0, so the result is a valid index into both
// arrays.
int currentSlot() { return DefaultChar >= 0 && DefaultChar < CHARACTER_SLOTS ? DefaultChar : 0; }
} // namespace

void LoadCharData() {
    for (int i = 0; i < CHARACTER_SLOTS; ++i) {
        SpeechHue[i] = DEFAULT_SPEECH_HUE;
        EmoteHue[i] = DEFAULT_EMOTE_HUE;
    }
    std::string bytes;
    if (!ConfigFile::loadCharacterFile(kFileName, bytes)) {
        KVReport::verbose("CApp::LoadCharData: cannot open file '%s'.\n", kFileName);
        return;
    }
    ByteReader r(bytes.data(), bytes.size());
    // Testing for two bytes before each read lets a short file end early: 12 bytes fill five
    // speech hues and one emote hue.
    for (int i = 0; i < CHARACTER_SLOTS && r.has(2); ++i) SpeechHue[i] = r.u16le();
    for (int i = 0; i < CHARACTER_SLOTS && r.has(2); ++i) EmoteHue[i] = r.u16le();
    speechHue = SpeechHue[currentSlot()];
    emoteHue = EmoteHue[currentSlot()];
}

void SaveCharData() {
    std::string bytes(kFileSize, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(bytes.data());
    for (int i = 0; i < CHARACTER_SLOTS; ++i) {
        bytes::put16le(p + 2 * i, SpeechHue[i]);
        // The emote hues follow all the speech hues, so the first one lands at byte 2 * 5 = 10.
        bytes::put16le(p + 2 * (CHARACTER_SLOTS + i), EmoteHue[i]);
    }
    if (ConfigFile::writeCharacterFile(kFileName, bytes)) return;
    KVReport::warning("CApp::SaveCharData: cannot open file '%s' with mode '%s'.\n", kFileName, "wb");
}

} // namespace CApp
