// The intro: music\intro.wve through the movie player, with the "intro" subtitles, at first
// launch, with ShowIntroAnim or from the intro button. A key press or a click skips it;
// closing the window or quitting ends it and is handed on to the main loop.
#pragma once
#include <cstdint>

#include "media/MusicManager.h"
#include "media/QmPlayer.h"

// True while the movie plays: the window procedure skips the cursor logic and refuses
// moves and resizes.
extern bool moviePlaying;
void PlayIntroMovie();
// The player's per-frame callback: takes one waiting message; non-zero stops the movie.
int32_t MoviePumpMessages();
// True when the last intro ended because the window was closed or the program asked to quit.
bool IntroMovieAbandoned();

// The subtitles through the Unicode string measure and draw (the current Unicode font).
void IntroMeasureText(const CUnicodeString* text, int32_t& width, int32_t& height);
void IntroDrawText(const Surface& target, const CUnicodeString* text, int32_t x, int32_t y, uint16_t colour);

// What the intro needs of the layers above it; the composition root fills it.
struct IntroMovieHooks {
    // The "intro" language section of the user's language (null: no subtitles).
    LanguageSection* (*introSection)() = nullptr;
    // The measure and draw of the subtitles (null: none are drawn).
    QmTextMeasure measureText = IntroMeasureText;
    QmTextDraw drawText = IntroDrawText;
    // Music on or off, and switching it (the music manager's; tests put fakes here).
    int32_t (*musicEnabled)() = MusicManager::IsEnabled;
    void (*enableMusic)(int32_t on) = MusicManager::Enable;
};
extern IntroMovieHooks introMovieHooks;
