// The server messages that open windows and states of the user interface: the answer to a
// name request, text prompts, web pages, tips and notices, the attack target, text-entry
// gumps, death animations, server-described gumps, object help, the feature flag and the
// pointer arrow. Each handler gets the whole message (a variable-length message's length
// field already in host order) and reads it only within its length; a message too short for
// its fields is reported and dropped.
#pragma once
#include <cstdint>

namespace PacketManager {

void HandleNameReply(const uint8_t* message, int32_t length);      // 0x98
void HandleAsciiPrompt(const uint8_t* message, int32_t length);    // 0x9A
void HandleUnicodePrompt(const uint8_t* message, int32_t length);  // 0xC2
void HandleOpenWebPage(const uint8_t* message, int32_t length);    // 0xA5
void HandleTipWindow(const uint8_t* message, int32_t length);      // 0xA6
void HandleAttackTarget(const uint8_t* message, int32_t length);   // 0xAA
void HandleTextEntryGump(const uint8_t* message, int32_t length);  // 0xAB
void HandleDeathAnimation(const uint8_t* message, int32_t length); // 0xAF
void HandleGenericGump(const uint8_t* message, int32_t length);    // 0xB0
void HandleObjectHelp(const uint8_t* message, int32_t length);     // 0xB7
void HandleFeatureFlags(const uint8_t* message, int32_t length);   // 0xB9
void HandlePointer(const uint8_t* message, int32_t length);        // 0xBA
void HandleMessageBB(const uint8_t* message, int32_t length);      // 0xBB

} // namespace PacketManager

// Tips and notices: at most this many lines, each at most this many characters, broken
// where the text passes TIP_LINE_WIDTH pixels in font 6.
constexpr int32_t TIP_MAX_LINES = 100;
constexpr int32_t TIP_LINE_CHARS = 80;
constexpr int32_t TIP_LINE_WIDTH = 214;
constexpr int32_t TIP_FONT = 6;

// Whether object help pop-ups show: PopupHelpEnabled, or, when the configuration does not
// set it, on unless the user's language is English. Decided at the first call.
void UpdateHelpPopupFlag();
// Forgets the decision (tests).
void ResetHelpPopupFlag();

