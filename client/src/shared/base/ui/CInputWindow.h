// The typed-input line at the bottom of the game view: typed characters, the keys it
// filters, and the answer to a pending server text prompt.
#pragma once
#include <cstdint>
#include <string>

class CInputWindow {
public:
    CInputWindow();
    ~CInputWindow();
    // Rebuilds the shown line (prompt, text and caret) after the keyboard focus changed. The
    // line is not drawn yet: its drawing fills this in.
    void UpdatePrompt();
    // Takes a typed character.
    void OnChar(uint16_t character);
    // Filters a key-down (walking keys, recall, Alt combinations); non-zero when it used it.
    int32_t OnKeyDown(uint32_t virtualKey, int64_t keyFlags);
    // Answers the pending server text prompt on the current connection: 0xC2 with the
    // text widened (at most 255 characters) when the prompt came in its Unicode form, else
    // 0x9A; both carry the prompt's serial and id and the response code (0 with an empty
    // text cancels it). Then the prompt is cleared, the line emptied and the mode made 0.
    void SendPromptReply(int32_t code, const char* text);

    // The text typed so far.
    const std::string& Text() const { return m_text; }

    // A server text prompt waits for its answer.
    bool promptPending = false;
    bool promptUnicode = false;
    uint32_t promptSerial = 0;
    uint32_t promptId = 0;
    // The speech mode of the line.
    int32_t mode = 0;

private:
    std::string m_text;
};

// The one typed-input line, made by WinMain.
extern CInputWindow* inputWindow;

// What the input line asks of the layers above it, filled in by the composition root at
// start-up (app/AppHooks.cpp). Left empty, the Unicode prompt reply carries no language
// code (four zero bytes).
struct InputWindowHooks {
    // The three-letter user language code.
    const char* (*userLanguageCode)() = [] { return ""; };
};
extern InputWindowHooks inputWindowHooks;
