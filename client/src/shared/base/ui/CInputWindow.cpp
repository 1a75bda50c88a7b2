#include "ui/CInputWindow.h"

CInputWindow* inputWindow = nullptr;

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

void CInputWindow::SendPromptReply(int32_t, const char*) { promptPending = false; }
