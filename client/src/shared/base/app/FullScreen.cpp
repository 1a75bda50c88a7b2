// The switch between the window and full screen.
#include "app/FullScreen.h"

#include "app/OptionRegistry.h"
#include "app/multcli.h"
#include "core/Settings.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/Display.h"

#include <mutex>

using namespace plat;

void ToggleFullScreen() { sendMessage(WM_COMMAND, IDM_TOGGLE_FULLSCREEN, 0); }

void SwitchToFullScreen() {
    {
        // One lock covers the window style, the saved size and the surface, so another thread that
        // takes DisplayLock sees them before or after the switch, not halfway.
        std::lock_guard<std::recursive_mutex> lock(DisplayLock);
        setPopupStyle(true);
        // Kept for SwitchToWindowed, which gives the window this client size again.
        savedWindowedWidth = clientWidth;
        savedWindowedHeight = clientHeight;
        CreatePrimarySurface();
    }
    FullScreen = 1;
    SaveConfigOptions();
}

void SwitchToWindowed() {
    {
        std::lock_guard<std::recursive_mutex> lock(DisplayLock);
        setPopupStyle(false);
        ReleaseDirectDraw();
        setClientSize(savedWindowedWidth, savedWindowedHeight);
        invalidateWindow();
    }
    FullScreen = 0;
    SaveConfigOptions();
}

void SetFullScreen(bool wanted) {
    // A request for the state already in force ends here; without this test the toggle below would
    // leave that state.
    if (wanted == Display::IsFullScreenActive()) return;
    ToggleFullScreen();
    viewOffsetX = viewOffsetY = 0;
    RedrawAll();
}

void LeaveFullScreen() {
    if (Display::IsFullScreenActive()) SetFullScreen(false);
}
