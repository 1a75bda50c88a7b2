#include "ui/CInputWindow.h"

CInputWindow* inputWindow = nullptr;

CInputWindow::CInputWindow() = default;
CInputWindow::~CInputWindow() {
    if (inputWindow == this) inputWindow = nullptr;
}
void CInputWindow::OnChar(uint16_t) {}
int32_t CInputWindow::OnKeyDown(uint32_t, int64_t) { return 0; }
