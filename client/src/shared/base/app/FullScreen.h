// The switch between the window and full screen (app/FullScreen.cpp).
#pragma once
void ToggleFullScreen();
void SwitchToFullScreen();
void SwitchToWindowed();
void SetFullScreen(bool wanted);
void LeaveFullScreen();
