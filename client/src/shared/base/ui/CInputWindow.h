// The typed-input line at the bottom of the game view: typed characters, the keys it
// filters, and the answer to a pending server text prompt.
#pragma once
#include <cstdint>
#include <string>

class CInputWindow {
public:
    // Takes one typed character.
    void OnChar(int32_t code);
    // Filters a key-down; non-zero when the line used the key.
    int32_t OnKeyDown(int32_t virtualKey, uint32_t flags);
    // Answers the pending server text prompt and clears it.
    void SendPromptReply(int32_t code, const char* text);

    // The text typed so far.
    const std::string& Text() const { return m_text; }
    void Clear() { m_text.clear(); }

    // A server text prompt waits for its answer.
    bool promptPending = false;
    bool promptUnicode = false;
    uint32_t promptSerial = 0;
    uint32_t promptId = 0;

private:
    std::string m_text;
};

// The one input line, made by WinMain; null before.
extern CInputWindow* g_pInputWindow;
