#include "messenger/ChatMessages.h"

void HandleChatMessage(const uint8_t*, int32_t) {}
void HandleChatText(const uint8_t*, int32_t) {}
void HandleOpenChat(const uint8_t*, int32_t) {}
void HandleGMQueueEntry(const uint8_t*, int32_t) {}
