// Speech of the player and system lines at the bottom of the game view, as the rest of the
// program calls them. The speech senders go through the application's speech throttle: a
// line that may not be sent now is queued and sent by the update later.
#pragma once
#include <cstdint>

// Sends a speech line now (mode 2 is an emote) and adds its length to the spam counter;
// while speech is throttled the line is reported and queued instead.
void SendSpeechAuto(const char* text, int value, int mode);
void SayUnicode(const char16_t* text, int value, int mode);
// Shows a system text line without a speaker and enters it in the journal.
void ShowSystemMessage(int hue, int font, const char* text);
