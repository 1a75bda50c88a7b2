// The messenger: the handler of one received line of its connection (net/CGMSSock.h keeps
// the mailbox state and the user number, which the connection's reconnect step reads).
#pragma once
#include <cstdint>

// Handles one zero-terminated line of 16-bit text (low byte first) at the start of
// `buffer`; `length` counts its bytes with the terminator.
void HandleMessengerLine(const uint8_t* buffer, int32_t length);

// Builds a mail with "To:", "From:" and "Subject:" headers under its heading and sends it
// on the messenger connection. The mail composer is not built yet: the mail is logged.
void ComposeMessengerMail(const char16_t* address, const char16_t* name, const char16_t* subject,
                          const char16_t* body, const char16_t* heading, const char16_t* sender);
