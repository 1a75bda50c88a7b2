// The intro: music\intro.wve through the movie player, with the "intro" subtitles, then
// music\intro.mpg, at first launch, with ShowIntroAnim or from the intro button. A key press
// or a click skips each part; closing the window or quitting ends it and is handed on to the
// main loop.
#pragma once
#include "core/HookTable.h"
#include <cstdint>
#include <memory>

#include "platform/MpegStream.h"

#include "media/MusicManager.h"
#include "media/QmPlayer.h"

// True while the movie plays: the window procedure skips the cursor logic and refuses
// moves and resizes.
extern bool moviePlaying;
void PlayIntroMovie();
// The player's per-frame callback: takes one waiting message; non-zero stops the movie.
int32_t MoviePumpMessages();
// Where an MPEG frame of width x height shows: the part of it from (srcX, srcY), width x
// height pixels, at the top left of the screen.
struct MpegPlacement {
    int32_t srcX = 0, srcY = 0;
    int32_t width = 0, height = 0;
    int32_t dstX = 0, dstY = 0;
};
MpegPlacement PlaceMpegFrame(int32_t width, int32_t height);
// Opens the MPEG part; a failure prints its step and FFmpeg's text on standard output.
bool OpenMultiMediaStream(const char* path, plat::Pixel16 format, std::unique_ptr<plat::MpegStream>& out);
// Plays it to the screen, paced by the tick clock, its sound on the sound device: until its
// end, a key, a click, a restore, or the window closing. False after a decoding failure
// (printed on standard output).
bool RenderMultiMediaStream(plat::PresentTarget& target, plat::MpegStream& stream);
// True when the last intro ended because the window was closed or the program asked to quit.
bool IntroMovieAbandoned();

// The subtitles through the Unicode string measure and draw (the current Unicode font).
void IntroMeasureText(const CUnicodeString* text, int32_t& width, int32_t& height);
void IntroDrawText(const Surface& target, const CUnicodeString* text, int32_t x, int32_t y, uint16_t colour);

// What the intro needs of the layers above it; the composition root fills it.
struct IntroMovieHooks {
    // The "intro" language section of the user's language (null: no subtitles).
    LanguageSection* (*introSection)() = []() -> LanguageSection* {
        HookNotWired("IntroMovieHooks::introSection");
        return nullptr;
    };
    // The measure and draw of the subtitles (until filled: none are drawn).
    QmTextMeasure measureText = [](const CUnicodeString*, int32_t& width, int32_t& height) {
        HookNotWired("IntroMovieHooks::measureText");
        width = height = 0;
    };
    QmTextDraw drawText = [](const Surface&, const CUnicodeString*, int32_t, int32_t, uint16_t) {
        HookNotWired("IntroMovieHooks::drawText");
    };
    // Music on or off, and switching it (the music manager's; tests put fakes here).
    int32_t (*musicEnabled)() = [] {
        HookNotWired("IntroMovieHooks::musicEnabled");
        return int32_t(0);
    };
    void (*enableMusic)(int32_t on) = [](int32_t) { HookNotWired("IntroMovieHooks::enableMusic"); };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("introSection", &IntroMovieHooks::introSection);
        visit("measureText", &IntroMovieHooks::measureText);
        visit("drawText", &IntroMovieHooks::drawText);
        visit("musicEnabled", &IntroMovieHooks::musicEnabled);
        visit("enableMusic", &IntroMovieHooks::enableMusic);
    }
};
static_assert(HookTableListsEveryEntry<IntroMovieHooks>());
extern IntroMovieHooks introMovieHooks;
// The subtitles through IntroMeasureText and IntroDrawText, the music manager's switch.
void InstallIntroMovieMedia();
