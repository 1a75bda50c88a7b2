// The pages the messenger's web-page window has shown: up to 500 addresses and the
// position of the current one (-1 = none).
#pragma once
#include <cstdint>

constexpr int32_t WEB_PAGE_HISTORY_SIZE = 500;
// Each entry a zero-terminated UTF-16 text made with new[], or null.
extern char16_t* WebPageHistory[WEB_PAGE_HISTORY_SIZE];
extern int32_t WebPageHistoryPosition;
// Frees every entry and sets the position to -1 (at exit).
void FreeWebPageHistory();
