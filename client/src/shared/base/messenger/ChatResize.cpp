// The chat window's two grips: each puts up a resize outline (ui/CResizeGump.h) that hands
// its last size to the window's Resize on release.
#include "messenger/ChatGump.h"
#include "render/BackBuffer.h"
#include "ui/CResizeGump.h"

void StartChatResizeCallback(CGump* window) {
    if (!ValidGump(window, __LINE__)) return;
    // The outline starts at the window's corner (the grip was pressed, not the window).
    window->dragX = window->width;
    window->dragY = window->height;
    auto* outline = new CResizeGump(window->x, window->y, window->width, window->height, ChatGump::MIN_WIDTH,
                                    ChatGump::MIN_HEIGHT, BackBuffer.width - window->x,
                                    BackBuffer.height - window->y, window, 0);
    CGump::Link(outline, nullptr);
}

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
