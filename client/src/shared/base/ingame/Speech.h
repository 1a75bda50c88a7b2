// Speech of the player: 8-bit lines go out as message 0x03 (inner runs of blanks collapsed),
// UTF-16 lines as 0xAD (trailing blanks cut); an emote (type 2) goes out between stars in
// the emote hue and font. The throttled senders go through the application's speech
// throttle: a line that may not be sent now is reported and queued, and sent by the update
// later. Nothing goes out without a current connection.
#pragma once
#include <cstdint>

#include "ingame/TextManager.h"

// Collapses every run of blanks of a text of two or more characters into one, in place.
void NormaliseSpeech(char* text);
// Sends an 8-bit line now (no throttle).
void SendSpeech(const char* text, int type);
// The throttled 8-bit sender; charges the text's length before normalising.
void SendSpeechAuto(const char* text, int hue, int type);
// Sends a UTF-16 line now as 0xAD.
void SendUnicodeSpeech(const char16_t* text, int type);
// The throttled UTF-16 sender; charges the text's length in units.
void SayUnicode(const char16_t* text, int hue, int type);
// Queues a UTF-16 line for the throttle.
void QueueUnicodeSpeech(const char16_t* text, int hue, int type);

// A skill's new value (tenths of a percent) before it is stored: a system line about the
// change once the accumulated change reaches SkillReportDiff. An index outside the skill
// table is ignored.
void ReportSkillChange(int32_t index, uint16_t value);
// Forgets the accumulated skill changes.
void ResetSkillReports();
