#include "core/KVReport.h"
#include "messenger/ChatGump.h"

// The resize outline arrives with the window frame work; until then the grips do nothing.
void StartChatResizeCallback(CGump*) { KVReport::warning("StartChatResizeCallback: no resize outline\n"); }
void StartChatDividerCallback(CGump*) { KVReport::warning("StartChatDividerCallback: no resize outline\n"); }
