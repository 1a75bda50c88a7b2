#include "ui/CInputWindow.h"

#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "core/AppState.h"
#include "platform/Window.h"
#include "ui/CGumpManager.h"
#include "world/Walking.h"

#include <cstring>

CInputWindow* inputWindow = nullptr;
InputWindowHooks inputWindowHooks;

CInputWindow::CInputWindow() = default;
CInputWindow::~CInputWindow() {
    if (inputWindow == this) inputWindow = nullptr;
}

// The line is not drawn yet; it only keeps what was typed.
void CInputWindow::OnChar(uint16_t character) {
    if (character >= 32 && character < 256) m_text += static_cast<char>(character);
    else if (character == 8 && !m_text.empty()) m_text.pop_back();
}

namespace {
constexpr uint32_t VK_F4 = plat::VK_F1 + 3;
} // namespace

int32_t CInputWindow::OnKeyDown(uint32_t virtualKey, int64_t keyFlags) {
    if (plat::isKeyDown(plat::VK_MENU) && (virtualKey == VK_F4 || virtualKey == plat::VK_TAB)) return 0;
    // Outside the world, under a modal gump and while a line is being typed the keys do
    // nothing here.
    if (!AppState::inWorld || CGumpManager::modalGump || !m_text.empty()) return 1;
    // The navigation keys walk one step, clockwise from screen-up.
    static const struct {
        uint32_t key;
        int32_t direction;
    } kWalkKeys[] = {{plat::VK_UP, 0},  {plat::VK_PRIOR, 1}, {plat::VK_RIGHT, 2}, {plat::VK_NEXT, 3},
                     {plat::VK_DOWN, 4}, {plat::VK_END, 5},   {plat::VK_LEFT, 6},  {plat::VK_HOME, 7}};
    for (const auto& k : kWalkKeys)
        if (k.key == virtualKey) {
            RequestKeyStep(k.direction + 1, uint32_t(keyFlags));
            return 1;
        }
    return 0;
}

void CInputWindow::SendPromptReply(int32_t code, const char* text) {
    if (!text) text = "";
    if (promptUnicode) {
        char16_t wide[MAX_PROMPT_REPLY_UNITS];
        size_t units = 0;
        for (; units < MAX_PROMPT_REPLY_UNITS && text[units]; ++units) wide[units] = char16_t(uint8_t(text[units]));
        char language[4] = {};
        if (const char* l = inputWindowHooks.userLanguageCode()) std::strncpy(language, l, 3);
        uint8_t buffer[MAX_UNICODE_PROMPT_REPLY_MESSAGE];
        MessageWriter message(buffer);
        BuildUnicodePromptReplyPacket(message, promptSerial, promptId, uint32_t(code), language, wide, units);
        if (g_currentSocket) g_currentSocket->SendPacket(message);
        promptUnicode = false;
    } else {
        uint8_t buffer[MAX_PROMPT_REPLY_MESSAGE];
        MessageWriter message(buffer);
        BuildPromptReplyPacket(message, promptSerial, promptId, uint32_t(code), text);
        if (g_currentSocket) g_currentSocket->SendPacket(message);
    }
    promptPending = false;
    m_text.clear();
    mode = 0;
    // The line is not drawn yet, so there is no shown line to rebuild.
}

void CInputWindow::UpdatePrompt() {}
