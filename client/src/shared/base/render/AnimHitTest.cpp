/*
 * Answers every hit test with a miss, whatever the input.
 */
#include "render/AnimHitTest.h"

bool AnimHitTest(CDrawItem*, int32_t, int32_t) { return false; }
