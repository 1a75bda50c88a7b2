// The chat window's divider grip: a resize outline (ui/CResizeGump.h) that hands its last
// size to the window's Resize on release (the corner grip's is in ui/ChatWidget.h).
#include "messenger/ChatGump.h"
#include "render/BackBuffer.h"
#include "ui/CResizeGump.h"

void StartChatDividerCallback(CGump* window) {
    if (!ValidGump(window, __LINE__) || !window->IsChatGump()) return;
    auto* chat = static_cast<ChatGump*>(window);
    chat->dragX = chat->SplitX() + 5;
    chat->dragY = chat->SplitY() + 4;
    auto* outline = new CResizeGump(chat->x, chat->y, chat->SplitX() + 5, chat->SplitY() + 4, ChatGump::DIVIDER_MIN_W,
                                    ChatGump::DIVIDER_MIN_H, ChatGump::DividerMaxWidth(chat->width),
                                    ChatGump::DividerMaxHeight(chat->height), chat, 1);
    CGump::Link(outline, nullptr);
}
