#include "messenger/WebPageHistory.h"

char16_t* WebPageHistory[WEB_PAGE_HISTORY_SIZE] = {};
int32_t WebPageHistoryPosition = -1;

void FreeWebPageHistory() {
    for (char16_t*& page : WebPageHistory) {
        delete[] page;
        page = nullptr;
    }
    WebPageHistoryPosition = -1;
}
