// The credits: the lines of credits.dat, each centred in its own Unicode font and colour,
// scroll up over a background picture at one pixel a frame, 30 frames a second, while the
// songs named in the file play in turn. Any key or mouse button ends them. They run with a
// message loop of their own: nothing else of the program runs meanwhile.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A ring of up to CAPACITY numbers (the song list).
class CyclicIntList {
public:
    static constexpr int32_t CAPACITY = 32;
    // False (nothing kept) when the list is full.
    bool Push(int32_t value);
    // The item at the cursor; -1 for an empty list.
    int32_t Current() const;
    // The cursor moves on (back to the first item after the last); -1 for an empty list.
    int32_t Next();

    int32_t count = 0;
    int32_t cursor = 0;
    int32_t items[CAPACITY] = {};
};

// The frame pacing: each frame's time left over (or overdue) is kept as a budget.
class FrameTimer {
public:
    void Start();
    void Stop();
    void Accumulate();
    bool IsBehind() const { return budget < 0; }
    int32_t FramesToSkip();
    int32_t TakeBudget();

    int32_t framesPerSecond = 30;
    int32_t period = 33;
    uint32_t startTick = 0, endTick = 0;
    int32_t budget = 0;
};

struct CreditEntry {
    std::u16string text;
    int32_t colour = 0;
    int32_t font = 0;
    int32_t width = 0, height = 0;
};

class CreditsPlayer {
public:
    static constexpr int32_t SCREEN_W = 640, SCREEN_H = 480;
    static constexpr int32_t BACKGROUND_ART = 1280, MENU_ART = 5500;
    static constexpr int32_t START_SCROLL = -30;

    // Reads credits.dat; false when it cannot be opened or holds no entry.
    bool Load();
    // The same for the file's text in memory.
    bool LoadText(const char* text, size_t size);
    // The whole sequence; false (nothing shown) when Load fails.
    bool Run();
    // One frame: waits out the frame's time taking messages, moves on, draws, presents.
    void Step();
    // One picture into the back buffer.
    void Draw();
    // A message of the sequence's own loop; false for one it leaves to the default handling.
    bool HandleMessage(uint32_t message);

    int32_t firstEntry = 0;
    int32_t scroll = START_SCROLL;
    uint8_t done = 0;
    std::vector<CreditEntry> entries;
    CyclicIntList songs;
    FrameTimer timer;
};

// The default colour and font of credits.dat (they keep a file's changes for the rest of
// the program's run) back to their start values, 0x7777 and 0.
void ResetCreditsDefaults();
// How closing the window during the credits ends the process (tests put in their own).
void SetCreditsExit(void (*exitFn)(int code));
// The credits button.
void ShowCredits();
