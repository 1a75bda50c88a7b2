// The chat and help-queue messages of the game connection, each given the whole message
// and its length.
#pragma once
#include <cstdint>

void HandleChatMessage(const uint8_t* message, int32_t length);  // 0xB2
void HandleChatText(const uint8_t* message, int32_t length);     // 0xB3
void HandleOpenChat(const uint8_t* message, int32_t length);     // 0xB5
void HandleGMQueueEntry(const uint8_t* message, int32_t length); // 0xC3
