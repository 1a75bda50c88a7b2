// The server's speech messages: 0x1C, speech in 8-bit characters, and 0xC1, a numbered
// message of the language tables with its arguments. Speech over an object becomes one of
// its overhead texts, other lines system lines; app installs both handlers in the message
// table.
#pragma once
#include <cstdint>

namespace PacketManager {

// 0x1C: reads the fields and shows them through DisplayAsciiSpeech.
void HandleAsciiSpeech(const uint8_t* message, int32_t length);
// Shows an 8-bit text as the speech type says: over its speaker (found by serial), as a
// system line, or not at all. Nothing without a text, nor while the death fade runs; an
// empty name still shows. `text` is not changed.
void DisplayAsciiSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font, const char* name,
                        const char* text);
// 0xC1: the numbered message's text, its arguments substituted, shown as Unicode speech
// in the user's language.
void HandleLocalizedMessage(const uint8_t* message, int32_t length);

// The longest system line of speech type 1 with its terminator, and the longest numbered
// message text with its terminator.
constexpr int32_t SYSTEM_SPEECH_BUFFER = 1536;
constexpr int32_t LOCALIZED_TEXT_BUFFER = 1024;

} // namespace PacketManager
