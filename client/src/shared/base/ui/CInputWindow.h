// The typed-input line at the bottom of the game view.
#pragma once
#include <cstdint>

class CInputWindow {
public:
    CInputWindow();
    ~CInputWindow();
    // Takes a typed character.
    void OnChar(uint16_t character);
    // Filters a key-down (walking keys, recall, Alt combinations); non-zero when it used it.
    int32_t OnKeyDown(uint32_t virtualKey, int64_t keyFlags);
};

// The one typed-input line, made by WinMain.
extern CInputWindow* inputWindow;
