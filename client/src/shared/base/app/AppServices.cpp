#include "app/AppServices.h"

#include "platform/System.h"
#include "ui/MouseManager.h"
#include "platform/SystemInfo.h"

uint32_t GetProcessorMHz() { return plat::processorMHz(); }

bool IsStaffView() { return false; }

void SetDefaultCursor(int cursorId) {
    bool arrow = (cursorId >= 1 && cursorId <= 8) || (cursorId >= 31 && cursorId <= 38);
    MouseManager::SetCursor(arrow ? 0 : 17);
}

void ShowErrorBox(const char* text, const char* caption, bool fatal) {
    plat::messageBox(text ? text : "", caption ? caption : "", plat::MB_OK_INFO);
    if (fatal) plat::exitProcess(1);
}
