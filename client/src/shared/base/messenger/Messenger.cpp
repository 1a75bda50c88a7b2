#include "messenger/Messenger.h"

#include "core/KVReport.h"

void HandleMessengerLine(const uint8_t*, int32_t) {}

void ComposeMessengerMail(const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                          const char16_t*) {
    KVReport::verbose("ComposeMessengerMail: the mail composer is not available, mail dropped\n");
}
