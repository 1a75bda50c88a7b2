#include "ui/CInputWindow.h"

CInputWindow* g_pInputWindow = nullptr;

void CInputWindow::OnChar(int32_t code) {
    if (code >= 32 && code < 256) m_text += static_cast<char>(code);
    else if (code == 8 && !m_text.empty()) m_text.pop_back();
}

int32_t CInputWindow::OnKeyDown(int32_t, uint32_t) { return 0; }

void CInputWindow::SendPromptReply(int32_t, const char*) { promptPending = false; }
