#include "messenger/Messenger.h"

void HandleMessengerLine(const uint8_t*, int32_t) {}
