/*
 * Passes the clock query and error box to the platform layer.
 */
#include "app/AppServices.h"

#include "platform/System.h"
#include "platform/SystemInfo.h"

uint32_t GetProcessorMHz() { return plat::processorMHz(); }

bool IsStaffView() { return false; }

void ShowErrorBox(const char* text, const char* caption, bool fatal) {
    // Null text or caption becomes an empty string.
    plat::messageBox(text ? text : "", caption ? caption : "", plat::MB_OK_INFO);
    if (fatal) plat::exitProcess(1);
}
