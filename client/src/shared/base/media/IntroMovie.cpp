#include "media/IntroMovie.h"

bool moviePlaying = false;
void PlayIntroMovie() {}
