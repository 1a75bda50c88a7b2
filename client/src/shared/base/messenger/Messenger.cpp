#include "messenger/Messenger.h"

int32_t MessengerState = 0;
int32_t MessengerUserNumber = -1;

void HandleMessengerLine(const uint8_t*, int32_t) {}
