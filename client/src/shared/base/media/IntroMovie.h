// The intro movie. There is none to play yet: it returns at once.
#pragma once

// True while the movie plays: the window procedure skips the cursor logic and refuses
// moves and resizes.
extern bool moviePlaying;
void PlayIntroMovie();
