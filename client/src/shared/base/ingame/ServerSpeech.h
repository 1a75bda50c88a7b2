// The server's speech messages: 0x1C, speech in 8-bit characters, and 0xC1, a numbered
// message of the language tables with its arguments. Speech over an object becomes one of
// its overhead texts, other lines system lines; app installs both handlers in the message
// table.
#pragma once
#include <cstddef>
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
// 0xAE: Unicode speech. The text ends at its zero unit or at the message's end (at most
// 2048 bytes, an odd last byte dropped); name and language may fill their fields (cut to
// 29 and 3 characters); a message shorter than its 48-byte header is dropped.
void HandleUnicodeSpeech(const uint8_t* message, int32_t length);
constexpr size_t UNICODE_SPEECH_TEXT_BYTES = 2048;

// The longest system line of speech type 1 with its terminator, and the longest numbered
// message text with its terminator.
constexpr int32_t SYSTEM_SPEECH_BUFFER = 1536;
constexpr int32_t LOCALIZED_TEXT_BUFFER = 1024;

} // namespace PacketManager

// Shows one received Unicode line by its speech type: over its speaker (found by serial),
// as a system line, or not at all. `text` is filtered in place when the filter is on.
void DisplayUnicodeSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                          const char* language, const char* name, char16_t* text);
// A translated text arrived: shown over the object of the serial (value) in hue 53.
void TranslationReadyCallback(void* ignored, int32_t serial, const char16_t* prefix, const char16_t* text);
// The obscenity filter for UTF-16 text: an 8-bit pass (units of 128 and more as blanks)
// whose changes are taken back, then the UTF-16 pass.
void FilterUnicodeSpeech(char16_t* text);
