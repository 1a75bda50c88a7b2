// The character data file chardata.mul: for each of the account's five character slots,
// the hue of the player's typed speech and of the player's emotes. 20 bytes, little-endian:
// five 16-bit speech hues, then five 16-bit emote hues. It lives beside the character's
// kv.cfg copy ("Desktop/<account>/<shard>/<character>/chardata.mul") when a shard and a
// character are known, else as "chardata.mul" on the search paths.
#pragma once
#include <cstdint>

constexpr int CHARACTER_SLOTS = 5;
constexpr uint16_t DEFAULT_SPEECH_HUE = 690;
constexpr uint16_t DEFAULT_EMOTE_HUE = 549;

// The saved hues per character slot.
extern uint16_t SpeechHue[CHARACTER_SLOTS];
extern uint16_t EmoteHue[CHARACTER_SLOTS];

namespace CApp {

// The current character's text style.
extern uint16_t speechHue; // 995 until the character data is loaded
extern uint16_t speechFont;
extern uint16_t emoteHue;
extern uint16_t emoteFont;

// Reads the file (a short file leaves the missing entries at their defaults) and makes
// the hues of slot DefaultChar the current ones. Called by CApp::startup after the
// configuration, and again when a shard login completes.
void LoadCharData();
// Writes both arrays (with every options save, SaveConfigOptions).
void SaveCharData();

} // namespace CApp
