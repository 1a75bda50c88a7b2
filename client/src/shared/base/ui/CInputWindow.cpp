#include "ui/CInputWindow.h"

#include "net/CClientSock.h"
#include "net/ClientMessages.h"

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

int32_t CInputWindow::OnKeyDown(uint32_t, int64_t) { return 0; }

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
